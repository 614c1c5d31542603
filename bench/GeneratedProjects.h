#pragma once

// The generated projects and the measuring helpers that the project benchmarks share: projects of
// a given number of blocks in loops, conditions and nested reporters, robot blocks among them;
// the median time of repeated runs and the peak of resident memory.
#include "bench/BenchSupport.h"
#include "blocks/BlockIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <malloc.h>

#include <algorithm>
#include <functional>

namespace Bench {

constexpr int SpriteCount = 4;
constexpr int LoopBodies = 5;
// Blocks of one script: hat, loop, LoopBodies bodies of 10, and a closing block.
constexpr int BlocksPerScript = 3 + 10 * LoopBodies;

// One loop body: a wait on nested reporters, a robot block with menus in two argument rows, and
// an if-else with a comparison and a block in each branch.
inline QJsonArray loopBody()
{
    const QByteArray l_Body = R"([
        ["wait:elapsed:from:", [[["+", [[["*", [[["readVariable", "score"], "2"]]], "3"]]]]]],
        ["t5_startSmallMotor:", [["A", "30"], ["C", "-50"]]],
        ["doIfElse", [[["<", [[["readVariable", "score"], "5"]]]]],
            [["t5_closeDevice:", [["电机"]]]],
            [["wait:elapsed:from:", [["1"]]]]]
    ])";
    return QJsonDocument::fromJson(l_Body).array();
}

inline QJsonArray script(int p_Index)
{
    QJsonArray l_Loop;
    for (int i = 0; i < LoopBodies; ++i) {
        for (const QJsonValue& l_Block : loopBody())
            l_Loop.append(l_Block);
    }
    const QJsonArray l_Blocks{
        QJsonArray{QStringLiteral("whenGreenFlag"), QJsonArray{QJsonValue(QJsonArray{})}},
        QJsonArray{QStringLiteral("doRepeat"), QJsonArray{QJsonValue(QJsonArray{QString::number(p_Index % 9 + 2)})}, l_Loop},
        QJsonArray{QStringLiteral("setVar:to:"),
                   QJsonArray{QJsonValue(QJsonArray{QStringLiteral("score"), QStringLiteral("0")})}}};
    return QJsonArray{40 + (p_Index % 5) * 300, 30 + (p_Index / 5) * 900, l_Blocks};
}

// The stage's record around its sprites' records, for robot type 27.
inline QJsonObject stageRecord(const QJsonArray& p_Children)
{
    return QJsonObject{{QStringLiteral("objName"), QStringLiteral("Stage")},
                       {QStringLiteral("children"), p_Children},
                       {QStringLiteral("quorin"),
                        QJsonObject{{QStringLiteral("robotType"), 27}, {QStringLiteral("fileVersion"), g_currentFileVer}}}};
}

// With p_MostInFirst, four scripts of five go to the first sprite (the one a document shows)
// and the rest is spread over the others.
inline int spriteOfScript(int p_Index, bool p_MostInFirst)
{
    if (!p_MostInFirst)
        return p_Index % SpriteCount;
    return p_Index % 5 != 4 ? 0 : 1 + (p_Index / 5) % (SpriteCount - 1);
}

// A project record of about p_Blocks blocks spread over the sprites, with a comment on the loop
// of every script.
inline QJsonObject projectRecord(int p_Blocks, bool p_MostInFirst = false)
{
    const int l_Scripts = (p_Blocks + BlocksPerScript - 1) / BlocksPerScript;
    QJsonArray l_Children;
    for (int s = 0; s < SpriteCount; ++s) {
        QJsonArray l_ScriptArray;
        QJsonArray l_Comments;
        for (int i = 0; i < l_Scripts; ++i) {
            if (spriteOfScript(i, p_MostInFirst) != s)
                continue;
            l_Comments.append(QJsonArray{500, 40 + l_ScriptArray.size() * 900, 150, 80, true,
                                         l_ScriptArray.size() * BlocksPerScript + 1, QStringLiteral("loop")});
            l_ScriptArray.append(script(i));
        }
        l_Children.append(QJsonObject{
            {QStringLiteral("objName"), QStringLiteral("Sprite%1").arg(s + 1)},
            {QStringLiteral("variables"),
             QJsonArray{QJsonValue(QJsonObject{{QStringLiteral("name"), QStringLiteral("score")}, {QStringLiteral("value"), 0}})}},
            {QStringLiteral("scripts"), l_ScriptArray},
            {QStringLiteral("scriptComments"), l_Comments},
            {QStringLiteral("scratchX"), s * 10.5},
            {QStringLiteral("scale"), 1},
            {QStringLiteral("direction"), 90}});
    }
    return stageRecord(l_Children);
}

struct Measure
{
    double ms = 0;      // median time
    double peakMiB = 0; // largest peak of the runs
};

// Runs the step p_Runs times; p_Prepare (untimed) runs before each.
inline Measure measure(int p_Runs, const std::function<void()>& p_Step, const std::function<void()>& p_Prepare = {})
{
    QList<double> l_Times;
    Measure l_Result;
    for (int i = 0; i < p_Runs; ++i) {
        if (p_Prepare)
            p_Prepare();
        // What the event loop does between two user actions (deferred clean-ups).
        QCoreApplication::sendPostedEvents();
        malloc_trim(0);
        resetPeakMemory();
        QElapsedTimer l_Timer;
        l_Timer.start();
        p_Step();
        l_Times.append(l_Timer.nsecsElapsed() / 1e6);
        l_Result.peakMiB = std::max(l_Result.peakMiB, peakMemoryMiB());
    }
    std::sort(l_Times.begin(), l_Times.end());
    l_Result.ms = l_Times.at(l_Times.size() / 2);
    return l_Result;
}

} // namespace Bench
