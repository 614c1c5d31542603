// Files over the serial link to a simulated robot on a pseudo-terminal: package sizes, the request
// frame, size limits, re-sends on time-outs and rejections with their limits, the rejection of
// the finished frame, a port that goes away mid-transfer, and a file that changes or cannot be
// read. The link's time limits are beyond
// reach but in the tests about them.
#include "TestSupport.h"

#include "ConnectorTestSupport.h"
#include "LinkTestSupport.h"
#include "MessageCapture.h"
#include "SerialLinkRig.h"
#include "core/CommonHelper.h"
#include "net/ConnectorSerialport.h"

#include <QtEndian>

#include <zlib.h>

#include <memory>

using Net::ConnectorSerialport;

#include <sys/stat.h>

namespace {

// Far beyond what the transfers take on a busy machine, re-sends included.
constexpr int kWait = 60000;
constexpr int kBeyondReach = QuorinTest::BeyondReachMs;
// As shipped: linking gives up after four unanswered heartbeats.
const int kHeartbeatMs = Net::LinkSettings().serialHeartbeatMs;
const int kRequestWaitMs = Net::LinkSettings().serialRequestTimeoutMs;
const int kPackageWaitMs = Net::LinkSettings().serialPackageTimeoutMs;
const int kConfirmationWaitMs = Net::LinkSettings().fileReplyTimeoutMs;
// The wait of a package that the robot answers after ignoring it: longer than the answer takes.
constexpr int kAnsweredPackageWaitMs = 2000;
constexpr quint16 kRequest = 0x0101;
constexpr quint16 kPackage = 0x0103;
constexpr quint16 kFinished = 0x0104;

void setProjectType(int type)
{
    CommonHelper::getInstance()->setProjectType(type);
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QList<int> sizesOf(const QList<QByteArray>& frames)
{
    QList<int> sizes;
    for (const QByteArray& frame : frames)
        sizes << frame.size();
    return sizes;
}

} // namespace

class TestConnectorSerialTransfer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SerialLinkRig> m_rig;
    std::unique_ptr<QTemporaryDir> m_dir;

    ConnectorSerialport* link() const { return m_rig->link(); }
    QStringList& events() const { return m_rig->events()->lines; }
    RobotSimulator* robot() const { return m_rig->robot(); }

    // A linked robot of project type 8, the heartbeat as shipped; the watchdog is beyond reach,
    // and so are the confirmation's time-out and the waits before a request or a package goes
    // again unless given. The controller's major version picks the package size.
    bool linkUp(RobotSimulator::Options options, int requestWaitMs = kBeyondReach, int packageWaitMs = kBeyondReach,
                int confirmationWaitMs = kBeyondReach)
    {
        m_rig = std::make_unique<SerialLinkRig>();
        m_rig->setLimit(&Net::LinkSettings::serialRequestTimeoutMs, requestWaitMs);
        m_rig->setLimit(&Net::LinkSettings::serialPackageTimeoutMs, packageWaitMs);
        m_rig->setLimit(&Net::LinkSettings::fileReplyTimeoutMs, confirmationWaitMs);
        QString error;
        if (!m_rig->startLinked(options, kHeartbeatMs, kBeyondReach, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        events().clear();
        return true;
    }
    bool linkUp(int projectType = 8, int robotType = 8, int requestWaitMs = kBeyondReach,
                int packageWaitMs = kBeyondReach)
    {
        setProjectType(projectType);
        return linkUp(SerialLinkRig::robotOptions(robotType, 0x0308010A), requestWaitMs, packageWaitMs);
    }

    QString writeFile(const QString& name, const QByteArray& contents)
    {
        const QString path = m_dir->filePath(name);
        if (!QuorinTest::writeFile(path, contents))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }

    // The heartbeat goes on: the robot receives a further request.
    bool heartbeatResumes()
    {
        const int before = m_rig->heartbeatRequests();
        QElapsedTimer clock;
        clock.start();
        while (m_rig->heartbeatRequests() <= before && clock.elapsed() < kWait)
            QTest::qWait(20);
        return m_rig->heartbeatRequests() > before;
    }

private slots:
    void init()
    {
        if (!PtyPair::available())
            QSKIP("socat is not installed");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        m_rig.reset();
        m_dir.reset();
        setProjectType(27);
    }

    // The request as the robot reads it: byte 11 by project type, size and CRC-32 big-endian,
    // always "ProgramA".
    void requestFrame_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("typeByte");
        QTest::addColumn<int>("requestKind");
        QTest::newRow("type 73") << 73 << 8 << 10;
        QTest::newRow("type 8") << 8 << 8 << 10;
        QTest::newRow("type 12") << 12 << 0 << 3;
        QTest::newRow("type 43") << 43 << 43 << 3;
    }
    void requestFrame()
    {
        QFETCH(int, projectType);
        QFETCH(int, typeByte);
        QFETCH(int, requestKind);
        const QByteArray contents(300, 'r');
        const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(contents.constData()), uInt(contents.size())));
        QByteArray expected = QByteArray::fromHex("AA 55 00 1A");
        expected += char(typeByte);
        expected += QByteArray::fromHex("01 01 00 00 00 00");
        expected += char(requestKind);
        expected += char(4);
        expected += bigEndian(300) + bigEndian(crc) + "ProgramA";
        quint8 sum = 0;
        for (char byte : qAsConst(expected))
            sum += quint8(byte);
        expected += char(sum);
        const QByteArray frame = ConnectorSerialport::fileRequestFrame(projectType, 4, contents);
        QCOMPARE(frame.size(), 30);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // Whole transfers: the package size follows the controller's major version; replies that
    // come in pieces or behind garbage still drive the transfer.
    void packages_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QList<int>>("frameSizes");
        QList<int> small;
        for (int i = 0; i < 21; ++i)
            small << 128;
        small << 76;
        QTest::newRow("small packages") << 3 << 2500 << false << "" << small;
        QTest::newRow("large packages, progress") << 4 << 2500 << true << "" << QList<int>{1024, 1024, 488};
        QTest::newRow("one package exactly") << 3 << 116 << false << "" << QList<int>{128};
        QTest::newRow("replies in pieces") << 3 << 300 << false << "split" << QList<int>{128, 128, 80};
        QTest::newRow("garbage before replies") << 3 << 300 << false << "garbage" << QList<int>{128, 128, 80};
    }
    void packages()
    {
        QFETCH(int, major);
        QFETCH(int, size);
        QFETCH(bool, progress);
        QFETCH(QString, fault);
        QFETCH(QList<int>, frameSizes);
        setProjectType(8);
        RobotSimulator::Options options = SerialLinkRig::robotOptions(8, (quint32(major) << 24) | 0x0008010A);
        options.splitFrames = fault == QLatin1String("split");
        options.garbage = fault == QLatin1String("garbage");
        QVERIFY(linkUp(options));
        QByteArray contents(size, '\0');
        for (int i = 0; i < size; ++i)
            contents[i] = char((i * 7) & 0xFF);
        link()->sendFile(writeFile("program.bin", contents), 4, "program", progress);
        QTRY_VERIFY_WITH_TIMEOUT(!events().isEmpty() && events().last().startsWith("file"), kWait);

        QStringList expected;
        for (int i = 0; progress && i < frameSizes.size(); ++i)
            expected << QStringLiteral("progress %1 %2").arg(i).arg(frameSizes.size() - 1);
        expected << "file ok";
        QCOMPARE(events(), expected);
        QCOMPARE(robot()->files().value("ProgramA"), contents);
        QCOMPARE(robot()->receivedWithWord(kRequest), QList<QByteArray>{ConnectorSerialport::fileRequestFrame(8, 4, contents)});
        QCOMPARE(sizesOf(robot()->receivedWithWord(kPackage)), frameSizes);
        QCOMPARE(m_rig->received(kFinished), 1);
        QVERIFY(heartbeatResumes());
    }

    // Files above the limit of their project type are refused before anything is sent; files of
    // type 3 are not checked.
    void sizeLimits_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("robotType");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("refused");
        QTest::newRow("type 8, 70000 bytes") << 8 << 8 << 4 << 70000 << true;
        QTest::newRow("type 8, 70000 bytes of file type 3") << 8 << 8 << 3 << 70000 << false;
        QTest::newRow("type 75, at the limit") << 75 << 8 << 4 << 69632 << false;
        QTest::newRow("type 73, a byte above") << 73 << 8 << 4 << 69633 << true;
        QTest::newRow("type 43, at the limit") << 43 << 43 << 4 << 10240 << false;
        QTest::newRow("type 43, a byte above") << 43 << 43 << 4 << 10241 << true;
        QTest::newRow("type 44, file type 11") << 44 << 44 << 11 << 10241 << true;
        QTest::newRow("type 27, no limit") << 27 << 27 << 4 << 70000 << false;
    }
    void sizeLimits()
    {
        QFETCH(int, projectType);
        QFETCH(int, robotType);
        QFETCH(int, fileType);
        QFETCH(int, size);
        QFETCH(bool, refused);
        QVERIFY(linkUp(projectType, robotType));
        robot()->options().silence = RobotSimulator::SilentFileReplies;
        link()->sendFile(writeFile("big.bin", QByteArray(size, 'x')), fileType, "big", false);
        if (refused) {
            QCOMPARE(events(), QStringList{"file 1 下载文件过大,机器人可能不执行!"});
            QVERIFY(heartbeatResumes());
            QCOMPARE(m_rig->received(kRequest), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->received(kRequest), 1, kWait);
            QCOMPARE(events(), QStringList{});
        }
    }

    // Unanswered requests and packages are sent again when their wait runs out (500 ms as
    // shipped), rejected packages at once, up to their limits; only the reply to the request or
    // package ends its wait. However the transfer ends, the heartbeat resumes. Where the robot
    // answers the last package sent, its wait is longer than the answer takes on a busy machine.
    void retries_data()
    {
        QTest::addColumn<int>("silence");
        QTest::addColumn<int>("ignorePackages");
        QTest::addColumn<int>("rejectPackages");
        QTest::addColumn<int>("requestWaitMs");
        QTest::addColumn<int>("packageWaitMs");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("packageSends");
        const int silent = RobotSimulator::SilentFileReplies;
        QTest::newRow("request unanswered, other replies come")
            << silent << 0 << 0 << kRequestWaitMs << kBeyondReach << "file 1 请求失败" << 11 << 0;
        QTest::newRow("package unanswered 10 times")
            << 0 << 10 << 0 << kBeyondReach << kAnsweredPackageWaitMs << "file ok" << 1 << 11;
        QTest::newRow("package unanswered 11 times")
            << 0 << 11 << 0 << kBeyondReach << kPackageWaitMs << "file 1 发送文件失败" << 1 << 11;
        QTest::newRow("six rejections") << 0 << 0 << 6 << kBeyondReach << kBeyondReach << "file ok" << 1 << 7;
        QTest::newRow("seven rejections")
            << 0 << 0 << 7 << kBeyondReach << kBeyondReach << "file 1 发送文件失败" << 1 << 7;
    }
    void retries()
    {
        QFETCH(int, silence);
        QFETCH(int, ignorePackages);
        QFETCH(int, rejectPackages);
        QFETCH(int, requestWaitMs);
        QFETCH(int, packageWaitMs);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        QFETCH(int, packageSends);
        QVERIFY(linkUp(8, 8, requestWaitMs, packageWaitMs));
        robot()->options().silence = silence;
        robot()->options().ignorePackages = ignorePackages;
        robot()->options().rejectPackages = rejectPackages;
        // Each request is followed by frames that answer something else.
        connect(robot(), &RobotSimulator::frameReceived, link(), [this](const QString&, const QByteArray& frame) {
            if (frame.at(5) == 0x01 && frame.at(6) == 0x01) {
                robot()->sendHeartbeat();
                robot()->sendFrame(0xF126, QByteArray::fromHex("01000302"));
            }
        });
        const QByteArray contents(100, 'c');
        link()->sendFile(writeFile("small.bin", contents), 4, "small", false);
        QTRY_VERIFY_WITH_TIMEOUT(!events().filter(QRegularExpression("^file")).isEmpty(), kWait);
        QCOMPARE(events().filter(QRegularExpression("^file")), QStringList{outcome});
        QCOMPARE(m_rig->received(kRequest), requests);
        QCOMPARE(m_rig->received(kPackage), packageSends);
        if (outcome == QLatin1String("file ok"))
            QCOMPARE(robot()->files().value("ProgramA"), contents);
        QVERIFY(heartbeatResumes());
        QVERIFY(link()->m_bConnected);
    }

    void cancelResumesTheHeartbeat_data()
    {
        QTest::addColumn<bool>("fromAReport");
        QTest::newRow("waiting for the go-ahead") << false;
        QTest::newRow("from the first package's report") << true;
    }
    // Cancel ends a transfer at once, nothing reported, whether it waits for the go-ahead or
    // reports a package: the heartbeat, paused for the transfer, comes back, its request reaching
    // the robot after all the link wrote before it. Nothing more of the file went, and the robot
    // stores nothing. The watchdog is beyond reach: only the heartbeat's own requests show it.
    void cancelResumesTheHeartbeat()
    {
        QFETCH(bool, fromAReport);
        QVERIFY(linkUp());
        bool cancelled = false;
        if (fromAReport) {
            connect(link(), &Net::Connector::onsigSendFileDataPackageProgress, link(), [this, &cancelled] {
                if (!std::exchange(cancelled, true))
                    link()->cancel();
            });
        } else {
            robot()->options().silence = RobotSimulator::SilentFileReplies;
        }
        link()->sendFile(writeFile("cancelled.bin", QuorinTest::patternBytes(2500)), 4, "cancelled", fromAReport);
        if (!fromAReport) {
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->received(kRequest), 1, kWait);
            link()->cancel();
            cancelled = true;
        }
        QTRY_VERIFY_WITH_TIMEOUT(cancelled, kWait);
        QCOMPARE(link()->transferStage(), Net::Connector::NoTransfer);
        QVERIFY(!link()->transferWaiting());
        QVERIFY(heartbeatResumes());
        QCOMPARE(m_rig->received(kRequest), 1);
        QCOMPARE(m_rig->received(kPackage), fromAReport ? 1 : 0);
        QCOMPARE(m_rig->received(kFinished), 0);
        QVERIFY(robot()->files().isEmpty());
        QCOMPARE(events().filter(QRegularExpression("^file|^link")), QStringList{});
    }

    // A rejection, an acknowledgement and a rejection again, in one read, are handled in that
    // order: the first package goes again, the second goes, and the second goes again.
    void framesOfOneReadInTheirOrder()
    {
        QVERIFY(linkUp());
        // The robot answers the request, then nothing more by itself.
        connect(robot(), &RobotSimulator::frameReceived, link(), [this](const QString&, const QByteArray& frame) {
            if (RobotSimulator::Received{QString(), frame}.word() == kPackage)
                robot()->options().silence |= RobotSimulator::SilentFileReplies;
        });
        link()->sendFile(writeFile("ordered.bin", QuorinTest::patternBytes(300)), 4, "ordered", false);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->received(kPackage), 1, kWait);
        const QList<QByteArray> first = robot()->receivedWithWord(kPackage);
        const auto reply = [this](quint16 word) {
            return RobotSimulator::frame(quint8(robot()->options().robotType), word, QByteArray());
        };
        robot()->sendRaw(reply(0xA002) + reply(0xA004) + reply(0xA002));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->received(kPackage), 4, kWait);
        const QList<QByteArray> sent = robot()->receivedWithWord(kPackage);
        QCOMPARE(sent.at(1), first.at(0));
        QVERIFY(sent.at(2) != first.at(0));
        QCOMPARE(sent.at(3), sent.at(2));
        QCOMPARE(events(), QStringList{});
    }

    // A slow robot, within the waits as shipped: the go-ahead and each acknowledgement come a
    // fifth of their wait late, and the confirmation three package waits after the finished frame
    // (well within its own wait). The go-ahead ends the request's wait and each acknowledgement,
    // the last one too, its package's: nothing is sent twice while the transfer goes on.
    void slowRobotGetsEachFrameOnce()
    {
        setProjectType(8);
        RobotSimulator::Options options = SerialLinkRig::robotOptions(8, 0x0308010A);
        options.fileReplyDelayMs = qMin(kRequestWaitMs, kPackageWaitMs) / 5;
        options.fileConfirmationDelayMs = 3 * kPackageWaitMs;
        QVERIFY(options.fileConfirmationDelayMs < kConfirmationWaitMs / 2);
        QVERIFY(linkUp(options, kRequestWaitMs, kPackageWaitMs, kConfirmationWaitMs));
        QByteArray contents(300, '\0');
        for (int i = 0; i < contents.size(); ++i)
            contents[i] = char(i & 0xFF);
        link()->sendFile(writeFile("slow.bin", contents), 4, "slow", true);
        QTRY_VERIFY_WITH_TIMEOUT(!events().filter(QRegularExpression("^file")).isEmpty(), kWait);
        // Frames written before the heartbeat's next request reach the robot before it.
        QVERIFY(heartbeatResumes());
        QCOMPARE(robot()->receivedWithWord(kRequest), QList<QByteArray>{ConnectorSerialport::fileRequestFrame(8, 4, contents)});
        QCOMPARE(sizesOf(robot()->receivedWithWord(kPackage)), (QList<int>{128, 128, 80}));
        QCOMPARE(events(), (QStringList{"progress 0 2", "progress 1 2", "progress 2 2", "file ok"}));
        QCOMPARE(m_rig->received(kFinished), 1);
        QCOMPARE(robot()->files().value("ProgramA"), contents);
    }

    // The robot's acknowledgement of the last package comes in two pieces, the second only once
    // the package's wait has run out and the package has gone again, as it should. The finished
    // frame follows the acknowledgement, and the robot, holding that package twice, rejects the
    // file: the rejection ends the transfer as failed at once, no wait of it runs on, and the
    // heartbeat resumes.
    void rejectionOfTheFinishedFrame()
    {
        setProjectType(8);
        QVERIFY(linkUp(SerialLinkRig::robotOptions(8, 0x0308010A), kBeyondReach, kAnsweredPackageWaitMs,
                       kConfirmationWaitMs));
        const QByteArray acknowledgement = RobotSimulator::frame(8, 0xA004, QByteArray());
        // Three packages: the robot answers the first two, and the third by the test's hand.
        connect(robot(), &RobotSimulator::frameReceived, link(), [this, &acknowledgement](const QString&, const QByteArray& frame) {
            const quint16 word = RobotSimulator::Received{QString(), frame}.word();
            if (word == kPackage && m_rig->received(kPackage) == 3) {
                robot()->options().silence |= RobotSimulator::SilentFileReplies;
                robot()->sendRaw(acknowledgement.left(5));
            } else if (word == kPackage && m_rig->received(kPackage) == 4) {
                robot()->sendRaw(acknowledgement.mid(5));
            } else if (word == kFinished) {
                robot()->options().silence = 0;
            }
        });
        link()->sendFile(writeFile("doubled.bin", QuorinTest::patternBytes(300)), 4, "doubled", false);
        QTRY_VERIFY_WITH_TIMEOUT(!events().filter(QRegularExpression("^file")).isEmpty(), kWait);
        QCOMPARE(events(), QStringList{"file 1 发送文件失败"});
        QCOMPARE(link()->transferStage(), Net::Connector::NoTransfer);
        QVERIFY(!link()->transferWaiting());
        const QList<QByteArray> packages = robot()->receivedWithWord(kPackage);
        QCOMPARE(packages.size(), 4);
        QCOMPARE(packages.at(3), packages.at(2));
        QCOMPARE(m_rig->received(kFinished), 1);
        QVERIFY(robot()->files().isEmpty());
        QVERIFY(heartbeatResumes());
        QCOMPARE(events(), QStringList{"file 1 发送文件失败"});
        QVERIFY(link()->m_bConnected);
    }

    // The other end vanishes while packages go out: the loss is told once, the transfer ends at
    // once with one failure, and nothing runs on against the closed port.
    void portVanishesMidTransfer()
    {
        QVERIFY(linkUp(8, 8, kRequestWaitMs, kPackageWaitMs));
        connect(robot(), &RobotSimulator::frameReceived, link(), [this](const QString&, const QByteArray& frame) {
            if (frame.at(5) == 0x01 && frame.at(6) == 0x03 && m_rig->received(kPackage) == 3)
                m_rig->pty().stop();
        });
        link()->sendFile(writeFile("long.bin", QByteArray(2500, 'l')), 4, "long", false);
        QTRY_COMPARE_WITH_TIMEOUT(events(), (QStringList{"link 1 连接已断开", "file 1 发送文件失败"}), kWait);
        QCOMPARE(m_rig->received(kPackage), 3);
        QVERIFY(!link()->serialPortState());
        // Past the heartbeat's end, four periods on, and the transfer's time-outs.
        QTest::qWait(5 * kHeartbeatMs);
        QCOMPARE(events(), (QStringList{"link 1 连接已断开", "file 1 发送文件失败"}));
    }

    // Size and CRC-32 come from the contents read when the transfer began, in every re-sent
    // request, and those contents are what the robot gets.
    void contentsReadOnce()
    {
        QVERIFY(linkUp(8, 8, kRequestWaitMs));
        robot()->options().silence = RobotSimulator::SilentFileReplies;
        const QByteArray first(300, 'a');
        const QString path = writeFile("changing.bin", first);
        link()->sendFile(path, 4, "changing", false);
        writeFile("changing.bin", QByteArray(500, 'b'));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->received(kRequest), 2, kWait);
        const QByteArray request = ConnectorSerialport::fileRequestFrame(8, 4, first);
        QCOMPARE(robot()->receivedWithWord(kRequest), (QList<QByteArray>{request, request}));
        robot()->options().silence = 0;
        QTRY_COMPARE_WITH_TIMEOUT(events(), QStringList{"file ok"}, kWait);
        QCOMPARE(robot()->files().value("ProgramA"), first);
    }

    // A file that cannot be read fails at once, and the terminal names it on one line, its line
    // breaks spelled out; another user's file is refused naming whose it is ({path} the file); an
    // empty file is announced and finished.
    void unreadableOrEmptyFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("requests");
        QTest::newRow("missing") << "missing.bin" << false << QStringList{"file 1 发送文件失败"} << 0;
        QTest::newRow("missing, a break in its name")
            << "missing\r\nforged line.bin" << false << QStringList{"file 1 发送文件失败"} << 0;
        QTest::newRow("empty") << "empty.bin" << true << QStringList{"file ok"} << 1;
        // Not the program's own: a file in a folder every user may change is not read.
        QTest::newRow("in a folder open to all") << "open/program.bin" << true << QStringList{"file 1 发送文件失败"} << 0;
        QTest::newRow("another user's") << "theirs.bin" << true
                                        << QStringList{"file 1 无法读取文件：{path}\n它属于用户 nobody，不是你的。"} << 0;
    }
    void unreadableOrEmptyFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(QStringList, expected);
        QFETCH(int, requests);
        QVERIFY(linkUp());
        const QString path = exists ? writeFile(name, QByteArray()) : m_dir->filePath(name);
        const bool open = name.startsWith(QLatin1String("open/"));
        if (open)
            QVERIFY(::chmod(QFile::encodeName(m_dir->filePath(QStringLiteral("open"))).constData(), 0777) == 0);
        const bool theirs = name.startsWith(QLatin1String("theirs"));
        if (theirs && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        if (theirs)
            QVERIFY(::chown(QFile::encodeName(path).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        expected.replaceInStrings(QStringLiteral("{path}"), path);
        MessageCapture terminal;
        link()->sendFile(path, 4, "empty", false);
        QTRY_COMPARE_WITH_TIMEOUT(events(), expected, kWait);
        QVERIFY(heartbeatResumes());
        QCOMPARE(m_rig->received(kRequest), requests);
        QCOMPARE(m_rig->received(kPackage), 0);
        if (exists && !open && !theirs) {
            QCOMPARE(robot()->receivedWithWord(kRequest).value(0).mid(13, 8), QByteArray(8, '\0'));
            QCOMPARE(m_rig->received(kFinished), 1);
            QVERIFY(robot()->files().contains("ProgramA"));
        } else {
            const QStringList said = terminal.messages().filter(QStringLiteral("Cannot read file"));
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.first().contains(QString(path).replace(QLatin1Char('\r'), QStringLiteral("\\u000d"))
                                               .replace(QLatin1Char('\n'), QStringLiteral("\\u000a")))
                         && !said.first().contains(QLatin1Char('\n')) && !said.first().contains(QLatin1Char('\r')),
                     qPrintable(said.first()));
        }
    }
};

QUORIN_TEST_MAIN(TestConnectorSerialTransfer)
#include "tst_connectorserialtransfer.moc"
