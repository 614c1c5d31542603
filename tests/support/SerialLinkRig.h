#pragma once

#include "PtyPair.h"
#include "RobotSimulator.h"
#include "net/LinkSettings.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace Net {
class Connector;
class ConnectorSerialport;
} // namespace Net

class ConnectorEvents;

// A simulated robot on one end of a pseudo-terminal pair, and the editor's serial link on the
// other end (made, not yet linked), its reports recorded.
class SerialLinkRig
{
public:
    SerialLinkRig();
    ~SerialLinkRig();

    // Options of a serial robot of a type, answering the heartbeat with a controller version.
    static RobotSimulator::Options robotOptions(int type, quint32 version = 0x0408010A, quint16 word = 0xA006);

    // Makes the pair, starts the robot on its end and makes the link with the heartbeat and
    // watchdog given; false with the reason when any of it fails.
    bool start(RobotSimulator::Options options, int heartbeatMs, int watchdogMs, QString* error);
    // The same, and links up; false unless the link comes up.
    bool startLinked(RobotSimulator::Options options, int heartbeatMs, int watchdogMs, QString* error);

    RobotSimulator* robot() const { return m_robot.get(); }
    Net::ConnectorSerialport* link() const { return m_link.get(); }
    ConnectorEvents* events() const { return m_events.get(); }
    PtyPair& pty() { return m_pty; }
    QString folder() const { return m_dir.path(); }

    // Before start: a time limit of the link in place of the one beyond reach.
    void setLimit(int Net::LinkSettings::*limit, int ms);
    // Loopback settings with the editor's end as the serial port, the heartbeat and watchdog given,
    // and the waits of an upload beyond reach unless set.
    Net::LinkSettings settings(int heartbeatMs, int watchdogMs) const;

    // Frames the robot has received: heartbeat requests, and by command word.
    int heartbeatRequests() const;
    int received(quint16 word) const;

private:
    QTemporaryDir m_dir;
    PtyPair m_pty;
    std::unique_ptr<RobotSimulator> m_robot;
    std::unique_ptr<Net::ConnectorSerialport> m_link;
    std::unique_ptr<ConnectorEvents> m_events;
    std::vector<std::pair<int Net::LinkSettings::*, int>> m_limits;
};

// What a connector reports, as lines of text in order: "connected", "compatible true",
// "link 1 <message>", "file ok", "file 1 <message>", "progress <i> <last>", "types <values>",
// "values <values>", "collection <values>".
class ConnectorEvents : public QObject
{
    Q_OBJECT
public:
    explicit ConnectorEvents(Net::Connector* connector);

    QStringList lines;
    // Lines that begin with the prefix.
    QStringList withPrefix(const QString& prefix) const;
};
