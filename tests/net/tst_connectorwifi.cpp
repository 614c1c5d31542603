// The Wi-Fi link against the simulated robot on loopback: discovery, the command and file
// connections, heartbeats and the watchdog, device datagrams and frames cut anyhow.
#include "TestSupport.h"

#include "ConnectorTestSupport.h"
#include "LinkTestSupport.h"
#include "RobotSimulator.h"
#include "core/CommonHelper.h"
#include "net/ConnectorInstance.h"
#include "net/ConnectorWifi.h"
#include "net/Protocol.h"

#include <QTcpSocket>
#include <QTextCodec>
#include <QTranslator>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

using Net::ConnectorInstance;
using Net::ConnectorWifi;
using QuorinTest::countReceived;
using QuorinTest::heartbeatAnswered;
using QuorinTest::takeFrame;
using QuorinTest::texts;
using QuorinTest::wordsReceived;

namespace {

// Each expected text starts with a number and a space, as the link reports it. The tests compare
// whole lists of texts, so a second report or a changed number fails as surely as wrong words.
const QString kTimeout = QStringLiteral("1 连接超时");
const QString kMismatch = QStringLiteral("1 连接类型不匹配");
const QString kBusy = QStringLiteral("1 机器人已被连接,请断开机器人与其他设备的连接");
const QString kLost = QStringLiteral("1 连接已断开");

Net::Attribute_t hotspot()
{
    Net::Attribute_t attributes;
    attributes.insert(Net::Attribute_t::SSID, QStringLiteral("robot-ap"));
    attributes.insert(Net::Attribute_t::SSID_PWD, QStringLiteral("12345678"));
    return attributes;
}

// Reads the command word of a frame, which must be at least seven bytes long because bytes 5 and 6
// are read without a length check.
quint16 wordOf(const QByteArray& frame)
{
    // High byte first: A1 then 00 gives 0xA100. The casts to quint8 matter where char is signed,
    // since 0xA1 would otherwise widen to a negative number and spoil the upper bits.
    return quint16((quint8(frame.at(5)) << 8) | quint8(frame.at(6)));
}

QList<quint16> wordsOf(const QList<QByteArray>& frames)
{
    QList<quint16> words;
    for (const QByteArray& frame : frames)
        words << wordOf(frame);
    return words;
}

// Keeps the frames a facade handler, or a link's packetHandle, receives.
class Replies : public QObject
{
    Q_OBJECT
public:
    // For a receiver that is registered with the facade by addHandle, so that it gets the frames
    // of one word and is tied to no link.
    Replies() = default;
    // Listens to the link itself, so it sees what the link passes on through packetHandle and not
    // the frames it deals with on its own, such as heartbeats.
    explicit Replies(Net::Connector* link)
    {
        connect(link, &Net::Connector::packetHandle, this, &Replies::onFrame);
    }
    // Keeps a copy of the bytes, so the list does not depend on the array behind the pointer once
    // the handler has returned.
    void onFrame(QByteArray* frame) { frames << *frame; }
    QList<QByteArray> frames;
};

} // namespace

// A test starts a simulator, adjusts m_settings, and only then makes a link, because the link is
// given the settings when it is constructed. Most tests drive a ConnectorWifi of their own from
// makeLink(). Those that go through the facade publish m_settings with setCurrent() instead, since
// the facade creates the link itself. Project type, current settings and the facade are shared by
// the whole process, so cleanup() puts them back between tests.
class TestConnectorWifi : public QObject
{
    Q_OBJECT
private:
    // The settings in force before the first test, read once in initTestCase() and made current
    // again after each test.
    Net::LinkSettings m_runSettings;
    // The settings of the running test. startSim() overwrites them, so a test's own changes must
    // come after that call and before the link is made.
    Net::LinkSettings m_settings;
    std::unique_ptr<RobotSimulator> m_sim;
    // Declared after the simulator, so it is destroyed before it: members go in reverse order, and
    // cleanup() resets the two in the same order.
    std::unique_ptr<ConnectorWifi> m_link;

    // Returns null when the simulator does not start, and the caller checks the pointer. QVERIFY
    // cannot be used in here, as it expands to a bare return and this function returns a value.
    RobotSimulator* startSim(RobotSimulator::Options options)
    {
        m_sim = std::make_unique<RobotSimulator>(options);
        QString error;
        if (!m_sim->start(&error)) {
            qWarning() << "simulator:" << error;
            return nullptr;
        }
        // Taken from the simulator once it has started, replacing whatever an earlier test left in
        // m_settings.
        m_settings = QuorinTest::linkSettingsFor(*m_sim);
        // The tests about the watchdog shorten it.
        QuorinTest::putLimitsBeyondReach(&m_settings);
        return m_sim.get();
    }

    RobotSimulator* startSim() { return startSim(QuorinTest::simulatorOptions(RobotSimulator::Wifi)); }

    // The link stays owned by m_link; callers get a plain pointer that is good until cleanup() or
    // the next call.
    ConnectorWifi* makeLink()
    {
        m_link = std::make_unique<ConnectorWifi>(hotspot(), m_settings);
        return m_link.get();
    }

    // Starts discovery; true once the link is up.
    static bool linkUp(ConnectorWifi* link)
    {
        QSignalSpy up(link, &Net::Connector::onConnected);
        link->linkToRobot();
        // wait() counts only signals emitted after it begins, so this relies on the link coming up
        // from the event loop and not inside linkToRobot(). The flag is checked as well, so the
        // signal alone is not enough.
        return up.wait(10000) && link->m_bConnected;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(Net::LinkSettings::current(&m_runSettings, &error), qPrintable(error));
        CommonHelper::getInstance()->setProjectType(27);
    }
    // Runs after every test and every data row, also when a check failed and the test returned
    // early. State that must not leak into the next test is therefore restored here and not at the
    // end of the tests.
    void cleanup()
    {
        // The facade's link is ended first, then the test's own, and the simulator goes last, so
        // no link is still working with a robot that has already gone.
        ConnectorInstance::getInstance()->cancel();
        ConnectorInstance::getInstance()->unlink();
        m_link.reset();
        m_sim.reset();
        CommonHelper::getInstance()->setProjectType(27);
        Net::LinkSettings::setCurrent(m_runSettings);
    }

    void broadcastAddresses_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("loopback and IPv6 skipped")
            << QStringList{"127.0.0.1", "10.0.0.5", "::1", "fe80::1"} << QStringList{"10.0.0.255"};
        // The empty string makes a null QHostAddress, which must be passed over without disturbing
        // the order of the others.
        QTest::newRow("several networks in order")
            << QStringList{"192.168.4.23", "", "172.16.9.1"} << QStringList{"192.168.4.255", "172.16.9.255"};
        QTest::newRow("none") << QStringList{"127.0.0.1"} << QStringList{};
    }
    void broadcastAddresses()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, targets);
        QList<QHostAddress> hosts;
        for (const QString& address : addresses)
            hosts << QHostAddress(address);
        QCOMPARE(ConnectorWifi::broadcastAddressesOf(hosts), targets);
    }

    void kindCheck_data()
    {
        // A robot's kind may be given as a family number or as the exact project type, and either
        // can fit: type 27 accepts both 1 and 27.
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fits");
        QTest::newRow("family 1 by family") << 27 << 1 << true;
        QTest::newRow("family 1 by type") << 27 << 27 << true;
        // The family is not the first digit of the type: 27 belongs to family 1 and refuses kind
        // 2, while 12 belongs to family 2.
        QTest::newRow("family 1, other kind") << 27 << 2 << false;
        QTest::newRow("family 2 by family") << 12 << 2 << true;
        QTest::newRow("family 4 by type") << 43 << 43 << true;
        QTest::newRow("family 4, family kind") << 43 << 4 << true;
        QTest::newRow("family 3, kind 3") << 33 << 3 << true;
        // Types 35 and 36 refuse kind 3 although 33 and 37 accept it, and 35 accepts kind 0 where
        // 37 does not. The types from 33 to 38 thus cannot be judged by one common rule.
        QTest::newRow("type 35, kind 3") << 35 << 3 << false;
        QTest::newRow("type 36, kind 3") << 36 << 3 << false;
        QTest::newRow("type 35, kind 0") << 35 << 0 << true;
        QTest::newRow("type 37, kind 0") << 37 << 0 << false;
        QTest::newRow("type 38, kind 7") << 38 << 7 << false;
        QTest::newRow("type 37, kind 3") << 37 << 3 << true;
    }
    void kindCheck()
    {
        QFETCH(int, projectType);
        QFETCH(int, kind);
        QFETCH(bool, fits);
        QCOMPARE(ConnectorWifi::kindFits(projectType, kind), fits);
    }

    void profileKey_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("key");
        // Two authentication and cipher pairs push the key line to the seventh line after the
        // heading; in the Chinese sample it is the fifth. A reader that counted on a fixed
        // position would fail one of the two rows.
        const QByteArray english = "Profile robot-ap on interface Wi-Fi:\r\n"
                                   "Connectivity settings\r\n---------------------\r\n    SSID name : \"robot-ap\"\r\n\r\n"
                                   "Security settings\r\n-----------------\r\n"
                                   "    Authentication         : WPA2-Personal\r\n    Cipher                 : CCMP\r\n"
                                   "    Authentication         : WPA2-Personal\r\n    Cipher                 : GCMP\r\n"
                                   "    Security key           : Present\r\n    Key Content            : 12345678\r\n"
                                   "\r\nCost settings\r\n";
        QTest::newRow("English") << english << "12345678";
        QTextCodec* gb18030 = QTextCodec::codecForName("GB18030");
        // codecForName() returns null when Qt has no such codec, and the next row calls through
        // the pointer.
        QVERIFY(gb18030);
        // The key holds a space, so the value has to run to the end of its line. This sample also
        // ends its lines with a bare line feed, where the English one has carriage returns too.
        QTest::newRow("Chinese, GB18030")
            << gb18030->fromUnicode(QStringLiteral("安全设置\n-----\n    身份验证 : WPA2 - 个人\n    密码 : CCMP\n"
                                                   "    安全密钥 : 存在\n    关键内容 : 8765 4321\n    其他 : 无\n"))
            << "8765 4321";
        QTest::newRow("key line early, found once six lines are in")
            << QByteArray("Security settings\n  Key Content : early\nb\nc\nd\ne\n") << "early";
        // The same key line as in the row above, but the section stops after three lines, so no
        // key is returned. An empty and a null QString compare equal, so either would pass.
        QTest::newRow("section too short") << QByteArray("Security settings\n  Key Content : early\nb\n")
                                           << QString();
        // Long enough, with a key line in it, yet without the section heading the line does not
        // count.
        QTest::newRow("no security section") << QByteArray("a\nb\nc\nKey Content : x\nd\ne\nf\ng\n") << QString();
    }
    // The profile command belongs to another platform: its output is read from canned text.
    void profileKey()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, key);
        QCOMPARE(Net::WifiHelper::keyInProfileOutput(output), key);
        QVERIFY(Net::WifiHelper::parseSSIDName(QStringLiteral("robot-ap")));
        QVERIFY(!Net::WifiHelper::parseSSIDName(QStringLiteral("Quorin-T5")));
    }

    // Eleven passes, then the time-out once; the passes carry the hotspot's name and password.
    void discoveryTimesOut()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.silence = RobotSimulator::SilentDiscovery;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        ConnectorWifi* link = makeLink();
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        link->linkToRobot();
        QVERIFY(errors.wait(10000));
        // Comparing the whole list also shows that the time-out was reported a single time.
        QCOMPARE(texts(errors), QStringList{kTimeout});
        QVERIFY(!link->broadcastTimer()->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(countReceived(*sim, "discovery", 0x0001), ConnectorWifi::BroadcastRepeats + 1, 5000);
        // The text starts at byte 11 of the frame. Its 17 bytes are the name (8), a comma (1) and
        // the password (8).
        QCOMPARE(sim->receivedWithWord(0x0001).first().mid(11, 17), QByteArray("robot-ap,12345678"));
        QVERIFY(!link->m_bConnected);
    }

    // The link's texts, its own and those of the shared TCP part, translate in its context.
    void messagesTranslated()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.silence = RobotSimulator::SilentDiscovery;
        QVERIFY(startSim(options));
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/res/translations/tr_en_us.qm")));
        // Installed before the link is made and used, so that both messages are produced while the
        // translation is in force.
        QCoreApplication::installTranslator(&english);
        ConnectorWifi* link = makeLink();
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        QSignalSpy fileErrors(link, &Net::Connector::onSendFileErrorMessage);
        // Sent before the link is up: the unreadable file is reported all the same, through its
        // own signal and not among the connection errors.
        link->sendFile(QStringLiteral("/no/such/file"), 4, QStringLiteral("ProgramA"), false);
        link->linkToRobot();
        // The result is kept and checked later, so the translator is removed before any check can
        // leave the function.
        const bool timedOut = errors.wait(10000);
        QCoreApplication::removeTranslator(&english);
        QVERIFY(timedOut);
        QCOMPARE(texts(errors), QStringList{"1 Connection timeout"});
        QCOMPARE(texts(fileErrors), QStringList{"1 Cannot read the file: /no/such/file"});
    }

    // Another program holds the editor's UDP port (another user's copy of it, say): linking says
    // so at once, naming the port, in the user's language, and sends no discovery. Once the port
    // is free the link comes up.
    void udpPortInUse()
    {
        RobotSimulator* sim = startSim();
        QVERIFY(sim);
        QUdpSocket other;
        // Takes the port before the link asks for it, which makes the link's own bind fail.
        QVERIFY(other.bind(QHostAddress(QHostAddress::LocalHost), m_settings.pcUdpPort));
        ConnectorWifi* link = makeLink();
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        link->linkToRobot();
        // The first attempt was made without a translator and the second is made with one. The two
        // expected texts show that the message is translated when the failure happens, not once
        // for the link's lifetime.
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/res/translations/tr_en_us.qm")));
        QCoreApplication::installTranslator(&english);
        link->linkToRobot();
        QCoreApplication::removeTranslator(&english);
        const quint16 port = m_settings.pcUdpPort;
        QCOMPARE(texts(errors),
                 (QStringList{QStringLiteral("1 UDP 端口 %1 已被另一个程序占用（也许是另一位用户正在运行的本程序），收不到机器人的应答").arg(port),
                              QStringLiteral("1 UDP port %1 is in use by another program (perhaps this program, run by "
                                             "another user): the robot's answers cannot arrive")
                                  .arg(port)}));
        // The count is still zero after two attempts, so the port is tried before the first pass
        // goes out.
        QCOMPARE(link->broadcastCount(), 0);
        QVERIFY(!link->broadcastTimer()->isActive());
        QVERIFY(!link->m_bConnected);

        other.close();
        // The same link object is used again: a failed attempt must leave it able to start afresh.
        QVERIFY(linkUp(link));
        // Still the two earlier reports, so the successful attempt added none.
        QCOMPARE(errors.size(), 2);
    }

    void discoveryReplies_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("robotType");
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("linked");
        QTest::newRow("free robot") << false << 1 << 27 << QStringList{} << true;
        QTest::newRow("busy robot") << true << 1 << 27 << QStringList{kBusy} << false;
        QTest::newRow("robot of another kind") << false << 2 << 27 << QStringList{kMismatch} << false;
        QTest::newRow("kind 3 for type 35") << false << 3 << 35 << QStringList{kMismatch} << false;
    }
    void discoveryReplies()
    {
        QFETCH(bool, busy);
        QFETCH(int, robotType);
        QFETCH(int, projectType);
        QFETCH(QStringList, errors);
        QFETCH(bool, linked);
        // Set before discovery starts, as the robot's answer is judged against it; cleanup() sets
        // it back to 27.
        CommonHelper::getInstance()->setProjectType(projectType);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.busy = busy;
        options.robotType = robotType;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        // One pass: each answer to a pass is reported.
        m_settings.discoveryIntervalMs = 5000;
        ConnectorWifi* link = makeLink();
        QSignalSpy up(link, &Net::Connector::onConnected);
        QSignalSpy failed(link, &Net::Connector::onConnectErrorMessage);
        link->linkToRobot();
        // Waits for either outcome, so a row that ends the wrong way fails in the comparisons
        // below, which show what was reported, and not by a time-out here.
        QTRY_VERIFY_WITH_TIMEOUT(up.count() + failed.count() > 0, 10000);
        QCOMPARE(texts(failed), errors);
        QCOMPARE(up.count(), linked ? 1 : 0);
        QCOMPARE(link->isLinked(), linked);
        QCOMPARE(link->m_bConnected, linked);
        QVERIFY(!link->broadcastTimer()->isActive());
        // The simulator may notice a new connection a little later than the link does, hence the
        // waiting check. For a refused robot the count must be zero already.
        if (linked)
            QTRY_VERIFY_WITH_TIMEOUT(sim->connectionCount() > 0, 5000);
        else
            QCOMPARE(sim->connectionCount(), 0);
        // A robot of another kind is heard no more.
        if (errors == QStringList{kMismatch})
            QCOMPARE(link->listeningSocket()->state(), QAbstractSocket::UnconnectedState);
    }

    // The command connection's first frames: the announcement, the version request, then the
    // keep-alive answer to the robot's heartbeat, whose state and version the link takes.
    void firstMessagesAndHeartbeats()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.programming = false;
        options.versionCode = 0x1234;
        options.heartbeatMs = 60000; // one at the connection, then when the test asks
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        ConnectorWifi* link = makeLink();
        // Created before the link comes up, because the first heartbeat may arrive before linkUp()
        // returns.
        QSignalSpy compatible(link, &Net::Connector::onVersionCompatibleParse);
        QVERIFY(linkUp(link));
        QTRY_VERIFY_WITH_TIMEOUT(!compatible.isEmpty(), 5000);
        QCOMPARE(compatible.first().first().toBool(), true);
        // Waits for all three frames before their order is compared, since the answer to the
        // heartbeat is the last to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(wordsReceived(*sim, "command").size(), 3, 5000);
        QCOMPARE(wordsReceived(*sim, "command"), (QList<quint16>{0x0002, 0x000A, 0x0004}));
        QCOMPARE(sim->receivedWithWord(0x0002).first(), takeFrame(Net::Protocol::appInfo({}, {})));
        QCOMPARE(link->m_bProgramState, false);
        QCOMPARE(link->m_nCoreboxVersion, 0x1234);
        QVERIFY(link->m_strCoreboxVersion.isEmpty());
        QCOMPARE(link->host(), QStringLiteral("127.0.0.1"));
        // The file connection is made on the heartbeat.
        QVERIFY(link->fileSocketConnected());
        QTRY_COMPARE_WITH_TIMEOUT(sim->connectionCount(), 2, 5000);
        QVERIFY(link->heartbeatTimer()->isActive());

        // Changing the options affects the next heartbeat. Both values differ from the first ones,
        // so a link that kept its old state would be caught.
        sim->options().programming = true;
        sim->options().versionCode = 0x0102;
        QVERIFY(heartbeatAnswered(*m_sim, link));
        QCOMPARE(link->m_bProgramState, true);
        QCOMPARE(link->m_nCoreboxVersion, 0x0102);
        // Two heartbeats make two keep-alive answers, while the version request, counted next,
        // stays at one for the whole connection.
        QTRY_COMPARE_WITH_TIMEOUT(countReceived(*sim, "command", 0x0004), 2, 5000);
        QCOMPARE(countReceived(*sim, "command", 0x000A), 1);
    }

    void linkLost_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("heartbeats stop") << "silence";
        QTest::newRow("the robot closes the connection") << "close";
    }
    // Reported once: the watchdog does not report a connection the robot closed.
    void linkLost()
    {
        QFETCH(QString, how);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        // Twenty heartbeats fit into the watchdog's 1000 ms, so it does not run out while they
        // keep coming.
        options.heartbeatMs = 50;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        m_settings.wifiWatchdogMs = 1000;
        ConnectorWifi* link = makeLink();
        QSignalSpy compatible(link, &Net::Connector::onVersionCompatibleParse);
        QVERIFY(linkUp(link));
        // The link must have taken a heartbeat before the robot falls silent or closes, so that an
        // established link is what gets lost.
        QTRY_VERIFY_WITH_TIMEOUT(!compatible.isEmpty(), 5000);
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        if (how == "silence")
            sim->options().silence = RobotSimulator::SilentHeartbeat;
        else
            sim->closeConnections();
        QVERIFY(errors.wait(5000));
        QCOMPARE(texts(errors), QStringList{kLost});
        QVERIFY(!link->m_bConnected);
        QVERIFY(!link->heartbeatTimer()->isActive());
    }

    // Device commands go out as datagrams and their replies reach the facade's handler; once
    // linked, datagrams from elsewhere neither reach it nor move the robot's address.
    void datagramsAndTheirSenders()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        // Comes back as 0000002A in the reply checked below.
        options.deviceValue = 42;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        // Must precede Create(): the facade builds its own link and is not handed m_settings.
        Net::LinkSettings::setCurrent(m_settings);
        ConnectorInstance* facade = ConnectorInstance::getInstance();
        Replies replies;
        facade->addHandle(0xA100, &replies, &Replies::onFrame);
        facade->Create(Net::CONNECT_WIFI, hotspot());
        QSignalSpy up(facade, &ConnectorInstance::connected);
        facade->linkToRobot();
        QVERIFY(up.wait(10000));

        // A stranger on another loopback address, then the robot.
        QUdpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        // Carries the word the handler is registered for, so nothing but its sender can keep it
        // out. Its values, 0x63 and 7, differ from those of the robot's reply.
        const QByteArray foreign = RobotSimulator::frame(1, 0xA100, QByteArray::fromHex("00000063 00000007"));
        stranger.writeDatagram(foreign, QHostAddress(QHostAddress::LocalHost), m_settings.pcUdpPort);
        QByteArray command = takeFrame(Net::Protocol::UltrasoundForLen(0x0A0B0C0D, 1));
        facade->sendPacket(&command, Net::CHANNEL_COMMAND_DATAGRAM);
        // The stranger's datagram was sent first. Had it been let through, it would be the first
        // frame here and the comparison below would fail.
        QTRY_COMPARE_WITH_TIMEOUT(replies.frames.size(), 1, 5000);
        // After 11 bytes of header come two four-byte numbers: the first argument of the command,
        // echoed, and the simulator's device value.
        QCOMPARE(replies.frames.first().mid(11, 8), QByteArray::fromHex("0A0B0C0D 0000002A"));
        auto* link = static_cast<ConnectorWifi*>(facade->getConnector());
        QCOMPARE(link->robotAddress(), QHostAddress(QHostAddress::LocalHost));

        // A frame on the command connection reaches the robot there, and its reply comes back.
        QByteArray stop = takeFrame(Net::Protocol::CloseMotor(5));
        facade->sendPacket(&stop, Net::CHANNEL_COMMAND_SOCKET);
        QTRY_COMPARE_WITH_TIMEOUT(replies.frames.size(), 2, 5000);
        QCOMPARE(replies.frames.last().mid(11, 4), QByteArray::fromHex("00000005"));
        // The simulator records what it receives by channel, so these counts show that each
        // command took the channel it was given and no other.
        QCOMPARE(countReceived(*sim, "command", wordOf(stop)), 1);
        QCOMPARE(countReceived(*sim, "udp", wordOf(stop)), 0);
        QCOMPARE(countReceived(*sim, "udp", wordOf(command)), 1);
        facade->removeHandle(0xA100);
    }

    // After the link, a busy answer of the linked robot is no news.
    void busyAfterLinkIgnored()
    {
        RobotSimulator* sim = startSim();
        QVERIFY(sim);
        ConnectorWifi* link = makeLink();
        QVERIFY(linkUp(link));
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        Replies packets(link);
        QUdpSocket robot;
        // Bound to the linked robot's address, since a datagram from another address would be
        // dropped for that reason and prove nothing. The port may be any.
        QVERIFY(robot.bind(QHostAddress(QHostAddress::LocalHost), 0));
        robot.writeDatagram(RobotSimulator::frame(1, 0xA0FF, QByteArray::fromHex("7F000001 00")),
                            QHostAddress(QHostAddress::LocalHost), m_settings.pcUdpPort);
        // A frame after it, to know that it was read.
        robot.writeDatagram(RobotSimulator::frame(1, 0xA10F, QByteArray::fromHex("00000001 00000000")),
                            QHostAddress(QHostAddress::LocalHost), m_settings.pcUdpPort);
        QTRY_VERIFY_WITH_TIMEOUT(wordsOf(packets.frames).contains(0xA10F), 5000);
        QVERIFY(errors.isEmpty());
        QVERIFY(link->m_bConnected);
    }

    // The file connection cannot be made: the send is dropped after the failure is reported, and
    // the link lets go of the robot.
    void fileConnectionRefused()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        // Without heartbeats the file connection is not made beforehand, so the send below has to
        // make it and meets the refusal.
        options.heartbeatMs = 0;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        // A port where nothing listens, set before the link is made.
        m_settings.robotFilePort = QuorinTest::freeTcpPort();
        ConnectorWifi* link = makeLink();
        QVERIFY(linkUp(link));
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        QByteArray* query = Net::Protocol::fileExists(11, QStringLiteral("/nothing"), QStringLiteral("a.apk"));
        link->sendPacket(query, Net::CHANNEL_FILE_SOCKET);
        // The protocol function returns an array on the heap that the caller must free; sending it
        // does not take it over.
        delete query;
        // Checked without waiting, so the failure has to be reported before sendPacket() returns.
        QCOMPARE(texts(errors), QStringList{QStringLiteral("1 建立连接失败")});
        QVERIFY(!link->fileSocketConnected());
        QVERIFY(!link->m_bConnected);
        // The command connection is given up along with the failed file connection. The robot sees
        // it close a little later, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(sim->connectionCount(), 0, 5000);
        QCOMPARE(link->commandSocket()->state(), QAbstractSocket::UnconnectedState);
    }

    // A frame cut at each of its byte positions reaches the handler once, whole, on both
    // sockets: the heartbeat on the command connection, go-ahead and completion on the file
    // connection.
    void framesSplitAtEveryPosition()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.heartbeatMs = 0;
        options.splitDelayMs = 20;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        ConnectorWifi* link = makeLink();
        QVERIFY(linkUp(link));
        QVERIFY(heartbeatAnswered(*m_sim, link)); // makes the file connection
        // Switched on only now, so that linking and the first heartbeat run on whole frames and a
        // failure below points to the cut.
        sim->options().splitFrames = true;
        const int heartbeatSize = 15;
        // Cuts from 1 to 14 leave at least one byte on each side, so the frame really arrives in
        // two pieces.
        for (int cut = 1; cut < heartbeatSize; ++cut) {
            sim->options().splitAt = cut;
            // The version doubles as a mark of the round: a value left over from the round before
            // would not equal the cut.
            sim->options().versionCode = cut;
            QVERIFY2(heartbeatAnswered(*m_sim, link), qPrintable(QStringLiteral("cut at %1").arg(cut)));
            QCOMPARE(link->m_nCoreboxVersion, cut);
        }

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("program.bin"));
        const int replySize = 12;
        for (int cut = 1; cut < replySize; ++cut) {
            sim->options().splitAt = cut;
            // The length differs in each round, from 101 to 111 bytes, and so does the file's
            // name, so an earlier file cannot pass for this one.
            const QByteArray contents = QuorinTest::patternBytes(100 + cut);
            QVERIFY(QuorinTest::writeFile(path, contents));
            QSignalSpy done(link, &Net::Connector::onSendFileSuccess);
            link->sendFile(path, 4, QStringLiteral("cut%1").arg(cut), false);
            QVERIFY2(done.wait(5000), qPrintable(QStringLiteral("cut at %1").arg(cut)));
            QCOMPARE(sim->files().value(QStringLiteral("cut%1").arg(cut)), contents);
        }
    }

    void severalFramesInOneRead_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::newRow("command connection") << "command";
        QTest::newRow("file connection") << "file";
    }
    // Frames that come in one read are each dispatched, to the link's handlers or the facade,
    // with bytes that start no frame skipped.
    void severalFramesInOneRead()
    {
        QFETCH(QString, channel);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.heartbeatMs = 0;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        ConnectorWifi* link = makeLink();
        QVERIFY(linkUp(link));
        QVERIFY(heartbeatAnswered(*m_sim, link));
        // Both connections must stand before raw bytes are sent, as one of the rows uses the file
        // connection.
        QTRY_COMPARE_WITH_TIMEOUT(sim->connectionCount(), 2, 5000);
        Replies packets(link);
        // Made after the first heartbeat was answered, so the count of one below belongs to the
        // heartbeat inside the burst.
        QSignalSpy compatible(link, &Net::Connector::onVersionCompatibleParse);
        const QByteArray first = RobotSimulator::frame(1, 0xA100, QByteArray::fromHex("00000001 00000002"));
        // The state byte 01 comes first, then the version in two bytes, high byte first: 0x0203.
        const QByteArray heartbeat = RobotSimulator::frame(1, 0xA004, QByteArray::fromHex("01 0203"));
        const QByteArray last = RobotSimulator::frame(1, 0xA007, QByteArray::fromHex("00"));
        sim->sendRaw(first + heartbeat + RobotSimulator::garbageBytes() + last, channel);
        // Two frames and not three, because the link handles the heartbeat itself. The last frame
        // stands behind the garbage, so its arrival also shows that everything before it was read.
        QTRY_COMPARE_WITH_TIMEOUT(packets.frames.size(), 2, 5000);
        QCOMPARE(packets.frames, (QList<QByteArray>{first, last}));
        QCOMPARE(compatible.count(), 1);
        QCOMPARE(link->m_nCoreboxVersion, 0x0203);
    }

    // The background drop, the re-link on return: the facade makes a new link with the same
    // hotspot, and it comes up again.
    void backgroundAndBack()
    {
        RobotSimulator* sim = startSim();
        QVERIFY(sim);
        Net::LinkSettings::setCurrent(m_settings);
        ConnectorInstance* facade = ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, hotspot());
        QSignalSpy up(facade, &ConnectorInstance::connected);
        QSignalSpy errors(facade, &ConnectorInstance::connectErrorMessage);
        facade->linkToRobot();
        QVERIFY(up.wait(10000));
        facade->enterBackground();
        // Compared directly after the call: both reports, the failed request and then the lost
        // link, must be out before enterBackground() returns.
        QCOMPARE(texts(errors), (QStringList{QStringLiteral("33 请求失败"), kLost}));
        facade->enterForeground();
        // wait() needs a new signal, so the connection made before the drop does not satisfy it.
        QVERIFY(up.wait(10000));
        QCOMPARE(facade->type(), int(Net::CONNECT_WIFI));
        // At least one pass for each of the two links. The number is not exact, as a link may send
        // more than one pass before the answer arrives.
        QTRY_COMPARE_WITH_TIMEOUT(countReceived(*sim, "discovery", 0x0001) >= 2, true, 5000);
    }
};

QUORIN_TEST_MAIN(TestConnectorWifi)
#include "tst_connectorwifi.moc"
