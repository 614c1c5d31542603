// The compiler's handlers of the T0 robot blocks: opcodes 180 to 198.
#include "project/encodeBin.h"

#include "blocks/Speaker.h"

#include <QJsonValue>

namespace import {

// Compiles the T0 robot's blocks into numbered records, through handlers looked up by the
// selectors registered here. A command handler checks its block's shape, appends its records to
// `out` and returns false to refuse the block. A reporter handler goes through sensorReporter()
// and returns the variable its record fills, 0 being the refusal. A reporter used as a motor speed
// is compiled while its command is, so its records come ahead of the command's.
void encodeBin::installT0Handler()
{
    // clang-format off
    installCommands({
        {"t0_startSmallMotor:",    &encodeBin::funcT0RunMotor},
        {"t0_startAllSmallMotor:", &encodeBin::funcT0AllSmallMotor},
        {"t0_closeMotor:",         &encodeBin::funcT0CloseMotor},
        {"t0_speaker:",            &encodeBin::funcT0Speaker},
    });
    installReporters({
        {"t0_supersonic-obstacle:", &encodeBin::funcT0SupersonicObstacle},
        {"t0_supersonic-distance:", &encodeBin::funcT0SupersonicDistance},
        {"t0_touch:",               &encodeBin::funcT0Touch},
        {"t0_color:",               &encodeBin::funcT0Color},
        {"t0_grayscale:",           &encodeBin::funcT0Grayscale},
    });
    // clang-format on
}

// "自动" (automatic) is port 0; any other text is read whole as a decimal number, 0 when it is none.
float encodeBin::t0Port(const QJsonValue& arg)
{
    if (textArg(arg).contains(QStringLiteral("自动")))
        return 0.0f;
    // Trailing text spoils the number here, unlike in t5Port(): "3 cm" gives 0, not 3.
    return float(wholeArg(arg));
}

// Commands

bool encodeBin::funcT0RunMotor(const QJsonArray& block, NodeList& out)
{
    return forEachGroup(block, 3, [&](const QJsonArray& args, int group) {
        const float port = float(menuIndex(QStringLiteral("motor-port-2"), args.at(0)));
        const float direction = float(menuIndex(QStringLiteral("motor-driection"), args.at(1)));
        // Must run before the record is appended: a reporter as the speed writes its own records
        // to `out` first. If it fills variable 5, the motor record then carries (1, 5).
        const Param speed = valueArg(args, group, 2, out);
        appendRecord(out, 180, {{0, port}, {0, direction}, speed});
    });
}

bool encodeBin::funcT0AllSmallMotor(const QJsonArray& block, NodeList& out)
{
    return fourMotor(block, out, 198, QStringLiteral("motor-port-2"));
}

bool encodeBin::funcT0CloseMotor(const QJsonArray& block, NodeList& out)
{
    if (!withoutArguments(block))
        return false;
    appendRecord(out, 184, {});
    return true;
}

bool encodeBin::funcT0Speaker(const QJsonArray& block, NodeList& out)
{
    // Category, sound; the reduced catalogue names its sounds by the sound alone.
    return forEachGroup(block, 2, [&](const QJsonArray& args, int) {
        // A reporter in either slot is not compiled as a value, so leaveOutUnread() lists it.
        out.append(createNodeString(197, Speaker::getSoundFileName(textArg(args.at(1)))));
    });
}

// Reporters

int encodeBin::funcT0SupersonicObstacle(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 185, t0Port);
}

int encodeBin::funcT0SupersonicDistance(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 186, t0Port);
}

int encodeBin::funcT0Touch(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 187, t0Port);
}

int encodeBin::funcT0Color(const QJsonArray& block, NodeList& out)
{
    // Captures nothing, so that it converts to the plain function pointer sensorReporter() takes.
    // A colour outside the menu is recorded as -1; it does not refuse the block.
    return sensorReporter(block, out, 188, [](const QJsonValue& colour) {
        return float(menuIndex(QStringLiteral("sensor-color"), colour));
    });
}

int encodeBin::funcT0Grayscale(const QJsonArray& block, NodeList& out)
{
    return sensorReporter(block, out, 189, t0Port);
}

} // namespace import
