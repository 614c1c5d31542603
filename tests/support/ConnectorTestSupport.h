#pragma once

#include "RobotSimulator.h"
#include "net/Connector.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QStringList>

namespace QuorinTest {

// Each emission of a spy as one text, its arguments joined by blanks ("1 连接超时").
QStringList texts(const QSignalSpy& spy);
// The command words of what the simulated robot received on a channel, in order.
QList<quint16> wordsReceived(const RobotSimulator& simulator, const QString& channel);
// The number of frames with the word that the robot received on a channel.
int countReceived(const RobotSimulator& simulator, const QString& channel, quint16 word);
// Bytes that vary from one to the next, so that a misplaced package shows.
QByteArray patternBytes(int size);
// The robot sends a heartbeat once it has taken a command connection in; true when the link
// answers it (onVersionCompatibleParse).
bool heartbeatAnswered(RobotSimulator& simulator, Net::Connector* link);

} // namespace QuorinTest
