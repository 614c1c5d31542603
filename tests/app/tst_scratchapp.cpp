// Runs with the application object itself in place of a plain QApplication.
#include "DocumentPaths.h"
#include "TestSupport.h"

#include "app/MainWindow.h"
#include "app/ScratchApp.h"
#include "app/SingleApplication.h"
#include "editor/DocContainer.h"
#include "net/ConnectorInstance.h"
#include "ui/MainWidget.h"

#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

class TestScratchApp : public QObject
{
    Q_OBJECT
private:
    ScratchApp* app() const { return static_cast<ScratchApp*>(qApp); }

private slots:
    // This process found no other instance and guards the name: a second guard finds it.
    void firstInstanceListens()
    {
        QVERIFY2(!app()->isAnotherInstanceRunning(), "another instance of this test runs");
        SingleApplication l_Second;
        QVERIFY(l_Second.m_bRunning);
        QVERIFY(!l_Second.m_pLocalServer);
    }

    void fileOpenBeforeWindowIsKept()
    {
        QVERIFY(!pMainWindow);
        QTemporaryDir dir;
        const QString earlyPath = dir.filePath(QStringLiteral("early/project.sb2"));
        const QString laterPath = dir.filePath(QStringLiteral("later/project.sb2"));
        const QByteArray project = QuorinTest::fileContents(QStringLiteral(":/res/empty_project.sb2"));
        QVERIFY(QuorinTest::writeFile(earlyPath, project) && QuorinTest::writeFile(laterPath, project));
        QFileOpenEvent early(earlyPath);
        QVERIFY(QCoreApplication::sendEvent(app(), &early));

        MainWindow window(nullptr);
        app()->deliverPendingFileOpens();
        QFileOpenEvent later(laterPath);
        QCoreApplication::sendEvent(app(), &later);
        // Requests reach the window through the event loop.
        QCOMPARE(QuorinTest::openPaths(window.mainWidget()->m_pDocContainer), QStringList());
        QCoreApplication::processEvents();
        QCOMPARE(QuorinTest::openPaths(window.mainWidget()->m_pDocContainer), (QStringList{earlyPath, laterPath}));
    }

    void backgroundTimer_data()
    {
        QTest::addColumn<int>("linkKind");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("timerRunning");
        QTest::newRow("wifi inactive") << 1 << int(Qt::ApplicationInactive) << true;
        QTest::newRow("usb inactive") << 2 << int(Qt::ApplicationInactive) << true;
        QTest::newRow("no link inactive") << 0 << int(Qt::ApplicationInactive) << true;
        QTest::newRow("serial inactive") << 3 << int(Qt::ApplicationInactive) << false;
        QTest::newRow("serial suspended") << 3 << int(Qt::ApplicationSuspended) << true;
        QTest::newRow("hidden") << 1 << int(Qt::ApplicationHidden) << false;
    }
    void backgroundTimer()
    {
        QFETCH(int, linkKind);
        QFETCH(int, state);
        QFETCH(bool, timerRunning);
        auto* facade = Net::ConnectorInstance::getInstance();
        facade->m_connectType = linkKind;
        app()->backgroundTimer()->stop();
        app()->onApplicationStateChanged(static_cast<Qt::ApplicationState>(state));
        QCOMPARE(app()->backgroundTimer()->isActive(), timerRunning);
        QCOMPARE(app()->backgroundTimer()->interval(), 2000);
        app()->backgroundTimer()->stop();
        facade->m_connectType = 0;
    }

    void activeStopsTimerExceptForSerial()
    {
        auto* facade = Net::ConnectorInstance::getInstance();
        app()->onApplicationStateChanged(Qt::ApplicationInactive);
        app()->onApplicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!app()->backgroundTimer()->isActive());

        facade->m_connectType = 3;
        app()->onApplicationStateChanged(Qt::ApplicationSuspended);
        app()->onApplicationStateChanged(Qt::ApplicationActive);
        QVERIFY(app()->backgroundTimer()->isActive());
        app()->backgroundTimer()->stop();
        facade->m_connectType = 0;
    }

    void timeoutDropsTheLink()
    {
        auto* facade = Net::ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        QSignalSpy errors(facade, &Net::ConnectorInstance::connectErrorMessage);
        app()->backgroundTimer()->start();
        app()->onTimeout();
        QVERIFY(!app()->backgroundTimer()->isActive());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).toInt(), 33);
        QCOMPARE(facade->m_connectType, 0);
        QCOMPARE(facade->m_lastConnectType, int(Net::CONNECT_WIFI));
        QVERIFY(!facade->getConnector());
    }
};

int main(int argc, char** argv)
{
    QuorinTest::prepareEnvironment();
    // The single-instance guard takes a socket named after the application: one of this run's own,
    // so that runs of the suite side by side do not meet.
    QCoreApplication::setApplicationName(QStringLiteral("qs_scratchapp_%1").arg(QCoreApplication::applicationPid()));
    ScratchApp app(argc, argv);
    QuorinTest::initApplication();
    TestScratchApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scratchapp.moc"
