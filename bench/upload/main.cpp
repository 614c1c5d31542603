// Times uploads of 1 MB and 10 MB over the Wi-Fi link to the simulated robot on loopback (from
// sendFile to the robot's completion reply, its size and CRC check included), next to a raw
// loopback TCP copy of the same bytes between two sockets of the same process, and prints the
// medians of several runs and their ratio. Debug output is off while it runs.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_upload
// Run: build-rel/bench/bench_upload [repetitions [megabytes ...]]
#include "RobotSimulator.h"
#include "core/CommonHelper.h"
#include "core/SandBox.h"
#include "net/ConnectorWifi.h"
#include "net/LinkSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int WaitLimitMs = 120000;

// Runs the event loop until done() holds; false when the limit passes first.
bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > WaitLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QByteArray contentsOf(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(size);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / int(sizeof(quint32)));
    return bytes;
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

// Milliseconds from the first byte written to the last byte read, over a fresh connection.
double rawCopyMs(const QByteArray& bytes)
{
    QTcpServer server;
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return -1;
    QTcpSocket sender;
    sender.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
    if (!sender.waitForConnected(5000) || !server.waitForNewConnection(5000))
        return -1;
    std::unique_ptr<QTcpSocket> receiver(server.nextPendingConnection());
    QByteArray received;
    received.reserve(bytes.size());
    QObject::connect(receiver.get(), &QTcpSocket::readyRead, [&] { received += receiver->readAll(); });

    QElapsedTimer clock;
    clock.start();
    sender.write(bytes);
    if (!runUntil([&] { return received.size() >= bytes.size(); }))
        return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    return received == bytes ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QList<int> megabytes;
    for (int i = 2; i < argc; ++i)
        megabytes << std::max(1, atoi(argv[i]));
    if (megabytes.isEmpty())
        megabytes = {1, 10};

    QTemporaryDir dir;
    SandBoxPath = dir.path();
    CommonHelper::getInstance()->setProjectType(27);

    RobotSimulator::Options options;
    options.link = RobotSimulator::Wifi;
    options.pcUdpPort = freeUdpPort();
    RobotSimulator robot(options);
    QString error;
    if (!robot.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    Net::LinkSettings settings;
    settings.pcUdpPort = options.pcUdpPort;
    settings.robotDiscoveryPort = robot.discoveryPort();
    settings.robotUdpPort = robot.udpPort();
    settings.robotCommandPort = robot.commandPort();
    settings.robotFilePort = robot.filePort();
    settings.discoveryTargets = QStringList{QStringLiteral("127.0.0.1")};
    settings.discoveryIntervalMs = 50;

    Net::ConnectorWifi link(Net::Attribute_t(), settings);
    int done = 0;
    int failed = 0;
    QObject::connect(&link, &Net::Connector::onSendFileSuccess, [&] { ++done; });
    QObject::connect(&link, &Net::Connector::onSendFileErrorMessage, [&] { ++failed; });
    QObject::connect(&link, &Net::Connector::onConnectErrorMessage, [&](int, const QString& message) {
        std::fprintf(stderr, "link: %s\n", qPrintable(message));
        ++failed;
    });
    link.linkToRobot();
    // Linked once the file connection is up too (it is made on the first heartbeat).
    if (!runUntil([&] { return (link.m_bConnected && link.fileSocketConnected()) || failed; }) || failed) {
        std::fprintf(stderr, "no link to the simulated robot\n");
        return 1;
    }

    std::printf("%-8s %5s %14s %14s %7s\n", "size", "runs", "upload ms", "raw copy ms", "ratio");
    for (int mb : megabytes) {
        const QByteArray contents = contentsOf(mb * 1024 * 1024);
        const QString path = dir.filePath(QStringLiteral("upload-%1.bin").arg(mb));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return 1;
        file.close();

        std::vector<double> uploads;
        std::vector<double> copies;
        for (int run = 0; run < repetitions; ++run) {
            const QString name = QStringLiteral("bench%1-%2").arg(mb).arg(run);
            const int before = done;
            QElapsedTimer clock;
            clock.start();
            link.sendFile(path, 4, name, false);
            if (!runUntil([&] { return done > before || failed; }) || failed || robot.files().value(name) != contents) {
                std::fprintf(stderr, "upload of %d MB failed\n", mb);
                return 1;
            }
            uploads.push_back(clock.nsecsElapsed() / 1e6);
            const double copy = rawCopyMs(contents);
            if (copy < 0) {
                std::fprintf(stderr, "raw copy of %d MB failed\n", mb);
                return 1;
            }
            copies.push_back(copy);
        }
        const double upload = median(uploads);
        const double copy = median(copies);
        std::printf("%-8s %5d %14.2f %14.2f %7.2f\n", qPrintable(QStringLiteral("%1 MB").arg(mb)), repetitions, upload,
                    copy, upload / copy);
    }
    return 0;
}
