/*
 * Checks the smallest window size computed for several screen sizes, and that a thread reading
 * font configuration keeps a decimal point while the process's locale has a comma. The locale test
 * changes LOCPATH and the process-wide locale, so it puts both back before checking its results.
 */
#include "TestSupport.h"

#include "app/FontConfigThread.h"
#include "app/MainWindow.h"

#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void minimumSizeFollowsScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("minimum");
        // Widths come to 70% and heights to 80% of the screen, fractions dropped: 877 gives 701.6,
        // so 701. Here 1007 is one below the exact 1008.
        QTest::newRow("1440x877") << QSize(1440, 877) << QSize(1007, 701);
        QTest::newRow("1920x1057") << QSize(1920, 1057) << QSize(1344, 845);
        QTest::newRow("800x600") << QSize(800, 600) << QSize(560, 480);
    }
    void minimumSizeFollowsScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, minimum);
        QCOMPARE(MainWindow::minimumSizeFor(available), minimum);
    }

    // The application object sets the process's locale while the font configuration is read:
    // the reading thread parses numbers as its files write them, whatever locale the process
    // switches to meanwhile (here one with a decimal comma).
    void fontConfigurationReadsInTheCLocale()
    {
        QTemporaryDir locales;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                      QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!localedef.waitForFinished(120000) || localedef.exitStatus() != QProcess::NormalExit
            || localedef.exitCode() != 0)
            QSKIP("localedef cannot make the de_DE locale (package locales)");
        const QByteArray previousPath = qgetenv("LOCPATH");
        // Copied into a byte array, since a later setlocale may overwrite the string it returned.
        const QByteArray previousLocale = std::setlocale(LC_ALL, nullptr);
        qputenv("LOCPATH", locales.path().toLocal8Bit());

        QSemaphore switched;
        char point = 0;
        double half = 0;
        FontConfigThread reading([&] {
            // Holds the parsing back until the process has switched locale; otherwise it could run
            // before the switch and prove nothing.
            switched.acquire();
            point = std::localeconv()->decimal_point[0];
            half = std::strtod("0.5", nullptr);
        });
        const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        const char processPoint = std::localeconv()->decimal_point[0];
        switched.release();
        // The lambda writes point and half by reference, so they are read only after this.
        reading.wait();
        std::setlocale(LC_ALL, previousLocale.constData());
        // Null means the variable was unset, as distinct from set but empty.
        if (previousPath.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", previousPath);

        // A failing check returns at once, so the checks follow the restoring.
        QVERIFY(german);
        QCOMPARE(processPoint, ',');
        QCOMPARE(point, '.');
        QCOMPARE(half, 0.5);
    }
};

QUORIN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
