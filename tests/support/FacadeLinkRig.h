#pragma once

#include "RobotSimulator.h"
#include "net/Connector.h"
#include "net/LinkSettings.h"

#include <QString>

#include <functional>
#include <memory>

class AdbStandIn;
class QThread;
class SerialLinkRig;
namespace QuorinTest {
class SandboxScope;
}

// A simulated robot and the connection facade linked to it over one of the three links: Wi-Fi on
// loopback, USB through the adb stand-in in a sandbox of its own, or serial over a
// pseudo-terminal pair. The project type is one that the link serves (27, over serial 8). The
// link's timing is short: heartbeat and watchdog within a second, uploads wait 800 ms for the
// robot's answer; a test about only some of its limits puts the others beyond reach (shortOnly).
// Going, it drops the link and restores the settings and the project type.
//
// The Wi-Fi and USB robot may run on a thread of its own (runRobotOnItsOwnThread), so that it goes
// on while a test holds the GUI thread up; it is then reached only through onRobot.
class FacadeLinkRig
{
public:
    static constexpr int HeartbeatMs = 200;
    static constexpr int WatchdogMs = 1000;
    static constexpr int FileReplyTimeoutMs = 800;
    // Beyond the robot's answer to the first discovery pass.
    static constexpr int DiscoveryIntervalMs = 5000;
    // Long enough for every timer of a lost link to have run out.
    static constexpr int SettleMs = 4 * HeartbeatMs + WatchdogMs + FileReplyTimeoutMs + 500;

    explicit FacadeLinkRig(Net::CONNECT_TYPE kind);
    ~FacadeLinkRig();
    FacadeLinkRig(const FacadeLinkRig&) = delete;
    FacadeLinkRig& operator=(const FacadeLinkRig&) = delete;

    // Options of a robot that fits the link and its project type.
    RobotSimulator::Options robotOptions() const;
    // Starts the robot and links the facade to it; false with the reason when the link does not
    // come up.
    bool link(RobotSimulator::Options options, QString* error);
    bool link(QString* error) { return link(robotOptions(), error); }

    // The time limits of the link that a test may be about.
    enum Limit {
        Watchdog = 0x1, // WatchdogMs, on every link
        FileReplies = 0x2, // FileReplyTimeoutMs
        SerialResends = 0x4, // the serial link's waits before a request or package goes again, as shipped
        RejectionRepeats = 0x8, // every link's wait for the robot's answer with a rejection held, as shipped
        // The wait for the robot's answer as shipped: long enough that no stall of a busy machine
        // runs it out before a step the test takes on the robot's word, yet over within a test.
        FileRepliesShipped = 0x10,
    };
    // Before link: only the limits given (a combination of Limit) short, the others beyond reach;
    // over serial the heartbeat is then as shipped unless the watchdog is short.
    void shortOnly(int limits) { m_shortened = limits; }
    // Before link: the robot of the Wi-Fi or USB link gets a thread of its own.
    void runRobotOnItsOwnThread();
    // Runs the function with the robot, on its thread, and waits for it.
    void onRobot(const std::function<void(RobotSimulator&)>& function);

    Net::CONNECT_TYPE kind() const { return m_kind; }
    // Not while the robot runs on its own thread.
    RobotSimulator* robot() const;
    // The channel on which the robot's file replies come.
    QString fileChannel() const;
    // The robot goes away for good: it falls silent on every channel, ends its connections and
    // takes no new one, or the serial cable is pulled.
    void robotGoesAway();
    // Over the serial link, once the link has closed its port: waits until the bytes it wrote
    // before have reached the robot, by writing a frame behind them on the link's end of the line
    // and waiting for it; false when it does not come. Nothing to wait for over the other links.
    bool serialLineDrained();
    // A file of that many bytes in the rig's folder, for uploads.
    QString file(const QString& name, int size) const;

private:
    // Runs the function on the robot's thread (or this one) and waits for it.
    void onRobotThread(const std::function<void()>& function);

    Net::CONNECT_TYPE m_kind;
    int m_shortened = Watchdog | FileReplies | SerialResends | RejectionRepeats;
    Net::LinkSettings m_previousSettings;
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
    std::unique_ptr<AdbStandIn> m_adb;
    std::unique_ptr<SerialLinkRig> m_serial;
    std::unique_ptr<RobotSimulator> m_robot;
    std::unique_ptr<QThread> m_robotThread;
    // Lives on the robot's thread: what runs there is invoked on it.
    std::unique_ptr<QObject> m_robotThreadContext;
};
