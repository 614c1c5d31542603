#include "BlockTestSupport.h"
#include "DialogPresser.h"
#include "FacadeLinkRig.h"
#include "FrameCapture.h"
#include "LinkTestSupport.h"
#include "MemorySecretStore.h"
#include "MessageCapture.h"
#include "OffscreenWindowWarnings.h"
#include "PtyPair.h"
#include "RobotSimulator.h"
#include "RunFixture.h"
#include "TestSupport.h"
#include "ToastRecorder.h"

#include "blocks/Block.h"
#include "blocks/BlockIO.h"
#include "project/encodeBin.h"
#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/LanguageChanger.h"
#include "blocks/BaseShape.h"
#include "core/SandBox.h"
#include "editor/BlockPalette.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "editor/DragBlock.h"
#include "editor/ScriptsPane.h"
#include "net/CByteBuffer.h"
#include "net/ConnectorInstance.h"
#include "net/ConnectorSerialport.h"
#include "net/LinkSettings.h"
#include "net/Protocol.h"
#include "ui/ConnectorDialig.h"
#include "ui/MainWidget.h"
#include "ui/RobotTypeSelect.h"
#include "ui/SsidDialog.h"
#include "ui/FableToolBar.h"
#include "ui/TopView.h"
#include "widgets/DownloadDialog.h"
#include "widgets/MessageDialog.h"
#include "widgets/ProgressDialog.h"
#include "widgets/RunButton.h"

#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QUdpSocket>
#include <QUndoStack>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

Q_DECLARE_METATYPE(Net::CONNECT_TYPE)

namespace {

// Answers the link flow's dialogs as a user does: the hotspot button, then the hotspot's name
// and password when they are asked for.
bool linkOverWifi(QWidget* modal)
{
    if (auto* ssid = qobject_cast<SsidDialog*>(modal)) {
        ssid->m_pSsidEdit->setText(QStringLiteral("robot-hotspot"));
        ssid->m_pPwdEdit->setText(QStringLiteral("12345678"));
        QPushButton* ok = ssid->findChild<QPushButton*>(QStringLiteral("m_pOkButton"));
        QTimer::singleShot(0, ok, [ok] { ok->click(); });
        return true;
    }
    if (auto* dialog = qobject_cast<ConnectorDialig*>(modal)) {
        auto* wireless = dialog->findChild<QPushButton*>(QStringLiteral("m_pWirelessButton"));
        if (!wireless || !wireless->isVisible())
            return false;
        // Queued: the credentials dialog that the click opens must find this handler free.
        QTimer::singleShot(0, wireless, [wireless] { QTest::mouseClick(wireless, Qt::LeftButton); });
        return true;
    }
    return false;
}

// Calls back with the kind of change whenever the widget is enabled or disabled or given a tool tip.
class WidgetWatch : public QObject
{
public:
    WidgetWatch(QWidget* widget, std::function<void(QEvent::Type)> changed)
        : m_changed(std::move(changed))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ToolTipChange)
            m_changed(event->type());
        return false;
    }

private:
    std::function<void(QEvent::Type)> m_changed;
};

// Frames of a file transfer that the robot has received: requests, packages and finish frames.
int transferFrames(const RobotSimulator& robot)
{
    int count = 0;
    for (const RobotSimulator::Received& item : robot.received())
        count += (item.word() >> 8) == 0x01 ? 1 : 0;
    return count;
}

// Names the program of a download "blink" and confirms.
bool nameTheProgramBlink(QWidget* modal)
{
    return DialogPresser::namingTheProgram(QStringLiteral("blink"))(modal);
}

// Rows of every link, each twice: with the column `p_Column` true, then false.
void addLinkRows(const char* p_Column, const char* p_True, const char* p_False)
{
    QTest::addColumn<Net::CONNECT_TYPE>("kind");
    QTest::addColumn<bool>(p_Column);
    for (const Net::CONNECT_TYPE kind : {Net::CONNECT_WIFI, Net::CONNECT_USB, Net::CONNECT_SERIAL}) {
        const char* name = kind == Net::CONNECT_WIFI ? "wifi" : kind == Net::CONNECT_USB ? "usb" : "serial";
        QTest::addRow("%s, %s", name, p_True) << kind << true;
        QTest::addRow("%s, %s", name, p_False) << kind << false;
    }
}

} // namespace

// The whole window against the simulated robot on loopback, through its own buttons and dialogs.
class TestWindowRobot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RobotTypeSelect::initialize();
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        m_run = std::make_unique<QuorinTest::RunFixture>();
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        QString error;
        QVERIFY2(Net::LinkSettings::current(&m_runSettings, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_run.reset();
    }

    void init()
    {
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        m_store = std::make_unique<MemorySecretStore>();
        m_storeScope = std::make_unique<SecretStoreScope>(m_store.get());
        Config::load();
        CommonHelper::getInstance()->setProjectType(27);

        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.heartbeatMs = 100;
        options.fileDirectory = m_sandbox->filePath(QStringLiteral("robot-files"));
        m_sim = std::make_unique<RobotSimulator>(options);
        QString error;
        QVERIFY2(m_sim->start(&error), qPrintable(error));
        Net::LinkSettings settings = QuorinTest::linkSettingsFor(*m_sim);
        settings.discoveryIntervalMs = FacadeLinkRig::DiscoveryIntervalMs;
        // Beyond reach, unless the test's subject is one (shortenLinkLimit).
        settings.wifiWatchdogMs = 600000;
        settings.fileReplyTimeoutMs = 600000;
        Net::LinkSettings::setCurrent(settings);

        m_widget = std::make_unique<MainWidget>(&m_run->scratch, nullptr);
        m_toasts = std::make_unique<QuorinTest::ToastRecorder>(m_widget.get());
        MessageDialog::setDefaultParent(m_widget.get());
        m_widget->resize(1200, 800);
        m_widget->show();
        QApplication::setActiveWindow(m_widget.get());
        QVERIFY(QTest::qWaitForWindowActive(m_widget.get()));
    }

    void cleanup()
    {
        if (Executor* executor = m_run->executor())
            executor->stop();
        QCoreApplication::sendPostedEvents();
        Net::ConnectorInstance::getInstance()->unlink();
        m_widget.reset();
        m_toasts.reset();
        MessageDialog::setDefaultParent(nullptr);
        m_sim.reset();
        Net::LinkSettings::setCurrent(m_runSettings);
        m_storeScope.reset();
        m_store.reset();
        m_sandbox.reset();
    }

    // Link over Wi-Fi, run a script that lights the LED forever, stop it: the robot sees the LED
    // frames, then the four frames that switch its devices off, and nothing after them.
    void linkRunAndStop()
    {
        linkThroughTheDialog();
        ScriptsPane* pane = m_widget->currentScriptPane();
        Block* main = pane->mainBlock();
        Block* loop = dragFromPalette(QStringLiteral("doForever"), main->scenePos() + QPointF(0, main->boundingRect().height() - BaseShape::NotchDepth));
        QVERIFY(loop);
        QTRY_COMPARE(main->m_nextBlock, loop);
        Block* led = dragFromPalette(QStringLiteral("t5_led:"), loop->scenePos() + QPointF(BaseShape::SubstackInset, 30));
        QVERIFY(led);
        QTRY_COMPARE(loop->m_subStack1, led);
        const quint16 ledWord = commandWord(QStringLiteral("t5_led:"));
        QVERIFY(ledWord != 0);

        RunButton* run = m_widget->topView()->m_pRunButton;
        QVERIFY(run->isEnabled());
        m_sim->clearReceived();
        clickRunButton();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedWithWord(ledWord).size() >= 3, 10000);
        QVERIFY(!pane->isEnabled());
        QVERIFY(!run->isRunFace());

        clickRunButton();
        const quint16 closeWord =
            RobotSimulator::Received{QString(), QuorinTest::takeFrame(Net::Protocol::CloseDevice(0, 0))}.word();
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedWithWord(closeWord).size(), 4, 10000);
        QTRY_VERIFY(pane->isEnabled());
        QVERIFY(run->isRunFace());

        const QList<RobotSimulator::Received>& received = m_sim->received();
        QList<RobotSimulator::Received> commands;
        for (const RobotSimulator::Received& r : received) {
            if (r.channel == QLatin1String("udp"))
                commands << r;
        }
        QVERIFY(commands.size() >= 7);
        const QList<RobotSimulator::Received> last = commands.mid(commands.size() - 4);
        const quint32 first = QuorinTest::FrameCapture::sessionOf(last.first().frame);
        for (int kind = 0; kind < 4; ++kind)
            QCOMPARE(last.at(kind).frame, QuorinTest::takeFrame(Net::Protocol::CloseDevice(int(first) + kind, kind)));
        QCOMPARE(commands.at(commands.size() - 5).word(), ledWord);
    }

    // Another program holds the editor's UDP port (another user's copy of it, say): the hotspot
    // link tells the user so, naming the port, where it used to wait for a time-out; the top bar
    // stays unlinked and no discovery goes out.
    void hotspotPortInUse()
    {
        const quint16 port = m_sim->options().pcUdpPort;
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress(QHostAddress::LocalHost), port));
        TopView* top = m_widget->topView();
        DialogPresser user(&linkOverWifi, 20000);
        QTest::mouseClick(top->m_pLinkButton, Qt::LeftButton);
        QVERIFY(user.handled() > 0);
        QTRY_COMPARE(toasts(), QStringList{QStringLiteral("UDP 端口 %1 已被另一个程序占用（也许是另一位用户正在运行的本程序），收不到机器人的应答").arg(port)});
        QVERIFY(!m_widget->m_pConnectorDialog);
        QCOMPARE(top->m_pLinkStack->currentIndex(), 1);
        QCOMPARE(m_sim->receivedWithWord(0x0001).size(), 0);
    }

    void linkLostDuringARun_data()
    {
        QTest::addColumn<bool>("robotCloses");
        QTest::newRow("the robot closes the connection") << true;
        QTest::newRow("the robot's heartbeats stop, it still reads") << false;
    }
    // The link is lost during a run: the script stops, since the run button that would stop it is
    // disabled now, and the robot gets the four frames that switch its devices off as the last it
    // reads, also a robot that only stalled; the top bar turns to "连接" and the user is told once.
    void linkLostDuringARun()
    {
        QFETCH(bool, robotCloses);
        if (!robotCloses)
            shortenLinkLimit(&Net::LinkSettings::wifiWatchdogMs, 2000);
        linkThroughTheDialog();
        ScriptsPane* pane = m_widget->currentScriptPane();
        addLedLoop(pane, false);
        m_sim->clearReceived();
        clickRunButton();
        QTRY_VERIFY(!pane->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(QuorinTest::commandDatagrams(*m_sim) >= 1, 10000);
        clearToasts();

        if (robotCloses)
            m_sim->closeConnections();
        else
            m_sim->options().silence = RobotSimulator::SilentHeartbeat;
        QTRY_COMPARE_WITH_TIMEOUT(m_widget->topView()->m_pLinkStack->currentIndex(), 1, 10000);
        QCOMPARE(toasts(), QStringList{QStringLiteral("连接已断开")});
        QVERIFY(!m_widget->topView()->m_pRunButton->isEnabled());
        QCOMPARE(m_run->executor()->m_status, int(Executor::Idle));
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedWithWord(QuorinTest::closeDeviceWord()).size(), 4, 10000);
        QTest::qWait(300);
        QString why;
        QVERIFY2(QuorinTest::endsSwitchedOff(*m_sim, &why), qPrintable(why));
        QTRY_VERIFY(pane->isEnabled());
        QVERIFY(m_widget->topView()->m_pRunButton->isRunFace());
        QCOMPARE(toasts(), QStringList{QStringLiteral("连接已断开")});
    }

    void downloadDuringARun_data()
    {
        // The key that presses the focused button (Space: outside a dialog Return presses no
        // button), else a click.
        QTest::addColumn<bool>("key");
        QTest::newRow("download button clicked") << false;
        QTest::newRow("download button pressed by its key") << true;
    }
    // Download while a script runs: the run stops first as the stop button stops it, with the
    // four frames that switch the robot's devices off; only then the program's name is asked for,
    // and the program is sent.
    void downloadDuringARun()
    {
        QFETCH(bool, key);
        Blink blink;
        if (!linkWithBlinkScript(blink))
            return;
        ScriptsPane* pane = m_widget->currentScriptPane();
        m_sim->clearReceived();
        clickRunButton();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedWithWord(blink.ledWord).size() >= 1, 10000);

        int statusWhenAsked = 0;
        DialogPresser namer([this, &statusWhenAsked](QWidget* modal) {
            if (!qobject_cast<DownloadDialog*>(modal))
                return false;
            statusWhenAsked = m_run->executor()->m_status;
            return nameTheProgramBlink(modal);
        });
        QPushButton* download = m_widget->topView()->m_pDownloadBtn;
        if (key) {
            activateWindow();
            download->setFocus(Qt::TabFocusReason);
            QVERIFY(download->hasFocus());
            QTest::keyClick(download, Qt::Key_Space);
        } else {
            QTest::mouseClick(download, Qt::LeftButton);
        }
        QCOMPARE(namer.handled(), 1);
        QCOMPARE(statusWhenAsked, int(Executor::Idle));
        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(QStringLiteral("下载成功")), 20000);
        QCOMPARE(m_sim->files().keys(), QStringList{QStringLiteral("blink")});
        QCOMPARE(m_sim->receivedWithWord(QuorinTest::closeDeviceWord()).size(), 4);
        QString why;
        QVERIFY2(QuorinTest::endsSwitchedOff(*m_sim, &why), qPrintable(why));
        QTRY_VERIFY(pane->isEnabled());
        QVERIFY(m_widget->topView()->m_pRunButton->isRunFace());
    }

    // A double click on a stack of another document while a script runs stops that run; a second
    // one starts a run of the stack, both before the window has heard of either: the lock is the
    // new run's at once, on the canvas that runs now, and the canvas of the run before is free.
    void runLockFollowsARunStartedAtOnce()
    {
        DocContainer* docs = m_widget->m_pDocContainer;
        DocumentView* firstView = docs->currentDocument();
        DocumentView* secondView = docs->newDocument();
        QVERIFY(secondView && secondView != firstView);
        linkThroughTheDialog();
        ScriptsPane* first = firstView->m_pScriptPane;
        ScriptsPane* second = secondView->m_pScriptPane;
        Block* secondLoop = nullptr;
        for (ScriptsPane* pane : {first, second}) {
            secondLoop = addLedLoop(pane, true);
        }
        docs->setCurrentDocument(firstView);
        clickRunButton();
        QTRY_VERIFY(!first->isEnabled());
        docs->setCurrentDocument(secondView);
        QVERIFY(second->isEnabled());

        const QPoint onLoop = second->mapFromScene(secondLoop->mapToScene(QPointF(8, 8)));
        sendTo(second->viewport(), QEvent::MouseButtonDblClick, onLoop, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(m_run->executor()->m_status, int(Executor::Idle));
        sendTo(second->viewport(), QEvent::MouseButtonDblClick, onLoop, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(m_run->executor()->m_status, int(Executor::Running));
        QCOMPARE(m_run->executor()->runningCanvas(), second);
        // What is not locked for the second run as it should be; empty when all is.
        const auto lockFault = [&] {
            QStringList faults;
            if (second->isEnabled())
                faults << QStringLiteral("the running canvas can be edited");
            if (!first->isEnabled())
                faults << QStringLiteral("the canvas of the stopped run is locked");
            if (m_widget->blockPalette()->isEnabled())
                faults << QStringLiteral("the palette can be used");
            if (m_widget->topView()->m_pRunButton->isRunFace())
                faults << QStringLiteral("the run button shows run");
            return faults.join(QStringLiteral("; "));
        };
        QVERIFY2(lockFault().isEmpty(), qPrintable(QStringLiteral("at once: ") + lockFault()));
        QCoreApplication::sendPostedEvents();
        QTest::qWait(100);
        QVERIFY2(lockFault().isEmpty(), qPrintable(QStringLiteral("after the posted events: ") + lockFault()));

        clickRunButton();
        QCOMPARE(m_run->executor()->m_status, int(Executor::Idle));
        QTRY_VERIFY(second->isEnabled());
        QVERIFY(first->isEnabled());
        QVERIFY(m_widget->blockPalette()->isEnabled());
    }

    // A program built from the palette is compiled, sent and arrives whole.
    void downloadAProgram()
    {
        linkThroughTheDialog();
        ScriptsPane* pane = m_widget->currentScriptPane();
        Block* main = pane->mainBlock();
        Block* led = dragFromPalette(QStringLiteral("t5_led:"), main->scenePos() + QPointF(0, main->boundingRect().height() - BaseShape::NotchDepth));
        QVERIFY(led);
        QTRY_COMPARE(main->m_nextBlock, led);

        DialogPresser namer(&nameTheProgramBlink);
        QTest::mouseClick(m_widget->topView()->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(QStringLiteral("下载成功")), 20000);
        const QByteArray program = QuorinTest::fileContents(SandBoxPath + QStringLiteral("/temp/blink.bin"));
        QVERIFY(!program.isEmpty());
        QCOMPARE(m_sim->files().keys(), QStringList{QStringLiteral("blink")});
        QCOMPARE(m_sim->files().first(), program);
        QVERIFY(m_widget->findChildren<ProgressDialog*>().isEmpty());
    }

    // A main script with blocks that the program cannot hold: the question names them; Cancel, the
    // default, sends the robot nothing and asks no name; downloading without them sends the program
    // the compiler writes of the script, byte for byte.
    void downloadLeavingBlocksOut()
    {
        linkThroughTheDialog();
        ScriptsPane* pane = m_widget->currentScriptPane();
        Block* loop = addLedLoop(pane, false);
        loop->m_subStack1->insertBlock(QuorinTest::stackFromJson(R"([["say:","Hello!"]])"));
        QJsonArray script;
        BlockIO::stackToArray(pane->mainBlock(), script, g_currentFileVer);

        QStringList questions;
        QString answer;
        int namesAsked = 0;
        DialogPresser user([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                questions << box->text();
                QAbstractButton* button = answer.isEmpty() ? box->defaultButton() : nullptr;
                for (QAbstractButton* candidate : box->buttons()) {
                    if (candidate->text() == answer)
                        button = candidate;
                }
                if (!button)
                    return false;
                QTimer::singleShot(0, button, &QAbstractButton::click);
                return true;
            }
            ++namesAsked;
            return nameTheProgramBlink(modal);
        });
        const QString named = DocContainer::tr("下载到机器人的程序中将没有以下积木：") + QStringLiteral("\n• say Hello!");
        QTest::mouseClick(m_widget->topView()->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(questions, QStringList{named});
        QCOMPARE(namesAsked, 0);
        QVERIFY(!QFileInfo::exists(SandBoxPath + QStringLiteral("/temp/blink.bin")));
        QVERIFY(m_sim->files().isEmpty());

        answer = DocContainer::tr("仍然下载");
        QTest::mouseClick(m_widget->topView()->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(questions, (QStringList{named, named}));
        QCOMPARE(namesAsked, 1);
        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(QStringLiteral("下载成功")), 20000);
        QTemporaryDir dir;
        const QString expected = dir.filePath(QStringLiteral("blink.bin"));
        import::encodeBin compiler;
        QVERIFY(compiler.compileDownload2(script, QStringLiteral("blink"), expected));
        QCOMPARE(m_sim->files().keys(), QStringList{QStringLiteral("blink")});
        QCOMPARE(m_sim->files().first(), QuorinTest::fileContents(expected));
    }

    // The robot leaves the download unanswered: the user is told that it failed, the link stays,
    // and the download button sends the next program.
    void downloadTheRobotDoesNotAnswer()
    {
        shortenLinkLimit(&Net::LinkSettings::fileReplyTimeoutMs, 800);
        linkThroughTheDialog();
        DialogPresser namer(&nameTheProgramBlink);
        m_sim->options().silence = RobotSimulator::SilentFileReplies;
        QTest::mouseClick(m_widget->topView()->m_pDownloadBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{QStringLiteral("发送文件超时")}, 10000);
        QTest::qWait(1000);
        QCOMPARE(toasts(), QStringList{QStringLiteral("发送文件超时")});
        QCOMPARE(m_widget->topView()->m_pLinkStack->currentIndex(), 0);
        QVERIFY(m_sim->files().isEmpty());

        clearToasts();
        m_sim->options().silence = 0;
        QTest::mouseClick(m_widget->topView()->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(QStringLiteral("下载成功")), 20000);
        QCOMPARE(m_sim->files().keys(), QStringList{QStringLiteral("blink")});
    }

    void linkLostWhileTheNameIsAsked_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::newRow("wifi") << Net::CONNECT_WIFI;
        QTest::newRow("usb") << Net::CONNECT_USB;
        QTest::newRow("serial") << Net::CONNECT_SERIAL;
    }
    // Download pressed while linked; the robot's heartbeats stop while the program's name is asked
    // for, until the window tells of the loss; then the name is given. Nothing is compiled or
    // sent: the user is asked to link first, the robot gets nothing more on any connection, and no
    // connection to it opens again. The name given is proposed at the next download.
    void linkLostWhileTheNameIsAsked()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        if (kind == Net::CONNECT_SERIAL && !PtyPair::available())
            QSKIP("socat is not installed");
        FacadeLinkRig rig(kind);
        QString error;
        QVERIFY2(rig.link(&error), qPrintable(error));
        TopView* top = m_widget->topView();
        QTRY_COMPARE(top->m_pLinkStack->currentIndex(), 0);
        clearToasts();
        RobotSimulator* robot = rig.robot();
        const QString lost = QStringLiteral("连接已断开");
        int accepted = 0;
        QObject listener;
        QStringList toastsWhenNamed;
        DialogPresser namer(
            [&](QWidget* modal) {
                if (!qobject_cast<DownloadDialog*>(modal))
                    return false;
                robot->options().silence = RobotSimulator::SilentHeartbeat;
                if (!QTest::qWaitFor([&] { return toasts().contains(lost); }, 10000))
                    qWarning("the loss was not told while the name was asked for");
                toastsWhenNamed = toasts();
                // What the link sent before the loss may still be on its way over the serial line.
                if (!rig.serialLineDrained())
                    qWarning("the serial line did not drain");
                robot->clearReceived();
                connect(robot, &RobotSimulator::connectionAccepted, &listener, [&accepted] { ++accepted; });
                return nameTheProgramBlink(modal);
            },
            20000);
        QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        QCOMPARE(toastsWhenNamed, QStringList{lost});
        QCOMPARE(toasts(), (QStringList{lost, QStringLiteral("请先连接机器人")}));
        // Nothing more is told: the toasts fade meanwhile, the reports that make them do not.
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        QSignalSpy linkReports(facade, &Net::ConnectorInstance::connectErrorMessage);
        QSignalSpy fileFailures(facade, &Net::ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade, &Net::ConnectorInstance::sendFileSuccess);
        QTest::qWait(FacadeLinkRig::SettleMs);
        QVERIFY(linkReports.isEmpty() && fileFailures.isEmpty() && fileDone.isEmpty());
        QStringList channels;
        for (const RobotSimulator::Received& item : robot->received())
            channels << item.channel;
        QVERIFY2(channels.isEmpty(), qPrintable(QStringLiteral("sent after the loss on: ") + channels.join(QLatin1Char(' '))));
        QCOMPARE(accepted, 0);
        QCOMPARE(robot->connectionCount(), 0);
        if (kind == Net::CONNECT_SERIAL)
            QVERIFY(!static_cast<Net::ConnectorSerialport*>(Net::ConnectorInstance::getInstance()->getConnector())
                         ->serialPortState());
        QVERIFY(robot->files().isEmpty());
        QVERIFY(!QFileInfo::exists(SandBoxPath + QStringLiteral("/temp/blink.bin")));
        QCOMPARE(top->m_pLinkStack->currentIndex(), 1);
        QCOMPARE(m_widget->m_pDocContainer->currentDocument()->m_programName, QStringLiteral("blink"));
    }

    void runWaitsForTheDownload_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("answered");
        QTest::newRow("wifi, the robot answers late") << Net::CONNECT_WIFI << true;
        QTest::newRow("wifi, the robot never answers") << Net::CONNECT_WIFI << false;
        QTest::newRow("usb, the robot answers late") << Net::CONNECT_USB << true;
        QTest::newRow("usb, the robot never answers") << Net::CONNECT_USB << false;
        QTest::newRow("serial, the robot answers late") << Net::CONNECT_SERIAL << true;
    }
    // A download that waits for the robot's answers: from its start until it has arrived or
    // failed, the run button is off and says why, and nothing runs: neither the button nor a
    // double click on a stack starts a script, and the robot gets no device frame. Once the
    // download has ended the button is as the link makes it, and over Wi-Fi the stack runs.
    void runWaitsForTheDownload()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, answered);
        if (kind == Net::CONNECT_SERIAL && !PtyPair::available())
            QSKIP("socat is not installed");
        FacadeLinkRig rig(kind);
        rig.shortOnly(answered ? 0 : FacadeLinkRig::FileReplies);
        RobotSimulator::Options options = rig.robotOptions();
        options.fileReplyDelayMs = answered ? 300 : 0;
        options.silence = answered ? 0 : int(RobotSimulator::SilentFileReplies);
        QString error;
        QVERIFY2(rig.link(options, &error), qPrintable(error));
        TopView* top = m_widget->topView();
        QTRY_COMPARE(top->m_pLinkStack->currentIndex(), 0);
        RobotSimulator* robot = rig.robot();
        ScriptsPane* pane = m_widget->currentScriptPane();
        Block* loop = addLedLoop(pane, true);
        RunButton* run = top->m_pRunButton;
        const bool runsBefore = run->isEnabled();
        const QString tipBefore = run->toolTip();
        QCOMPARE(runsBefore, kind == Net::CONNECT_WIFI);
        clearToasts();
        robot->clearReceived();

        // Whatever the button shows and whatever starts while the transfer is under way, as it
        // happens; and the device frames the robot has had when the transfer ends.
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        const QString receiving = QStringLiteral("机器人正在接收文件，接收完成前不能运行");
        QStringList faults;
        int starts = 0;
        int deviceFramesAtTheEnd = -1;
        QObject listener;
        connect(facade, &Net::ConnectorInstance::transferStateChanged, &listener, [&](bool underWay) {
            if (underWay) {
                ++starts;
                if (run->isEnabled() || run->toolTip() != receiving)
                    faults << QStringLiteral("the run button does not show the transfer as it starts");
            } else {
                deviceFramesAtTheEnd = QuorinTest::commandDatagrams(*robot);
            }
        });
        connect(m_run->executor(), &Executor::runStarted, &listener, [&] {
            if (facade->transferUnderWay())
                faults << QStringLiteral("a script started during the transfer");
        });
        WidgetWatch watch(run, [&](QEvent::Type change) {
            if (!facade->transferUnderWay())
                return;
            if (change == QEvent::EnabledChange && run->isEnabled())
                faults << QStringLiteral("the run button is on during the transfer");
            if (change == QEvent::ToolTipChange && run->toolTip() != receiving)
                faults << QStringLiteral("the run button says \"%1\" during the transfer").arg(run->toolTip());
        });

        DialogPresser namer(&nameTheProgramBlink);
        QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        QVERIFY(facade->transferUnderWay());
        QCOMPARE(starts, 1);
        QVERIFY(!run->isEnabled());
        QCOMPARE(run->toolTip(), receiving);
        clickRunButton();
        m_widget->onRunScriptTriggered(true);
        const QPoint onLoop = pane->mapFromScene(loop->mapToScene(QPointF(8, 8)));
        sendTo(pane->viewport(), QEvent::MouseButtonDblClick, onLoop, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(m_run->executor()->m_status, int(Executor::Idle));
        // The stack's own refusal: a wired link refuses first; a model that runs downloaded
        // programs only takes no double click.
        QStringList refusals{receiving};
        if (kind == Net::CONNECT_WIFI)
            refusals << receiving;
        else if (kind == Net::CONNECT_USB)
            refusals << QStringLiteral("有线连接不支持在线运行");
        QCOMPARE(toasts(), refusals);

        const QString end = answered ? QStringLiteral("下载成功") : QStringLiteral("发送文件超时");
        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(end), 20000);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
        QCOMPARE(starts, 1);
        QCOMPARE(deviceFramesAtTheEnd, 0);
        QCOMPARE(run->isEnabled(), runsBefore);
        QCOMPARE(run->toolTip(), tipBefore);
        QCOMPARE(robot->files().isEmpty(), !answered);
        if (kind != Net::CONNECT_WIFI)
            return;

        sendTo(pane->viewport(), QEvent::MouseButtonDblClick, onLoop, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(m_run->executor()->m_status, int(Executor::Running));
        QTRY_VERIFY_WITH_TIMEOUT(QuorinTest::commandDatagrams(*robot) >= 1, 10000);
        clickRunButton();
        QTRY_COMPARE_WITH_TIMEOUT(robot->receivedWithWord(QuorinTest::closeDeviceWord()).size(), 4, 10000);
    }

    void secondDownloadWhileTheFirstWaits_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::newRow("wifi") << Net::CONNECT_WIFI;
        QTest::newRow("usb") << Net::CONNECT_USB;
        QTest::newRow("serial") << Net::CONNECT_SERIAL;
    }
    // A second download while the first waits for the robot is refused with its reason before
    // any name is asked for; the first goes on, is announced once and arrives whole.
    void secondDownloadWhileTheFirstWaits()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        if (kind == Net::CONNECT_SERIAL && !PtyPair::available())
            QSKIP("socat is not installed");
        FacadeLinkRig rig(kind);
        rig.shortOnly(0);
        RobotSimulator::Options options = rig.robotOptions();
        options.fileReplyDelayMs = 300;
        QString error;
        QVERIFY2(rig.link(options, &error), qPrintable(error));
        TopView* top = m_widget->topView();
        QTRY_COMPARE(top->m_pLinkStack->currentIndex(), 0);
        RobotSimulator* robot = rig.robot();
        addLedLoop(m_widget->currentScriptPane(), true);
        clearToasts();

        DialogPresser namer(&nameTheProgramBlink);
        QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        QVERIFY(Net::ConnectorInstance::getInstance()->transferUnderWay());
        QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        const QString refused = QStringLiteral("机器人正在接收上一个文件，请等它结束后再下载");
        QCOMPARE(toasts(), QStringList{refused});

        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(QStringLiteral("下载成功")), 20000);
        QCOMPARE(toasts(), (QStringList{refused, QStringLiteral("下载成功")}));
        const QString name = kind == Net::CONNECT_SERIAL ? QStringLiteral("ProgramA") : QStringLiteral("blink");
        QCOMPARE(robot->files().keys(), QStringList{name});
        QCOMPARE(robot->files().value(name), QuorinTest::fileContents(SandBoxPath + QStringLiteral("/temp/blink.bin")));
        QCOMPARE(robot->receivedWithWord(0x0101).size(), 1);
    }

    void closingTheDownloadingDocument_data()
    {
        // The robot rejects what comes first, else it never answers.
        addLinkRows("rejecting", "the robot rejects", "the robot never answers");
    }
    // The robot holds the download back (it rejects the first requests or packages, the link asking
    // again as shipped, or never answers, the link's wait for it as shipped: the request's way to
    // the robot, through the adb stand-in say, may take a while on a busy machine, and the wait
    // must not run out before the tab closes), and the user closes the tab of
    // the document that started it: the download ends as Cancel ends it. Nothing more of it reaches
    // the robot, which stores nothing, and the window says that it was cancelled, never that it
    // arrived, failed or timed out.
    void closingTheDownloadingDocument()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, rejecting);
        if (kind == Net::CONNECT_SERIAL && !PtyPair::available())
            QSKIP("socat is not installed");
        FacadeLinkRig rig(kind);
        rig.shortOnly(rejecting ? FacadeLinkRig::RejectionRepeats : FacadeLinkRig::FileRepliesShipped);
        RobotSimulator::Options options = rig.robotOptions();
        if (!rejecting)
            options.silence = RobotSimulator::SilentFileReplies;
        else if (kind == Net::CONNECT_SERIAL)
            options.rejectPackages = 2;
        else
            options.rejectRequests = 2;
        QPointer<DocumentView> downloading;
        linkWithADocumentToDownload(rig, options, &downloading);
        if (QTest::currentTestFailed())
            return;
        TopView* top = m_widget->topView();
        RobotSimulator* robot = rig.robot();
        DocContainer* docs = m_widget->m_pDocContainer;
        downloading->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        docs->m_execClosePrompt = [](QMessageBox&) { return int(QMessageBox::Discard); };
        clearToasts();

        // The tab closes once the robot has what it holds back: the request, or what answers its
        // first rejection (the request again, over serial the package again).
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        const int closeAt = rejecting ? 2 : 1;
        int framesAtTheClose = -1;
        QStringList toastsAtTheClose;
        bool underWayAtTheClose = false;
        QObject listener;
        connect(robot, &RobotSimulator::frameReceived, &listener, [&](const QString&, const QByteArray&) {
            if (framesAtTheClose >= 0 || transferFrames(*robot) < closeAt)
                return;
            framesAtTheClose = transferFrames(*robot);
            // As a click comes: once the robot's read has returned.
            QTimer::singleShot(0, &listener, [&] {
                underWayAtTheClose = facade->transferUnderWay();
                QTabBar* bar = docs->m_pTabWidget->tabBar();
                const int index = docs->m_pTabWidget->indexOf(downloading);
                QWidget* close = bar->tabButton(index, QTabBar::RightSide);
                if (!close)
                    close = bar->tabButton(index, QTabBar::LeftSide);
                if (close)
                    QTest::mouseClick(close, Qt::LeftButton);
                toastsAtTheClose = toasts();
            });
        });
        DialogPresser namer(&nameTheProgramBlink);
        QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!downloading, 10000);
        QVERIFY(underWayAtTheClose);
        QVERIFY(!facade->transferUnderWay());
        QCOMPARE(toastsAtTheClose, QStringList{QStringLiteral("下载已取消")});
        QVERIFY(m_widget->findChildren<ProgressDialog*>().isEmpty());

        // Long enough for the robot's held answers and every wait of the link to have run out.
        QTest::qWait(FacadeLinkRig::SettleMs
                     + (rejecting ? 0 : Net::LinkSettings().fileReplyTimeoutMs - FacadeLinkRig::FileReplyTimeoutMs));
        QCOMPARE(transferFrames(*robot), framesAtTheClose);
        QVERIFY(robot->files().isEmpty());
        QCOMPARE(toasts(), QStringList{QStringLiteral("下载已取消")});
        QCOMPARE(top->m_pLinkStack->currentIndex(), 0);
        QVERIFY(facade->isLinked());
        QCOMPARE(docs->m_pTabWidget->count(), 2);
    }

    void closingAfterTheFinishedFrame_data()
    {
        // The robot confirms the program, else it never answers.
        addLinkRows("answered", "the robot confirms", "the robot never answers");
    }
    // The robot has stored the program and its confirmation is on its way, in two pieces, the
    // second held back, when the user closes the tab of the document that started the download:
    // the robot holds the program, so the window never says that the download was cancelled. It
    // says what the robot answers: downloaded, or, with no answer within the link's wait, that the
    // download timed out. Nothing more of the program reaches the robot.
    void closingAfterTheFinishedFrame()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, answered);
        if (kind == Net::CONNECT_SERIAL && !PtyPair::available())
            QSKIP("socat is not installed");
        FacadeLinkRig rig(kind);
        rig.shortOnly(answered ? 0 : FacadeLinkRig::FileReplies);
        RobotSimulator::Options options = rig.robotOptions();
        options.holdConfirmation = true;
        options.splitFrames = true;
        QPointer<DocumentView> downloading;
        linkWithADocumentToDownload(rig, options, &downloading);
        if (QTest::currentTestFailed())
            return;
        TopView* top = m_widget->topView();
        RobotSimulator* robot = rig.robot();
        DocContainer* docs = m_widget->m_pDocContainer;
        clearToasts();

        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        int framesAtTheClose = -1;
        QStringList toastsAtTheClose;
        QObject listener;
        connect(robot, &RobotSimulator::confirmationHeldBack, &listener, [&] {
            QTimer::singleShot(0, &listener, [&] {
                framesAtTheClose = transferFrames(*robot);
                docs->documentCloseRequested(docs->m_pTabWidget->indexOf(downloading));
                toastsAtTheClose = toasts();
            });
        });
        DialogPresser namer(&nameTheProgramBlink);
        QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!downloading, 10000);
        QVERIFY(toastsAtTheClose.isEmpty());
        QVERIFY(facade->transferUnderWay());

        const QString done = answered ? QStringLiteral("下载成功") : QStringLiteral("发送文件超时");
        if (answered)
            QVERIFY(robot->releaseConfirmation());
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{done}, 10000);
        QVERIFY(!facade->transferUnderWay());
        QTest::qWait(2 * FacadeLinkRig::HeartbeatMs);
        QCOMPARE(toasts(), QStringList{done});
        QCOMPARE(transferFrames(*robot), framesAtTheClose);
        const QString name = kind == Net::CONNECT_SERIAL ? QStringLiteral("ProgramA") : QStringLiteral("blink");
        QCOMPARE(robot->files().keys(), QStringList{name});
        QCOMPARE(robot->files().value(name), QuorinTest::fileContents(SandBoxPath + QStringLiteral("/temp/blink.bin")));
        QVERIFY(facade->isLinked());
        QCOMPARE(docs->m_pTabWidget->count(), 2);
    }

    void unlinkedAfterTheFinishedFrame_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("the robot has stored the program") << true;
        QTest::newRow("the request is not answered yet") << false;
    }
    // Over Wi-Fi, the user presses the link button to disconnect as soon as the robot has stored
    // the program, its confirmation on its way in two pieces, the second held back: the window
    // says that the link has ended, then that the robot may hold the program, never that the
    // download failed or was cancelled. Disconnected before the robot has answered the request,
    // the download has failed and the robot holds nothing.
    void unlinkedAfterTheFinishedFrame()
    {
        QFETCH(bool, stored);
        FacadeLinkRig rig(Net::CONNECT_WIFI);
        rig.shortOnly(0);
        RobotSimulator::Options options = rig.robotOptions();
        options.holdConfirmation = true;
        options.splitFrames = true;
        if (!stored)
            options.silence = RobotSimulator::SilentFileReplies;
        QPointer<DocumentView> downloading;
        linkWithADocumentToDownload(rig, options, &downloading);
        if (QTest::currentTestFailed())
            return;
        TopView* top = m_widget->topView();
        RobotSimulator* robot = rig.robot();
        clearToasts();

        bool asked = false;
        bool unlinked = false;
        QObject listener;
        const auto unlink = [&] {
            if (std::exchange(asked, true))
                return;
            // As a click comes: once the robot's read has returned.
            QTimer::singleShot(0, &listener, [&] {
                QTest::mouseClick(top->m_pLinkButton, Qt::LeftButton);
                unlinked = true;
            });
        };
        if (stored) {
            connect(robot, &RobotSimulator::confirmationHeldBack, &listener, unlink);
        } else {
            connect(robot, &RobotSimulator::frameReceived, &listener, [&](const QString&, const QByteArray&) {
                if (transferFrames(*robot) >= 1)
                    unlink();
            });
        }
        DialogPresser namer(&nameTheProgramBlink);
        QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(unlinked, 10000);
        const QStringList told{QStringLiteral("连接已断开"),
                               stored ? QStringLiteral("连接在机器人确认收到文件前断开，机器人上可能已有该文件，请检查或重新下载")
                                      : QStringLiteral("发送文件失败")};
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), told, 10000);
        QCOMPARE(top->m_pLinkStack->currentIndex(), 1);
        QVERIFY(!Net::ConnectorInstance::getInstance()->transferUnderWay());
        QVERIFY(m_widget->findChildren<ProgressDialog*>().isEmpty());
        QTest::qWait(2 * FacadeLinkRig::HeartbeatMs);
        QCOMPARE(toasts(), told);
        QCOMPARE(robot->files().keys(), stored ? QStringList{QStringLiteral("blink")} : QStringList{});
        if (stored)
            QCOMPARE(robot->files().value(QStringLiteral("blink")),
                     QuorinTest::fileContents(SandBoxPath + QStringLiteral("/temp/blink.bin")));
    }

    void closingAnotherDocument_data()
    {
        QTest::addColumn<bool>("ofADocument"); // the transfer is a document's download, else a file sent
        QTest::newRow("another document's download") << true;
        QTest::newRow("a file of no document") << false;
    }
    // A tab closes while a file goes to the robot that its document did not start: another
    // document's download, or a file sent as a robot update sends it. The transfer goes on and
    // arrives whole.
    void closingAnotherDocument()
    {
        QFETCH(bool, ofADocument);
        FacadeLinkRig rig(Net::CONNECT_WIFI);
        rig.shortOnly(0);
        RobotSimulator::Options options = rig.robotOptions();
        options.fileReplyDelayMs = 300;
        QString error;
        QVERIFY2(rig.link(options, &error), qPrintable(error));
        TopView* top = m_widget->topView();
        QTRY_COMPARE(top->m_pLinkStack->currentIndex(), 0);
        RobotSimulator* robot = rig.robot();
        DocContainer* docs = m_widget->m_pDocContainer;
        QPointer<DocumentView> closing = docs->currentDocument();
        QPointer<DocumentView> staying = docs->newDocument();
        QTRY_COMPARE(docs->currentDocument(), staying.data());
        if (!ofADocument)
            docs->setCurrentDocument(closing);
        clearToasts();

        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        QObject listener;
        bool closed = false;
        connect(robot, &RobotSimulator::frameReceived, &listener, [&](const QString&, const QByteArray&) {
            if (closed || transferFrames(*robot) < 1)
                return;
            closed = true;
            QTimer::singleShot(0, &listener, [&] { docs->documentCloseRequested(docs->m_pTabWidget->indexOf(closing)); });
        });
        QString sent = SandBoxPath + QStringLiteral("/temp/blink.bin");
        QString name = QStringLiteral("blink");
        if (ofADocument) {
            DialogPresser namer(&nameTheProgramBlink);
            QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
            QCOMPARE(namer.handled(), 1);
        } else {
            name = QStringLiteral("update");
            sent = rig.file(QStringLiteral("update.bin"), 3000);
            QVERIFY(facade->sendFile(sent, 4, name, false));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!closing, 10000);
        QVERIFY(staying);
        QVERIFY(facade->transferUnderWay());
        QTRY_VERIFY_WITH_TIMEOUT(!facade->transferUnderWay(), 20000);
        QCOMPARE(toasts(), QStringList{QStringLiteral("下载成功")});
        QCOMPARE(robot->files().keys(), QStringList{name});
        QCOMPARE(robot->files().value(name), QuorinTest::fileContents(sent));
    }

    // While its script runs, the document takes no undo or redo, neither from the tool bar's
    // buttons nor from their keys, and a language switch only retranslates it: the script runs on
    // unchanged and the robot gets no close frames. Stopped, the document takes undo again.
    void theRunningDocumentTakesNoUndo()
    {
        Blink blink;
        if (!linkWithBlinkScript(blink))
            return;
        ScriptsPane* pane = m_widget->currentScriptPane();
        TopView* top = m_widget->topView();
        // A step to redo: a block dropped beside the script and taken back.
        Block* spare = dragFromPalette(QStringLiteral("t5_led:"), blink.main->scenePos() + QPointF(0, 350));
        QVERIFY(spare);
        QTRY_VERIFY(spare->isVisible() && spare->scene() == pane->scene());
        top->m_pUndoAction->trigger();
        QVERIFY(!spare->scene());
        QUndoStack* history = m_widget->m_pDocContainer->currentDocument()->m_pUndoStack;
        const int step = history->index();
        QVERIFY(history->canUndo());
        QVERIFY(history->canRedo());

        m_sim->clearReceived();
        clickRunButton();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedWithWord(blink.ledWord).size() >= 1, 10000);
        QTRY_VERIFY(!top->m_pUndoAction->isEnabled());
        QVERIFY(!top->m_pRedoAction->isEnabled());

        activateWindow();
        for (QAction* action : {top->m_pUndoAction, top->m_pRedoAction}) {
            QTest::mouseClick(top->m_pToolBar->widgetForAction(action), Qt::LeftButton);
            const QList<QKeySequence> keys = action->shortcuts();
            for (const QKeySequence& key : keys)
                QTest::keySequence(m_widget.get(), key);
        }
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        // The loop goes round twice more.
        const int lit = m_sim->receivedWithWord(blink.ledWord).size();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedWithWord(blink.ledWord).size() >= lit + 2, 10000);

        QCOMPARE(m_run->executor()->m_status, int(Executor::Running));
        QVERIFY(!pane->isEnabled());
        QCOMPARE(blink.main->m_nextBlock, blink.loop);
        QCOMPARE(blink.loop->m_subStack1, blink.led);
        QCOMPARE(blink.led->m_nextBlock, blink.wait);
        QVERIFY(!spare->scene());
        QCOMPARE(history->index(), step);
        QVERIFY(m_sim->receivedWithWord(QuorinTest::closeDeviceWord()).isEmpty());

        clickRunButton();
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedWithWord(QuorinTest::closeDeviceWord()).size(), 4, 10000);
        QTRY_VERIFY(top->m_pUndoAction->isEnabled());
        QVERIFY(top->m_pRedoAction->isEnabled());
        activateWindow();
        QTest::keySequence(m_widget.get(), top->m_pUndoAction->shortcuts().value(0));
        QVERIFY(!blink.led->m_nextBlock);
        QCOMPARE(history->index(), step - 1);
    }

    void closingTheRunningDocument_data()
    {
        QTest::addColumn<bool>("shortcut"); // the close key, else the close button of its tab
        QTest::newRow("close button of its tab") << false;
        QTest::newRow("close key") << true;
    }
    // Closing the document whose script runs: the user is asked about its edits while the script
    // runs on; then the run stops as the stop button stops it, and only then the document goes.
    void closingTheRunningDocument()
    {
        QFETCH(bool, shortcut);
        DocContainer* docs = m_widget->m_pDocContainer;
        QPointer<DocumentView> running = docs->currentDocument();
        if (!shortcut) {
            // The close button of a last tab does nothing.
            docs->newDocument();
            QTRY_VERIFY(docs->currentDocument() != running);
            docs->setCurrentDocument(running);
        }
        Blink blink;
        if (!linkWithBlinkScript(blink))
            return;
        QVERIFY(running->IsModified());
        m_sim->clearReceived();
        clickRunButton();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedWithWord(blink.ledWord).size() >= 1, 10000);

        bool askedWhileRunning = false;
        docs->m_execClosePrompt = [this, &askedWhileRunning](QMessageBox&) {
            askedWhileRunning = m_run->executor()->m_status == Executor::Running;
            return int(QMessageBox::Discard);
        };
        int statusWhenDeleted = 0;
        connect(running.data(), &QObject::destroyed, this,
                [this, &statusWhenDeleted] { statusWhenDeleted = m_run->executor()->m_status; });
        if (shortcut) {
            activateWindow();
            QTest::keyClick(m_widget.get(), Qt::Key_W, Qt::ControlModifier);
        } else {
            QTabBar* bar = docs->m_pTabWidget->tabBar();
            const int index = docs->m_pTabWidget->indexOf(running);
            QWidget* close = bar->tabButton(index, QTabBar::RightSide);
            if (!close)
                close = bar->tabButton(index, QTabBar::LeftSide);
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QVERIFY(askedWhileRunning);
        QVERIFY(!running);
        QCOMPARE(statusWhenDeleted, int(Executor::Idle));
        QCOMPARE(docs->m_pTabWidget->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedWithWord(QuorinTest::closeDeviceWord()).size(), 4, 10000);
        QString why;
        QVERIFY2(QuorinTest::endsSwitchedOff(*m_sim, &why), qPrintable(why));
        QTRY_VERIFY(m_widget->blockPalette()->isEnabled());
        QVERIFY(m_widget->topView()->m_pRunButton->isRunFace());
    }

    void theLinkGoesDuringARun_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another model picked in the robot dialog") << "robot dialog";
        QTest::newRow("a tab of another model made current") << "tab";
        QTest::newRow("disconnect button") << "disconnect";
    }
    // Whatever drops the link while a script runs stops the script first, as the stop button
    // does: the robot gets the close frames of the model that ran while it can still hear them.
    void theLinkGoesDuringARun()
    {
        QFETCH(QString, how);
        // Another model's frames come from another builder (type 10's).
        const int otherModel = 10;
        DocContainer* docs = m_widget->m_pDocContainer;
        DocumentView* running = docs->currentDocument();
        if (how == QLatin1String("tab")) {
            CommonHelper::getInstance()->setProjectType(otherModel);
            docs->newDocument();
            QTRY_VERIFY(docs->currentDocument() != running);
            docs->setCurrentDocument(running);
            QCOMPARE(CommonHelper::getInstance()->getProjectType(), 27);
        }
        linkThroughTheDialog();
        ScriptsPane* pane = m_widget->currentScriptPane();
        addLedLoop(pane, true);
        m_sim->clearReceived();
        clickRunButton();
        QTRY_VERIFY_WITH_TIMEOUT(QuorinTest::commandDatagrams(*m_sim) >= 1, 10000);

        TopView* top = m_widget->topView();
        if (how == QLatin1String("robot dialog")) {
            DialogPresser picker([=](QWidget* modal) {
                auto* dialog = qobject_cast<RobotTypeSelect*>(modal);
                if (dialog)
                    dialog->onRobotSpecSelected(otherModel);
                return dialog != nullptr;
            });
            QTest::mouseClick(top->m_pRobotSwitch, Qt::LeftButton);
            QCOMPARE(picker.handled(), 1);
        } else if (how == QLatin1String("tab")) {
            QTabBar* bar = docs->m_pTabWidget->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        } else {
            QTest::mouseClick(top->m_pLinkStack->currentWidget(), Qt::LeftButton);
        }
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), how == QLatin1String("disconnect") ? 27 : otherModel);
        QVERIFY(!Net::ConnectorInstance::getInstance()->getConnector());
        QCOMPARE(m_run->executor()->m_status, int(Executor::Idle));
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedWithWord(QuorinTest::closeDeviceWord()).size(), 4, 10000);
        QString why;
        QVERIFY2(QuorinTest::endsSwitchedOff(*m_sim, &why), qPrintable(why));
        QCOMPARE(top->m_pLinkStack->currentIndex(), 1);
        QTRY_VERIFY(pane->isEnabled());
        QVERIFY(top->m_pRunButton->isRunFace());
    }

    // With the default rules the terminal gets no line while the window links, while it stays
    // linked, while a script runs forever and when it stops, nor for drags and moves on the canvas.
    void terminalStaysQuiet()
    {
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
        const quint16 keepAliveWord =
            RobotSimulator::Received{QString(), QuorinTest::takeFrame(Net::Protocol::keeplivefeedback(QString(), QString()))}
                .word();
        MessageCapture terminal;
        // The offscreen platform's warning at every step of a toast's fade, which no desktop gives.
        QuorinTest::dropOffscreenWindowWarnings();
        const auto shown = [&terminal] { return terminal.messages().join(QLatin1Char('\n')).toLocal8Bit(); };
        linkThroughTheDialog();
        QVERIFY2(terminal.lineCount() == 0, shown().constData());

        const int beats = 10;
        m_sim->clearReceived();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedWithWord(keepAliveWord).size() >= beats, 10000);
        QVERIFY2(terminal.lineCount() == 0, shown().constData());

        // main → forever → Turn on LED, run for a number of LED frames, stopped.
        ScriptsPane* pane = m_widget->currentScriptPane();
        addLedLoop(pane, false);
        const quint16 ledWord = commandWord(QStringLiteral("t5_led:"));
        QVERIFY(ledWord != 0);
        terminal.clear();
        m_sim->clearReceived();
        clickRunButton();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedWithWord(ledWord).size() >= 30, 20000);
        clickRunButton();
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedWithWord(QuorinTest::closeDeviceWord()).size(), 4, 10000);
        QTRY_VERIFY(pane->isEnabled());
        QVERIFY2(terminal.lineCount() == 0, shown().constData());

        // Drags from the palette.
        const int drags = 3;
        Block* led = nullptr;
        for (int i = 0; i < drags; ++i) {
            led = dragFromPalette(QStringLiteral("t5_led:"), pane->mainBlock()->scenePos() + QPointF(300, 150 + 60 * i));
            QVERIFY(led);
        }
        QTRY_VERIFY(!m_widget->dragBlock().m_pBlock);
        QTRY_COMPARE(led->scene(), pane->scene());
        QVERIFY2(terminal.lineCount() == 0, shown().constData());

        // A block dragged about the canvas.
        const int moves = 20;
        QWidget* viewport = pane->viewport();
        const QPointF before = led->scenePos();
        const QPoint from = pane->mapFromScene(before) + QPoint(6, 6);
        sendTo(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= moves; ++i)
            sendTo(viewport, QEvent::MouseMove, from + QPoint(5 * i, 3 * i), Qt::NoButton, Qt::LeftButton);
        sendTo(viewport, QEvent::MouseButtonRelease, from + QPoint(5 * moves, 3 * moves), Qt::LeftButton, Qt::NoButton);
        QTRY_VERIFY(!m_widget->dragBlock().m_pBlock);
        QCOMPARE(led->scenePos(), before + QPointF(5 * moves, 3 * moves));
        QVERIFY2(terminal.lineCount() == 0, shown().constData());
    }

private:
    // Links the rig's robot with the options and waits until the window shows the link, then opens
    // a second document, current, beside the first (which stays when it closes), its main script a
    // LED loop: the document to download.
    void linkWithADocumentToDownload(FacadeLinkRig& rig, const RobotSimulator::Options& options,
                                     QPointer<DocumentView>* document)
    {
        QString error;
        QVERIFY2(rig.link(options, &error), qPrintable(error));
        QTRY_COMPARE(m_widget->topView()->m_pLinkStack->currentIndex(), 0);
        DocContainer* docs = m_widget->m_pDocContainer;
        docs->newDocument();
        *document = docs->newDocument();
        QTRY_COMPARE(docs->currentDocument(), document->data());
        addLedLoop(m_widget->currentScriptPane(), true);
    }
    // main → forever → Turn on LED → wait 1 secs, dropped from the palette.
    struct Blink
    {
        Block* main = nullptr;
        Block* loop = nullptr;
        Block* led = nullptr;
        Block* wait = nullptr;
        quint16 ledWord = 0;
    };
    // Links through the dialog and drops the blink script; false when either failed.
    bool linkWithBlinkScript(Blink& blink)
    {
        linkThroughTheDialog();
        if (!QTest::currentTestFailed())
            buildBlinkScript(blink);
        return !QTest::currentTestFailed();
    }
    void buildBlinkScript(Blink& blink)
    {
        ScriptsPane* pane = m_widget->currentScriptPane();
        blink.main = pane->mainBlock();
        const qreal notch = BaseShape::NotchDepth;
        blink.loop = dragFromPalette(QStringLiteral("doForever"),
                                     blink.main->scenePos() + QPointF(0, blink.main->boundingRect().height() - notch));
        QVERIFY(blink.loop);
        QTRY_COMPARE(blink.main->m_nextBlock, blink.loop);
        blink.led = dragFromPalette(QStringLiteral("t5_led:"), blink.loop->scenePos() + QPointF(BaseShape::SubstackInset, 30));
        QVERIFY(blink.led);
        QTRY_COMPARE(blink.loop->m_subStack1, blink.led);
        blink.wait = dragFromPalette(QStringLiteral("wait:elapsed:from:"),
                                     blink.led->scenePos() + QPointF(0, blink.led->boundingRect().height() - notch));
        QVERIFY(blink.wait);
        QTRY_COMPARE(blink.led->m_nextBlock, blink.wait);
        blink.ledWord = commandWord(QStringLiteral("t5_led:"));
        QVERIFY(blink.ledWord != 0);
    }

    // main → forever → Turn on LED (→ wait 1 secs when `wait`), put together in code under the
    // canvas's main block; answers the loop.
    static Block* addLedLoop(ScriptsPane* pane, bool wait)
    {
        Block* loop = QuorinTest::stackFromJson(R"([["doForever", []]])");
        Block* led = QuorinTest::blockFromRow(QStringLiteral("t5_led:"));
        loop->insertBlockSub1(led);
        if (wait)
            led->insertBlock(QuorinTest::blockFromRow(QStringLiteral("wait:elapsed:from:")));
        pane->mainBlock()->insertBlock(loop);
        return loop;
    }

    // Drags a block of the palette onto the current canvas so that its top-left corner ends at
    // the scene point, through the palette's own mouse handling; answers the copy dropped.
    Block* dragFromPalette(const QString& op, QPointF sceneTopLeft)
    {
        BlockPalette* palette = m_widget->blockPalette();
        Block* source = nullptr;
        for (QGraphicsItem* item : palette->scene()->items()) {
            Block* block = dynamic_cast<Block*>(item);
            if (block && !block->parentItem() && block->m_op == op)
                source = block;
        }
        if (!source)
            return nullptr;
        palette->ensureVisible(source, 0, 0);
        const QPoint grip(6, 6);
        const QPoint from = palette->mapFromScene(source->scenePos()) + grip;
        ScriptsPane* pane = m_widget->currentScriptPane();
        const QPoint to = palette->viewport()->mapFromGlobal(
            pane->viewport()->mapToGlobal(pane->mapFromScene(sceneTopLeft) + grip));
        sendToPalette(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Block* copy = m_widget->dragBlock().m_pBlock;
        for (const QPoint& step : {from + QPoint(3, 0), (from + to) / 2, to, to})
            sendToPalette(QEvent::MouseMove, step, Qt::NoButton, Qt::LeftButton);
        sendToPalette(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        return copy;
    }

    void sendToPalette(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        sendTo(m_widget->blockPalette()->viewport(), type, at, button, buttons);
    }

    static void sendTo(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button,
                       Qt::MouseButtons buttons)
    {
        const QPoint global = viewport->mapToGlobal(at);
        QCursor::setPos(global);
        QMouseEvent event(type, at, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    // Before linking: the time limit that the test is about, short enough to wait for.
    static void shortenLinkLimit(int Net::LinkSettings::*limit, int ms)
    {
        Net::LinkSettings settings;
        QString error;
        QVERIFY2(Net::LinkSettings::current(&settings, &error), qPrintable(error));
        settings.*limit = ms;
        Net::LinkSettings::setCurrent(settings);
    }

    void linkThroughTheDialog()
    {
        TopView* top = m_widget->topView();
        QCOMPARE(top->m_pLinkStack->currentIndex(), 1);
        DialogPresser user(&linkOverWifi, 20000);
        QTest::mouseClick(top->m_pLinkButton, Qt::LeftButton);
        QVERIFY(!m_widget->m_pConnectorDialog);
        QCOMPARE(top->m_pLinkStack->currentIndex(), 0);
        QVERIFY(toasts().contains(QStringLiteral("连接成功")));
        clearToasts();
    }

    // The window in front, as it is again for the user once a dialog or message has gone; its
    // keys reach it only then.
    void activateWindow()
    {
        QApplication::setActiveWindow(m_widget.get());
        QVERIFY(QTest::qWaitForWindowActive(m_widget.get()));
    }

    void clickRunButton()
    {
        RunButton* run = m_widget->topView()->m_pRunButton;
        const QString name = run->isRunFace() ? QStringLiteral("m_runButton") : QStringLiteral("m_stopButton");
        auto* face = run->findChild<QPushButton*>(name);
        QVERIFY(face);
        QTest::mouseClick(face, Qt::LeftButton);
    }

    // The command word of the frames a robot block sends, read off one run of the block alone.
    quint16 commandWord(const QString& selector)
    {
        std::unique_ptr<Block> block(QuorinTest::blockFromRow(selector));
        m_sim->clearReceived();
        if (!m_run->runToEnd(block.get()))
            return 0;
        quint16 word = 0;
        // The datagram reaches the robot on its way through the event loop.
        const bool arrived = QTest::qWaitFor(
            [&] {
                for (const RobotSimulator::Received& r : m_sim->received()) {
                    if (r.channel == QLatin1String("udp")) {
                        word = r.word();
                        return true;
                    }
                }
                return false;
            },
            10000);
        return arrived ? word : 0;
    }

    // The toasts shown over the window since the test began or last cleared them.
    QStringList toasts() const { return m_toasts->texts(); }
    void clearToasts() { m_toasts->clear(); }

    Net::LinkSettings m_runSettings;
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::RunFixture> m_run;
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
    std::unique_ptr<MemorySecretStore> m_store;
    std::unique_ptr<SecretStoreScope> m_storeScope;
    std::unique_ptr<RobotSimulator> m_sim;
    std::unique_ptr<MainWidget> m_widget;
    std::unique_ptr<QuorinTest::ToastRecorder> m_toasts;
};

QUORIN_TEST_MAIN(TestWindowRobot)
#include "tst_windowrobot.moc"
