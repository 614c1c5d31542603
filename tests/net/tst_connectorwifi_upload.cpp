// Uploads over the Wi-Fi link through the facade, to the simulated robot: packages with their
// progress and the robot's size and CRC check, rejections and their limit, cancelling, files that
// cannot be read or are empty; and the whole link against the standalone simulator.
#include "TestSupport.h"

#include "ConnectorTestSupport.h"
#include "LinkTestSupport.h"
#include "RobotSimulator.h"
#include "core/CommonHelper.h"
#include "net/ConnectorInstance.h"
#include "net/ConnectorWifi.h"
#include "net/Protocol.h"

#include <QDir>
#include <QProcess>

#include <memory>

using Net::ConnectorInstance;
using QuorinTest::countReceived;
using QuorinTest::texts;

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint16 kRequest = 0x0101;
constexpr quint16 kData = 0x0103;
constexpr quint16 kFinished = 0x0104;
const QString kSendFailed = QStringLiteral("1 发送文件失败");

ConnectorInstance* facade()
{
    return ConnectorInstance::getInstance();
}

Net::Attribute_t hotspot()
{
    Net::Attribute_t attributes;
    attributes.insert(Net::Attribute_t::SSID, QStringLiteral("robot-ap"));
    attributes.insert(Net::Attribute_t::SSID_PWD, QStringLiteral("12345678"));
    return attributes;
}

// Links the facade over Wi-Fi with the settings in force; true once the link is up.
bool linkFacade()
{
    facade()->Create(Net::CONNECT_WIFI, hotspot());
    QSignalSpy up(facade(), &ConnectorInstance::connected);
    facade()->linkToRobot();
    return up.wait(10000);
}

} // namespace

class TestConnectorWifiUpload : public QObject
{
    Q_OBJECT
private:
    Net::LinkSettings m_runSettings;
    std::unique_ptr<RobotSimulator> m_sim;
    QTemporaryDir m_dir;

    // A simulated robot, the facade linked to it; no test here is about a time limit.
    RobotSimulator* linkedRobot(RobotSimulator::Options options)
    {
        m_sim = std::make_unique<RobotSimulator>(options);
        QString error;
        if (!m_sim->start(&error)) {
            qWarning() << "simulator:" << error;
            return nullptr;
        }
        Net::LinkSettings settings = QuorinTest::linkSettingsFor(*m_sim);
        QuorinTest::putLimitsBeyondReach(&settings);
        Net::LinkSettings::setCurrent(settings);
        return linkFacade() ? m_sim.get() : nullptr;
    }
    RobotSimulator* linkedRobot() { return linkedRobot(QuorinTest::simulatorOptions(RobotSimulator::Wifi)); }

    QString writeLocal(const QString& name, const QByteArray& contents)
    {
        const QString path = m_dir.filePath(name);
        return QuorinTest::writeFile(path, contents) ? path : QString();
    }

    // Starts the standalone simulator on free ports with the switches given; the settings file it
    // writes for the editor, or an empty text when it did not start.
    QString startStandalone(QProcess& sim, const QString& program, const QStringList& switches)
    {
        const QString settingsPath = m_dir.filePath(QStringLiteral("sim-settings.json"));
        QFile::remove(settingsPath);
        sim.setProcessChannelMode(QProcess::ForwardedChannels);
        sim.start(program, QStringList{"--link", "wifi", "--discovery-port", "0", "--udp-port", "0", "--command-port", "0",
                                       "--file-port", "0", "--pc-udp-port", QString::number(QuorinTest::udpPortToBind()),
                                       "--settings-out", settingsPath}
                               + switches);
        const bool written = sim.waitForStarted(10000)
                             && QTest::qWaitFor([&] { return QuorinTest::fileContents(settingsPath).endsWith('\n'); }, 10000);
        return written ? settingsPath : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(Net::LinkSettings::current(&m_runSettings, &error), qPrintable(error));
        CommonHelper::getInstance()->setProjectType(27);
    }
    void cleanup()
    {
        facade()->cancel();
        facade()->unlink();
        m_sim.reset();
        Net::LinkSettings::setCurrent(m_runSettings);
    }

    // One megabyte in 65 packages, progress for each, accepted by the robot's size and CRC check.
    void oneMegabyte()
    {
        RobotSimulator* sim = linkedRobot();
        QVERIFY(sim);
        const QByteArray contents = QuorinTest::patternBytes(1024 * 1024);
        const QString path = writeLocal(QStringLiteral("big.bin"), contents);
        QSignalSpy progress(facade(), &ConnectorInstance::sigSendFileDataPackageProgress);
        QSignalSpy done(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy failed(facade(), &ConnectorInstance::sendFileErrorMessage);
        facade()->sendFile(path, 4, QStringLiteral("ProgramA"), true);
        QVERIFY(done.wait(30000));
        QVERIFY(failed.isEmpty());
        const int packages = (contents.size() + 16371) / 16372;
        QCOMPARE(packages, 65);
        QCOMPARE(progress.count(), packages);
        for (int i = 0; i < packages; ++i) {
            QCOMPARE(progress.at(i).at(0).toLongLong(), qint64(i));
            QCOMPARE(progress.at(i).at(1).toLongLong(), qint64(packages - 1));
        }
        QCOMPARE(sim->files().value(QStringLiteral("ProgramA")), contents);
        QCOMPARE(countReceived(*sim, "file", kData), packages);
        QCOMPARE(sim->receivedWithWord(kData).first().size(), Net::TcpConnector::PackageFrameSize);
        QCOMPARE(countReceived(*sim, "file", kFinished), 1);
        QVERIFY(facade()->isIdle());
    }

    void rejections_data()
    {
        QTest::addColumn<int>("rejected");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("six rejections, then the go-ahead") << 6 << true;
        QTest::newRow("the seventh rejection ends it") << 7 << false;
    }
    // Each rejection asks again, up to seven requests in all.
    void rejections()
    {
        QFETCH(int, rejected);
        QFETCH(bool, accepted);
        RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
        options.rejectRequests = rejected;
        RobotSimulator* sim = linkedRobot(options);
        QVERIFY(sim);
        const QByteArray contents = QuorinTest::patternBytes(40000);
        QSignalSpy done(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy failed(facade(), &ConnectorInstance::sendFileErrorMessage);
        facade()->sendFile(writeLocal(QStringLiteral("program.bin"), contents), 4, QStringLiteral("ProgramA"), false);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() + failed.count() > 0, 10000);
        QCOMPARE(done.count(), accepted ? 1 : 0);
        QCOMPARE(texts(failed), accepted ? QStringList{} : QStringList{kSendFailed});
        QCOMPARE(countReceived(*sim, "file", kRequest), 7);
        QCOMPARE(countReceived(*sim, "file", kData), accepted ? 3 : 0);
        QCOMPARE(sim->files().value(QStringLiteral("ProgramA")), accepted ? contents : QByteArray());
    }

    // Cancelled after the first package, with the next one planned: nothing more of it goes, and
    // no result. The next upload runs whole.
    void cancel()
    {
        RobotSimulator* sim = linkedRobot();
        QVERIFY(sim);
        QSignalSpy done(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy failed(facade(), &ConnectorInstance::sendFileErrorMessage);
        QSignalSpy progress(facade(), &ConnectorInstance::sigSendFileDataPackageProgress);
        QMetaObject::Connection once = connect(facade(), &ConnectorInstance::sigSendFileDataPackageProgress, this,
                                               [&once] {
                                                   disconnect(once);
                                                   facade()->cancel();
                                               });
        facade()->sendFile(writeLocal(QStringLiteral("big.bin"), QuorinTest::patternBytes(200000)), 4,
                           QStringLiteral("big"), true);
        QTRY_COMPARE_WITH_TIMEOUT(countReceived(*sim, "file", kData), 1, 10000);
        QCOMPARE(progress.count(), 1);

        const QByteArray small = QuorinTest::patternBytes(300);
        facade()->sendFile(writeLocal(QStringLiteral("small.bin"), small), 4, QStringLiteral("small"), true);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.count(), 1);
        QVERIFY(failed.isEmpty());
        QCOMPARE(progress.count(), 2);
        QVERIFY(!sim->files().contains(QStringLiteral("big")));
        QCOMPARE(sim->files().value(QStringLiteral("small")), small);
        // One package of the cancelled file, one of the next.
        QCOMPARE(countReceived(*sim, "file", kData), 2);
        QCOMPARE(countReceived(*sim, "file", kFinished), 1);
    }

    // A file that cannot be read fails before any request, and so does one in a folder that every
    // user may change, which is no file of the program's own, and one that another user owns or
    // may write, whose refusal says so; an empty file is complete at once.
    void unreadableAndEmptyFiles()
    {
        RobotSimulator* sim = linkedRobot();
        QVERIFY(sim);
        QSignalSpy done(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy failed(facade(), &ConnectorInstance::sendFileErrorMessage);
        const QString missing = m_dir.filePath(QStringLiteral("no-such-file.bin"));
        facade()->sendFile(missing, 4, QStringLiteral("missing"), true);
        QCOMPARE(texts(failed), QStringList{QStringLiteral("1 无法读取文件：%1").arg(QDir::toNativeSeparators(missing))});
        QVERIFY(facade()->isIdle());
        facade()->sendFile(m_dir.path(), 4, QStringLiteral("folder"), true);
        QCOMPARE(failed.count(), 2);
        const QString open = writeLocal(QStringLiteral("open/program.bin"), "a program");
        QVERIFY(::chmod(QFile::encodeName(m_dir.filePath(QStringLiteral("open"))).constData(), 0777) == 0);
        facade()->sendFile(open, 4, QStringLiteral("open"), true);
        QCOMPARE(failed.count(), 3);
        QCOMPARE(texts(failed).last(), QStringLiteral("1 无法读取文件：%1").arg(QDir::toNativeSeparators(open)));
        if (::geteuid() == 0) {
            const QString theirs = writeLocal(QStringLiteral("theirs.bin"), "their program");
            QVERIFY(::chown(QFile::encodeName(theirs).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
            const QString writable = writeLocal(QStringLiteral("writable.bin"), "a program");
            QVERIFY(::chmod(QFile::encodeName(writable).constData(), 0666) == 0);
            facade()->sendFile(theirs, 4, QStringLiteral("theirs"), true);
            facade()->sendFile(writable, 4, QStringLiteral("writable"), true);
            QCOMPARE(texts(failed).mid(3),
                     (QStringList{QStringLiteral("1 无法读取文件：%1\n它属于用户 nobody，不是你的。").arg(theirs),
                                  QStringLiteral("1 无法读取文件：%1\n其他用户可以更改它。").arg(writable)}));
        }
        QVERIFY(QuorinTest::wordsReceived(*sim, "file").isEmpty());
        const int refused = failed.count();

        QSignalSpy progress(facade(), &ConnectorInstance::sigSendFileDataPackageProgress);
        facade()->sendFile(writeLocal(QStringLiteral("empty.bin"), QByteArray()), 4, QStringLiteral("empty"), true);
        QVERIFY(done.wait(10000));
        QCOMPARE(failed.count(), refused);
        QVERIFY(progress.isEmpty());
        QCOMPARE(sim->files().value(QStringLiteral("empty"), "absent"), QByteArray());
        QCOMPARE(QuorinTest::wordsReceived(*sim, "file"), (QList<quint16>{kRequest, kFinished}));
    }

    // The standalone simulator and the link settings file: the link comes up, a program arrives
    // whole in the robot's folder, and the link is reported lost when the simulator stops.
    void standaloneSimulator()
    {
        const QString program = qEnvironmentVariable("QUORIN_ROBOT_SIM");
        if (program.isEmpty())
            QSKIP("QUORIN_ROBOT_SIM is not set (run through ctest)");
        const QString robotFolder = m_dir.filePath(QStringLiteral("robot-files"));
        QProcess sim;
        const QString settingsPath = startStandalone(sim, program, {"--files", robotFolder});
        QVERIFY(!settingsPath.isEmpty());

        const QByteArray previous = qgetenv(Net::LinkSettings::EnvironmentVariable);
        qputenv(Net::LinkSettings::EnvironmentVariable, QFile::encodeName(settingsPath));
        Net::LinkSettings::resetCurrent();
        const bool up = linkFacade();
        qputenv(Net::LinkSettings::EnvironmentVariable, previous);
        QVERIFY(up);

        QSignalSpy done(facade(), &ConnectorInstance::sendFileSuccess);
        const QByteArray contents = QuorinTest::patternBytes(50000);
        facade()->sendFile(writeLocal(QStringLiteral("ProgramA.bin"), contents), 4, QStringLiteral("ProgramA"), false);
        QVERIFY(done.wait(10000));
        QCOMPARE(QuorinTest::fileContents(QDir(robotFolder).filePath(QStringLiteral("ProgramA"))), contents);

        QSignalSpy errors(facade(), &ConnectorInstance::connectErrorMessage);
        sim.terminate();
        QVERIFY(sim.waitForFinished(10000));
        QVERIFY(errors.wait(15000));
        QCOMPARE(texts(errors), QStringList{QStringLiteral("1 连接已断开")});
        QVERIFY(!facade()->getConnector()->m_bConnected);
    }

    void standaloneSimulatorRepeatsRejections_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("together") << "together";
        QTest::newRow("apart") << "apart";
        QTest::newRow("late") << "late";
    }
    // The standalone simulator says each rejection twice when asked: two rejected requests are
    // asked for again once each, and the file arrives. The robot runs apart, so its copy and its
    // next answer may come in two reads: only that answer tells the copy, the link's waits beyond
    // reach (a second rejection said once would be waited on for good).
    void standaloneSimulatorRepeatsRejections()
    {
        QFETCH(QString, when);
        const QString program = qEnvironmentVariable("QUORIN_ROBOT_SIM");
        if (program.isEmpty())
            QSKIP("QUORIN_ROBOT_SIM is not set (run through ctest)");
        const QString logPath = m_dir.filePath(QStringLiteral("repeats-%1.jsonl").arg(when));
        QProcess sim;
        const QString settingsPath =
            startStandalone(sim, program, {"--reject-requests", "2", "--repeat-rejections", when, "--log", logPath});
        QVERIFY(!settingsPath.isEmpty());
        Net::LinkSettings settings;
        QString error;
        QVERIFY2(Net::LinkSettings::fromFile(settingsPath, &settings, &error), qPrintable(error));
        QuorinTest::putLimitsBeyondReach(&settings);
        settings.rejectionRepeatWaitMs = QuorinTest::BeyondReachMs;
        Net::LinkSettings::setCurrent(settings);
        QVERIFY(linkFacade());
        QSignalSpy done(facade(), &ConnectorInstance::sendFileSuccess);
        QSignalSpy failed(facade(), &ConnectorInstance::sendFileErrorMessage);
        facade()->sendFile(writeLocal(QStringLiteral("ProgramA.bin"), QuorinTest::patternBytes(500)), 4,
                           QStringLiteral("ProgramA"), false);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() + failed.count() > 0, 10000);
        QCOMPARE(done.count(), 1);
        QVERIFY(failed.isEmpty());
        const QByteArray log = QuorinTest::fileContents(logPath);
        QCOMPARE(log.count("\"word\":\"0x0101\""), 3);
        QCOMPARE(log.count("\"event\":\"rejected\""), 2);
        facade()->unlink();
        sim.terminate();
        QVERIFY(sim.waitForFinished(10000));
    }

    // An unknown way of repeating rejections is refused.
    void standaloneSimulatorRefusesAnUnknownRepeat()
    {
        const QString program = qEnvironmentVariable("QUORIN_ROBOT_SIM");
        if (program.isEmpty())
            QSKIP("QUORIN_ROBOT_SIM is not set (run through ctest)");
        QProcess sim;
        sim.start(program, {"--repeat-rejections", "twice"});
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(sim.readAllStandardError().contains("--repeat-rejections"));
    }
};

QUORIN_TEST_MAIN(TestConnectorWifiUpload)
#include "tst_connectorwifi_upload.moc"
