// Times compiling a main script into the robot's program file, on generated scripts of 1,000 and
// 10,000 blocks (loops, conditions, nested reporters, robot blocks), next to writing the same
// stack as its JSON block array, which the download does first. Goal: linear in the number of
// blocks, and compiling at most 2x the array write. Then the download of a script that names half
// its blocks (the question, which compiles it, and the program written) next to compiling the
// same script naming none. Goal: at most 2x.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_compile
// Run: build-rel/bench/bench_compile [repetitions [blocks ...]]; block counts given replace the
// two sizes.
#include "bench/BenchSupport.h"
#include "blocks/Block.h"
#include "blocks/Specs.h"
#include "blocks/BlockIO.h"
#include "project/encodeBin.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// One loop of 16 blocks: a wait on nested reporters, four motors with a reporter speed, an
// if-else on a sensor comparison with a block in each branch, and a repeat-until around a motor.
QJsonArray loop()
{
    const QByteArray l_Loop = R"(
        ["doRepeat", [["3"]], [
            ["wait:elapsed:from:", [[["+", [[["*", [[["t5_systemTime:", [[]]], "2"]]], "3"]]]]]],
            ["t5_startSmallMotor:", [["A", "30"], ["C", ["-", [[["t5_compass:", [[]]], "5"]]]]]],
            ["doIfElse", [[["<", [[["t5_supersonic-distance:", [["3"]]], "20"]]]]],
                [["t5_led:", [["红"]]]],
                [["t5_speaker:", [["动物", "青蛙"]]]]],
            ["doUntil", [[["t5_touch:", [["1"]]]]], [["t5_startMotor:", [["小电机", "A", "正转", "30"]]]]]]]
    )";
    return QJsonDocument::fromJson("[" + l_Loop + "]").array().at(0).toArray();
}

int countBlocks(const QJsonValue& p_Block)
{
    const QJsonArray l_Block = p_Block.toArray();
    int l_Count = 1;
    for (const QJsonValue& l_Group : l_Block.at(1).toArray()) {
        for (const QJsonValue& l_Arg : l_Group.toArray()) {
            if (l_Arg.isArray())
                l_Count += countBlocks(l_Arg);
        }
    }
    for (int i = 2; i < l_Block.size(); ++i) {
        for (const QJsonValue& l_Inner : l_Block.at(i).toArray())
            l_Count += countBlocks(l_Inner);
    }
    return l_Count;
}

// One part of 8 blocks, 4 of them leaves: a wait on a sum over a robot reporter, a LED, an if on a
// touch sensor around a motor of a reporter speed. Named: each leaf is a block the program leaves
// out in its place (a Scratch block or reporter), which the question names.
QJsonArray questionPart(bool p_Named)
{
    const QByteArray l_Part = p_Named ? R"([
        ["wait:elapsed:from:", [[["+", [[["timer", [[]]], "2"]]]]]],
        ["say:", [["红"]]],
        ["doIf", [[["mousePressed", [[]]]]], [["t5_startMotor:", [["小电机", "A", "正转", ["xpos", [[]]]]]]]]])"
                                      : R"([
        ["wait:elapsed:from:", [[["+", [[["t5_systemTime:", [[]]], "2"]]]]]],
        ["t5_led:", [["红"]]],
        ["doIf", [[["t5_touch:", [["1"]]]]], [["t5_startMotor:", [["小电机", "A", "正转", ["t5_compass:", [[]]]]]]]]])";
    return QJsonDocument::fromJson(l_Part).array();
}

// The main hat and parts up to about p_Blocks blocks.
QJsonArray questionScript(int p_Blocks, bool p_Named)
{
    const QJsonArray l_Part = questionPart(p_Named);
    QJsonArray l_Script;
    l_Script.append(QJsonArray{Specs::MAIN, QJsonArray{QJsonValue(QJsonArray{})}});
    for (int l_Blocks = 1; l_Blocks + 8 <= p_Blocks; l_Blocks += 8) {
        for (const QJsonValue& l_Block : l_Part)
            l_Script.append(l_Block);
    }
    return l_Script;
}

// The main hat and loops up to about p_Blocks blocks.
QJsonArray mainScript(int p_Blocks)
{
    const QJsonArray l_Loop = loop();
    const int l_PerLoop = countBlocks(l_Loop);
    QJsonArray l_Script;
    l_Script.append(QJsonArray{Specs::MAIN, QJsonArray{QJsonValue(QJsonArray{})}});
    for (int l_Blocks = 1; l_Blocks + l_PerLoop <= p_Blocks; l_Blocks += l_PerLoop)
        l_Script.append(l_Loop);
    return l_Script;
}

struct Measure
{
    double ms = 0; // median time
};

// Runs the step p_Runs times and gives the median.
Measure measure(int p_Runs, const std::function<void()>& p_Step)
{
    QList<double> l_Times;
    for (int i = 0; i < p_Runs; ++i) {
        QCoreApplication::sendPostedEvents();
        QElapsedTimer l_Timer;
        l_Timer.start();
        p_Step();
        l_Times.append(l_Timer.nsecsElapsed() / 1e6);
    }
    std::sort(l_Times.begin(), l_Times.end());
    return {l_Times.at(l_Times.size() / 2)};
}

} // namespace

int main(int argc, char** argv)
{
    Bench::preparePlatform();
    QApplication l_App(argc, argv);
    const int l_Runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    const Bench::Environment l_Environment;
    const QDir l_Dir(l_Environment.m_dir.path());

    QList<int> l_Sizes;
    for (int i = 2; i < argc; ++i)
        l_Sizes.append(std::max(1, QString::fromLocal8Bit(argv[i]).toInt()));
    if (l_Sizes.isEmpty())
        l_Sizes = {1000, 10000};

    std::printf("runs per figure: %d (median)\n\n", l_Runs);
    std::printf("%7s %8s %8s | %9s | %10s %10s %10s %10s %10s | %6s %6s | %s\n", "blocks", "records", "file KiB",
                "array ms", "compile ms", "to bytes", "to nodes", "left out", "file only", "ratio", "bytes",
                "us/block compile");
    for (const int l_Wanted : qAsConst(l_Sizes)) {
        // The stack as the editor holds it.
        QJsonArray l_Read = mainScript(l_Wanted);
        const int l_Blocks = [&] {
            int l_Count = 0;
            for (const QJsonValue& l_Block : qAsConst(l_Read))
                l_Count += countBlocks(l_Block);
            return l_Count;
        }();
        std::unique_ptr<Block> l_pTop(BlockIO::arrayToStack(l_Read, g_currentFileVer, false));

        QJsonArray l_Array;
        const Measure l_ArrayWrite = measure(l_Runs, [&] {
            QJsonArray l_Written;
            BlockIO::stackToArray(l_pTop.get(), l_Written, g_currentFileVer);
            l_Array = l_Written;
        });
        if (l_Array != l_Read)
            qFatal("the stack's array differs from the generated script");

        // What the download does after the array: compile and write the file.
        const QString l_Path = l_Dir.filePath(QStringLiteral("p.bin"));
        const Measure l_Compile = measure(l_Runs, [&] {
            import::encodeBin l_Compiler;
            if (!l_Compiler.compileDownload2(l_Array, QStringLiteral("p"), l_Path))
                qFatal("compile failed: %s", qPrintable(l_Compiler.errorString()));
        });
        // The same without the file: the node tree, and the tree written into memory.
        int l_Records = 0;
        const auto l_CompileInMemory = [&](bool p_Write) {
            import::encodeBin l_Compiler;
            import::BinWriter l_Writer;
            for (const QJsonValue& l_Block : qAsConst(l_Array))
                l_Compiler.ProcessFunc(l_Block.toArray(), l_Writer.m_nodes);
            l_Records = import::NodeListSize(l_Writer.m_nodes);
            if (p_Write) {
                QBuffer l_Buffer;
                l_Buffer.open(QIODevice::WriteOnly);
                if (!l_Writer.write(QStringLiteral("p"), l_Buffer))
                    qFatal("write failed");
            }
        };
        const Measure l_Nodes = measure(l_Runs, [&] { l_CompileInMemory(false); });
        // What the download does before it asks for the name: the blocks the program leaves out.
        const Measure l_LeftOut = measure(l_Runs, [&] {
            import::encodeBin l_Compiler;
            if (!l_Compiler.compile(l_Array) || !l_Compiler.leftOut().isEmpty())
                qFatal("the generated script has blocks the program leaves out");
        });
        const Measure l_Bytes = measure(l_Runs, [&] { l_CompileInMemory(true); });
        // The file alone: the finished bytes through QSaveFile, whose commit syncs them to disk.
        const QByteArray l_File = [&] {
            QFile l_Written(l_Path);
            return l_Written.open(QIODevice::ReadOnly) ? l_Written.readAll() : QByteArray();
        }();
        const QString l_SavePath = l_Dir.filePath(QStringLiteral("save.bin"));
        const Measure l_Save = measure(l_Runs, [&] {
            QSaveFile l_Saved(l_SavePath);
            if (!l_Saved.open(QIODevice::WriteOnly) || l_Saved.write(l_File) != l_File.size() || !l_Saved.commit())
                qFatal("save failed");
        });
        if (QFileInfo(l_Path).size() != qint64(l_Records + 3) * import::BinWriter::RecordSize)
            qFatal("the file does not hold every record");

        std::printf("%7d %8d %8.1f | %9.2f | %10.2f %10.2f %10.2f %10.2f %10.2f | %6.2f %6.2f | %.2f / %.2f\n",
                    l_Blocks, l_Records, QFileInfo(l_Path).size() / 1024.0, l_ArrayWrite.ms, l_Compile.ms, l_Bytes.ms,
                    l_Nodes.ms, l_LeftOut.ms, l_Save.ms, l_Compile.ms / l_ArrayWrite.ms, l_Bytes.ms / l_ArrayWrite.ms,
                    l_Compile.ms * 1000.0 / l_Blocks, l_Bytes.ms * 1000.0 / l_Blocks);
    }
    std::printf("\ncompile ms: compileDownload2, to the file; to bytes: the same into memory; to nodes: the node tree\n"
                "alone; left out: the blocks the program would leave out, found before the name is asked for;\n"
                "file only: the finished bytes through QSaveFile (its commit syncs to disk)\n"
                "ratio = compile ms / array ms; bytes = to bytes / array ms; us/block: compile ms / to bytes\n"
                "goals: compile linear in the blocks, at most 2x the array write\n");

    std::printf("\n%7s %8s | %10s | %11s %10s | %6s\n", "blocks", "named", "none ms", "question ms", "asked ms",
                "ratio");
    for (const int l_Wanted : qAsConst(l_Sizes)) {
        const QJsonArray l_None = questionScript(l_Wanted, false);
        const QJsonArray l_Named = questionScript(l_Wanted, true);
        const int l_Blocks = [&] {
            int l_Count = 0;
            for (const QJsonValue& l_Block : l_None)
                l_Count += countBlocks(l_Block);
            return l_Count;
        }();
        const QString l_Path = l_Dir.filePath(QStringLiteral("q.bin"));
        // The script that names none: the download compiles and writes it without a question.
        const Measure l_Plain = measure(l_Runs, [&] {
            import::encodeBin l_Compiler;
            if (!l_Compiler.compileDownload2(l_None, QStringLiteral("p"), l_Path) || !l_Compiler.leftOut().isEmpty())
                qFatal("the script that names none: %s", qPrintable(l_Compiler.errorString()));
        });
        // Naming half: the question compiles it and finds what it names; the name given writes
        // that program.
        int l_NamedCount = 0;
        const Measure l_Question = measure(l_Runs, [&] {
            import::encodeBin l_Compiler;
            l_Compiler.compile(l_Named);
            l_NamedCount = l_Compiler.leftOut().size();
        });
        const Measure l_Asked = measure(l_Runs, [&] {
            import::encodeBin l_Compiler;
            l_Compiler.compile(l_Named);
            if (l_Compiler.leftOut().isEmpty() || !l_Compiler.write(QStringLiteral("p"), l_Path))
                qFatal("the script that names half: %s", qPrintable(l_Compiler.errorString()));
        });
        if (l_NamedCount * 2 != l_Blocks - 1)
            qFatal("the script names %d of %d blocks", l_NamedCount, l_Blocks);
        std::printf("%7d %8d | %10.2f | %11.2f %10.2f | %6.2f\n", l_Blocks, l_NamedCount, l_Plain.ms, l_Question.ms,
                    l_Asked.ms, l_Asked.ms / l_Plain.ms);
    }
    std::printf("\nnone ms: compileDownload2 of a script that names none; question ms: the same script naming half\n"
                "its blocks (the main hat aside), compiled and what it names listed; asked ms: the question and the\n"
                "program it compiled written; ratio = asked ms / none ms; goal: at most 2\n");
    return 0;
}
