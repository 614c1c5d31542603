/*
 * Keeps the one connector and runs file transfers over it. The connector's signals are relayed
 * outwards, and its received frames go to the handler that m_handles holds for their command word.
 * A queue moves in a loop: fileExists() looks at the head, next() sends it, and onSendFileSuccess
 * or the robot's file-exists answer comes back to fileExists() until m_files is empty. m_bIdle
 * tells whether a transfer runs, m_bInterrupted that a queue waits for a link. File success and
 * file failure are reported after setIdle(true), so a listener can start the next transfer at
 * once.
 */
#include "net/ConnectorInstance.h"

#include "core/Log.h"
#include "core/LogCategories.h"
#include "net/Protocol.h"

#include <QTimer>

#include <memory>
#include <utility>

namespace Net {

ConnectorInstance* ConnectorInstance::m_pInstance = nullptr;

ConnectorInstance* ConnectorInstance::getInstance()
{
    if (!m_pInstance)
        m_pInstance = new ConnectorInstance();
    return m_pInstance;
}

ConnectorInstance::ConnectorInstance()
    : m_factory(makeConnector)
    , m_pFileExistsTimer(new QTimer(this))
{
    m_pFileExistsTimer->setSingleShot(true);
    connect(m_pFileExistsTimer, &QTimer::timeout, this, &ConnectorInstance::onFileExistsTimeout);
    // Uses the same table as handlers from outside. Another addHandle for this word would replace
    // it, and the running wait would then end in its time-out although the robot had answered.
    addHandle(FileExistsReply, this, &ConnectorInstance::fileExistsResponeHandle);
    resetSendFileSuccessHandle();
    resetSendFileProgressHandle();
}

ConnectorInstance::~ConnectorInstance()
{
    removeHandle(FileExistsReply);
    delete m_pFileExistsHandle;
}

void ConnectorInstance::setConnectorFactory(ConnectorFactory factory)
{
    // Takes effect at the next Create; a connector already made stays in place.
    m_factory = factory ? std::move(factory) : ConnectorFactory(makeConnector);
}

void ConnectorInstance::Create(CONNECT_TYPE type, Attribute_t attributes)
{
    // The old transfer's end is held back as text and emitted as the last step, when the new
    // connector is in place and bound.
    const QString fileEnd = dropConnector();
    m_connectType = type;
    m_lastAttributes = attributes;
    if (type == CONNECT_WIFI || type == CONNECT_USB || type == CONNECT_SERIAL) {
        LinkSettings settings;
        QString error;
        if (LinkSettings::current(&settings, &error)) {
            m_pConnector = m_factory(type, attributes, settings);
        } else {
            WRITE_LOG(1, QStringLiteral("link settings cannot be used: ") + error);
            emit connectErrorMessage(1, tr("连接设置文件无法使用：%1").arg(error));
        }
    }
    // Forgets an earlier background drop, so that a later enterForeground does not replace the
    // connector made here.
    m_bConnectedBeforeBackground = false;
    if (m_pConnector)
        bindSlot(m_pConnector);
    if (!fileEnd.isEmpty())
        emit sendFileErrorMessage(1, fileEnd);
}

// Runs once for each new connector. Qt removes these connections when the connector is deleted, so
// dropConnector has nothing to disconnect.
void ConnectorInstance::bindSlot(Connector* connector)
{
    // The relays come first, so that listeners of connected and connectErrorMessage run before the
    // transfer's own slots.
    connect(connector, &Connector::onConnected, this, &ConnectorInstance::connected);
    connect(connector, &Connector::onConnectErrorMessage, this, &ConnectorInstance::connectErrorMessage);
    connect(connector, &Connector::onConnected, this, &ConnectorInstance::onConnected);
    connect(connector, &Connector::onConnectErrorMessage, this, &ConnectorInstance::onConnectErrorMessage);
    connect(connector, &Connector::onSendFileSuccess, this, &ConnectorInstance::onSendFileSuccess);
    connect(connector, &Connector::onSendFileErrorMessage, this, &ConnectorInstance::onSendFileErrorMessage);
    connect(connector, &Connector::onVersionCompatibleParse, this, &ConnectorInstance::versionCompatibleParse);
    connect(connector, &Connector::onsendSensorType, this, &ConnectorInstance::sendSensorType);
    connect(connector, &Connector::onsendSensorValue, this, &ConnectorInstance::sendSensorValue);
    connect(connector, &Connector::packetHandle, this, &ConnectorInstance::onPacketHandle);
    connect(connector, &Connector::onsendCollectionValue, this, &ConnectorInstance::sendCollectionValue);
    connect(connector, &Connector::onsigSendFileDataPackageProgress, this,
            &ConnectorInstance::onSigSendFileDataPackageProgress);
    connect(connector, &Connector::linkEnding, this, &ConnectorInstance::linkEnding);
}

void ConnectorInstance::linkToRobot()
{
    if (m_pConnector)
        m_pConnector->linkToRobot();
}

void ConnectorInstance::unlink()
{
    // Read before dropConnector deletes the object. A link that never came up is dropped without
    // the disconnect message.
    const bool wasConnected = m_pConnector && m_pConnector->m_bConnected;
    const QString fileEnd = dropConnector();
    // Must come before the reset below. Dropping Wi-Fi leaves last = 1 and current = 0; a further
    // unlink makes both 0.
    m_lastConnectType = m_connectType;
    m_connectType = CONNECT_NONE;
    if (wasConnected)
        emit connectErrorMessage(1, tr("连接已断开"));
    if (!fileEnd.isEmpty())
        emit sendFileErrorMessage(1, fileEnd);
}

QString ConnectorInstance::dropConnector()
{
    // The stage is gone once the connector is deleted, so it is read first.
    const bool pastReturn = m_pConnector && m_pConnector->transferPastReturn();
    delete m_pConnector;
    m_pConnector = nullptr;
    if (m_bIdle)
        return QString();
    // Files still to send keep the transfer under way: no setIdle and no text, just the mark that
    // onConnected looks for.
    if (!m_files.isEmpty()) {
        m_bInterrupted = true;
        return QString();
    }
    // A queue whose last file was already handed over has an empty list and ends here just like a
    // single file.
    setIdle(true);
    return pastReturn ? Connector::endedUnconfirmedMessage() : tr("发送文件失败");
}

void ConnectorInstance::sendPacket(QByteArray* frame, Net::Channel channel)
{
    // Without a connector the frame is dropped and the caller is not told.
    if (m_pConnector)
        m_pConnector->sendPacket(frame, channel);
}

int ConnectorInstance::coreboxVersion() const
{
    // -1 means no connector, which keeps it apart from 0, the value a connector starts with.
    return m_pConnector ? m_pConnector->m_nCoreboxVersion : -1;
}

QString ConnectorInstance::getCoreboxVersion() const
{
    return m_pConnector ? m_pConnector->m_strCoreboxVersion : QString();
}

void ConnectorInstance::enterBackground()
{
    qCDebug(lcLink) << "ConnectorInstance::enterBackground";
    emit connectErrorMessage(33, tr("请求失败"));
    // Read after the emission but before unlink: if a listener has already dropped the link, this
    // is false and nothing is restored later. For a link that is up, unlink adds its own message,
    // so listeners get error 33 and then error 1.
    m_bConnectedBeforeBackground = m_pConnector && m_pConnector->m_bConnected;
    unlink();
}

void ConnectorInstance::enterForeground()
{
    qCDebug(lcLink) << "ConnectorInstance::enterForeground" << m_bConnectedBeforeBackground;
    if ((m_pConnector && m_pConnector->m_bConnected) || !m_bConnectedBeforeBackground)
        return;
    // A second unlink in the background leaves no kind to restore.
    if (m_lastConnectType == CONNECT_NONE)
        return;
    // Create clears m_bConnectedBeforeBackground, so calling enterForeground again does not create
    // a second link. A queue interrupted by the background drop goes on once this link reports
    // that it is up.
    Create(static_cast<CONNECT_TYPE>(m_lastConnectType), m_lastAttributes);
    linkToRobot();
}

void ConnectorInstance::removeHandle(unsigned int p_Command)
{
    delete m_handles.take(p_Command);
}

void ConnectorInstance::onPacketHandle(QByteArray* p_pPacket)
{
    // A frame too short to hold its command word has nothing to dispatch on.
    if (!p_pPacket || p_pPacket->size() < 7) {
        qCDebug(lcLink) << "ConnectorInstance: frame of" << (p_pPacket ? p_pPacket->size() : 0)
                        << "bytes dropped";
        return;
    }
    // The command word is big-endian at offsets 5 and 6: bytes 0xA0 and 0x07 give 0xA007, the
    // FileExistsReply key. The casts matter where char is signed, since 0xA0 would otherwise widen
    // to a negative number and spoil the word.
    const unsigned int word = (static_cast<quint8>(p_pPacket->at(5)) << 8) | static_cast<quint8>(p_pPacket->at(6));
    // An unregistered word yields null, and its frame is ignored.
    FunctorBase* handler = m_handles.value(word);
    if (handler)
        handler->call(p_pPacket);
}

// File transfers ---------------------------------------------------------------------------------

bool ConnectorInstance::requireConnector()
{
    if (m_pConnector)
        return true;
    qCWarning(lcLink) << "ConnectorInstance: no connector to send a file with";
    // Idle comes before the error, otherwise a listener that retries from the message would be
    // refused as a second transfer.
    setIdle(true);
    emit sendFileErrorMessage(1, tr("未连接机器人"));
    return false;
}

QString ConnectorInstance::transferUnderWayMessage()
{
    return tr("机器人正在接收上一个文件，请等它结束后再下载");
}

bool ConnectorInstance::sendFile(QString path, int type, QString name, bool progress)
{
    if (transferUnderWay()) {
        qCInfo(lcLink) << "file" << path << "not sent: another transfer is under way";
        return false;
    }
    m_bProgress = progress;
    // Said before the connector sends anything: what listeners send now goes first.
    setIdle(false);
    // Checked only after setIdle, whose listeners may have changed the connector. The result is
    // true even when there is none: false stands for a refusal alone, a failure arrives as a
    // signal.
    if (requireConnector())
        m_pConnector->sendFile(path, type, name, progress);
    return true;
}

bool ConnectorInstance::download(QList<DownloadItem>& items)
{
    if (transferUnderWay()) {
        qCInfo(lcLink) << "queue of" << items.size() << "files not started: another transfer is under way";
        return false;
    }
    // Replaces a file-exists handle set from outside, so that the robot's answers drive the queue.
    setFileExistsHandle(this, &ConnectorInstance::fileExistsResponeInternalHandle);
    m_files.clear();
    m_files.swap(items);
    m_nStarted = 0;
    m_nTotal = m_files.size();
    qCDebug(lcLink) << "ConnectorInstance:download";
    // An empty list counts as accepted, but the state stays idle and neither success nor progress
    // is reported.
    if (m_files.isEmpty())
        return true;
    setIdle(false);
    fileExists();
    return true;
}

void ConnectorInstance::fileExists()
{
    if (m_files.isEmpty()) {
        setIdle(true);
        return;
    }
    if (!requireConnector())
        return;
    ++m_nStarted;
    emit sigSendFileCountProgress(m_nStarted, m_nTotal);
    const DownloadItem& item = m_files.first();
    // The item stays at the head while the robot is asked; next() or a "held" answer takes it off.
    // With A of type 11 and B of another type, A is asked about first, and B is sent without a
    // question when its turn comes.
    if (item.type != 11)
        next();
    else
        fileExists(11, item.path, item.name);
}

void ConnectorInstance::fileExists(int type, QString path, QString name)
{
    // The frame belongs to this function and is freed on return, so it must outlive the sendPacket
    // call.
    const std::unique_ptr<QByteArray> frame(Protocol::fileExists(type, path, name));
    if (m_pConnector)
        m_pConnector->sendPacket(frame.get(), CHANNEL_FILE_SOCKET);
    // Starts even when there was no connector to take the frame, so the question still ends, by
    // time-out after 3000 ms.
    m_pFileExistsTimer->start(FileExistsTimeoutMs);
    qCDebug(lcLink) << "fileExists:" << path;
}

void ConnectorInstance::fileExistsResponeHandle(QByteArray* packet)
{
    // Stopped before the handle runs, because the handle may ask about the next file and start the
    // timer anew; stopping it afterwards would cancel that new wait.
    m_pFileExistsTimer->stop();
    if (!m_pFileExistsHandle)
        return;
    qCDebug(lcLink) << " m_pFileExistsHandle->call begin";
    m_pFileExistsHandle->call(packet);
    qCDebug(lcLink) << " m_pFileExistsHandle->call end";
}

void ConnectorInstance::fileExistsResponeInternalHandle(QByteArray* packet)
{
    // An answer too short to hold its byte counts as "not held", so the file is sent.
    const bool exists = packet->size() > 11 && packet->at(11) == 0;
    qCDebug(lcLink) << "fileExistsResponeHandle " << exists << m_bIdle << m_files.size();
    WRITE_LOG(0, QStringLiteral("fileExistsResponeHandle l_exists = %1").arg(exists ? 1 : 0));
    qCDebug(lcLink) << static_cast<const QByteArray*>(packet);
    // An answer that arrives after a cancel or a time-out must not set the queue moving again.
    if (m_bIdle)
        return;
    if (!exists) {
        next();
        return;
    }
    // A zero byte at offset 11 means that the robot holds the file: it leaves the queue unsent and
    // counts as done.
    if (!m_files.isEmpty())
        m_files.removeFirst();
    if (m_files.isEmpty()) {
        // When the last file is already held, the whole queue ends as a success although nothing
        // was sent for it.
        setIdle(true);
        qCDebug(lcLink) << "fileExistsResponeHandle m_files.isEmpty()" << m_files.size() << m_nStarted;
        callSuccessHandle();
    } else {
        qCDebug(lcLink) << "fileExistsResponeHandle m_files:" << m_files.size();
        fileExists();
    }
}

void ConnectorInstance::next()
{
    if (m_files.isEmpty()) {
        setIdle(true);
        return;
    }
    if (!requireConnector())
        return;
    // Taken off before sending, so m_files holds only the files still to come. onSendFileSuccess
    // relies on this when it reads an empty list as the end of the queue.
    const DownloadItem item = m_files.takeFirst();
    qCDebug(lcLink) << "sendFile:" << item.path;
    m_pConnector->sendFile(item.path, item.type, item.name, m_bProgress);
}

bool ConnectorInstance::cancel()
{
    // Files not sent yet are taken back: the queue has not arrived, whatever the robot answers.
    m_files.clear();
    m_pFileExistsTimer->stop();
    // With no connector nothing can be on its way, so the transfer counts as taken back.
    const bool takenBack = !m_pConnector || m_pConnector->cancel();
    // When idle there is nothing to wait for, and the result is true whatever the connector said.
    // Otherwise the transfer stays under way with an empty list until onSendFileSuccess or
    // onSendFileErrorMessage ends it.
    if (!takenBack && !m_bIdle) {
        qCInfo(lcLink) << "transfer not cancelled: the robot may hold its file, its answer is reported";
        return false;
    }
    setIdle(true);
    return true;
}

void ConnectorInstance::sendStartInstallApkCommand()
{
    const std::unique_ptr<QByteArray> frame(Protocol::startInstallApk());
    if (m_pConnector)
        m_pConnector->sendPacket(frame.get(), CHANNEL_COMMAND_DATAGRAM);
}

void ConnectorInstance::removeFileExistsHandle(const void* p_pObject)
{
    // A component that is going away can call this without knowing whether its handle has since
    // been replaced by another's.
    if (!hasFileExistsHandle(p_pObject))
        return;
    delete m_pFileExistsHandle;
    m_pFileExistsHandle = nullptr;
}

bool ConnectorInstance::hasFileExistsHandle(const void* p_pObject) const
{
    return m_pFileExistsHandle && m_pFileExistsHandle->target() == p_pObject;
}

void ConnectorInstance::setSendFileSuccessHandle(std::function<void()> handle)
{
    if (handle)
        m_successHandle = std::move(handle);
    else
        resetSendFileSuccessHandle();
}

void ConnectorInstance::setSendFileProgressHandle(std::function<void(qint64, qint64)> handle)
{
    if (handle)
        m_progressHandle = std::move(handle);
    else
        resetSendFileProgressHandle();
}

void ConnectorInstance::resetSendFileSuccessHandle()
{
    // The signal is sent by the default handle only: while a handle of someone's own is installed,
    // sendFileSuccess is not emitted.
    m_successHandle = [this] { emit sendFileSuccess(); };
}

void ConnectorInstance::resetSendFileProgressHandle()
{
    // As with success, a handle set from outside takes the place of the progress signal.
    m_progressHandle = [this](qint64 package, qint64 last) { emit sigSendFileDataPackageProgress(package, last); };
}

void ConnectorInstance::onConnected()
{
    // Only a queue whose link was dropped goes on. The link that carries a transfer may say again
    // that it is up (another discovery answer): nothing of the transfer is sent twice.
    if (m_bIdle || !std::exchange(m_bInterrupted, false))
        return;
    qCDebug(lcLink) << "ConnectorInstance:onConnected";
    // Starts again at the head. An item whose question was cut off by the drop is still there and
    // is asked about once more.
    fileExists();
}

// Reached by the connector's own signal, not by the connectErrorMessage that unlink and
// enterBackground emit; that is why a queue survives those two. An error from the connector ends
// even a queue waiting for a link, as setIdle(true) clears m_bInterrupted.
void ConnectorInstance::onConnectErrorMessage(int, QString)
{
    setIdle(true);
}

void ConnectorInstance::onSendFileSuccess()
{
    qCDebug(lcLink) << "ConnectorInstance:onSendFileSuccess";
    // A success that comes in after the transfer was ended is dropped, so no success is reported
    // for it.
    if (m_bIdle)
        return;
    if (m_files.isEmpty()) {
        setIdle(true);
        callSuccessHandle();
    } else {
        fileExists();
    }
}

void ConnectorInstance::onSendFileErrorMessage(int p_ErrorId, QString p_Message)
{
    // There is no idle check here, unlike for success: an error is passed on even when no transfer
    // is under way.
    setIdle(true);
    emit sendFileErrorMessage(p_ErrorId, p_Message);
}

void ConnectorInstance::onFileExistsTimeout()
{
    // Goes through the slot for the connector's errors, so a missing answer ends the transfer just
    // as a failed upload does.
    onSendFileErrorMessage(1, tr("发送文件超时"));
}

void ConnectorInstance::onSigSendFileDataPackageProgress(qint64 package, qint64 lastPackage)
{
    // A copy: the handle may replace itself.
    const std::function<void(qint64, qint64)> handle = m_progressHandle;
    handle(package, lastPackage);
}

void ConnectorInstance::callSuccessHandle()
{
    const std::function<void()> handle = m_successHandle;
    handle();
}

void ConnectorInstance::setIdle(bool p_bIdle)
{
    // Comes before the early return, so the mark is cleared even when the state was idle already.
    if (p_bIdle)
        m_bInterrupted = false;
    if (m_bIdle == p_bIdle)
        return;
    // Stored before the emission, so a listener that asks transferUnderWay() gets the new state.
    m_bIdle = p_bIdle;
    emit transferStateChanged(!p_bIdle);
}

} // namespace Net
