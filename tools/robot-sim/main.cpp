// The robot simulator on its own, on loopback: run the editor against it with the link settings
// it prints (or writes with --settings-out) named by QUORIN_LINK_SETTINGS.
#include "RobotSimulator.h"
#include "core/JsonTextWriter.h"
#include "net/LinkSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>

namespace {

// Pairs a word accepted by --silent with the simulator flag it sets.
struct SilenceName
{
    const char* name;
    int flag;
};
// The flags are combined with OR, so the order of the entries does not matter and "all" is looked
// up like the other words.
const SilenceName kSilenceNames[] = {
    {"discovery", RobotSimulator::SilentDiscovery},  {"heartbeat", RobotSimulator::SilentHeartbeat},
    {"device", RobotSimulator::SilentDeviceReplies}, {"file", RobotSimulator::SilentFileReplies},
    {"exists", RobotSimulator::SilentFileExists},    {"versions", RobotSimulator::SilentVersionList},
    {"sensors", RobotSimulator::SilentSensors},      {"all", RobotSimulator::SilentAll},
};

// How --repeat-rejections says each rejection twice.
struct RepeatName
{
    const char* name;
    // True when the second copy waits until the robot is about to take the editor's next frame on
    // that connection.
    bool afterNextFrame;
    // True when a heartbeat goes out between the two copies.
    bool heartbeatBetween;
};
// "together" sets neither flag, which leaves the two copies to go out in one write.
const RepeatName kRepeatNames[] = {
    {"together", false, false},
    {"apart", false, true},
    {"late", true, false},
};

// Returns the exit code as well as printing, so that main can write "return fail(...)". The number
// reader below uses it for the message alone and drops the code.
int fail(const QString& message)
{
    std::fprintf(stderr, "robot-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("robot-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated robot controller on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption link({"l", "link"}, "wifi, usb or serial (default wifi).", "kind", "wifi");
    const QCommandLineOption discoveryPort("discovery-port", "Discovery UDP port (Wi-Fi; default 17777).", "port", "17777");
    const QCommandLineOption udpPort("udp-port", "Command datagram UDP port (Wi-Fi; default 19999).", "port", "19999");
    // This option and the file port have no parser default, because theirs depends on the link:
    // 20086 and 18890, or 11111 and 11112 over USB. The fallback given to number() supplies it.
    const QCommandLineOption commandPort("command-port", "TCP command port (default 20086, USB 11111).", "port");
    const QCommandLineOption filePort("file-port", "TCP file port (default 18890, USB 11112).", "port");
    const QCommandLineOption pcUdpPort("pc-udp-port", "The editor's UDP port for discovery answers (default 9999).", "port", "9999");
    const QCommandLineOption serialPort("serial", "The robot's end of the serial link (serial).", "path");
    const QCommandLineOption robotType("robot-type", "Type byte of the robot's frames (default 1).", "byte", "1");
    // The parser's built-in version option is not added, so this name is free for the robot's
    // controller code.
    const QCommandLineOption version("version", "Controller version code of the heartbeat (default 10105).", "code", "10105");
    const QCommandLineOption serialVersion("serial-version", "Serial controller version, 8 hex digits (default 0408010A).", "hex", "0408010A");
    const QCommandLineOption busy("busy", "Answer discovery as a robot linked to another device.");
    const QCommandLineOption notProgramming("not-programming", "Heartbeats report the robot out of programming state.");
    const QCommandLineOption heartbeat("heartbeat-ms", "Heartbeat period, 0 for none (default 1000).", "ms", "1000");
    const QCommandLineOption value("value", "Value of every device reply (default 0).", "number", "0");
    const QCommandLineOption files("files", "Folder where received files are kept.", "folder");
    const QCommandLineOption log("log", "JSON-lines record of what the robot receives.", "file");
    const QCommandLineOption silent("silent", "Leave unanswered: discovery, heartbeat, device, file, exists, versions, sensors, all (comma-separated).", "list");
    const QCommandLineOption rejectRequests("reject-requests", "Reject this many file requests first.", "count", "0");
    const QCommandLineOption rejectPackages("reject-packages", "Reject this many file packages first.", "count", "0");
    const QCommandLineOption repeatRejections("repeat-rejections", "Say every rejection twice: together (in one write), apart (a heartbeat between) or late (the second just before the robot takes the editor's next frame on that connection).", "when");
    const QCommandLineOption confirmationDelay("confirmation-delay", "Confirm a file received whole this late (default 0).", "ms", "0");
    const QCommandLineOption split("split", "Write every frame in two pieces, apart in time.");
    const QCommandLineOption coalesce("coalesce", "Write frames two at a time.");
    const QCommandLineOption garbage("garbage", "Write garbage bytes before every frame.");
    const QCommandLineOption settingsOut("settings-out", "Write the editor's matching link settings to this file.", "file");
    parser.addOptions({link, discoveryPort, udpPort, commandPort, filePort, pcUdpPort, serialPort, robotType, version,
                       serialVersion, busy, notProgramming, heartbeat, value, files, log, silent, rejectRequests,
                       rejectPackages, repeatRejections, confirmationDelay, split, coalesce, garbage, settingsOut});
    // On --help or an unknown option process() prints its text and ends the program itself, so the
    // code below meets known options alone.
    parser.process(app);

    RobotSimulator::Options options;
    const QString kind = parser.value(link);
    if (kind == QLatin1String("wifi"))
        options.link = RobotSimulator::Wifi;
    else if (kind == QLatin1String("usb"))
        options.link = RobotSimulator::Usb;
    else if (kind == QLatin1String("serial"))
        options.link = RobotSimulator::Serial;
    else
        return fail(QStringLiteral("unknown link \"%1\"").arg(kind));

    // Shared by the calls of number() below. A bad value clears it and reading goes on, so one run
    // can report several wrong numbers before the program gives up.
    bool ok = true;
    // Reads an option as a decimal number within inclusive limits. With --udp-port 70000 it prints
    // "--udp-port wants a number from 0 to 65535" and clears ok.
    const auto number = [&](const QCommandLineOption& option, int low, int high, const QString& fallback = QString()) {
        // The fallback steps in for empty text. Where none is given, the empty string fails to
        // parse and is reported like other bad input.
        const QString text = parser.value(option).isEmpty() ? fallback : parser.value(option);
        bool read = false;
        const int result = text.toInt(&read);
        if (!read || result < low || result > high) {
            fail(QStringLiteral("--%1 wants a number from %2 to %3").arg(option.names().constLast()).arg(low).arg(high));
            ok = false;
        }
        return result;
    };
    const bool usb = options.link == RobotSimulator::Usb;
    // The limits make the narrowing to 16 bits exact for accepted values; a rejected one may be
    // cut here, but the check of ok below returns before it is used.
    options.discoveryPort = quint16(number(discoveryPort, 0, 65535));
    options.udpPort = quint16(number(udpPort, 0, 65535));
    options.commandPort = quint16(number(commandPort, 0, 65535, usb ? "11111" : "20086"));
    options.filePort = quint16(number(filePort, 0, 65535, usb ? "11112" : "18890"));
    // The robot's own ports may be 0, since their numbers are asked of the simulator once it has
    // started. This one belongs to the editor, so it has to be a real port and starts at 1.
    options.pcUdpPort = quint16(number(pcUdpPort, 1, 65535));
    options.robotType = number(robotType, 0, 255);
    options.versionCode = number(version, 0, 65535);
    options.heartbeatMs = number(heartbeat, 0, 3600000);
    // The limits are those of int itself, so just text that does not fit an int is turned down.
    options.deviceValue = number(value, INT_MIN, INT_MAX);
    options.rejectRequests = number(rejectRequests, 0, 1000000);
    options.rejectPackages = number(rejectPackages, 0, 1000000);
    options.fileConfirmationDelayMs = number(confirmationDelay, 0, 3600000);
    // Read apart from the others because it is hexadecimal: the default 0408010A becomes 67633418.
    bool hexRead = false;
    options.serialVersion = parser.value(serialVersion).toUInt(&hexRead, 16);
    if (!hexRead)
        return fail(QStringLiteral("--serial-version wants eight hex digits"));
    // The messages have been printed by number() already, so only the exit code is left to give.
    if (!ok)
        return 2;
    options.serialPort = parser.value(serialPort);
    // The path matters to the serial link alone; the other links accept it missing.
    if (options.link == RobotSimulator::Serial && options.serialPort.isEmpty())
        return fail(QStringLiteral("the serial link needs --serial PATH"));
    options.busy = parser.isSet(busy);
    options.programming = !parser.isSet(notProgramming);
    options.fileDirectory = parser.value(files);
    options.logPath = parser.value(log);
    options.splitFrames = parser.isSet(split);
    options.coalesceFrames = parser.isSet(coalesce);
    options.garbage = parser.isSet(garbage);
    // Without this option the three rejection fields keep the defaults that Options gives them.
    if (parser.isSet(repeatRejections)) {
        const QString when = parser.value(repeatRejections);
        const auto repeat = std::find_if(std::begin(kRepeatNames), std::end(kRepeatNames),
                                         [&when](const RepeatName& entry) { return when == QLatin1String(entry.name); });
        if (repeat == std::end(kRepeatNames))
            return fail(QStringLiteral("unknown --repeat-rejections \"%1\"").arg(when));
        options.rejectionCopies = 2;
        options.repeatAfterNextFrame = repeat->afterNextFrame;
        options.heartbeatBeforeRepeat = repeat->heartbeatBetween;
    }
    // Skipping empty parts turns "file,,exists" into two items, and an option that was not given
    // into none, so the loop then does nothing.
    const QStringList silences = parser.value(silent).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : silences) {
        bool known = false;
        for (const SilenceName& entry : kSilenceNames) {
            // Trimming lets a quoted list have spaces after its commas, as in "file, exists".
            if (name.trimmed() == QLatin1String(entry.name)) {
                options.silence |= entry.flag;
                known = true;
            }
        }
        // A misspelt word stops the program; passed over, it would leave the robot answering where
        // the user expects silence.
        if (!known)
            return fail(QStringLiteral("unknown --silent item \"%1\"").arg(name));
    }

    // Built once the options are complete and checked, since it takes them in its constructor.
    RobotSimulator simulator(options);
    QString error;
    // Has to come before the ports are read below, as start is what gives a port asked for as 0
    // its real number.
    if (!simulator.start(&error))
        return fail(error);

    // The editor's side of the same ports.
    Net::LinkSettings settings;
    // Taken from the options, because this port is the editor's and not one of the simulator's.
    settings.pcUdpPort = options.pcUdpPort;
    settings.discoveryTargets = QStringList{QStringLiteral("127.0.0.1")};
    // Each network link fills its own group of ports from the running simulator. A serial link
    // fills neither, so those settings keep their defaults.
    if (options.link == RobotSimulator::Wifi) {
        settings.robotDiscoveryPort = simulator.discoveryPort();
        settings.robotUdpPort = simulator.udpPort();
        settings.robotCommandPort = simulator.commandPort();
        settings.robotFilePort = simulator.filePort();
    } else if (usb) {
        settings.usbCommandPort = simulator.commandPort();
        settings.usbFilePort = simulator.filePort();
    }
    const QByteArray json = JsonTextWriter::compact(settings.toJson());
    QTextStream out(stdout);
    out << "robot-sim: " << kind << " robot of type " << options.robotType << " on 127.0.0.1";
    if (options.link == RobotSimulator::Serial)
        out << ", serial port " << options.serialPort;
    else
        out << ", command port " << simulator.commandPort() << ", file port " << simulator.filePort();
    if (options.link == RobotSimulator::Wifi)
        out << ", discovery port " << simulator.discoveryPort() << ", UDP port " << simulator.udpPort();
    // Qt::endl also flushes, so a script waiting for this output gets it before the event loop
    // starts.
    out << "\nlink settings: " << json << Qt::endl;
    // Written after a successful start, so whoever waits for the file finds the ports in use. The
    // QFile is closed at the end of this block, before the event loop runs.
    if (parser.isSet(settingsOut)) {
        QFile file(parser.value(settingsOut));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json + '\n') < 0)
            return fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
    }
    // The simulator is a local of main, so it lives for as long as this loop delivers its events.
    return app.exec();
}
