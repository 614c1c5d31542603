#include "LinkTestSupport.h"

#include "net/Protocol.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QuorinTest {

namespace {
// Plain sockets: this runs before the application object exists.
quint16 freePort(int type)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        qFatal("no socket for a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("no free port on 127.0.0.1");
    ::close(fd);
    return ntohs(address.sin_port);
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
    return RobotSimulator::Received{QString(), takeFrame(Net::Protocol::CloseDevice(0, 0))}.word();
}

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
    if (last.first().size() < 15) {
        *why = QStringLiteral("the fourth command datagram from the end holds no session id");
        return false;
    }
    const quint32 first = qFromBigEndian<quint32>(last.first().constData() + 11);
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
    const std::unique_ptr<QByteArray> owned(frame);
    return *owned;
}

QByteArray takeFrame(Net::CByteBuffer* frame)
{
    const std::unique_ptr<Net::CByteBuffer> owned(frame);
    return owned->bytes;
}

quint16 freeUdpPort()
{
    return freePort(SOCK_DGRAM);
}

quint16 freeTcpPort()
{
    return freePort(SOCK_STREAM);
}

Net::LinkSettings loopbackLinkSettings()
{
    Net::LinkSettings settings;
    settings.pcUdpPort = freeUdpPort();
    settings.robotDiscoveryPort = freeUdpPort();
    settings.robotUdpPort = freeUdpPort();
    settings.robotCommandPort = freeTcpPort();
    settings.robotFilePort = freeTcpPort();
    settings.usbCommandPort = freeTcpPort();
    settings.usbFilePort = freeTcpPort();
    settings.discoveryTargets = QStringList{QStringLiteral("127.0.0.1")};
    settings.serialPort = QDir::temp().filePath(QStringLiteral("quorin-no-serial-port"));
    settings.discoveryIntervalMs = 50;
    return settings;
}

RobotSimulator::Options simulatorOptions(RobotSimulator::Link link)
{
    RobotSimulator::Options options;
    options.link = link;
    options.pcUdpPort = freeUdpPort();
    return options;
}

Net::LinkSettings linkSettingsFor(const RobotSimulator& simulator)
{
    Net::LinkSettings settings = loopbackLinkSettings();
    settings.pcUdpPort = simulator.options().pcUdpPort;
    if (simulator.discoveryPort())
        settings.robotDiscoveryPort = simulator.discoveryPort();
    if (simulator.udpPort())
        settings.robotUdpPort = simulator.udpPort();
    if (simulator.commandPort()) {
        settings.robotCommandPort = simulator.commandPort();
        settings.usbCommandPort = simulator.commandPort();
    }
    if (simulator.filePort()) {
        settings.robotFilePort = simulator.filePort();
        settings.usbFilePort = simulator.filePort();
    }
    return settings;
}

void installLoopbackLinkSettings(const QString& folder)
{
    const Net::LinkSettings settings = loopbackLinkSettings();
    const QString path = QDir(folder).filePath(QStringLiteral("link-settings.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(settings.toJson()).toJson()) < 0)
        qFatal("cannot write the test link settings to %s", qPrintable(path));
    file.close();
    qputenv(Net::LinkSettings::EnvironmentVariable, QFile::encodeName(path));
    Net::LinkSettings::setCurrent(settings);
    Net::LinkSettings::setLoopbackOnly(true);
}

} // namespace QuorinTest
