/*
 * Finds the robot on the local network by UDP and then works with it over TCP. linkToRobot makes
 * sure the listening socket is bound, collects the target addresses and sends discovery frames to
 * them on a timer. The robot's state reply comes in on the listening socket and passes through
 * receive to its handler, which stores the address, stops discovery and opens the command
 * connection. Heartbeats then restart the watchdog and are answered, and the file connection is
 * made when one finds it missing. m_bLinked ties these parts together: while it is set, datagrams
 * from other addresses are dropped, and closing the connections or a new discovery clears it.
 */
#include "net/ConnectorWifi.h"

#include "core/CommonHelper.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "net/Protocol.h"

#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace Net {

// Two UDP sockets: one sends discovery from whatever port the system gives (port 0), the other
// listens on the fixed pcUdpPort for the replies.
ConnectorWifi::ConnectorWifi(Attribute_t attributes, LinkSettings settings, QObject* parent)
    : TcpConnector(std::move(attributes), std::move(settings), parent)
    , m_pBroadcastTimer(new QTimer(this))
    , m_pBroadcastSocket(new QUdpSocket(this))
    , m_pUdpSocket(new QUdpSocket(this))
{
    initializeHandle();

    connect(m_pBroadcastSocket, &QUdpSocket::errorOccurred, this, &ConnectorWifi::onBroadcastError);
    if (!m_pBroadcastSocket->bind(localAddress(), 0))
        qCWarning(lcLink) << "discovery socket not bound:" << m_pBroadcastSocket->errorString();
    connect(m_pBroadcastTimer, &QTimer::timeout, this, &ConnectorWifi::onBroadcastTimer);

    // The returned reason is dropped here, as nobody can be connected to the signals of an object
    // under construction. The socket then stays unbound, which makes linkToRobot try again and
    // report the failure.
    bindListeningSocket();
    connect(m_pUdpSocket, &QUdpSocket::readyRead, this, &ConnectorWifi::onUdpReadyRead);
    connect(m_pUdpSocket, &QUdpSocket::disconnected, this, &ConnectorWifi::onUdpDisconnected);
    connect(m_pUdpSocket, &QUdpSocket::errorOccurred, this, &ConnectorWifi::onUdpError);
}

ConnectorWifi::~ConnectorWifi()
{
    m_pBroadcastTimer->stop();
    retire(m_pBroadcastSocket);
    retire(m_pUdpSocket);
}

void ConnectorWifi::initializeHandle()
{
    addHandle(0xA004, this, &ConnectorWifi::heartbeatHandle);
    addHandle(0xA0FF, this, &ConnectorWifi::broadcastWifiResponseHandle);
}

// Returns an empty string when the port is bound, otherwise a text ready to be shown to the user.
QString ConnectorWifi::bindListeningSocket()
{
    const quint16 port = m_settings.pcUdpPort;
    if (m_pUdpSocket->bind(localAddress(), port)) {
        qCDebug(lcLink) << "udpSocket->bind successful " << m_pUdpSocket->localAddress() << port;
        return QString();
    }
    WRITE_LOG(1, QStringLiteral("UDP port %1 not bound, no robot reply can arrive: %2")
                     .arg(port)
                     .arg(m_pUdpSocket->errorString()));
    // Most often another copy of the program holds it, perhaps one of another user.
    if (m_pUdpSocket->error() == QAbstractSocket::AddressInUseError)
        return tr("UDP 端口 %1 已被另一个程序占用（也许是另一位用户正在运行的本程序），收不到机器人的应答").arg(port);
    return tr("无法使用 UDP 端口 %1：%2").arg(port).arg(m_pUdpSocket->errorString());
}

void ConnectorWifi::closeConnections()
{
    // The link is over: no discovery goes on, and no datagram of the robot brings it back.
    m_pBroadcastTimer->stop();
    // Must be cleared along with the socket, or the sender filter in onUdpReadyRead would keep the
    // next discovery tied to the old robot.
    m_bLinked = false;
    abortSocket(m_pUdpSocket);
    TcpConnector::closeConnections();
}

// The robot's own port: nothing is forwarded here, unlike on the USB link.
quint16 ConnectorWifi::commandPort() const
{
    return m_settings.robotCommandPort;
}

quint16 ConnectorWifi::filePort() const
{
    return m_settings.robotFilePort;
}

// With loopback targets only, the sockets are bound to loopback and take no datagrams from the
// network. Otherwise they listen on each IPv4 interface, matching the IPv4 targets of discovery.
QHostAddress ConnectorWifi::localAddress() const
{
    return m_settings.onlyLoopbackTargets() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
}

// Discovery --------------------------------------------------------------------------------------

QStringList ConnectorWifi::broadcastAddressesOf(const QList<QHostAddress>& addresses)
{
    QStringList targets;
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isNull()
            || address == QHostAddress(QHostAddress::LocalHost))
            continue;
        // Replaces the last number whatever the netmask of the interface: an address ending in
        // 5.23 gives a target ending in 5.255. Two addresses that share their first three numbers
        // give the same target twice.
        const QStringList parts = address.toString().split(QLatin1Char('.'));
        targets << parts.mid(0, 3).join(QLatin1Char('.')) + QStringLiteral(".255");
    }
    return targets;
}

void ConnectorWifi::getBroadcastNetworkList()
{
    // Read anew for each linkToRobot, so a network joined since the last attempt is included.
    // Configured targets are taken as they are.
    m_broadcastAddresses = m_settings.usesDefaultTargets() ? broadcastAddressesOf(QNetworkInterface::allAddresses())
                                                           : m_settings.discoveryTargets;
    for (const QString& target : qAsConst(m_broadcastAddresses))
        qCDebug(lcLink) << "targetip <<" << target;
}

void ConnectorWifi::linkToRobot()
{
    m_bLinkEnded = false;
    m_bConnected = false;
    m_nCoreboxVersion = 0;
    // The socket is unbound when the constructor could not get the port, or after closeConnections
    // has aborted it.
    if (m_pUdpSocket->state() != QAbstractSocket::BoundState) {
        // No robot's answer could arrive: discovery would only run into its time-out.
        const QString reason = bindListeningSocket();
        if (!reason.isEmpty()) {
            emit onConnectErrorMessage(1, reason);
            return;
        }
    }
    getBroadcastNetworkList();
    startBroadcast();
}

void ConnectorWifi::startBroadcast()
{
    // The timer runs before the first pass, so that a last pass can stop it.
    m_bLinked = false;
    m_pBroadcastTimer->start(m_settings.discoveryIntervalMs);
    // The first pass goes out at once instead of after a whole interval.
    onBroadcastTimer();
}

void ConnectorWifi::onBroadcastTimer()
{
    // The frame comes as a heap object that the caller has to delete. One frame serves all targets
    // of the pass.
    const std::unique_ptr<QByteArray> frame(
        Protocol::boardcast(m_attribute.value(Attribute_t::SSID), m_attribute.value(Attribute_t::SSID_PWD)));
    for (const QString& target : qAsConst(m_broadcastAddresses)) {
        const qint64 written = m_pBroadcastSocket->writeDatagram(*frame, QHostAddress(target), m_settings.robotDiscoveryPort);
        qCDebug(lcLinkTrace) << "ret = " << written << "winudpbroadcastdata.size() = " << frame->size() << target;
    }
    // The count is tested after sending, so counting from 0 a limit of 3 means four passes: three
    // that raise the count and a fourth that ends discovery.
    if (m_nBroadcastCount < BroadcastRepeats) {
        ++m_nBroadcastCount;
        return;
    }
    // Stopped before the signal: a receiver may call linkToRobot from it, and a stop afterwards
    // would end the discovery just begun.
    m_pBroadcastTimer->stop();
    m_bConnected = false;
    qCDebug(lcLink) << "no robot answered" << m_nBroadcastCount + 1 << "discovery passes";
    emit onConnectErrorMessage(1, tr("连接超时"));
}

void ConnectorWifi::onBroadcastError()
{
    qCDebug(lcLink) << "discovery socket:" << m_pBroadcastSocket->errorString();
}

// Datagrams --------------------------------------------------------------------------------------

void ConnectorWifi::onUdpReadyRead()
{
    // The datagrams are collected first and handed on together after the loop, because a handler
    // may abort this socket, as the state reply of an unfit robot does, while the loop would still
    // be reading from it.
    QList<QByteArray> frames;
    while (m_pUdpSocket->hasPendingDatagrams()) {
        // readDatagram discards whatever does not fit the buffer, so LargestDatagram limits the
        // size of a frame; truncate then cuts the buffer to what was read.
        QByteArray datagram(LargestDatagram, '\0');
        QHostAddress sender;
        const qint64 size = m_pUdpSocket->readDatagram(datagram.data(), datagram.size(), &sender);
        if (size < 0) {
            qCDebug(lcLink) << "udperro =" << m_pUdpSocket->errorString();
            break;
        }
        datagram.truncate(int(size));
        // Before the link is made, replies from any sender are accepted, as discovery needs. The
        // conversion lets an IPv4 address written in its IPv6-mapped form count as equal.
        if (m_bLinked && !sender.isEqual(m_robotAddress, QHostAddress::ConvertV4MappedToIPv4)) {
            qCDebug(lcLink) << "datagram from" << sender << "ignored: the link is to" << m_robotAddress;
            continue;
        }
        frames << datagram;
    }
    receive(frames, m_pUdpSocket);
}

void ConnectorWifi::onUdpDisconnected()
{
    qCDebug(lcLink) << "UDP DISCONNECTED!!";
}

void ConnectorWifi::onUdpError()
{
    qCDebug(lcLink) << "udperro =" << m_pUdpSocket->errorString();
}

void ConnectorWifi::sendPacket(QByteArray* frame, Net::Channel channel)
{
    if (!frame)
        return;
    qCDebug(lcLinkTrace) << "sendPacket:" << static_cast<const QByteArray*>(frame);
    switch (channel) {
    // Sent from the listening socket, so the datagram carries pcUdpPort as its source port. The
    // destination is the address stored from the last fitting state reply.
    case CHANNEL_COMMAND_DATAGRAM:
        // A closed socket would be bound anew to any port by the write.
        if (m_pUdpSocket->state() != QAbstractSocket::BoundState)
            qCDebug(lcLink) << "datagram to" << m_robotAddress << "not sent: the link is closed";
        else if (m_pUdpSocket->writeDatagram(*frame, m_robotAddress, m_settings.robotUdpPort) < 0)
            qCDebug(lcLink) << "datagram to" << m_robotAddress << "not sent:" << m_pUdpSocket->errorString();
        break;
    case CHANNEL_FILE_SOCKET:
        sendOnFileSocket(frame);
        break;
    case CHANNEL_COMMAND_SOCKET:
        writeCommand(*frame);
        break;
    }
}

// Replies ----------------------------------------------------------------------------------------

bool ConnectorWifi::kindFits(int projectType, int kind)
{
    // In family 3, kind 3 is told apart from the rest: types 35 and 36 refuse kind 3 and accept
    // others, types 37 and 38 accept only kind 3, and further types of the family accept both.
    if (getRobotFamily(projectType) == 3)
        return kind == 3 ? projectType != 35 && projectType != 36 : projectType != 37 && projectType != 38;
    return kind == getRobotFamily(projectType) || kind == projectType;
}

void ConnectorWifi::broadcastWifiResponseHandle(QByteArray* frame)
{
    // The address takes bytes 11 to 14 and the state byte 15, hence at least 16 bytes.
    if (frame->size() < 16) {
        qCDebug(lcLink) << "short robot state reply dropped:" << static_cast<const QByteArray*>(frame);
        return;
    }
    const QString address = dottedAddress(*frame, 11);
    qCDebug(lcLink) << static_cast<const QByteArray*>(frame);
    const int projectType = CommonHelper::getInstance()->getProjectType();
    const int kind = quint8(frame->at(4));
    if (!kindFits(projectType, kind)) {
        qCDebug(lcLink) << "robot of kind" << kind << "at" << address << "does not serve project type" << projectType;
        // Socket and timer go before the report, so no late reply or further discovery pass
        // follows the error.
        abortSocket(m_pUdpSocket);
        m_pBroadcastTimer->stop();
        emit onConnectErrorMessage(1, tr("连接类型不匹配"));
        return;
    }
    qCDebug(lcLink).noquote() << "case 0xA0  0xFF  parseData tcpip = " << address << "  type:" << kind << projectType;
    // Stored before the connection is attempted. m_robotAddress also serves the datagram channel
    // and the sender filter.
    m_strHost = address;
    m_robotAddress = QHostAddress(address);
    m_pBroadcastTimer->stop();

    const int state = quint8(frame->at(15));
    // m_bLinked is set only once the connection call has succeeded; after a failure other robots
    // can still be heard. onConnected comes last, as a receiver may drop the link.
    if (state == 1) {
        if (!commandTCPConnect())
            return;
        m_bLinked = true;
        m_bConnected = true;
        const qint64 written = writeFrame(m_pCommandSocket, Protocol::getApkVerCode());
        qCDebug(lcLink) << "ret = " << written;
        emit onConnected();
    } else if (state == 0 && !m_bLinked) {
        // Only reached while not linked. Several discovery passes can bring several replies, and a
        // late "already taken" must not report failure for a link that is up.
        m_bConnected = false;
        emit onConnectErrorMessage(1, tr("机器人已被连接,请断开机器人与其他设备的连接"));
    }
}

void ConnectorWifi::heartbeatHandle(QByteArray* frame)
{
    if (frame->size() < 14) {
        qCDebug(lcLink) << "short heartbeat dropped:" << static_cast<const QByteArray*>(frame);
        return;
    }
    m_bProgramState = frame->at(11) == 1;
    // High byte first, as on the USB link: 0x02 and 0x01 give 513. The robot's kind is not checked
    // again here; the state reply has settled it.
    m_nCoreboxVersion = (quint8(frame->at(12)) << 8) | quint8(frame->at(13));
    m_pHeartbeatTimer->start(m_settings.wifiWatchdogMs);
    qCDebug(lcLinkTrace) << "receive TCP BeatData";
    qCDebug(lcLinkTrace) << "case 0x04: CoreboxVersion =" << m_nCoreboxVersion;
    // Without its file connection the link is lost, and reported so.
    if (!m_bFileConnected && !newConnect())
        return;
    qCDebug(lcLinkTrace) << "send 2.1.4.2 TCPkeepLiveMessage to" << commandPort();
    // Answered only when the file connection stands, since a failed newConnect returns above.
    writeFrame(m_pCommandSocket, Protocol::keeplivefeedback(QString(), QString()));
    emit onVersionCompatibleParse(true);
}

// Goes back to the file request whatever was refused, while the USB link repeats just the package
// when one was refused.
void ConnectorWifi::askAgain()
{
    qCDebug(lcLink) << "file" << m_strFileName << "refused, asking again:" << m_nNakCount;
    startSendFile();
}

} // namespace Net
