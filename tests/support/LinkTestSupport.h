#pragma once

#include "RobotSimulator.h"
#include "net/CByteBuffer.h"
#include "net/LinkSettings.h"

namespace QuorinTest {

// The bytes of a frame a builder made; the frame itself is released.
QByteArray takeFrame(QByteArray* frame);
QByteArray takeFrame(Net::CByteBuffer* frame);

// How many command datagrams (the device commands of a running script) the robot received.
int commandDatagrams(const RobotSimulator& robot);
// The command word of the close-device frames that switch a robot's devices off after a run.
quint16 closeDeviceWord();
// Whether the last command datagrams the robot received are the four close-device frames of the
// general builder, for motors, speaker, LED and display under consecutive session ids, and there
// are exactly four; the reason when they are not.
bool endsSwitchedOff(const RobotSimulator& robot, QString* why);

// A port on 127.0.0.1 (UDP or TCP) that nobody listens on, for addresses that the code under test
// sends to or connects to: bound here to port 0 and kept bound, never read, while the test process
// runs, so that no other socket can take it meanwhile.
quint16 freeUdpPort();
quint16 freeTcpPort();
// A UDP port on 127.0.0.1 free now, for the code under test to bind (the editor's own UDP port),
// which it may release and bind again. Nothing else takes it meanwhile: it lies outside the range
// the system picks from for sockets bound to port 0, and the same number is held here as a TCP
// port while the test process runs, so that no other test process picks it.
quint16 udpPortToBind();

// Loopback discovery target, free ports, no serial search, short discovery passes.
Net::LinkSettings loopbackLinkSettings();
// A time limit that no test reaches, however busy the machine.
constexpr int BeyondReachMs = 600000;
// The links' watchdogs and the waits of an upload (the robot's replies, the serial link's re-sends)
// beyond reach, for a test about none of them; a test about one shortens it afterwards.
void putLimitsBeyondReach(Net::LinkSettings* settings);
// Simulator options for a test: the link, and a free port for the editor's UDP end.
RobotSimulator::Options simulatorOptions(RobotSimulator::Link link);
// The settings that reach a running simulator, over loopback settings.
Net::LinkSettings linkSettingsFor(const RobotSimulator& simulator);

// Run once before anything else: makes the loopback settings the process's own, writes them to a
// file named by QUORIN_LINK_SETTINGS for child processes, and makes any connector with other
// discovery targets fatal.
void installLoopbackLinkSettings(const QString& folder);

} // namespace QuorinTest
