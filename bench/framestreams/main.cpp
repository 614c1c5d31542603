// Times the cutting of 16 MiB of garbage from a robot, in reads of 4 KiB as a serial port or a
// socket hands them over, by the serial link's frame stream (sums checked) and by a TCP
// connection's (lengths only), for three kinds of garbage: headers with a length no frame has,
// headers declaring the longest serial frame whose sum never matches, and random bytes. Prints the
// rate of each and fails (exit code 1) when one stays below the goal of 20 MB/s: garbage should
// cost a link a few seconds of processor time at most, whatever its kind.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_framestreams
// Run: build-rel/bench/bench_framestreams [megabytes]
#include "net/SerialFrameStream.h"
#include "net/TcpFrameReassembler.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

constexpr int ReadSize = 4096;
constexpr double GoalMBps = 20;

// Feeds the bytes read by read; the seconds it took.
double cut(const QByteArray& garbage, const std::function<int(const QByteArray&)>& feed, int* frames)
{
    QElapsedTimer clock;
    clock.start();
    *frames = 0;
    for (int at = 0; at < garbage.size(); at += ReadSize)
        *frames += feed(garbage.mid(at, ReadSize));
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 16;
    const int size = megabytes * 1024 * 1024;
    QByteArray random(size, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(random.data()), size / int(sizeof(quint32)));
    const struct
    {
        const char* name;
        QByteArray bytes;
    } kinds[] = {
        {"headers too short", QByteArray::fromHex("AA550000").repeated(size / 4)},
        {"headers of 10000 bytes, sums wrong", QByteArray::fromHex("AA55270C").repeated(size / 4)},
        {"random bytes", random},
    };

    bool met = true;
    for (const auto& kind : kinds) {
        for (const bool serial : {true, false}) {
            Net::SerialFrameStream serialStream;
            Net::TcpFrameReassembler tcpStream;
            int frames = 0;
            const double seconds = serial ? cut(kind.bytes, [&](const QByteArray& read) { return serialStream.feed(read).size(); }, &frames)
                                          : cut(kind.bytes, [&](const QByteArray& read) { return tcpStream.feed(read).size(); }, &frames);
            const double rate = megabytes / seconds;
            met = met && rate >= GoalMBps;
            std::printf("%-36s %-6s %8.3f s %9.1f MB/s %7d frames%s\n", kind.name, serial ? "serial" : "tcp", seconds, rate,
                        frames, rate >= GoalMBps ? "" : "  below the goal");
        }
    }
    return met ? 0 : 1;
}
