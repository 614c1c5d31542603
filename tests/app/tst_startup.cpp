#include "TestSupport.h"

#include "app/MainWindow.h"

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void minimumSizeFollowsScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("minimum");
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
};

QUORIN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
