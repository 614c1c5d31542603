/*
 * Carries out the online blocks of one robot kind by turning their arguments into frames. Command
 * blocks build their frames, yield for a short pause and return null. Sensor blocks first send a
 * query, which suspends the script until a reply or the time-out, and only then call response(),
 * which takes the value from the executor's buffer. That order matters, because the buffer holds
 * the reply of the last network step.
 */
#include "runtime/T0_Prims.h"

#include "blocks/Block.h"
#include "blocks/Speaker.h"
#include "core/LogCategories.h"
#include "net/Protocol.h"
#include "runtime/RobotCommand.h"

namespace P = Net::Protocol;
using namespace RobotCommand;

T0_Prims::T0_Prims(Scratch* p_pScratch, Interpreter::Interpreter* p_pInterpreter, QObject* p_pParent)
    : QObject(p_pParent)
    , m_pScratch(p_pScratch)
    , m_pInterpreter(p_pInterpreter)
{
}

// The rows call members on this object through a raw pointer, so it must outlive the table.
void T0_Prims::addPrimsTo(Interpreter::Interpreter::PrimitiveTable& table)
{
    // The all-motors block "t0_startAllSmallMotor:" has no entry: online it does nothing.
    // clang-format off
    addRows<T0_Prims>(table, this, {
        {"t0_startSmallMotor:",     &T0_Prims::primt0SmallMotor},
        {"t0_startTowSmallMotor:",  &T0_Prims::primt0TwoSmallMotor},
        {"t0_closeMotor:",          &T0_Prims::primt0CloseMotor},
        {"t0_speaker:",             &T0_Prims::primt0Speaker},
        {"t0_supersonic-obstacle:", &T0_Prims::primt0SupersonicObstacle},
        {"t0_supersonic-distance:", &T0_Prims::primt0SupersonicDistance},
        {"t0_touch:",               &T0_Prims::primt0Touch},
        {"t0_color:",               &T0_Prims::primt0Color},
        {"t0_grayscale:",           &T0_Prims::primt0Grayscale},
    });
    // clang-format on
}

// Commands

QVariant T0_Prims::primt0SmallMotor(Block* block)
{
    sendPerGroup(block, CommandWaitMs, [this, block](int group) {
        const int port = menuIndex(block, 0, group);
        const int direction = menuIndex(block, 1, group);
        // The speed may come from a reporter that sends a query of its own, so it is read before
        // the id is drawn. It goes to the builder without a range check.
        const int speed = m_pInterpreter->intarg(block, 2, group);
        return P::OpenMotor(nextSession(), port, direction, speed);
    });
    return QVariant();
}

QVariant T0_Prims::primt0TwoSmallMotor(Block*)
{
    return QVariant();
}

QVariant T0_Prims::primt0CloseMotor(Block*)
{
    // Sends one frame however many groups the block has. The explicit 50 ms replaces the longer
    // reply time-out, and the reply is not read here.
    sendAwaitingReply(P::CloseMotor(nextSession()), CommandWaitMs);
    return QVariant();
}

QVariant T0_Prims::primt0Speaker(Block* block)
{
    sendPerGroup(block, CommandWaitMs, [this, block](int group) {
        // Both menu indexes serve the log line alone; the frame identifies the sound by its file
        // name.
        const int category = menuIndex(block, 0, group);
        const int sound = menuIndex(block, 1, group);
        qCDebug(lcRuntime) << "primSpeaker " << category << " " << sound;
        // The reduced catalogue names its sound files by the sound's own text.
        const QString name = Speaker::getSoundFileName(m_pInterpreter->arg(block, 1, group).toString());
        return P::OpenSpeaker(nextSession(), name.toStdString(), false);
    });
    return QVariant();
}

// Sensors

QVariant T0_Prims::primt0SupersonicObstacle(Block* block)
{
    // Must come before response(), as it yields until the reply is in the buffer. The menu index
    // is taken from group 0, so further groups have no effect.
    queryMenu(block, P::UltrasoundForObstacle);
    return response();
}

QVariant T0_Prims::primt0SupersonicDistance(Block* block)
{
    queryMenu(block, P::UltrasoundForLen);
    return response();
}

QVariant T0_Prims::primt0Touch(Block* block)
{
    queryMenu(block, P::TouchSomething);
    return response();
}

// The lambda places the menu index as the builder's third argument, with a fixed 0 before it. It
// must stay free of captures, because queryMenu() accepts a plain function pointer.
QVariant T0_Prims::primt0Color(Block* block)
{
    // The builder puts the colour first.
    queryMenu(block, [](int session, int colour) { return P::RecognitionColor(session, 0, colour); });
    return response();
}

QVariant T0_Prims::primt0Grayscale(Block* block)
{
    queryMenu(block, P::DetectGray);
    return response();
}

QVariant T0_Prims::responseValue(QByteArray& reply)
{
    const std::optional<DeviceReply> device = takeReply(reply);
    // Null stands for a missing or short reply, which keeps it distinct from a sensor that reports
    // 0; code that converts the result to a number sees 0 for both.
    return device ? QVariant(int(device->value)) : QVariant();
}

QVariant T0_Prims::response()
{
    // Taking the value empties the executor's buffer, so a second call without a new query returns
    // null.
    return readReply([this](QByteArray& reply) { return responseValue(reply); });
}
