// The robot simulator, spoken to with plain sockets and a pseudo-terminal as the editor would.
#include "TestSupport.h"

#include "LinkTestSupport.h"
#include "PtyPair.h"
#include "RobotSimulator.h"
#include "core/CommonHelper.h"
#include "net/Protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <zlib.h>

#include <memory>

using QuorinTest::takeFrame;

namespace {

// The word sits big-endian in bytes 5 and 6 of a frame, so bytes A0 and 04 there give 0xA004. The
// frame must hold at least seven bytes; sendFile() therefore tests for an empty answer before it
// asks for the word.
quint16 wordOf(const QByteArray& frame)
{
    return quint16((quint8(frame.at(5)) << 8) | quint8(frame.at(6)));
}

// Cuts robot frames out of a stream, counting the reads they came in.
class FrameReader
{
public:
    // The device is borrowed and must outlive the reader. Bytes read but not yet returned stay in
    // the reader, so two readers on one socket work only when the first has nothing left over.
    explicit FrameReader(QIODevice* device)
        : m_device(device)
    {
    }

    // The next whole frame, or an empty array when none comes in time. Bytes before a frame's
    // start are kept in skipped().
    QByteArray next(int timeoutMs = 5000)
    {
        // One clock runs for the whole call, so a frame that arrives in pieces gets no fresh time
        // limit for each piece.
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // When the marker is not found the buffer is left whole, because its last byte may be
            // an AA whose 55 comes with the next read.
            const int start = m_buffer.indexOf("\xAA\x55");
            if (start > 0) {
                m_skipped += m_buffer.left(start);
                m_buffer.remove(0, start);
                continue;
            }
            // The length in bytes 2 and 3 leaves out the first four bytes, hence the 4 added: 00
            // 0B stands for a frame of 15 bytes. Until that many have come the loop reads on, and
            // whatever follows the frame stays buffered for the next call.
            if (start == 0 && m_buffer.size() >= 4) {
                const int total = ((quint8(m_buffer.at(2)) << 8) | quint8(m_buffer.at(3))) + 4;
                if (m_buffer.size() >= total) {
                    const QByteArray frame = m_buffer.left(total);
                    m_buffer.remove(0, total);
                    return frame;
                }
            }
            // The simulator answers from the event loop, so wait in one.
            const int left = timeoutMs - int(clock.elapsed());
            // Bytes that arrived before the spy existed may raise no further readyRead, so they
            // are looked for first and waited for only when there are none.
            if (m_device->bytesAvailable() == 0) {
                QSignalSpy readable(m_device, &QIODevice::readyRead);
                // On a timeout a frame begun stays in the buffer, and a later call can still
                // complete it.
                if (left <= 0 || !readable.wait(left))
                    return QByteArray();
            }
            // One read may hold part of a frame or several frames. The count and the last read
            // therefore describe how the bytes arrived, and a frame served from the buffer changes
            // neither.
            const QByteArray bytes = m_device->readAll();
            if (!bytes.isEmpty()) {
                ++m_reads;
                m_lastRead = bytes;
            }
            m_buffer += bytes;
        }
    }

    int reads() const { return m_reads; }
    QByteArray lastRead() const { return m_lastRead; }
    QByteArray skipped() const { return m_skipped; }

private:
    QIODevice* m_device;
    QByteArray m_buffer;
    // Grows over all calls of next(), so a test that wants the bytes before one frame has to look
    // before it reads the following one.
    QByteArray m_skipped;
    QByteArray m_lastRead;
    int m_reads = 0;
};

// Waits for one datagram on the socket.
QByteArray nextDatagram(QUdpSocket& socket, int timeoutMs = 5000)
{
    // A datagram already waiting may bring no new readyRead, so the signal is awaited only when
    // none is pending. An empty array means that none came in time.
    if (!socket.hasPendingDatagrams()) {
        QSignalSpy readable(&socket, &QIODevice::readyRead);
        if (!readable.wait(timeoutMs))
            return QByteArray();
    }
    QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(datagram.data(), datagram.size());
    return datagram;
}

// Serves both directions: the answers the tests expect, whose type is 1 or the robot type set in
// the options, and the raw serial requests they send, with type 0.
QByteArray robotFrame(quint8 type, quint16 word, const QByteArray& payload)
{
    return RobotSimulator::frame(type, word, payload);
}

// The serial link's own file request: size and CRC-32 big-endian, the name "ProgramA".
QByteArray serialFileRequest(int fileType, const QByteArray& contents, quint32 crc)
{
    // Ten fixed bytes come before the name: a 3, the file type, the size at offset 2 and the CRC
    // at offset 6. For 300 bytes of contents, offsets 2 to 5 hold 00 00 01 2C. The name follows
    // with neither a length nor a terminator.
    QByteArray payload(10, '\0');
    payload[0] = 3;
    payload[1] = char(fileType);
    qToBigEndian(quint32(contents.size()), payload.data() + 2);
    qToBigEndian(crc, payload.data() + 6);
    return robotFrame(0, 0x0101, payload + "ProgramA");
}

} // namespace

// Runs the simulator inside the test process and checks it from both sides: the bytes that come
// back over real sockets, and what the simulator recorded as received or stored. A test fills in
// the options, binds the UDP port the robot answers to where it needs one, starts the simulator
// through startSim() and then connects. As both ends share the event loop, nothing is answered
// until the test waits in it, through FrameReader, a signal spy or a QTRY macro.
class TestRobotSimulator : public QObject
{
    Q_OBJECT
private:
    // Holds the simulator of the running test. The pointers startSim() hands out are borrowed from
    // here and end with cleanup() or the next start.
    std::unique_ptr<RobotSimulator> m_sim;
    // Lives as long as the test object, so files of earlier tests are still there. A test that
    // needs an empty folder or a log of its own must pick its own name in it.
    QTemporaryDir m_dir;

    // A failed start is only printed, and the pointer is returned all the same; the test then
    // fails at its first check that needs the simulator. Options to be changed while it runs go
    // through sim->options(), not through the caller's copy.
    RobotSimulator* startSim(RobotSimulator::Options options)
    {
        m_sim = std::make_unique<RobotSimulator>(options);
        QString error;
        if (!m_sim->start(&error))
            qWarning() << "simulator:" << error;
        return m_sim.get();
    }

    // A connection to one of the simulator's TCP ports.
    std::unique_ptr<QTcpSocket> connectTo(quint16 port)
    {
        // The system completes a TCP connection to a listening port by itself, so this blocking
        // wait succeeds without the event loop. The simulator may not have taken the connection
        // yet when this returns; tests that depend on it wait for connectionCount() first.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        socket->waitForConnected(5000);
        return socket;
    }

    // Sends a file over the Wi-Fi and USB file port: request, packages, finished; returns the
    // words the simulator answered with.
    QList<quint16> sendFile(QTcpSocket& socket, const QString& name, const QByteArray& contents, QByteArray* request,
                            int firstWaitMs = 5000)
    {
        // The request is built from a file on disk, so the contents are written out first. Request
        // and packages then come from the same bytes, which is why a wrong CRC cannot be staged
        // through this method.
        const QString path = m_dir.filePath(QStringLiteral("outgoing.bin"));
        QuorinTest::writeFile(path, contents);
        *request = takeFrame(Net::Protocol::startSendFileRequest(3, 4, path, name));
        FrameReader reader(&socket);
        QList<quint16> answers;
        socket.write(*request);
        QByteArray answer = reader.next(firstWaitMs);
        // A 0 in the list stands for no answer in time. Anything but 0xA001 ends the transfer
        // here, before a package is sent, so a refused request yields a list of one.
        answers << (answer.isEmpty() ? 0 : wordOf(answer));
        if (answers.last() != 0xA001)
            return answers;
        // Packages hold up to 16384 bytes: 40000 bytes go out as 16384, 16384 and 7232. They are
        // sent without waiting for an answer in between.
        for (const QByteArray& package : Net::Protocol::splitData(16384, contents))
            socket.write(takeFrame(Net::Protocol::sendFileData(&package)));
        socket.write(takeFrame(Net::Protocol::sendFileFinished()));
        // The first answer gets the full default wait, later ones 300 ms. Reading until it is
        // quiet also catches answers too many, which would lengthen the list and fail the
        // comparison; the price is 300 ms on a successful transfer.
        for (answer = reader.next(); !answer.isEmpty(); answer = reader.next(300))
            answers << wordOf(answer);
        return answers;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        CommonHelper::getInstance()->setProjectType(27);
    }
    void cleanup()
    {
        // Runs after each test function and each data row, also a failed one, so the next
        // simulator starts with the old connections gone.
        m_sim.reset();
    }

    void discoveryAnswer_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("robotType");
        QTest::newRow("free") << false << 1;
        QTest::newRow("busy") << true << 1;
        QTest::newRow("another kind") << false << 3;
    }
    void discoveryAnswer()
    {
        QFETCH(bool, busy);
        QFETCH(int, robotType);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.busy = busy;
        options.robotType = robotType;
        QUdpSocket pc;
        // The answer goes to this fixed port and not back to the socket that sent the broadcast,
        // so the port is bound before anything is sent.
        QVERIFY(pc.bind(QHostAddress(QHostAddress::LocalHost), options.pcUdpPort));
        RobotSimulator* sim = startSim(options);
        QVERIFY(sim->discoveryPort());

        QUdpSocket broadcaster;
        broadcaster.writeDatagram(takeFrame(Net::Protocol::boardcast("ap", "pw")), QHostAddress(QHostAddress::LocalHost),
                                  sim->discoveryPort());
        // The spy may come after the datagram was written, because the simulator reads it only
        // once the event loop runs, in the wait below.
        QSignalSpy received(sim, &RobotSimulator::frameReceived);
        QVERIFY(received.wait(5000));
        const QByteArray answer = nextDatagram(pc);
        QCOMPARE(answer.toHex(' '), robotFrame(quint8(robotType), 0xA0FF, QByteArray::fromHex("7F000001") + char(busy ? 0 : 1))
                                        .toHex(' '));
        QCOMPARE(sim->received().first().channel, QStringLiteral("discovery"));
    }

    void silentDiscovery()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.silence = RobotSimulator::SilentDiscovery;
        QUdpSocket pc;
        QVERIFY(pc.bind(QHostAddress(QHostAddress::LocalHost), options.pcUdpPort));
        RobotSimulator* sim = startSim(options);
        QUdpSocket broadcaster;
        broadcaster.writeDatagram(takeFrame(Net::Protocol::boardcast("ap", "pw")), QHostAddress(QHostAddress::LocalHost),
                                  sim->discoveryPort());
        QSignalSpy received(sim, &RobotSimulator::frameReceived);
        // Waiting until the simulator has the broadcast shows that the silence below is its choice
        // and not a datagram still on its way.
        QVERIFY(received.wait(5000));
        QVERIFY(nextDatagram(pc, 300).isEmpty());
    }

    // A device command as a datagram: the reply carries its session id and the chosen value.
    void deviceReplyOverUdp()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        // Device values are chosen by the command's word. The ultrasound query gets 42, which is
        // 00 00 00 2A behind its session id; the flame query has no entry here and gets 0.
        options.deviceValues.insert(0x0A07, 42);
        RobotSimulator* sim = startSim(options);
        QUdpSocket pc;
        QVERIFY(pc.bind(QHostAddress(QHostAddress::LocalHost), options.pcUdpPort));
        pc.writeDatagram(takeFrame(Net::Protocol::UltrasoundForLen(0x01020304, 2)), QHostAddress(QHostAddress::LocalHost),
                         sim->udpPort());
        QCOMPARE(nextDatagram(pc).toHex(' '),
                 robotFrame(1, 0xA100, QByteArray::fromHex("01020304 0000002A")).toHex(' '));
        pc.writeDatagram(takeFrame(Net::Protocol::t9::Flame(7, 1)), QHostAddress(QHostAddress::LocalHost), sim->udpPort());
        QCOMPARE(nextDatagram(pc).toHex(' '),
                 robotFrame(1, 0xA100, QByteArray::fromHex("00000007 00000000")).toHex(' '));
    }

    void commandConnection()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.versionCode = 0x1234;
        options.programming = false;
        options.heartbeatMs = 60000; // one at the connection, then only when asked
        options.applications = {{QStringLiteral("com.quorin.a"), 3}};
        RobotSimulator* sim = startSim(options);
        auto socket = connectTo(sim->commandPort());
        FrameReader reader(socket.get());
        // The heartbeat sent on connecting carries the programming flag, here 00, and then the
        // version code in two bytes, 12 34.
        QCOMPARE(reader.next().toHex(' '), robotFrame(1, 0xA004, QByteArray::fromHex("00 12 34")).toHex(' '));

        // The announcement gets no answer on this link: the next frame read belongs to the version
        // query. That it arrived is checked at the end, in the simulator's record.
        socket->write(takeFrame(Net::Protocol::appInfo({}, {})));
        socket->write(takeFrame(Net::Protocol::getApkVerCode()));
        const QByteArray versions = reader.next();
        QCOMPARE(wordOf(versions), quint16(0xA00A));
        // The payload starts at byte 11 with a two-byte length, the JSON follows from byte 13, and
        // one checksum byte ends the frame. That makes 14 bytes around the JSON: 50 bytes of it
        // would come in a frame of 64.
        const int length = (quint8(versions.at(11)) << 8) | quint8(versions.at(12));
        QCOMPARE(length, versions.size() - 14);
        const QJsonObject data = QJsonDocument::fromJson(versions.mid(13, length)).object();
        QCOMPARE(data.value("data").toArray().first().toObject().value("packageName").toString(),
                 QStringLiteral("com.quorin.a"));
        QCOMPARE(data.value("data").toArray().first().toObject().value("verCode").toInt(), 3);

        // The USB link sends device commands on the command socket.
        socket->write(takeFrame(Net::Protocol::OpenMotor(9, 0, 1, 50)));
        QCOMPARE(reader.next().toHex(' '), robotFrame(1, 0xA100, QByteArray::fromHex("00000009 00000000")).toHex(' '));
        socket->write(takeFrame(Net::Protocol::startInstallApk()));
        // No answer is read for the install command, so the test polls the record until the frame
        // turns up there.
        QTRY_COMPARE_WITH_TIMEOUT(sim->receivedWithWord(0x000B).size(), 1, 5000);
        QCOMPARE(sim->receivedWithWord(0x0002).size(), 1); // the announcement
    }

    void heartbeatsAndTheirSilence()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.heartbeatMs = 50;
        RobotSimulator* sim = startSim(options);
        auto socket = connectTo(sim->commandPort());
        FrameReader reader(socket.get());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(wordOf(reader.next()), quint16(0xA004));
        // Changes the running simulator. The 500 ms of quiet asked for below are ten heartbeat
        // intervals of 50 ms.
        sim->options().silence = RobotSimulator::SilentHeartbeat;
        reader.next(200); // one may be on its way
        QVERIFY(reader.next(500).isEmpty());
    }

    // A robot gone away answers nothing on any channel, ends its connections and every new one,
    // and sends no heartbeat: nothing keeps a link to it alive.
    void goneRobot()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.heartbeatMs = 50;
        QUdpSocket pc;
        QVERIFY(pc.bind(QHostAddress(QHostAddress::LocalHost), options.pcUdpPort));
        RobotSimulator* sim = startSim(options);
        auto command = connectTo(sim->commandPort());
        auto file = connectTo(sim->filePort());
        FrameReader reader(command.get());
        QCOMPARE(wordOf(reader.next()), quint16(0xA004));
        // Both connections must have been taken by the simulator before it goes away, or the test
        // would not show that it ends the ones it holds.
        QTRY_COMPARE_WITH_TIMEOUT(sim->connectionCount(), 2, 5000);

        sim->goAway();
        for (QTcpSocket* socket : {command.get(), file.get()})
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 5000);
        // A late connection may succeed at first, as the system accepts it, so its end is waited
        // for and not a refusal.
        auto later = connectTo(sim->commandPort());
        QTRY_COMPARE_WITH_TIMEOUT(later->state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(sim->connectionCount(), 0);

        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
        sender.writeDatagram(takeFrame(Net::Protocol::boardcast("ap", "pw")), QHostAddress(QHostAddress::LocalHost),
                             sim->discoveryPort());
        pc.writeDatagram(takeFrame(Net::Protocol::UltrasoundForLen(7, 2)), QHostAddress(QHostAddress::LocalHost),
                         sim->udpPort());
        // The simulator still records what reaches it. No frame was written on the TCP
        // connections, so two entries mean that both datagrams came in and were left unanswered.
        QTRY_COMPARE_WITH_TIMEOUT(sim->received().size(), 2, 5000);
        QVERIFY(nextDatagram(pc, 300).isEmpty());
    }

    void fileReception_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QList<quint16>>("answers");
        QTest::addColumn<bool>("stored");
        // Accepted request, rejection and completed file. The lists below hold the answers in the
        // order they arrive; an accepted package brings no answer of its own on this link.
        const quint16 go = 0xA001, no = 0xA002, done = 0xA003;
        QTest::newRow("small program") << "ProgramA" << 3 << "" << QList<quint16>{go, done} << true;
        QTest::newRow("three packages") << "app.apk" << 40000 << "" << QList<quint16>{go, done} << true;
        QTest::newRow("empty file") << "empty" << 0 << "" << QList<quint16>{go, done} << true;
        QTest::newRow("request rejected") << "ProgramA" << 3 << "reject request" << QList<quint16>{no} << false;
        // The package is dropped, so the finished file falls short as well.
        QTest::newRow("package rejected") << "ProgramA" << 3 << "reject package" << QList<quint16>{go, no, no} << false;
        // The package is taken without a word, and the difference shows when the finished frame
        // comes, so the rejection is the second answer.
        QTest::newRow("CRC differs") << "ProgramA" << 3 << "wrong crc" << QList<quint16>{go, no} << false;
        QTest::newRow("name with a folder") << "../ProgramA" << 3 << "" << QList<quint16>{no} << false;
        QTest::newRow("application folder") << "/upload/apk/a.apk" << 3 << "" << QList<quint16>{go, done} << true;
        QTest::newRow("out of the application folder")
            << "/upload/apk/../a.apk" << 3 << "" << QList<quint16>{no} << false;
        // The 0 is what sendFile() puts in its list when nothing came in time.
        QTest::newRow("silent") << "ProgramA" << 3 << "silent" << QList<quint16>{0} << false;
    }
    void fileReception()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, fault);
        QFETCH(QList<quint16>, answers);
        QFETCH(bool, stored);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        // The folder and the log carry the row's name, so a file stored by one row cannot pass for
        // the result of another.
        options.fileDirectory = m_dir.filePath(QStringLiteral("robot-%1").arg(QTest::currentDataTag()));
        options.logPath = m_dir.filePath(QStringLiteral("log-%1.jsonl").arg(QTest::currentDataTag()));
        // These are counts of rejections and not switches: with 1, the first request or package is
        // refused and the next one is taken.
        options.rejectRequests = fault == "reject request" ? 1 : 0;
        options.rejectPackages = fault == "reject package" ? 1 : 0;
        options.silence = fault == "silent" ? RobotSimulator::SilentFileReplies : 0;
        RobotSimulator* sim = startSim(options);
        auto socket = connectTo(sim->filePort());
        // A pattern of 251 does not divide the package size: the second package begins with 69,
        // not 0, so packages stored in the wrong order would change the contents.
        QByteArray contents(size, '\0');
        for (int i = 0; i < size; ++i)
            contents[i] = char(i % 251);

        QByteArray request;
        if (fault == "wrong crc") {
            // The request announces other contents of the same size.
            const QString path = m_dir.filePath(QStringLiteral("other.bin"));
            // Three bytes, as many as the contents of this row, so the announced size is right and
            // the CRC alone fails.
            QuorinTest::writeFile(path, QByteArray("xyz"));
            request = takeFrame(Net::Protocol::startSendFileRequest(3, 4, path, name));
            FrameReader reader(socket.get());
            socket->write(request);
            QList<quint16> got{wordOf(reader.next())};
            socket->write(takeFrame(Net::Protocol::sendFileData(&contents)));
            socket->write(takeFrame(Net::Protocol::sendFileFinished()));
            got << wordOf(reader.next());
            QCOMPARE(got, answers);
        } else {
            QCOMPARE(sendFile(*socket, name, contents, &request, fault == "silent" ? 500 : 5000), answers);
        }
        // On disk by the last part of the name.
        const QString onDisk = QDir(options.fileDirectory).filePath(QFileInfo(name).fileName());
        // The simulator's list uses the name as it was sent, folder included, while the disk uses
        // the last part: "/upload/apk/a.apk" is listed in full and stored as a.apk.
        QCOMPARE(sim->files().contains(name), stored);
        QCOMPARE(QFile::exists(onDisk), stored);
        if (stored) {
            QCOMPARE(sim->files().value(name), contents);
            QCOMPARE(QuorinTest::fileContents(onDisk), contents);
        }
        // Every line of the log is JSON; the request is among them.
        const QList<QByteArray> lines = QuorinTest::fileContents(options.logPath).split('\n');
        // Holds for the silent and rejected rows too: a request is logged whatever the answer.
        // Lines that are empty, such as the piece after the last line break, are passed over.
        bool requestLogged = false;
        for (const QByteArray& line : lines) {
            if (line.isEmpty())
                continue;
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            QVERIFY2(!entry.isEmpty(), line.constData());
            requestLogged = requestLogged || (entry.value("channel") == "file" && entry.value("word") == "0x0101");
        }
        QVERIFY(requestLogged);
    }

    // Over USB a rejected package is awaited again: the finished frame that overtook it is not
    // answered, and the resent package completes the file.
    void usbPackageResent()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.rejectPackages = 1;
        RobotSimulator* sim = startSim(options);
        auto socket = connectTo(sim->filePort());
        FrameReader reader(socket.get());
        const QByteArray contents = "program";
        const QString path = m_dir.filePath(QStringLiteral("resent.bin"));
        QuorinTest::writeFile(path, contents);
        socket->write(takeFrame(Net::Protocol::startSendFileRequest(3, 4, path, QStringLiteral("ProgramA"))));
        QCOMPARE(wordOf(reader.next()), quint16(0xA001));
        const QByteArray package = takeFrame(Net::Protocol::sendFileData(&contents));
        // Both frames go in one write, so the finished frame is sent before the rejection can be
        // read. Over Wi-Fi the same sequence brings a second 0xA002, as the "package rejected" row
        // of fileReception shows.
        socket->write(package + takeFrame(Net::Protocol::sendFileFinished()));
        QCOMPARE(wordOf(reader.next()), quint16(0xA002));
        socket->write(package + takeFrame(Net::Protocol::sendFileFinished()));
        // The next answer is the completion: the first finished frame had none.
        QCOMPARE(wordOf(reader.next()), quint16(0xA003));
        QCOMPARE(sim->files().value(QStringLiteral("ProgramA")), contents);
    }

    void rejectionRepeated_data()
    {
        QTest::addColumn<bool>("afterNextFrame");
        QTest::addColumn<bool>("heartbeat");
        QTest::newRow("at once") << false << false;
        QTest::newRow("at once, a heartbeat between") << false << true;
        QTest::newRow("after the next frame") << true << false;
        QTest::newRow("after the next frame, a heartbeat between") << true << true;
    }
    // A rejection said twice: both copies in one write, or the second held until the app's next
    // frame on that connection and sent before the robot answers it, a heartbeat on the command
    // connection before it when asked.
    void rejectionRepeated()
    {
        QFETCH(bool, afterNextFrame);
        QFETCH(bool, heartbeat);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        // Turns off the regular heartbeats, so a 0xA004 on the command connection can only be the
        // one asked for before the repeated rejection.
        options.heartbeatMs = 0;
        options.rejectRequests = 1;
        options.rejectionCopies = 2;
        options.repeatAfterNextFrame = afterNextFrame;
        options.heartbeatBeforeRepeat = heartbeat;
        RobotSimulator* sim = startSim(options);
        auto command = connectTo(sim->commandPort());
        auto file = connectTo(sim->filePort());
        // The heartbeat needs a command connection the simulator already knows, so both are waited
        // for before the request goes out.
        QTRY_COMPARE(sim->connectionCount(), 2);
        FrameReader commands(command.get());
        FrameReader files(file.get());
        const QString path = m_dir.filePath(QStringLiteral("repeated.bin"));
        QuorinTest::writeFile(path, "program");
        const QByteArray request = takeFrame(Net::Protocol::startSendFileRequest(3, 4, path, QStringLiteral("ProgramA")));
        file->write(request);
        const QByteArray rejection = files.next();
        QCOMPARE(wordOf(rejection), quint16(0xA002));
        // The last read shows how the copies travelled: one copy while the second is held back,
        // both together when they go at once. With a heartbeat between them their grouping is left
        // unchecked.
        if (afterNextFrame)
            QCOMPARE(files.lastRead(), rejection);
        else if (!heartbeat)
            QCOMPARE(files.lastRead(), rejection + rejection);
        // The same request again is the frame that releases the held copy. As one rejection was
        // ordered, this request is then accepted with 0xA001, after the repeated 0xA002.
        if (afterNextFrame)
            file->write(request);
        QCOMPARE(files.next(), rejection);
        if (heartbeat)
            QCOMPARE(wordOf(commands.next()), quint16(0xA004));
        if (afterNextFrame)
            QCOMPARE(wordOf(files.next()), quint16(0xA001));
    }

    void fileExistence()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.fileDirectory = m_dir.filePath(QStringLiteral("held"));
        // Put in the folder before the start, so this is a file the robot holds without having
        // received it over the link.
        QVERIFY(QuorinTest::writeFile(QDir(options.fileDirectory).filePath("version.txt"), "v2"));
        RobotSimulator* sim = startSim(options);
        auto socket = connectTo(sim->filePort());
        FrameReader reader(socket.get());
        // Asks whether the robot holds a file of this name with these contents, and returns the
        // first payload byte: 0 when it does, 1 when the contents differ or the file is missing. A
        // -1 means no answer in time.
        const auto ask = [&](const QByteArray& contents, const QString& name, int waitMs = 5000) {
            const QString path = m_dir.filePath(QStringLiteral("local"));
            QuorinTest::writeFile(path, contents);
            socket->write(takeFrame(Net::Protocol::fileExists(11, path, name)));
            const QByteArray answer = reader.next(waitMs);
            return answer.isEmpty() ? -1 : int(answer.at(11));
        };
        QCOMPARE(ask("v2", "version.txt"), 0);
        QCOMPARE(ask("v3", "version.txt"), 1);
        QCOMPARE(ask("v2", "other.txt"), 1);
        QByteArray request;
        // sendFile() reads through a reader of its own. That is fine here because the answer
        // before it was read in full and it reads until the socket is quiet.
        QCOMPARE(sendFile(*socket, QStringLiteral("new.apk"), "apk", &request), (QList<quint16>{0xA001, 0xA003}));
        QCOMPARE(ask("apk", "new.apk"), 0);
        sim->options().silence = RobotSimulator::SilentFileExists;
        QCOMPARE(ask("v2", "version.txt", 500), -1);
    }

    void streamFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("frame split across reads") << "split";
        QTest::newRow("frame split after its first byte") << "split at 1";
        QTest::newRow("two frames in one read") << "coalesce";
        QTest::newRow("garbage before frames") << "garbage";
    }
    void streamFaults()
    {
        QFETCH(QString, fault);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        // Without heartbeats the two frames sent below are all that comes, which the exact read
        // counts and contents depend on.
        options.heartbeatMs = 0;
        options.splitFrames = fault.startsWith("split");
        options.splitAt = fault == "split at 1" ? 1 : 0;
        options.coalesceFrames = fault == "coalesce";
        options.garbage = fault == "garbage";
        RobotSimulator* sim = startSim(options);
        auto socket = connectTo(sim->commandPort());
        // The frames are pushed by the simulator without being asked for, so it must have taken
        // the connection first.
        QTRY_COMPARE_WITH_TIMEOUT(sim->connectionCount(), 1, 5000);
        FrameReader reader(socket.get());
        const QByteArray first = robotFrame(1, 0xA004, QByteArray::fromHex("01 00 10"));
        const QByteArray second = robotFrame(1, 0xA100, QByteArray::fromHex("00000001 00000002"));
        sim->sendFrame(0xA004, QByteArray::fromHex("01 00 10"));
        sim->sendFrame(0xA100, QByteArray::fromHex("00000001 00000002"));
        QCOMPARE(reader.next(), first);
        if (fault.startsWith("split")) {
            QVERIFY2(reader.reads() >= 2, "one read held the whole frame");
            // The first read was the lone AA and the second the rest of the frame, beginning with
            // 55. The reader has to keep that single byte for the marker to be found.
            if (fault == "split at 1")
                QCOMPARE(reader.lastRead(), first.mid(1));
        } else if (fault == "coalesce") {
            // The second frame is already in the reader's buffer, so the last next() of this test
            // returns it without another read.
            QCOMPARE(reader.reads(), 1);
            QCOMPARE(reader.lastRead(), first + second);
        } else {
            QCOMPARE(reader.skipped(), RobotSimulator::garbageBytes());
        }
        QCOMPARE(reader.next(), second);
    }

    // Garbage and a broken checksum from the editor's side are skipped; the frame after them is
    // still answered.
    void garbageFromTheEditor()
    {
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Usb);
        options.heartbeatMs = 0;
        RobotSimulator* sim = startSim(options);
        auto socket = connectTo(sim->commandPort());
        FrameReader reader(socket.get());
        QByteArray broken = takeFrame(Net::Protocol::CloseDevice(5, 0));
        // The last byte is the checksum. One more than the right value breaks it and leaves the
        // marker and the length intact, so the frame is still cut out whole.
        broken[broken.size() - 1] = char(broken.at(broken.size() - 1) + 1);
        // The AA in the garbage is followed by 03 and not by 55, so it looks like a start without
        // being one. Session ids 5 and 6 tell which of the two commands was answered.
        socket->write(QByteArray::fromHex("01 02 AA 03") + broken + takeFrame(Net::Protocol::CloseDevice(6, 0)));
        QCOMPARE(reader.next().mid(11, 4), QByteArray::fromHex("00000006"));
        QCOMPARE(sim->received().size(), 1);
    }

    void serialLink()
    {
        if (!PtyPair::available())
            QSKIP("socat is not installed");
        PtyPair pty;
        QString error;
        QVERIFY2(pty.start(m_dir.path(), &error), qPrintable(error));
        const QString robotEnd = pty.robotEnd();
        const QString appEnd = pty.appEnd();

        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Serial);
        options.serialPort = robotEnd;
        options.robotType = 8;
        // The word of this link's heartbeat is set apart from 0xA004, which acknowledges a package
        // here.
        options.serialHeartbeatWord = 0xA052;
        RobotSimulator* sim = startSim(options);
        QSerialPort port(appEnd);
        QVERIFY(port.open(QIODevice::ReadWrite));
        FrameReader reader(&port);

        port.write(takeFrame(Net::Protocol::appInfo({}, {})));
        QCOMPARE(reader.next().toHex(' '),
                 robotFrame(8, 0xA052, QByteArray::fromHex("0408010A 0000 0003 00 0004")).toHex(' '));

        // A file in acknowledged packages, the request in the serial link's own form.
        const QByteArray contents(300, 'p');
        // The CRC is taken over the whole contents, not per package, with zlib's starting value of
        // 0.
        const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(contents.constData()), uInt(contents.size())));
        port.write(serialFileRequest(4, contents, crc));
        QCOMPARE(wordOf(reader.next()), quint16(0xA001));
        // 300 bytes in packages of at most 128 make 128, 128 and 44.
        const QList<QByteArray> packages = Net::Protocol::splitData(128, contents);
        QCOMPARE(packages.size(), 3);
        for (const QByteArray& package : packages) {
            port.write(takeFrame(Net::Protocol::sendFileData(&package)));
            // Unlike on the TCP file port, every package is acknowledged, and the next one is sent
            // after that.
            QCOMPARE(wordOf(reader.next()), quint16(0xA004));
        }
        port.write(takeFrame(Net::Protocol::sendFileFinished()));
        QCOMPARE(wordOf(reader.next()), quint16(0xA003));
        QCOMPARE(sim->files().value(QStringLiteral("ProgramA")), contents);

        // Sensor queries.
        port.write(robotFrame(0, 0xA40B, QByteArray()));
        // The sensor answers are compared from byte 11, where the payload starts. The test sets no
        // sensor values, so a change to the simulator's defaults or to simulatorOptions() shows up
        // here.
        QCOMPARE(reader.next().mid(11, 4), QByteArray::fromHex("01000302"));
        port.write(robotFrame(0, 0xA406, QByteArray()));
        QCOMPARE(reader.next().mid(11, 8), QByteArray::fromHex("000A 0100 FFFF 0000"));
        port.write(robotFrame(0, 0xA6A9, QByteArray::fromHex("0100")));
        QCOMPARE(wordOf(reader.next()), quint16(0xF376));
        port.write(robotFrame(0, 0xA69C, QByteArray()));
        QCOMPARE(reader.next().mid(11, 5), QByteArray::fromHex("0504030201"));

        port.close();
        // The pseudo-terminal ends with this function, before cleanup() runs, so the simulator has
        // to let go of its end first.
        m_sim.reset();
    }

    // The standalone program: free ports, the editor's settings written out, a log of frames.
    void standaloneProgram()
    {
        const QString program = qEnvironmentVariable("QUORIN_ROBOT_SIM");
        if (program.isEmpty())
            QSKIP("QUORIN_ROBOT_SIM is not set (run through ctest)");
        const QString settingsPath = m_dir.filePath(QStringLiteral("sim-settings.json"));
        const QString logPath = m_dir.filePath(QStringLiteral("sim-log.jsonl"));
        const quint16 pcPort = QuorinTest::udpPortToBind();
        QUdpSocket pc;
        QVERIFY(pc.bind(QHostAddress(QHostAddress::LocalHost), pcPort));
        QProcess sim;
        // Standard output and standard error are read as one stream, so the check at the end finds
        // the settings line on either.
        sim.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system pick free ports. The test learns the discovery port from the
        // settings file the program writes, so it cannot send anything before that file is there.
        sim.start(program, {"--link", "wifi", "--discovery-port", "0", "--udp-port", "0", "--command-port", "0",
                            "--file-port", "0", "--pc-udp-port", QString::number(pcPort), "--busy", "--log", logPath,
                            "--settings-out", settingsPath});
        QVERIFY(sim.waitForStarted(10000));
        // The program runs on its own, so the file is polled for and given 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!QuorinTest::fileContents(settingsPath).isEmpty(), 10000);

        Net::LinkSettings settings;
        QString error;
        QVERIFY2(Net::LinkSettings::fromJson(QuorinTest::fileContents(settingsPath), &settings, &error), qPrintable(error));
        QCOMPARE(settings.pcUdpPort, pcPort);
        QCOMPARE(settings.discoveryTargets, QStringList{"127.0.0.1"});
        QUdpSocket broadcaster;
        broadcaster.writeDatagram(takeFrame(Net::Protocol::boardcast("ap", "pw")), QHostAddress(QHostAddress::LocalHost),
                                  settings.robotDiscoveryPort);
        const QByteArray answer = nextDatagram(pc, 10000);
        QCOMPARE(wordOf(answer), quint16(0xA0FF));
        // Byte 15 follows the four address bytes that start at byte 11; 0 means busy, as --busy
        // asked.
        QCOMPARE(int(answer.at(15)), 0); // busy
        QTRY_VERIFY_WITH_TIMEOUT(QuorinTest::fileContents(logPath).contains("\"channel\":\"discovery\""), 10000);

        sim.terminate();
        // The output is read after the program has ended, when nothing more can be added to it.
        QVERIFY(sim.waitForFinished(10000));
        QVERIFY(sim.readAll().contains("link settings: {"));
    }
};

QUORIN_TEST_MAIN(TestRobotSimulator)
#include "tst_robotsimulator.moc"
