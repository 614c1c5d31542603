/*
 * Joins a simulated robot and a serial connector through a pseudo-terminal pair, and writes the
 * connector's signals down as lines of text. start() builds the pair, the robot, the link and the
 * recorder in that order, since each needs what came before. startLinked() then links up and waits
 * for the connection. Limits given to setLimit() are read when start() makes the settings, so
 * later ones do not reach that link.
 */
#include "SerialLinkRig.h"

#include "LinkTestSupport.h"
#include "net/ConnectorSerialport.h"

#include <QSignalSpy>

SerialLinkRig::SerialLinkRig() = default;

// The link goes first: it must not see its port vanish.
SerialLinkRig::~SerialLinkRig()
{
    // The recorder goes before the connector it listens to. The pair and its folder are members
    // and outlive all three, as members are destroyed after this body.
    m_events.reset();
    m_link.reset();
    m_robot.reset();
}

RobotSimulator::Options SerialLinkRig::robotOptions(int type, quint32 version, quint16 word)
{
    RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Serial);
    options.robotType = type;
    options.serialVersion = version;
    options.serialHeartbeatWord = word;
    return options;
}

bool SerialLinkRig::start(RobotSimulator::Options options, int heartbeatMs, int watchdogMs, QString* error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!m_pty.start(m_dir.path(), error))
        return false;
    // The link kind and port of the caller's options are overwritten; the robot's end has a name
    // to give once the pair has started.
    options.link = RobotSimulator::Serial;
    options.serialPort = m_pty.robotEnd();
    m_robot = std::make_unique<RobotSimulator>(options);
    if (!m_robot->start(error))
        return false;
    m_link = std::make_unique<Net::ConnectorSerialport>(Net::Attribute_t(), settings(heartbeatMs, watchdogMs));
    // Recording begins before anything links, so reports made during linkToRobot() are caught.
    m_events = std::make_unique<ConnectorEvents>(m_link.get());
    return true;
}

bool SerialLinkRig::startLinked(RobotSimulator::Options options, int heartbeatMs, int watchdogMs, QString* error)
{
    if (!start(std::move(options), heartbeatMs, watchdogMs, error))
        return false;
    // The spy stands before the call, as the signal may come while linkToRobot() still runs;
    // wait() alone would then wait for a second one.
    QSignalSpy connected(m_link.get(), &Net::Connector::onConnected);
    m_link->linkToRobot();
    if (connected.isEmpty() && !connected.wait(10000)) {
        *error = QStringLiteral("the link did not come up: %1").arg(m_events->lines.join(QStringLiteral("; ")));
        return false;
    }
    return true;
}

void SerialLinkRig::setLimit(int Net::LinkSettings::*limit, int ms)
{
    m_limits.emplace_back(limit, ms);
}

Net::LinkSettings SerialLinkRig::settings(int heartbeatMs, int watchdogMs) const
{
    Net::LinkSettings settings = QuorinTest::loopbackLinkSettings();
    QuorinTest::putLimitsBeyondReach(&settings);
    settings.serialPort = m_pty.appEnd();
    settings.serialHeartbeatMs = heartbeatMs;
    settings.serialWatchdogMs = watchdogMs;
    // Applied last and in order of setting: a limit replaces even the heartbeat or watchdog above,
    // and the later of two values for one limit wins.
    for (const auto& [limit, ms] : m_limits)
        settings.*limit = ms;
    return settings;
}

int SerialLinkRig::heartbeatRequests() const
{
    int count = 0;
    // A frame counts as a heartbeat request when its sixth byte is zero, so each frame must hold
    // at least six bytes. The robot must have been made by start().
    for (const RobotSimulator::Received& item : m_robot->received())
        count += item.frame.at(5) == 0x00 ? 1 : 0;
    return count;
}

int SerialLinkRig::received(quint16 word) const
{
    return m_robot->receivedWithWord(word).size();
}

ConnectorEvents::ConnectorEvents(Net::Connector* connector)
{
    const auto values = [](const QStringList& list) { return list.join(QLatin1Char(' ')); };
    connect(connector, &Net::Connector::onConnected, this, [this] { lines << QStringLiteral("connected"); });
    connect(connector, &Net::Connector::onVersionCompatibleParse, this,
            [this](bool compatible) { lines << QStringLiteral("compatible %1").arg(compatible ? "true" : "false"); });
    connect(connector, &Net::Connector::onConnectErrorMessage, this,
            [this](int id, const QString& message) { lines << QStringLiteral("link %1 %2").arg(id).arg(message); });
    connect(connector, &Net::Connector::onSendFileSuccess, this, [this] { lines << QStringLiteral("file ok"); });
    connect(connector, &Net::Connector::onSendFileErrorMessage, this,
            [this](int id, const QString& message) { lines << QStringLiteral("file %1 %2").arg(id).arg(message); });
    connect(connector, &Net::Connector::onsigSendFileDataPackageProgress, this,
            [this](qint64 package, qint64 last) { lines << QStringLiteral("progress %1 %2").arg(package).arg(last); });
    // Trimming makes an empty list read "types", without a trailing space.
    connect(connector, &Net::Connector::onsendSensorType, this,
            [this, values](const QStringList& list) { lines << (QStringLiteral("types ") + values(list)).trimmed(); });
    connect(connector, &Net::Connector::onsendSensorValue, this,
            [this, values](const QStringList& list) { lines << (QStringLiteral("values ") + values(list)).trimmed(); });
    connect(connector, &Net::Connector::onsendCollectionValue, this, [this, values](const QStringList& list) {
        lines << (QStringLiteral("collection ") + values(list)).trimmed();
    });
}

QStringList ConnectorEvents::withPrefix(const QString& prefix) const
{
    QStringList result;
    for (const QString& line : lines) {
        // The match is on plain text: "file" finds "file ok" as well as "file 1 ...", in the order
        // they came.
        if (line.startsWith(prefix))
            result << line;
    }
    return result;
}
