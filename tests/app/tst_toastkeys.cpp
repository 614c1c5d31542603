// Keys typed while a toast appears and shows reach the slot being edited, and a shortcut pressed
// while a toast shows works: the built application on a private X server, typed at by xdotool as
// a user types, under the openbox window manager with and without a compositing manager, and
// under none.
#include "BuiltApplication.h"
#include "SampleProject.h"
#include "TestSupport.h"
#include "XDisplay.h"

#include "project/ZipIO.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

using QuorinTest::applicationLog;

namespace {

const QString kNewDocumentDone = QStringLiteral(" DocContainer newDocument  end ");

// The empty project with one script: the main hat and a "display characters" block whose slot is
// empty.
bool writeProject(const QString& path)
{
    QList<ZipIO::FileEntry> entries;
    if (!ZipIO::read(QStringLiteral(":/res/empty_project.sb2"), entries))
        return false;
    ZipIO zip(path);
    if (!zip.Open())
        return false;
    for (ZipIO::FileEntry& entry : entries) {
        if (entry.name == QLatin1String("project.json"))
            entry.data.replace("\"scratchY\": 0,", "\"scratchY\": 0, \"scripts\": [[200, 100, "
                                                   "[[\"main:\"], [\"t5_display-string:\", \"\"]]]],");
        if (!zip.WriteData(entry.data, entry.name))
            return false;
    }
    return zip.Close();
}

bool isBlockColour(QRgb pixel)
{
    return qRed(pixel) > 180 && qBlue(pixel) > 180 && qGreen(pixel) < 150;
}

// The slot's fill: white at its top, a light grey at its bottom.
bool isSlotFill(QRgb pixel)
{
    const int least = qMin(qRed(pixel), qMin(qGreen(pixel), qBlue(pixel)));
    const int most = qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel)));
    return least >= 215 && most - least <= 8;
}

// The middle of the empty slot of the rightmost "display characters" block (the canvas is right
// of the palette): a run of the slot's fill at least 20 pixels long with the block's colour just
// beside it on both sides. Null when there is none.
QPoint emptySlotOf(const QImage& screen)
{
    QList<QPoint> middles;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        int x = 4;
        while (x < screen.width() - 4) {
            if (!isSlotFill(row[x])) {
                ++x;
                continue;
            }
            int end = x;
            while (end < screen.width() && isSlotFill(row[end]))
                ++end;
            if (end - x >= 20 && end + 4 < screen.width() && isBlockColour(row[x - 4]) && isBlockColour(row[end + 3]))
                middles << QPoint((x + end) / 2, y);
            x = end;
        }
    }
    int right = -1;
    int row = -1;
    for (const QPoint& middle : qAsConst(middles)) {
        if (middle.x() > right) {
            right = middle.x();
            row = middle.y();
        }
    }
    if (row < 0)
        return QPoint();
    // The middle of the slot's column there.
    int top = row;
    while (top > 0 && isSlotFill(screen.pixel(right, top - 1)))
        --top;
    int bottom = row;
    while (bottom + 1 < screen.height() && isSlotFill(screen.pixel(right, bottom + 1)))
        ++bottom;
    return QPoint(right, (top + bottom) / 2);
}

void endProcess(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class TestToastKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_binary = QuorinTest::builtApplication();
        if (m_binary.isEmpty())
            QSKIP("QUORIN_APP_BINARY does not name the built application");
    }

    // A user edits a slot: four keys, Ctrl+S (the toast "saved" appears), eight keys while it
    // shows, a pause, four keys after it, Return and Ctrl+S again (a second toast), then Ctrl+N
    // 0.3 s later. Every key reaches the slot, the file keeps all sixteen letters, and the
    // shortcut opens a new tab.
    void keysTypedWhileAToastShows_data()
    {
        QTest::addColumn<int>("desktop");
        QTest::newRow("openbox, xcompmgr") << int(XDisplay::Composited);
        QTest::newRow("openbox") << int(XDisplay::WindowManager);
        QTest::newRow("no window manager") << int(XDisplay::Bare);
    }
    void keysTypedWhileAToastShows()
    {
        QFETCH(int, desktop);
        const QStringList missing = XDisplay::missingPrograms(XDisplay::Desktop(desktop));
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("not installed: %1").arg(missing.join(QStringLiteral(", ")))));
        XDisplay display;
        QString error;
        QVERIFY2(display.start(QSize(1366, 768), XDisplay::Desktop(desktop), &error), qPrintable(error));

        QTemporaryDir dir;
        const QString binary = QuorinTest::privateApplicationCopy(m_binary, dir.path(), QStringLiteral("qs_toastkeys"));
        QVERIFY(!binary.isEmpty());
        const QString project = dir.filePath(QStringLiteral("keys.sb2"));
        QVERIFY(writeProject(project));

        QProcess app;
        const auto ending = qScopeGuard([&app] { endProcess(app); });
        app.setProcessEnvironment(display.environment());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(binary, {project});
        QVERIFY(app.waitForStarted());
        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = display.windowOf(binary)) != 0, 60000);
        // Without a window manager the window keeps its smallest size, where the canvas is too
        // narrow for the block: the user makes it as large as the screen.
        if (desktop == XDisplay::Bare)
            QVERIFY(display.xdotool({QStringLiteral("windowsize"), QString::number(window), QStringLiteral("100%"),
                                     QStringLiteral("100%")}));
        // Found twice in the same place: the document is laid out.
        QPoint slot;
        const auto laidOut = [&display, &slot] {
            const QPoint previous = slot;
            slot = emptySlotOf(display.screenshot());
            return !slot.isNull() && slot == previous;
        };
        QTRY_VERIFY_WITH_TIMEOUT(laidOut(), 60000);
        const auto click = [&display](const QPoint& at) {
            return display.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")});
        };
        const auto type = [&display](const char* keys) {
            return display.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"),
                                    QString::fromLatin1(keys)});
        };
        const auto press = [&display](const char* key) {
            return display.xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
        };
        QVERIFY(click(slot));
        QTRY_COMPARE_WITH_TIMEOUT(display.focusWindow(), window, 10000);
        const int newDocuments = applicationLog(dir.path()).count(kNewDocumentDone);

        QVERIFY(type("abcd"));
        QVERIFY(press("ctrl+s"));
        QVERIFY(type("efghijkl"));
        QTest::qWait(1000);
        QVERIFY(type("mnop"));
        QVERIFY(press("Return"));
        QVERIFY(press("ctrl+s"));
        QTest::qWait(300);
        QVERIFY(press("ctrl+n"));

        const auto slotText = [&project] {
            const QByteArray text = QuorinTest::projectTextOf(project);
            return text.mid(text.indexOf("display-string"), 300).simplified();
        };
        (void)QTest::qWaitFor([&] { return slotText().contains("\"abcdefghijklmnop\""); }, 10000);
        QVERIFY2(slotText().contains("\"abcdefghijklmnop\""), slotText().constData());
        QTRY_COMPARE_WITH_TIMEOUT(applicationLog(dir.path()).count(kNewDocumentDone), newDocuments + 1, 10000);
        QCOMPARE(display.focusWindow(), window);
    }

private:
    QString m_binary;
};

QUORIN_TEST_MAIN(TestToastKeys)
#include "tst_toastkeys.moc"
