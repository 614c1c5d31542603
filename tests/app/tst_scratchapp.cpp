// Runs with the application object itself in place of a plain QApplication.
#include "BlockTestSupport.h"
#include "DocumentPaths.h"
#include "FacadeLinkRig.h"
#include "LinkTestSupport.h"
#include "LoggingRules.h"
#include "MessageCapture.h"
#include "RunFixture.h"
#include "TestSupport.h"

#include "app/MainWindow.h"
#include "app/ScratchApp.h"
#include "app/SingleApplication.h"
#include "blocks/Block.h"
#include "editor/DocContainer.h"
#include "editor/ScriptsPane.h"
#include "net/ConnectorInstance.h"
#include "net/Protocol.h"
#include "runtime/Executor.h"
#include "ui/MainWidget.h"
#include "ui/TopView.h"
#include "widgets/RunButton.h"

#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

// All tests work on the one ScratchApp that main() builds and on the one connector facade, and
// call the application's handlers directly instead of waiting for the system or the timer. QtTest
// runs the slots in the order they are declared, and the file-open test needs that: it must come
// before any test that makes a MainWindow. A test that changes the facade's link kind or starts
// the timer puts it back for the next.
class TestScratchApp : public QObject
{
    Q_OBJECT
private:
    // The cast holds because main() makes a ScratchApp and no other application object.
    ScratchApp* app() const { return static_cast<ScratchApp*>(qApp); }

private slots:
    // This process found no other instance and guards the name: a second guard finds it.
    void firstInstanceListens()
    {
        QVERIFY2(!app()->isAnotherInstanceRunning(), "another instance of this test runs");
        MessageCapture messages;
        // The message looked for below is a debug line, so the rule and the capture must both be
        // in place before the guard is constructed.
        LoggingRules rules(QStringLiteral("quorin.app.debug=true"));
        SingleApplication l_Second;
        QVERIFY(l_Second.m_bRunning);
        QVERIFY(!l_Second.m_pLocalServer);
        QVERIFY(messages.contains(QStringLiteral("serverName = ")));
    }

    void fileOpenBeforeWindowIsKept()
    {
        // A precondition, not a result: with a window already there the first event would not have
        // to be kept.
        QVERIFY(!pMainWindow);
        QTemporaryDir dir;
        const QString earlyPath = dir.filePath(QStringLiteral("early/project.sb2"));
        const QString laterPath = dir.filePath(QStringLiteral("later/project.sb2"));
        // Both files are valid projects with the same file name, so only their folders tell which
        // one was opened first.
        const QByteArray project = QuorinTest::fileContents(QStringLiteral(":/res/empty_project.sb2"));
        QVERIFY(QuorinTest::writeFile(earlyPath, project) && QuorinTest::writeFile(laterPath, project));
        QFileOpenEvent early(earlyPath);
        // The event has to be accepted although no window exists yet to open the file.
        QVERIFY(QCoreApplication::sendEvent(app(), &early));

        MainWindow window(nullptr);
        // The kept path is handed over before the second event is sent, which fixes the order of
        // the two documents checked at the end.
        app()->deliverPendingFileOpens();
        QFileOpenEvent later(laterPath);
        QCoreApplication::sendEvent(app(), &later);
        // Requests reach the window through the event loop.
        QCOMPARE(QuorinTest::openPaths(window.mainWidget()->m_pDocContainer), QStringList());
        QCoreApplication::processEvents();
        QCOMPARE(QuorinTest::openPaths(window.mainWidget()->m_pDocContainer), (QStringList{earlyPath, laterPath}));
    }

    // Serial is the exception among the link kinds: going inactive starts no timer for it, while
    // being suspended does. The hidden state starts none even with wifi.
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
        // Only the kind is set, with no connector behind it; the state handler is tested on that
        // number alone.
        facade->m_connectType = linkKind;
        // Stopped first, so that a running timer afterwards can only come from this state change.
        app()->backgroundTimer()->stop();
        app()->onApplicationStateChanged(static_cast<Qt::ApplicationState>(state));
        QCOMPARE(app()->backgroundTimer()->isActive(), timerRunning);
        // A stopped QTimer keeps its interval, so the 2000 ms can be checked in the rows that
        // start nothing too.
        QCOMPARE(app()->backgroundTimer()->interval(), 2000);
        // Left running, the timer would fire in the event loop of a later test.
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
        // Suspended and not inactive, because with serial the inactive state would start no timer,
        // and the check below needs a running one that activation leaves alone.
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
        // Started only so that onTimeout() can be seen to stop it; the handler is called directly,
        // without waiting for the interval.
        app()->backgroundTimer()->start();
        app()->onTimeout();
        QVERIFY(!app()->backgroundTimer()->isActive());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).toInt(), 33);
        // The current kind falls back to 0 while the last kind keeps wifi, so the dropped link can
        // still be told afterwards.
        QCOMPARE(facade->m_connectType, 0);
        QCOMPARE(facade->m_lastConnectType, int(Net::CONNECT_WIFI));
        QVERIFY(!facade->getConnector());
    }

    // The window stays inactive while a script drives the robot: before the link is dropped the
    // script stops as the stop button stops it, and the robot gets the frames that switch its
    // devices off.
    void dropStopsARunningScript_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("wifi") << int(Net::CONNECT_WIFI);
        QTest::newRow("usb") << int(Net::CONNECT_USB);
    }
    void dropStopsARunningScript()
    {
        QFETCH(int, kind);
        QuorinTest::BlockTables tables;
        MainWindow window(nullptr);
        FacadeLinkRig rig(static_cast<Net::CONNECT_TYPE>(kind));
        QString error;
        QVERIFY2(rig.link(&error), qPrintable(error));
        RobotSimulator* robot = rig.robot();
        const QString channel = kind == Net::CONNECT_WIFI ? QStringLiteral("udp") : QStringLiteral("command");
        // The words are read from frames the protocol code itself builds, so the test holds no
        // command numbers of its own and follows a change in them.
        const quint16 ledWord = RobotSimulator::Received{QString(), QuorinTest::takeFrame(Net::Protocol::OpenLed(0, 0))}.word();
        const quint16 closeWord =
            RobotSimulator::Received{QString(), QuorinTest::takeFrame(Net::Protocol::CloseDevice(0, 0))}.word();

        ScriptsPane* pane = window.mainWidget()->currentScriptPane();
        // A forever loop never ends by itself, so the script can only have been stopped by the
        // timeout.
        Block* loop = QuorinTest::stackFromJson(R"([["doForever", []]])");
        loop->insertBlockSub1(QuorinTest::blockFromRow(QStringLiteral("t5_led:")));
        pane->mainBlock()->insertBlock(loop);
        emit window.mainWidget()->topView()->m_pRunButton->buttonClicked(true);
        // Two LED frames show that the loop has come round again and the script is truly under way
        // before the link is dropped.
        QTRY_VERIFY_WITH_TIMEOUT(robot->receivedWithWord(ledWord).size() >= 2, 10000);

        app()->onTimeout();
        // Checked with no event loop in between: the script must be stopped and the connector gone
        // by the time onTimeout() returns.
        QCOMPARE(Executor::getInstance()->m_status, int(Executor::Idle));
        QVERIFY(!Net::ConnectorInstance::getInstance()->getConnector());
        // The robot receives the frames on its own time, so their number is waited for even though
        // the link is already gone.
        QTRY_COMPARE_WITH_TIMEOUT(robot->receivedWithWord(closeWord).size(), 4, 10000);
        // Keeps the LED and close words of the tested channel in order of arrival. With 7 LED
        // frames and 4 close frames the list has 11 entries, and its last five, from index 6, must
        // be one LED word and then the four close words; an LED frame sent after the stop would
        // break that.
        QList<quint16> words;
        for (const RobotSimulator::Received& item : robot->received()) {
            if (item.channel == channel && (item.word() == ledWord || item.word() == closeWord))
                words << item.word();
        }
        // The close frames come last, after the script's own.
        QCOMPARE(words.mid(words.size() - 5), (QList<quint16>{ledWord, closeWord, closeWord, closeWord, closeWord}));
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY(pane->isEnabled());
    }
};

int main(int argc, char** argv)
{
    QuorinTest::prepareEnvironment();
    // The single-instance guard takes a socket named after the application: one of this run's own,
    // so that runs of the suite side by side do not meet.
    QCoreApplication::setApplicationName(QStringLiteral("qs_scratchapp_%1").arg(QCoreApplication::applicationPid()));
    // Constructing the application takes the single-instance guard, so the environment and the
    // name must be set before this line. The stock test main would build a plain application
    // object instead.
    ScratchApp app(argc, argv);
    QuorinTest::initApplication();
    TestScratchApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scratchapp.moc"
