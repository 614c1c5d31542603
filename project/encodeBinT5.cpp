// The compiler's handlers of the T5 robot blocks: opcodes 250 to 274.
#include "project/encodeBin.h"

#include "blocks/Speaker.h"

#include <QJsonValue>

#include <climits>
#include <cstdlib>

namespace import {

// "自动" (automatic) is port 0; any other text gives the decimal number at its start, as atoi
// reads it (white space and a sign allowed, 0 when no digit follows).
float encodeBin::t5Port(const QJsonValue& arg)
{
    const QString text = textArg(arg);
    if (text.contains(QStringLiteral("自动")))
        return 0.0f;
    // Only leading digits count: "3 cm" gives 3, "port 3" gives 0.
    const long value = std::strtol(text.toUtf8().constData(), nullptr, 10);
    // Where long is wider than int, strtol can return more than an int holds; "99999999999" is cut
    // to INT_MAX before the conversion to float.
    return float(qBound(long(INT_MIN), value, long(INT_MAX)));
}

// Registers the T5 selectors in the two maps that compiling looks blocks up in. Commands and
// reporters need separate tables because their handlers answer differently: a command returns
// whether it took the block, a reporter the number of the variable holding its value. A selector
// without a row here has no T5 handler, so a command of that name would be left out of the
// program.
void encodeBin::installT5Handler()
{
    // clang-format off
    installCommands({
        {"t5_startMotor:",       &encodeBin::funcRunMove_250},
        {"t5_startSmallMotor:",  &encodeBin::funcT5AllSmallMotor},
        {"t5_startBigMotor:",    &encodeBin::funcT5AllBigMotor},
        {"t5_closeDevice:",      &encodeBin::funcClose_254},
        {"t5_speaker:",          &encodeBin::funcSetSound_251},
        {"t5_led:",              &encodeBin::funcSetLed_252},
        {"t5_display-string:",   &encodeBin::funcT5DisplayString},
        {"t5_display-picture:",  &encodeBin::funcSetDisplay_253},
        {"t5_micphone:",         &encodeBin::funcMicrophone_266},
        {"t5_takephoto:",        &encodeBin::funcCamera_260},
        {"t5_adject-compass:",   &encodeBin::funcInitCompass_263},
        {"t5_resetTime:",        &encodeBin::funcResetTime_261},
    });
    installReporters({
        {"t5_supersonic-obstacle:", &encodeBin::funcSupersonicObstacle_255},
        {"t5_supersonic-distance:", &encodeBin::funcSupersonicDistance_256},
        {"t5_touch:",               &encodeBin::funcTouch_257},
        {"t5_color:",               &encodeBin::funcColor_258},
        {"t5_grayscale:",           &encodeBin::funcGrayScale_259},
        {"t5_systemTime:",          &encodeBin::funcSystemTime_262},
        {"t5_compass:",             &encodeBin::funcGetCompass_264},
        {"t5_gyro:",                &encodeBin::funcGyro_265},
    });
    // clang-format on
}

// Commands

bool encodeBin::funcRunMove_250(const QJsonArray& block, NodeList& out)
{
    // Motor type, port, direction, speed; the motor type is not part of the record.
    return forEachGroup(block, 4, [&](const QJsonArray& args, int group) {
        // Menu positions count from 0, and text outside the menu gives -1, which goes into the
        // record as it is.
        const float port = float(menuIndex(QStringLiteral("motor-port-4"), args.at(1)));
        const float direction = float(menuIndex(QStringLiteral("motor-driection"), args.at(2)));
        // Compiled before the motor record is appended, so that a reporter's records stand ahead
        // of the record that reads its variable. The row number lets valueArg() track the
        // reporter's place in the script.
        const Param speed = valueArg(args, group, 3, out);
        appendRecord(out, 250, {{0, port}, {0, direction}, speed});
    });
}

bool encodeBin::funcT5AllSmallMotor(const QJsonArray& block, NodeList& out)
{
    return fourMotor(block, out, 273, QStringLiteral("motor-port-4"));
}

bool encodeBin::funcT5AllBigMotor(const QJsonArray& block, NodeList& out)
{
    // Differs from the small motors' handler in the opcode alone; both take their ports from the
    // same menu.
    return fourMotor(block, out, 274, QStringLiteral("motor-port-4"));
}

bool encodeBin::funcClose_254(const QJsonArray& block, NodeList& out)
{
    return forEachGroup(block, 1, [&](const QJsonArray& args, int) {
        appendRecord(out, 254, {{0, float(menuIndex(QStringLiteral("close-type"), args.at(0)))}});
    });
}

bool encodeBin::funcSetSound_251(const QJsonArray& block, NodeList& out)
{
    return forEachGroup(block, 2, [&](const QJsonArray& args, int) {
        int category = 0;
        int sound = 0;
        // A sound the catalogue lacks plays the first one.
        if (!Speaker::soundIndex(textArg(args.at(0)), textArg(args.at(1)), category, sound)) {
            // Both are reset together, so the fallback does not depend on what the failed look-up
            // left in them.
            category = 0;
            sound = 0;
        }
        // The record carries the sound's name as text, under opcode 269 and not the number in the
        // method's name.
        out.append(createNodeString(269, Speaker::genSoundName(category, sound)));
    });
}

bool encodeBin::funcSetLed_252(const QJsonArray& block, NodeList& out)
{
    return forEachGroup(block, 1, [&](const QJsonArray& args, int) {
        appendRecord(out, 252, {{0, float(menuIndex(QStringLiteral("led-color"), args.at(0)))}});
    });
}

bool encodeBin::funcT5DisplayString(const QJsonArray& block, NodeList& out)
{
    return forEachGroup(block, 1, [&](const QJsonArray& args, int group) {
        const QJsonValue text = args.at(0);
        // An array in the slot is a reporter; anything else goes straight to the text record
        // below.
        if (text.isArray()) {
            const Param value = valueArg(args, group, 0, out);
            // Type 1 means the reporter was compiled. Type 0 means it was left out and appended
            // nothing, so control falls through to the text record, where textArg() turns the
            // array into empty text.
            if (value.type == 1) {
                // Opcode 253 has three forms: a text node, a leading (2, 0) followed by a
                // variable, and a leading (1, 0) for a picture. A reporter held in variable 4
                // gives (2, 0), (1, 4). The return ends this row only; later rows still compile.
                appendRecord(out, 253, {{2, 0.0f}, value});
                return;
            }
        }
        // A text; a reporter left out shows the empty text of its slot.
        out.append(createNodeString(253, textArg(text)));
    });
}

bool encodeBin::funcSetDisplay_253(const QJsonArray& block, NodeList& out)
{
    return forEachGroup(block, 1, [&](const QJsonArray& args, int) {
        // The leading (1, 0) sets the picture form apart from the variable form of the same
        // opcode. Text that is no whole number selects picture 0.
        appendRecord(out, 253, {{1, 0.0f}, {0, float(wholeArg(args.at(0)))}});
    });
}

bool encodeBin::funcMicrophone_266(const QJsonArray& block, NodeList& out)
{
    return forEachGroup(block, 2, [&](const QJsonArray& args, int group) {
        const float recording = float(wholeArg(args.at(0)));
        // Arguments are evaluated before the call, so a reporter in the second slot has its
        // records in `out` before this one is appended. The first slot is read as plain text, and
        // a reporter there counts as 0.
        appendRecord(out, 266, {{0, recording}, valueArg(args, group, 1, out)});
    });
}

bool encodeBin::funcCamera_260(const QJsonArray& block, NodeList& out)
{
    return forEachGroup(block, 1, [&](const QJsonArray& args, int) {
        appendRecord(out, 260, {{0, float(wholeArg(args.at(0)))}});
    });
}

bool encodeBin::funcInitCompass_263(const QJsonArray& block, NodeList& out)
{
    if (!withoutArguments(block))
        return false;
    // Sends one immediate zero although the block has no arguments, as the timer reset does; T0's
    // motor stop sends no operand.
    appendRecord(out, 263, {{0, 0.0f}});
    return true;
}

bool encodeBin::funcResetTime_261(const QJsonArray& block, NodeList& out)
{
    if (!withoutArguments(block))
        return false;
    appendRecord(out, 261, {{0, 0.0f}});
    return true;
}

// Reporters

int encodeBin::funcSupersonicObstacle_255(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 255, t5Port);
}

int encodeBin::funcSupersonicDistance_256(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 256, t5Port);
}

int encodeBin::funcTouch_257(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 257, t5Port);
}

int encodeBin::funcColor_258(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 258, [](const QJsonValue& colour) {
        return float(menuIndex(QStringLiteral("sensor-color"), colour));
    });
}

int encodeBin::funcGrayScale_259(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 259, t5Port);
}

int encodeBin::funcSystemTime_262(const QJsonArray& block, NodeList& out)
{
    // Only the chosen branch runs, so a block of the wrong shape uses up no variable. Variables
    // are numbered from 1, which leaves 0 free to mean refusal.
    return withoutArguments(block) ? appendReporter(out, 262, {}) : 0;
}

int encodeBin::funcGetCompass_264(const QJsonArray& block, NodeList& out)
{
    return withoutArguments(block) ? appendReporter(out, 264, {}) : 0;
}

int encodeBin::funcGyro_265(const QJsonArray& block, NodeList& out)
{
    // The operand is the axis's position in the menu, not a port, hence a reader of its own in
    // place of t5Port().
    return sensorReporter(block, out, 265, [](const QJsonValue& axis) {
        return float(menuIndex(QStringLiteral("gyro"), axis));
    });
}

} // namespace import
