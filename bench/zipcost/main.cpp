// Times reading archives that take no more than the size limit (256 MiB) but hold it in different
// ways, and the memory each holds once read: one entry of the limit's size (the yardstick), as
// many empty entries as the limit allows, and two hostile archives whose central directory points
// every record at one empty local entry: 5.7 million records of short names, and 4,092 records of
// 65,535-byte names. Each is read several times; the figures are medians, the memory the growth
// of the peak resident size over the archive itself.
// Build (optimized): cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_zipcost
// Run: build-rel/bench/bench_zipcost [repetitions]
#include "bench/BenchSupport.h"
#include "CraftedArchive.h"
#include "project/ZipIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace {

struct Case
{
    const char* name;
    QByteArray archive;
};

QByteArray oneEntryOfTheLimit()
{
    const QString l_Name = QStringLiteral("0.wav");
    ZipIO l_Zip;
    const QByteArray l_Data(int(ZipIO::archiveLimit() - ZipIO::entryCost(l_Name.size(), 0)), '\0');
    if (!l_Zip.Open() || !l_Zip.WriteData(l_Data, l_Name) || !l_Zip.Close())
        return QByteArray();
    return l_Zip.archiveData();
}

} // namespace

int main(int argc, char** argv)
{
    Bench::preparePlatform();
    QCoreApplication l_App(argc, argv);
    qInstallMessageHandler(Bench::dropDebugOutput);
    const QTemporaryDir l_Sandbox;
    SandBoxPath = l_Sandbox.path();
    const int l_Runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const qint64 l_Limit = ZipIO::archiveLimit();
    const int l_ShortName = 7;

    const QList<Case> l_Cases = {
        {"one entry of the limit", oneEntryOfTheLimit()},
        {"entries up to the limit", QuorinTest::sharedEntryArchive(l_Limit / ZipIO::entryCost(l_ShortName, 0), l_ShortName)},
        {"5.7 million empty entries", QuorinTest::sharedEntryArchive(5700000, 1)},
        {"4,092 names of 65,535 bytes", QuorinTest::sharedEntryArchive(4092, 65535)},
    };
    std::printf("%-30s %12s %10s %12s %12s %10s\n", "archive", "bytes", "entries", "read", "median ms", "held MiB");
    for (const Case& l_Case : l_Cases) {
        QList<double> l_Ms;
        double l_HeldMiB = 0;
        int l_Entries = 0;
        bool l_Read = false;
        for (int l_Run = 0; l_Run < l_Runs; ++l_Run) {
            malloc_trim(0);
            Bench::resetPeakMemory();
            const double l_Before = Bench::peakMemoryMiB();
            QList<ZipIO::FileEntry> l_List;
            QElapsedTimer l_Timer;
            l_Timer.start();
            l_Read = ZipIO::readArchive(l_Case.archive, l_List);
            l_Ms.append(l_Timer.nsecsElapsed() / 1e6);
            l_HeldMiB = std::max(l_HeldMiB, Bench::peakMemoryMiB() - l_Before);
            l_Entries = l_List.size();
        }
        std::sort(l_Ms.begin(), l_Ms.end());
        std::printf("%-30s %12lld %10d %12s %12.1f %10.1f\n", l_Case.name, qint64(l_Case.archive.size()), l_Entries,
                    l_Read ? "read" : "refused", l_Ms.at(l_Ms.size() / 2), l_HeldMiB);
    }
    return 0;
}
