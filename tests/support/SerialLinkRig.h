#pragma once

#include "PtyPair.h"
#include "RobotSimulator.h"
#include "net/LinkSettings.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace Net {
class Connector;
}

// A simulated robot on one end of a pseudo-terminal pair, and link settings that name the other
// end for the editor's serial link.
class SerialLinkRig
{
public:
    // Makes the pair and starts the robot on its end; false with the reason when either fails.
    bool start(RobotSimulator::Options options, QString* error);
    RobotSimulator* robot() const { return m_robot.get(); }
    PtyPair& pty() { return m_pty; }
    QString folder() const { return m_dir.path(); }

    // Loopback settings with the editor's end as the serial port.
    Net::LinkSettings settings(int heartbeatMs, int watchdogMs) const;

    // Frames the robot has received: heartbeat requests, and by command word.
    int heartbeatRequests() const;
    int received(quint16 word) const;

private:
    QTemporaryDir m_dir;
    PtyPair m_pty;
    std::unique_ptr<RobotSimulator> m_robot;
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
