// Times start-up in fresh processes: from starting the program until its full window (top bar,
// palette, an empty document) has been painted for the first time, beside a bare Qt program
// that shows an empty maximized main window (bench_startup_window). The two are started in turn,
// the first of a pair alternating. The program reports the moment through QUORIN_STARTUP_PROBE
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
double timeToWindow(const QString& program)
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
    process.start(program, QStringList());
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    const QDir here(QCoreApplication::applicationDirPath());
    const QString program =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : here.absoluteFilePath(QStringLiteral("../QuorinScratch"));
    const QString bare = here.absoluteFilePath(QStringLiteral("bench_startup_window"));

    // One of each first: the files they read come into the page cache.
    timeToWindow(program);
    timeToWindow(bare);
    std::vector<double> programTimes;
    std::vector<double> bareTimes;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            programTimes.push_back(timeToWindow(program));
            bareTimes.push_back(timeToWindow(bare));
        } else {
            bareTimes.push_back(timeToWindow(bare));
            programTimes.push_back(timeToWindow(program));
        }
    }
    const double programMs = median(programTimes);
    const double bareMs = median(bareTimes);
    std::printf("start-up until the window is shown, median of %d fresh processes each (%s platform)\n", runs,
                qPrintable(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QStringLiteral("offscreen")
                                                                           : qEnvironmentVariable("QT_QPA_PLATFORM")));
    std::printf("program: %.0f ms (%.0f .. %.0f)\n", programMs, *std::min_element(programTimes.begin(), programTimes.end()),
                *std::max_element(programTimes.begin(), programTimes.end()));
    std::printf("bare Qt window: %.0f ms (%.0f .. %.0f)\n", bareMs, *std::min_element(bareTimes.begin(), bareTimes.end()),
                *std::max_element(bareTimes.begin(), bareTimes.end()));
    std::printf("ratio %.2fx (+%.0f ms)\n\ngoal: <= 1.3x the bare Qt window\n", programMs / bareMs, programMs - bareMs);
    return 0;
}
