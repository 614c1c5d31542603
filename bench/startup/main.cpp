// Times start-up in fresh processes: from starting the program until its full window (top bar,
// palette, an empty document) has been painted for the first time, beside a bare Qt program
// that shows an empty maximized main window (bench_startup_window), by default and with
// raster-only windows as the program's. The three are started in turn, the first of a round
// rotating. The program reports the moment through QUORIN_STARTUP_PROBE
// and quits; its data folders are those beside the program, as in use.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_startup
// Run: build-rel/bench/bench_startup [runs [program]]; a program given replaces build-rel/QuorinScratch
// (to compare two builds).
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

long long nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds from the start of the process until it reported its window shown.
double timeToWindow(const QString& program, const QStringList& arguments = QStringList())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORIN_STARTUP_PROBE"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // Its debug lines, unread, would fill the pipe and stop it.
    process.setStandardErrorFile(QProcess::nullDevice());
    const long long started = nowMicroseconds();
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        qFatal("%s did not quit", qPrintable(program));
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("shown "))
            return (line.mid(6).toLongLong() - started) / 1000.0;
    }
    qFatal("%s reported no window", qPrintable(program));
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void printTimes(const char* what, const std::vector<double>& times)
{
    std::printf("%s: %.0f ms (%.0f .. %.0f)\n", what, median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    const QDir here(QCoreApplication::applicationDirPath());
    const QString program =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : here.absoluteFilePath(QStringLiteral("../QuorinScratch"));
    const QString bare = here.absoluteFilePath(QStringLiteral("bench_startup_window"));

    const QStringList raster{QStringLiteral("--raster")};
    // One of each first: the files they read come into the page cache.
    timeToWindow(program);
    timeToWindow(bare);
    timeToWindow(bare, raster);
    std::vector<double> times[3];
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int which = (i + k) % 3;
            const double ms = which == 0 ? timeToWindow(program) : timeToWindow(bare, which == 2 ? raster : QStringList());
            times[which].push_back(ms);
        }
    }
    const double programMs = median(times[0]);
    const double bareMs = median(times[1]);
    const double rasterMs = median(times[2]);
    std::printf("start-up until the window is shown, median of %d fresh processes each (%s platform)\n", runs,
                qPrintable(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QStringLiteral("offscreen")
                                                                           : qEnvironmentVariable("QT_QPA_PLATFORM")));
    printTimes("program", times[0]);
    printTimes("bare Qt window", times[1]);
    printTimes("bare raster-only window", times[2]);
    std::printf("ratio %.2fx (+%.0f ms); against the raster-only window %.2fx (+%.0f ms)\n\n"
                "goal: <= 1.3x the bare Qt window\n",
                programMs / bareMs, programMs - bareMs, programMs / rasterMs, programMs - rasterMs);
    return 0;
}
