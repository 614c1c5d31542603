// Keys typed while a toast appears and shows reach the slot being edited, a shortcut pressed while
// a toast shows works, and clicks beside a toast reach the windows they are aimed at: the built
// application on a private X server, typed at and clicked by xdotool as a user does, under the
// openbox window manager with and without a compositing manager, and under none.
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

// The download button's orange, apart from the yellow of a palette category.
bool isDownloadOrange(QRgb pixel)
{
    return qRed(pixel) > 190 && qGreen(pixel) >= 120 && qGreen(pixel) <= 175 && qBlue(pixel) >= 20
           && qBlue(pixel) <= 60;
}

// The middle of the download button: the largest orange patch, by columns, in the top band of the
// window (the logo has a touch of the same orange). Null when there is none.
QPoint downloadButtonOf(const QImage& screen, const QRect& window)
{
    const QRect band = QRect(window.topLeft(), QSize(window.width(), window.height() / 4)).intersected(screen.rect());
    QRect patch;
    int patchCount = 0;
    QRect run;
    int runCount = 0;
    for (int x = band.left(); x <= band.right() + 1; ++x) {
        QRect column;
        for (int y = band.top(); x <= band.right() && y <= band.bottom(); ++y) {
            if (isDownloadOrange(screen.pixel(x, y)))
                column |= QRect(x, y, 1, 1);
        }
        if (column.isValid()) {
            run |= column;
            runCount += column.height();
            continue;
        }
        if (runCount > patchCount) {
            patch = run;
            patchCount = runCount;
        }
        run = QRect();
        runCount = 0;
    }
    return patchCount >= 200 ? patch.center() : QPoint();
}

// Where toasts show over the window: the box's width, from its place in the middle of the window
// down to the window's bottom, where toasts shown together stack.
QRect toastColumnOver(const QRect& window)
{
    const QPoint middle = window.topLeft() + QPoint(window.width() / 2, window.height() / 2);
    return QRect(QPoint(middle.x() - 180, middle.y() - 40), QPoint(middle.x() + 179, window.bottom()));
}

void endProcess(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Starts the program on the display, its output going to this process's unless it is to be read;
// the window it shows, or 0 when none shows within a minute.
qulonglong startOn(XDisplay& display, QProcess& process, const QString& program, const QStringList& arguments,
                   QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
{
    process.setProcessEnvironment(display.environment());
    process.setProcessChannelMode(channels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return 0;
    qulonglong window = 0;
    (void)QTest::qWaitFor([&] { return (window = display.windowOf(program)) != 0; }, 60000);
    return window;
}

// The document's empty slot, once found twice in the same place (the document is laid out); null
// when that takes more than a minute.
QPoint laidOutSlot(XDisplay& display)
{
    QPoint slot;
    const auto laidOut = [&display, &slot] {
        const QPoint previous = slot;
        slot = emptySlotOf(display.screenshot());
        return !slot.isNull() && slot == previous;
    };
    return QTest::qWaitFor(laidOut, 60000) ? slot : QPoint();
}

bool clickAt(XDisplay& display, const QPoint& at)
{
    return display.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                            QStringLiteral("click"), QStringLiteral("1")});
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
        const qulonglong window = startOn(display, app, binary, {project});
        QVERIFY(window != 0);
        // Without a window manager the window keeps its smallest size, where the canvas is too
        // narrow for the block: the user makes it as large as the screen.
        if (desktop == XDisplay::Bare)
            QVERIFY(display.xdotool({QStringLiteral("windowsize"), QString::number(window), QStringLiteral("100%"),
                                     QStringLiteral("100%")}));
        const QPoint slot = laidOutSlot(display);
        QVERIFY(!slot.isNull());
        const auto click = [&display](const QPoint& at) { return clickAt(display, at); };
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

    // Clicks beside a toast go where they are aimed while it shows, with a compositing manager
    // (the toast's window translucent) and without one (its window cut to the box): on a button of
    // the main window, on a button of another program's window, and into a slot, whose edit then
    // takes the keys typed. The toasts come from the download button, which asks for a robot.
    void clicksBesideAToastReachTheirWindows_data()
    {
        QTest::addColumn<int>("desktop");
        QTest::newRow("openbox, xcompmgr") << int(XDisplay::Composited);
        QTest::newRow("openbox") << int(XDisplay::WindowManager);
    }
    void clicksBesideAToastReachTheirWindows()
    {
        QFETCH(int, desktop);
        const QString otherProgram = qEnvironmentVariable("QUORIN_OTHER_WINDOW");
        if (otherProgram.isEmpty())
            QSKIP("QUORIN_OTHER_WINDOW does not name the other program's window");
        const QStringList missing = XDisplay::missingPrograms(XDisplay::Desktop(desktop));
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("not installed: %1").arg(missing.join(QStringLiteral(", ")))));
        XDisplay display;
        QString error;
        QVERIFY2(display.start(QSize(1366, 768), XDisplay::Desktop(desktop), &error), qPrintable(error));

        QTemporaryDir dir;
        const QString binary =
            QuorinTest::privateApplicationCopy(m_binary, dir.path(), QStringLiteral("qs_toastclicks"));
        QVERIFY(!binary.isEmpty());
        const QString project = dir.filePath(QStringLiteral("clicks.sb2"));
        QVERIFY(writeProject(project));
        QProcess app;
        const auto ending = qScopeGuard([&app] { endProcess(app); });
        const qulonglong window = startOn(display, app, binary, {project});
        QVERIFY(window != 0);

        // Over the palette, clear of the canvas and of the toasts.
        QProcess other;
        const auto otherEnding = qScopeGuard([&other] { endProcess(other); });
        const qulonglong otherWindow =
            startOn(display, other, otherProgram,
                    {QStringLiteral("30"), QStringLiteral("560"), QStringLiteral("220"), QStringLiteral("100")},
                    QProcess::SeparateChannels);
        QVERIFY(otherWindow != 0);
        const QPoint otherButton = display.geometryOf(otherWindow).center();

        const QPoint slot = laidOutSlot(display);
        QVERIFY(!slot.isNull());
        const QRect windowPlace = display.geometryOf(window);
        const QPoint download = downloadButtonOf(display.screenshot(), windowPlace);
        QVERIFY(!download.isNull());
        const QRect toastColumn = toastColumnOver(windowPlace);
        for (const QPoint& aim : {slot, download, otherButton})
            QVERIFY2(!toastColumn.contains(aim), qPrintable(QStringLiteral("%1,%2").arg(aim.x()).arg(aim.y())));

        const auto click = [&display](const QPoint& at) { return clickAt(display, at); };
        // The toasts' windows: the program's windows over the toasts' place and as wide as a box
        // at least (a tool tip is narrower).
        const auto toasts = [&] {
            QList<qulonglong> found;
            for (const qulonglong id : display.windowsOf(binary)) {
                const QRect place = display.geometryOf(id);
                if (id != window && place.width() >= 360 && place.intersects(toastColumn))
                    found << id;
            }
            return found;
        };
        QList<qulonglong> seen;
        const auto newToastShows = [&] {
            for (const qulonglong id : toasts()) {
                if (!seen.contains(id)) {
                    seen << id;
                    return true;
                }
            }
            return false;
        };
        // One toast shows, alone.
        const auto showToast = [&] {
            return QTest::qWaitFor([&] { return toasts().isEmpty(); }, 10000) && click(download)
                   && QTest::qWaitFor(newToastShows, 10000);
        };
        QStringList lost;

        QVERIFY(showToast());
        QVERIFY(click(download));
        if (!QTest::qWaitFor(newToastShows, 5000))
            lost << QStringLiteral("the download button (no new toast)");

        QVERIFY(showToast());
        QVERIFY(click(otherButton));
        QByteArray said;
        if (!QTest::qWaitFor([&] { return (said += other.readAllStandardOutput()).contains("clicked"); }, 5000))
            lost << QStringLiteral("the other program's button");

        QVERIFY(showToast());
        QVERIFY(click(slot));
        QVERIFY(display.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("abcd")}));
        QVERIFY(display.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(display.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
        if (!QTest::qWaitFor([&project] { return QuorinTest::projectTextOf(project).contains("\"abcd\""); }, 10000))
            lost << QStringLiteral("the slot (its text not saved)");

        QVERIFY2(lost.isEmpty(),
                 qPrintable(QStringLiteral("clicks beside a toast lost: ") + lost.join(QStringLiteral("; "))));
    }

private:
    QString m_binary;
};

QUORIN_TEST_MAIN(TestToastKeys)
#include "tst_toastkeys.moc"
