/*
 * Runs the link to a robot over a serial port: heartbeat, file upload and sensor queries. Arriving
 * bytes are cut into frames, queued, and handed from the event loop to a handler chosen by command
 * word, which updates state, sends the next frame or emits a signal. Single-shot timers bring the
 * re-sends and, in the end, the giving up. An upload passes through request, packages and finished
 * frame with one package in flight, and replies that do not suit the stage are ignored. The
 * heartbeat pauses during the request and package stages and during port polling. linkToRobot
 * comes first, since it opens the port.
 */
#include "net/ConnectorSerialport.h"

#include "core/CommonHelper.h"
#include "core/ForeignFile.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "core/RegularFile.h"
#include "core/VisibleText.h"
#include "net/CRC32.h"
#include "net/FrameField.h"
#include "net/Protocol.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

namespace Net {

namespace {

int projectType()
{
    return CommonHelper::getInstance()->getProjectType();
}

unsigned char typeByte()
{
    return static_cast<unsigned char>(Protocol::getGoConnectType(projectType()));
}

bool isOneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Whether the frame's payload (the bytes before the sum byte) reaches position last.
bool payloadHolds(const QByteArray& frame, int last)
{
    // The sum byte sits at size - 1, so a 16-byte frame holds position 14 but not 15.
    return last < frame.size() - 1;
}

// Unsigned, so 0xA0 reads as 160 and not as a negative char. The position must lie inside the
// frame; callers test the length first.
quint8 byteAt(const QByteArray& frame, int at)
{
    return static_cast<quint8>(frame.at(at));
}

// A robot answering the heartbeat fits the project type when its type byte is the project type,
// or when both the project type and the model byte of its version lie in one group. Families
// without a row never fit and are not told so.
struct FitRow
{
    int family;
    std::initializer_list<int> group;
};
const FitRow kFitRows[] = {
    {1, {8, 73, 75}},
    {2, {12, 76, 77}},
    {4, {43, 44}},
};

// Largest file the robot of a project type runs; files of type 3 are not checked.
struct SizeLimit
{
    std::initializer_list<int> projectTypes;
    int maxBytes;
};
// A file of exactly the limit passes: for project type 43, 10240 bytes go through and 10241 are
// refused. A project type in neither row has no limit here.
const SizeLimit kSizeLimits[] = {
    {{8, 73, 75}, 0x11000},
    {{43, 44}, 10240},
};
constexpr int kUncheckedFileType = 3;

// The handler table and the stream set up in the constructor both use this word and have to agree
// on it.
constexpr unsigned int kRejectionWord = 0xA002;

struct HandlerRow
{
    unsigned int word;
    void (ConnectorSerialport::*method)(QByteArray*);
};
// Keyed by bytes 5 and 6 of the frame. Three words share the heartbeat handler; a word without a
// row leaves through the packetHandle signal.
const HandlerRow kHandlerRows[] = {
    {0xA001, &ConnectorSerialport::continueSendFileHandle},
    {kRejectionWord, &ConnectorSerialport::sendFileErrorHandle},
    {0xA003, &ConnectorSerialport::sendFileSuccessHandle},
    {0xA004, &ConnectorSerialport::datagramBeatHandle},
    {0xA006, &ConnectorSerialport::heartbeatHandle},
    {0xA012, &ConnectorSerialport::heartbeatHandle},
    {0xA052, &ConnectorSerialport::heartbeatHandle},
    {0xF122, &ConnectorSerialport::sensorValueHandle},
    {0xF126, &ConnectorSerialport::sensorTypeHandle},
    {0xF376, &ConnectorSerialport::collectValueHandle},
    {0xF371, &ConnectorSerialport::graySensorValueHandle},
};

// Shortest heartbeat reply whose version bytes 11-14 lie in the payload.
constexpr int kHeartbeatReplySize = 16;
// Package frame sizes: 1024 bytes for a controller whose major version is 4, else 128.
constexpr int kLargePackageFrame = 1024;
constexpr int kSmallPackageFrame = 128;
constexpr quint8 kLargePackageMajor = 4;
// This limit and kRejectionLimit are both compared with m_nFailureCount, which counts unwritten
// packages and rejections together. With nothing but failed writes, five are tolerated and the
// sixth ends the transfer.
constexpr int kPackageFailureLimit = 5;
constexpr int kRejectionLimit = 6;
// Compared with <= against counts that start at 0, so 0 to 9 each allow a re-send: ten re-sends
// after the first sending, eleven sendings in all.
constexpr int kResendLimit = 9;

} // namespace

ConnectorSerialport::ConnectorSerialport(Attribute_t attributes, LinkSettings settings, QObject* parent)
    : Connector(std::move(attributes), std::move(settings), parent)
    // A rejection said twice in one read goes to its handler twice, in its place among the other
    // frames, as one said in two reads does: the rejection filter tells a repeat from the
    // rejection of what was sent since.
    , m_stream({kRejectionWord})
{
    m_serialportHelper.setConfiguredPort(m_settings.serialPort);
    initializeHandle();
    // These five timers share one slot, which tells them apart by sender(). Being single-shot,
    // they run again only if the code that handles the timeout starts them, so giving up means
    // just not starting one.
    for (QTimer* timer : {&m_packageTimer, &m_requestTimer, &m_sensorTimer, &m_heartBeatTimer, &m_realTimeRequestTimer}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &ConnectorSerialport::onReceivetimeout);
    }
    m_watchdogTimer.setSingleShot(true);
    connect(&m_watchdogTimer, &QTimer::timeout, this, &ConnectorSerialport::onHeartbeatTimeout);
    m_confirmationTimer.setSingleShot(true);
    connect(&m_confirmationTimer, &QTimer::timeout, this, &ConnectorSerialport::onConfirmationTimeout);
    connect(&m_comreader, &QSerialPort::readyRead, this, &ConnectorSerialport::readyReadSlot);
    connect(&m_comreader, &QSerialPort::errorOccurred, this, &ConnectorSerialport::onSerialPortError);
}

ConnectorSerialport::~ConnectorSerialport()
{
    // Ends without a word: endLink is not called, so no message goes out while the object is being
    // destroyed.
    uninitializeHandle();
    // Closing must not call back into a connector that is going.
    m_comreader.disconnect(this);
    m_comreader.close();
}

void ConnectorSerialport::initializeHandle()
{
    // The map owns the functors until uninitializeHandle deletes them. A word listed twice would
    // replace the first functor in the map, and qDeleteAll would no longer reach it.
    for (const HandlerRow& row : kHandlerRows)
        m_handles.insert(row.word, new Functor<ConnectorSerialport>(this, row.method));
}

void ConnectorSerialport::uninitializeHandle()
{
    qDeleteAll(m_handles);
    m_handles.clear();
}

// Link ------------------------------------------------------------------------------------------

void ConnectorSerialport::linkToRobot()
{
    // State of an earlier link is dropped before the port is tried. Clearing m_bLinkEnded is what
    // lets heartbeat replies, resumeHeartbeat and sendFile work again after a link has ended.
    m_bConnected = false;
    m_bProgress = false;
    m_nCoreboxVersion = 0;
    m_strCoreboxVersion = QStringLiteral("00.00.00.00");
    m_bRobotAnswered = false;
    m_bLinkEnded = false;
    if (!m_serialportHelper.checkSerialportIsExist()) {
        emit onConnectErrorMessage(1, tr("请插入USB"));
        return;
    }
    // A port that is there but does not open (another program holds it) fails the link at once.
    if (!openSerialPort()) {
        m_bConnected = false;
        emit onConnectErrorMessage(1, tr("连接失败"));
        return;
    }
    qCDebug(lcLink) << "linkToRobot-----openSerialPort()";
    // The link is not up yet at this point: m_bConnected turns true in heartbeatHandle, once a
    // reply fits the project type.
    m_nHeartbeatMisses = 0;
    keepLive();
}

bool ConnectorSerialport::openSerialPort()
{
    const QString name = m_serialportHelper.robotPort();
    // QSerialPort refuses to open while it is already open, so a port left from an earlier link is
    // closed first.
    if (m_comreader.isOpen())
        m_comreader.close();
    m_comreader.setPortName(name);
    qCDebug(lcLink) << "port name =" << name;
    if (name.isEmpty())
        return false;
    if (!m_comreader.open(QIODevice::ReadWrite)) {
        qCWarning(lcLink) << "serial port" << name << "does not open:" << m_comreader.errorString();
        return false;
    }
    qCDebug(lcLink) << "m_comreader.open successful :" << name;
    qCDebug(lcLink) << "m_reader.open(QIODevice::ReadWrite)";
    // The chain stops at the first setting the port refuses and leaves the later ones as they
    // were. That is logged but does not fail the opening.
    const bool set = m_comreader.setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections)
                     && m_comreader.setParity(QSerialPort::NoParity) && m_comreader.setDataBits(QSerialPort::Data8)
                     && m_comreader.setStopBits(QSerialPort::OneStop)
                     && m_comreader.setFlowControl(QSerialPort::NoFlowControl);
    if (!set)
        qCWarning(lcLink) << "serial port" << name << "keeps some of its settings:" << m_comreader.errorString();
    // Half a frame left from an earlier link would otherwise be joined to the first bytes of this
    // one. Clearing m_bPortLost lets the next port failure be handled again.
    m_stream.clear();
    m_bPortLost = false;
    return true;
}

void ConnectorSerialport::keepLive()
{
    sendHeartBeatRequest();
}

void ConnectorSerialport::sendHeartBeatRequest()
{
    const std::unique_ptr<QByteArray> frame(Protocol::appInfo(QString(), QString()));
    const qint64 written = writeFrame(*frame);
    qCDebug(lcLinkTrace) << "keeplivedata ret =" << written;
    // Started even when the write failed, so a request that did not get out counts as an
    // unanswered one and the heartbeat keeps its pace.
    m_heartBeatTimer.start(m_settings.serialHeartbeatMs);
}

// Runs after each heartbeat interval, answered or not. It counts a miss and asks again;
// heartbeatHandle sets the count back to 0. Without any reply the count goes 0, 1, 2, 3, which
// makes three further requests, and the next timeout ends the heartbeat.
void ConnectorSerialport::onHeartBeatTimerTimeout()
{
    qCDebug(lcLinkTrace) << "m_heartBeatTimer =" << m_heartBeatTimer.timerId() << 0 << m_watchdogTimer.timerId()
                    << m_watchdogTimer.isActive();
    if (m_nHeartbeatMisses <= 2) {
        ++m_nHeartbeatMisses;
        sendHeartBeatRequest();
        return;
    }
    // The heartbeat ends here. The heartbeat's end and the watchdog fall due at about the same
    // time, in either order; whichever comes first tells of the end, once: a link that was up is
    // reported lost by the watchdog, an attempt that made no link by the heartbeat's end.
    if (m_bConnected)
        return;
    // The robot can have answered without a link being made, for instance when the project's
    // family has no row in kFitRows; the message then differs from the one for silence.
    endLink(m_bRobotAnswered ? tr("请求失败") : tr("连接超时，请重试"));
}

// Fires when no heartbeat or sensor reply has restarted the watchdog for serialWatchdogMs. While
// an attempt without a link still has its heartbeat running, it leaves the verdict to that
// heartbeat.
void ConnectorSerialport::onHeartbeatTimeout()
{
    m_watchdogTimer.stop();
    qCDebug(lcLink) << "ConnectorSerialport::onHeartbeatTimeout()" << m_watchdogTimer.timerId();
    if (!m_bConnected && m_heartBeatTimer.isActive()) {
        qCDebug(lcLink) << "no link yet: the end of the heartbeat tells how the attempt ended";
        return;
    }
    endLink(tr("连接已断开"));
}

// Ends the link and reports it. The order counts: linkEnding goes out while the port is still
// open, then everything is stopped, and the messages come last, when a slot already finds the link
// down.
void ConnectorSerialport::endLink(const QString& message)
{
    if (m_bConnected && m_comreader.isOpen()) {
        // What a stopped run sends now goes before the port closes (this link carries no device
        // frames, though: sendPacket drops them).
        const QPointer<ConnectorSerialport> self(this);
        emit linkEnding();
        if (!self)
            return;
    }
    stopLink();
    // Asked before endTransfer, which resets the transfer's state; it decides between the
    // unconfirmed message and the plain failure.
    const bool pastReturn = transferPastReturn();
    const bool transfer = endTransfer();
    // A slot of the first message may delete the connector, so the second is emitted only if it
    // still exists. What it needs was put in locals beforehand.
    const QPointer<ConnectorSerialport> self(this);
    emit onConnectErrorMessage(1, message);
    if (transfer && self)
        emit onSendFileErrorMessage(1, pastReturn ? endedUnconfirmedMessage() : tr("发送文件失败"));
}

// Leaves the three transfer timers running; endTransfer stops those, so callers run both.
void ConnectorSerialport::stopLink()
{
    m_bLinkEnded = true;
    m_bConnected = false;
    m_bPolling = false;
    for (QTimer* timer : {&m_heartBeatTimer, &m_watchdogTimer, &m_sensorTimer, &m_realTimeRequestTimer})
        timer->stop();
    // The robot is let go: nothing more is read from it or written to it. Linking again opens
    // the port anew.
    if (m_comreader.isOpen()) {
        qCDebug(lcLink) << "serial port" << m_comreader.portName() << "closed: the link has ended";
        m_comreader.close();
    }
    m_stream.clear();
    // dispatchPending may be running further up the stack. It works on its own copy of the frame
    // and tests the list again on each round, so emptying the list here ends its loop.
    m_pending.clear();
}

// Starts the two timers without sending: the next request goes out when m_heartBeatTimer runs out.
// On a closed port or an ended link it does nothing, so callers need not check.
void ConnectorSerialport::resumeHeartbeat()
{
    if (!m_comreader.isOpen() || m_bLinkEnded)
        return;
    m_heartBeatTimer.start(m_settings.serialHeartbeatMs);
    m_watchdogTimer.start(m_settings.serialWatchdogMs);
}

// Takes a heartbeat reply: it records the version, restarts the supervision and, as long as there
// is no link, decides whether the robot fits and the link is up.
void ConnectorSerialport::heartbeatHandle(QByteArray* packet)
{
    qCDebug(lcLinkTrace) << "ConnectorSerialport::heartbeatHandle";
    const QByteArray& frame = *packet;
    if (frame.size() < kHeartbeatReplySize) {
        qCDebug(lcLink) << "heartbeat reply of" << frame.size() << "bytes ignored: no version in it";
        return;
    }
    if (m_bLinkEnded) {
        qCDebug(lcLink) << "heartbeat reply after the end of the link ignored";
        return;
    }
    qCDebug(lcLinkTrace) << static_cast<const QByteArray*>(packet);
    m_bRobotAnswered = true;

    QStringList parts;
    // Bytes 04 01 0A 12 give the text "04.01.0A.12" and, read big-endian below, the number
    // 0x04010A12, so later versions compare as greater while the top byte stays under 0x80.
    for (int at = 11; at <= 14; ++at)
        parts << QStringLiteral("%1").arg(byteAt(frame, at), 2, 16, QLatin1Char('0')).toUpper();
    const QString version = parts.join(QLatin1Char('.'));
    qCDebug(lcLinkTrace) << "controller version" << version;
    m_strCoreboxVersion = version;
    m_nCoreboxVersion = static_cast<int>(qFromBigEndian<quint32>(frame.constData() + 11));
    m_nHeartbeatMisses = 0;
    m_watchdogTimer.start(m_settings.serialWatchdogMs);
    // With the link up, a reply refreshes the version and the timers and nothing more; the robot's
    // type is not examined again and onConnected is not repeated.
    if (m_bConnected)
        return;

    const int type = projectType();
    const int family = getRobotFamily(type);
    const int robotType = byteAt(frame, 4);
    const int robotModel = byteAt(frame, 12);
    const FitRow* row = std::find_if(std::begin(kFitRows), std::end(kFitRows),
                                     [family](const FitRow& fit) { return fit.family == family; });
    if (row == std::end(kFitRows)) {
        qCDebug(lcLink) << "heartbeat reply of robot type" << robotType << "for project type" << type
                        << ": this family does not link over the serial port";
        // The heartbeat timer is left running here, so requests continue without a message.
        return;
    }
    // With project type 8, a robot whose type byte is 20 still fits if its byte 12 is 73, since 8
    // and 73 share a group; with 12 in that byte it does not.
    const bool fits = robotType == type || (isOneOf(type, row->group) && isOneOf(robotModel, row->group));
    if (!fits) {
        // Further requests would bring further replies, each repeating the message below.
        m_heartBeatTimer.stop();
        emit onConnectErrorMessage(1, tr("连接类型不匹配"));
        return;
    }
    if (family == 1) {
        // sendFile chooses the package size by this value, which is taken from the reply for
        // family 1 alone.
        m_nCoreboxMajor = byteAt(frame, 11);
        m_nCoreboxVersionAtConnect = m_nCoreboxVersion;
        // Bytes 17 and 18 are in the payload from a frame size of 20 on, bytes 20 and 21 from 23
        // on. A shorter reply gives 0 for the version it lacks.
        cnMP3FileVersion = payloadHolds(frame, 18) ? qFromBigEndian<quint16>(frame.constData() + 17) : 0;
        enMP3FileVersion = payloadHolds(frame, 21) ? qFromBigEndian<quint16>(frame.constData() + 20) : 0;
        qCDebug(lcLink) << "emit onConnected() cnMP3FileVersion = " << cnMP3FileVersion << m_nCoreboxMajor
                        << m_nCoreboxVersionAtConnect;
        qCDebug(lcLink) << "emit onConnected() enMP3FileVersion = " << enMP3FileVersion << m_nCoreboxMajor
                        << m_nCoreboxVersionAtConnect;
    }
    // Set before the signal, so a slot that acts at once finds the link up. The slot may also
    // delete the connector, hence the guard before the second signal.
    m_bConnected = true;
    const QPointer<ConnectorSerialport> self(this);
    emit onConnected();
    if (self)
        emit onVersionCompatibleParse(true);
}

// Reception -------------------------------------------------------------------------------------

void ConnectorSerialport::readyReadSlot()
{
    const QByteArray bytes = m_comreader.readAll();
    qCDebug(lcLinkTrace) << "SerialPortControl::readyReadSlot()" << &bytes;
    parseData(bytes);
}

// Cuts the bytes into frames and queues them. No handler runs from here: sendDatagram waits for
// its write inside a handler, and bytes read during that wait would otherwise start a second
// handler within the first.
void ConnectorSerialport::parseData(const QByteArray& data)
{
    const QList<QByteArray> frames = m_stream.feed(data);
    m_rejects.takeFrom(m_stream);
    if (frames.isEmpty())
        return;
    m_pending += frames;
    if (m_bDispatchScheduled)
        return;
    m_bDispatchScheduled = true;
    // One call is queued however many reads come before it runs; m_bDispatchScheduled keeps
    // further ones out.
    QMetaObject::invokeMethod(this, &ConnectorSerialport::dispatchPending, Qt::QueuedConnection);
}

void ConnectorSerialport::dispatchPending()
{
    // Cleared before the loop, so frames arriving while a handler runs may queue another call. If
    // this loop has already taken them, that call finds an empty list.
    m_bDispatchScheduled = false;
    const QPointer<ConnectorSerialport> self(this);
    // Frames read during a package write that a handler waits for join the line and are
    // dispatched here in turn.
    while (!m_pending.isEmpty()) {
        // Taken off the list before the call, because a handler that ends the link clears
        // m_pending.
        QByteArray frame = m_pending.takeFirst();
        dispatch(&frame);
        if (!self)
            return;
    }
    // A package written by a handler may have read bytes without announcing them.
    if (m_comreader.isOpen() && m_comreader.bytesAvailable() > 0)
        readyReadSlot();
}

// Bytes A0 and 04 at positions 5 and 6 make 0xA004 and lead to datagramBeatHandle. The frame must
// have at least 7 bytes. It is a local of dispatchPending, so a handler or slot that wants to keep
// the data has to copy it.
void ConnectorSerialport::dispatch(QByteArray* frame)
{
    const unsigned int word = (byteAt(*frame, 5) << 8) | byteAt(*frame, 6);
    qCDebug(lcLinkTrace) << "serial frame" << Qt::hex << word << frame->size() << "bytes";
    if (FunctorBase* handler = m_handles.value(word))
        handler->call(frame);
    else
        emit packetHandle(frame);
}

void ConnectorSerialport::onSerialPortError(QSerialPort::SerialPortError serialPortError)
{
    if (serialPortError == QSerialPort::NoError)
        return;
    qCDebug(lcLink) << "SerialPortControl::onSerialPortError" << serialPortError;
    // A vanished port reports read errors until it is closed: close it once, outside the port's
    // own notification.
    if ((serialPortError == QSerialPort::ReadError || serialPortError == QSerialPort::ResourceError) && !m_bPortLost) {
        m_bPortLost = true;
        // The connector is the context of the queued call, so the call is dropped if the object is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this, serialPortError] { onPortLost(serialPortError); }, Qt::QueuedConnection);
    }
}

void ConnectorSerialport::onPortLost(QSerialPort::SerialPortError reason)
{
    // Between the error and this queued call the link may have been ended and the port closed;
    // nothing is left to do then.
    if (!m_comreader.isOpen())
        return;
    qCWarning(lcLink) << "serial port" << m_comreader.portName() << "lost:" << reason;
    m_comreader.close();
    m_stream.clear();
    m_pending.clear();
    // Read before endLink or stopLink stop the timer: a running heartbeat without a link means
    // that an attempt was under way. As the port is already closed, endLink skips linkEnding.
    const bool linking = m_heartBeatTimer.isActive();
    if (m_bLinkEnded) {
        // The end of this link was already told, so the transfer is dropped without a message.
        endTransfer();
        return;
    }
    if (m_bConnected) {
        endLink(tr("连接已断开"));
    } else if (linking) {
        endLink(tr("连接失败"));
    } else {
        // A robot of another type was told so; its watchdog has nothing more to watch.
        stopLink();
        endTransfer();
    }
}

// Returns the count of bytes the port accepted, or -1. Acceptance puts them in the port's buffer;
// sendDatagram, which needs them out, waits for that separately.
qint64 ConnectorSerialport::writeFrame(const QByteArray& frame)
{
    if (!m_comreader.isOpen()) {
        qCDebug(lcLink) << "serial port closed:" << frame.size() << "bytes not written";
        return -1;
    }
    return m_comreader.write(frame);
}

// Throws away unread input, unsent output and a half-read frame, so that old bytes are not taken
// for the answer to what is sent next. It must come before the write, or it would discard the new
// frame too. Complete frames in m_pending stay.
void ConnectorSerialport::discardPending()
{
    if (m_comreader.isOpen())
        m_comreader.clear(QSerialPort::AllDirections);
    m_stream.clear();
}

void ConnectorSerialport::onReceivetimeout()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing. The watchdog and confirmation timers have slots of their own.
    QObject* timer = sender();
    if (timer == &m_requestTimer)
        onRequestTimeout();
    else if (timer == &m_packageTimer)
        onPackageTimeout();
    else if (timer == &m_sensorTimer)
        onSensorTimeout();
    else if (timer == &m_heartBeatTimer)
        onHeartBeatTimerTimeout();
    else if (timer == &m_realTimeRequestTimer)
        onRealTimeRequestTimeout();
}

// File transfer ---------------------------------------------------------------------------------

void ConnectorSerialport::sendFile(QString path, int type, QString name, bool progress)
{
    Q_UNUSED(name)
    // A transfer under way is given up: this one starts over, or the heartbeat it paused resumes.
    const bool interrupted = abandonTransfer();
    // A refusal resumes the heartbeat only after an interrupted transfer. Otherwise it was not
    // paused, as the pause comes at the very end of sendFile, after the last refusal.
    const auto refuse = [this, interrupted](const QString& message) {
        if (interrupted)
            resumeHeartbeat();
        emit onSendFileErrorMessage(1, message);
    };
    m_nFileType = type;
    m_strFilePath = path;
    m_bProgress = progress;
    // A link that has ended is not made again for a file: its port stays closed.
    if (m_bLinkEnded) {
        WRITE_LOG(1, QStringLiteral("upload of %1 not started: the link has ended").arg(path));
        refuse(tr("发送文件失败"));
        return;
    }
    // The program's own file, read through its folder.
    QFile file(path);
    QString why;
    ForeignFile foreign;
    if (RegularFile::openOnClosedWay(file, &why, &foreign) != RegularFile::Result::Opened) {
        qCWarning(lcLink).noquote() << QStringLiteral("Cannot read file %1: %2.").arg(VisibleText::escapeControls(path), why);
        // Another user's file, or one that others may write, is named with whose it is.
        refuse(foreign.isForeign() ? tr("无法读取文件：%1").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n') + foreign.shown()
                                   : tr("发送文件失败"));
        return;
    }
    // The request and every re-send of it describe these bytes, whatever happens to the file.
    m_fileContents = file.readAll();
    m_nFileSize = m_fileContents.size();
    qCDebug(lcLink) << "l_file.size() " << m_nFileSize << file.size();
    // readAll does not report a failure in its result, so the error state is checked, and the
    // length is compared with the size asked again after reading: a file that changed size
    // meanwhile is refused.
    if (file.error() != QFileDevice::NoError || m_nFileSize != file.size()) {
        qCWarning(lcLink).noquote()
            << QStringLiteral("Cannot read file %1: %2.").arg(VisibleText::escapeControls(path), file.errorString());
        refuse(tr("发送文件失败"));
        return;
    }
    file.close();

    const int project = projectType();
    if (type != kUncheckedFileType) {
        for (const SizeLimit& limit : kSizeLimits) {
            if (isOneOf(project, limit.projectTypes) && m_nFileSize > limit.maxBytes) {
                qCDebug(lcLink) << "file of" << m_nFileSize << "bytes above the limit" << limit.maxBytes
                                << "of project type" << project;
                refuse(tr("下载文件过大,机器人可能不执行!"));
                return;
            }
        }
    }

    m_nCurrentPackage = 0;
    // The packages are cut once and kept for the transfer, so a re-send finds the same bytes under
    // the same index.
    dataList = Protocol::splitData(m_nCoreboxMajor == kLargePackageMajor ? kLargePackageFrame : kSmallPackageFrame,
                                   m_fileContents);
    m_nRequestResendCount = 0;
    // Heartbeat and link supervision pause for the transfer.
    m_heartBeatTimer.stop();
    m_watchdogTimer.stop();
    m_transferStage = Requesting;
    requestSendDatagram();
}

// Builds the request that announces a file: request kind, file type, size and CRC of the whole
// contents, then a fixed name. The kind is 10 for project types 8, 73 and 75 and 3 for the others.
QByteArray ConnectorSerialport::fileRequestFrame(int projectType, int fileType, const QByteArray& contents)
{
    const unsigned int crc = CRC32::globalInstance()->cyg_ether_crc32(
        reinterpret_cast<const unsigned char*>(contents.constData()), static_cast<unsigned int>(contents.size()));
    qCDebug(lcLink, "crcCheck = %u", crc);
    const int requestKind = isOneOf(projectType, {8, 73, 75}) ? 10 : 3;
    const std::unique_ptr<QByteArray> frame(buildFrameBytes(
        static_cast<unsigned char>(Protocol::getGoConnectType(projectType)), 0x01, 0x01,
        {i8(requestKind), i8(fileType), i32(contents.size()), i32(static_cast<int>(crc)),
         bytesOf(QByteArrayLiteral("ProgramA"))}));
    // Counting the payload from byte 11, as the replies are read here, kind and type take 11 and
    // 12, the size 13 to 16 and the CRC 17 to 20.
    for (int at = 17; at <= 20; ++at)
        qCDebug(lcLinkTrace, "qrequestsenddata[%d] = 0x%x", at, byteAt(*frame, at));
    return *frame;
}

// Serves the first request and its re-sends alike. It restarts the package side from zero but
// leaves m_nRequestResendCount alone, since resetting that here would keep onRequestTimeout from
// ever reaching its limit; sendFile resets it.
void ConnectorSerialport::requestSendDatagram()
{
    discardPending();
    m_nFailureCount = 0;
    const QByteArray frame = fileRequestFrame(projectType(), m_nFileType, m_fileContents);
    const qint64 written = writeFrame(frame);
    qCDebug(lcLinkTrace) << "ret = " << written << &frame;
    qCDebug(lcLink).noquote() << QStringLiteral("SerialPortControl::requestSendDatagram PackageCount:%3 successful %1 %2")
                                     .arg(written)
                                     .arg(frame.size())
                                     .arg(m_nRequestResendCount);
    m_packageResendCounts.clear();
    m_nCurrentPackage = 0;
    m_requestTimer.start(m_settings.serialRequestTimeoutMs);
}

void ConnectorSerialport::continueSendFileHandle(QByteArray*)
{
    qCDebug(lcLink) << "SerialPortControl::parseData command 0x01";
    // A repeated go-ahead finds the stage already at Sending and ends here, so it does not send a
    // package a second time.
    if (!atStage({Requesting}, "go-ahead (0xA001)"))
        return;
    m_rejections.answered();
    m_requestTimer.stop();
    m_transferStage = Sending;
    sendDatagram();
}

// Writes the package m_nCurrentPackage points to and does not move on. That makes it usable for a
// first sending, a re-send and the answer to a rejection; datagramBeatHandle does the stepping.
void ConnectorSerialport::sendDatagram()
{
    // An empty file has no package: the finished frame follows the go-ahead.
    if (dataList.isEmpty()) {
        sendFinished();
        return;
    }
    const int index = qBound(0, m_nCurrentPackage, dataList.size() - 1);
    const int last = dataList.size() - 1;
    const std::unique_ptr<QByteArray> frame(Protocol::sendFileData(&dataList.at(index)));
    const qint64 written = writeFrame(*frame);
    qCDebug(lcLinkTrace) << "ret = " << written << static_cast<const QByteArray*>(frame.get());
    // Waits inside the event handler for the bytes to leave. Frames that arrive meanwhile are
    // queued by parseData and handled after the current handler returns.
    const bool out = written != -1 && m_comreader.waitForBytesWritten(PackageWriteWaitMs);
    const QString line = QStringLiteral("SerialPortControl::sendDatagram PackageId:%3 %4 %1 %2")
                             .arg(written)
                             .arg(frame->size())
                             .arg(index);
    if (out) {
        qCDebug(lcLinkTrace).noquote() << line.arg(QStringLiteral("successful"));
        qCDebug(lcLinkTrace) << "m_comreader.waitForBytesWritten: success";
    } else {
        qCDebug(lcLink).noquote() << line.arg(QStringLiteral("Failed"));
        qCDebug(lcLink) << "Written Failed!";
        if (m_nFailureCount >= kPackageFailureLimit) {
            transferFailed(tr("发送文件失败"));
            return;
        }
        // Shared with the rejections, so both kinds of trouble use up the same allowance. It
        // returns to 0 with the next request.
        ++m_nFailureCount;
    }
    // An unwritten package is written again when this runs out, like an unanswered one.
    m_packageTimer.start(m_settings.serialPackageTimeoutMs);
    // Both numbers count from 0: three packages report (0,2), (1,2) and (2,2), and a re-send
    // repeats its own pair.
    if (written != -1 && m_bProgress)
        emit onsigSendFileDataPackageProgress(index, last);
}

// The contents of the acknowledgement are not looked at: with one package in flight it can only
// mean the current one. With three packages, two acknowledgements step the index to 1 and 2 and
// the third brings the finished frame.
void ConnectorSerialport::datagramBeatHandle(QByteArray*)
{
    qCDebug(lcLinkTrace) << "SerialPortControl::parseData command 0x04";
    if (!atStage({Sending}, "package acknowledgement (0xA004)"))
        return;
    m_rejections.answered();
    m_packageTimer.stop();
    if (m_nCurrentPackage < dataList.size() - 1) {
        ++m_nCurrentPackage;
        sendDatagram();
    } else {
        sendFinished();
    }
}

void ConnectorSerialport::sendFileErrorHandle(QByteArray*)
{
    qCDebug(lcLink) << "SerialPortControl::parseData command 0x02";
    if (!atStage({Requesting, Sending, Finishing}, "rejection (0xA002)"))
        return;
    // The filter may hold a rejection back instead of asking for an answer. onPackageTimeout takes
    // up a held one if nothing else arrives in time.
    if (m_rejections.rejected(m_settings.rejectionRepeatWaitMs) == RejectionFilter::Answer)
        answerRejection();
}

// Sends the package in hand again or ends the transfer. The request and package timers stop first,
// so neither adds a sending of its own.
void ConnectorSerialport::answerRejection()
{
    m_requestTimer.stop();
    m_packageTimer.stop();
    // Past the finished frame no package is in hand to send again: the robot refused the file.
    if (m_nFailureCount >= kRejectionLimit || transferPastReturn()) {
        // The robot's rejection ended it: nothing of it is to come but a repeat.
        endTransfer();
        resumeHeartbeat();
        emit onSendFileErrorMessage(1, tr("发送文件失败"));
        return;
    }
    // A rejected request is answered with the first package, as a rejected package is with itself.
    m_transferStage = Sending;
    // If nothing but rejections is counted, the first six are answered with a package and the
    // seventh finds the count at 6 and ends the transfer.
    ++m_nFailureCount;
    sendDatagram();
}

// Sends the closing frame and waits for 0xA003. The heartbeat resumes now and not after the
// confirmation, so the link is supervised during the wait. If the frame does not get out, the
// confirmation timer ends the transfer.
void ConnectorSerialport::sendFinished()
{
    const std::unique_ptr<QByteArray> frame(Protocol::sendFileFinished());
    const qint64 written = writeFrame(*frame);
    qCDebug(lcLink).noquote() << QStringLiteral("SerialPortControl::sendFinished %1 %2").arg(written).arg(frame->size());
    qCDebug(lcLinkTrace) << "ret = " << written << static_cast<const QByteArray*>(frame.get());
    m_transferStage = Finishing;
    m_confirmationTimer.start(m_settings.fileReplyTimeoutMs);
    resumeHeartbeat();
}

void ConnectorSerialport::sendFileSuccessHandle(QByteArray*)
{
    qCDebug(lcLink) << "SerialPortControl::parseData command 0x03";
    if (!atStage({Finishing}, "confirmation (0xA003)"))
        return;
    m_rejections.answered();
    // Comes before the signal, so a slot that starts the next file at once finds no transfer to
    // give up.
    endTransfer();
    emit onSendFileSuccess();
}

void ConnectorSerialport::onConfirmationTimeout()
{
    if (m_transferStage != Finishing)
        return;
    WRITE_LOG(1, QStringLiteral("file %1 sent, not confirmed within %2 ms")
                     .arg(m_strFilePath, QString::number(m_settings.fileReplyTimeoutMs)));
    transferFailed(tr("发送文件超时"));
}

// With no answer at all, the request is sent eleven times and fails after eleven intervals of
// serialRequestTimeoutMs.
void ConnectorSerialport::onRequestTimeout()
{
    if (m_nRequestResendCount <= kResendLimit) {
        ++m_nRequestResendCount;
        requestSendDatagram();
    } else {
        transferFailed(tr("请求失败"));
    }
}

void ConnectorSerialport::onPackageTimeout()
{
    // The robot's answer did not come: a rejection held was that answer.
    if (m_rejections.takeHeld()) {
        answerRejection();
        return;
    }
    // Starts at 0 for a package not yet counted. Each package has ten re-sends of its own, unlike
    // m_nFailureCount, which runs through the whole transfer.
    int& count = m_packageResendCounts[m_nCurrentPackage];
    if (count <= kResendLimit) {
        ++count;
        sendDatagram();
    } else {
        transferFailed(tr("发送文件失败"));
    }
}

// Returns false only when the base class refuses. Without a transfer under way it still returns
// true and leaves the heartbeat as it is.
bool ConnectorSerialport::cancel()
{
    if (!Connector::cancel())
        return false;
    if (!abandonTransfer())
        return true;
    qCDebug(lcLink) << "upload of" << m_strFilePath << "cancelled";
    resumeHeartbeat();
    return true;
}

// True while a timer or the rejection filter can still move the transfer on or end it.
bool ConnectorSerialport::transferWaiting() const
{
    return m_requestTimer.isActive() || m_packageTimer.isActive() || m_confirmationTimer.isActive()
           || m_rejections.waiting();
}

void ConnectorSerialport::transferFailed(const QString& message)
{
    abandonTransfer();
    // Before the signal: a slot may start a new upload, which pauses the heartbeat, and resuming
    // afterwards would set it going in the middle of that upload.
    resumeHeartbeat();
    emit onSendFileErrorMessage(1, message);
}

// Returns whether a transfer was under way, so a second call returns false and its end is reported
// once. The file's path and contents are kept; cancel still logs the path afterwards.
bool ConnectorSerialport::endTransfer()
{
    for (QTimer* timer : {&m_requestTimer, &m_packageTimer, &m_confirmationTimer})
        timer->stop();
    m_rejections.reset();
    m_nCurrentPackage = 0;
    dataList.clear();
    return std::exchange(m_transferStage, NoTransfer) != NoTransfer;
}

// For a transfer given up from this side, where late answers may still come. abandon() has to
// follow endTransfer, which resets the filter. With the port closed nothing more can arrive, so
// the filter is left reset.
bool ConnectorSerialport::abandonTransfer()
{
    if (!endTransfer())
        return false;
    // The robot answers in order: what it still says of this transfer comes before its answer to
    // the next request.
    if (m_comreader.isOpen())
        m_rejections.abandon();
    return true;
}

void ConnectorSerialport::splitData()
{
    dataList = Protocol::splitData(kSmallPackageFrame, m_fileContents);
}

quint8 ConnectorSerialport::checkSum(const QByteArray& bytes, int first, int last)
{
    return Protocol::checkSum(bytes, first, last);
}

// Adds the bytes from first up to but not including end, cut to the array's bounds. The sum is not
// reduced to a byte: FF FF gives 510.
int ConnectorSerialport::getMask(const QByteArray& bytes, int first, int end)
{
    int sum = 0;
    for (int at = qMax(first, 0); at < end && at < bytes.size(); ++at)
        sum += byteAt(bytes, at);
    return sum;
}

// Sensor queries --------------------------------------------------------------------------------

void ConnectorSerialport::getRealTimeData()
{
    const int type = projectType();
    qCDebug(lcLink) << "ConnectorSerialport::getRealTimeData" << type << 77;
    // Type 77 sends one query per call. For the other types the call is a switch: the first starts
    // the polling, the next stops it.
    if (type == 77) {
        m_nEnvironmentCount = 0;
        m_bReplyReceived = false;
        getEnvironmentCollectionData();
        return;
    }
    m_bPolling = !m_bPolling;
    // Re-send counts of the two port queries: key 1 for the type query, key 2 for the value query.
    m_realTimeDataPackageCount.clear();
    m_realTimeDataPackageCount.insert(2, 0);
    m_realTimeDataPackageCount.insert(1, 0);
    if (m_bPolling) {
        getPortSensorType();
    } else {
        // Switched off: the last query is not sent again and the heartbeat resumes.
        m_sensorTimer.stop();
        m_heartBeatTimer.start(m_settings.serialHeartbeatMs);
    }
}

void ConnectorSerialport::sendRealTimeRequestData()
{
    qCDebug(lcLinkTrace) << "ConnectorSerialport::sendRealTimeRequestData-------" << projectType() << 77;
    m_nGrayRequestCount = 0;
    getGraySensorValue();
}

// Clears old input and writes the query but starts no timer; the calling method starts the one
// that fits its query.
void ConnectorSerialport::sendQuery(const char* debugText, unsigned char command, unsigned char subCommand,
                                    const QByteArray& payload)
{
    qCDebug(lcLinkTrace) << debugText;
    discardPending();
    const std::unique_ptr<QByteArray> frame(buildFrameBytes(typeByte(), command, subCommand, {bytesOf(payload)}));
    const qint64 written = writeFrame(*frame);
    qCDebug(lcLinkTrace) << "ret = " << written << static_cast<const QByteArray*>(frame.get());
}

void ConnectorSerialport::getPortSensorType()
{
    sendQuery("ConnectorSerialport::getPortSensorType", 0xA4, 0x0B, QByteArray());
    // Tells onSensorTimeout which of the two queries to repeat.
    m_bTypeQueryPhase = true;
    // The watchdog is not stopped along with the heartbeat: while polling goes on, sensor replies
    // restart it in readSensorReply.
    m_heartBeatTimer.stop();
    m_sensorTimer.start(SensorTimeoutMs);
}

void ConnectorSerialport::getPortSensorValue()
{
    sendQuery("ConnectorSerialport::getPortSensorValue", 0xA4, 0x06, QByteArray());
    m_bTypeQueryPhase = false;
    m_heartBeatTimer.stop();
    m_sensorTimer.start(SensorTimeoutMs);
}

// Unlike the port queries, this one leaves the heartbeat running.
void ConnectorSerialport::getEnvironmentCollectionData()
{
    sendQuery("ConnectorSerialport::getEnvironmentCollectionData", 0xA6, 0xA9, QByteArray::fromHex("0100"));
    m_sensorTimer.start(SensorTimeoutMs);
}

void ConnectorSerialport::getGraySensorValue()
{
    sendQuery("ConnectorSerialport::getGraySensorValue()------", 0xA6, 0x9C, QByteArray());
    m_realTimeRequestTimer.start(SensorTimeoutMs);
}

// Reads count values of width bytes from position 11 on, two-byte values big-endian: 01 2C gives
// "300". Four of them reach position 18, so the frame needs 20 bytes. A shorter frame gives an
// empty list, which the handlers still emit, and it counts as a sign of life all the same.
QStringList ConnectorSerialport::readSensorReply(const QByteArray& frame, int count, int width, const char* debugText)
{
    // A link that has ended is not watched again: its end was told once.
    if (!m_bLinkEnded)
        m_watchdogTimer.start(m_settings.serialWatchdogMs);
    qCDebug(lcLinkTrace) << &frame;
    QStringList values;
    if (!payloadHolds(frame, 11 + count * width - 1))
        return values;
    for (int i = 0; i < count; ++i) {
        const int at = 11 + i * width;
        const int value = width == 2 ? qFromBigEndian<quint16>(frame.constData() + at) : byteAt(frame, at);
        qCDebug(lcLinkTrace) << debugText << at << " = " << value;
        values << QString::number(value);
    }
    return values;
}

void ConnectorSerialport::sensorTypeHandle(QByteArray* packet)
{
    m_realTimeDataPackageCount.insert(1, 0);
    const QStringList values = readSensorReply(*packet, 4, 1, "sensorTypeHandle port");
    // An answered query is not sent again; the polling asks for the other half at once.
    m_sensorTimer.stop();
    if (m_bPolling)
        getPortSensorValue();
    emit onsendSensorType(values);
}

void ConnectorSerialport::sensorValueHandle(QByteArray* packet)
{
    // An answer clears the re-send count of its own query, so the limit applies to unanswered
    // sendings in a row.
    m_realTimeDataPackageCount.insert(2, 0);
    const QStringList values = readSensorReply(*packet, 4, 2, "sensorTypeHandle port");
    m_sensorTimer.stop();
    if (m_bPolling)
        getPortSensorType();
    emit onsendSensorValue(values);
}

void ConnectorSerialport::collectValueHandle(QByteArray* packet)
{
    qCDebug(lcLinkTrace) << "ConnectorSerialport::collectValueHandle";
    m_nEnvironmentCount = 0;
    const QStringList values = readSensorReply(*packet, 5, 1, "collectValueHandle port");
    // m_sensorTimer is left to run out; onSensorTimeout sees this flag and does not ask again.
    m_bReplyReceived = true;
    emit onsendCollectionValue(values);
}

void ConnectorSerialport::graySensorValueHandle(QByteArray* packet)
{
    qCDebug(lcLinkTrace) << "ConnectorSerialport::graySensorValueHandle";
    const QStringList values = readSensorReply(*packet, 5, 1, "graySensorValueHandle: ");
    m_bReplyReceived = true;
    // Goes out through the same signal as the port values, here with five one-byte values where
    // sensorValueHandle gives four two-byte ones.
    emit onsendSensorValue(values);
}

void ConnectorSerialport::onSensorTimeout()
{
    if (projectType() == 77) {
        if (m_bReplyReceived)
            return;
        // Counts 0 and 1 each allow a re-send, so an unanswered query is sent three times in all,
        // and then the asking stops without a message.
        if (m_nEnvironmentCount <= 1) {
            qCDebug(lcLink) << "collectiontimes-----" << m_nEnvironmentCount << 0;
            ++m_nEnvironmentCount;
            getEnvironmentCollectionData();
        }
        return;
    }
    const int key = m_bTypeQueryPhase ? 1 : 2;
    int& count = m_realTimeDataPackageCount[key];
    if (count <= kResendLimit) {
        qCDebug(lcLink) << "m_realTimeDataPackageCount" << key << "  " << count;
        ++count;
        if (m_bTypeQueryPhase)
            getPortSensorType();
        else
            getPortSensorValue();
        return;
    }
    // Switched off here, so the next getRealTimeData starts the polling again instead of stopping
    // it.
    m_bPolling = false;
    m_heartBeatTimer.start(m_settings.serialHeartbeatMs);
    emit onSendFileErrorMessage(1, tr("请求失败,请重新尝试!"));
}

void ConnectorSerialport::onRealTimeRequestTimeout()
{
    qCDebug(lcLinkTrace) << "m_realTimeRequestTimer" << m_realTimeRequestTimer.timerId();
    if (m_bReplyReceived)
        return;
    // Counts 0 to 2 each allow a re-send: four sendings in all before the failure is reported.
    if (m_nGrayRequestCount <= 2) {
        ++m_nGrayRequestCount;
        getGraySensorValue();
        return;
    }
    emit onSendFileErrorMessage(1, tr("发送实时请求失败"));
}

} // namespace Net
