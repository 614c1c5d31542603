// Times saving a file whole (core/AtomicFile) over a file that exists: bytes of 1, 16 and 256 MiB
// written into the temporary file, synced, checked and put in place, including the read-back
// that proves the file in place holds the bytes written. Each size is saved several times over
// the same file; the median is printed beside the time of a bare write of the same bytes with
// fsync, the least a save that reaches the disk can cost.
// Build (optimized):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_save
// Run: build-rel/bench/bench_save [repetitions [MiB ...]]
#include "core/AtomicFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

double median(QList<double> p_Values)
{
    std::sort(p_Values.begin(), p_Values.end());
    return p_Values.isEmpty() ? 0 : p_Values.at(p_Values.size() / 2);
}

// A plain write of the bytes with fsync, in place.
bool bareWrite(const QString& p_Path, const QByteArray& p_Bytes)
{
    const int l_Handle = ::open(QFile::encodeName(p_Path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (l_Handle < 0)
        return false;
    bool l_Ok = ::write(l_Handle, p_Bytes.constData(), size_t(p_Bytes.size())) == p_Bytes.size();
    l_Ok = ::fsync(l_Handle) == 0 && l_Ok;
    return ::close(l_Handle) == 0 && l_Ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication l_App(argc, argv);
    const QStringList l_Args = l_App.arguments().mid(1);
    const int l_Runs = l_Args.isEmpty() ? 7 : qMax(1, l_Args.first().toInt());
    QList<int> l_Sizes = {1, 16, 256};
    if (l_Args.size() > 1) {
        l_Sizes.clear();
        for (const QString& l_Size : l_Args.mid(1))
            l_Sizes.append(l_Size.toInt());
    }
    QTemporaryDir l_Dir(QStringLiteral("bench-save-XXXXXX"));
    std::printf("%8s %10s %10s %7s\n", "MiB", "save ms", "bare ms", "ratio");
    for (const int l_MiB : l_Sizes) {
        QByteArray l_Bytes(l_MiB * 1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < l_Bytes.size(); ++i)
            l_Bytes[i] = char(i * 131 + (i >> 12));
        const QString l_Path = l_Dir.filePath(QStringLiteral("file.sb2"));
        const QString l_Bare = l_Dir.filePath(QStringLiteral("bare.sb2"));
        if (!AtomicFile::writeWhole(l_Path, l_Bytes) || !bareWrite(l_Bare, l_Bytes))
            qFatal("cannot write into %s", qPrintable(l_Dir.path()));
        QList<double> l_Save;
        QList<double> l_Plain;
        for (int l_Run = 0; l_Run < l_Runs; ++l_Run) {
            QElapsedTimer l_Timer;
            l_Timer.start();
            if (!AtomicFile::writeWhole(l_Path, l_Bytes))
                qFatal("save failed");
            l_Save.append(double(l_Timer.nsecsElapsed()) / 1e6);
            l_Timer.start();
            if (!bareWrite(l_Bare, l_Bytes))
                qFatal("bare write failed");
            l_Plain.append(double(l_Timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%8d %10.1f %10.1f %7.2f\n", l_MiB, median(l_Save), median(l_Plain),
                    median(l_Save) / median(l_Plain));
    }
    return 0;
}
