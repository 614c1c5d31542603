// The serial link against a simulated robot on a pseudo-terminal: the port search, opening,
// the heartbeat and its watchdog, the robot-type rules, dispatch of received frames, a vanished
// port, and the link behind the connection facade.
#include "TestSupport.h"

#include "LinkTestSupport.h"
#include "SerialLinkRig.h"
#include "core/CommonHelper.h"
#include "net/ConnectorInstance.h"
#include "net/ConnectorSerialport.h"
#include "net/Protocol.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtEndian>

#include <memory>

using Net::ConnectorSerialport;
using Net::SerialPortCandidate;

Q_DECLARE_METATYPE(SerialPortCandidate)

namespace {

constexpr int kWait = 10000;
const QString kLost = QStringLiteral("link 1 连接已断开");

void setProjectType(int type)
{
    CommonHelper::getInstance()->setProjectType(type);
}

// The heartbeat reply of the simulated robot of type 27 (controller 04.08.01.0A).
QByteArray robotHeartbeatReply()
{
    return RobotSimulator::frame(27, 0xA006, QByteArray::fromHex("0408010A 0000 0003 00 0004"));
}

// A frame the link hands to the facade, told apart by its number.
QByteArray deviceReply(int number)
{
    QByteArray payload(8, '\0');
    qToBigEndian(quint32(number), payload.data());
    qToBigEndian(quint32(number * 7), payload.data() + 4);
    return RobotSimulator::frame(27, 0xA100, payload);
}

} // namespace

class TestConnectorSerial : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SerialLinkRig> m_rig;
    ConnectorSerialport* link() const { return m_rig->link(); }
    ConnectorEvents* events() const { return m_rig->events(); }

    // A robot on the pseudo-terminal and a serial link to it, not yet linked.
    bool makeLink(const RobotSimulator::Options& options, int heartbeatMs, int watchdogMs)
    {
        m_rig = std::make_unique<SerialLinkRig>();
        QString error;
        if (!m_rig->start(options, heartbeatMs, watchdogMs, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    static RobotSimulator::Options robot(int type, quint32 version = 0x0408010A, quint16 word = 0xA006)
    {
        return SerialLinkRig::robotOptions(type, version, word);
    }

    // More requests come than the heartbeat sends without an answer read: the robot's answers
    // get through.
    bool heartbeatGoesOn() const
    {
        const int requests = m_rig->heartbeatRequests();
        return QTest::qWaitFor([&] { return m_rig->heartbeatRequests() >= requests + 4; }, kWait);
    }

    // A linked robot of type 27; the frames that the link hands to the facade are kept.
    bool linkUpKeepingFrames(int heartbeatMs, int watchdogMs, QList<QByteArray>* frames)
    {
        m_rig = std::make_unique<SerialLinkRig>();
        QString error;
        if (!m_rig->startLinked(robot(27), heartbeatMs, watchdogMs, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        connect(link(), &Net::Connector::packetHandle, link(), [frames](QByteArray* frame) { *frames << *frame; });
        return true;
    }

private slots:
    void init()
    {
        if (!PtyPair::available())
            QSKIP("socat is not installed");
        setProjectType(27);
    }
    void cleanup()
    {
        Net::ConnectorInstance::getInstance()->unlink();
        Net::LinkSettings::setCurrent(QuorinTest::loopbackLinkSettings());
        m_rig.reset();
        setProjectType(27);
    }

    void portSearch_data()
    {
        QTest::addColumn<QList<SerialPortCandidate>>("ports");
        QTest::addColumn<int>("chosen");
        const SerialPortCandidate modem{"ttyS0", "16550A UART", "", "", "/dev/ttyS0"};
        const SerialPortCandidate robotPort{"ttyUSB0", "USB2.0-Serial", "QinHeng", "", "/dev/ttyUSB0"};
        const SerialPortCandidate secondRobot{"ttyUSB1", "USB2.0-Serial", "QinHeng", "", "/dev/ttyUSB1"};
        QTest::newRow("no ports") << QList<SerialPortCandidate>{} << -1;
        QTest::newRow("no adapter") << QList<SerialPortCandidate>{modem} << -1;
        QTest::newRow("the adapter after others") << QList<SerialPortCandidate>{modem, modem, robotPort} << 2;
        QTest::newRow("the first of two adapters") << QList<SerialPortCandidate>{secondRobot, robotPort} << 0;
        QTest::newRow("inside a longer description")
            << QList<SerialPortCandidate>{modem, {"COM7", "QinHeng USB2.0-Serial (COM7)", "", "", "COM7"}} << 1;
        QTest::newRow("in the name only")
            << QList<SerialPortCandidate>{{"USB2.0-Serial", "CP2102 UART Bridge", "", "", "/dev/ttyUSB0"}} << -1;
        QTest::newRow("other case") << QList<SerialPortCandidate>{{"ttyUSB0", "usb2.0-serial", "", "", ""}} << -1;
        QTest::newRow("other spelling") << QList<SerialPortCandidate>{{"ttyUSB0", "USB 2.0 Serial", "", "", ""}} << -1;
    }
    void portSearch()
    {
        QFETCH(QList<SerialPortCandidate>, ports);
        QFETCH(int, chosen);
        QCOMPARE(Net::SerialportHelper::robotPortIndex(ports), chosen);
    }

    // A port that is missing or does not open is reported at once, inside linkToRobot.
    void portMissingOrNotOpening_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "link 1 请插入USB";
        QTest::newRow("a folder") << "folder" << "link 1 连接失败";
        QTest::newRow("held by the robot") << "robot end" << "link 1 连接失败";
    }
    void portMissingOrNotOpening()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        QVERIFY(makeLink(robot(27), 2000, 8000));
        Net::LinkSettings settings = m_rig->settings(2000, 8000);
        settings.serialPort = port == QLatin1String("missing") ? QDir(m_rig->folder()).filePath("no-such-port")
                              : port == QLatin1String("folder") ? m_rig->folder()
                                                                : m_rig->pty().robotEnd();
        ConnectorSerialport link(Net::Attribute_t(), settings);
        ConnectorEvents events(&link);
        link.linkToRobot();
        QCOMPARE(events.lines, QStringList{message});
        QVERIFY(!link.serialPortState());
        QCOMPARE(m_rig->heartbeatRequests(), 0);
    }

    // The first heartbeat reply that fits the project type brings the link up; one of another type
    // is refused; families without a rule never link and are not told so.
    void heartbeatReply_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("robotType");
        QTest::addColumn<quint32>("version");
        QTest::addColumn<int>("word");
        QTest::addColumn<QStringList>("expected");
        const QStringList up{"connected", "compatible true"};
        QTest::newRow("same type") << 8 << 8 << 0x0408010Au << 0xA006 << up;
        QTest::newRow("model byte in the group") << 73 << 1 << 0x044B010Au << 0xA012 << up;
        QTest::newRow("family 2 by type") << 76 << 76 << 0x0200000Fu << 0xA052 << up;
        QTest::newRow("family 2 by model") << 12 << 0 << 0x024D0001u << 0xA006 << up;
        QTest::newRow("family 4 by model") << 43 << 0 << 0x012C0000u << 0xA006 << up;
        QTest::newRow("family 1, other type") << 27 << 8 << 0x0408010Au << 0xA006
                                              << QStringList{"link 1 连接类型不匹配", kLost};
        QTest::newRow("family 2, model outside") << 12 << 9 << 0x040A010Au << 0xA006
                                                 << QStringList{"link 1 连接类型不匹配", kLost};
        QTest::newRow("family 3") << 35 << 35 << 0x0408010Au << 0xA006 << QStringList{};
        QTest::newRow("family 5") << 55 << 55 << 0x0408010Au << 0xA006 << QStringList{};
    }
    void heartbeatReply()
    {
        QFETCH(int, projectType);
        QFETCH(int, robotType);
        QFETCH(quint32, version);
        QFETCH(int, word);
        QFETCH(QStringList, expected);
        setProjectType(projectType);
        QVERIFY(makeLink(robot(robotType, version, quint16(word)), 100, 1500));
        link()->linkToRobot();
        if (expected.contains(kLost)) {
            // A robot of another type gets no further request; the watchdog ends the link.
            QTRY_COMPARE_WITH_TIMEOUT(events()->lines, expected, kWait);
            QCOMPARE(m_rig->heartbeatRequests(), 1);
        } else {
            // Later replies only refresh the version: nothing more is emitted.
            QTRY_VERIFY_WITH_TIMEOUT(m_rig->heartbeatRequests() >= 5 && events()->lines.size() >= expected.size(), kWait);
            QCOMPARE(events()->lines, expected);
        }
        QCOMPARE(link()->m_bConnected, expected.contains("connected"));
        const QString text = QStringLiteral("%1.%2.%3.%4")
                                 .arg(version >> 24, 2, 16, QLatin1Char('0'))
                                 .arg((version >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg((version >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg(version & 0xFF, 2, 16, QLatin1Char('0'))
                                 .toUpper();
        QCOMPARE(link()->m_strCoreboxVersion, text);
        QCOMPARE(link()->m_nCoreboxVersion, int(version));
    }

    // A robot of family 1 hands over its controller's major version and its audio versions.
    void familyOneVersions()
    {
        setProjectType(8);
        RobotSimulator::Options options = robot(8);
        options.cnAudioVersion = 0x0102;
        options.enAudioVersion = 0x0A0B;
        QVERIFY(makeLink(options, 2000, 8000));
        link()->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(events()->lines, (QStringList{"connected", "compatible true"}), kWait);
        QCOMPARE(link()->m_strCoreboxVersion, QStringLiteral("04.08.01.0A"));
        QCOMPARE(link()->m_nCoreboxVersion, 0x0408010A);
        QCOMPARE(int(link()->m_nCoreboxMajor), 4);
        QCOMPARE(link()->m_nCoreboxVersionAtConnect, 0x0408010A);
        QCOMPARE(link()->cnMP3FileVersion, 0x0102);
        QCOMPARE(link()->enMP3FileVersion, 0x0A0B);
    }

    // When the robot does not answer (any more), three requests follow its last reply and the
    // heartbeat ends; what is reported depends on whether the link was up and replies had come.
    // The heartbeat's end and the watchdog fall due at about the same time: in either order, one
    // end gives one message. The robot that answers answers the first request only. The heartbeat
    // is long beside the time a reply takes to be read, so that no further request goes out
    // before it is. (-1: the watchdog, running from the reply, ends the link before the third
    // unanswered request.)
    void heartbeatEnds_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("heartbeatMs");
        QTest::addColumn<int>("watchdogMs");
        QTest::addColumn<bool>("answersFirst");
        QTest::addColumn<int>("unanswered");
        QTest::addColumn<QStringList>("expected");
        const QStringList lost{"connected", "compatible true", kLost};
        QTest::newRow("never answers") << 27 << 100 << 1500 << false << 4 << QStringList{"link 1 连接超时，请重试"};
        QTest::newRow("falls silent when linked, heartbeat ends first") << 27 << 500 << 3000 << true << 3 << lost;
        QTest::newRow("falls silent when linked, watchdog first") << 27 << 500 << 800 << true << -1 << lost;
        QTest::newRow("falls silent, never linked, heartbeat ends first")
            << 35 << 500 << 3000 << true << 3 << QStringList{"link 1 请求失败"};
        QTest::newRow("falls silent, never linked, watchdog first")
            << 35 << 500 << 800 << true << 3 << QStringList{"link 1 请求失败"};
    }
    void heartbeatEnds()
    {
        QFETCH(int, projectType);
        QFETCH(int, heartbeatMs);
        QFETCH(int, watchdogMs);
        QFETCH(bool, answersFirst);
        QFETCH(int, unanswered);
        QFETCH(QStringList, expected);
        setProjectType(projectType);
        RobotSimulator::Options options = robot(projectType);
        if (!answersFirst)
            options.silence = RobotSimulator::SilentHeartbeat;
        QVERIFY(makeLink(options, heartbeatMs, watchdogMs));
        RobotSimulator* simulator = m_rig->robot();
        int requests = 0;
        // Silent from the second request on, before the robot would answer it.
        connect(simulator, &RobotSimulator::frameReceived, simulator, [simulator, &requests](const QString&, const QByteArray& frame) {
            if (frame.at(5) == 0x00 && ++requests == 2)
                simulator->options().silence = RobotSimulator::SilentHeartbeat;
        });
        link()->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(events()->lines, expected, kWait);
        // Past the other timer's term too.
        QTest::qWait(qMax(500, watchdogMs));
        const int answered = answersFirst ? 1 : 0;
        if (unanswered >= 0)
            QCOMPARE(m_rig->heartbeatRequests() - answered, unanswered);
        else
            QVERIFY(m_rig->heartbeatRequests() - answered < 3);
        QCOMPARE(events()->lines, expected);
        QVERIFY(!link()->m_bConnected);
    }

    // Frames the link has no handler for go to the facade; stream faults do not stop the link.
    void framesWithoutHandler()
    {
        RobotSimulator::Options options = robot(27);
        options.garbage = true;
        options.splitFrames = true;
        QVERIFY(makeLink(options, 2000, 8000));
        QList<QByteArray> frames;
        QObject receiver;
        connect(link(), &Net::Connector::packetHandle, &receiver, [&frames](QByteArray* frame) { frames << *frame; });
        link()->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(events()->lines, (QStringList{"connected", "compatible true"}), kWait);
        const QByteArray payload = QByteArray::fromHex("00000007 0000002A");
        m_rig->robot()->sendFrame(0xA100, payload);
        m_rig->robot()->sendFrame(0xA007, QByteArray(1, '\0'));
        QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 2, kWait);
        QCOMPARE(frames.at(0), RobotSimulator::frame(27, 0xA100, payload));
        QCOMPARE(frames.at(1), RobotSimulator::frame(27, 0xA007, QByteArray(1, '\0')));
    }

    // A noisy line among the robot's heartbeat replies: the frames that reach the facade, each
    // without more bytes behind it, and the link stays up.
    void noisyLine_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("delivered");
        const QByteArray one = deviceReply(1);
        const QByteArray two = deviceReply(2);
        const QByteArray reply = robotHeartbeatReply();
        const auto spoiled = [](QByteArray bytes, int at, int value) {
            bytes[at] = char(value);
            return bytes;
        };
        using Reads = QList<QByteArray>;
        QTest::newRow("clean") << Reads{reply + one + two} << Reads{one, two};
        // A heartbeat reply that declares about 9,750 bytes.
        QTest::newRow("spoiled length, longer") << Reads{spoiled(reply, 2, 0x26) + one + two} << Reads{one, two};
        QTest::newRow("spoiled length, longer, frames in later reads")
            << Reads{spoiled(reply, 2, 0x26), one, two} << Reads{one, two};
        QTest::newRow("spoiled length, into the next frame") << Reads{spoiled(reply, 3, 0x18) + one + two}
                                                             << Reads{one, two};
        QTest::newRow("spoiled length, shorter") << Reads{spoiled(reply, 3, 0x0A) + one + two} << Reads{one, two};
        QTest::newRow("spoiled checksum") << Reads{spoiled(reply, reply.size() - 1, 0x00) + one} << Reads{one};
        QTest::newRow("spoiled payload") << Reads{spoiled(reply, 13, 0x7F) + one} << Reads{one};
        QTest::newRow("spoiled first start byte") << Reads{spoiled(reply, 0, 0xAB) + one} << Reads{one};
        QTest::newRow("spoiled second start byte") << Reads{spoiled(reply, 1, 0x54) + one} << Reads{one};
        QTest::newRow("garbage between frames") << Reads{one + QByteArray::fromHex("13 37 AA 00 55") + two}
                                                << Reads{one, two};
        QTest::newRow("a false header between frames") << Reads{one + QByteArray::fromHex("AA 55 00 0C") + two}
                                                       << Reads{one, two};
        QTest::newRow("frame split") << Reads{one.left(7), one.mid(7)} << Reads{one};
        QTest::newRow("split inside the start bytes") << Reads{one.left(1), one.mid(1) + two} << Reads{one, two};
        QTest::newRow("frames joined, split again") << Reads{one + two.left(14), two.mid(14) + reply}
                                                    << Reads{one, two};
    }
    void noisyLine()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, delivered);
        // The robot answers no request from the noise on until its frames are through: a frame
        // that waited for more bytes would never come. Its answers then must keep the heartbeat
        // going, past the requests it sends unanswered (the watchdog is beyond reach: the
        // heartbeat tells).
        constexpr int heartbeatMs = 500;
        constexpr int watchdogMs = 600000;
        QList<QByteArray> frames;
        QVERIFY(linkUpKeepingFrames(heartbeatMs, watchdogMs, &frames));
        m_rig->robot()->options().silence = RobotSimulator::SilentHeartbeat;
        for (const QByteArray& read : reads) {
            m_rig->robot()->sendRaw(read);
            QTest::qWait(30);
        }
        QTRY_COMPARE_WITH_TIMEOUT(frames, delivered, kWait);
        m_rig->robot()->options().silence = 0;
        QVERIFY(heartbeatGoesOn());
        QCOMPARE(frames, delivered);
        QCOMPARE(events()->lines, (QStringList{"connected", "compatible true"}));
        QVERIFY(link()->m_bConnected);
    }

    // Line noise spoils one byte of a heartbeat reply, at every position in turn, amid the
    // robot's traffic: every good frame behind it arrives without more bytes behind it, and the
    // link is never reported lost.
    void everyByteSpoiled()
    {
        constexpr int heartbeatMs = 400;
        constexpr int watchdogMs = 600000;
        QList<QByteArray> frames;
        QVERIFY(linkUpKeepingFrames(heartbeatMs, watchdogMs, &frames));
        RobotSimulator* robot = m_rig->robot();
        const QByteArray reply = robotHeartbeatReply();
        for (const quint32 seed : {39u, 2024u}) {
            QRandomGenerator random(seed);
            for (int at = 0; at < reply.size(); ++at) {
                QByteArray spoiled = reply;
                spoiled[at] = char(quint8(spoiled.at(at)) ^ quint8(random.bounded(1, 256)));
                const QList<QByteArray> good{deviceReply(at), deviceReply(100 + at), deviceReply(200 + at)};
                frames.clear();
                // Silent until the frames are through, then answering the next request, so that
                // the heartbeat never runs out of answers.
                robot->options().silence = RobotSimulator::SilentHeartbeat;
                robot->sendRaw(spoiled + good.at(0) + good.at(1) + good.at(2));
                const QString where = QStringLiteral("seed %1, byte %2 spoiled as %3")
                                          .arg(seed)
                                          .arg(at)
                                          .arg(QString::fromLatin1(spoiled.toHex(' ')));
                QVERIFY2(QTest::qWaitFor([&] { return frames.size() >= good.size(); }, kWait), qPrintable(where));
                QVERIFY2(frames == good, qPrintable(where));
                robot->options().silence = 0;
                const int requests = m_rig->heartbeatRequests();
                QTRY_VERIFY_WITH_TIMEOUT(m_rig->heartbeatRequests() > requests, kWait);
            }
        }
        QVERIFY(heartbeatGoesOn());
        QCOMPARE(events()->lines, (QStringList{"connected", "compatible true"}));
        QVERIFY(link()->m_bConnected);
    }

    // The other end goes away: the port is closed once and the loss reported at once.
    void portVanishes_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("linked") << true << QStringList{"connected", "compatible true", kLost};
        QTest::newRow("linking") << false << QStringList{"link 1 连接失败"};
    }
    void portVanishes()
    {
        QFETCH(bool, linked);
        QFETCH(QStringList, expected);
        RobotSimulator::Options options = robot(27);
        if (!linked)
            options.silence = RobotSimulator::SilentHeartbeat;
        // Heartbeat and watchdog far off: the report must come from the port.
        QVERIFY(makeLink(options, 60000, 120000));
        link()->linkToRobot();
        if (linked)
            QTRY_COMPARE_WITH_TIMEOUT(events()->lines.size(), 2, kWait);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->heartbeatRequests(), 1, kWait);
        m_rig->pty().stop();
        QTRY_COMPARE_WITH_TIMEOUT(events()->lines, expected, kWait);
        QVERIFY(!link()->serialPortState());
        QTest::qWait(300);
        QCOMPARE(events()->lines, expected);
    }

    // A lost link lets go of the robot: the port is closed, so nothing the robot sends is read
    // any more and nothing is written to it. Linking again opens the port anew.
    void lossClosesThePort()
    {
        constexpr int heartbeatMs = 100;
        constexpr int watchdogMs = 400;
        QVERIFY(makeLink(robot(27), heartbeatMs, watchdogMs));
        int handedOn = 0;
        connect(link(), &Net::Connector::packetHandle, link(), [&handedOn] { ++handedOn; });
        link()->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(events()->lines, (QStringList{"connected", "compatible true"}), kWait);
        m_rig->robot()->options().silence = RobotSimulator::SilentHeartbeat;
        const QStringList lost{"connected", "compatible true", kLost};
        QTRY_COMPARE_WITH_TIMEOUT(events()->lines, lost, kWait);
        QVERIFY(!link()->serialPortState());

        // The robot speaks on: heartbeat replies and a frame the link would hand on.
        const int requests = m_rig->heartbeatRequests();
        m_rig->robot()->sendHeartbeat();
        m_rig->robot()->sendRaw(deviceReply(1));
        QTest::qWait(2 * watchdogMs);
        QCOMPARE(handedOn, 0);
        QCOMPARE(m_rig->heartbeatRequests(), requests);
        QCOMPARE(events()->lines, lost);
        QVERIFY(!link()->serialPortState());

        m_rig->robot()->options().silence = 0;
        link()->linkToRobot();
        QTRY_COMPARE_WITH_TIMEOUT(events()->lines, (lost + QStringList{"connected", "compatible true"}), kWait);
        QVERIFY(link()->serialPortState());
        m_rig->robot()->sendRaw(deviceReply(2));
        QTRY_COMPARE_WITH_TIMEOUT(handedOn, 1, kWait);
    }

    // Through the facade: kind 3 makes this link; device frames handed to it go nowhere.
    void behindTheFacade()
    {
        setProjectType(8);
        QVERIFY(makeLink(robot(8), 2000, 8000));
        Net::LinkSettings::setCurrent(m_rig->settings(2000, 8000));
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        QSignalSpy connected(facade, &Net::ConnectorInstance::connected);
        facade->Create(Net::CONNECT_SERIAL, Net::Attribute_t());
        QVERIFY(qobject_cast<ConnectorSerialport*>(facade->getConnector()));
        facade->linkToRobot();
        QVERIFY(connected.wait(kWait));
        QCOMPARE(facade->getCoreboxVersion(), QStringLiteral("04.08.01.0A"));

        const int before = m_rig->robot()->received().size();
        const std::unique_ptr<Net::CByteBuffer> command(Net::Protocol::CloseMotor(1));
        QByteArray bytes = command->bytes;
        facade->sendPacket(&bytes, Net::CHANNEL_COMMAND_DATAGRAM);
        // The next heartbeat request is the next frame the robot sees.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->robot()->received().size() > before, kWait);
        QCOMPARE(int(m_rig->robot()->received().at(before).frame.at(5)), 0x00);
        QCOMPARE(m_rig->received(quint16(0x0A00 | quint8(bytes.at(6)))), 0);

        QSignalSpy lost(facade, &Net::ConnectorInstance::connectErrorMessage);
        facade->unlink();
        QCOMPARE(lost.size(), 1);
        QVERIFY(!facade->getConnector());
    }
};

QUORIN_TEST_MAIN(TestConnectorSerial)
#include "tst_connectorserial.moc"
