/*
 * Runs the T5 blocks by turning their arguments into frames built by Net::Protocol and sending
 * them with the RobotCommand helpers. addPrimsTo() ties the selectors to the methods, and the
 * interpreter calls one with the block being run. Command methods send, pause and return a null
 * QVariant. Sensor methods send a query and then call response(), which hands the reply buffer to
 * responseValue() for decoding. That order matters: response() has no argument saying which query
 * it answers, so it must directly follow its own.
 */
#include "runtime/T5_Prims.h"

#include "blocks/Block.h"
#include "blocks/Speaker.h"
#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "net/Motor.h"
#include "net/Protocol.h"
#include "runtime/RobotCommand.h"

#include <QMap>

#include <vector>

namespace P = Net::Protocol;
using namespace RobotCommand;

namespace {

// Length of the list given to the builders. A port's menu index, 0 to 3, is also its place in that
// list.
constexpr int s_motorPorts = 4;

using FourMotorBuilder = Net::CByteBuffer* (*)(int, const std::vector<Motor::MotorPorperty_t>&);

// One frame for the four motor ports: each group names a port (argument 0) and its speed
// (argument 1, limited to -100 … 100); a later group naming the same port wins, a port that is
// no menu item names none.
void sendFourMotors(Interpreter::Interpreter* interpreter, Block* block, FourMotorBuilder build)
{
    // Keyed by port, so a repeated port overwrites its earlier speed: the groups (0, 50), (2,
    // 150), (0, -30) leave 0: -30 and 2: 100.
    QMap<int, int> speeds;
    for (int group = 0; group < block->m_argGroups.size(); ++group) {
        const int port = menuIndex(block, 0, group);
        // A port that is no menu item has index -1. Its speed is stored under that key, which the
        // loop below does not look up.
        speeds[port] = clamp(interpreter->intarg(block, 1, group), -100, 100);
    }
    // The list has an entry for each port even when no group names it; such entries keep their
    // initial values. A block without groups therefore still sends a frame, with no port enabled
    // here.
    std::vector<Motor::MotorPorperty_t> motors(s_motorPorts);
    for (int port = 0; port < s_motorPorts; ++port) {
        if (!speeds.contains(port))
            continue;
        motors[size_t(port)].enable = 1;
        // The clamp above is what lets the speed fit a signed byte: 150 would otherwise wrap to
        // -106.
        motors[size_t(port)].speed = static_cast<qint8>(speeds.value(port));
    }
    // One frame covers all groups, so the block pauses once however many groups it has.
    QList<QByteArray> frames{take(build(nextSession(), motors))};
    send(frames, CommandWaitMs);
}

} // namespace

// Both pointers are stored as given and not deleted here, so the interpreter must outlive the
// running of these blocks.
T5_Prims::T5_Prims(Scratch* p_pScratch, Interpreter::Interpreter* p_pInterpreter, QObject* p_pParent)
    : QObject(p_pParent)
    , m_pScratch(p_pScratch)
    , m_pInterpreter(p_pInterpreter)
{
}

// The table ends up with handlers bound to this object, which must live as long as they can be
// called. The selectors have to match the blocks letter for letter, "t5_micphone:" and
// "t5_adject-compass:" included.
void T5_Prims::addPrimsTo(Interpreter::Interpreter::PrimitiveTable& table)
{
    // clang-format off
    addRows<T5_Prims>(table, this, {
        {"t5_startMotor:",          &T5_Prims::primMotor},
        {"t5_startSmallMotor:",     &T5_Prims::primSmallMotor},
        {"t5_startBigMotor:",       &T5_Prims::primBigMotor},
    });
    // Answers only blocks of this selector read from a project file: there is no such block.
    table.insert(QStringLiteral("t5_startTowMotor:"), [](Block*) { return QVariant(); });
    // A second list is needed because the row above binds a lambda, while addRows() takes pointers
    // to methods.
    addRows<T5_Prims>(table, this, {
        {"t5_closeDevice:",         &T5_Prims::primCloseDevice},
        {"t5_speaker:",             &T5_Prims::primSpeaker},
        {"t5_led:",                 &T5_Prims::primLed},
        {"t5_display-string:",      &T5_Prims::primDisplayString},
        {"t5_display-picture:",     &T5_Prims::primDisplayPicture},
        {"t5_micphone:",            &T5_Prims::primMicphone},
        {"t5_takephoto:",           &T5_Prims::primTakephoto},
        {"t5_supersonic-obstacle:", &T5_Prims::primSupersonicObstacle},
        {"t5_supersonic-distance:", &T5_Prims::primSupersonicDistance},
        {"t5_touch:",               &T5_Prims::primTouch},
        {"t5_color:",               &T5_Prims::primColor},
        {"t5_grayscale:",           &T5_Prims::primGrayscale},
        {"t5_compass:",             &T5_Prims::primCompassValue},
        {"t5_adject-compass:",      &T5_Prims::primAdjectCompass},
        {"t5_gyro:",                &T5_Prims::primGyroValue},
        {"t5_resetTime:",           &T5_Prims::primResetTime},
        {"t5_systemTime:",          &T5_Prims::primSystemTime},
    });
    // clang-format on
}

// Commands

QVariant T5_Prims::primMotor(Block* block)
{
    // The lambda builds the frame for one group, so each frame asks nextSession() for its own
    // session. Port and direction go out as menu positions, the speed as a number obtained through
    // the interpreter.
    sendPerGroup(block, CommandWaitMs, [this, block](int group) {
        // The motor type (argument 0) makes no difference to the frame.
        const int port = menuIndex(block, 1, group);
        const int direction = menuIndex(block, 2, group);
        const int speed = m_pInterpreter->intarg(block, 3, group);
        return P::OpenMotor(nextSession(), port, direction, speed);
    });
    return QVariant();
}

QVariant T5_Prims::primSmallMotor(Block* block)
{
    sendFourMotors(m_pInterpreter, block, P::OpenAllSmallMotor);
    return QVariant();
}

QVariant T5_Prims::primBigMotor(Block* block)
{
    sendFourMotors(m_pInterpreter, block, P::OpenAllBigMotor);
    return QVariant();
}

QVariant T5_Prims::primCloseDevice(Block* block)
{
    sendMenuPerGroup(block, P::CloseDevice);
    return QVariant();
}

QVariant T5_Prims::primSpeaker(Block* block)
{
    // The T5 frame identifies a sound by name, so both menu positions are first combined by
    // genSoundName(). The T9 model sends the two numbers instead.
    sendPerGroup(block, CommandWaitMs, [block](int group) {
        const int category = menuIndex(block, 0, group);
        const int sound = menuIndex(block, 1, group);
        const QString name = Speaker::genSoundName(category, sound);
        qCDebug(lcRuntime) << "primSpeaker " << category << " " << sound << " " << name;
        return P::OpenSpeaker(nextSession(), name.toStdString(), false);
    });
    return QVariant();
}

QVariant T5_Prims::primLed(Block* block)
{
    sendMenuPerGroup(block, P::OpenLed);
    return QVariant();
}

QVariant T5_Prims::primDisplayString(Block* block)
{
    sendTextPerGroup(m_pInterpreter, block, P::DisplayString);
    return QVariant();
}

QVariant T5_Prims::primDisplayPicture(Block* block)
{
    sendMenuPerGroup(block, P::DisplayPicture);
    return QVariant();
}

QVariant T5_Prims::primMicphone(Block* block)
{
    sendRecordings(m_pInterpreter, block, P::MicrophoneRecode);
    return QVariant();
}

QVariant T5_Prims::primTakephoto(Block* block)
{
    // A photo is followed by PhotoWaitMs in place of the usual CommandWaitMs.
    sendPerGroup(block, PhotoWaitMs, [block](int group) {
        const int index = menuIndex(block, 0, group);
        qCDebug(lcRuntime) << " T5_Prims::primTakephoto " << index;
        return P::TakePhoto(nextSession(), index);
    });
    return QVariant();
}

QVariant T5_Prims::primAdjectCompass(Block*)
{
    // The reply is awaited but not decoded, so the block reports null. The T9 method of this name
    // reports the value.
    sendAwaitingReply(P::CompassAdjust(nextSession()), CommandWaitMs);
    return QVariant();
}

QVariant T5_Prims::primResetTime(Block*)
{
    sendAwaitingReply(P::ResetClock(nextSession()), CommandWaitMs);
    return QVariant();
}

// Sensors

QVariant T5_Prims::primSupersonicObstacle(Block* block)
{
    // The menu choice becomes the builder's second argument, after the session. The result is null
    // when no usable reply arrives.
    queryMenu(block, P::UltrasoundForObstacle);
    return response();
}

QVariant T5_Prims::primSupersonicDistance(Block* block)
{
    queryMenu(block, P::UltrasoundForLen);
    return response();
}

QVariant T5_Prims::primTouch(Block* block)
{
    queryMenu(block, P::TouchSomething);
    return response();
}

QVariant T5_Prims::primColor(Block* block)
{
    // The builder puts the colour first.
    queryMenu(block, [](int session, int colour) { return P::RecognitionColor(session, 0, colour); });
    return response();
}

QVariant T5_Prims::primGrayscale(Block* block)
{
    queryMenu(block, P::DetectGray);
    return response();
}

QVariant T5_Prims::primCompassValue(Block*)
{
    qCDebug(lcRuntime) << "primCompassValue";
    // The compass needs no menu choice, so query() gets a builder and nothing from the block.
    query(P::CompassValue);
    return response();
}

QVariant T5_Prims::primGyroValue(Block* block)
{
    queryMenu(block, P::GyroValue);
    return response();
}

QVariant T5_Prims::primSystemTime(Block*)
{
    query(P::SysTime);
    // The decoded number is converted by secondsOf() before it is reported; the other sensors here
    // report it unchanged.
    return secondsOf(response());
}

QVariant T5_Prims::responseValue(QByteArray& reply)
{
    // The buffer is passed by reference because takeReply() empties it; a second call on the same
    // buffer therefore gives null.
    const std::optional<DeviceReply> device = takeReply(reply);
    if (!device)
        return QVariant();
    qCDebug(lcRuntime) << " l_SessionId: " << device->session << " l_Data: " << device->value;
    return QVariant(int(device->value));
}

QVariant T5_Prims::response()
{
    // readReply() obtains the buffer and the lambda decodes it, which keeps the waiting apart from
    // the reply format.
    return readReply([this](QByteArray& reply) { return responseValue(reply); });
}
