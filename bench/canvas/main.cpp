// Times dragging on a full script canvas: 5,000 blocks in 100 stacks of 50 on a shown canvas; the
// press on one stack's top block, the grab (the first move, which detaches the stack and collects
// its snap targets) and each of 200 mouse moves across the view (choosing the target, moving the
// outline and the stack); then the pointer passing across the view with no button held (hover).
// Mouse events go to the viewport as the window system would send them.
// Painting is not part of a step; a few repaints of the whole view after a move are timed apart.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_canvas
// Run: build-rel/bench/bench_canvas [runs]
#include "bench/BenchSupport.h"
#include "blocks/Block.h"
#include "blocks/BlockIO.h"
#include "editor/ScriptsPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int StackCount = 100;
constexpr int Columns = 20;
constexpr int Moves = 200;
constexpr int Repaints = 10;

// Ten blocks in seven rows: a wait on nested operators, a motor block, an if-else on a nested
// comparison with a block in each branch, one of them waiting on a quotient.
const char* const s_body = R"(
    ["wait:elapsed:from:", [[["+", [[["*", [["2", "3"]]], "4"]]]]]],
    ["t5_startSmallMotor:", [["A", "30"]]],
    ["doIfElse", [[["<", [[["-", [["5", "1"]]], "2"]]]]],
        [["t5_closeDevice:", [["电机"]]]],
        [["wait:elapsed:from:", [[["/", [["6", "2"]]]]]]]])";

Block* buildStack()
{
    QByteArray text = "[";
    for (int i = 0; i < 5; ++i)
        text += (i ? "," : "") + QByteArray(s_body);
    text += "]";
    QJsonArray blocks = QJsonDocument::fromJson(text).array();
    return BlockIO::arrayToStack(blocks, g_currentFileVer, false);
}

int countBlocks(Block* top)
{
    int count = 0;
    top->allBlocksDo([&count](Block*) { ++count; });
    return count;
}

void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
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

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * values.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    Bench::preparePlatform();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    Bench::Environment environment;

    ScriptsPane pane(nullptr, nullptr);
    QUndoStack stack;
    QObject::connect(&pane, &ScriptsPane::addUndoCommand, &stack, [&stack](QUndoCommand* c) { stack.push(c); });
    pane.resize(1200, 800);
    pane.show();
    QCoreApplication::processEvents();
    pane.horizontalScrollBar()->setValue(0);
    pane.verticalScrollBar()->setValue(0);

    QList<Block*> stacks;
    int blocks = 0;
    for (int i = 0; i < StackCount; ++i) {
        Block* top = buildStack();
        top->setPos(20 + (i % Columns) * 222, 20 + (i / Columns) * 880);
        pane.addChild(top);
        stacks.append(top);
        blocks += countBlocks(top);
    }
    QCoreApplication::processEvents();
    // The stack held: one in view, near the top-left corner.
    Block* dragged = stacks.at(1);
    QWidget* viewport = pane.viewport();
    const QPoint grip = pane.mapFromScene(dragged->mapToScene(QPointF(6, 6)));

    std::printf("canvas: %d blocks in %d stacks, dragged stack %d blocks, view %dx%d, %d runs\n", blocks, StackCount,
                countBlocks(dragged), viewport->width(), viewport->height(), runs);
    std::vector<double> presses;
    std::vector<double> grabs;
    std::vector<double> moves;
    std::vector<double> runMedians;
    std::vector<double> repaints;
    size_t targets = 0;
    int snapped = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        send(viewport, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        presses.push_back(msSince(timer));
        timer.restart();
        send(viewport, QEvent::MouseMove, grip + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
        grabs.push_back(msSince(timer));
        targets = size_t(pane.possibleTargets.size());

        // Across the view from the top-left to the bottom-right corner, over the stacks.
        std::vector<double> thisRun;
        for (int i = 1; i <= Moves; ++i) {
            const QPoint at(grip.x() + i * (viewport->width() - 80 - grip.x()) / Moves,
                            grip.y() + i * (viewport->height() - 80 - grip.y()) / Moves);
            timer.restart();
            send(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            thisRun.push_back(msSince(timer));
            snapped += pane.nearestTarget.target ? 1 : 0;
            if (run == 0 && i % (Moves / Repaints) == 0) {
                timer.restart();
                viewport->repaint();
                repaints.push_back(msSince(timer));
            }
        }
        moves.insert(moves.end(), thisRun.begin(), thisRun.end());
        runMedians.push_back(median(thisRun));
        send(viewport, QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
        stack.undo();
        QCoreApplication::processEvents();
    }

    std::printf("targets collected at the grab: %zu; moves with a target chosen: %d of %d\n", targets, snapped,
                Moves * runs);
    std::printf("press on the stack (the view's hit test, then the canvas): median %.2f ms, max %.2f ms\n",
                median(presses), *std::max_element(presses.begin(), presses.end()));
    std::printf("grab (the first move: detach, collect the targets, first choice): median %.2f ms, max %.2f ms;",
                median(grabs), *std::max_element(grabs.begin(), grabs.end()));
    for (double grab : grabs)
        std::printf(" %.2f", grab);
    std::printf("\n");
    std::printf("move: median %.3f ms, 95th percentile %.3f ms, max %.3f ms (run medians %.3f .. %.3f ms)\n",
                median(moves), percentile(moves, 0.95), *std::max_element(moves.begin(), moves.end()),
                *std::min_element(runMedians.begin(), runMedians.end()),
                *std::max_element(runMedians.begin(), runMedians.end()));
    std::printf("repaint of the view after a move (not part of a move): median %.1f ms\n", median(repaints));

    // Hover: the pointer passing across the view with no button held, over stacks and the gaps
    // between them (the view's hover and cursor handling).
    std::vector<double> hovers;
    for (int run = 0; run < runs; ++run) {
        for (int i = 1; i <= Moves; ++i) {
            const QPoint at(10 + i * (viewport->width() - 20) / Moves, 10 + i * (viewport->height() - 20) / Moves);
            QElapsedTimer timer;
            timer.start();
            send(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            hovers.push_back(msSince(timer));
        }
    }
    std::printf("hover (a move with no button held): median %.3f ms, 95th percentile %.3f ms, max %.3f ms\n",
                median(hovers), percentile(hovers, 0.95), *std::max_element(hovers.begin(), hovers.end()));
    std::printf("\ngoals: hover <= 2 ms, press <= 2 ms\n");
    return 0;
}
