#pragma once

#include "runtime/Interpreter.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

class Block;

namespace Net {
class CByteBuffer;
}

// What the robot primitive sets share: menu indexes of slots, session ids, handing frames to the
// executor and reading the robot's device reply. Everything runs inside the executor's coroutine;
// without an executor nothing is sent and no reply comes.
namespace RobotCommand {

// The pause after most command frames, and after taking a photo.
constexpr int CommandWaitMs = 50;
constexpr int PhotoWaitMs = 4000;

// Builders of device frames, the session id first.
using QueryBuilder = Net::CByteBuffer* (*)(int session);
using ValueBuilder = Net::CByteBuffer* (*)(int session, int value);
using TextBuilder = Net::CByteBuffer* (*)(int session, const std::string& text);
using RecordingBuilder = Net::CByteBuffer* (*)(int session, int index, int seconds);

// A member primitive of a primitive set and its selector.
template <class Prims> using Row = std::pair<const char*, QVariant (Prims::*)(Block*)>;

// Inserts one function per row that calls the member on `prims`.
template <class Prims>
void addRows(Interpreter::Interpreter::PrimitiveTable& table, Prims* prims, std::initializer_list<Row<Prims>> rows)
{
    for (const Row<Prims>& row : rows) {
        const auto member = row.second;
        table.insert(QString::fromLatin1(row.first), [prims, member](Block* block) { return (prims->*member)(block); });
    }
}

// The 0-based index of a menu slot's value in its menu: -1 when the value is no item, and also
// when the place holds a reporter instead of a slot or the block lacks the group or argument.
int menuIndex(Block* block, int argIndex, int groupIndex);

// The next session id, as a frame carries it (the counter's low 32 bits).
int nextSession();

// The frame's bytes; the builder's buffer is deleted.
QByteArray take(Net::CByteBuffer* frame);

// Sends the frames and pauses the script for `waitMs` after them.
void send(QList<QByteArray>& frames, int waitMs);
// One frame built per argument group, in group order, then the pause. `frameOfGroup` reads the
// group's arguments before it draws the frame's session id.
void sendPerGroup(Block* block, int waitMs, const std::function<Net::CByteBuffer*(int group)>& frameOfGroup);

// A frame per group carrying the menu index of argument 0, then the pause.
void sendMenuPerGroup(Block* block, ValueBuilder build, int waitMs = CommandWaitMs);
// A frame per group carrying the text of argument 0 (a reporter there is evaluated), then the
// pause.
void sendTextPerGroup(Interpreter::Interpreter* interpreter, Block* block, TextBuilder build);
// A frame per group with the recording's number (menu index of argument 0) and its seconds
// (argument 1, limited to 1 … 60), then the pause of the last recording and a second more.
void sendRecordings(Interpreter::Interpreter* interpreter, Block* block, RecordingBuilder build);
// The pause after a recording of so many seconds, at most a minute.
int recordingWaitMs(int seconds);

// Sends one frame and pauses until its reply comes or the wait is over: `waitMs` after sending,
// or the executor's reply time-out when no wait is given.
void sendAwaitingReply(Net::CByteBuffer* frame, std::optional<int> waitMs = std::nullopt);
// A sensor query carrying the menu index of argument 0 of group 0, sent with its reply awaited.
void queryMenu(Block* block, ValueBuilder build);
// A sensor query without arguments, sent with its reply awaited.
void query(QueryBuilder build);

// The reply buffer of the executor's last network step handed to `read`, which empties it; null
// without an executor.
QVariant readReply(const std::function<QVariant(QByteArray&)>& read);

// A device reply: session id (bytes 11-14) and value (bytes 15-18), both big-endian.
struct DeviceReply
{
    qint32 session = 0;
    qint32 value = 0;
};
// Takes the bytes out of the reply (it is left empty); nothing when it was empty or too short to
// hold the value.
std::optional<DeviceReply> takeReply(QByteArray& reply);

// Seconds from a clock reading in milliseconds: a double; 0.0 without a reading.
QVariant secondsOf(const QVariant& milliseconds);

// The frames that switch a robot's devices off after a stopped run, in this order: motors,
// speaker, LED, display (the "close-type" menu), each under the next session id, built for the
// robot model of the project type; none for the models that take no device commands online.
QList<QByteArray> closeDeviceFrames(int projectType);
// Hands the close frames of the project type (the current one when none is given) to the facade,
// as command datagrams. Nothing waits for a reply.
void sendCloseDeviceFrames();
void sendCloseDeviceFrames(int projectType);

} // namespace RobotCommand
