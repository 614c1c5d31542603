/*
 * Turns block arguments into robot frames and passes them to the executor. A command builds a
 * frame for each argument group, with the arguments read first and the session id drawn last, then
 * gives the whole list to send(), which yields the script. A query sends a single frame through
 * sendAwaitingReply(), after which readReply() and takeReply() pick the answer out of the
 * executor's buffer. The close frames bypass the executor and go straight to the connector, so
 * they need no running script.
 */
#include "runtime/RobotCommand.h"

#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "net/CByteBuffer.h"
#include "net/ConnectorInstance.h"
#include "net/Protocol.h"
#include "runtime/Executor.h"
#include "runtime/Session.h"

#include <memory>

namespace RobotCommand {

namespace {

// A device reply holds the header, the session id, the value (bytes 15-18) and the checksum.
constexpr int s_sessionAt = Net::CByteBuffer::HeaderSize;
// The value follows the 4-byte session id. With the value's own 4 bytes and the checksum, a usable
// reply has at least HeaderSize + 9 bytes.
constexpr int s_valueAt = s_sessionAt + 4;
constexpr int s_replyMinSize = s_valueAt + 4 + 1;

// Device kinds switched off after a stop, in this order: motors, speaker, LED, display.
constexpr int s_closeDeviceKinds[] = {0, 1, 2, 3};
// The project type whose close frames come from the t9 builder.
constexpr int s_t9ProjectType = 10;

std::function<void()> pauseOf(int waitMs)
{
    // Nothing waits here: the closure keeps its own copy of waitMs and starts the wait when it is
    // called.
    return [waitMs] { Executor::getInstance()->resumeWait(waitMs); };
}

} // namespace

int menuIndex(Block* block, int argIndex, int groupIndex)
{
    BlockArg* slot = block ? block->blockArg(argIndex, groupIndex) : nullptr;
    // The senders below put a -1 into the frame unchanged.
    return slot ? slot->ArgValueMenuIndex() : -1;
}

int nextSession()
{
    // Keeps the low 32 bits: a count of 2^32 + 5 gives 5. Ids from 2^31 on come out negative,
    // matching the signed id that takeReply() reads.
    return static_cast<int>(static_cast<quint32>(g_session.next()));
}

QByteArray take(Net::CByteBuffer* frame)
{
    // Ownership passes here, so the frame must be non-null, allocated with new and not used by the
    // caller afterwards.
    const std::unique_ptr<Net::CByteBuffer> owned(frame);
    QByteArray bytes;
    bytes.swap(owned->bytes);
    return bytes;
}

void send(QList<QByteArray>& frames, int waitMs)
{
    Executor* executor = Executor::getInstance();
    if (!executor) {
        qCDebug(lcRuntime) << "no executor: robot frames not sent";
        frames.clear();
        return;
    }
    executor->yieldForNetwork(frames, pauseOf(waitMs));
}

void sendPerGroup(Block* block, int waitMs, const std::function<Net::CByteBuffer*(int group)>& frameOfGroup)
{
    QList<QByteArray> frames;
    // All frames are built before the first is sent, so reporters in later groups run before the
    // robot gets anything. Two groups give two frames but one pause; no groups still hand over an
    // empty list with the pause.
    for (int group = 0; group < block->m_argGroups.size(); ++group)
        frames.append(take(frameOfGroup(group)));
    send(frames, waitMs);
}

void sendMenuPerGroup(Block* block, ValueBuilder build, int waitMs)
{
    sendPerGroup(block, waitMs, [block, build](int group) {
        const int index = menuIndex(block, 0, group);
        return build(nextSession(), index);
    });
}

void sendTextPerGroup(Interpreter::Interpreter* interpreter, Block* block, TextBuilder build)
{
    sendPerGroup(block, CommandWaitMs, [interpreter, block, build](int group) {
        // Evaluated before the id is drawn: a sensor reporter in this place sends a query with an
        // id of its own, which must come before this frame's.
        const std::string text = interpreter->arg(block, 0, group).toString().toStdString();
        return build(nextSession(), text);
    });
}

void sendRecordings(Interpreter::Interpreter* interpreter, Block* block, RecordingBuilder build)
{
    // Without a group the pause is that of a recording of no seconds.
    int seconds = 0;
    QList<QByteArray> frames;
    for (int group = 0; group < block->m_argGroups.size(); ++group) {
        const int index = menuIndex(block, 0, group);
        // Overwritten by each group, so the last one sets the pause: 10 seconds followed by 3
        // waits 4000 ms.
        seconds = clamp(interpreter->intarg(block, 1, group), 1, 60);
        frames.append(take(build(nextSession(), index, seconds)));
    }
    send(frames, recordingWaitMs(seconds));
}

int recordingWaitMs(int seconds)
{
    // 3 seconds give 4000 ms; 59 and 60 both give 60000.
    return clamp(seconds * 1000 + 1000, 50, 60000);
}

void sendAwaitingReply(Net::CByteBuffer* frame, std::optional<int> waitMs)
{
    // Taken before the executor is looked up, so the builder's buffer is freed even when nothing
    // is sent.
    QByteArray bytes = take(frame);
    Executor* executor = Executor::getInstance();
    if (!executor) {
        qCDebug(lcRuntime) << "no executor: robot frame not sent";
        return;
    }
    executor->yieldForNetwork(bytes, waitMs ? pauseOf(*waitMs) : std::function<void()>());
}

void queryMenu(Block* block, ValueBuilder build)
{
    const int index = menuIndex(block, 0, 0);
    sendAwaitingReply(build(nextSession(), index));
}

void query(QueryBuilder build)
{
    sendAwaitingReply(build(nextSession()));
}

QVariant readReply(const std::function<QVariant(QByteArray&)>& read)
{
    Executor* executor = Executor::getInstance();
    // The buffer is passed by reference, so what `read` takes out is gone from the executor and
    // cannot be read twice.
    return executor ? read(executor->m_response) : QVariant();
}

std::optional<DeviceReply> takeReply(QByteArray& reply)
{
    // An empty buffer means that no reply came and is not logged, unlike a reply that is too
    // short.
    if (reply.isEmpty())
        return std::nullopt;
    const Net::CByteBuffer frame(&reply);
    if (frame.bytes.size() < s_replyMinSize) {
        qCDebug(lcRuntime) << "device reply of" << frame.bytes.size() << "bytes holds no value:"
                           << frame.bytes.toHex(' ');
        return std::nullopt;
    }
    DeviceReply device;
    device.session = static_cast<qint32>(frame.getInt32(s_sessionAt));
    device.value = static_cast<qint32>(frame.getInt32(s_valueAt));
    return device;
}

QVariant secondsOf(const QVariant& milliseconds)
{
    // Dividing by 1000.0 keeps the fraction: 1500 gives 1.5. A null reading converts to 0.
    return QVariant(milliseconds.toInt() / 1000.0);
}

QList<QByteArray> closeDeviceFrames(int projectType)
{
    QList<QByteArray> frames;
    if (isCoreZModel(projectType))
        return frames;
    for (const int kind : s_closeDeviceKinds) {
        // Drawn on each pass, so the ids rise in sending order: after id 7 the four frames carry 8
        // to 11.
        const int session = nextSession();
        frames << take(projectType == s_t9ProjectType ? Net::Protocol::t9::CloseDevice(session, kind)
                                                      : Net::Protocol::CloseDevice(session, kind));
    }
    return frames;
}

void sendCloseDeviceFrames()
{
    sendCloseDeviceFrames(CommonHelper::getInstance()->getProjectType());
}

void sendCloseDeviceFrames(int projectType)
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    // The list lives until the loop ends, and each packet is passed by pointer into it.
    for (QByteArray& frame : closeDeviceFrames(projectType))
        facade->sendPacket(&frame, Net::CHANNEL_COMMAND_DATAGRAM);
}

} // namespace RobotCommand
