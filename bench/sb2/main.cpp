// Times the .sb2 container on generated projects of 1,000, 5,000 and 20,000 blocks: saving,
// opening into the project model, building the block stacks of every script, and for comparison
// a bare unzip with a JSON parse of the same file and a bare zip write of the same entries.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_sb2
// Run: build-rel/bench/bench_sb2 [repetitions [blocks ...]]; block counts given replace the three
// sizes (to profile one size).
#include "bench/BenchSupport.h"
#include "blocks/Block.h"
#include "project/BlockIO.h"
#include "project/JsonTextWriter.h"
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int SpriteCount = 4;
constexpr int LoopBodies = 5;
// Blocks of one script: hat, loop, LoopBodies bodies of 10, and a closing block.
constexpr int BlocksPerScript = 3 + 10 * LoopBodies;

// One loop body: a wait on nested reporters, a robot block with menus in two argument rows, and
// an if-else with a comparison and a block in each branch.
QJsonArray loopBody()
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

QJsonArray script(int p_Index)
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

// A project record of about p_Blocks blocks spread over the sprites, with a comment on the loop
// of every script.
QJsonObject projectRecord(int p_Blocks)
{
    const int l_Scripts = (p_Blocks + BlocksPerScript - 1) / BlocksPerScript;
    QJsonArray l_Children;
    for (int s = 0; s < SpriteCount; ++s) {
        QJsonArray l_ScriptArray;
        QJsonArray l_Comments;
        for (int i = s; i < l_Scripts; i += SpriteCount) {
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
    return QJsonObject{{QStringLiteral("objName"), QStringLiteral("Stage")},
                       {QStringLiteral("children"), l_Children},
                       {QStringLiteral("quorin"),
                        QJsonObject{{QStringLiteral("robotType"), 27}, {QStringLiteral("fileVersion"), g_currentFileVer}}}};
}

struct Measure
{
    double ms = 0;      // median time
    double peakMiB = 0; // largest peak of the runs
};

// Runs the step p_Runs times; p_Prepare (untimed) runs before each.
Measure measure(int p_Runs, const std::function<void()>& p_Step, const std::function<void()>& p_Prepare = {})
{
    QList<double> l_Times;
    Measure l_Result;
    for (int i = 0; i < p_Runs; ++i) {
        if (p_Prepare)
            p_Prepare();
        // What the event loop does between two user actions (deferred clean-ups).
        QCoreApplication::sendPostedEvents();
        malloc_trim(0);
        Bench::resetPeakMemory();
        QElapsedTimer l_Timer;
        l_Timer.start();
        p_Step();
        l_Times.append(l_Timer.nsecsElapsed() / 1e6);
        l_Result.peakMiB = std::max(l_Result.peakMiB, Bench::peakMemoryMiB());
    }
    std::sort(l_Times.begin(), l_Times.end());
    l_Result.ms = l_Times.at(l_Times.size() / 2);
    return l_Result;
}

int countBlocks(ScratchStage* p_pStage, int* p_pKept)
{
    int l_Count = 0;
    for (ScratchObj* l_pObject : p_pStage->allObjects()) {
        for (QGraphicsItem* l_pItem : l_pObject->allBlocks()) {
            ++l_Count;
            if (!static_cast<Block*>(l_pItem)->m_originalArray.isEmpty())
                ++*p_pKept;
        }
    }
    return l_Count;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::preparePlatform();
    QApplication l_App(argc, argv);
    const int l_Runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const Bench::Environment l_Environment;
    const QDir l_Dir(l_Environment.m_dir.path());

    std::printf("runs per figure: %d (median time, largest peak of resident memory in the step)\n\n", l_Runs);
    std::printf("%7s %6s %8s | %8s %8s %6s | %8s %10s %6s | %9s %8s | %s\n", "blocks", "kept", "file KiB", "save ms",
                "zip ms", "ratio", "open ms", "unzip+json", "ratio", "build ms", "us/block",
                "peak MiB save/open/build/bare");
    QList<int> l_Sizes;
    for (int i = 2; i < argc; ++i)
        l_Sizes.append(std::max(1, QString::fromLocal8Bit(argv[i]).toInt()));
    if (l_Sizes.isEmpty())
        l_Sizes = {1000, 5000, 20000};
    for (const int l_Wanted : qAsConst(l_Sizes)) {
        // The model as an editor holds it: every stack built.
        std::unique_ptr<ScratchStage> l_pStage = std::make_unique<ScratchStage>();
        l_pStage->readJSON(projectRecord(l_Wanted));
        int l_Kept = 0;
        const int l_Blocks = countBlocks(l_pStage.get(), &l_Kept);

        const QString l_Path = l_Dir.filePath(QStringLiteral("bench-%1.sb2").arg(l_Wanted));
        const Measure l_Save = measure(l_Runs, [&] {
            ProjectIO l_Writer(nullptr, nullptr);
            if (!l_Writer.encodeProjectAsZipFile(l_pStage.get(), l_Path))
                qFatal("save failed");
        });
        // Where a save spends its time: the records into a JSON tree (built stacks as placeholders),
        // then the tree and the stacks into text handed on in pieces (here dropped).
        const JsonTextWriter::Sink l_Drop = [](const char*, int) { return true; };
        const auto l_SaveText = [&](bool p_WriteText) {
            JsonTextWriter l_Writer(&l_Drop);
            QJsonObject l_Placeheld;
            {
                const ScratchObj::StacksAsText l_Stacks(l_Writer);
                l_pStage->writeJSON(l_Placeheld);
            }
            if (p_WriteText) {
                l_Writer.object(l_Placeheld, 0);
                l_Writer.finish();
            }
        };
        const Measure l_Records = measure(l_Runs, [&] { l_SaveText(false); });
        const Measure l_Text = measure(l_Runs, [&] { l_SaveText(true); });
        // The file must hold what Qt's writer gives.
        {
            QJsonObject l_Record;
            l_pStage->writeJSON(l_Record);
            if (JsonTextWriter::indented(l_Record) != QJsonDocument(l_Record).toJson())
                qFatal("JSON text differs from QJsonDocument::toJson()");
        }

        // The bare write runs beside the same model as the save: the heap it allocates from, and so
        // its page faults and cache misses, are those of the save.
        QList<ZipIO::FileEntry> l_Entries;
        ZipIO::read(l_Path, l_Entries);
        const QString l_ZipPath = l_Dir.filePath(QStringLiteral("bare-%1.zip").arg(l_Wanted));
        const Measure l_Zip = measure(l_Runs, [&] {
            ZipIO l_Zip(l_ZipPath);
            bool l_Ok = l_Zip.Open();
            for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries))
                l_Ok = l_Ok && l_Zip.WriteData(l_Entry.data, l_Entry.name);
            if (!l_Ok || !l_Zip.Close())
                qFatal("zip write failed");
        });
        // Same entries, names and compression: the same archive size.
        if (QFileInfo(l_ZipPath).size() != QFileInfo(l_Path).size())
            qFatal("the bare zip write differs from the save");
        l_Entries.clear();
        l_pStage.reset();

        const Measure l_Open = measure(l_Runs, [&] {
            ProjectIO l_Reader(nullptr, nullptr);
            std::unique_ptr<ScratchStage> l_pRead(l_Reader.decodeProjectFromZipFile(l_Path));
            if (!l_pRead)
                qFatal("open failed");
        });

        const Measure l_Bare = measure(l_Runs, [&] {
            QList<ZipIO::FileEntry> l_Read;
            if (!ZipIO::read(l_Path, l_Read))
                qFatal("unzip failed");
            for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Read)) {
                if (l_Entry.name == QLatin1String("project.json") && !QJsonDocument::fromJson(l_Entry.data).isObject())
                    qFatal("parse failed");
            }
        });

        // A document saves its stacks as read unless they were built (shown on the canvas).
        std::unique_ptr<ScratchStage> l_pAsRead;
        {
            ProjectIO l_Reader(nullptr, nullptr);
            l_pAsRead.reset(l_Reader.decodeProjectFromZipFile(l_Path));
        }
        const QString l_ResavePath = l_Dir.filePath(QStringLiteral("resave-%1.sb2").arg(l_Wanted));
        const Measure l_Resave = measure(l_Runs, [&] {
            ProjectIO l_Writer(nullptr, nullptr);
            if (!l_Writer.encodeProjectAsZipFile(l_pAsRead.get(), l_ResavePath))
                qFatal("save failed");
        });
        l_pAsRead.reset();

        std::unique_ptr<ScratchStage> l_pOpened;
        const Measure l_Build = measure(
            l_Runs,
            [&] {
                for (ScratchObj* l_pObject : l_pOpened->allObjects())
                    l_pObject->scripts();
            },
            [&] {
                l_pOpened.reset();
                ProjectIO l_Reader(nullptr, nullptr);
                l_pOpened.reset(l_Reader.decodeProjectFromZipFile(l_Path));
            });
        int l_KeptAfter = 0;
        if (countBlocks(l_pOpened.get(), &l_KeptAfter) != l_Blocks)
            qFatal("blocks lost");
        l_pOpened.reset();

        std::printf("%7d %6d %8.0f | %8.1f %8.1f %6.2f | %8.1f %10.1f %6.2f | %9.1f %8.1f | %.0f/%.0f/%.0f/%.0f\n",
                    l_Blocks, l_Kept, QFileInfo(l_Path).size() / 1024.0, l_Save.ms, l_Zip.ms, l_Save.ms / l_Zip.ms,
                    l_Open.ms, l_Bare.ms, l_Open.ms / l_Bare.ms, l_Build.ms, l_Build.ms * 1000.0 / l_Blocks,
                    l_Save.peakMiB, l_Open.peakMiB, l_Build.peakMiB, l_Bare.peakMiB);
        std::printf("%7s save = records to JSON %.1f ms + text with the stacks %.1f ms + archive; saving it as opened "
                    "(stacks not built): %.1f ms, %.2fx the bare zip write\n",
                    "", l_Records.ms, l_Text.ms - l_Records.ms, l_Resave.ms, l_Resave.ms / l_Zip.ms);
    }
    std::printf("\ngoals: save <= 2x the bare zip write; open <= 3x the bare unzip+json; build linear, < 100 us/block\n");
    return 0;
}
