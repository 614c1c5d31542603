#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Net {

// Where and how often the connectors talk to a robot: its ports, the discovery targets, the serial
// port and the link's timing. Each connector takes a copy when it is made. The process-wide value
// comes from the JSON file named by QUORIN_LINK_SETTINGS when that is set, else the defaults; tests
// replace it with loopback targets and free ports.
struct LinkSettings
{
    quint16 pcUdpPort = 9999; // the editor's UDP port: discovery replies and command datagrams
    quint16 robotDiscoveryPort = 7777;
    quint16 robotUdpPort = 9999;
    quint16 robotCommandPort = 10086;
    quint16 robotFilePort = 8890;
    quint16 usbCommandPort = 1111; // local ends of the adb forwards
    quint16 usbFilePort = 1112;
    // Empty: the broadcast address of each of the machine's IPv4 networks.
    QStringList discoveryTargets;
    // Empty: the first port whose description names the robot's USB-serial adapter.
    QString serialPort;
    int discoveryIntervalMs = 500;
    int wifiWatchdogMs = 10000;
    int usbWatchdogMs = 8000;
    // Longest waits for adb: the device listing and each port forward.
    int usbListingTimeoutMs = 10000;
    int usbForwardTimeoutMs = 30000;
    int serialHeartbeatMs = 2000;
    int serialWatchdogMs = 8000;
    // Longest wait of a file upload for the robot's next answer (every link).
    int fileReplyTimeoutMs = 10000;
    // Waits of the serial link for the answer to its file request and to each package before it
    // sends them again. Not in the file: only tests change them.
    int serialRequestTimeoutMs = 500;
    int serialPackageTimeoutMs = 500;
    // Wait of every link for the robot's answer to what it sent for a rejection, when a further
    // rejection that may repeat the first, or one that may belong to a transfer given up, has
    // come (RejectionFilter): no answer by then, or by the end of the link's own wait for an
    // answer if that comes first, and that rejection was it. Not in the file: only tests change it.
    int rejectionRepeatWaitMs = 500;

    static constexpr const char* EnvironmentVariable = "QUORIN_LINK_SETTINGS";

    // Reads the keys present in a JSON object over the defaults; false with a reason for a text
    // that is no object, a key that is unknown or of the wrong kind, or a value out of range.
    static bool fromJson(const QByteArray& json, LinkSettings* settings, QString* error);
    static bool fromFile(const QString& path, LinkSettings* settings, QString* error);
    QJsonObject toJson() const;

    bool usesDefaultTargets() const { return discoveryTargets.isEmpty(); }
    // Every discovery target lies in 127.0.0.0/8 (and there is at least one).
    bool onlyLoopbackTargets() const;

    // The settings in force. The first call reads the file of QUORIN_LINK_SETTINGS, if it is set;
    // a file that cannot be used gives false and the reason, and is read again at the next call.
    static bool current(LinkSettings* settings, QString* error);
    // Replaces the settings in force (the environment's file is then not read).
    static void setCurrent(const LinkSettings& settings);
    // Forgets a replacement or a file read, so that the next current() starts over.
    static void resetCurrent();

    // While set, making a connector whose discovery targets are not all loopback is fatal: test
    // runs set it so that nothing reaches the machine's networks.
    static void setLoopbackOnly(bool on);
    static bool loopbackOnly();
};

} // namespace Net
