// Times the .sb2 container on generated projects of 1,000, 5,000 and 20,000 blocks: saving,
// opening into the project model, building the block stacks of every script, and for comparison
// a bare unzip with a JSON parse of the same file and a bare zip write of the same entries. The
// sizes are measured twice, in rising then in falling order, and each figure is timed in turn
// with its bare counterpart (in alternating order), so that neither the first size nor the first
// step of a pair carries the warming up of the process.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_sb2
// Run: build-rel/bench/bench_sb2 [repetitions [blocks ...]]; block counts given replace the three
// sizes (to profile one size).
#include "bench/BenchSupport.h"
#include "bench/GeneratedProjects.h"
#include "blocks/Block.h"
#include "blocks/BlockIO.h"
#include "core/JsonTextWriter.h"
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
#include <QMap>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace Bench;

// The timings of one figure over both passes.
struct Samples
{
    QList<double> ms;
    double peakMiB = 0;

    void add(const Measure& p_Measure)
    {
        ms.append(p_Measure.ms);
        peakMiB = std::max(peakMiB, p_Measure.peakMiB);
    }
    double median() const
    {
        QList<double> l_Sorted = ms;
        std::sort(l_Sorted.begin(), l_Sorted.end());
        return l_Sorted.isEmpty() ? 0 : l_Sorted.at(l_Sorted.size() / 2);
    }
};

struct SizeFigures
{
    int blocks = 0;
    int kept = 0;
    double fileKiB = 0;
    Samples save, zip, open, bare, resave, build;
    Measure records, text;
};

// Times the two steps one after the other p_Runs times, the first of a pair alternating.
void timePair(int p_Runs, int p_Pass, Samples& p_A, const std::function<void()>& p_StepA, Samples& p_B,
              const std::function<void()>& p_StepB)
{
    for (int i = 0; i < p_Runs; ++i) {
        if ((i + p_Pass) % 2 == 0) {
            p_A.add(measure(1, p_StepA));
            p_B.add(measure(1, p_StepB));
        } else {
            p_B.add(measure(1, p_StepB));
            p_A.add(measure(1, p_StepA));
        }
    }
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

    QList<int> l_Sizes;
    for (int i = 2; i < argc; ++i)
        l_Sizes.append(std::max(1, QString::fromLocal8Bit(argv[i]).toInt()));
    if (l_Sizes.isEmpty())
        l_Sizes = {1000, 5000, 20000};
    QMap<int, SizeFigures> l_Figures;

    for (int l_Pass = 0; l_Pass < 2; ++l_Pass) {
        QList<int> l_Order = l_Sizes;
        if (l_Pass == 1)
            std::reverse(l_Order.begin(), l_Order.end());
        for (const int l_Wanted : qAsConst(l_Order)) {
            SizeFigures& l_Size = l_Figures[l_Wanted];
            // The model as an editor holds it: every stack built.
            std::unique_ptr<ScratchStage> l_pStage = std::make_unique<ScratchStage>();
            l_pStage->readJSON(projectRecord(l_Wanted));
            l_Size.kept = 0;
            l_Size.blocks = countBlocks(l_pStage.get(), &l_Size.kept);

            const QString l_Path = l_Dir.filePath(QStringLiteral("bench-%1.sb2").arg(l_Wanted));
            const QString l_ZipPath = l_Dir.filePath(QStringLiteral("bare-%1.zip").arg(l_Wanted));
            // The bare write runs beside the same model as the save: the heap it allocates from, and
            // so its page faults and cache misses, are those of the save.
            QList<ZipIO::FileEntry> l_Entries;
            {
                ProjectIO l_Writer(nullptr, nullptr);
                if (!l_Writer.encodeProjectAsZipFile(l_pStage.get(), l_Path) || !ZipIO::read(l_Path, l_Entries))
                    qFatal("save failed");
            }
            timePair(
                l_Runs, l_Pass, l_Size.save,
                [&] {
                    ProjectIO l_Writer(nullptr, nullptr);
                    if (!l_Writer.encodeProjectAsZipFile(l_pStage.get(), l_Path))
                        qFatal("save failed");
                },
                l_Size.zip,
                [&] {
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
            l_Size.fileKiB = QFileInfo(l_Path).size() / 1024.0;
            l_Entries.clear();

            if (l_Pass == 0) {
                // Where a save spends its time: the records into a JSON tree (built stacks as
                // placeholders), then the tree and the stacks into text handed on in pieces (here
                // dropped).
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
                l_Size.records = measure(l_Runs, [&] { l_SaveText(false); });
                l_Size.text = measure(l_Runs, [&] { l_SaveText(true); });
                // The file must hold what Qt's writer gives.
                QJsonObject l_Record;
                l_pStage->writeJSON(l_Record);
                if (JsonTextWriter::indented(l_Record) != QJsonDocument(l_Record).toJson())
                    qFatal("JSON text differs from QJsonDocument::toJson()");
            }
            l_pStage.reset();

            timePair(
                l_Runs, l_Pass, l_Size.open,
                [&] {
                    ProjectIO l_Reader(nullptr, nullptr);
                    std::unique_ptr<ScratchStage> l_pRead(l_Reader.decodeProjectFromZipFile(l_Path));
                    if (!l_pRead)
                        qFatal("open failed");
                },
                l_Size.bare,
                [&] {
                    QList<ZipIO::FileEntry> l_Read;
                    if (!ZipIO::read(l_Path, l_Read))
                        qFatal("unzip failed");
                    for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Read)) {
                        if (l_Entry.name == QLatin1String("project.json")
                            && !QJsonDocument::fromJson(l_Entry.data).isObject())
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
            for (int i = 0; i < l_Runs; ++i) {
                l_Size.resave.add(measure(1, [&] {
                    ProjectIO l_Writer(nullptr, nullptr);
                    if (!l_Writer.encodeProjectAsZipFile(l_pAsRead.get(), l_ResavePath))
                        qFatal("save failed");
                }));
            }
            l_pAsRead.reset();

            if (l_Pass != 0)
                continue;
            std::unique_ptr<ScratchStage> l_pOpened;
            l_Size.build.add(measure(
                l_Runs,
                [&] {
                    for (ScratchObj* l_pObject : l_pOpened->allObjects())
                        l_pObject->scripts();
                },
                [&] {
                    l_pOpened.reset();
                    ProjectIO l_Reader(nullptr, nullptr);
                    l_pOpened.reset(l_Reader.decodeProjectFromZipFile(l_Path));
                }));
            int l_KeptAfter = 0;
            if (countBlocks(l_pOpened.get(), &l_KeptAfter) != l_Size.blocks)
                qFatal("blocks lost");
        }
    }

    std::printf("runs per figure: %d in each of two passes over the sizes (median time, largest peak of resident "
                "memory in the step)\n\n",
                l_Runs);
    std::printf("%7s %6s %8s | %8s %8s %6s | %8s %10s %6s | %9s %8s | %s\n", "blocks", "kept", "file KiB", "save ms",
                "zip ms", "ratio", "open ms", "unzip+json", "ratio", "build ms", "us/block",
                "peak MiB save/open/build/bare");
    for (const int l_Wanted : qAsConst(l_Sizes)) {
        const SizeFigures& l_Size = l_Figures[l_Wanted];
        const double l_Save = l_Size.save.median();
        const double l_Zip = l_Size.zip.median();
        const double l_Open = l_Size.open.median();
        const double l_Bare = l_Size.bare.median();
        const double l_Build = l_Size.build.median();
        std::printf("%7d %6d %8.0f | %8.1f %8.1f %6.2f | %8.1f %10.1f %6.2f | %9.1f %8.1f | %.0f/%.0f/%.0f/%.0f\n",
                    l_Size.blocks, l_Size.kept, l_Size.fileKiB, l_Save, l_Zip, l_Save / l_Zip, l_Open, l_Bare,
                    l_Open / l_Bare, l_Build, l_Build * 1000.0 / l_Size.blocks, l_Size.save.peakMiB,
                    l_Size.open.peakMiB, l_Size.build.peakMiB, l_Size.bare.peakMiB);
        std::printf("%7s save = records to JSON %.1f ms + text with the stacks %.1f ms + archive; saving it as opened "
                    "(stacks not built): %.1f ms, %.2fx the bare zip write\n",
                    "", l_Size.records.ms, l_Size.text.ms - l_Size.records.ms, l_Size.resave.median(),
                    l_Size.resave.median() / l_Zip);
    }
    std::printf("\ngoals, at every size: open <= 1.5x the bare unzip+json; save <= 2x the bare zip write; build "
                "linear, < 100 us/block\n");
    return 0;
}
