/*
 * Reaches the robot through adb in a chain of steps: a listing of the attached devices, a forward
 * of the command port, a forward of the file port, then the TCP connection to this machine. Each
 * step starts from the slot that receives the outcome of the one before, so nothing here blocks.
 * Frames of the robot go by command word to handlers registered in the constructor; the heartbeat
 * handler checks the robot's kind, marks the link as made and answers. The set-up, the handlers
 * and the lost-link message share m_bConnected and m_bHeartbeatSeen. A receiver of a signal may
 * delete the link, so the forward and heartbeat code looks at a QPointer before it goes on after
 * an emit.
 */
#include "net/ConnectorUsb.h"

#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/JsonTextReader.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "net/Protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonParseError>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace Net {

// Each forward has its own process because finished carries only an outcome: the slot it reaches
// is what tells which forward ended.
ConnectorUsb::ConnectorUsb(Attribute_t attributes, LinkSettings settings, QObject* parent)
    : TcpConnector(std::move(attributes), std::move(settings), parent)
    , m_pCommandForward(new AdbProcess(this))
    , m_pFileForward(new AdbProcess(this))
    , m_pUsbHelper(new UsbHelper(this))
{
    initializeHandle();
    m_strHost = QLatin1String(Host);
    connect(m_pUsbHelper, &UsbHelper::error, this, &ConnectorUsb::onUsbError);
    connect(m_pCommandForward, &AdbProcess::finished, this, &ConnectorUsb::onCommandForwarded);
    connect(m_pFileForward, &AdbProcess::finished, this, &ConnectorUsb::onFileForwarded);
}

// The adb processes end with their objects, children of the link.
ConnectorUsb::~ConnectorUsb() = default;

void ConnectorUsb::initializeHandle()
{
    // On this link 0xA004 is the heartbeat; the serial link takes its heartbeats from 0xA006,
    // 0xA012 and 0xA052.
    addHandle(0xA004, this, &ConnectorUsb::heartbeatHandle);
    addHandle(0xA00A, this, &ConnectorUsb::saveJsonofVerCode);
    addHandle(0xA0FF, this, &ConnectorUsb::broadcastWifiResponseHandle);
}

// The local end of the forward, not the robot's own port: the socket connects to this machine and
// adb carries the bytes on to robotCommandPort.
quint16 ConnectorUsb::commandPort() const
{
    return m_settings.usbCommandPort;
}

quint16 ConnectorUsb::filePort() const
{
    return m_settings.usbFilePort;
}

void ConnectorUsb::logRecord(const QString& text) const
{
    WRITE_LOG(0, text);
}

// Either flag is enough for the "disconnected" text, since a robot state reply can set
// m_bConnected before a heartbeat has arrived.
QString ConnectorUsb::heartbeatLostMessage() const
{
    // No heartbeat at all since the connection: the link never came up.
    return m_bHeartbeatSeen || m_bConnected ? tr("连接已断开") : tr("连接超时");
}

// Set-up ------------------------------------------------------------------------------------------

void ConnectorUsb::linkToRobot()
{
    // Reset before the check below, so a call during a running set-up also clears an earlier end
    // of the link, and that set-up carries on with fresh state.
    m_bLinkEnded = false;
    m_bConnected = false;
    m_bProgress = false;
    m_nCoreboxVersion = 0;
    if (settingUp()) {
        qCDebug(lcLink) << "USB set-up already under way";
        return;
    }
    // The result comes to onUsbError even when the listing went well; that slot continues the
    // set-up.
    m_pUsbHelper->checkUsbState(m_settings.usbListingTimeoutMs);
}

// Covers the adb steps only. Once both forwards have ended this is false, even while the TCP
// connection is still being made.
bool ConnectorUsb::settingUp() const
{
    return m_pUsbHelper->isListing() || m_pCommandForward->isRunning() || m_pFileForward->isRunning();
}

// The error is judged before the device count, which means something only after a completed
// listing. A count of 0 asks for a device, 2 reports too many, and exactly 1 goes on to the
// forwards.
void ConnectorUsb::onUsbError(int p_Error, int p_UsbDevicesNum)
{
    qCDebug(lcLink) << "USB listing:" << p_Error << p_UsbDevicesNum;
    if (p_Error == UsbHelper::Failed) {
        m_bConnected = false;
        emit onConnectErrorMessage(1, tr("USB连接错误"));
        return;
    }
    if (p_Error == UsbHelper::NotStarted) {
        m_bConnected = false;
        emit onConnectErrorMessage(1, adbNotStartedMessage(m_pUsbHelper->startError()));
        return;
    }
    // A listing that never answers says nothing of the devices plugged in.
    if (p_Error == UsbHelper::TimedOut) {
        m_bConnected = false;
        emit onConnectErrorMessage(1, tr("adb 未及时响应"));
        return;
    }
    if (p_UsbDevicesNum <= 0) {
        m_bConnected = false;
        emit onConnectErrorMessage(1, tr("请插入USB"));
        return;
    }
    if (p_UsbDevicesNum > 1) {
        m_bConnected = false;
        emit onConnectErrorMessage(1, tr("只能插入一个USB"));
        return;
    }
    // Each step runs whatever the one before gave.
    commandTCPPortMappings();
}

// Runs "adb forward tcp:<local> tcp:<robot>". The command names no device, and adb refuses that
// when several are attached, so the set-up must have made sure of exactly one.
void ConnectorUsb::portForward(AdbProcess* process, quint16 localPort, quint16 robotPort)
{
    process->start({QStringLiteral("forward"), QStringLiteral("tcp:%1").arg(localPort),
                    QStringLiteral("tcp:%1").arg(robotPort)},
                   m_settings.usbForwardTimeoutMs);
}

// The result says whether the link object still exists, not whether the forward worked. Callers
// must touch no member after a false.
bool ConnectorUsb::forwarded(AdbProcess* process, AdbProcess::Outcome outcome)
{
    if (outcome == AdbProcess::Succeeded)
        return true;
    // Taken before the signal: if a receiver deletes the link, the pointer turns null, and reading
    // a member instead would use freed memory.
    const QPointer<ConnectorUsb> alive(this);
    m_bConnected = false;
    emit onConnectErrorMessage(1, outcome == AdbProcess::NotStarted ? adbNotStartedMessage(process->startError())
                                                                    : tr("USB连接错误"));
    return bool(alive);
}

QString ConnectorUsb::adbNotStartedMessage(const QString& p_SystemWords)
{
    const QString path = AdbProcess::path();
    if (!QFileInfo::exists(path))
        return tr("找不到 adb：%1").arg(QDir::toNativeSeparators(path));
    return tr("无法运行 adb：%1（%2）").arg(QDir::toNativeSeparators(path), p_SystemWords);
}

void ConnectorUsb::commandTCPPortMappings()
{
    portForward(m_pCommandForward, m_settings.usbCommandPort, m_settings.robotCommandPort);
}

void ConnectorUsb::onCommandForwarded(AdbProcess::Outcome outcome)
{
    if (forwarded(m_pCommandForward, outcome))
        fileTCPPortMappings();
}

void ConnectorUsb::fileTCPPortMappings()
{
    portForward(m_pFileForward, m_settings.usbFilePort, m_settings.robotFilePort);
}

// The sockets connect only after both forwards have ended, because both go through local ports
// that adb has to open first.
void ConnectorUsb::onFileForwarded(AdbProcess::Outcome outcome)
{
    if (forwarded(m_pFileForward, outcome))
        commandTCPConnect();
}

void ConnectorUsb::onCommandConnected()
{
    // With a forwarded port it is adb on this machine that accepts the connection, so being
    // connected does not yet prove that the robot answers. Only a heartbeat does, and one from an
    // earlier connection must not count.
    TcpConnector::onCommandConnected();
    // Without a heartbeat the link would wait for ever.
    m_bHeartbeatSeen = false;
    m_pHeartbeatTimer->start(m_settings.usbWatchdogMs);
}

void ConnectorUsb::sendPacket(QByteArray* frame, Net::Channel channel)
{
    if (!frame)
        return;
    qCDebug(lcLinkTrace) << "sendPacket:" << static_cast<const QByteArray*>(frame);
    // The forwards carry TCP only, so frames meant for the datagram channel take the command
    // socket as well.
    switch (channel) {
    case CHANNEL_COMMAND_DATAGRAM:
    case CHANNEL_COMMAND_SOCKET:
        writeCommand(*frame);
        break;
    case CHANNEL_FILE_SOCKET:
        sendOnFileSocket(frame);
        break;
    }
}

// Replies ----------------------------------------------------------------------------------------

bool ConnectorUsb::kindFits(int projectType, int kind)
{
    // Type 10 is matched by kind 10 alone, without a look at its family. For other types both the
    // family number and the type itself fit: if type 35 belongs to family 3, kinds 3 and 35 pass
    // and 36 does not.
    if (projectType == 10)
        return kind == 10;
    return kind == getRobotFamily(projectType) || kind == projectType;
}

void ConnectorUsb::heartbeatHandle(QByteArray* frame)
{
    // Byte 13 is the last one read below, hence at least 14 bytes.
    if (frame->size() < 14) {
        qCDebug(lcLink) << "short heartbeat dropped:" << static_cast<const QByteArray*>(frame);
        return;
    }
    const int projectType = CommonHelper::getInstance()->getProjectType();
    const int kind = quint8(frame->at(4));
    if (!kindFits(projectType, kind)) {
        qCDebug(lcLink) << "robot of kind" << kind << "does not serve project type" << projectType;
        // Up or not, the link is over: both connections and the watchdog go, with one report.
        reportLinkLost(tr("连接类型不匹配"));
        return;
    }
    // High byte first: 0x01 and 0x2C give 300. The casts matter where char is signed, as a byte of
    // 0x80 or more would otherwise turn negative.
    m_nCoreboxVersion = (quint8(frame->at(12)) << 8) | quint8(frame->at(13));
    m_pHeartbeatTimer->start(m_settings.usbWatchdogMs);
    m_bHeartbeatSeen = true;
    m_strCoreboxVersion = getStringofVersion(m_nCoreboxVersion);
    qCDebug(lcLinkTrace) << "heartbeat: controller version" << m_nCoreboxVersion << m_strCoreboxVersion;

    // Remembered before the flag changes, because it is needed twice: to ask for the application
    // versions once, and to announce the link after the heartbeat has been answered.
    const bool first = !m_bConnected;
    if (first) {
        m_bConnected = true;
        writeFrame(m_pCommandSocket, Protocol::getApkVerCode());
    }
    writeFrame(m_pCommandSocket, Protocol::keeplivefeedback(QString(), QString()));
    if (first) {
        const QPointer<ConnectorUsb> alive(this);
        emit onConnected();
        if (!alive)
            return;
    }
    emit onVersionCompatibleParse(true);
}

QMap<QString, int> ConnectorUsb::versionCodesOf(const QByteArray& frame)
{
    // The announced length is capped by what arrived. A frame of 20 bytes that announces 50 gives
    // min(50, 6) = 6, bytes 13 to 18, leaving out the last byte. A frame of 13 bytes gives max(0,
    // -1) = 0 and so an empty text.
    const int length = (quint8(frame.at(11)) << 8) | quint8(frame.at(12));
    // The text ends before the checksum byte at the latest.
    const QByteArray text = frame.mid(13, qMin(length, qMax(0, frame.size() - 14)));
    QJsonParseError parseError;
    const QJsonObject versionList = JsonTextReader::object(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        qCDebug(lcLink) << "version list of the robot is no JSON:" << parseError.errorString();
    Config config;
    config.updateConfigValues(versionList);
    return config.getupdateConfigValues();
}

void ConnectorUsb::saveJsonofVerCode(QByteArray* frame)
{
    // Bytes 11 and 12, the text length, are read without a further check in versionCodesOf, so
    // this test has to come first.
    if (frame->size() < 13) {
        qCDebug(lcLink) << "short version list dropped:" << static_cast<const QByteArray*>(frame);
        return;
    }
    qCDebug(lcLink) << "versions of the robot's applications:" << versionCodesOf(*frame);
}

void ConnectorUsb::broadcastWifiResponseHandle(QByteArray* frame)
{
    if (frame->size() < 16) {
        qCDebug(lcLink) << "short robot state reply dropped:" << static_cast<const QByteArray*>(frame);
        return;
    }
    // The robot is behind the forwards on this machine, whatever address it names.
    qCDebug(lcLink).noquote() << "robot state: address" << dottedAddress(*frame, 11) << "kept" << m_strHost
                              << "state" << quint8(frame->at(15));
    // States other than 0 and 1 change nothing. For state 1 the link is marked as made only after
    // commandTCPConnect has succeeded.
    const int state = quint8(frame->at(15));
    if (state == 1) {
        if (!commandTCPConnect())
            return;
        m_bConnected = true;
        emit onConnected();
    } else if (state == 0) {
        m_bConnected = false;
        emit onConnectErrorMessage(1, tr("机器人已被连接,请断开机器人与其他设备的连接"));
    }
}

// An empty package list is what tells a refused request from a refused package. The refusal count
// is read here for the log only.
void ConnectorUsb::askAgain()
{
    // A refused request (no package yet) is asked again; a refused package is sent again.
    if (m_packages.isEmpty()) {
        qCDebug(lcLink) << "file request refused, asking again:" << m_nNakCount;
        startSendFile();
    } else {
        qCDebug(lcLink) << "package" << m_nPackageIndex << "refused, sending it again:" << m_nNakCount;
        sendDatagram();
    }
}

} // namespace Net
