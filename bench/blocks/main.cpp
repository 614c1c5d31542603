// Times the block layer on a robot-heavy canvas of about 5,200 blocks: reading the stacks onto a
// shown canvas, a live language switch to Chinese and back, and painting a 1280x800 view of them.
// Each stack is a hat and a loop holding robot rows (icons, menus, several argument rows), an
// if-else on nested sensor and operator reporters, and a wait on nested operators.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_blocks
// Run: build-rel/bench/bench_blocks [runs]; the switch and the repaint are repeated `runs` times.
#include "bench/BenchSupport.h"
#include "blocks/Block.h"
#include "core/LanguageChanger.h"
#include "editor/ScriptsPane.h"
#include "blocks/BlockIO.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScrollBar>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int StackCount = 84;
constexpr int BodiesPerStack = 4;
constexpr int Columns = 12;

// Fifteen blocks: two motor rows (one with a second argument row), an if-else on sensors and a
// nested comparison with a light and a speaker row in its branches, a wait on nested operators
// over a sensor, a display row and a device row.
const char* const s_body = R"(
    ["t5_startMotor:", [["小电机", "A", "正转", "30"]]],
    ["t5_startSmallMotor:", [["A", "30"], ["C", "-50"]]],
    ["doIfElse", [[["&", [[["t5_touch:", [["自动"]]], ["<", [[["t5_grayscale:", [["自动"]]], "50"]]]]]]]],
        [["t5_led:", [["红"]]]],
        [["t5_speaker:", [["打招呼", "你好"]]]]],
    ["wait:elapsed:from:", [[["+", [[["*", [[["t5_supersonic-distance:", [["自动"]]], "2"]]], "3"]]]]]],
    ["t5_display-string:", [["hello"]]],
    ["t5_closeDevice:", [["电机"]]])";

Block* buildStack()
{
    QByteArray body;
    for (int i = 0; i < BodiesPerStack; ++i)
        body += (i ? "," : "") + QByteArray(s_body);
    const QByteArray text = R"([["whenGreenFlag", [[]]], ["doRepeat", [["10"]], [)" + body + "]]]";
    QJsonArray blocks = QJsonDocument::fromJson(text).array();
    return BlockIO::arrayToStack(blocks, g_currentFileVer, false);
}

double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Resets the peak, runs the step and returns its time in ms; the step's peak goes to p_pPeak.
template<typename Step>
double timed(Step step, double* p_pPeak)
{
    QCoreApplication::sendPostedEvents();
    malloc_trim(0);
    Bench::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    step();
    const double ms = msSince(timer);
    *p_pPeak = std::max(*p_pPeak, Bench::peakMemoryMiB());
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::preparePlatform();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    Bench::Environment environment;
    LanguageChanger* languages = LanguageChanger::getInstance();
    languages->setLanguage(LanguageChanger::English);

    ScriptsPane pane(nullptr, nullptr);
    pane.resize(1280, 800);
    pane.show();
    QCoreApplication::processEvents();
    QWidget* viewport = pane.viewport();

    double buildPeak = 0;
    int blocks = 0;
    const double buildMs = timed(
        [&] {
            for (int i = 0; i < StackCount; ++i) {
                Block* top = buildStack();
                top->setPos(20 + (i % Columns) * 330, 20 + (i / Columns) * 480);
                pane.addChild(top);
                top->allBlocksDo([&blocks](Block*) { ++blocks; });
            }
        },
        &buildPeak);
    pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->minimum());
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->minimum());
    QCoreApplication::processEvents();

    double switchPeak = 0;
    std::vector<double> toChinese;
    std::vector<double> toEnglish;
    for (int run = 0; run < runs; ++run) {
        toChinese.push_back(timed([&] { languages->setLanguage(LanguageChanger::SChinese); }, &switchPeak));
        toEnglish.push_back(timed([&] { languages->setLanguage(LanguageChanger::English); }, &switchPeak));
    }

    double paintPeak = 0;
    std::vector<double> paints;
    for (int run = 0; run < runs; ++run)
        paints.push_back(timed([&] { viewport->repaint(); }, &paintPeak));

    std::printf("blocks: %d in %d stacks; view %dx%d; %d runs of the switch and the paint\n", blocks, StackCount,
                viewport->width(), viewport->height(), runs);
    std::printf("%-34s %10s %10s %10s\n", "", "ms", "us/block", "peak MiB");
    std::printf("%-34s %10.1f %10.1f %10.0f\n", "build (read onto the canvas)", buildMs, buildMs * 1000.0 / blocks,
                buildPeak);
    std::printf("%-34s %10.1f %10.1f %10.0f\n", "switch to Chinese (median)", median(toChinese),
                median(toChinese) * 1000.0 / blocks, switchPeak);
    std::printf("%-34s %10.1f %10.1f %10.0f\n", "switch back to English (median)", median(toEnglish),
                median(toEnglish) * 1000.0 / blocks, switchPeak);
    std::printf("%-34s %10.1f %10s %10.0f\n", "first paint of the view", paints.front(), "", paintPeak);
    std::printf("%-34s %10.1f %10s %10.0f\n", "paint of the view (median)", median(paints), "", paintPeak);
    std::printf("\ngoals: building < 100 us per block, a switch <= 150 ms, the paint < 100 ms\n");
    return 0;
}
