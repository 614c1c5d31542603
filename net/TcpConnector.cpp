#include "net/TcpConnector.h"

#include "core/ForeignFile.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/RegularFile.h"
#include "net/Protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace Net {

namespace {

// The shared texts, translated in the context of each link class that emits them.
[[maybe_unused]] const char* const s_linkTexts[] = {
    QT_TRANSLATE_NOOP("Net::ConnectorWifi", "连接机器人失败"),
    QT_TRANSLATE_NOOP("Net::ConnectorWifi", "建立连接失败"),
    QT_TRANSLATE_NOOP("Net::ConnectorWifi", "连接已断开"),
    QT_TRANSLATE_NOOP("Net::ConnectorWifi", "发送文件失败"),
    QT_TRANSLATE_NOOP("Net::ConnectorWifi", "无法读取文件：%1"),
    QT_TRANSLATE_NOOP("Net::ConnectorWifi", "发送文件超时"),
    QT_TRANSLATE_NOOP("Net::ConnectorUsb", "连接机器人失败"),
    QT_TRANSLATE_NOOP("Net::ConnectorUsb", "建立连接失败"),
    QT_TRANSLATE_NOOP("Net::ConnectorUsb", "连接已断开"),
    QT_TRANSLATE_NOOP("Net::ConnectorUsb", "发送文件失败"),
    QT_TRANSLATE_NOOP("Net::ConnectorUsb", "无法读取文件：%1"),
    QT_TRANSLATE_NOOP("Net::ConnectorUsb", "发送文件超时"),
};

} // namespace

class TcpConnector::PackageEvent : public QEvent
{
public:
    explicit PackageEvent(int loop)
        : QEvent(SendPackageEvent)
        , loop(loop)
    {
    }
    const int loop;
};

namespace {

quint16 wordOf(const QByteArray& frame)
{
    return quint16((quint8(frame.at(5)) << 8) | quint8(frame.at(6)));
}

} // namespace

TcpConnector::TcpConnector(Attribute_t attributes, LinkSettings settings, QObject* parent)
    : Connector(std::move(attributes), std::move(settings), parent)
    , m_pCommandSocket(new QTcpSocket(this))
    , m_pFileSocket(new QTcpSocket(this))
    , m_pHeartbeatTimer(new QTimer(this))
    , m_pTransferTimer(new QTimer(this))
{
    addHandle(0xA000, this, &TcpConnector::broadcastResponseHandle);
    addHandle(0xA001, this, &TcpConnector::continueSendFileHandle);
    addHandle(0xA002, this, &TcpConnector::sendFileErrorHandle);
    addHandle(0xA003, this, &TcpConnector::sendFileSuccessHandle);

    connect(m_pCommandSocket, &QTcpSocket::connected, this, &TcpConnector::onCommandConnected);
    connect(m_pCommandSocket, &QTcpSocket::readyRead, this, &TcpConnector::onCommandReadyRead);
    connect(m_pCommandSocket, &QTcpSocket::stateChanged, this, &TcpConnector::onCommandTcpStateChanged);
    connect(m_pHeartbeatTimer, &QTimer::timeout, this, &TcpConnector::onHeartbeatTimeout);
    m_pTransferTimer->setSingleShot(true);
    connect(m_pTransferTimer, &QTimer::timeout, this, &TcpConnector::onTransferTimeout);
    connect(m_pFileSocket, &QTcpSocket::connected, this, &TcpConnector::onFileTcpConnected);
    connect(m_pFileSocket, &QTcpSocket::stateChanged, this, &TcpConnector::onFileTcpStateChanged);
    connect(m_pFileSocket, &QTcpSocket::readyRead, this, &TcpConnector::onFileTcpReadyRead);
    connect(m_pFileSocket, &QTcpSocket::disconnected, this, &TcpConnector::onFileTcpDisconnected);
    connect(m_pFileSocket, &QTcpSocket::errorOccurred, this, &TcpConnector::onFileTcpError);
}

TcpConnector::~TcpConnector()
{
    uninitializeHandle();
    // Frames written just before the link is dropped (a stopped script's close frames) still go.
    if (m_pCommandSocket->state() == QAbstractSocket::ConnectedState)
        m_pCommandSocket->flush();
    retire(m_pCommandSocket);
    retire(m_pFileSocket);
    m_pHeartbeatTimer->stop();
    m_pTransferTimer->stop();
}

void TcpConnector::uninitializeHandle()
{
    qDeleteAll(m_handles);
    m_handles.clear();
}

void TcpConnector::retire(QAbstractSocket* socket)
{
    socket->disconnect();
    socket->abort();
    socket->setParent(nullptr);
    socket->deleteLater();
}

QString TcpConnector::dottedAddress(const QByteArray& frame, int at)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(frame.at(at)))
        .arg(quint8(frame.at(at + 1)))
        .arg(quint8(frame.at(at + 2)))
        .arg(quint8(frame.at(at + 3)));
}

QString TcpConnector::message(const char* source) const
{
    return QCoreApplication::translate(metaObject()->className(), source);
}

void TcpConnector::logRecord(const QString& text) const
{
    qCDebug(lcLink).noquote() << text;
}

QString TcpConnector::heartbeatLostMessage() const
{
    return message("连接已断开");
}

qint64 TcpConnector::writeFrame(QTcpSocket* socket, QByteArray* frame)
{
    const std::unique_ptr<QByteArray> owned(frame);
    return socket->write(*owned);
}

// Receiving --------------------------------------------------------------------------------------

void TcpConnector::read(QTcpSocket* socket, TcpFrameReassembler& frames, RejectReport& rejects, const char* name)
{
    const QByteArray bytes = socket->readAll();
    qCDebug(lcLinkTrace) << name << &bytes;
    const QList<QByteArray> whole = frames.feed(bytes);
    rejects.takeFrom(frames);
    receive(whole, socket);
}

void TcpConnector::receive(const QList<QByteArray>& frames, const QAbstractSocket* from)
{
    if (frames.isEmpty())
        return;
    for (const QByteArray& frame : frames)
        m_pending.append({frame, from});
    if (m_bDispatchScheduled)
        return;
    m_bDispatchScheduled = true;
    QMetaObject::invokeMethod(this, &TcpConnector::dispatchPending, Qt::QueuedConnection);
}

void TcpConnector::dispatchPending()
{
    m_bDispatchScheduled = false;
    const QPointer<TcpConnector> alive(this);
    while (!m_pending.isEmpty()) {
        parseData(m_pending.takeFirst().frame);
        if (!alive)
            return;
    }
}

void TcpConnector::abortSocket(QAbstractSocket* socket)
{
    socket->abort();
    if (const int dropped = dropPending([socket](const PendingFrame& pending) { return pending.from == socket; }))
        qCDebug(lcLink) << dropped << "frames of a dropped connection not handled";
    if (socket == m_pCommandSocket) {
        m_commandFrames.clear();
    } else if (socket == m_pFileSocket) {
        m_fileFrames.clear();
        m_rejections.forget();
    }
}

void TcpConnector::dropPendingRejections()
{
    if (const int dropped = dropPending([](const PendingFrame& pending) { return wordOf(pending.frame) == 0xA002; }))
        qCDebug(lcLink) << dropped << "rejections received before the file request dropped";
}

int TcpConnector::dropPending(const std::function<bool(const PendingFrame&)>& match)
{
    const int before = m_pending.size();
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), match), m_pending.end());
    return before - m_pending.size();
}

void TcpConnector::parseData(QByteArray data)
{
    if (data.size() < 7 || quint8(data.at(0)) != 0xAA || quint8(data.at(1)) != 0x55) {
        qCDebug(lcLink) << "not a robot frame, dropped:" << &data;
        return;
    }
    if (FunctorBase* handler = m_handles.value(wordOf(data)))
        handler->call(&data);
    else
        emit packetHandle(&data);
}

void TcpConnector::onCommandReadyRead()
{
    read(m_pCommandSocket, m_commandFrames, m_commandRejects, "command socket");
}

void TcpConnector::onFileTcpReadyRead()
{
    read(m_pFileSocket, m_fileFrames, m_fileRejects, "file socket");
}

// Connections ------------------------------------------------------------------------------------

bool TcpConnector::commandTCPConnect()
{
    abortSocket(m_pCommandSocket);
    if (m_bLinkEnded) {
        logRecord(QStringLiteral("command connection not made: the link has ended"));
        return false;
    }
    if (m_strHost.isEmpty())
        return false;
    m_pCommandSocket->connectToHost(m_strHost, commandPort(), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    qCDebug(lcLink, "per State:%d ", int(m_pCommandSocket->state()));
    if (m_pCommandSocket->waitForConnected(ConnectWaitMs))
        return true;
    qCDebug(lcLink) << "wait for Connected Timeout" << m_strHost << m_pCommandSocket->errorString();
    abortSocket(m_pCommandSocket);
    m_bConnected = false;
    emit onConnectErrorMessage(1, message("连接机器人失败"));
    return false;
}

void TcpConnector::onCommandConnected()
{
    // Frames are small and answered one by one: no waiting to fill segments.
    m_pCommandSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    qCDebug(lcLink) << "send 1.1.5 TCPkeepLiveMessage to" << commandPort();
    writeFrame(m_pCommandSocket, Protocol::appInfo(QString(), QString()));
}

void TcpConnector::onCommandTcpStateChanged(QAbstractSocket::SocketState state)
{
    // Only the robot's close passes through the closing state; the link's own aborts do not.
    if (state != QAbstractSocket::ClosingState)
        return;
    qCDebug(lcLink) << "the robot closed the command connection";
    // The loss is reported here; the watchdog would report it again.
    reportLinkLost(message("连接已断开"));
}

void TcpConnector::onHeartbeatTimeout()
{
    // Heartbeats that wait unread, or read and not handled yet, count: each one restarts the
    // watchdog. What is read may end the command connection instead (the robot's close, a robot
    // of another kind), and that end has been reported.
    m_pHeartbeatTimer->stop();
    const bool commandUp = m_pCommandSocket->state() == QAbstractSocket::ConnectedState;
    const QPointer<TcpConnector> alive(this);
    readWaiting(m_pCommandSocket);
    if (alive)
        readWaiting(m_pFileSocket);
    if (alive)
        dispatchPending();
    if (!alive || m_pHeartbeatTimer->isActive()
        || (commandUp && m_pCommandSocket->state() != QAbstractSocket::ConnectedState))
        return;
    const QString text = heartbeatLostMessage();
    qCDebug(lcLink) << "no heartbeat from the robot:" << text;
    reportLinkLost(text);
}

void TcpConnector::readWaiting(QTcpSocket* socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Without waiting: what is there is read and handed on by the socket's readyRead. A wait
    // that finds nothing reports a time-out error, which leaves the connection as it is.
    const QPointer<TcpConnector> alive(this);
    socket->waitForReadyRead(0);
    if (alive && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() > 0) {
        if (socket == m_pCommandSocket)
            onCommandReadyRead();
        else
            onFileTcpReadyRead();
    }
}

void TcpConnector::reportLinkLost(const QString& text)
{
    m_bLinkEnded = true;
    if (std::exchange(m_bConnected, false)) {
        // A robot that only stalled reads what is sent now last, before the connections close.
        if (m_pCommandSocket->state() != QAbstractSocket::ConnectedState)
            WRITE_LOG(1, QStringLiteral("the robot closed its command connection: the link to the robot has ended"));
        const QPointer<TcpConnector> alive(this);
        emit linkEnding();
        if (!alive)
            return;
    }
    closeConnections();
    reportEndingTransfer(text);
}

void TcpConnector::closeConnections()
{
    m_pHeartbeatTimer->stop();
    // Frames written just before (a stopped script's close frames) still go.
    if (m_pCommandSocket->state() == QAbstractSocket::ConnectedState)
        m_pCommandSocket->flush();
    abortSocket(m_pCommandSocket);
    abortSocket(m_pFileSocket);
    m_bFileConnected = false;
}

void TcpConnector::reportEndingTransfer(const QString& text)
{
    const bool pastReturn = transferPastReturn();
    const bool transfer = endTransfer();
    const QPointer<TcpConnector> alive(this);
    emit onConnectErrorMessage(1, text);
    if (transfer && alive)
        emit onSendFileErrorMessage(1, pastReturn ? endedUnconfirmedMessage() : message("发送文件失败"));
}

bool TcpConnector::newConnect()
{
    if (m_bLinkEnded) {
        logRecord(QStringLiteral("file connection not made: the link has ended"));
        return false;
    }
    if (m_pFileSocket->state() == QAbstractSocket::ConnectedState) {
        m_bFileConnected = true;
        return true;
    }
    abortSocket(m_pFileSocket);
    m_pFileSocket->connectToHost(m_strHost, filePort(), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    logRecord(QStringLiteral("newConnect() per State:%1").arg(int(m_pFileSocket->state())));
    if (m_pFileSocket->waitForConnected(ConnectWaitMs)) {
        logRecord(QStringLiteral("newConnect() back State:%1").arg(int(m_pFileSocket->state())));
        m_bFileConnected = true;
        return true;
    }
    qCDebug(lcLink) << "file connection to" << m_strHost << filePort() << "failed:" << m_pFileSocket->errorString();
    reportLinkLost(message("建立连接失败"));
    return false;
}

void TcpConnector::onFileTcpConnected()
{
    // The finished frame would otherwise wait for the robot to acknowledge the last package.
    m_pFileSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_bFileConnected = true;
}

void TcpConnector::onFileTcpDisconnected()
{
    // What the robot sent before it closed is still handled.
    m_pFileSocket->abort();
    m_fileFrames.clear();
    m_bFileConnected = false;
}

void TcpConnector::onFileTcpError()
{
    // A wait that found nothing to read leaves the connection as it was.
    if (m_pFileSocket->error() == QAbstractSocket::SocketTimeoutError
        && m_pFileSocket->state() == QAbstractSocket::ConnectedState)
        return;
    m_bFileConnected = false;
    qCDebug(lcLink) << m_pFileSocket << " onFileTcpError :" << m_pFileSocket->errorString();
}

void TcpConnector::onFileTcpStateChanged(QAbstractSocket::SocketState)
{
}

bool TcpConnector::writeCommand(const QByteArray& frame)
{
    if (m_pCommandSocket->state() != QAbstractSocket::ConnectedState) {
        qCDebug(lcLink) << "frame of" << frame.size() << "bytes not sent: no command connection";
        return false;
    }
    m_pCommandSocket->write(frame);
    return true;
}

void TcpConnector::sendOnFileSocket(const QByteArray* frame)
{
    if (!m_bFileConnected && !newConnect()) {
        // The link may be gone: nothing of it is touched.
        qCDebug(lcLink) << "sendPacket newConnect Error";
        return;
    }
    const qint64 written = m_pFileSocket->write(*frame);
    logRecord(QStringLiteral("l_result = %1   filesendtcpSocket error =%2").arg(written).arg(m_pFileSocket->errorString()));
}

// Upload -----------------------------------------------------------------------------------------

void TcpConnector::sendFile(QString path, int type, QString name, bool progress)
{
    m_bCanceled = false;
    m_nRequestKind = type == 11 ? 11 : 3;
    m_nFileType = type;
    m_strFilePath = path;
    m_strFileName = name;
    m_bProgress = progress;
    abandonTransfer();
    // What the robot said before this request answers none of it.
    dropPendingRejections();
    // A link that has ended is not made again for a file.
    if (m_bLinkEnded) {
        WRITE_LOG(1, QStringLiteral("upload of %1 not started: the link has ended").arg(path));
        emit onSendFileErrorMessage(1, message("发送文件失败"));
        return;
    }

    // The program's own file, read through its folder: the request and every package describe
    // these bytes.
    QFile file(path);
    QString why;
    ForeignFile foreign;
    if (RegularFile::openOnClosedWay(file, &why, &foreign) == RegularFile::Result::Opened) {
        m_fileBytes = file.readAll();
        why = file.errorString();
    }
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        WRITE_LOG(1, QStringLiteral("upload of %1 not started: %2").arg(path, why));
        m_fileBytes.clear();
        QString refusal = message("无法读取文件：%1").arg(QDir::toNativeSeparators(path));
        if (foreign.isForeign())
            refusal += QLatin1Char('\n') + foreign.shown();
        emit onSendFileErrorMessage(1, refusal);
        return;
    }
    startTCPSend();
}

bool TcpConnector::cancel()
{
    if (!Connector::cancel())
        return false;
    if (m_transferStage == Sending && m_bWritingPackage) {
        m_rejections.reset();
        return true;
    }
    if (abandonTransfer())
        qCDebug(lcLink) << "upload of" << m_strFileName << "cancelled";
    return true;
}

bool TcpConnector::transferWaiting() const
{
    return m_pTransferTimer->isActive() || m_rejections.waiting();
}

void TcpConnector::startTCPSend()
{
    m_nNakCount = 0;
    if (m_bFileConnected || newConnect())
        startSendFile();
    else
        qCDebug(lcLink) << "startTCPSend newConnect Error ";
}

void TcpConnector::startSendFile()
{
    QByteArray* request = Protocol::startSendFileRequestFor(m_nRequestKind, m_nFileType, m_fileBytes, m_strFileName);
    qCDebug(lcLink) << "filesendtcpSocket state" << m_pFileSocket->state() << m_nRequestKind << m_nFileType
                    << m_strFilePath << m_strFileName;
    const qint64 written = writeFrame(m_pFileSocket, request);
    qCDebug(lcLink) << "ret =" << written;
    m_transferStage = Requesting;
    m_pTransferTimer->start(m_settings.fileReplyTimeoutMs);
}

void TcpConnector::continueSendFileHandle(QByteArray*)
{
    // A late or repeated go-ahead must not send the file again.
    if (!atStage({Requesting}, "go-ahead (0xA001)"))
        return;
    m_rejections.answered();
    stopPackages();
    m_transferStage = Sending;
    m_pTransferTimer->start(m_settings.fileReplyTimeoutMs);
    m_nPackageIndex = 0;
    m_packages = Protocol::splitData(PackageFrameSize, m_fileBytes);
    // An empty file has no package: the robot is told at once that it is complete.
    if (m_packages.isEmpty())
        sendFinished();
    else
        sendDatagram();
}

void TcpConnector::sendDatagram()
{
    if (m_packages.isEmpty() || m_nPackageIndex >= m_packages.size())
        return;
    const QByteArray& package = m_packages.at(m_nPackageIndex);
    ByteArrayPrint(package);
    std::unique_ptr<QByteArray> frame(Protocol::sendFileData(&package));
    m_bWritingPackage = true;
    const qint64 written = m_pFileSocket->write(*frame);
    qCDebug(lcLinkTrace) << " sendDatagram ret = " << written;

    // Until the bytes have left, within the bound; the socket's own signals may run meanwhile.
    const QPointer<TcpConnector> alive(this);
    const int loop = m_nPackageLoop;
    QElapsedTimer clock;
    clock.start();
    while (alive && m_pFileSocket->state() == QAbstractSocket::ConnectedState && m_pFileSocket->bytesToWrite() > 0) {
        const qint64 left = PackageWriteWaitMs - clock.elapsed();
        if (left <= 0 || !m_pFileSocket->waitForBytesWritten(int(left)))
            break;
    }
    if (!alive)
        return;
    m_bWritingPackage = false;
    if (loop != m_nPackageLoop)
        return;
    const bool sent = written == frame->size() && m_pFileSocket->state() == QAbstractSocket::ConnectedState
                      && m_pFileSocket->bytesToWrite() == 0;
    if (!sent) {
        qCDebug(lcLink) << "package" << m_nPackageIndex << "not written:" << m_pFileSocket->errorString();
        endTransfer();
        reportLinkLost(message("发送文件失败"));
        return;
    }
    if (m_bCanceled) {
        qCDebug(lcLink) << "upload cancelled after package" << m_nPackageIndex;
        abandonTransfer();
        return;
    }
    m_pTransferTimer->start(m_settings.fileReplyTimeoutMs);
    const qint64 index = m_nPackageIndex;
    const qint64 last = m_packages.size() - 1;
    qCDebug(lcLinkTrace) << " sendDatagram write successful  package: " << index << " data size : " << written;
    if (index < last) {
        ++m_nPackageIndex;
        QCoreApplication::postEvent(this, new PackageEvent(m_nPackageLoop));
        emit onsigSendFileDataPackageProgress(index, last);
        return;
    }
    // A listener of the last package's report may end the transfer (Cancel) or the link: the
    // finished frame goes only after the report, and only while the transfer goes on.
    emit onsigSendFileDataPackageProgress(index, last);
    if (alive && loop == m_nPackageLoop)
        sendFinished();
}

bool TcpConnector::event(QEvent* event)
{
    if (event->type() != SendPackageEvent)
        return Connector::event(event);
    if (static_cast<PackageEvent*>(event)->loop == m_nPackageLoop)
        sendDatagram();
    return true;
}

void TcpConnector::sendFinished()
{
    qCDebug(lcLink) << "file" << m_strFileName << "sent in" << m_packages.size() << "packages";
    writeFrame(m_pFileSocket, Protocol::sendFileFinished());
    m_transferStage = Finishing;
    m_pTransferTimer->start(m_settings.fileReplyTimeoutMs);
}

void TcpConnector::stopPackages()
{
    ++m_nPackageLoop;
}

bool TcpConnector::endTransfer()
{
    stopPackages();
    m_pTransferTimer->stop();
    m_rejections.reset();
    m_nPackageIndex = 0;
    m_packages.clear();
    m_fileBytes.clear();
    return std::exchange(m_transferStage, NoTransfer) != NoTransfer;
}

bool TcpConnector::abandonTransfer()
{
    if (!endTransfer())
        return false;
    // The robot answers on the file connection in order: what it still says of this upload comes
    // before its answer to the next request.
    if (m_pFileSocket->state() == QAbstractSocket::ConnectedState)
        m_rejections.abandon();
    return true;
}

void TcpConnector::onTransferTimeout()
{
    // The robot's answer did not come: a rejection held was that answer.
    if (m_rejections.takeHeld()) {
        answerRejection();
        return;
    }
    const TransferStage stage = m_transferStage;
    const bool cancelled = m_bCanceled;
    // A late answer of the robot's belongs to this upload.
    if (!abandonTransfer())
        return;
    WRITE_LOG(1, QStringLiteral("upload of %1 timed out at stage %2 after %3 ms")
                     .arg(m_strFilePath, QString::number(int(stage)), QString::number(m_settings.fileReplyTimeoutMs)));
    // The user gave it up: nothing more to tell, unless the robot may hold it.
    if (cancelled && stage != Finishing)
        return;
    emit onSendFileErrorMessage(1, message("发送文件超时"));
}

void TcpConnector::sendFileSuccessHandle(QByteArray*)
{
    if (!atStage({Finishing}, "completion (0xA003)"))
        return;
    m_rejections.answered();
    endTransfer();
    emit onSendFileSuccess();
}

void TcpConnector::sendFileErrorHandle(QByteArray*)
{
    if (!atStage({Requesting, Sending, Finishing}, "rejection (0xA002)"))
        return;
    if (m_rejections.rejected(m_settings.rejectionRepeatWaitMs) == RejectionFilter::Answer)
        answerRejection();
}

void TcpConnector::answerRejection()
{
    // The user gave the upload up: nothing more of it is sent. Past its finished frame the
    // robot's rejection is its answer, and is told.
    if (m_bCanceled) {
        if (transferPastReturn())
            failTransfer();
        else
            abandonTransfer();
        return;
    }
    if (m_nNakCount >= NakLimit) {
        qCDebug(lcLink) << "file" << m_strFileName << "refused" << m_nNakCount + 1 << "times";
        failTransfer();
        return;
    }
    ++m_nNakCount;
    stopPackages();
    askAgain();
}

void TcpConnector::failTransfer()
{
    endTransfer();
    emit onSendFileErrorMessage(1, message("发送文件失败"));
}

void TcpConnector::broadcastResponseHandle(QByteArray* frame)
{
    // The robot's address comes from its state reply alone; this one is noted only.
    if (frame->size() < 15) {
        qCDebug(lcLink) << "short discovery reply dropped:" << frame;
        return;
    }
    qCDebug(lcLink).noquote() << "case 0xA0  0x00  parseData tcpip = " << dottedAddress(*frame, 11);
}

} // namespace Net
