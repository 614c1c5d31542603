// Faults that every link must take alike, each through the facade against the simulated robot on
// Wi-Fi, USB and serial: a listener that drops the link from inside a report, one report per
// loss, uploads the robot leaves unanswered, rejections said once or twice, a transfer that ends
// with a rejection held, Cancel from a package's report or after the finished frame, a link that
// ends after the finished frame, the rejections of a cancelled file, replies of an upload that
// come when none runs, and a link made again after its loss.
#include "TestSupport.h"

#include "ConnectorTestSupport.h"
#include "FacadeLinkRig.h"
#include "LinkTestSupport.h"
#include "MessageCapture.h"
#include "PtyPair.h"
#include "RobotSimulator.h"
#include "net/CByteBuffer.h"
#include "net/ConnectorInstance.h"
#include "net/ConnectorSerialport.h"
#include "net/Protocol.h"
#include "net/RejectionFilter.h"
#include "net/TcpConnector.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

#include <functional>
#include <memory>
#include <utility>

#include <sys/socket.h>

using Net::ConnectorInstance;
using QuorinTest::texts;

Q_DECLARE_METATYPE(Net::CONNECT_TYPE)

namespace {

constexpr int kWait = 10000;
constexpr quint16 kRequest = 0x0101;
constexpr quint16 kPackage = 0x0103;
constexpr quint16 kFinished = 0x0104;
// A frame without payload (a rejection): the header and the sum byte.
constexpr int kBareFrame = Net::CByteBuffer::HeaderSize + 1;
const QString kLost = QStringLiteral("1 连接已断开");
const QString kTimedOut = QStringLiteral("1 发送文件超时");
const QString kSendFailed = QStringLiteral("1 发送文件失败");
// A transfer whose finished frame had gone when its link ended.
const QString kUnconfirmed = QStringLiteral("连接在机器人确认收到文件前断开，机器人上可能已有该文件，请检查或重新下载");
// Every link asks again (sends a package again) for this many rejections of one upload.
constexpr int kRejectionsAnswered = 6;

ConnectorInstance* facade()
{
    return ConnectorInstance::getInstance();
}

const char* kindName(Net::CONNECT_TYPE kind)
{
    return kind == Net::CONNECT_WIFI ? "wifi" : kind == Net::CONNECT_USB ? "usb" : "serial";
}

const Net::CONNECT_TYPE kKinds[] = {Net::CONNECT_WIFI, Net::CONNECT_USB, Net::CONNECT_SERIAL};

// The links and what their robot rejects (packages, else requests) in the tests of rejections. The
// serial link answers a rejection with a package, never with a request; the simulated robot over
// Wi-Fi rejects the finished frame of a file whose package it rejected as well.
QList<QPair<Net::CONNECT_TYPE, bool>> rejectingLinks()
{
    return {{Net::CONNECT_WIFI, false}, {Net::CONNECT_USB, false}, {Net::CONNECT_USB, true}, {Net::CONNECT_SERIAL, true}};
}

// The frames that switch a robot's devices off, under session ids from 100 on.
QList<QByteArray> switchOffFrames()
{
    QList<QByteArray> frames;
    for (int device = 0; device < 4; ++device)
        frames << QuorinTest::takeFrame(Net::Protocol::CloseDevice(100 + device, device));
    return frames;
}

// What the robot received on a channel, in order.
QList<QByteArray> receivedOn(const RobotSimulator& robot, const QString& channel)
{
    QList<QByteArray> frames;
    for (const RobotSimulator::Received& item : robot.received()) {
        if (item.channel == channel)
            frames << item.frame;
    }
    return frames;
}

// The frames of an upload that the robot received.
int fileFrames(const RobotSimulator& robot)
{
    int count = 0;
    for (const RobotSimulator::Received& item : robot.received())
        count += (item.word() >> 8) == 0x01 ? 1 : 0;
    return count;
}

// The command words of the frames of uploads that the robot received, in order.
QList<quint16> fileWords(const RobotSimulator& robot)
{
    QList<quint16> words;
    for (const RobotSimulator::Received& item : robot.received()) {
        if ((item.word() >> 8) == 0x01)
            words << item.word();
    }
    return words;
}

// The size of a file that goes in three packages over the link.
int threePackages(Net::CONNECT_TYPE kind)
{
    return kind == Net::CONNECT_SERIAL ? 2500 : 40000;
}

// Blocks, the events of this thread not handled, until the socket's connection holds at least
// that many bytes not read yet, or the wait runs out; what it holds then.
int unreadBytesAwaited(const QAbstractSocket* socket, int bytes, int waitMs)
{
    QByteArray peeked(bytes, '\0');
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const ssize_t held =
            ::recv(int(socket->socketDescriptor()), peeked.data(), size_t(bytes), MSG_PEEK | MSG_DONTWAIT);
        if (held >= bytes || clock.elapsed() > waitMs)
            return int(qMax<ssize_t>(held, 0));
        QThread::msleep(2);
    }
}

const Net::RejectionFilter& rejectionsOf(const Net::Connector* link)
{
    if (const auto* serial = qobject_cast<const Net::ConnectorSerialport*>(link))
        return serial->rejections();
    return static_cast<const Net::TcpConnector*>(link)->rejections();
}

// Whether a wait of the link's upload runs, the one for a repeat of a rejection among them.
bool transferWaiting(const Net::Connector* link)
{
    if (const auto* serial = qobject_cast<const Net::ConnectorSerialport*>(link))
        return serial->transferWaiting();
    return static_cast<const Net::TcpConnector*>(link)->transferWaiting();
}

// A frame of the robot's with no payload.
QByteArray robotFrame(const RobotSimulator& robot, quint16 word)
{
    return RobotSimulator::frame(quint8(robot.options().robotType), word, QByteArray());
}

} // namespace

class TestLinkFaults : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FacadeLinkRig> m_rig;
    std::unique_ptr<QObject> m_silencer;

    // Linked with the limits the test is about short (FacadeLinkRig::Limit), the others beyond
    // reach, to a robot of the rig's options as the test changes them.
    bool linkUp(Net::CONNECT_TYPE kind, int shortened,
                const std::function<void(RobotSimulator::Options&)>& change = nullptr)
    {
        m_rig = std::make_unique<FacadeLinkRig>(kind);
        m_rig->shortOnly(shortened);
        RobotSimulator::Options options = m_rig->robotOptions();
        if (change)
            change(options);
        QString error;
        const bool up = m_rig->link(options, &error);
        if (!up)
            qWarning("%s", qPrintable(error));
        return up;
    }

    // The robot stays silent from the upload's frame of that word on (until m_silencer goes).
    void silenceFrom(quint16 word)
    {
        RobotSimulator* robot = m_rig->robot();
        m_silencer = std::make_unique<QObject>();
        connect(robot, &RobotSimulator::frameReceived, m_silencer.get(), [robot, word](const QString&, const QByteArray& frame) {
            if (RobotSimulator::Received{QString(), frame}.word() == word)
                robot->options().silence |= RobotSimulator::SilentFileReplies;
        });
    }

    static void addKindRows(const char* what)
    {
        for (const Net::CONNECT_TYPE kind : kKinds)
            QTest::addRow("%s, %s", kindName(kind), what) << kind;
    }

    // A row for the Wi-Fi link and one for the USB link.
    static void addTcpKindRows()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addRow("wifi") << Net::CONNECT_WIFI;
        QTest::addRow("usb") << Net::CONNECT_USB;
    }

private slots:
    void init()
    {
        if (!PtyPair::available())
            QSKIP("socat is not installed");
    }
    void cleanup()
    {
        m_silencer.reset();
        m_rig.reset();
    }

    // A listener may drop the link, or make a new one, from inside any report of the facade: the
    // link goes, the rest of the report touches nothing of it.
    void listenerDropsTheLink_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("action");
        for (const Net::CONNECT_TYPE kind : kKinds) {
            QTest::addRow("%s, unlink when connected", kindName(kind)) << kind << "connected" << "unlink";
            QTest::addRow("%s, create when connected", kindName(kind)) << kind << "connected" << "create";
            QTest::addRow("%s, unlink when the robot goes", kindName(kind)) << kind << "gone" << "unlink";
            QTest::addRow("%s, unlink when the robot falls silent", kindName(kind)) << kind << "silent" << "unlink";
        }
        // The serial link tells a robot of another type so from inside its reception.
        QTest::addRow("serial, unlink on a robot of another type") << Net::CONNECT_SERIAL << "mismatch" << "unlink";
    }
    void listenerDropsTheLink()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(QString, report);
        QFETCH(QString, action);
        int calls = 0;
        QObject listener;
        const auto drop = [&calls, &action, kind] {
            ++calls;
            if (action == QLatin1String("unlink"))
                facade()->unlink();
            else
                facade()->Create(kind, Net::Attribute_t());
        };
        if (report == QLatin1String("connected")) {
            connect(facade(), &ConnectorInstance::connected, &listener, drop);
            QVERIFY(linkUp(kind, 0));
        } else {
            RobotSimulator::Options options;
            if (report == QLatin1String("mismatch")) {
                m_rig = std::make_unique<FacadeLinkRig>(kind);
                options = m_rig->robotOptions();
                // Type and model byte of a robot that project type 8 does not take.
                options.robotType = 12;
                options.serialVersion = 0x040A010Au;
                connect(facade(), &ConnectorInstance::connectErrorMessage, &listener, drop);
                QString error;
                QVERIFY(!m_rig->link(options, &error));
            } else {
                QVERIFY(linkUp(kind, FacadeLinkRig::Watchdog));
                connect(facade(), &ConnectorInstance::connectErrorMessage, &listener, drop);
                if (report == QLatin1String("gone"))
                    m_rig->robotGoesAway();
                else
                    m_rig->robot()->options().silence = RobotSimulator::SilentAll;
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, kWait);
        QTest::qWait(2 * FacadeLinkRig::HeartbeatMs);
        QCOMPARE(calls, 1);
        if (action == QLatin1String("unlink")) {
            QVERIFY(!facade()->getConnector());
        } else {
            QVERIFY(facade()->getConnector());
            QCOMPARE(facade()->type(), int(kind));
        }
    }

    // However the link ends, the user is told once; an upload under way ends with one failure
    // report of its own; nothing follows.
    void oneReportPerLoss_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("uploading");
        QTest::addColumn<bool>("goes");
        for (const Net::CONNECT_TYPE kind : kKinds) {
            QTest::addRow("%s, robot goes away", kindName(kind)) << kind << false << true;
            QTest::addRow("%s, robot falls silent", kindName(kind)) << kind << false << false;
            QTest::addRow("%s, robot goes away during an upload", kindName(kind)) << kind << true << true;
            QTest::addRow("%s, robot falls silent during an upload", kindName(kind)) << kind << true << false;
        }
    }
    void oneReportPerLoss()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, uploading);
        QFETCH(bool, goes);
        // Every timer of the link runs out within SettleMs.
        QVERIFY(linkUp(kind, FacadeLinkRig::Watchdog | FacadeLinkRig::FileReplies | FacadeLinkRig::SerialResends));
        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        if (uploading) {
            // The upload waits for the robot's go-ahead.
            m_rig->robot()->options().silence = RobotSimulator::SilentFileReplies;
            facade()->sendFile(m_rig->file("program.bin", 3000), 4, "program", false);
            QTRY_VERIFY_WITH_TIMEOUT(m_rig->robot()->receivedWithWord(kRequest).size() >= 1, kWait);
        }
        if (goes)
            m_rig->robotGoesAway();
        else
            m_rig->robot()->options().silence = RobotSimulator::SilentAll;
        QTRY_COMPARE_WITH_TIMEOUT(linkErrors.size(), 1, kWait);
        QTest::qWait(FacadeLinkRig::SettleMs);
        QCOMPARE(texts(linkErrors), QStringList{kLost});
        QVERIFY(!facade()->getConnector()->m_bConnected);
        QCOMPARE(fileErrors.size(), uploading ? 1 : 0);
        QVERIFY(fileDone.isEmpty());
    }

    // A lost link lets go of the robot: once "连接已断开" is reported, both connections are closed
    // and no keep-alive follows, also when the robot speaks again.
    void lossLetsGoOfTheRobot_data()
    {
        addTcpKindRows();
    }
    void lossLetsGoOfTheRobot()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QVERIFY(linkUp(kind, FacadeLinkRig::Watchdog));
        RobotSimulator* robot = m_rig->robot();
        // The file connection is there too.
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        facade()->sendFile(m_rig->file("program.bin", 300), 4, "program", false);
        QVERIFY(fileDone.wait(kWait));
        QCOMPARE(robot->connectionCount(), 2);

        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);
        robot->options().silence = RobotSimulator::SilentHeartbeat;
        QTRY_COMPARE_WITH_TIMEOUT(texts(linkErrors), QStringList{kLost}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(robot->connectionCount(), 0, kWait);

        robot->options().silence = 0;
        const int keepAlives = robot->receivedWithWord(0x0004).size();
        robot->sendHeartbeat();
        QTest::qWait(FacadeLinkRig::SettleMs);
        QCOMPARE(robot->receivedWithWord(0x0004).size(), keepAlives);
        QCOMPARE(robot->connectionCount(), 0);
        QCOMPARE(texts(linkErrors), QStringList{kLost});
        QVERIFY(!facade()->getConnector()->m_bConnected);
    }

    // An up link that is lost tells of its end before it lets go of the robot, and before the
    // loss is reported: what a listener sends then (a stopped run's switch-off frames) reaches a
    // robot that stopped its heartbeats but still reads, as the last frames it gets before the
    // connections close. Where the robot closed the command connection itself, nothing can be
    // written on it; the Wi-Fi link's command datagrams still go. The serial link carries no
    // device frames; its port is closed.
    void lossSendsTheLastFramesFirst_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("robotCloses");
        QTest::addColumn<bool>("framesArrive");
        QTest::addRow("wifi, heartbeats stop") << Net::CONNECT_WIFI << false << true;
        QTest::addRow("wifi, the robot closes the connection") << Net::CONNECT_WIFI << true << true;
        QTest::addRow("usb, heartbeats stop") << Net::CONNECT_USB << false << true;
        QTest::addRow("usb, the robot closes the connection") << Net::CONNECT_USB << true << false;
        QTest::addRow("serial, heartbeats stop") << Net::CONNECT_SERIAL << false << false;
    }
    void lossSendsTheLastFramesFirst()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, robotCloses);
        QFETCH(bool, framesArrive);
        QVERIFY(linkUp(kind, FacadeLinkRig::Watchdog));
        RobotSimulator* robot = m_rig->robot();
        const QString channel = kind == Net::CONNECT_WIFI ? QStringLiteral("udp")
                                : kind == Net::CONNECT_USB ? QStringLiteral("command")
                                                           : QStringLiteral("serial");
        QStringList events;
        QObject listener;
        connect(facade(), &ConnectorInstance::linkEnding, &listener, [&events] {
            events << QStringLiteral("ending");
            for (QByteArray frame : switchOffFrames())
                facade()->sendPacket(&frame, Net::CHANNEL_COMMAND_DATAGRAM);
        });
        connect(facade(), &ConnectorInstance::connectErrorMessage, &listener,
                [&events](int id, const QString& text) { events << QStringLiteral("%1 %2").arg(id).arg(text); });
        MessageCapture terminal;
        if (robotCloses)
            robot->closeConnections();
        else
            robot->options().silence = RobotSimulator::SilentHeartbeat;
        const QStringList expected{QStringLiteral("ending"), kLost};
        QTRY_COMPARE_WITH_TIMEOUT(events, expected, kWait);
        const QList<QByteArray> sent = framesArrive ? switchOffFrames() : QList<QByteArray>();
        QTRY_COMPARE_WITH_TIMEOUT(robot->receivedWithWord(QuorinTest::closeDeviceWord()), sent, kWait);
        QTest::qWait(FacadeLinkRig::SettleMs);
        QCOMPARE(robot->receivedWithWord(QuorinTest::closeDeviceWord()), sent);
        const QList<QByteArray> onChannel = receivedOn(*robot, channel);
        QCOMPARE(onChannel.mid(onChannel.size() - sent.size()), sent);
        QCOMPARE(events, expected);
        // The terminal says what happened, once, in plain words.
        const QStringList closed = terminal.messages().filter(QStringLiteral("command connection"));
        if (robotCloses) {
            QCOMPARE(closed.size(), 1);
            QVERIFY2(closed.first().contains(
                         QStringLiteral("message: the robot closed its command connection: the link to the robot has ended")),
                     qPrintable(closed.first()));
        } else {
            QVERIFY2(closed.isEmpty(), qPrintable(closed.join(QLatin1Char('\n'))));
        }
        if (kind == Net::CONNECT_SERIAL)
            QVERIFY(!static_cast<Net::ConnectorSerialport*>(facade()->getConnector())->serialPortState());
        else
            QCOMPARE(robot->connectionCount(), 0);
    }

    // After a Wi-Fi loss a free robot's state reply makes no new link: one that comes to the
    // program's UDP port then, from the robot or from any sender, finds the link's datagram socket
    // closed; one that reaches the link all the same opens no connection to the robot.
    void stateReplyAfterALossMakesNoLink_data()
    {
        QTest::addColumn<bool>("handedToTheLink");
        QTest::newRow("to the program's UDP port") << false;
        QTest::newRow("handed to the link") << true;
    }
    void stateReplyAfterALossMakesNoLink()
    {
        QFETCH(bool, handedToTheLink);
        QVERIFY(linkUp(Net::CONNECT_WIFI, FacadeLinkRig::Watchdog));
        RobotSimulator* robot = m_rig->robot();
        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);
        QSignalSpy connected(facade(), &ConnectorInstance::connected);
        robot->options().silence = RobotSimulator::SilentHeartbeat;
        QTRY_COMPARE_WITH_TIMEOUT(texts(linkErrors), QStringList{kLost}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(robot->connectionCount(), 0, kWait);
        robot->options().silence = 0;

        // A free robot of the linked kind at 127.0.0.1.
        QByteArray address(4, '\0');
        qToBigEndian(QHostAddress(QHostAddress::LocalHost).toIPv4Address(), address.data());
        const QByteArray reply =
            RobotSimulator::frame(quint8(robot->options().robotType), 0xA0FF, address + QByteArray(1, '\1'));
        QUdpSocket sender;
        if (handedToTheLink)
            static_cast<Net::TcpConnector*>(facade()->getConnector())->parseData(reply);
        else
            QCOMPARE(sender.writeDatagram(reply, QHostAddress(QHostAddress::LocalHost), robot->options().pcUdpPort),
                     qint64(reply.size()));
        QTest::qWait(5 * FacadeLinkRig::HeartbeatMs);
        QVERIFY(connected.isEmpty());
        QCOMPARE(robot->connectionCount(), 0);
        QVERIFY(!facade()->getConnector()->m_bConnected);
        QCOMPARE(texts(linkErrors), QStringList{kLost});
    }

    // A link whose loss was reported never reaches its robot again by itself, also a robot that
    // still takes connections and answers all but heartbeats: a file to send is refused at once,
    // no frame goes out on any channel, no connection opens, and the terminal stays quiet.
    void lostLinkOpensNothing_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        for (const Net::CONNECT_TYPE kind : kKinds)
            QTest::addRow("%s", kindName(kind)) << kind;
    }
    void lostLinkOpensNothing()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QVERIFY(linkUp(kind, FacadeLinkRig::Watchdog));
        RobotSimulator* robot = m_rig->robot();
        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        robot->options().silence = RobotSimulator::SilentHeartbeat;
        QTRY_COMPARE_WITH_TIMEOUT(texts(linkErrors), QStringList{kLost}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(robot->connectionCount(), 0, kWait);
        robot->clearReceived();
        int accepted = 0;
        QObject listener;
        connect(robot, &RobotSimulator::connectionAccepted, &listener, [&accepted] { ++accepted; });
        MessageCapture terminal;

        facade()->sendFile(m_rig->file("program.bin", 300), 4, "program", false);
        const QStringList refusedAtOnce = texts(fileErrors);
        const QByteArray frame = QuorinTest::takeFrame(Net::Protocol::CloseDevice(100, 0));
        for (const Net::Channel channel : {Net::CHANNEL_COMMAND_DATAGRAM, Net::CHANNEL_FILE_SOCKET, Net::CHANNEL_COMMAND_SOCKET}) {
            QByteArray bytes = frame;
            facade()->sendPacket(&bytes, channel);
        }
        QTest::qWait(FacadeLinkRig::SettleMs);
        QStringList channels;
        for (const RobotSimulator::Received& item : robot->received())
            channels << item.channel;
        QVERIFY2(channels.isEmpty(), qPrintable(channels.join(QLatin1Char(' '))));
        QCOMPARE(accepted, 0);
        QCOMPARE(robot->connectionCount(), 0);
        if (kind == Net::CONNECT_SERIAL)
            QVERIFY(!static_cast<Net::ConnectorSerialport*>(facade()->getConnector())->serialPortState());
        QVERIFY2(terminal.messages().filter(QStringLiteral("QIODevice")).isEmpty(), qPrintable(terminal.messages().join(QLatin1Char('\n'))));
        QCOMPARE(refusedAtOnce, QStringList{QStringLiteral("1 发送文件失败")});
        QCOMPARE(texts(fileErrors), refusedAtOnce);
        QVERIFY(fileDone.isEmpty());
        QCOMPARE(texts(linkErrors), QStringList{kLost});
        QVERIFY(!facade()->getConnector()->m_bConnected);
    }

    // A link whose loss was reported is made again by linkToRobot, to the same robot once it
    // answers again: it is reported linked, and an upload goes through. Over Wi-Fi and USB, what
    // the robot might still have said of a transfer cancelled before the loss cannot come on the
    // new connections: a rejection of the next request is answered at once (the links' waits
    // beyond reach).
    void linkedAgainAfterALoss_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("cancelledBefore");
        for (const Net::CONNECT_TYPE kind : kKinds) {
            QTest::addRow("%s", kindName(kind)) << kind << false;
            if (kind != Net::CONNECT_SERIAL)
                QTest::addRow("%s, a transfer cancelled before the loss", kindName(kind)) << kind << true;
        }
    }
    void linkedAgainAfterALoss()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, cancelledBefore);
        QVERIFY(linkUp(kind, FacadeLinkRig::Watchdog));
        RobotSimulator* robot = m_rig->robot();
        const Net::Connector* link = facade()->getConnector();
        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);
        QSignalSpy connected(facade(), &ConnectorInstance::connected);
        if (cancelledBefore) {
            robot->options().silence = RobotSimulator::SilentFileReplies;
            facade()->sendFile(m_rig->file("cancelled.bin", 300), 4, "cancelled", false);
            QTRY_COMPARE_WITH_TIMEOUT(robot->receivedWithWord(kRequest).size(), 1, kWait);
            facade()->cancel();
        }
        robot->options().silence = RobotSimulator::SilentHeartbeat;
        QTRY_COMPARE_WITH_TIMEOUT(texts(linkErrors), QStringList{kLost}, kWait);
        robot->options().silence = 0;

        facade()->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, kWait);
        QCOMPARE(facade()->getConnector(), link);
        QVERIFY(facade()->isLinked());
        if (cancelledBefore)
            robot->options().rejectRequests = 1;
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        facade()->sendFile(m_rig->file("program.bin", 300), 4, "program", false);
        QVERIFY(fileDone.wait(kWait));
        QVERIFY(fileErrors.isEmpty());
        if (cancelledBefore)
            QCOMPARE(robot->receivedWithWord(kRequest).size(), 3);
        QCOMPARE(texts(linkErrors), QStringList{kLost});
        QVERIFY(facade()->isLinked());
    }

    // A program held up longer than the watchdog (a busy machine, a suspended laptop) finds the
    // robot's heartbeats waiting: the robot is not declared lost, and the link goes on.
    void heldUpProgramKeepsALiveRobot_data()
    {
        addTcpKindRows();
    }
    void heldUpProgramKeepsALiveRobot()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        m_rig = std::make_unique<FacadeLinkRig>(kind);
        m_rig->shortOnly(FacadeLinkRig::Watchdog);
        m_rig->runRobotOnItsOwnThread();
        QString error;
        QVERIFY2(m_rig->link(&error), qPrintable(error));
        const auto keepAlives = [this] {
            int count = 0;
            m_rig->onRobot([&count](RobotSimulator& robot) { count = robot.receivedWithWord(0x0004).size(); });
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT(keepAlives() >= 2, kWait);
        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);

        // The robot goes on sending heartbeats meanwhile.
        QThread::msleep(FacadeLinkRig::WatchdogMs + 3 * FacadeLinkRig::HeartbeatMs);
        const int before = keepAlives();
        QTest::qWait(3 * FacadeLinkRig::HeartbeatMs);
        QVERIFY(linkErrors.isEmpty());
        QVERIFY(facade()->getConnector()->m_bConnected);
        QTRY_VERIFY_WITH_TIMEOUT(keepAlives() > before, kWait);
        QVERIFY(linkErrors.isEmpty());
    }

    // An upload that the robot stops answering fails with a time-out, once; the link stays up and
    // the next upload goes through.
    void unansweredUpload_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<int>("silentFrom");
        // The serial link sends its request again and again and reports its own failure.
        QTest::addRow("wifi, request") << Net::CONNECT_WIFI << int(kRequest);
        QTest::addRow("usb, request") << Net::CONNECT_USB << int(kRequest);
        for (const Net::CONNECT_TYPE kind : kKinds)
            QTest::addRow("%s, finished frame", kindName(kind)) << kind << int(kFinished);
    }
    void unansweredUpload()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(int, silentFrom);
        QVERIFY(linkUp(kind, FacadeLinkRig::FileReplies));
        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        silenceFrom(quint16(silentFrom));
        facade()->sendFile(m_rig->file("program.bin", 300), 4, "program", false);
        QTRY_COMPARE_WITH_TIMEOUT(texts(fileErrors), QStringList{kTimedOut}, kWait);
        QTest::qWait(FacadeLinkRig::FileReplyTimeoutMs + FacadeLinkRig::WatchdogMs);
        QCOMPARE(texts(fileErrors), QStringList{kTimedOut});
        QVERIFY(fileDone.isEmpty());
        QVERIFY(linkErrors.isEmpty());
        QVERIFY(facade()->getConnector()->m_bConnected);

        RobotSimulator* robot = m_rig->robot();
        m_silencer.reset();
        robot->options().silence = 0;
        facade()->sendFile(m_rig->file("second.bin", 300), 4, "second", false);
        QVERIFY(fileDone.wait(kWait));
        QCOMPARE(fileErrors.size(), 1);
        QVERIFY(linkErrors.isEmpty());
    }

    void doubledRejection_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("packages");
        QTest::addColumn<QString>("timing");
        QTest::addColumn<int>("rejected");
        QTest::addColumn<bool>("shippedWait");
        for (const auto& link : rejectingLinks()) {
            const char* kind = kindName(link.first);
            const char* what = link.second ? "packages" : "requests";
            for (const char* timing : {"one read", "a heartbeat between", "two reads", "two reads, a heartbeat between"})
                QTest::addRow("%s, two %s rejected twice, %s", kind, what, timing) << link.first << link.second << QString::fromLatin1(timing) << 2 << false;
            QTest::addRow("%s, six %s rejected twice", kind, what) << link.first << link.second << QStringLiteral("two reads") << kRejectionsAnswered << false;
            QTest::addRow("%s, seven %s rejected twice", kind, what) << link.first << link.second << QStringLiteral("two reads") << kRejectionsAnswered + 1 << false;
            for (const char* timing : {"two reads", "two reads, a heartbeat between"}) {
                for (const int count : {2, kRejectionsAnswered, kRejectionsAnswered + 1})
                    QTest::addRow("%s, %d %s rejected twice, %s, the wait for a repeat as shipped", kind, count, what, timing)
                        << link.first << link.second << QString::fromLatin1(timing) << count << true;
            }
        }
    }
    // A robot that says each rejection twice, its frames in one read or two, with a heartbeat
    // between them or none (in two reads the second comes after what the link sent for the
    // first): each rejected request is asked for again once (a rejected package sent again once),
    // the file arrives whole, and the limit counts what was rejected, not the frames saying so.
    // Only the robot's next answer tells a repeat: the links' waits are beyond reach, or the wait
    // for a repeat is as shipped, which the robot's answer that follows a late copy ends.
    void doubledRejection()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, packages);
        QFETCH(QString, timing);
        QFETCH(int, rejected);
        QFETCH(bool, shippedWait);
        m_rig = std::make_unique<FacadeLinkRig>(kind);
        m_rig->shortOnly(shippedWait ? FacadeLinkRig::RejectionRepeats : 0);
        RobotSimulator::Options options = m_rig->robotOptions();
        (packages ? options.rejectPackages : options.rejectRequests) = rejected;
        options.rejectionCopies = 2;
        options.repeatAfterNextFrame = timing.startsWith(QLatin1String("two reads"));
        options.heartbeatBeforeRepeat = timing.endsWith(QLatin1String("a heartbeat between"));
        QString error;
        QVERIFY2(m_rig->link(options, &error), qPrintable(error));
        RobotSimulator* robot = m_rig->robot();
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        const QString path = m_rig->file("program.bin", 100);
        facade()->sendFile(path, 4, "program", false);
        QTRY_VERIFY_WITH_TIMEOUT(fileDone.size() + fileErrors.size() > 0, kWait);
        const bool refused = rejected > kRejectionsAnswered;
        const int asked = refused ? rejected : rejected + 1;
        QCOMPARE(robot->receivedWithWord(kRequest).size(), packages ? 1 : asked);
        QCOMPARE(robot->receivedWithWord(kPackage).size(), packages ? asked : (refused ? 0 : 1));
        QCOMPARE(texts(fileErrors), refused ? QStringList{kSendFailed} : QStringList{});
        QCOMPARE(fileDone.size(), refused ? 0 : 1);
        const QString name = kind == Net::CONNECT_SERIAL ? QStringLiteral("ProgramA") : QStringLiteral("program");
        QCOMPARE(robot->files().value(name), refused ? QByteArray() : QuorinTest::fileContents(path));
        QVERIFY(facade()->getConnector()->m_bConnected);
    }

    void rejectionsInARow_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("packages");
        for (const auto& link : rejectingLinks())
            QTest::addRow("%s, %s", kindName(link.first), link.second ? "packages" : "requests") << link.first << link.second;
    }
    // A robot that says each rejection once and rejects what the link sends for it too: the
    // second rejection may have repeated the first until the link's wait for the robot's answer
    // runs out (its wait for a repeat beyond reach); then it is answered, once, and the file goes.
    void rejectionsInARow()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, packages);
        m_rig = std::make_unique<FacadeLinkRig>(kind);
        m_rig->shortOnly(FacadeLinkRig::FileReplies | FacadeLinkRig::SerialResends);
        RobotSimulator::Options options = m_rig->robotOptions();
        (packages ? options.rejectPackages : options.rejectRequests) = 2;
        QString error;
        QVERIFY2(m_rig->link(options, &error), qPrintable(error));
        RobotSimulator* robot = m_rig->robot();
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        facade()->sendFile(m_rig->file("program.bin", 100), 4, "program", false);
        QVERIFY(fileDone.wait(kWait));
        QVERIFY(fileErrors.isEmpty());
        QCOMPARE(robot->receivedWithWord(kRequest).size(), packages ? 1 : 3);
        QCOMPARE(robot->receivedWithWord(kPackage).size(), packages ? 3 : 1);
    }

    void requestDescribesTheBytesRead_data()
    {
        addTcpKindRows();
    }
    // The file changes on disk once the robot has its request, which it rejects: the request
    // asked again describes the bytes read at the start, which the packages carry, and the robot
    // stores those whole.
    void requestDescribesTheBytesRead()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QVERIFY(linkUp(kind, 0, [](RobotSimulator::Options& options) { options.rejectRequests = 1; }));
        RobotSimulator* robot = m_rig->robot();
        const QString path = m_rig->file("changing.bin", 300);
        const QByteArray read = QuorinTest::fileContents(path);
        bool changed = false;
        QObject listener;
        connect(robot, &RobotSimulator::frameReceived, &listener, [&](const QString&, const QByteArray& frame) {
            if (RobotSimulator::Received{QString(), frame}.word() == kRequest && !std::exchange(changed, true))
                changed = QuorinTest::writeFile(path, QByteArray(500, 'b'));
        });
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        facade()->sendFile(path, 4, "changing", false);
        QVERIFY(fileDone.wait(kWait));
        QVERIFY(changed);
        QVERIFY(fileErrors.isEmpty());
        const QList<QByteArray> requests = robot->receivedWithWord(kRequest);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1), requests.at(0));
        QCOMPARE(robot->files().value("changing"), read);
    }

    void limitEndsOnTheRobotsAnswer_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        for (const Net::CONNECT_TYPE kind : kKinds)
            QTest::addRow("%s", kindName(kind)) << kind;
    }
    // The robot refuses a file to the limit, saying each rejection twice in one read: its last
    // rejection answered what the link sent, and ended the transfer; only a repeat of it may still
    // come. Of two rejections in one read during the next file's request, then, one may repeat it
    // and the other answers the request, at once (the links' waits beyond reach): the link asks
    // again, over serial by sending the first package.
    void limitEndsOnTheRobotsAnswer()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        const bool serial = kind == Net::CONNECT_SERIAL;
        QVERIFY(linkUp(kind, 0, [serial](RobotSimulator::Options& options) {
            (serial ? options.rejectPackages : options.rejectRequests) = kRejectionsAnswered + 1;
            options.rejectionCopies = 2;
        }));
        RobotSimulator* robot = m_rig->robot();
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        facade()->sendFile(m_rig->file("refused.bin", 100), 4, "refused", false);
        QTRY_COMPARE_WITH_TIMEOUT(texts(fileErrors), QStringList{kSendFailed}, kWait);

        robot->options().silence = RobotSimulator::SilentFileReplies;
        robot->clearReceived();
        facade()->sendFile(m_rig->file("next.bin", 100), 4, "next", false);
        QTRY_COMPARE_WITH_TIMEOUT(robot->receivedWithWord(kRequest).size(), 1, kWait);
        robot->sendRaw(robotFrame(*robot, 0xA002) + robotFrame(*robot, 0xA002), m_rig->fileChannel());
        const quint16 askedAgain = serial ? kPackage : kRequest;
        const int expected = serial ? 1 : 2;
        QTRY_COMPARE_WITH_TIMEOUT(robot->receivedWithWord(askedAgain).size(), expected, kWait);
        QCOMPARE(texts(fileErrors), QStringList{kSendFailed});
    }

    void transferEndsWithARejectionHeld_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<QString>("end");
        for (const Net::CONNECT_TYPE kind : kKinds) {
            for (const char* end : {"cancel", "unlink", "robot gone"})
                QTest::addRow("%s, %s", kindName(kind), end) << kind << QString::fromLatin1(end);
        }
    }
    // The robot rejects what the link sends for a file twice, and the second rejection is held
    // (the links' waits beyond reach) when the transfer ends: the user cancels it, drops the link
    // (the disconnect button, a tab of another robot model) or the robot goes. No wait of that
    // transfer runs on, nothing more of it reaches the robot, even for answers the robot sends
    // afterwards, and a cancelled one reports nothing.
    void transferEndsWithARejectionHeld()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(QString, end);
        QVERIFY(linkUp(kind, 0, [kind](RobotSimulator::Options& options) {
            // The serial link answers a rejection with the package, never with a request.
            (kind == Net::CONNECT_SERIAL ? options.rejectPackages : options.rejectRequests) = 2;
        }));
        RobotSimulator* robot = m_rig->robot();
        const Net::Connector* link = facade()->getConnector();
        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        facade()->sendFile(m_rig->file("program.bin", 3000), 4, "program", false);
        QTRY_VERIFY_WITH_TIMEOUT(rejectionsOf(link).holding(), kWait);
        const int sent = fileFrames(*robot);
        // Over serial the request, and the package twice.
        QCOMPARE(sent, kind == Net::CONNECT_SERIAL ? 3 : 2);

        if (end == QLatin1String("cancel")) {
            facade()->cancel();
        } else if (end == QLatin1String("unlink")) {
            facade()->unlink();
        } else {
            m_rig->robotGoesAway();
            QTRY_COMPARE_WITH_TIMEOUT(texts(linkErrors), QStringList{kLost}, kWait);
        }
        if (facade()->getConnector()) {
            QCOMPARE(link->transferStage(), Net::Connector::NoTransfer);
            QVERIFY(!rejectionsOf(link).holding());
            QVERIFY(!transferWaiting(link));
        }
        QVERIFY(facade()->isIdle());
        // What answers the request or package in hand, or repeats the rejection.
        const QList<quint16> answers = kind == Net::CONNECT_SERIAL ? QList<quint16>{0xA002, 0xA004, 0xA001}
                                                                    : QList<quint16>{0xA002, 0xA001};
        QByteArray bytes;
        for (const quint16 word : answers)
            bytes += robotFrame(*robot, word);
        robot->sendRaw(bytes, m_rig->fileChannel());
        QTest::qWait(2 * FacadeLinkRig::HeartbeatMs);
        QCOMPARE(fileFrames(*robot), sent);
        QVERIFY(fileDone.isEmpty());
        QCOMPARE(texts(fileErrors), end == QLatin1String("cancel") ? QStringList{} : QStringList{kSendFailed});
        if (end == QLatin1String("cancel"))
            QVERIFY(facade()->isLinked());
    }

    void cancelFromAProgressReport_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("lastPackage");
        for (const Net::CONNECT_TYPE kind : kKinds) {
            QTest::addRow("%s, first package", kindName(kind)) << kind << false;
            QTest::addRow("%s, last package", kindName(kind)) << kind << true;
        }
    }
    // The user cancels from the report of a package that went out, the first of three or the
    // last: the transfer has ended when cancel returns, nothing more of that file reaches the
    // robot, its finished frame neither, the robot stores nothing of it and nothing is reported.
    // The next file, whose frames reach the robot after anything of the cancelled one, arrives.
    void cancelFromAProgressReport()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, lastPackage);
        QVERIFY(linkUp(kind, 0));
        RobotSimulator* robot = m_rig->robot();
        const Net::Connector* link = facade()->getConnector();
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy stored(robot, &RobotSimulator::fileStored);
        QObject listener;
        bool cancelled = false;
        bool endedAtOnce = false;
        connect(facade(), &ConnectorInstance::sigSendFileDataPackageProgress, &listener,
                [&](qint64 package, qint64 last) {
                    if (cancelled || package != (lastPackage ? last : 0))
                        return;
                    cancelled = true;
                    facade()->cancel();
                    endedAtOnce = link->transferStage() == Net::Connector::NoTransfer && !transferWaiting(link)
                                  && facade()->isIdle();
                });
        facade()->sendFile(m_rig->file("cancelled.bin", threePackages(kind)), 4, "cancelled", true);
        QTRY_VERIFY_WITH_TIMEOUT(cancelled, kWait);
        QVERIFY(endedAtOnce);

        const QString path = m_rig->file("next.bin", 300);
        facade()->sendFile(path, 4, "next", false);
        QVERIFY(fileDone.wait(kWait));
        QCOMPARE(fileDone.size(), 1);
        QVERIFY(fileErrors.isEmpty());
        const QList<quint16> cancelledFrames =
            lastPackage ? QList<quint16>{kRequest, kPackage, kPackage, kPackage} : QList<quint16>{kRequest, kPackage};
        QCOMPARE(fileWords(*robot), (cancelledFrames + QList<quint16>{kRequest, kPackage, kFinished}));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().at(1).toByteArray(), QuorinTest::fileContents(path));
    }

    void cancelAfterTheFinishedFrame_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("queued");
        for (const Net::CONNECT_TYPE kind : kKinds) {
            for (const bool queued : {false, true}) {
                for (const char* answer : {"stored", "none", "rejected"})
                    QTest::addRow("%s, %s, %s", kindName(kind), queued ? "first of two" : "alone", answer)
                        << kind << QString::fromLatin1(answer) << queued;
            }
        }
    }
    // Cancel comes once the finished frame has gone, the robot's confirmation on its way in two
    // pieces, the second held back: the robot may hold the file, so the transfer is not taken
    // back. The file goes alone or first of a queue of two, whose second file is dropped and never
    // requested. The robot's answer is reported as it would have been: stored, or failed
    // (rejected, or not answered within the link's wait); nothing more of the file is sent, and
    // nothing of it is told later. A file sent once the robot has answered goes as any other.
    void cancelAfterTheFinishedFrame()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(QString, answer);
        QFETCH(bool, queued);
        // A rejection comes in place of the confirmation: none of that is on its way then.
        QVERIFY(linkUp(kind, answer == QLatin1String("none") ? FacadeLinkRig::FileReplies : 0,
                       [&answer](RobotSimulator::Options& options) {
                           options.holdConfirmation = true;
                           options.splitFrames = answer != QLatin1String("rejected");
                       }));
        RobotSimulator* robot = m_rig->robot();
        const Net::Connector* link = facade()->getConnector();
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy held(robot, &RobotSimulator::confirmationHeldBack);
        const QString path = m_rig->file("program.bin", threePackages(kind));
        if (queued) {
            QList<ConnectorInstance::DownloadItem> queue{{path, QStringLiteral("program"), 4},
                                                         {m_rig->file("queued.bin", 300), QStringLiteral("queued"), 4}};
            QVERIFY(facade()->download(queue));
        } else {
            QVERIFY(facade()->sendFile(path, 4, "program", false));
        }
        QVERIFY(held.wait(kWait));
        QCOMPARE(link->transferStage(), Net::Connector::Finishing);
        const int sent = fileFrames(*robot);

        QVERIFY(!facade()->cancel());
        QVERIFY(facade()->transferUnderWay());
        QVERIFY(facade()->files().isEmpty());
        QCOMPARE(link->transferStage(), Net::Connector::Finishing);
        if (answer == QLatin1String("stored")) {
            QVERIFY(robot->releaseConfirmation());
            QVERIFY(fileDone.wait(kWait));
        } else if (answer == QLatin1String("rejected")) {
            robot->sendFrame(0xA002, QByteArray(), m_rig->fileChannel());
            QTRY_COMPARE_WITH_TIMEOUT(texts(fileErrors), QStringList{kSendFailed}, kWait);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(texts(fileErrors), QStringList{kTimedOut}, kWait);
        }
        QVERIFY(!facade()->transferUnderWay());
        QCOMPARE(link->transferStage(), Net::Connector::NoTransfer);
        QVERIFY(!transferWaiting(link));
        QTest::qWait(2 * FacadeLinkRig::HeartbeatMs);
        QCOMPARE(fileFrames(*robot), sent);
        QCOMPARE(fileDone.size(), answer == QLatin1String("stored") ? 1 : 0);
        QCOMPARE(fileErrors.size(), answer == QLatin1String("stored") ? 0 : 1);
        const QString name = kind == Net::CONNECT_SERIAL ? QStringLiteral("ProgramA") : QStringLiteral("program");
        QCOMPARE(robot->files().keys(), QStringList{name});
        QCOMPARE(robot->files().value(name), QuorinTest::fileContents(path));
        QVERIFY(facade()->isLinked());

        // Half of the confirmation never answered stays in the link's reassembly: only the robot's
        // answers end the wait, and the next file is no test of that.
        if (answer == QLatin1String("none"))
            return;
        robot->options().holdConfirmation = false;
        const QString next = m_rig->file("next.bin", 300);
        QVERIFY(facade()->sendFile(next, 4, "next", false));
        QVERIFY(fileDone.wait(kWait));
        QCOMPARE(fileErrors.size(), answer == QLatin1String("stored") ? 0 : 1);
        const QString nextName = kind == Net::CONNECT_SERIAL ? QStringLiteral("ProgramA") : QStringLiteral("next");
        QCOMPARE(robot->files().value(nextName), QuorinTest::fileContents(next));
    }

    void linkEndsAfterTheFinishedFrame_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("robotGoes"); // the robot goes away, else the user unlinks
        QTest::addColumn<bool>("pastReturn"); // the robot stored the file, else its request is unanswered
        for (const Net::CONNECT_TYPE kind : kKinds) {
            for (const bool goes : {false, true}) {
                const char* end = goes ? "the robot goes away" : "unlinked";
                QTest::addRow("%s, %s after the finished frame", kindName(kind), end) << kind << goes << true;
                QTest::addRow("%s, %s before the go-ahead", kindName(kind), end) << kind << goes << false;
            }
        }
    }
    // The link ends, the user unlinking or the robot going away, while the robot's confirmation of
    // the file it stored is on its way in two pieces, the second held back: the robot may hold
    // the file, so the transfer is told as such, after the link's end, never as failed. Ended
    // while the request waits for the go-ahead, the transfer has failed.
    void linkEndsAfterTheFinishedFrame()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, robotGoes);
        QFETCH(bool, pastReturn);
        QVERIFY(linkUp(kind, 0, [pastReturn](RobotSimulator::Options& options) {
            options.holdConfirmation = true;
            options.splitFrames = true;
            if (!pastReturn)
                options.silence = RobotSimulator::SilentFileReplies;
        }));
        RobotSimulator* robot = m_rig->robot();
        QStringList reports;
        QObject listener;
        connect(facade(), &ConnectorInstance::connectErrorMessage, &listener,
                [&reports](int, const QString& text) { reports << QStringLiteral("link ") + text; });
        connect(facade(), &ConnectorInstance::sendFileErrorMessage, &listener,
                [&reports](int, const QString& text) { reports << QStringLiteral("file ") + text; });
        connect(facade(), &ConnectorInstance::sendFileSuccess, &listener,
                [&reports] { reports << QStringLiteral("file ok"); });
        QSignalSpy held(robot, &RobotSimulator::confirmationHeldBack);
        const QString path = m_rig->file("program.bin", threePackages(kind));
        QVERIFY(facade()->sendFile(path, 4, "program", false));
        if (pastReturn) {
            QVERIFY(held.wait(kWait));
            QCOMPARE(facade()->getConnector()->transferStage(), Net::Connector::Finishing);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(robot->receivedWithWord(kRequest).size(), 1, kWait);
        }

        if (robotGoes)
            m_rig->robotGoesAway();
        else
            facade()->unlink();
        const QStringList told{QStringLiteral("link 连接已断开"),
                               QStringLiteral("file ") + (pastReturn ? kUnconfirmed : QStringLiteral("发送文件失败"))};
        QTRY_COMPARE_WITH_TIMEOUT(reports, told, kWait);
        QVERIFY(!facade()->transferUnderWay());
        QTest::qWait(2 * FacadeLinkRig::HeartbeatMs);
        QCOMPARE(reports, told);
        const QString name = kind == Net::CONNECT_SERIAL ? QStringLiteral("ProgramA") : QStringLiteral("program");
        QCOMPARE(robot->files().value(name), pastReturn ? QuorinTest::fileContents(path) : QByteArray());
    }

    void rejectionOfACancelledFile_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("copiesApart");
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("nextRejected");
        for (const Net::CONNECT_TYPE kind : {Net::CONNECT_WIFI, Net::CONNECT_USB}) {
            for (const bool apart : {false, true}) {
                const char* copies = apart ? "the copy with the next answer" : "both at once";
                for (const char* when : {"not read yet", "waiting unread"})
                    QTest::addRow("%s, %s, %s", kindName(kind), copies, when)
                        << kind << apart << QString::fromLatin1(when) << 0;
            }
        }
        // The serial link clears its port before a request: only the copy comes after it for sure.
        QTest::addRow("serial, the copy with the next answer, the next file's package rejected to the limit")
            << Net::CONNECT_SERIAL << true << QStringLiteral("taken") << kRejectionsAnswered;
    }
    // The robot rejects the first package of a file and says so twice, both frames at once or the
    // copy just before it takes the next frame; the user cancels from that package's report and
    // sends the next file at once: before the robot has read the package, with its rejection
    // waiting unread in the link's file connection (the robot on a thread of its own), or once
    // the robot has taken it. The rejection belongs to the cancelled file and counts for nothing:
    // over Wi-Fi and USB the next file is requested once; over serial, where a rejection is
    // answered with the package, the next file's package may be rejected six times (each said
    // twice) and still goes. The next file arrives whole. The links' waits are beyond reach:
    // only the robot's answers decide.
    void rejectionOfACancelledFile()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, copiesApart);
        QFETCH(QString, when);
        QFETCH(int, nextRejected);
        m_rig = std::make_unique<FacadeLinkRig>(kind);
        m_rig->shortOnly(0);
        if (when == QLatin1String("waiting unread"))
            m_rig->runRobotOnItsOwnThread();
        RobotSimulator::Options options = m_rig->robotOptions();
        options.rejectPackages = 1 + nextRejected;
        options.rejectionCopies = 2;
        options.repeatAfterNextFrame = copiesApart;
        QString error;
        QVERIFY2(m_rig->link(options, &error), qPrintable(error));
        const Net::Connector* link = facade()->getConnector();
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        const QString path = m_rig->file("next.bin", 300);
        QObject listener;
        bool nextSent = false;
        const int rejectionBytes = (copiesApart ? 1 : 2) * kBareFrame;
        bool ready = true;
        connect(facade(), &ConnectorInstance::sigSendFileDataPackageProgress, &listener, [&] {
            if (std::exchange(nextSent, true))
                return;
            facade()->cancel();
            if (when == QLatin1String("waiting unread")) {
                const QAbstractSocket* socket = static_cast<const Net::TcpConnector*>(link)->fileSocket();
                ready = unreadBytesAwaited(socket, rejectionBytes, kWait) == rejectionBytes;
            } else if (when == QLatin1String("taken")) {
                const RobotSimulator* robot = m_rig->robot();
                ready = QTest::qWaitFor([robot] { return robot->receivedWithWord(kPackage).size() == 1; }, kWait);
            }
            facade()->sendFile(path, 4, "next", false);
        });
        facade()->sendFile(m_rig->file("cancelled.bin", threePackages(kind)), 4, "cancelled", true);
        QTRY_VERIFY_WITH_TIMEOUT(fileDone.size() + fileErrors.size() > 0, kWait);
        QVERIFY(ready);
        QVERIFY(fileErrors.isEmpty());
        QCOMPARE(fileDone.size(), 1);
        QList<quint16> words;
        QMap<QString, QByteArray> files;
        m_rig->onRobot([&](RobotSimulator& robot) {
            words = fileWords(robot);
            files = robot.files();
        });
        QList<quint16> expected{kRequest, kPackage, kRequest};
        for (int i = 0; i <= nextRejected; ++i)
            expected << kPackage;
        QCOMPARE(words, expected << kFinished);
        const QString name = kind == Net::CONNECT_SERIAL ? QStringLiteral("ProgramA") : QStringLiteral("next");
        QCOMPARE(files.keys(), QStringList{name});
        QCOMPARE(files.value(name), QuorinTest::fileContents(path));
    }

    void repeatOutlivesItsTransfer_data()
    {
        addTcpKindRows();
    }
    // A robot that says each rejection twice, the second frame late, refuses a file to the
    // limit: the copy of the rejection that ended it comes with the robot's answer to the next
    // file's first request. It rejects nothing of the next file, which goes through at its
    // seventh request when the robot rejects it six times.
    void repeatOutlivesItsTransfer()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QVERIFY(linkUp(kind, 0, [](RobotSimulator::Options& options) {
            options.rejectRequests = kRejectionsAnswered + 1;
            options.rejectionCopies = 2;
            options.repeatAfterNextFrame = true;
        }));
        RobotSimulator* robot = m_rig->robot();
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        facade()->sendFile(m_rig->file("refused.bin", 100), 4, "refused", false);
        QTRY_COMPARE_WITH_TIMEOUT(texts(fileErrors), QStringList{kSendFailed}, kWait);
        QCOMPARE(robot->receivedWithWord(kRequest).size(), kRejectionsAnswered + 1);

        robot->options().rejectRequests = kRejectionsAnswered;
        robot->clearReceived();
        const QString path = m_rig->file("program.bin", 100);
        facade()->sendFile(path, 4, "program", false);
        QTRY_VERIFY_WITH_TIMEOUT(fileDone.size() + fileErrors.size() > 1, kWait);
        QCOMPARE(fileDone.size(), 1);
        QCOMPARE(texts(fileErrors), QStringList{kSendFailed});
        QCOMPARE(robot->receivedWithWord(kRequest).size(), kRejectionsAnswered + 1);
        QCOMPARE(robot->receivedWithWord(kPackage).size(), 1);
        QCOMPARE(robot->files().value("program"), QuorinTest::fileContents(path));
    }

    void rejectionReadBeforeTheRequest_data()
    {
        addTcpKindRows();
    }
    // The robot's completion of a file and a rejection come in one read, and a listener of the
    // completion sends the next file at once, as the download queue does. The rejection came
    // before that file's request and rejects nothing of it: the request goes once.
    void rejectionReadBeforeTheRequest()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QVERIFY(linkUp(kind, 0));
        RobotSimulator* robot = m_rig->robot();
        QObject listener;
        bool finished = false;
        connect(robot, &RobotSimulator::frameReceived, &listener, [&](const QString&, const QByteArray& frame) {
            if (RobotSimulator::Received{QString(), frame}.word() != kFinished || std::exchange(finished, true))
                return;
            robot->options().silence = RobotSimulator::SilentFileReplies;
            robot->sendRaw(robotFrame(*robot, 0xA003) + robotFrame(*robot, 0xA002), m_rig->fileChannel());
        });
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        const QString path = m_rig->file("second.bin", 100);
        bool secondSent = false;
        connect(facade(), &ConnectorInstance::sendFileSuccess, &listener, [&] {
            if (std::exchange(secondSent, true))
                return;
            robot->options().silence = 0;
            robot->clearReceived();
            secondSent = facade()->sendFile(path, 4, "second", false);
        });
        facade()->sendFile(m_rig->file("first.bin", 100), 4, "first", false);
        QTRY_COMPARE_WITH_TIMEOUT(fileDone.size(), 2, kWait);
        QVERIFY(secondSent);
        QVERIFY(fileErrors.isEmpty());
        QCOMPARE(robot->receivedWithWord(kRequest).size(), 1);
        QCOMPARE(robot->receivedWithWord(kPackage).size(), 1);
        QCOMPARE(robot->files().value("second"), QuorinTest::fileContents(path));
    }

    void answerEndsTheHold_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("repeatWait");
        for (const Net::CONNECT_TYPE kind : {Net::CONNECT_WIFI, Net::CONNECT_USB}) {
            QTest::addRow("%s, the wait for a repeat runs out", kindName(kind)) << kind << true;
            QTest::addRow("%s, the wait for the robot's answer runs out", kindName(kind)) << kind << false;
        }
    }
    // The robot rejects a file's first request and says so twice, the second frame just before
    // its go-ahead for the next request: the go-ahead shows that the rejection held was a repeat.
    // No wait that runs out later makes it answer anything: neither the wait for a repeat (as
    // shipped, the completion coming well after it) nor the link's wait for the completion (which
    // does not come). The robot gets two requests and the package once.
    void answerEndsTheHold()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, repeatWait);
        QVERIFY(linkUp(kind, repeatWait ? FacadeLinkRig::RejectionRepeats : FacadeLinkRig::FileReplies,
                       [](RobotSimulator::Options& options) {
                           options.rejectRequests = 1;
                           options.rejectionCopies = 2;
                           options.repeatAfterNextFrame = true;
                           options.fileConfirmationDelayMs = 4 * Net::LinkSettings().rejectionRepeatWaitMs;
                       }));
        if (!repeatWait)
            silenceFrom(kFinished);
        RobotSimulator* robot = m_rig->robot();
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        facade()->sendFile(m_rig->file("program.bin", 100), 4, "program", false);
        QTRY_VERIFY_WITH_TIMEOUT(fileDone.size() + fileErrors.size() > 0, kWait);
        QCOMPARE(fileDone.size(), repeatWait ? 1 : 0);
        QCOMPARE(texts(fileErrors), repeatWait ? QStringList{} : QStringList{kTimedOut});
        QCOMPARE(robot->receivedWithWord(kRequest).size(), 2);
        QCOMPARE(robot->receivedWithWord(kPackage).size(), 1);
        QCOMPARE(robot->receivedWithWord(kFinished).size(), 1);
    }

    void rejectionAfterAnAnswer_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<int>("rejectRequests");
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("packages");
        // Over USB a rejected request, then the package; over serial the first package, then the
        // second, after the robot acknowledged the first (it answers each package).
        QTest::addRow("usb, a request, then the package") << Net::CONNECT_USB << 1 << 100 << 2 << 2;
        QTest::addRow("serial, a package, then the next") << Net::CONNECT_SERIAL << 0 << 2500 << 1 << 5;
    }
    // A rejection answered, the robot's answer to what the link sent for it (a go-ahead, an
    // acknowledgement), and a rejection of what the link sends next: that rejection can repeat
    // nothing and is answered at once; the links' waits are beyond reach.
    void rejectionAfterAnAnswer()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(int, rejectRequests);
        QFETCH(int, fileSize);
        QFETCH(int, requests);
        QFETCH(int, packages);
        QVERIFY(linkUp(kind, 0, [rejectRequests](RobotSimulator::Options& options) {
            options.rejectRequests = rejectRequests;
            options.rejectPackages = 1;
        }));
        RobotSimulator* robot = m_rig->robot();
        QObject listener;
        if (kind == Net::CONNECT_SERIAL) {
            // The package after the first one acknowledged.
            connect(robot, &RobotSimulator::frameReceived, &listener, [robot](const QString&, const QByteArray& frame) {
                if (RobotSimulator::Received{QString(), frame}.word() == kPackage && robot->receivedWithWord(kPackage).size() == 3)
                    robot->options().rejectPackages = 1;
            });
        }
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        const QString path = m_rig->file("program.bin", fileSize);
        facade()->sendFile(path, 4, "program", false);
        QVERIFY(fileDone.wait(kWait));
        QVERIFY(fileErrors.isEmpty());
        QCOMPARE(robot->receivedWithWord(kRequest).size(), requests);
        QCOMPARE(robot->receivedWithWord(kPackage).size(), packages);
        const QString name = kind == Net::CONNECT_SERIAL ? QStringLiteral("ProgramA") : QStringLiteral("program");
        QCOMPARE(robot->files().value(name), QuorinTest::fileContents(path));
    }

    // The log names an upload that timed out by its file as the file is named, also where the
    // name holds what a message's blanks look like.
    void timedOutUploadLoggedByItsName_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        addKindRows("finished frame");
    }
    void timedOutUploadLoggedByItsName()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QVERIFY(linkUp(kind, FacadeLinkRig::FileReplies));
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        silenceFrom(kFinished);
        const QString path = m_rig->file(QStringLiteral("%1 %2 %3.bin"), 300);
        MessageCapture log;
        facade()->sendFile(path, 4, "program", false);
        QTRY_COMPARE_WITH_TIMEOUT(texts(fileErrors), QStringList{kTimedOut}, kWait);
        const QStringList lines = log.messages().filter(path);
        QVERIFY2(lines.size() == 1, qPrintable(log.messages().join(QLatin1Char('\n'))));
        QVERIFY2(lines.first().contains(QString::number(FacadeLinkRig::FileReplyTimeoutMs) + QStringLiteral(" ms")),
                 qPrintable(lines.first()));
    }

    // Replies that belong to an upload come when none runs, or again after one has finished:
    // they are ignored; nothing is sent and nothing is reported.
    void repliesOutsideAnUpload_data()
    {
        QTest::addColumn<Net::CONNECT_TYPE>("kind");
        QTest::addColumn<bool>("afterUpload");
        QTest::addColumn<QList<int>>("words");
        for (const Net::CONNECT_TYPE kind : kKinds) {
            // Over Wi-Fi and USB 0xA004 is the heartbeat.
            const QList<int> words = kind == Net::CONNECT_SERIAL ? QList<int>{0xA001, 0xA004, 0xA002, 0xA003}
                                                                 : QList<int>{0xA001, 0xA002, 0xA003};
            QTest::addRow("%s, no upload yet", kindName(kind)) << kind << false << words;
            QTest::addRow("%s, after an upload", kindName(kind)) << kind << true << words;
            QTest::addRow("%s, a late go-ahead after an upload", kindName(kind)) << kind << true << QList<int>{0xA001};
        }
    }
    void repliesOutsideAnUpload()
    {
        QFETCH(Net::CONNECT_TYPE, kind);
        QFETCH(bool, afterUpload);
        QFETCH(QList<int>, words);
        QVERIFY(linkUp(kind, 0));
        QSignalSpy linkErrors(facade(), &ConnectorInstance::connectErrorMessage);
        QSignalSpy fileErrors(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy fileDone(facade(), &ConnectorInstance::sendFileSuccess);
        RobotSimulator* robot = m_rig->robot();
        if (afterUpload) {
            facade()->sendFile(m_rig->file("program.bin", 3000), 4, "program", false);
            QVERIFY(fileDone.wait(kWait));
            fileDone.clear();
        }
        const int before = fileFrames(*robot);
        for (const int word : words)
            robot->sendFrame(quint16(word), QByteArray(), afterUpload ? m_rig->fileChannel() : QStringLiteral("command"));
        QTest::qWait(2 * FacadeLinkRig::HeartbeatMs);
        QCOMPARE(fileFrames(*robot), before);
        QVERIFY(fileErrors.isEmpty());
        QVERIFY(fileDone.isEmpty());
        QVERIFY(linkErrors.isEmpty());
        QVERIFY(facade()->getConnector()->m_bConnected);
    }
};

QUORIN_TEST_MAIN(TestLinkFaults)
#include "tst_linkfaults.moc"
