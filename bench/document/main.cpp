// Times a project opened into a shown document view (its first sprite's stacks built, laid out
// and painted once offscreen) and the view closed again, next to the bare unzip with a JSON parse
// of the same file: the generated projects of 1,000, 5,000 and 20,000 blocks (most in the first
// sprite), and one of 5,000 robot blocks as robot users write them (every T5 and T9 row with its
// menus and icons, in loops and conditions, with nested operator reporters).
// The first open in a fresh process (cold: what a user waits for after starting the program) runs
// in a process of its own per repetition, which also gives the resident memory the open document
// adds to the program; the repeated opens in this process are the warm figures.
// Then a project with a text of 100,000 characters in a slot beside a short one, next to the same
// project with short texts only: the open, a drop (a stack dragged with the mouse across the
// canvas and released, the window repainted) and its undo (the window repainted). Then the same
// for texts of a million characters that are few characters as the user sees them (a letter
// with a million combining marks; a hundred letters with ten thousand each) beside a million
// plain letters. Laying marks out costs most on screens of two device pixels per unit: run it
// with QT_SCALE_FACTOR=2 as well.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_document
// Run: build-rel/bench/bench_document [repetitions]
//      build-rel/bench/bench_document --cold FILE (one cold open and close, as the figures above use)
//      build-rel/bench/bench_document --texts [repetitions] (the long text's figures only)
//      build-rel/bench/bench_document --marks [repetitions] (the million characters' figures only)
#include "bench/BenchSupport.h"
#include "bench/GeneratedProjects.h"
#include "blocks/Specs.h"
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"
#include "blocks/Block.h"
#include "editor/DocumentView.h"
#include "editor/ScriptsPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QStackedWidget>
#include <QWindow>
#include <QDir>
#include <QFileInfo>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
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

// Private resident memory of this process now, in MiB: the pages of mapped files (fonts, the
// program and its libraries) are shared and not counted.
double privateResidentMiB()
{
    return Bench::statusMiB("RssAnon:");
}

// The window as the program shows it after start-up: a document of the built-in empty project in
// a tab of its own. Documents opened later are tabs of the same window.
class Window
{
public:
    Window()
    {
        m_tabs.resize(1280, 800);
        m_tabs.show();
        // Painted only once the window system shows the window.
        while (!m_tabs.windowHandle() || !m_tabs.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_pEmpty = open(QStringLiteral(":/res/empty_project.sb2"));
    }

    void repaint() { m_tabs.repaint(); }

    // A view made in a new tab, the project loaded into it, shown and painted once.
    std::unique_ptr<DocumentView> open(const QString& p_Path)
    {
        auto l_pView = std::make_unique<DocumentView>(nullptr, &m_tabs);
        if (!l_pView->load(p_Path))
            qFatal("load of %s failed", qPrintable(p_Path));
        m_tabs.addWidget(l_pView.get());
        m_tabs.setCurrentWidget(l_pView.get());
        m_tabs.repaint();
        return l_pView;
    }

private:
    QStackedWidget m_tabs;
    std::unique_ptr<DocumentView> m_pEmpty;
};

struct Figures
{
    double openMs = 0;
    double closeMs = 0;
    double addedMiB = 0;
};

// The first open of the file in this process, after start-up, and the close after it: "open close
// added".
int coldOpen(const QString& p_Path)
{
    Window l_Window;
    QCoreApplication::sendPostedEvents();
    const double l_Before = privateResidentMiB();
    QElapsedTimer l_Timer;
    l_Timer.start();
    std::unique_ptr<DocumentView> l_pView = l_Window.open(p_Path);
    const double l_OpenMs = l_Timer.nsecsElapsed() / 1e6;
    const double l_Added = privateResidentMiB() - l_Before;
    QCoreApplication::sendPostedEvents();
    l_Timer.restart();
    l_pView.reset();
    const double l_CloseMs = l_Timer.nsecsElapsed() / 1e6;
    std::printf("%.3f %.3f %.3f\n", l_OpenMs, l_CloseMs, l_Added);
    return 0;
}

double median(QList<double> p_Values)
{
    std::sort(p_Values.begin(), p_Values.end());
    return p_Values.isEmpty() ? 0 : p_Values.at(p_Values.size() / 2);
}

// Medians of p_Runs cold opens, each in a fresh process.
Figures coldFigures(const QString& p_Path, int p_Runs)
{
    QList<double> l_Open;
    QList<double> l_Close;
    QList<double> l_Added;
    for (int i = 0; i < p_Runs; ++i) {
        QProcess l_Process;
        l_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        l_Process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cold"), p_Path});
        if (!l_Process.waitForFinished(-1) || l_Process.exitCode() != 0)
            qFatal("cold open of %s failed", qPrintable(p_Path));
        const QList<QByteArray> l_Fields = l_Process.readAllStandardOutput().trimmed().split(' ');
        if (l_Fields.size() != 3)
            qFatal("cold open of %s printed no figures", qPrintable(p_Path));
        l_Open.append(l_Fields.at(0).toDouble());
        l_Close.append(l_Fields.at(1).toDouble());
        l_Added.append(l_Fields.at(2).toDouble());
    }
    return {median(l_Open), median(l_Close), median(l_Added)};
}

// Medians of p_Runs opens and closes in this process, and the largest peak of resident memory
// of an open.
Figures warmFigures(const QString& p_Path, int p_Runs, double* p_pPeakMiB)
{
    Window l_Window;
    QList<double> l_Open;
    QList<double> l_Close;
    for (int i = 0; i < p_Runs; ++i) {
        // What the event loop does between two user actions (deferred clean-ups).
        QCoreApplication::sendPostedEvents();
        malloc_trim(0);
        Bench::resetPeakMemory();
        QElapsedTimer l_Timer;
        l_Timer.start();
        std::unique_ptr<DocumentView> l_pView = l_Window.open(p_Path);
        l_Open.append(l_Timer.nsecsElapsed() / 1e6);
        *p_pPeakMiB = std::max(*p_pPeakMiB, Bench::peakMemoryMiB());
        QCoreApplication::sendPostedEvents();
        l_Timer.restart();
        l_pView.reset();
        l_Close.append(l_Timer.nsecsElapsed() / 1e6);
    }
    return {median(l_Open), median(l_Close), 0};
}

// A sprite of three scripts: a "say" block and a robot display block holding the text, and a
// "say" block holding "Hello!", which the edit moves; without the display block when asked.
QString writeTextProject(const QString& p_Text, const QString& p_Path, bool p_DisplayBlock = true)
{
    const auto l_Script = [](int p_Y, const QString& p_Selector, const QString& p_Value) {
        QJsonArray l_Block{p_Selector, inArray(inArray(p_Value))};
        return QJsonArray{40, p_Y, inArray(l_Block)};
    };
    QJsonArray l_Scripts;
    l_Scripts.append(l_Script(40, QStringLiteral("say:"), p_Text));
    l_Scripts.append(l_Script(140, QStringLiteral("say:"), QStringLiteral("Hello!")));
    if (p_DisplayBlock)
        l_Scripts.append(l_Script(240, QStringLiteral("t5_display-string:"), p_Text));
    QJsonArray l_Children;
    l_Children.append(
        QJsonObject{{QStringLiteral("objName"), QStringLiteral("Sprite1")}, {QStringLiteral("scripts"), l_Scripts}});
    return writeProject(Bench::stageRecord(l_Children), p_Path);
}

void sendMouse(QWidget* p_pViewport, QEvent::Type p_Type, QPoint p_At, Qt::MouseButton p_Button,
               Qt::MouseButtons p_Buttons)
{
    QMouseEvent l_Event(p_Type, p_At, p_pViewport->mapToGlobal(p_At), p_Button, p_Buttons, Qt::NoModifier);
    QApplication::sendEvent(p_pViewport, &l_Event);
}

// The stack of the view's canvas whose top left is at the scene point.
Block* stackAt(DocumentView& p_View, QPointF p_Pos)
{
    for (QGraphicsItem* l_pChild : p_View.m_pScriptPane->rootItem()->childItems()) {
        Block* l_pBlock = dynamic_cast<Block*>(l_pChild);
        if (l_pBlock && l_pBlock->pos() == p_Pos)
            return l_pBlock;
    }
    qFatal("no stack at %g, %g", p_Pos.x(), p_Pos.y());
    return nullptr;
}

struct EditFigures
{
    double openMs = 0;
    double dropMs = 0;
    double undoMs = 0;
};

// Medians of an open of each file, a drop of its "Hello!" stack 300 to the right and an undo of
// the drop.
EditFigures editFigures(const QStringList& p_Paths)
{
    Window l_Window;
    QList<double> l_Open;
    QList<double> l_Drop;
    QList<double> l_Undo;
    for (const QString& l_Path : p_Paths) {
        QCoreApplication::sendPostedEvents();
        QElapsedTimer l_Timer;
        l_Timer.start();
        std::unique_ptr<DocumentView> l_pView = l_Window.open(l_Path);
        l_Open.append(l_Timer.nsecsElapsed() / 1e6);

        ScriptsPane* l_pPane = l_pView->m_pScriptPane;
        Block* l_pMoved = stackAt(*l_pView, QPointF(40, 140));
        l_pPane->ensureVisible(QRectF(40, 40, 400, 300));
        QCoreApplication::processEvents();
        QWidget* l_pViewport = l_pPane->viewport();
        const QPoint l_From = l_pPane->mapFromScene(QPointF(46, 146));
        const QPoint l_To = l_From + QPoint(300, 0);
        l_Timer.restart();
        sendMouse(l_pViewport, QEvent::MouseButtonPress, l_From, Qt::LeftButton, Qt::LeftButton);
        for (int l_Step = 1; l_Step <= 4; ++l_Step)
            sendMouse(l_pViewport, QEvent::MouseMove, l_From + (l_To - l_From) * l_Step / 4, Qt::NoButton,
                      Qt::LeftButton);
        sendMouse(l_pViewport, QEvent::MouseButtonRelease, l_To, Qt::LeftButton, Qt::NoButton);
        l_Window.repaint();
        l_Drop.append(l_Timer.nsecsElapsed() / 1e6);
        if (l_pMoved->pos() != QPointF(340, 140) || !l_pView->IsModified())
            qFatal("the drop did not move the stack");

        l_Timer.restart();
        l_pView->undo();
        l_Window.repaint();
        l_Undo.append(l_Timer.nsecsElapsed() / 1e6);
        if (l_pMoved->pos() != QPointF(40, 140))
            qFatal("the undo did not move the stack back");
    }
    return {median(l_Open), median(l_Drop), median(l_Undo)};
}

// The same for p_Runs opens of one file.
EditFigures editFigures(const QString& p_Path, int p_Runs)
{
    QStringList l_Paths;
    for (int i = 0; i < p_Runs; ++i)
        l_Paths.append(p_Path);
    return editFigures(l_Paths);
}

void printEditFigures(const QDir& p_Dir, int p_Runs)
{
    std::printf("\nopen and edit, a text of 100,000 characters in a \"say\" block and in a robot display block "
                "beside a \"say\" block holding \"Hello!\" (which the drop moves); medians of %d runs\n", p_Runs);
    std::printf("%-18s | %8s %8s %8s\n", "texts", "open ms", "drop ms", "undo ms");
    const QList<QPair<QString, QString>> l_Cases{
        {QStringLiteral("short (\"Hi\")"), QStringLiteral("Hi")},
        {QStringLiteral("100,000 characters"), QStringLiteral("0123456789").repeated(10000)}};
    for (const auto& l_Case : l_Cases) {
        const QString l_Path =
            writeTextProject(l_Case.second, p_Dir.filePath(QStringLiteral("text-%1.sb2").arg(l_Case.second.size())));
        const EditFigures l_Figures = editFigures(l_Path, p_Runs);
        std::printf("%-18s | %8.1f %8.1f %8.1f\n", qPrintable(l_Case.first), l_Figures.openMs, l_Figures.dropMs,
                    l_Figures.undoMs);
    }
    std::printf("goal: the long text costing about what the short one costs\n");
}

// Texts of a million characters that are few characters as the user sees them: a letter
// carrying combining marks, in a "say" block beside the one holding "Hello!".
void printMarkFigures(const QDir& p_Dir, int p_Runs)
{
    std::printf("\nopen and edit, a text of a million characters in a \"say\" block beside a \"say\" block "
                "holding \"Hello!\" (which the drop moves), at %g device pixels per unit; medians of %d runs\n",
                qApp->devicePixelRatio(), p_Runs);
    std::printf("%-32s | %8s %8s %8s\n", "text", "open ms", "drop ms", "undo ms");
    // Each run opens a text of another letter: the layouts of texts shown before are kept for
    // the next item that shows them, and an open of a new text is what is measured.
    const QString l_Acute(QChar(0x301));
    const QList<QPair<QString, std::function<QString(QChar)>>> l_Cases{
        {QStringLiteral("short (\"Hi\")"), [](QChar p_Letter) { return QString(p_Letter) + QStringLiteral("i"); }},
        {QStringLiteral("1,000,000 letters"), [](QChar p_Letter) { return QString(1000000, p_Letter); }},
        {QStringLiteral("a letter, 1,000,000 marks"),
         [&](QChar p_Letter) { return QString(p_Letter) + l_Acute.repeated(1000000); }},
        {QStringLiteral("100 letters, 10,000 marks each"),
         [&](QChar p_Letter) { return (QString(p_Letter) + l_Acute.repeated(10000)).repeated(100); }}};
    int l_Index = 0;
    for (const auto& l_Case : l_Cases) {
        QStringList l_Paths;
        for (int i = 0; i < p_Runs; ++i) {
            const QChar l_Letter(QLatin1Char('a' + i % 26));
            l_Paths.append(writeTextProject(l_Case.second(l_Letter),
                                            p_Dir.filePath(QStringLiteral("marks-%1.sb2").arg(l_Index++)), false));
        }
        const EditFigures l_Figures = editFigures(l_Paths);
        std::printf("%-32s | %8.1f %8.1f %8.1f\n", qPrintable(l_Case.first), l_Figures.openMs, l_Figures.dropMs,
                    l_Figures.undoMs);
    }
    std::printf("goal: the marked texts costing about what the letters cost\n");
}

} // namespace

int main(int argc, char** argv)
{
    Bench::preparePlatform();
    QApplication l_App(argc, argv);
    const Bench::Environment l_Environment;
    if (argc > 2 && qstrcmp(argv[1], "--cold") == 0)
        return coldOpen(QString::fromLocal8Bit(argv[2]));
    if (argc > 1 && qstrcmp(argv[1], "--texts") == 0) {
        const int l_Runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
        printEditFigures(QDir(l_Environment.m_dir.path()), l_Runs);
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--marks") == 0) {
        const int l_Runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
        printMarkFigures(QDir(l_Environment.m_dir.path()), l_Runs);
        return 0;
    }
    const int l_Runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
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

    std::printf("runs per figure: %d (median time; cold: each run a fresh process)\n", l_Runs);
    std::printf("open: in a 1280 x 800 window showing an empty document, a view made in a new tab, the file "
                "loaded, the first sprite's stacks built, laid out and painted once; close: the view deleted\n");
    std::printf("adds: private resident memory of the process after the cold open, less before it\n\n");
    std::printf("%-16s %6s %6s %5s | %8s %8s %8s %6s | %8s | %8s %8s | %8s | %s\n", "project", "blocks", "shown",
                "KiB", "cold ms", "warm ms", "unzip+js", "ratio", "us/shown", "close ms", "cold", "adds MiB",
                "peak MiB shown/bare");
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
        const Figures l_Cold = coldFigures(l_Case.path, l_Runs);
        double l_PeakMiB = 0;
        const Figures l_Warm = warmFigures(l_Case.path, l_Runs, &l_PeakMiB);

        std::printf("%-16s %6d %6d %5.0f | %8.1f %8.1f %8.1f %6.1f | %8.1f | %8.1f %8.1f | %8.1f | %.0f/%.0f\n",
                    qPrintable(l_Case.name), l_Total, l_Shown, QFileInfo(l_Case.path).size() / 1024.0, l_Cold.openMs,
                    l_Warm.openMs, l_Bare.ms, l_Warm.openMs / l_Bare.ms, l_Cold.openMs * 1000.0 / l_Shown,
                    l_Warm.closeMs, l_Cold.closeMs, l_Cold.addedMiB, l_PeakMiB, l_Bare.peakMiB);
    }
    std::printf("\ngoals at 5,000 blocks, generated and robot: the cold open <= 500 ms, closing <= 100 ms, the "
                "open document adding <= 30 MB; the cost per shown block about constant\n");
    printEditFigures(l_Dir, l_Runs);
    printMarkFigures(l_Dir, l_Runs);
    return 0;
}
