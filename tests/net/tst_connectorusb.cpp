// The USB link: the adb stand-in in the sandbox lists devices and takes the forwards, the
// simulated robot listens on the forwarded local ports of 127.0.0.1.
#include "TestSupport.h"

#include "AdbStandIn.h"
#include "ConnectorTestSupport.h"
#include "LinkTestSupport.h"
#include "MessageCapture.h"
#include "RobotSimulator.h"
#include "core/CommonHelper.h"
#include "core/ProjectType.h"
#include "net/ConnectorInstance.h"
#include "net/ConnectorUsb.h"
#include "net/Protocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

using Net::ConnectorInstance;
using Net::ConnectorUsb;
using QuorinTest::countReceived;
using QuorinTest::heartbeatAnswered;
using QuorinTest::takeFrame;
using QuorinTest::texts;
using QuorinTest::wordsReceived;

namespace {

const QString kUsbError = QStringLiteral("1 USB连接错误");
const QString kLost = QStringLiteral("1 连接已断开");
const QString kMismatch = QStringLiteral("1 连接类型不匹配");
const QString kSendFailed = QStringLiteral("1 发送文件失败");
const QByteArray kOneDevice = "List of devices attached\nROBOT0001\tdevice\n\n";

constexpr quint16 kData = 0x0103;
constexpr quint16 kFinished = 0x0104;

QByteArray be16(int value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value >> 8);
    bytes[1] = char(value & 0xFF);
    return bytes;
}

// Records the order in which a link's signals come, and the frames it hands on.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    explicit SignalLog(Net::Connector* link)
    {
        connect(link, &Net::Connector::onConnected, this, [this] { names << QStringLiteral("connected"); });
        connect(link, &Net::Connector::onVersionCompatibleParse, this,
                [this](bool on) { names << QStringLiteral("compatible %1").arg(on); });
        connect(link, &Net::Connector::onConnectErrorMessage, this,
                [this](int id, const QString& text) { names << QStringLiteral("%1 %2").arg(id).arg(text); });
        connect(link, &Net::Connector::packetHandle, this, [this](QByteArray* frame) { frames << *frame; });
    }
    int count(const QString& name) const { return int(names.count(name)); }
    QStringList names;
    QList<QByteArray> frames;
};

} // namespace

class TestConnectorUsb : public QObject
{
    Q_OBJECT
private:
    Net::LinkSettings m_runSettings;
    Net::LinkSettings m_settings;
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
    std::unique_ptr<AdbStandIn> m_adb;
    std::unique_ptr<RobotSimulator> m_sim;
    std::unique_ptr<ConnectorUsb> m_link;

    RobotSimulator* startSim(RobotSimulator::Options options)
    {
        m_sim = std::make_unique<RobotSimulator>(options);
        QString error;
        if (!m_sim->start(&error)) {
            qWarning() << "simulator:" << error;
            return nullptr;
        }
        m_settings = QuorinTest::linkSettingsFor(*m_sim);
        // The tests about the watchdog shorten it.
        QuorinTest::putLimitsBeyondReach(&m_settings);
        // What adb forwards to, on the robot.
        m_settings.robotCommandPort = 10086;
        m_settings.robotFilePort = 8890;
        return m_sim.get();
    }
    RobotSimulator* startSim() { return startSim(QuorinTest::simulatorOptions(RobotSimulator::Usb)); }

    ConnectorUsb* makeLink()
    {
        m_link = std::make_unique<ConnectorUsb>(Net::Attribute_t(), m_settings);
        return m_link.get();
    }

    // The robot's first heartbeat brings the link up.
    static bool linkUp(ConnectorUsb* link)
    {
        QSignalSpy up(link, &Net::Connector::onConnected);
        link->linkToRobot();
        return up.wait(10000);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(Net::LinkSettings::current(&m_runSettings, &error), qPrintable(error));
    }
    void init()
    {
        CommonHelper::getInstance()->setProjectType(27);
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        m_adb = std::make_unique<AdbStandIn>(m_sandbox->path());
        QVERIFY(m_adb->installed());
        m_adb->setDevicesOutput(kOneDevice);
    }
    void cleanup()
    {
        ConnectorInstance::getInstance()->cancel();
        ConnectorInstance::getInstance()->unlink();
        m_link.reset();
        m_sim.reset();
        m_adb.reset();
        m_sandbox.reset();
        CommonHelper::getInstance()->setProjectType(27);
        Net::LinkSettings::setCurrent(m_runSettings);
    }

    void parseDevices_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("devices");
        QTest::newRow("one") << kOneDevice << QStringList{"ROBOT0001"};
        QTest::newRow("two, with details")
            << QByteArray("List of devices attached\r\nA1 device usb:1-1 product:x\r\nB2\t  device\r\n")
            << QStringList{"A1", "B2"};
        QTest::newRow("none counted") << QByteArray("* daemon started successfully\nList of devices attached\n"
                                                    "emulator-5554 offline\nC3 unauthorized\n\n")
                                      << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void parseDevices()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, devices);
        QCOMPARE(Net::UsbHelper::parseDevices(output), devices);
    }

    void listing_data()
    {
        QTest::addColumn<QString>("adb");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("calls");
        const QStringList listing{"devices"};
        // The message names the program sought, in the sandbox: see the test.
        QTest::newRow("adb missing") << "missing" << kOneDevice << "1 找不到 adb：%1" << QStringList{};
        QTest::newRow("adb not executable") << "not executable" << kOneDevice << "1 无法运行 adb：%1（" << QStringList{};
        QTest::newRow("adb fails") << "fails" << kOneDevice << kUsbError << listing;
        // A device is plugged in, but adb does not tell.
        QTest::newRow("adb hangs") << "hangs" << kOneDevice << "1 adb 未及时响应" << listing;
        QTest::newRow("no device") << "" << QByteArray("List of devices attached\n\n") << "1 请插入USB" << listing;
        QTest::newRow("no line counts")
            << "" << QByteArray("List of devices attached\nemulator-5554 offline\n") << "1 请插入USB" << listing;
        QTest::newRow("two devices") << ""
                                     << QByteArray("List of devices attached\nA1\tdevice\nB2\tdevice\n")
                                     << "1 只能插入一个USB" << listing;
    }
    // The listing decides; nothing is forwarded or connected unless exactly one device is there.
    // A listing that outlasts its time limit is ended.
    void listing()
    {
        QFETCH(QString, adb);
        QFETCH(QByteArray, output);
        QFETCH(QString, error);
        QFETCH(QStringList, calls);
        RobotSimulator* sim = startSim();
        QVERIFY(sim);
        m_adb->setDevicesOutput(output);
        if (adb == "fails")
            m_adb->setDevicesStatus(1);
        if (adb == "missing")
            QVERIFY(QFile::remove(m_sandbox->filePath(QStringLiteral("adb"))));
        if (adb == "not executable")
            QVERIFY(QFile::setPermissions(m_sandbox->filePath(QStringLiteral("adb")), QFile::ReadOwner | QFile::WriteOwner));
        error = error.arg(QDir::toNativeSeparators(m_sandbox->filePath(QStringLiteral("adb"))));
        // Only a listing that never answers meets the time limit; the others answer within the
        // default limit however busy the machine.
        if (adb == "hangs") {
            m_adb->setHanging(QStringLiteral("devices"));
            m_settings.usbListingTimeoutMs = 500;
        }
        ConnectorUsb* link = makeLink();
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        link->linkToRobot();
        if (adb == "hangs")
            QVERIFY(m_adb->waitUntilHanging(1));
        QVERIFY(errors.wait(10000));
        QCOMPARE(texts(errors).size(), 1);
        // Where adb does not run, the system's words follow.
        if (adb == "not executable")
            QVERIFY2(texts(errors).first().startsWith(error) && texts(errors).first().endsWith(QStringLiteral("）")),
                     qPrintable(texts(errors).first()));
        else
            QCOMPARE(texts(errors), QStringList{error});
        QCOMPARE(m_adb->calls(), calls);
        QCOMPARE(m_adb->hungProcesses().size(), adb == "hangs" ? 1 : 0);
        for (const qint64 pid : m_adb->hungProcesses())
            QTRY_VERIFY(!AdbStandIn::running(pid));
        QVERIFY(!link->settingUp());
        QCOMPARE(link->commandSocket()->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!link->m_bConnected);
    }

    // One device: the two forwards, the command connection, the announcement; the first heartbeat
    // makes the link, asks for the version list and is answered; a listing asked for again while
    // one runs is not started twice.
    void linkSetUp()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.heartbeatMs = 0;
        options.versionCode = 10305;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        m_adb->setDevicesDelay(0.3);
        ConnectorUsb* link = makeLink();
        SignalLog log(link);
        link->linkToRobot();
        link->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(sim->connectionCount(), 1, 10000);
        QCOMPARE(m_adb->calls(), (QStringList{"devices", QStringLiteral("forward tcp:%1 tcp:10086").arg(m_settings.usbCommandPort),
                                              QStringLiteral("forward tcp:%1 tcp:8890").arg(m_settings.usbFilePort)}));
        QCOMPARE(link->host(), QStringLiteral("127.0.0.1"));
        QVERIFY(!link->m_bConnected);

        QVERIFY(heartbeatAnswered(*m_sim, link));
        QCOMPARE(log.names, (QStringList{"connected", "compatible 1"}));
        QVERIFY(link->m_bConnected);
        QCOMPARE(link->m_nCoreboxVersion, 10305);
        QCOMPARE(link->m_strCoreboxVersion, getStringofVersion(10305));
        QCOMPARE(link->m_strCoreboxVersion, QStringLiteral("1.1.3.5"));
        QTRY_COMPARE_WITH_TIMEOUT(wordsReceived(*sim, "command").size(), 3, 5000);
        QCOMPARE(wordsReceived(*sim, "command"), (QList<quint16>{0x0002, 0x000A, 0x0004}));

        QVERIFY(heartbeatAnswered(*m_sim, link));
        QCOMPARE(log.names, (QStringList{"connected", "compatible 1", "compatible 1"}));
        QTRY_COMPARE_WITH_TIMEOUT(countReceived(*sim, "command", 0x0004), 2, 5000);
        QCOMPARE(countReceived(*sim, "command", 0x000A), 1);
        QCOMPARE(m_adb->calls().count("devices"), 1);
    }

    // A forward that fails is reported, and the set-up goes on to the connection.
    void forwardFails()
    {
        QVERIFY(startSim());
        m_adb->setForwardStatus(1);
        ConnectorUsb* link = makeLink();
        SignalLog log(link);
        QVERIFY(linkUp(link));
        QCOMPARE(log.names.mid(0, 3), (QStringList{kUsbError, kUsbError, "connected"}));
    }

    // Forwards that never answer: each is ended at its time limit and reported as a failed one,
    // and the set-up goes on; the event loop never waits on adb meanwhile.
    void forwardHangs()
    {
        QVERIFY(startSim());
        m_adb->setHanging(QStringLiteral("forward"));
        m_settings.usbForwardTimeoutMs = 1000;
        ConnectorUsb* link = makeLink();
        SignalLog log(link);
        // The event loop sees each hanging adb while it runs: nothing waits on it.
        QSet<qint64> seenHanging;
        QTimer ticks;
        ticks.setInterval(10);
        connect(&ticks, &QTimer::timeout, [&] {
            for (const qint64 pid : m_adb->hungProcesses()) {
                if (AdbStandIn::running(pid))
                    seenHanging.insert(pid);
            }
        });
        QElapsedTimer clock;
        clock.start();
        ticks.start();
        QVERIFY(linkUp(link));
        ticks.stop();
        QCOMPARE(log.names.mid(0, 3), (QStringList{kUsbError, kUsbError, "connected"}));
        QCOMPARE(m_adb->calls().mid(1), (QStringList{QStringLiteral("forward tcp:%1 tcp:10086").arg(m_settings.usbCommandPort),
                                                     QStringLiteral("forward tcp:%1 tcp:8890").arg(m_settings.usbFilePort)}));
        QCOMPARE(m_adb->hungProcesses().size(), 2);
        // Killed, they die when the system gets to it.
        for (const qint64 pid : m_adb->hungProcesses())
            QTRY_VERIFY_WITH_TIMEOUT(!AdbStandIn::running(pid), 2000);
        // Coarse timers may fall due 5 % early.
        QVERIFY2(clock.elapsed() >= 1900, "each forward has its own time limit");
        QCOMPARE(seenHanging.size(), 2);
    }

    // The link made again while it is up, and its robot falls silent while the listing runs: the
    // loss is reported, and the forwards that finish after it open no connection, although the
    // robot answers again by then.
    void forwardsAfterALossConnectNothing()
    {
        // One heartbeat at each connection, then silence: the watchdog, started before the link
        // is made again, runs out while the listing is held.
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.heartbeatMs = 60000;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        m_settings.usbWatchdogMs = 500;
        ConnectorUsb* link = makeLink();
        QVERIFY(linkUp(link));
        QCOMPARE(sim->connectionCount(), 1);
        SignalLog log(link);
        m_adb->hold(QStringLiteral("devices"));

        link->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(log.names, QStringList{kLost}, 10000);
        QVERIFY(link->settingUp());
        QTRY_COMPARE_WITH_TIMEOUT(sim->connectionCount(), 0, 10000);
        m_adb->release(QStringLiteral("devices"));
        QTRY_VERIFY_WITH_TIMEOUT(!link->settingUp(), 10000);
        QCOMPARE(m_adb->calls().filter(QStringLiteral("forward")).size(), 4);
        QTest::qWait(300 + m_settings.usbWatchdogMs);
        QCOMPARE(sim->connectionCount(), 0);
        QCOMPARE(log.names, QStringList{kLost});
        QVERIFY(!link->m_bConnected);
    }

    void droppedLinkEndsAdb_data()
    {
        QTest::addColumn<QString>("hanging");
        QTest::newRow("listing") << "devices";
        QTest::newRow("forward") << "forward";
    }
    // A link dropped during its set-up ends the adb call under way at once.
    void droppedLinkEndsAdb()
    {
        QFETCH(QString, hanging);
        QVERIFY(startSim());
        m_adb->setHanging(hanging);
        ConnectorUsb* link = makeLink();
        link->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(m_adb->hungProcesses().size(), 1, 10000);
        const qint64 pid = m_adb->hungProcesses().first();
        QVERIFY(AdbStandIn::running(pid));
        QVERIFY(link->settingUp());
        // A wait for adb would last as long as the call hangs (its time limit, 10 s or more).
        QElapsedTimer clock;
        clock.start();
        m_link.reset();
        QVERIFY2(clock.elapsed() < 5000, "dropping the link does not wait for adb");
        QTRY_VERIFY_WITH_TIMEOUT(!AdbStandIn::running(pid), 2000);
        QCOMPARE(m_sim->connectionCount(), 0);
    }

    void kindCheck_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fits");
        QTest::newRow("type 10, kind 10") << 10 << 10 << true;
        QTest::newRow("type 10, its family") << 10 << 1 << false;
        QTest::newRow("family") << 27 << 1 << true;
        QTest::newRow("type") << 43 << 43 << true;
        QTest::newRow("family 4") << 43 << 4 << true;
        QTest::newRow("neither") << 27 << 3 << false;
        QTest::newRow("kind 10 for another type") << 27 << 10 << false;
    }
    void kindCheck()
    {
        QFETCH(int, projectType);
        QFETCH(int, kind);
        QFETCH(bool, fits);
        QCOMPARE(ConnectorUsb::kindFits(projectType, kind), fits);
    }

    void wrongKind_data()
    {
        QTest::addColumn<bool>("linkedFirst");
        QTest::newRow("first heartbeat") << false;
        QTest::newRow("while linked") << true;
    }
    // A heartbeat of the wrong kind, on the first one or once linked: the mismatch once, both
    // connections dropped without a loss report, and no watchdog left running.
    void wrongKind()
    {
        QFETCH(bool, linkedFirst);
        CommonHelper::getInstance()->setProjectType(10);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.robotType = linkedFirst ? 10 : 1;
        options.heartbeatMs = 50;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        m_settings.usbWatchdogMs = 500;
        ConnectorUsb* link = makeLink();
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        QSignalSpy up(link, &Net::Connector::onConnected);
        if (linkedFirst) {
            QVERIFY(linkUp(link));
            QByteArray query = takeFrame(Net::Protocol::fileExists(11, QStringLiteral("/nothing"), QStringLiteral("a.apk")));
            link->sendPacket(&query, Net::CHANNEL_FILE_SOCKET);
            QVERIFY(link->fileSocketConnected());
            sim->options().robotType = 1;
        } else {
            link->linkToRobot();
        }
        QVERIFY(errors.wait(10000));
        // Past the watchdog: no second report.
        QTest::qWait(1000);
        QCOMPARE(texts(errors), QStringList{kMismatch});
        QCOMPARE(link->commandSocket()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(link->fileSocket()->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!link->fileSocketConnected());
        QVERIFY(!link->heartbeatTimer()->isActive());
        QCOMPARE(up.count(), linkedFirst ? 1 : 0);
        QVERIFY(!link->m_bConnected);
    }

    void versionList_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("length");
        QTest::addColumn<QVariantMap>("codes");
        const QByteArray one = R"({"data":[{"packageName":"p","verCode":3}]})";
        QTest::newRow("one application") << one << int(one.size()) << QVariantMap{{"p", 3}};
        QTest::newRow("two, one without a code")
            << QByteArray(R"({"data":[{"packageName":"a","verCode":10305},{"packageName":"b"}]})") << -1
            << QVariantMap{{"a", 10305}, {"b", 0}};
        QTest::newRow("not JSON") << QByteArray("{not json") << -1 << QVariantMap{};
        QTest::newRow("length past the frame") << one << 500 << QVariantMap{{"p", 3}};
        QTest::newRow("length cuts the text") << one << 10 << QVariantMap{};
        QTest::newRow("names after a raw U+FEFF")
            << QByteArray("{\"data\":[{\"packageName\":\"\xEF\xBB\xBFp\",\"verCode\":3},{\"packageName\":\"p\"}]}")
            << -1 << QVariantMap{{QString(QChar(0xFEFF)) + "p", 3}, {"p", 0}};
    }
    // The robot's version list, read through the configuration's version-code map.
    void versionList()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, length);
        QFETCH(QVariantMap, codes);
        QMap<QString, int> expected;
        for (auto it = codes.constBegin(); it != codes.constEnd(); ++it)
            expected.insert(it.key(), it.value().toInt());
        const QByteArray frame = RobotSimulator::frame(1, 0xA00A, be16(length < 0 ? json.size() : length) + json);
        QCOMPARE(ConnectorUsb::versionCodesOf(frame), expected);
    }

    // The answer to the link's version request is the link's own: it does not reach the facade.
    void versionListOnTheLink()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.heartbeatMs = 0;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        ConnectorUsb* link = makeLink();
        SignalLog log(link);
        link->linkToRobot();
        QVERIFY(heartbeatAnswered(*m_sim, link));
        QTRY_COMPARE_WITH_TIMEOUT(countReceived(*sim, "command", 0x000A), 1, 5000);
        // A frame for the facade after the answer, to know that the answer was read.
        sim->sendFrame(0xA10F, QByteArray(8, '\0'));
        QTRY_COMPARE_WITH_TIMEOUT(log.frames.size(), 1, 5000);
        QCOMPARE(log.frames.first().mid(5, 2), QByteArray::fromHex("A10F"));
    }

    void watchdog_data()
    {
        QTest::addColumn<bool>("heartbeats");
        QTest::addColumn<QString>("error");
        QTest::newRow("no heartbeat after connecting") << false << "1 连接超时";
        QTest::newRow("heartbeats stop") << true << kLost;
    }
    // The watchdog runs from the connection on, and reports once.
    void watchdog()
    {
        QFETCH(bool, heartbeats);
        QFETCH(QString, error);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.heartbeatMs = heartbeats ? 50 : 0;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        m_settings.usbWatchdogMs = 1000;
        ConnectorUsb* link = makeLink();
        QSignalSpy errors(link, &Net::Connector::onConnectErrorMessage);
        if (heartbeats) {
            QVERIFY(linkUp(link));
            sim->options().silence = RobotSimulator::SilentHeartbeat;
        } else {
            link->linkToRobot();
        }
        QVERIFY(errors.wait(10000));
        QCOMPARE(texts(errors), QStringList{error});
        QVERIFY(!link->heartbeatTimer()->isActive());
        QVERIFY(!link->m_bConnected);
    }

    // The address in the robot's replies never moves the link off 127.0.0.1; a free state reply
    // connects again there, a busy one is reported.
    void addressStaysLocal()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.heartbeatMs = 0;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        ConnectorUsb* link = makeLink();
        link->linkToRobot();
        QVERIFY(heartbeatAnswered(*m_sim, link));
        SignalLog log(link);
        sim->sendFrame(0xA000, QByteArray::fromHex("0A000007"));
        sim->sendFrame(0xA0FF, QByteArray::fromHex("0A000007 01"));
        QTRY_COMPARE_WITH_TIMEOUT(log.count("connected"), 1, 5000);
        QCOMPARE(link->host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(link->commandSocket()->peerAddress(), QHostAddress(QHostAddress::LocalHost));
        QTRY_COMPARE_WITH_TIMEOUT(countReceived(*sim, "command", 0x0002), 2, 5000);
        QVERIFY(link->m_bConnected);

        sim->sendFrame(0xA0FF, QByteArray::fromHex("0A000007 00"));
        QTRY_COMPARE_WITH_TIMEOUT(log.names.size(), 2, 5000);
        QCOMPARE(log.names.last(), QStringLiteral("1 机器人已被连接,请断开机器人与其他设备的连接"));
        QVERIFY(!link->m_bConnected);
        QCOMPARE(link->host(), QStringLiteral("127.0.0.1"));
    }

    // Device commands on either command channel and the file-exists query on the file socket;
    // the replies reach the facade's side.
    void channels()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.deviceValue = 7;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        ConnectorUsb* link = makeLink();
        QVERIFY(linkUp(link));
        SignalLog log(link);
        QByteArray first = takeFrame(Net::Protocol::OpenLed(11, 1));
        QByteArray second = takeFrame(Net::Protocol::OpenLed(12, 2));
        link->sendPacket(&first, Net::CHANNEL_COMMAND_DATAGRAM);
        link->sendPacket(&second, Net::CHANNEL_COMMAND_SOCKET);
        QByteArray query = takeFrame(Net::Protocol::fileExists(11, QStringLiteral("/nothing"), QStringLiteral("a.apk")));
        link->sendPacket(&query, Net::CHANNEL_FILE_SOCKET);
        QTRY_COMPARE_WITH_TIMEOUT(log.frames.size() >= 3, true, 5000);
        QStringList replies;
        for (const QByteArray& frame : qAsConst(log.frames))
            replies << QString::fromLatin1(frame.mid(5, 2).toHex() + ' ' + frame.mid(11, frame.size() > 13 ? 4 : 1).toHex());
        QVERIFY2(replies.contains("a100 0000000b") && replies.contains("a100 0000000c") && replies.contains("a007 01"),
                 qPrintable(replies.join(", ")));
        QVERIFY(link->fileSocketConnected());
    }

    // The same reassembly as the Wi-Fi link: a heartbeat cut at each position, frames together.
    void framesCutAndTogether()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.heartbeatMs = 0;
        options.splitDelayMs = 20;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        ConnectorUsb* link = makeLink();
        link->linkToRobot();
        QVERIFY(heartbeatAnswered(*m_sim, link));
        sim->options().splitFrames = true;
        for (int cut = 1; cut < 15; ++cut) {
            sim->options().splitAt = cut;
            sim->options().versionCode = 10000 + cut;
            QVERIFY2(heartbeatAnswered(*m_sim, link), qPrintable(QStringLiteral("cut at %1").arg(cut)));
            QCOMPARE(link->m_nCoreboxVersion, 10000 + cut);
        }
        sim->options().splitFrames = false;
        SignalLog log(link);
        const QByteArray reply = RobotSimulator::frame(1, 0xA100, QByteArray::fromHex("00000001 00000002"));
        sim->sendRaw(reply + RobotSimulator::frame(1, 0xA004, QByteArray::fromHex("01 2777")) + reply);
        QTRY_COMPARE_WITH_TIMEOUT(log.frames.size(), 2, 5000);
        QCOMPARE(log.names, QStringList{"compatible 1"});
        QCOMPARE(link->m_nCoreboxVersion, 0x2777);
    }

    void uploads_data()
    {
        QTest::addColumn<int>("rejectRequests");
        QTest::addColumn<int>("rejectPackages");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("dataFrames");
        QTest::newRow("plain") << 0 << 0 << true << 1;
        QTest::newRow("a package resent") << 0 << 1 << true << 2;
        QTest::newRow("six resends") << 0 << 6 << true << 7;
        QTest::newRow("the seventh rejection ends it") << 0 << 7 << false << 7;
        QTest::newRow("a request refused, asked again") << 1 << 0 << true << 1;
    }
    // Through the facade: a program of one package; a rejected package is sent again, up to six
    // times in one upload.
    void uploads()
    {
        QFETCH(int, rejectRequests);
        QFETCH(int, rejectPackages);
        QFETCH(bool, accepted);
        QFETCH(int, dataFrames);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.rejectRequests = rejectRequests;
        options.rejectPackages = rejectPackages;
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim);
        Net::LinkSettings::setCurrent(m_settings);
        ConnectorInstance* facade = ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_USB, Net::Attribute_t());
        QSignalSpy up(facade, &ConnectorInstance::connected);
        facade->linkToRobot();
        QVERIFY(up.wait(10000));

        const QByteArray program = QuorinTest::patternBytes(400);
        const QString path = m_sandbox->filePath(QStringLiteral("temp/ProgramA.bin"));
        QVERIFY(QuorinTest::writeFile(path, program));
        QSignalSpy done(facade, &ConnectorInstance::sendFileSuccess);
        QSignalSpy failed(facade, &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy progress(facade, &ConnectorInstance::sigSendFileDataPackageProgress);
        facade->sendFile(path, 4, QStringLiteral("ProgramA"), false);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() + failed.count() > 0, 10000);
        QCOMPARE(done.count(), accepted ? 1 : 0);
        QCOMPARE(texts(failed), accepted ? QStringList{} : QStringList{kSendFailed});
        QCOMPARE(countReceived(*sim, "file", kData), dataFrames);
        QCOMPARE(progress.count(), dataFrames);
        QCOMPARE(sim->files().value(QStringLiteral("ProgramA")), accepted ? program : QByteArray());
        QCOMPARE(countReceived(*sim, "file", kFinished), dataFrames);
    }

    // Links dropped while their adb hangs end it as they go, each at once: the terminal gets no
    // warning of a process object destroyed with its process running, and every adb ends.
    void droppedLinksEndTheirAdbQuietly()
    {
        QVERIFY(startSim());
        m_adb->setHanging(QStringLiteral("devices"));
        constexpr int kLinks = 30;
        std::vector<std::unique_ptr<ConnectorUsb>> links;
        for (int i = 0; i < kLinks; ++i) {
            links.push_back(std::make_unique<ConnectorUsb>(Net::Attribute_t(), m_settings));
            links.back()->linkToRobot();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_adb->hungProcesses().size(), kLinks, 20000);
        MessageCapture terminal;
        QElapsedTimer clock;
        clock.start();
        links.clear();
        const qint64 droppedMs = clock.elapsed();
        qInfo("%d links dropped in %lld ms", kLinks, droppedMs);
        const QStringList warnings = terminal.messages().filter(QStringLiteral("QProcess"));
        QVERIFY2(warnings.isEmpty(), qPrintable(QStringLiteral("%1 warnings, the first: %2").arg(warnings.size()).arg(warnings.value(0))));
        for (const qint64 pid : m_adb->hungProcesses())
            QTRY_VERIFY_WITH_TIMEOUT(!AdbStandIn::running(pid), 2000);
        QVERIFY(terminal.messages().filter(QStringLiteral("QProcess")).isEmpty());
    }

    // The facade never deletes its link: adb still running when the program quits is ended then.
    // Last, as it runs the application's own event loop to its end.
    void adbEndsWithTheProgram()
    {
        QVERIFY(startSim());
        m_adb->setHanging(QStringLiteral("devices"));
        ConnectorUsb* link = makeLink();
        link->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(m_adb->hungProcesses().size(), 1, 10000);
        const qint64 pid = m_adb->hungProcesses().first();
        QVERIFY(AdbStandIn::running(pid));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCOMPARE(QCoreApplication::exec(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!AdbStandIn::running(pid), 2000);
    }
};

QUORIN_TEST_MAIN(TestConnectorUsb)
#include "tst_connectorusb.moc"
