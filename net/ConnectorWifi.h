#pragma once

#include "net/TcpConnector.h"
#include "net/WifiHelper.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>

class QTimer;
class QUdpSocket;

namespace Net {

// The link to a robot on a wireless network. Discovery datagrams go to the broadcast address of
// each of the machine's IPv4 networks (or to the discovery targets of the link settings) in
// passes; the robot's accepted state reply gives its address, and the command connection to it
// makes the link. Device commands travel as datagrams, files over the file connection.
//
// The robot's address comes only from an accepted state reply; once linked, datagrams from other
// senders are ignored.
class ConnectorWifi : public TcpConnector
{
    Q_OBJECT
public:
    // Discovery passes after the first; the time-out follows the last.
    static constexpr int BroadcastRepeats = 10;
    static constexpr int LargestDatagram = 512;

    ConnectorWifi(Attribute_t attributes, LinkSettings settings, QObject* parent = nullptr);
    ~ConnectorWifi() override;

    void linkToRobot() override;
    // Channel 1 as a datagram to the robot, 2 on the file connection, 3 on the command connection.
    void sendPacket(QByteArray* frame, Net::Channel channel) override;

    // The broadcast address of each IPv4 address but the null address and 127.0.0.1, in order:
    // its first three parts and 255.
    static QStringList broadcastAddressesOf(const QList<QHostAddress>& addresses);
    // Whether a robot of the kind (the type byte of its state reply) may serve the project type.
    static bool kindFits(int projectType, int kind);

    const QStringList& broadcastTargets() const { return m_broadcastAddresses; }
    int broadcastCount() const { return m_nBroadcastCount; }
    bool isLinked() const { return m_bLinked; }
    QHostAddress robotAddress() const { return m_robotAddress; }
    QUdpSocket* listeningSocket() const { return m_pUdpSocket; }
    QTimer* broadcastTimer() const { return m_pBroadcastTimer; }

public slots:
    void getBroadcastNetworkList();
    // One discovery pass, then passes on the timer; nothing in the system calls it.
    void startBroadcast();
    void onBroadcastTimer();
    void onBroadcastError();
    void onUdpReadyRead();
    void onUdpDisconnected();
    void onUdpError();

protected:
    void closeConnections() override;

private:
    void initializeHandle();
    // Binds the socket on which the robot's datagrams arrive. A failure is logged, and its reason
    // for the user returned (empty once bound).
    QString bindListeningSocket();
    quint16 commandPort() const override;
    quint16 filePort() const override;
    // Where the link's UDP sockets bind: loopback when every discovery target is loopback.
    QHostAddress localAddress() const;

    // A refused request or package: the file is asked for again.
    void askAgain() override;
    void heartbeatHandle(QByteArray* frame);
    void broadcastWifiResponseHandle(QByteArray* frame);

    QTimer* m_pBroadcastTimer;
    QUdpSocket* m_pBroadcastSocket;
    int m_nBroadcastCount = 0;
    QStringList m_broadcastAddresses;
    bool m_bLinked = false;
    QUdpSocket* m_pUdpSocket;
    WifiHelper m_wifiHelper;
    QHostAddress m_robotAddress;
};

} // namespace Net
