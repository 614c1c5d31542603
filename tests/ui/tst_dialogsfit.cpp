// Every dialog that the main window opens stands inside the screen's available area, with its
// buttons and entry fields, on a real X server under openbox: a 1920 x 1080 screen at two device
// pixels a unit (960 x 540 units) and at one and a half (1280 x 720 units). Each dialog is opened
// by the dialog probe, a program of its own, through the window's own flow. With a panel on the
// top or the left edge (a window of the probe that reserves its strip of the screen), the
// dialogs placed in the available area and a toast over a window reaching under the panel stay
// out of its strip.
#include "TestSupport.h"
#include "XDisplay.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// What one run of the probe printed. The rectangles are in units, except that nothing here is
// checked against the X server; window is the id used to ask the server itself. A rectangle whose
// line never came stays null, and since QRect::contains() is false for a null rectangle, a missing
// frame or panel line fails the test rather than passing unseen.
struct ProbeReport
{
    QRect available;
    QRect frame;
    QRect panel;
    qulonglong window = 0;
    QList<QPair<QString, QRect>> controls;
    bool hasCurrent = false;
    QRect current;
    bool complete = false;
};

// Reads x, y, width and height from four words starting at first. With fewer words left the result
// is null, which no area contains; a word that is not a number counts as 0.
QRect rectOf(const QStringList& words, int first)
{
    if (words.size() < first + 4)
        return QRect();
    return QRect(words.at(first).toInt(), words.at(first + 1).toInt(), words.at(first + 2).toInt(),
                 words.at(first + 3).toInt());
}

ProbeReport parse(const QByteArray& output)
{
    ProbeReport report;
    // Lines with an unknown first word are passed over, so other output of the probe does no harm.
    // Words are split at spaces, so a control's name must be a single word: "control ok 10 20 80
    // 24" gives the name "ok" and a rectangle at 10,20 of 80x24.
    for (const QByteArray& line : output.split('\n')) {
        const QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString& key = words.first();
        if (key == QLatin1String("available"))
            report.available = rectOf(words, 1);
        else if (key == QLatin1String("frame"))
            report.frame = rectOf(words, 1);
        else if (key == QLatin1String("panel"))
            report.panel = rectOf(words, 1);
        else if (key == QLatin1String("window") && words.size() > 1)
            report.window = words.at(1).toULongLong();
        else if (key == QLatin1String("control") && words.size() > 1)
            report.controls.append({words.at(1), rectOf(words, 2)});
        else if (key == QLatin1String("current")) {
            // Kept apart from the rectangle, so that a missing line can be told from a line with a
            // bad rectangle.
            report.hasCurrent = true;
            report.current = rectOf(words, 1);
        } else if (key == QLatin1String("end"))
            report.complete = true;
    }
    return report;
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

// One X display, started in initTestCase(), serves all the rows. Each row starts its own probe
// processes and ends them before it returns, so no window of one row stands on the screen in the
// next.
class TestDialogsFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_probe = qEnvironmentVariable("QUORIN_DIALOG_PROBE");
        // A skip in initTestCase() skips all the tests of the class, so a machine without the
        // probe or the X programs reports no failure.
        if (m_probe.isEmpty() || !QFileInfo::exists(m_probe))
            QSKIP("QUORIN_DIALOG_PROBE does not name the dialog probe");
        const QStringList missing = XDisplay::missingPrograms(XDisplay::WindowManager);
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("not installed: %1").arg(missing.join(QStringLiteral(", ")))));
        QString error;
        QVERIFY2(m_display.start(kScreen, XDisplay::WindowManager, &error), qPrintable(error));
    }

    void dialogStandsOnTheScreen_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QSize>("units");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("panel"); // the edge a panel takes; empty: none
        const QStringList dialogs{"robot-select",    "connection",      "hotspot",   "program-name",
                                  "progress",        "about",           "software-update",
                                  "firmware-update", "open-file",       "save-file", "replace-question",
                                  "close-question"};
        // The twelve dialogs at two scales make 24 rows without a panel.
        for (const auto& [scale, units] : {std::pair<const char*, QSize>{"2", QSize(960, 540)},
                                           std::pair<const char*, QSize>{"1.5", QSize(1280, 720)}}) {
            for (const QString& dialog : dialogs)
                QTest::addRow("%dx%d %s", units.width(), units.height(), qPrintable(dialog))
                    << scale << units << dialog << QString();
        }
        // Two edges with four windows each add 8 rows, all at the scale 1.5.
        for (const char* edge : {"top", "left"}) {
            for (const char* dialog : {"robot-select", "connection", "firmware-update", "toast"})
                QTest::addRow("1280x720, panel %s, %s", edge, dialog)
                    << "1.5" << QSize(1280, 720) << dialog << QString::fromLatin1(edge);
        }
    }
    void dialogStandsOnTheScreen()
    {
        QFETCH(QString, scale);
        QFETCH(QSize, units);
        QFETCH(QString, dialog);
        QFETCH(QString, panel);

        QProcess panelWindow;
        // The guard runs on every way out, a failed check included. It is declared before the
        // probe's own guard and so runs after it: the panel holds its strip until the dialog is
        // gone.
        const auto panelEnding = qScopeGuard([&panelWindow] { endProbe(panelWindow); });
        QRect available(QPoint(0, 0), units);
        if (!panel.isEmpty()) {
            if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
                QSKIP("not installed: xprop");
            // In device pixels, a top panel leaves 0,120 1920x960 and a left one 120,0 1800x1080.
            const QRect workArea = panel == QLatin1String("top")
                                       ? QRect(0, kPanelDepth, kScreen.width(), kScreen.height() - kPanelDepth)
                                       : QRect(kPanelDepth, 0, kScreen.width() - kPanelDepth, kScreen.height());
            QVERIFY(startPanel(panelWindow, panel, workArea));
            // The probe reports units, so the pixels are divided by the scale: at 1.5 the top
            // panel leaves 0,80 1280x640 and the left one 80,0 1200x720.
            const qreal factor = scale.toDouble();
            available = QRect(qRound(workArea.x() / factor), qRound(workArea.y() / factor),
                              qRound(workArea.width() / factor), qRound(workArea.height() / factor));
        }

        // An empty home for each row keeps stored settings, of the user or of an earlier row, from
        // changing what the dialog shows.
        QTemporaryDir home;
        QProcessEnvironment environment = m_display.environment();
        // Qt combines its scale variables, so the other two are removed and the row's factor alone
        // sets the size of a unit.
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
        environment.remove(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(m_probe, {dialog});
        QVERIFY(probe.waitForStarted());
        const auto ending = qScopeGuard([&probe] { endProbe(probe); });
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        // The newline in front makes sure that "end" is a line of its own and not the tail of
        // another one. The loop also stops when the probe exits or 90 seconds have passed; the
        // check of complete then fails with the probe's output.
        while (!output.contains("\nend\n") && probe.state() == QProcess::Running && clock.elapsed() < 90000) {
            probe.waitForReadyRead(100);
            output += probe.readAllStandardOutput();
        }
        // Takes what arrived between the last read and the end of the loop.
        output += probe.readAllStandardOutput();
        const ProbeReport report = parse(output);
        QVERIFY2(report.complete, qPrintable(QString::fromUtf8(output + probe.readAllStandardError().right(3000))));

        // Checked first, because the checks below measure against the area the probe reported; a
        // wrong area would make them meaningless.
        QCOMPARE(report.available, available);
        const auto inside = [&report](const QRect& rect) { return report.available.contains(rect); };
        QVERIFY2(inside(report.frame), qPrintable(QStringLiteral("frame at %1").arg(rectText(report.frame))));
        QVERIFY2(inside(report.panel), qPrintable(QStringLiteral("panel at %1").arg(rectText(report.panel))));
        for (const auto& [name, rect] : report.controls)
            QVERIFY2(inside(rect), qPrintable(QStringLiteral("%1 at %2").arg(name, rectText(rect))));
        if (dialog == QLatin1String("robot-select")) {
            // The current model shows, at least the half of it.
            QVERIFY(report.hasCurrent);
            // The rectangle must be inside as a whole, and 100 units is the least height that
            // counts as showing the model.
            QVERIFY2(inside(report.current) && report.current.height() >= 100,
                     qPrintable(QStringLiteral("current model at %1").arg(rectText(report.current))));
        }

        // What the X server shows, in device pixels.
        QByteArray geometry;
        // The probe is still running here, since it waits for a line after its report, so its
        // window can still be looked up by id.
        QVERIFY(m_display.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                   QString::number(report.window)},
                                  &geometry));
        // The --shell form prints lines such as WIDTH=800. Other lines are left out, and if
        // nothing could be read the four values are 0, which makes a null rectangle and fails the
        // check.
        QMap<QString, int> values;
        for (const QByteArray& line : geometry.split('\n')) {
            const QList<QByteArray> pair = line.split('=');
            if (pair.size() == 2)
                values.insert(QString::fromLatin1(pair.at(0)), pair.at(1).toInt());
        }
        const QRect onServer(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                             values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
        // The bound is the whole screen, not the area beside a panel.
        QVERIFY2(QRect(QPoint(0, 0), kScreen).contains(onServer),
                 qPrintable(QStringLiteral("window at %1 on the server").arg(rectText(onServer))));
    }

private:
    // Ends a probe at the line it waits for.
    static void endProbe(QProcess& probe)
    {
        // Also the case of a panel process that was never started, in the rows without a panel.
        if (probe.state() == QProcess::NotRunning)
            return;
        // The probe gets its line and then the end of its input. If it is still there after 30
        // seconds it is killed, and the second wait keeps the QProcess from being destroyed while
        // its process runs.
        probe.write("\n");
        probe.closeWriteChannel();
        if (!probe.waitForFinished(30000)) {
            probe.kill();
            probe.waitForFinished();
        }
    }

    // The root window's work area as the window manager gives it, in device pixels; null when it
    // cannot be read.
    QRect workArea() const
    {
        QProcess xprop;
        xprop.setProcessEnvironment(m_display.environment());
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
        if (!xprop.waitForFinished(30000))
            return QRect();
        // "_NET_WORKAREA(CARDINAL) = 0, 60, 1920, 1020"
        const QString text = QString::fromLatin1(xprop.readAllStandardOutput());
        QStringList values;
        // The property holds four numbers for each desktop, and the first four are used. Without
        // an equals sign indexOf() gives -1, the whole text is split, and too few values leave a
        // null rectangle.
        for (const QString& value : text.mid(text.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(',')))
            values << value.trimmed();
        return rectOf(values, 0);
    }

    // Starts the probe as a panel on the edge and waits until the window manager has taken its
    // strip off the work area.
    bool startPanel(QProcess& panel, const QString& edge, const QRect& expected)
    {
        // The panel gets the display's environment without the row's scale, as its depth is given
        // in device pixels.
        panel.setProcessEnvironment(m_display.environment());
        panel.start(m_probe, {QStringLiteral("panel"), edge, QString::number(kPanelDepth)});
        if (!panel.waitForStarted())
            return false;
        // Output is gathered over the calls, as "ready" may arrive in pieces. An early exit of the
        // panel ends the wait as well, which is why the word is looked for once more below.
        QByteArray said;
        const bool ready = QTest::qWaitFor(
            [&] {
                said += panel.readAllStandardOutput();
                return said.contains("ready\n") || panel.state() == QProcess::NotRunning;
            },
            60000);
        if (!ready || !said.contains("ready\n")) {
            qWarning("the panel did not start: %s", panel.readAllStandardError().right(3000).constData());
            return false;
        }
        QRect seen;
        // The window manager changes the work area in its own time, after the panel is shown, so
        // the property is read again until it matches. The last value read stays in seen for the
        // warning.
        if (QTest::qWaitFor([&] { return (seen = workArea()) == expected; }, 30000))
            return true;
        qWarning("work area %d,%d %dx%d", seen.x(), seen.y(), seen.width(), seen.height());
        return false;
    }

    // In device pixels. Both the screen and the panel's depth divide evenly by the scales in use:
    // 1920 / 1.5 = 1280, 120 / 1.5 = 80, so the expected areas need no rounding.
    static constexpr QSize kScreen{1920, 1080};
    // The panel's depth in device pixels.
    static constexpr int kPanelDepth = 120;
    QString m_probe;
    XDisplay m_display;
};

QUORIN_TEST_MAIN(TestDialogsFit)
#include "tst_dialogsfit.moc"
