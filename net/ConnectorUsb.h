#pragma once

#include "net/TcpConnector.h"
#include "net/UsbHelper.h"

#include <QMap>

namespace Net {

// The link to a robot whose controller is attached by a USB cable and reached through adb: with
// exactly one device attached, the robot's command and file ports are forwarded to local ports of
// 127.0.0.1, where the command and file sockets connect. The first accepted heartbeat makes the
// link; the watchdog runs from the moment the command socket connects. adb runs without being
// waited for, each call within its time limit of the link settings; dropping the link ends it.
class ConnectorUsb : public TcpConnector
{
    Q_OBJECT
public:
    static constexpr const char* Host = "127.0.0.1";

    ConnectorUsb(Attribute_t attributes, LinkSettings settings, QObject* parent = nullptr);
    ~ConnectorUsb() override;

    void linkToRobot() override;
    // Channels 1 and 3 on the command socket, 2 on the file socket.
    void sendPacket(QByteArray* frame, Net::Channel channel) override;

    // Whether a heartbeat's type byte fits the project type.
    static bool kindFits(int projectType, int kind);
    // Why adb could not start: not there at all, or there and refused for the system's reason.
    static QString adbNotStartedMessage(const QString& p_SystemWords);
    // The package names and version codes of the robot's version list (0xA00A, at least 13
    // bytes), read through the configuration; empty when the text is no such list.
    static QMap<QString, int> versionCodesOf(const QByteArray& frame);

    UsbHelper* usbHelper() const { return m_pUsbHelper; }
    // The listing or a port forward is under way.
    bool settingUp() const;

public slots:
    void onUsbError(int p_Error, int p_UsbDevicesNum);

protected slots:
    void onCommandConnected() override;

private slots:
    void onCommandForwarded(Net::AdbProcess::Outcome outcome);
    void onFileForwarded(Net::AdbProcess::Outcome outcome);

private:
    void initializeHandle();
    quint16 commandPort() const override;
    quint16 filePort() const override;
    void logRecord(const QString& text) const override;
    QString heartbeatLostMessage() const override;

    // Starts one adb port forward; its outcome comes to the slot of its process.
    void portForward(AdbProcess* process, quint16 localPort, quint16 robotPort);
    void commandTCPPortMappings();
    void fileTCPPortMappings();
    // A failed forward is reported and the set-up goes on: false only when the link is gone
    // after the report.
    bool forwarded(AdbProcess* process, AdbProcess::Outcome outcome);

    void broadcastWifiResponseHandle(QByteArray* frame);
    // A refused request is asked for again, a refused package sent again.
    void askAgain() override;
    void heartbeatHandle(QByteArray* frame);
    void saveJsonofVerCode(QByteArray* frame);

    AdbProcess* m_pCommandForward;
    AdbProcess* m_pFileForward;
    UsbHelper* m_pUsbHelper;
    // An accepted heartbeat came since the command socket connected.
    bool m_bHeartbeatSeen = false;
};

} // namespace Net
