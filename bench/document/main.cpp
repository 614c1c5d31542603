// Times a project opened into a shown document view (its first sprite's stacks built, laid out
// and painted once offscreen), next to the bare unzip with a JSON parse of the same file: the
// generated projects of 1,000, 5,000 and 20,000 blocks (most in the first sprite), and one of
// 5,000 robot blocks as robot users write them (every T5 and T9 row with its menus and icons, in
// loops and conditions, with nested operator reporters).
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_document
// Run: build-rel/bench/bench_document [repetitions]
#include "bench/BenchSupport.h"
#include "bench/GeneratedProjects.h"
#include "blocks/Specs.h"
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"
#include "editor/DocumentView.h"
#include "editor/ScriptsPane.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

bool isSlot(const QString& p_Token)
{
    return p_Token.size() >= 2 && p_Token.at(0) == QLatin1Char('%') && QStringLiteral("bcdlmns").contains(p_Token.at(1));
}

// The slot kinds of a row, in order ('n', 'm', ...).
QString slotKinds(const QStringList& p_Row)
{
    const Specs::SpecInfo l_Info = Specs::parseSpecInfo(p_Row.at(Specs::spec_index));
    QString l_Kinds;
    for (const QString& l_Token : (l_Info.labels + QLatin1Char(' ') + l_Info.args).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (isSlot(l_Token))
            l_Kinds.append(l_Token.at(1));
    }
    return l_Kinds;
}

// An array holding the one value (brace-initialising would copy an array on some compilers).
QJsonArray inArray(const QJsonValue& p_Value)
{
    QJsonArray l_Array;
    l_Array.append(p_Value);
    return l_Array;
}

// A number as a nested operator reporter: (value + (2 * 3)).
QJsonArray operatorReporter(const QString& p_Value)
{
    QJsonArray l_Product{QStringLiteral("*"), inArray(QJsonArray{QStringLiteral("2"), QStringLiteral("3")})};
    QJsonArray l_Row;
    l_Row.append(p_Value);
    l_Row.append(l_Product);
    return QJsonArray{QStringLiteral("+"), inArray(l_Row)};
}

// The block array of a robot row with its default menu values; every other number slot holds a
// nested operator reporter.
QJsonArray robotBlock(const QStringList& p_Row, int p_Variant)
{
    const QString l_Kinds = slotKinds(p_Row);
    const QStringList l_Defaults = p_Row.mid(Specs::defargs_index);
    QJsonArray l_Args;
    for (int i = 0; i < l_Kinds.size(); ++i) {
        const QString l_Value = l_Defaults.value(i, QStringLiteral("1"));
        if (l_Kinds.at(i) == QLatin1Char('n') && (p_Variant + i) % 2 == 0)
            l_Args.append(operatorReporter(l_Value));
        else
            l_Args.append(l_Value);
    }
    QJsonArray l_Groups;
    l_Groups.append(l_Args);
    return QJsonArray{p_Row.at(Specs::opcode_index), l_Groups};
}

// A block array of the nested form: a selector, then its argument rows (an array of arrays).
bool isBlockArray(const QJsonArray& p_Array)
{
    if (p_Array.size() < 2 || !p_Array.at(0).isString() || !p_Array.at(1).isArray())
        return false;
    const QJsonArray l_Rows = p_Array.at(1).toArray();
    return std::all_of(l_Rows.begin(), l_Rows.end(), [](const QJsonValue& p_Row) { return p_Row.isArray(); });
}

int blocksIn(const QJsonValue& p_Value)
{
    if (!p_Value.isArray())
        return 0;
    const QJsonArray l_Array = p_Value.toArray();
    int l_Count = isBlockArray(l_Array) ? 1 : 0;
    for (const QJsonValue& l_Element : l_Array)
        l_Count += blocksIn(l_Element);
    return l_Count;
}

// A script of every T5 and T9 row: commands in a loop, predicates as conditions of ifs around a
// command, reporters in waits.
QJsonArray robotScript(int p_Index)
{
    QJsonArray l_Commands;
    QJsonArray l_Body;
    int l_Variant = p_Index;
    for (const QStringList& l_Row : qAsConst(Specs::commands)) {
        if (l_Row.size() <= Specs::opcode_index)
            continue;
        const QString l_Selector = l_Row.at(Specs::opcode_index);
        if (!l_Selector.startsWith(QLatin1String("t5_")) && !l_Selector.startsWith(QLatin1String("t9_")))
            continue;
        const QString l_Type = l_Row.at(Specs::type_index);
        const QJsonArray l_Block = robotBlock(l_Row, l_Variant++);
        if (l_Type == QLatin1String("b")) {
            QJsonArray l_Condition;
            l_Condition.append(l_Block);
            QJsonArray l_Then;
            l_Then.append(QJsonArray{QStringLiteral("wait:elapsed:from:"), inArray(QJsonArray{QStringLiteral("0.5")})});
            l_Body.append(QJsonArray{QStringLiteral("doIf"), inArray(l_Condition), l_Then});
        } else if (l_Type == QLatin1String("r")) {
            QJsonArray l_Sum{QStringLiteral("+"), inArray(QJsonArray{QJsonValue(l_Block), QStringLiteral("1")})};
            QJsonArray l_Arg;
            l_Arg.append(l_Sum);
            l_Body.append(QJsonArray{QStringLiteral("wait:elapsed:from:"), inArray(l_Arg)});
        } else {
            l_Body.append(l_Block);
        }
    }
    QJsonArray l_Blocks;
    l_Blocks.append(QJsonArray{QStringLiteral("whenGreenFlag"), inArray(QJsonArray())});
    l_Blocks.append(QJsonArray{QStringLiteral("doRepeat"), inArray(QJsonArray{QStringLiteral("3")}), l_Body});
    return QJsonArray{40 + (p_Index % 4) * 700, 30 + (p_Index / 4) * 1500, l_Blocks};
}

QJsonObject robotProjectRecord(int p_Blocks)
{
    QJsonArray l_Scripts;
    int l_Count = 0;
    for (int i = 0; l_Count < p_Blocks; ++i) {
        const QJsonArray l_Script = robotScript(i);
        l_Count += blocksIn(l_Script.at(2));
        l_Scripts.append(l_Script);
    }
    QJsonArray l_Children;
    l_Children.append(QJsonObject{{QStringLiteral("objName"), QStringLiteral("Robot")},
                                  {QStringLiteral("scripts"), l_Scripts},
                                  {QStringLiteral("scale"), 1},
                                  {QStringLiteral("direction"), 90}});
    return Bench::stageRecord(l_Children);
}

QString writeProject(const QJsonObject& p_Record, const QString& p_Path)
{
    ScratchStage l_Stage;
    l_Stage.readJSON(p_Record);
    ProjectIO l_Writer(nullptr, nullptr);
    if (!l_Writer.encodeProjectAsZipFile(&l_Stage, p_Path))
        qFatal("cannot write %s", qPrintable(p_Path));
    return p_Path;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::preparePlatform();
    QApplication l_App(argc, argv);
    const int l_Runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const Bench::Environment l_Environment;
    const QDir l_Dir(l_Environment.m_dir.path());

    struct Case
    {
        QString name;
        QString path;
    };
    QList<Case> l_Cases;
    for (const int l_Blocks : {1000, 5000, 20000})
        l_Cases.append({QStringLiteral("generated %1").arg(l_Blocks),
                        writeProject(Bench::projectRecord(l_Blocks, true),
                                     l_Dir.filePath(QStringLiteral("generated-%1.sb2").arg(l_Blocks)))});
    l_Cases.append({QStringLiteral("robot 5000"), writeProject(robotProjectRecord(5000), l_Dir.filePath(QStringLiteral("robot.sb2")))});

    std::printf("runs per figure: %d (median time, largest peak of resident memory in the step)\n", l_Runs);
    std::printf("document: a 1280 x 800 view made, the file loaded, the first sprite's stacks built, laid out and "
                "painted once\n\n");
    std::printf("%-16s %7s %7s %8s | %10s %10s %6s | %9s | %s\n", "project", "blocks", "shown", "file KiB", "shown ms",
                "unzip+json", "ratio", "us/shown", "peak MiB shown/bare");
    for (const Case& l_Case : qAsConst(l_Cases)) {
        int l_Total = 0;
        int l_Shown = 0;
        {
            std::unique_ptr<ScratchStage> l_pStage(ProjectIO().decodeProjectFromZipFile(l_Case.path));
            for (ScratchObj* l_pObject : l_pStage->allObjects())
                l_Total += l_pObject->allBlocks().size();
            l_Shown = l_pStage->m_sprites.first()->allBlocks().size();
        }

        const Bench::Measure l_Bare = Bench::measure(l_Runs, [&] {
            QList<ZipIO::FileEntry> l_Read;
            if (!ZipIO::read(l_Case.path, l_Read))
                qFatal("unzip failed");
            for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Read)) {
                if (l_Entry.name == QLatin1String("project.json") && !QJsonDocument::fromJson(l_Entry.data).isObject())
                    qFatal("parse failed");
            }
        });

        std::unique_ptr<DocumentView> l_pView;
        const Bench::Measure l_Document = Bench::measure(
            l_Runs,
            [&] {
                l_pView = std::make_unique<DocumentView>(nullptr, nullptr);
                l_pView->resize(1280, 800);
                if (!l_pView->load(l_Case.path))
                    qFatal("load failed");
                l_pView->show();
                const QPixmap l_Shot = l_pView->grab();
                if (l_Shot.isNull())
                    qFatal("nothing painted");
            },
            [&] { l_pView.reset(); });
        l_pView.reset();

        std::printf("%-16s %7d %7d %8.0f | %10.1f %10.1f %6.1f | %9.1f | %.0f/%.0f\n", qPrintable(l_Case.name), l_Total,
                    l_Shown, QFileInfo(l_Case.path).size() / 1024.0, l_Document.ms, l_Bare.ms, l_Document.ms / l_Bare.ms,
                    l_Document.ms * 1000.0 / l_Shown, l_Document.peakMiB, l_Bare.peakMiB);
    }
    std::printf("\ngoal: a 5,000-block project on screen in at most 1 s; the cost per shown block about constant\n");
    return 0;
}
