/*
 * Runs the T9 blocks: arguments are read from the block, a builder from Net::Protocol::t9 makes
 * the frame, and a RobotCommand helper sends it. The alias P stands for the t9 builders here, so
 * calls that look like those of the T5 model reach different functions. addPrimsTo() connects
 * selectors to methods. Commands work group by group where the block has groups; sensors send one
 * query and then read its answer through response() and responseValue(). Nothing may be sent
 * between a query and its response(), as the reply is not matched to a session here.
 */
#include "runtime/T9_Prims.h"

#include "blocks/Block.h"
#include "core/LogCategories.h"
#include "net/Protocol.h"
#include "runtime/RobotCommand.h"

namespace P = Net::Protocol::t9;
using namespace RobotCommand;

namespace {

// Sound numbers of the piano start at 1: its first key is sound 1.
constexpr int s_pianoCategory = 4;

} // namespace

// The pointers are kept but not owned. The methods use m_pInterpreter without a null test, so it
// must be valid before a block with number or text arguments runs.
T9_Prims::T9_Prims(Scratch* p_pScratch, Interpreter::Interpreter* p_pInterpreter, QObject* p_pParent)
    : QObject(p_pParent)
    , m_pScratch(p_pScratch)
    , m_pInterpreter(p_pInterpreter)
{
}

// Each row binds a selector to a method of this object, so the object has to outlive the use of
// the table. Selectors are matched as text: correcting a spelling such as "t9_lighteness:" here
// alone would leave blocks with the old spelling without a handler.
void T9_Prims::addPrimsTo(Interpreter::Interpreter::PrimitiveTable& table)
{
    // "t9_startMotor:" and "t9_color:" answer only blocks of those selectors read from a project
    // file: the palette has no such block.
    // clang-format off
    addRows<T9_Prims>(table, this, {
        {"t9_smartMotor:",          &T9_Prims::primSmartMotor},
        {"t9_startMotor:",          &T9_Prims::primMotor},
        {"t9_startSmallMotor:",     &T9_Prims::primSmallMotor},
        {"t9_startBigMotor:",       &T9_Prims::primBigMotor},
        {"t9_closeDevice:",         &T9_Prims::primCloseDevice},
        {"t9_speaker:",             &T9_Prims::primSpeaker},
        {"t9_led:",                 &T9_Prims::primLed},
        {"t9_display-string:",      &T9_Prims::primDisplayString},
        {"t9_display-picture:",     &T9_Prims::primDisplayPicture},
        {"t9_supersonic-obstacle:", &T9_Prims::primSupersonicObstacle},
        {"t9_supersonic-distance:", &T9_Prims::primSupersonicDistance},
        {"t9_micphone:",            &T9_Prims::primMicphone},
        {"t9_touch:",               &T9_Prims::primTouch},
        {"t9_color:",               &T9_Prims::primColor},
        {"t9_grayscale:",           &T9_Prims::primGrayscale},
        {"t9_takephoto:",           &T9_Prims::primTakephoto},
        {"t9_smart_light:",         &T9_Prims::primSmartLight},
        {"t9_magnetic_plug:",       &T9_Prims::primMagneticPlug},
        {"t9_magnetic_sensor:",     &T9_Prims::primMagneticSensor},
        {"t9_flame:",               &T9_Prims::primFlame},
        {"t9_lighteness:",          &T9_Prims::primLighteness},
        {"t9_temperature:",         &T9_Prims::primTemperature},
        {"t9_volume:",              &T9_Prims::primVolume},
        {"t9_compass:",             &T9_Prims::primCompassValue},
        {"t9_adject-compass:",      &T9_Prims::primAdjectCompass},
        {"t9_gyro:",                &T9_Prims::primGyroValue},
        {"t9_resetTime:",           &T9_Prims::primResetTime},
        {"t9_systemTime:",          &T9_Prims::primSystemTime},
    });
    // clang-format on
}

// Commands

void T9_Prims::sendMotors(Block* block, int portArg, int directionArg, int speedArg)
{
    // The lambda copies the three argument numbers and is called with a group number. With (0, -1,
    // 1) it reads the port from argument 0 and the speed from argument 1; with (1, 2, 3) it also
    // reads a direction from argument 2.
    sendPerGroup(block, CommandWaitMs, [=](int group) {
        const int port = menuIndex(block, portArg, group);
        // The test comes first so that menuIndex() is not asked for argument -1. A block without a
        // direction sends 0, the same number as the first item of a direction menu.
        const int direction = directionArg < 0 ? 0 : menuIndex(block, directionArg, group);
        const int speed = m_pInterpreter->intarg(block, speedArg, group);
        qCDebug(lcRuntime) << "StartMotor " << port << " " << direction << " " << speed;
        return P::OpenMotor(nextSession(), port, direction, speed);
    });
}

QVariant T9_Prims::primSmartMotor(Block* block)
{
    // The motor number, direction and angle come from arguments 0, 1 and 2 of the same group, and
    // each group makes a frame with its own session.
    sendPerGroup(block, CommandWaitMs, [this, block](int group) {
        // Motors are numbered from 1; a value that is no item gives 0.
        const int motor = menuIndex(block, 0, group) + 1;
        // The direction stays a menu position counted from 0, unlike the motor number: choosing
        // the second item in both menus sends motor 2 and direction 1.
        const int direction = menuIndex(block, 1, group);
        const int angle = m_pInterpreter->intarg(block, 2, group);
        qCDebug(lcRuntime) << "T9_Prims::primSmartMotor motorDriection:" << direction << "angle: " << angle;
        return P::SmartMotor(nextSession(), motor, direction, angle);
    });
    return QVariant();
}

QVariant T9_Prims::primMotor(Block* block)
{
    // Argument 0 makes no difference to the frame.
    sendMotors(block, 1, 2, 3);
    return QVariant();
}

QVariant T9_Prims::primSmallMotor(Block* block)
{
    // These blocks have no direction argument, hence the -1. Each group gets its own frame,
    // whereas the T5 small motor block packs all ports into one, so here a repeated port is sent
    // again instead of being merged.
    sendMotors(block, 0, -1, 1);
    return QVariant();
}

QVariant T9_Prims::primBigMotor(Block* block)
{
    // The argument layout is that of the small motor block, and OpenMotor() is not told the
    // motor's size: port and speed alone set the two blocks' frames apart.
    sendMotors(block, 0, -1, 1);
    return QVariant();
}

QVariant T9_Prims::primCloseDevice(Block* block)
{
    // The builder is passed as a function, and the helper supplies the session and the menu
    // position for each group.
    sendMenuPerGroup(block, P::CloseDevice);
    return QVariant();
}

QVariant T9_Prims::primSpeaker(Block* block)
{
    sendPerGroup(block, CommandWaitMs, [block](int group) {
        const int category = menuIndex(block, 0, group);
        const int index = menuIndex(block, 1, group);
        // Only the piano is shifted: category 4, item 0 sends sound 1, while category 2, item 0
        // sends sound 0. A piano value that is no item has index -1 and so becomes 0.
        const int sound = category == s_pianoCategory ? index + 1 : index;
        qCDebug(lcRuntime) << "primSpeaker " << category << " " << sound;
        return P::OpenSpeaker(nextSession(), category, sound);
    });
    return QVariant();
}

QVariant T9_Prims::primLed(Block* block)
{
    sendMenuPerGroup(block, P::OpenLed);
    return QVariant();
}

QVariant T9_Prims::primDisplayString(Block* block)
{
    // The text is read through the interpreter, not as a menu position, so this block needs
    // another helper than the picture block.
    sendTextPerGroup(m_pInterpreter, block, P::DisplayString);
    return QVariant();
}

QVariant T9_Prims::primDisplayPicture(Block* block)
{
    sendMenuPerGroup(block, P::DisplayPicture);
    return QVariant();
}

QVariant T9_Prims::primMicphone(Block* block)
{
    sendRecordings(m_pInterpreter, block, P::MicrophoneRecode);
    return QVariant();
}

QVariant T9_Prims::primTakephoto(Block* block)
{
    // The last argument replaces the helper's default pause with the one meant for photos.
    sendMenuPerGroup(block, P::TakePhoto, PhotoWaitMs);
    return QVariant();
}

QVariant T9_Prims::primSmartLight(Block* block)
{
    // Arguments 0 and 1 are menus and the other four are numbers, all taken from the same group.
    // Their order must match both the block's slots and the parameters of SmartLight().
    sendPerGroup(block, CommandWaitMs, [this, block](int group) {
        const int light = menuIndex(block, 0, group);
        const int mode = menuIndex(block, 1, group);
        // Read as a float because a fraction counts here: as an int, 0.5 would lose its value.
        const float frequency = m_pInterpreter->floatArg(block, 2, group);
        const int red = m_pInterpreter->intarg(block, 3, group);
        const int green = m_pInterpreter->intarg(block, 4, group);
        const int blue = m_pInterpreter->intarg(block, 5, group);
        return P::SmartLight(nextSession(), light, mode, frequency, red, green, blue);
    });
    return QVariant();
}

QVariant T9_Prims::primMagneticPlug(Block* block)
{
    // Both arguments are menus, so the lambda needs only the block and not the interpreter.
    sendPerGroup(block, CommandWaitMs, [block](int group) {
        const int port = menuIndex(block, 0, group);
        // "开" (on) is item 0; "关" (off) or a value that is no item switches it off.
        const bool on = menuIndex(block, 1, group) == 0;
        return P::MagneticPlug(nextSession(), port, on);
    });
    return QVariant();
}

QVariant T9_Prims::primAdjectCompass(Block*)
{
    // Here the reply matters: after the wait it is decoded by response(), and the block reports
    // its value, or null when there is none to decode.
    sendAwaitingReply(P::CompassAdjust(nextSession()), CommandWaitMs);
    return response();
}

QVariant T9_Prims::primResetTime(Block*)
{
    // The reply only ends the wait; the block has nothing to report and returns null.
    sendAwaitingReply(P::ResetClock(nextSession()), CommandWaitMs);
    return QVariant();
}

// Sensors

QVariant T9_Prims::primSupersonicObstacle(Block* block)
{
    // The frame carries the chosen menu position, and the answer is read straight afterwards. Null
    // tells the script that no value was received, which differs from a measured 0.
    queryMenu(block, P::UltrasoundForObstacle);
    return response();
}

QVariant T9_Prims::primSupersonicDistance(Block* block)
{
    queryMenu(block, P::UltrasoundForLen);
    return response();
}

QVariant T9_Prims::primTouch(Block* block)
{
    queryMenu(block, P::TouchSomething);
    return response();
}

QVariant T9_Prims::primColor(Block* block)
{
    // queryMenu() supplies a session and one menu position, but RecognitionColor() takes three
    // arguments. The lambda fills the middle one with 0 and passes the colour last.
    queryMenu(block, [](int session, int colour) { return P::RecognitionColor(session, 0, colour); });
    return response();
}

QVariant T9_Prims::primGrayscale(Block* block)
{
    queryMenu(block, P::DetectGray);
    return response();
}

QVariant T9_Prims::primMagneticSensor(Block* block)
{
    queryMenu(block, P::MagneticSensor);
    return response();
}

QVariant T9_Prims::primFlame(Block* block)
{
    queryMenu(block, P::Flame);
    return response();
}

QVariant T9_Prims::primLighteness(Block*)
{
    // The block shows a port, but the robot's light sensor takes none.
    query(P::Lighteness);
    return response();
}

QVariant T9_Prims::primTemperature(Block* block)
{
    // Unlike the light and volume sensors, this one is addressed by a menu choice, so the block is
    // needed.
    queryMenu(block, P::Temperature);
    return response();
}

QVariant T9_Prims::primVolume(Block*)
{
    // The query depends on nothing in the block, which is why the parameter has no name.
    query(P::Volume);
    return response();
}

QVariant T9_Prims::primCompassValue(Block*)
{
    query(P::CompassValue);
    return response();
}

QVariant T9_Prims::primGyroValue(Block* block)
{
    queryMenu(block, P::GyroValue);
    return response();
}

QVariant T9_Prims::primSystemTime(Block*)
{
    query(P::SysTime);
    // The raw clock value passes through secondsOf(), so scripts do not see the number as the
    // robot sent it.
    return secondsOf(response());
}

QVariant T9_Prims::responseValue(QByteArray& reply)
{
    // Decoding consumes the buffer, so the value has to be used from the returned QVariant; it
    // cannot be read from the reply again.
    const std::optional<DeviceReply> device = takeReply(reply);
    if (!device)
        return QVariant();
    qCDebug(lcRuntime) << "response session:" << device->session << " " << device->value;
    // The cast fixes the type held by the QVariant as int, whatever the type of the field.
    return QVariant(int(device->value));
}

QVariant T9_Prims::response()
{
    // The lambda lets the shared reading helper use this class's own decoder.
    return readReply([this](QByteArray& reply) { return responseValue(reply); });
}
