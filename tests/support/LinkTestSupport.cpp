#include "LinkTestSupport.h"

#include "net/Protocol.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPair>
#include <QRandomGenerator>
#include <QtEndian>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QuorinTest {

namespace {

// Plain sockets: this runs before the application object exists. The sockets that keep ports
// taken stay open while the test process runs; its children do not inherit them.
int boundSocket(int type, quint16 port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        qFatal("no socket for a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // -1 means that the port could not be bound, which callers may answer by trying another;
        // having no socket at all ends the process above.
        return -1;
    }
    return fd;
}

quint16 localPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("no local address of a bound socket");
    return ntohs(address.sin_port);
}

// A port of the system's choice, kept bound (and never read) while the process runs.
quint16 heldPort(int type)
{
    // The descriptor is deliberately not handed out or closed: closing it would give the port back
    // to the system. Each call therefore uses up one descriptor for the life of the process.
    const int fd = boundSocket(type, 0);
    if (fd < 0)
        qFatal("no free port on 127.0.0.1");
    return localPort(fd);
}

// The range the system picks ports from for sockets bound to port 0.
QPair<int, int> portZeroRange()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (file.open(QIODevice::ReadOnly)) {
        // The two numbers are separated by white space, which simplified() reduces to single
        // blanks: "32768\t60999\n" gives 32768 and 60999. Without two fields the fixed range below
        // is used.
        const QList<QByteArray> bounds = file.readAll().simplified().split(' ');
        if (bounds.size() == 2)
            return {bounds.at(0).toInt(), bounds.at(1).toInt()};
    }
    return {32768, 60999};
}

// Loopback settings with the robot's ports on sockets of this process that nobody reads: the same
// ports for every set of settings the process makes.
Net::LinkSettings loopbackSettingsWith(quint16 pcUdpPort)
{
    // Function statics are set on the first call only, which is what keeps these ports the same
    // for later settings; just the PC's port differs from call to call.
    static const quint16 s_discovery = heldPort(SOCK_DGRAM);
    static const quint16 s_udp = heldPort(SOCK_DGRAM);
    static const quint16 s_command = heldPort(SOCK_STREAM);
    static const quint16 s_file = heldPort(SOCK_STREAM);
    static const quint16 s_usbCommand = heldPort(SOCK_STREAM);
    static const quint16 s_usbFile = heldPort(SOCK_STREAM);
    Net::LinkSettings settings;
    settings.pcUdpPort = pcUdpPort;
    settings.robotDiscoveryPort = s_discovery;
    settings.robotUdpPort = s_udp;
    settings.robotCommandPort = s_command;
    settings.robotFilePort = s_file;
    settings.usbCommandPort = s_usbCommand;
    settings.usbFilePort = s_usbFile;
    settings.discoveryTargets = QStringList{QStringLiteral("127.0.0.1")};
    settings.serialPort = QDir::temp().filePath(QStringLiteral("quorin-no-serial-port"));
    settings.discoveryIntervalMs = 50;
    return settings;
}

} // namespace

int commandDatagrams(const RobotSimulator& robot)
{
    int count = 0;
    for (const RobotSimulator::Received& received : robot.received())
        count += received.channel == QLatin1String("udp") ? 1 : 0;
    return count;
}

quint16 closeDeviceWord()
{
    // Builds a real close frame and reads its command word the way the simulator does, so the word
    // is not written down a second time here. The two arguments do not matter, as only the word is
    // used.
    return RobotSimulator::Received{QString(), takeFrame(Net::Protocol::CloseDevice(0, 0))}.word();
}

// Passes when the last four command datagrams are the close frames of device kinds 0 to 3, in that
// order and with consecutive session ids, and no other close frame was sent before them. The
// reason for a failure goes to `why`, which must not be null and is left untouched on success.
bool endsSwitchedOff(const RobotSimulator& robot, QString* why)
{
    QList<QByteArray> commands;
    int closeFrames = 0;
    for (const RobotSimulator::Received& received : robot.received()) {
        if (received.channel != QLatin1String("udp"))
            continue;
        commands << received.frame;
        closeFrames += received.word() == closeDeviceWord() ? 1 : 0;
    }
    if (closeFrames != 4 || commands.size() < 4) {
        *why = QStringLiteral("%1 close-device frames among %2 command datagrams").arg(closeFrames).arg(commands.size());
        return false;
    }
    const QList<QByteArray> last = commands.mid(commands.size() - 4);
    // The session id is read from bytes 11 to 14, so 15 bytes are needed.
    if (last.first().size() < 15) {
        *why = QStringLiteral("the fourth command datagram from the end holds no session id");
        return false;
    }
    const quint32 first = qFromBigEndian<quint32>(last.first().constData() + 11);
    // The first of the four sets the expected ids: if it carries 100, the frames must equal those
    // built for 100, 101, 102 and 103 with kinds 0, 1, 2 and 3, byte for byte.
    for (int kind = 0; kind < 4; ++kind) {
        if (last.at(kind) != takeFrame(Net::Protocol::CloseDevice(int(first) + kind, kind))) {
            *why = QStringLiteral("command datagram %1 from the end is no close frame of device kind %2: %3")
                       .arg(4 - kind)
                       .arg(kind)
                       .arg(QString::fromLatin1(last.at(kind).toHex(' ')));
            return false;
        }
    }
    return true;
}

QByteArray takeFrame(QByteArray* frame)
{
    // Owns the frame from here on: the result is copied before the pointer deletes it, so the
    // caller must not use the frame afterwards.
    const std::unique_ptr<QByteArray> owned(frame);
    return *owned;
}

QByteArray takeFrame(Net::CByteBuffer* frame)
{
    const std::unique_ptr<Net::CByteBuffer> owned(frame);
    return owned->bytes;
}

// Gives a port on which nothing answers. It stays bound by this process, so it is not one to bind
// again; udpPortToBind() gives those.
quint16 freeUdpPort()
{
    return heldPort(SOCK_DGRAM);
}

quint16 freeTcpPort()
{
    return heldPort(SOCK_STREAM);
}

// Draws random ports until one can be bound for both TCP and UDP. The UDP socket is closed again
// for the caller, while the TCP socket stays open as a mark: a later call, in this or another test
// process, fails to bind it and moves on.
quint16 udpPortToBind()
{
    const QPair<int, int> portZero = portZeroRange();
    constexpr int lowest = 10000;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The upper bound is exclusive, so the draw gives 10000 to 65535 and fits a quint16.
        const auto port = quint16(QRandomGenerator::global()->bounded(lowest, 65536));
        // A port from this range could be handed to some other socket bound to port 0 between the
        // probe's closing and the caller's bind.
        if (port >= portZero.first && port <= portZero.second)
            continue;
        const int mark = boundSocket(SOCK_STREAM, port);
        if (mark < 0)
            continue;
        const int probe = boundSocket(SOCK_DGRAM, port);
        // Something else uses the UDP port, so the mark is released as well and does not block a
        // port nobody got.
        if (probe < 0) {
            ::close(mark);
            continue;
        }
        ::close(probe);
        return port;
    }
    qFatal("no free UDP port on 127.0.0.1 outside the range of port 0");
}

Net::LinkSettings loopbackLinkSettings()
{
    return loopbackSettingsWith(udpPortToBind());
}

void putLimitsBeyondReach(Net::LinkSettings* settings)
{
    // Goes through the limits by pointer to member; a time limit added to LinkSettings has to be
    // listed here to be lifted too.
    for (int Net::LinkSettings::*limit :
         {&Net::LinkSettings::wifiWatchdogMs, &Net::LinkSettings::usbWatchdogMs, &Net::LinkSettings::serialWatchdogMs,
          &Net::LinkSettings::fileReplyTimeoutMs, &Net::LinkSettings::serialRequestTimeoutMs,
          &Net::LinkSettings::serialPackageTimeoutMs})
        settings->*limit = BeyondReachMs;
}

RobotSimulator::Options simulatorOptions(RobotSimulator::Link link)
{
    RobotSimulator::Options options;
    options.link = link;
    options.pcUdpPort = udpPortToBind();
    return options;
}

Net::LinkSettings linkSettingsFor(const RobotSimulator& simulator)
{
    Net::LinkSettings settings = loopbackSettingsWith(simulator.options().pcUdpPort);
    // A port of 0 leaves the held one in place, so that connection meets a socket nobody reads and
    // not a foreign program.
    if (simulator.discoveryPort())
        settings.robotDiscoveryPort = simulator.discoveryPort();
    if (simulator.udpPort())
        settings.robotUdpPort = simulator.udpPort();
    if (simulator.commandPort()) {
        // The simulator's one command port serves the Wi-Fi and the USB setting alike, as its file
        // port does below.
        settings.robotCommandPort = simulator.commandPort();
        settings.usbCommandPort = simulator.commandPort();
    }
    if (simulator.filePort()) {
        settings.robotFilePort = simulator.filePort();
        settings.usbFilePort = simulator.filePort();
    }
    return settings;
}

// Sets the same settings twice over: as current for this process, and as a file named in the
// environment, which child processes inherit. The folder must exist, and the file must stay there
// as long as something may read it.
void installLoopbackLinkSettings(const QString& folder)
{
    const Net::LinkSettings settings = loopbackLinkSettings();
    const QString path = QDir(folder).filePath(QStringLiteral("link-settings.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(settings.toJson()).toJson()) < 0)
        qFatal("cannot write the test link settings to %s", qPrintable(path));
    // Closing writes out what is still buffered, so the file is complete before the environment
    // names it.
    file.close();
    qputenv(Net::LinkSettings::EnvironmentVariable, QFile::encodeName(path));
    Net::LinkSettings::setCurrent(settings);
    Net::LinkSettings::setLoopbackOnly(true);
}

} // namespace QuorinTest
