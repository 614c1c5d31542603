// Compiling the main script into the program file: jump targets of nested control blocks,
// calculations in post-order, the robot blocks of the T5 and T0 models, blocks of the wrong shape,
// numbers stored as JSON numbers, and what is refused or fails (nothing is written then).
#include "BlockTestSupport.h"
#include "ProgramDump.h"
#include "SaveTestSupport.h"
#include "TestSupport.h"

#include "blocks/Block.h"
#include "blocks/Specs.h"
#include "blocks/BlockIO.h"
#include "project/encodeBin.h"

#include <QDir>
#include <QJsonDocument>

#include <cerrno>
#include <memory>

using QuorinTest::blockFromRow;
using QuorinTest::parseArray;
using QuorinTest::programRecords;

namespace {

// The whole file of a compiled script, one line per record.
QStringList compile(const QJsonArray& script)
{
    // Removed with everything in it when the function returns, so the file is read and turned into
    // lines before that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.bin"));
    import::encodeBin compiler;
    // A failed compile comes back as a single line with the compiler's message. No expected list
    // matches it, so the reason shows up in the comparison's output instead of a bare mismatch.
    if (!compiler.compileDownload2(script, QStringLiteral("p"), path))
        return {QStringLiteral("failed: ") + compiler.errorString()};
    return programRecords(QuorinTest::fileContents(path));
}

// The records between the name record and the end record, after checking those two.
QStringList nodeRecords(const QString& json)
{
    // A compiled script gives "AP", the name record, its nodes and the end record. With two nodes
    // that is 5 lines, the last being "3 ED": the end record is numbered like a node, so its
    // number is the line count less 2.
    QStringList lines = compile(parseArray(json));
    // When the frame is not as expected, all lines are returned unshortened. The caller's
    // comparison then fails and shows the whole dump, or the "failed: " line, which the size check
    // catches first.
    if (lines.size() < 3 || lines.at(1) != QLatin1String("0 name \"p.bin\"")
        || lines.last() != QStringLiteral("%1 ED").arg(lines.size() - 2))
        return lines;
    // Drops two lines in front and one behind: of 5 lines, the 2 from position 2 on are kept. A
    // script without nodes has 3 lines and gives an empty list.
    return lines.mid(2, lines.size() - 3);
}

// A script of one wait block whose time is the reporter.
QString waitOn(const QString& reporter)
{
    // The reporter's JSON text goes in as the only argument of the only argument group. The script
    // has no main hat; its first node is still record 1. When the reporter is left out, the wait
    // stays and dumps as "1 3", with no operand.
    return QStringLiteral(R"([["wait:elapsed:from:",[[%1]]]])").arg(reporter);
}

// The whole program file of a compiled script; empty when none was written.
QByteArray programFile(const QJsonArray& script)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.bin"));
    import::encodeBin compiler;
    // The bytes are read while the temporary folder still exists. A refused script gives an empty
    // array, so callers that need a program check its records or compare it with a known one.
    return compiler.compileDownload2(script, QStringLiteral("p"), path) ? QuorinTest::fileContents(path) : QByteArray();
}

// Declared ahead because the two functions call each other: a stack leads into one of its blocks,
// a block into one of its substacks or reporters.
QJsonArray withoutInBlock(QJsonArray block, const QVector<int>& path, int step);

// The stack with the block at path[step..] taken out of it.
QJsonArray withoutInStack(QJsonArray stack, const QVector<int>& path, int step)
{
    // A path alternates between a position in a stack and a way into the block there. At this step
    // it holds the position, and the steps after it, if there are any, belong to that block.
    const int place = path.at(step);
    // At the path's last step the block itself is meant and goes away, which moves later blocks of
    // this stack one place down. Otherwise the block is rebuilt without its inner part and put
    // back at the same place.
    if (step + 1 == path.size())
        stack.removeAt(place);
    else
        stack.replace(place, withoutInBlock(stack.at(place).toArray(), path, step + 1));
    // QJsonArray has value semantics and toArray() gives a copy, so a change deep inside counts
    // only because each level puts its changed copy back into the one above.
    return stack;
}

// The block with what path[step..] leads to below it taken out: a reporter leaves an empty slot.
QJsonArray withoutInBlock(QJsonArray block, const QVector<int>& path, int step)
{
    // Element 0 of a block is its selector, element 1 its argument groups, and later elements are
    // substacks. So 1 leads to a reporter, while 2 or 3 leads to a stack, where the next step is
    // again a position.
    const int element = path.at(step);
    if (element != 1) {
        block.replace(element, withoutInStack(block.at(element).toArray(), path, step + 1));
        return block;
    }
    // A way into the arguments takes three steps: the 1, the group and the index in the group. In
    // 2.1.0.0.1.0.0, block 2 holds a reporter at group 0, index 0, and the second 1.0.0 leads to
    // the first operand of that reporter.
    const int group = path.at(step + 1);
    const int index = path.at(step + 2);
    QJsonArray rows = block.at(1).toArray();
    QJsonArray args = rows.at(group).toArray();
    // Three steps on, the path either ends, and the slot gets an empty text, or goes on inside the
    // reporter in that slot. The slot is emptied, not removed, because removal would shift the
    // arguments after it and change the block's shape.
    if (step + 3 == path.size())
        args.replace(index, QString());
    else
        args.replace(index, withoutInBlock(args.at(index).toArray(), path, step + 3));
    // The changed group goes back into the rows first and the rows into the block after that; in
    // the other order the block would keep the old group.
    rows.replace(group, args);
    block.replace(1, rows);
    return block;
}

// The script as it would be without the blocks named, last first so that the paths before stay
// right.
QJsonArray withoutNamed(QJsonArray script, const QList<import::encodeBin::Omission>& named)
{
    // With 1, 2 and 3 named, taking out 1 first would move the others to 0 to 2, and path 2 would
    // then hit the wrong block. Going backwards relies on the list being in script order, which
    // the last row of leftOut_data checks.
    for (auto omission = named.crbegin(); omission != named.crend(); ++omission)
        script = withoutInStack(script, omission->path, 0);
    return script;
}

// Files and folders below a folder, by relative path.
QStringList contents(const QString& folder)
{
    QStringList found;
    // Hidden entries are listed too, so a partial or temporary file left under a hidden name also
    // counts as something written. Without NoDotAndDotDot the recursion would follow "." and never
    // end.
    const QDir root(folder);
    for (const QFileInfo& info : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        found << info.fileName();
        if (info.isDir()) {
            // The inner names come back relative to the subfolder, so its name is put in front:
            // "temp" is followed by "temp/v1..2.bin".
            for (const QString& inner : contents(info.filePath()))
                found << info.fileName() + QLatin1Char('/') + inner;
        }
    }
    return found;
}

} // namespace

// Most tests go from JSON text to a block array, through the compiler into a file, and compare a
// dump of that file line by line. A line holds the record number, its code, the operands as
// (kind,value) and, after "=", the variable it writes. In calculations and jumps kind 0 is a
// literal and kind 1 a variable: "3 21 (1,1) (1,2) (0,45) =3" subtracts variable 2 from variable 1
// into variable 3. The tests on omissions and failures also look at the compiler's own report and
// at the files on disk.
class TestCompiler : public QObject
{
    Q_OBJECT
private:
    // Built in initTestCase, not with the object, and kept until the test object goes, so the
    // tables are there for every test.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;

    // Each tuple is the row's name, the script and the expected records, in the order of the
    // columns from addColumns, which has to run first: Qt Test takes rows only for columns already
    // declared.
    static void addRows(std::initializer_list<std::tuple<const char*, QString, QStringList>> rows)
    {
        for (const auto& row : rows)
            QTest::newRow(std::get<0>(row)) << std::get<1>(row) << std::get<2>(row);
    }

    // The column names and types are what compareRecords fetches by. Changing one here without the
    // other makes the fetch fail while the test runs, not while it is compiled.
    static void addColumns()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("records");
    }

    // Shared body of the table tests. A failing QCOMPARE returns from this function only, not from
    // the slot that called it, so the slots do nothing after the call.
    static void compareRecords()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, records);
        QCOMPARE(nodeRecords(script), records);
    }

private slots:
    // Qt Test runs this once, before the first test function.
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void mainHatAlone()
    {
        // The hat itself gives no record: the end record directly follows the name record and has
        // number 1.
        QCOMPARE(compile(parseArray(R"([["main:",[[]]]])")), QStringList({"AP", "0 name \"p.bin\"", "1 ED"}));
    }

    // Code 22 is the jump. With a variable in front it has two targets, the first for true and the
    // second for false; "22 (0,1) (0,2)" tests the literal 1 and so goes to 2 each time. Targets
    // are record numbers, and one past the last node is the end record. A wait-until jumps back to
    // the first record of its condition, as in "4 22 (1,2) (0,5) (0,3)", so the sensor at 3 is
    // read again on each pass.
    void nestedControlBlocks_data()
    {
        addColumns();
        // In the first row the repeat puts 0 + 3 into variable 1, record 2 tests it, 7 takes 1 off
        // and 8 goes back to 2, not to 1, which would reset the counter. At zero record 2 leaves
        // for 9, the block after the loop. In the second row the first branch ends with a jump
        // over the else part to 9. The until inside goes back to 5, where its sensor is read, and
        // on true leaves to 9, the forever's own jump back to 1.
        addRows({
            {"if inside repeat",
             R"([["main:",[[]]],
                 ["doRepeat",[["3"]],[
                     ["doIf",[[["<",[[["t5_systemTime:",[[]]],"5"]]]]],[["wait:elapsed:from:",[["1"]]]]]]],
                 ["t5_resetTime:",[[]]]])",
             {"1 21 (0,0) (0,3) (0,43) =1", "2 22 (1,1) (0,3) (0,9)", "3 262 =2", "4 21 (1,2) (0,5) (0,60) =3",
              "5 22 (1,3) (0,6) (0,7)", "6 3 (0,1)", "7 21 (1,1) (0,1) (0,45) =1", "8 22 (0,1) (0,2)", "9 261"}},
            {"repeat until inside if-else inside forever",
             R"([["main:",[[]]],
                 ["doForever",[[]],[
                     ["doIfElse",[[["t5_touch:",[["1"]]]]],
                         [["t5_led:",[["绿"]]]],
                         [["doUntil",[[["t5_supersonic-obstacle:",[["自动"]]]]],[["t5_closeDevice:",[["LED"]]]]]]]]]])",
             {"1 257 (0,1) =1", "2 22 (1,1) (0,3) (0,5)", "3 252 (0,1)", "4 22 (0,1) (0,9)", "5 255 =2",
              "6 22 (1,2) (0,9) (0,7)", "7 254 (0,2)", "8 22 (0,1) (0,5)", "9 22 (0,1) (0,1)"}},
            {"wait until inside if, then an until on a literal",
             R"([["main:",[[]]],
                 ["doIf",[[true]],[["doWaitUntil",[[["t0_touch:",[["2"]]]]]],["t0_closeMotor:",[[]]]]],
                 ["doUntil",[[false]],[["wait:elapsed:from:",[["0.5"]]]]]])",
             {"1 21 (0,0) (0,1) (0,43) =1", "2 22 (1,1) (0,3) (0,6)", "3 187 (0,2) =2", "4 22 (1,2) (0,5) (0,3)",
              "5 184", "6 21 (0,0) (0,0) (0,43) =3", "7 22 (1,3) (0,10) (0,8)", "8 3 (0,0.5)", "9 22 (0,1) (0,6)"}},
        });
    }
    void nestedControlBlocks() { compareRecords(); }

    // An operator comes after the records of its operands and names their result variables.
    // Reporters which the program can't hold, and operators of the wrong shape, leave the slot
    // empty, which counts as 0 or false; the block around them stays.
    void calculations_data()
    {
        addColumns();
        // For (1 + 2) - (3 * 4) the sum goes to variable 1, the product to 2 and the difference to
        // 3. The repeat then counts variable 3 down itself, while a typed count such as 10 is
        // first put into a variable as 0 + 10. JSON true becomes 0 + 1, but the text "true" gives
        // 0. " 2.5 " is read as 2.5 and "x" as 0. An operand left out takes no variable: the
        // compass after readVariable still writes variable 1.
        addRows({
            {"(2 * 3) + 4", waitOn(R"(["+",[[["*",[["2","3"]]],"4"]]])"),
             {"1 21 (0,2) (0,3) (0,42) =1", "2 21 (1,1) (0,4) (0,43) =2", "3 3 (1,2)"}},
            {"4 + (2 * 3)", waitOn(R"(["+",[["4",["*",[["2","3"]]]]]])"),
             {"1 21 (0,2) (0,3) (0,42) =1", "2 21 (0,4) (1,1) (0,43) =2", "3 3 (1,2)"}},
            {"(1 + 2) - (3 * 4) as a repeat count",
             R"([["doRepeat",[[["-",[[["+",[["1","2"]]],["*",[["3","4"]]]]]]]],[]]])",
             {"1 21 (0,1) (0,2) (0,43) =1", "2 21 (0,3) (0,4) (0,42) =2", "3 21 (1,1) (1,2) (0,45) =3",
              "4 22 (1,3) (0,5) (0,7)", "5 21 (1,3) (0,1) (0,45) =3", "6 22 (0,1) (0,4)"}},
            {"not with its one argument", R"([["doIf",[[["not",[[["t5_touch:",[["1"]]]]]]]],[]]])",
             {"1 257 (0,1) =1", "2 21 (1,1) (0,0) (0,33) =2", "3 22 (1,2) (0,4) (0,4)"}},
            {"an operator of three operands leaves an empty slot", waitOn(R"(["+",[["1","2","3"]]])"), {"1 3"}},
            {"literal true", R"([["doIf",[[true]],[["t5_resetTime:",[[]]]]]])",
             {"1 21 (0,0) (0,1) (0,43) =1", "2 22 (1,1) (0,3) (0,4)", "3 261"}},
            {"an empty slot and the text true are false", R"([["doWaitUntil",[[false]]],["doWaitUntil",[["true"]]]])",
             {"1 21 (0,0) (0,0) (0,43) =1", "2 22 (1,1) (0,3) (0,1)", "3 21 (0,0) (0,0) (0,43) =2",
              "4 22 (1,2) (0,5) (0,3)"}},
            {"repeat 10", R"([["doRepeat",[["10"]],[]]])",
             {"1 21 (0,0) (0,10) (0,43) =1", "2 22 (1,1) (0,3) (0,5)", "3 21 (1,1) (0,1) (0,45) =1",
              "4 22 (0,1) (0,2)"}},
            {"text that is no number", waitOn(R"(["*",[[" 2.5 ","x"]]])"), {"1 21 (0,2.5) (0,0) (0,42) =1", "2 3 (1,1)"}},
            {"pick random leaves an empty slot", waitOn(R"(["randomFrom:to:",[["1","10"]]])"), {"1 3"}},
            {"a T9 reporter as a condition leaves it empty", R"([["doIf",[[["t9_flame:",[["自动"]]]]],[]]])",
             {"1 21 (0,0) (0,0) (0,43) =1", "2 22 (1,1) (0,3) (0,3)"}},
            {"a variable reporter leaves an empty slot", waitOn(R"(["readVariable","score"])"), {"1 3"}},
            {"an operand left out is an empty one", waitOn(R"(["*",[[["readVariable","score"],["t5_compass:",[[]]]]]])"),
             {"1 264 =1", "2 21 (0,0) (1,1) (0,42) =2", "3 3 (1,2)"}},
        });
    }
    void calculations() { compareRecords(); }

    void operatorCodes_data()
    {
        // The operator is a text column and its code an int column; operatorCodes fetches both by
        // these names.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("code");
        // "not" and "NOT" differ on purpose in the table: names are matched by case, and one that
        // is not known, such as "%", gives 0. The codes for +, * and "not" are the ones seen as
        // the third operand in the calculation records, for example (0,43).
        const std::pair<const char*, int> codes[] = {{"+", 43}, {"-", 45},  {"*", 42},   {"/", 47},  {">", 62},
                                                     {"<", 60}, {">=", 123}, {"<=", 121}, {"=", 122}, {"!=", 94},
                                                     {"&", 76}, {"|", 248},  {"not", 33}, {"NOT", 0}, {"%", 0}};
        for (const auto& row : codes)
            QTest::newRow(row.first) << QString::fromUtf8(row.first) << row.second;
    }
    void operatorCodes()
    {
        QFETCH(QString, op);
        QFETCH(int, code);
        // Asks the lookup directly, without a script, so a wrong code shows here apart from any
        // mistake in compiling operands.
        QCOMPARE(import::getCalcSymbol(op), code);
    }

    // Number slots and Scratch 2.0 files store typed numbers as JSON numbers.
    void numbersReadByValue()
    {
        // The numbers have to arrive as they are: -40 keeps its sign, 0.5 its fraction, and
        // 1234567 all its digits, which a conversion to text with six significant digits would
        // turn into 1.23457e+06. The port 2 and the picture 4 are numbers too, in slots that
        // elsewhere hold texts. The repeat owns variable 1, the touch reporter gets 2 and the
        // product 3; record 10 still counts down variable 1, and a finished loop leaves from 2 to
        // 12, the end record.
        QCOMPARE(nodeRecords(R"([["doRepeat",[[3]],[
                     ["wait:elapsed:from:",[[0.5]]],
                     ["t5_startMotor:",[["小电机","A","正转",-40]]],
                     ["t5_display-picture:",[[4]]],
                     ["wait:elapsed:from:",[[["t0_touch:",[[2]]]]]],
                     ["wait:elapsed:from:",[[["*",[[1234567,0.25]]]]]]]]])"),
                 QStringList({"1 21 (0,0) (0,3) (0,43) =1", "2 22 (1,1) (0,3) (0,12)", "3 3 (0,0.5)",
                              "4 250 (0,0) (0,0) (0,-40)", "5 253 (1,0) (0,4)", "6 187 (0,2) =2", "7 3 (1,2)",
                              "8 21 (0,1234567) (0,0.25) (0,42) =3", "9 3 (1,3)", "10 21 (1,1) (0,1) (0,45) =1",
                              "11 22 (0,1) (0,2)"}));
    }

    void stackFromTheEditor()
    {
        // Builds the stack from block objects and lets BlockIO write it, so the compiler is fed
        // the editor's own form of a script instead of JSON typed into the test.
        std::unique_ptr<Block> repeat(blockFromRow(QStringLiteral("doRepeat")));
        // Arguments are set as numbers in a QVariant, not as text; they show up below as (0,12)
        // and (0,2.5).
        repeat->setArg(0, 0, QVariant(12));
        Block* wait = blockFromRow(QStringLiteral("wait:elapsed:from:"));
        wait->setArg(0, 0, QVariant(2.5));
        repeat->insertBlockSub1(wait);
        // Attached below the wait, the motor block belongs to the loop's body too: its record 4
        // stands before the countdown at 5. Its arguments are not set here, so the speed 30 is
        // what the block came with.
        wait->insertBlock(blockFromRow(QStringLiteral("t5_startMotor:")));
        QJsonArray script;
        BlockIO::stackToArray(repeat.get(), script, g_currentFileVer);

        // Skips "AP" and the name record and takes six lines, leaving the end record out. That
        // record would be number 7, the place where the jump at 2 goes when the count is used up.
        QCOMPARE(compile(script).mid(2, 6),
                 QStringList({"1 21 (0,0) (0,12) (0,43) =1", "2 22 (1,1) (0,3) (0,7)", "3 3 (0,2.5)",
                              "4 250 (0,0) (0,0) (0,30)", "5 21 (1,1) (0,1) (0,45) =1", "6 22 (0,1) (0,2)"}));
    }

    // Every control, operator and robot block as the editor writes it is held by the program as
    // it stands: a command under the main hat, a C block holding a command, a reporter in a wait.
    void editorBlocksHeldWhole_data()
    {
        // The selector is the only column, because the expected result is the same for each row:
        // the script compiles and nothing is reported as left out.
        QTest::addColumn<QString>("selector");
        const char* const selectors[] = {
            "wait:elapsed:from:", "doRepeat", "doForever", "doIf", "doIfElse", "doWaitUntil", "doUntil",
            "+", "-", "*", "/", "<", "=", ">", "&", "|", "not",
            "t5_startMotor:", "t5_startSmallMotor:", "t5_startBigMotor:", "t5_closeDevice:", "t5_speaker:", "t5_led:",
            "t5_display-string:", "t5_display-picture:", "t5_micphone:", "t5_takephoto:", "t5_adject-compass:",
            "t5_resetTime:", "t5_supersonic-obstacle:", "t5_supersonic-distance:", "t5_touch:", "t5_color:",
            "t5_grayscale:", "t5_compass:", "t5_gyro:", "t5_systemTime:",
            "t0_startSmallMotor:", "t0_startAllSmallMotor:", "t0_closeMotor:", "t0_speaker:", "t0_supersonic-obstacle:",
            "t0_supersonic-distance:", "t0_touch:", "t0_color:", "t0_grayscale:"};
        // The selector serves as the row's name as well, so a failure names the block concerned.
        for (const char* selector : selectors)
            QTest::newRow(selector) << QString::fromUtf8(selector);
    }
    void editorBlocksHeldWhole()
    {
        QFETCH(QString, selector);
        // The main hat heads the stack and is written into the script along with the block below
        // it.
        std::unique_ptr<Block> main(blockFromRow(Specs::MAIN));
        Block* block = blockFromRow(selector);
        // A reporter standing where a command belongs would be named as left out, so it is put
        // into the time slot of a wait. From then on the wait is the block that goes under the
        // hat.
        if (block->m_isReporter) {
            Block* wait = blockFromRow(QStringLiteral("wait:elapsed:from:"));
            wait->setArg(0, 0, block);
            block = wait;
        }
        main->insertBlock(block);
        // Asked of the block placed under the hat, which for a reporter is the wait. The other
        // slots keep what blockFromRow gave them, so the conditions of if, until and wait-until
        // also have to compile as the editor first offers them.
        if (block->isCShaped())
            block->insertBlockSub1(blockFromRow(QStringLiteral("t5_resetTime:")));
        QJsonArray script;
        BlockIO::stackToArray(main.get(), script, g_currentFileVer);

        import::encodeBin compiler;
        // compile() works in memory and writes no file; what it could not hold is read from
        // leftOut() afterwards. A true result alone is not enough, since a script with omissions
        // also compiles as long as some block is left.
        QVERIFY(compiler.compile(script));
        QCOMPARE(compiler.leftOut().size(), 0);
    }

    // A handler that refuses a block after compiling some of it leaves nothing of the block in
    // the program: neither its records nor the variables it took.
    void refusedAfterCompiling()
    {
        import::encodeBin compiler;
        // Appends one record and uses up one variable number, the two things that have to be taken
        // back. The compiler is captured by reference, which holds because the handlers are stored
        // in that same compiler and it outlives each call.
        const auto halfCompile = [&compiler](import::encodeBin::NodeList& out) {
            out.append(import::encodeBin::createNode(262, 0, nullptr, nullptr, compiler.m_varIndex++));
        };
        // A command handler reports refusal by returning false, here only after the record has
        // been appended.
        compiler.m_funcHandle.insert(QStringLiteral("half:"),
                                     [halfCompile](const QJsonArray&, import::encodeBin::NodeList& out) {
                                         halfCompile(out);
                                         return false;
                                     });
        // A reporter handler returns the number of the variable with its result. Variables count
        // from 1, so 0 means that there is none and the slot counts as empty.
        compiler.m_funcCalcHandle.insert(QStringLiteral("halfReporter"),
                                         [halfCompile](const QJsonArray&, import::encodeBin::NodeList& out) {
                                             halfCompile(out);
                                             return 0;
                                         });
        // The refused command sits in an if and the refused reporter in a sum, so the jump target
        // of the if and the operand of the sum depend on the clean-up. The compass comes last and
        // shows lost variables: the if takes 1, the sum 2 and the compass 3, but with the two
        // numbers not given back the compass would write variable 5.
        const QJsonArray script = parseArray(R"([["main:",[[]]],["doIf",[[true]],[["half:",[[]]]]],
            ["wait:elapsed:from:",[[["+",[[["halfReporter",[[]]],"1"]]]]]],
            ["t5_display-string:",[[["t5_compass:",[[]]]]]]])");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.bin"));
        QVERIFY(compiler.compileDownload2(script, QStringLiteral("p"), path));
        // The same script with the refused parts already gone: an empty substack and an empty text
        // as first operand.
        const QByteArray without = programFile(parseArray(R"([["main:",[[]]],["doIf",[[true]],[]],
            ["wait:elapsed:from:",[[["+",[["","1"]]]]]],["t5_display-string:",[[["t5_compass:",[[]]]]]]])"));
        // The dumps are compared first because a difference there is readable; the bytes after it
        // also cover what a dump line does not show.
        QCOMPARE(programRecords(QuorinTest::fileContents(path)), programRecords(without));
        QCOMPARE(QuorinTest::fileContents(path), without);
    }

    // Every compile numbers the program's variables from 1, whatever the same compiler compiled
    // before: the second program is the one a fresh compiler makes of its script.
    void variablesNumberedFromOneInEveryCompile()
    {
        // The first script uses two variables, one for the product and one for the sum. If the
        // count went on, the second program would begin with "=3".
        const QJsonArray first = parseArray(waitOn(R"(["+",[[["*",[["2","3"]]],"4"]]])"));
        const QJsonArray second = parseArray(R"([["doRepeat",[[["-",[[["+",[["1","2"]]],["*",[["3","4"]]]]]]]],[]]])");
        const QByteArray fresh = programFile(second);
        // Makes sure that the reference is a real program starting at variable 1. Without this
        // check two empty results would compare equal.
        QVERIFY(programRecords(fresh).contains(QStringLiteral("1 21 (0,1) (0,2) (0,43) =1")));

        QTemporaryDir dir;
        const QString firstPath = dir.filePath(QStringLiteral("first.bin"));
        const QString secondPath = dir.filePath(QStringLiteral("p.bin"));
        import::encodeBin compiler;
        // Both compiles run on the same compiler object, one directly after the other; only the
        // second file is compared.
        QVERIFY(compiler.compileDownload2(first, QStringLiteral("p"), firstPath));
        QVERIFY(compiler.compileDownload2(second, QStringLiteral("p"), secondPath));
        QCOMPARE(programRecords(QuorinTest::fileContents(secondPath)), programRecords(fresh));
        QCOMPARE(QuorinTest::fileContents(secondPath), fresh);
    }

    // Each row pins how the menu texts and numbers of one block become operands. The menu texts
    // are Chinese and have to match character for character, while the records hold only their
    // numbers.
    void robotBlocks_data()
    {
        addColumns();
        // A T5 motor record holds port, direction and speed: port C with 反转 at -50 gives (0,2)
        // (0,1) (0,-50), and the motor's size does not appear. A reporter as port gives -1. The
        // records for several motors have one byte per port: 80 marks a typed speed, 81 a
        // variable, whose number then stands in the speed byte. Speeds are signed bytes: 30 is 1E,
        // -30 is 256 - 30 = E2, and 30.7 is cut to 1E. For a port given twice the later row
        // counts; an unknown port changes nothing. Zero operands at a record's end are not
        // printed, so 红 gives just "252".
        addRows({
            // T5 commands
            {"t5 motor on ports A and C", R"([["t5_startMotor:",[["小电机","A","正转","30"],["大电机","C","反转","-50"]]]])",
             {"1 250 (0,0) (0,0) (0,30)", "2 250 (0,2) (0,1) (0,-50)"}},
            {"t5 motor speed from a reporter", R"([["t5_startMotor:",[["小电机","B","正转",["t5_grayscale:",[["2"]]]]]]])",
             {"1 259 (0,2) =1", "2 250 (0,1) (0,0) (1,1)"}},
            {"t5 motor with a reporter in its port slot",
             R"([["t5_startMotor:",[["小电机",["t5_systemTime:",[[]]],"正转","30"]]]])", {"1 250 (0,-1) (0,0) (0,30)"}},
            {"t5 small motors A typed, C from a reporter", R"([["t5_startSmallMotor:",[["A","30"],["C",["t5_compass:",[[]]]]]]])",
             {"1 264 =1", "2 273 motors 80008100 speeds 1E000100"}},
            {"t5 big motors at -30 and 30.7", R"([["t5_startBigMotor:",[["B",-30],["D","30.7"]]]])",
             {"1 274 motors 00800080 speeds 00E2001E"}},
            {"t5 big motors: a port twice, a port the menu lacks", R"([["t5_startBigMotor:",[["A","10"],["Z","20"],["A","-1"]]]])",
             {"1 274 motors 80000000 speeds FF000000"}},
            {"t5 close", R"([["t5_closeDevice:",[["显示"]]]])", {"1 254 (0,3)"}},
            {"t5 speaker", R"([["t5_speaker:",[["动物","青蛙"]]]])", {"1 269 \"dongwu_p2\""}},
            {"t5 speaker, a sound the catalogue lacks", R"([["t5_speaker:",[["动物","狮子"]]]])", {"1 269 \"dazhaohu_e0\""}},
            {"t5 led", R"([["t5_led:",[["蓝"]]]])", {"1 252 (0,2)"}},
            {"t5 display text", R"([["t5_display-string:",[["hello"]]]])", {"1 253 \"hello\""}},
            {"t5 display a reporter", R"([["t5_display-string:",[[["t5_systemTime:",[[]]]]]]])",
             {"1 262 =1", "2 253 (2,0) (1,1)"}},
            {"t5 display a reporter left out: empty text", R"([["t5_display-string:",[[["randomFrom:to:",[["1","5"]]]]]]])",
             {"1 253 \"\""}},
            {"t5 display photo", R"([["t5_display-picture:",[["4"]]]])", {"1 253 (1,0) (0,4)"}},
            {"t5 microphone", R"([["t5_micphone:",[["3","5"]]]])", {"1 266 (0,3) (0,5)"}},
            {"t5 microphone seconds from a reporter", R"([["t5_micphone:",[["0",["+",[["1","2"]]]]]]])",
             {"1 21 (0,1) (0,2) (0,43) =1", "2 266 (0,0) (1,1)"}},
            {"t5 photo", R"([["t5_takephoto:",[["7"]]]])", {"1 260 (0,7)"}},
            {"t5 compass calibration", R"([["t5_adject-compass:",[[]]]])", {"1 263"}},
            {"t5 reset time", R"([["t5_resetTime:",[[]]]])", {"1 261"}},
            // T5 reporters
            {"t5 obstacle, automatic port", waitOn(R"(["t5_supersonic-obstacle:",[["自动"]]])"), {"1 255 =1", "2 3 (1,1)"}},
            {"t5 distance on port 3", waitOn(R"(["t5_supersonic-distance:",[["3"]]])"), {"1 256 (0,3) =1", "2 3 (1,1)"}},
            {"t5 distance with a reporter in its port slot", waitOn(R"(["t5_supersonic-distance:",[[["t5_compass:",[[]]]]]])"),
             {"1 256 =1", "2 3 (1,1)"}},
            {"t5 touch on port 3a", waitOn(R"(["t5_touch:",[["3a"]]])"), {"1 257 (0,3) =1", "2 3 (1,1)"}},
            {"t5 colour", waitOn(R"(["t5_color:",[["绿"]]])"), {"1 258 (0,2) =1", "2 3 (1,1)"}},
            {"t5 grayscale on port ' 7'", waitOn(R"(["t5_grayscale:",[[" 7"]]])"), {"1 259 (0,7) =1", "2 3 (1,1)"}},
            {"t5 system time", waitOn(R"(["t5_systemTime:",[[]]])"), {"1 262 =1", "2 3 (1,1)"}},
            {"t5 compass", waitOn(R"(["t5_compass:",[[]]])"), {"1 264 =1", "2 3 (1,1)"}},
            {"t5 gyro", waitOn(R"(["t5_gyro:",[["左倾"]]])"), {"1 265 (0,2) =1", "2 3 (1,1)"}},
            // T0 commands
            {"t0 motor", R"([["t0_startSmallMotor:",[["B","反转","40"]]]])", {"1 180 (0,1) (0,1) (0,40)"}},
            {"t0 all motors, B from a reporter", R"([["t0_startAllSmallMotor:",[["A","20"],["B",["t0_grayscale:",[["1"]]]]]]])",
             {"1 189 (0,1) =1", "2 198 motors 80810000 speeds 14010000"}},
            {"t0 all motors: C is no T0 port", R"([["t0_startAllSmallMotor:",[["C","20"]]]])",
             {"1 198 motors 00000000 speeds 00000000"}},
            {"t0 close motor", R"([["t0_closeMotor:",[[]]]])", {"1 184"}},
            {"t0 speaker", R"([["t0_speaker:",[["动物","羊"]]]])", {"1 197 \"dongwu_p3\""}},
            {"t0 speaker, a sound its table lacks", R"([["t0_speaker:",[["动物","海豹"]]]])", {"1 197 \"\""}},
            // T0 reporters
            {"t0 obstacle, automatic port", waitOn(R"(["t0_supersonic-obstacle:",[["自动"]]])"), {"1 185 =1", "2 3 (1,1)"}},
            {"t0 distance on port 3", waitOn(R"(["t0_supersonic-distance:",[["3"]]])"), {"1 186 (0,3) =1", "2 3 (1,1)"}},
            {"t0 touch on port 3a", waitOn(R"(["t0_touch:",[["3a"]]])"), {"1 187 =1", "2 3 (1,1)"}},
            {"t0 colour", waitOn(R"(["t0_color:",[["白"]]])"), {"1 188 (0,4) =1", "2 3 (1,1)"}},
            {"t0 grayscale on port 4", waitOn(R"(["t0_grayscale:",[[4]]])"), {"1 189 (0,4) =1", "2 3 (1,1)"}},
        });
    }
    void robotBlocks() { compareRecords(); }

    // A block of the wrong shape is dropped whole and compiling goes on behind it. Most rows end
    // with a good block whose record must be number 1: any record left over from the dropped block
    // would push it to 2.
    void wrongShapes_data()
    {
        addColumns();
        // The until without a substack is the one kept here: 2 goes to 4, the end, when its
        // condition holds, otherwise to 3, which jumps back to 1. In the row with four motors the
        // compass of the first motor row would already have given a record and a variable when the
        // second row turns out too short; both have to go with the block.
        addRows({
            {"if-else without its second substack",
             R"([["doIfElse",[[true]],[["t5_led:",[["红"]]]]],["t5_resetTime:",[[]]]])", {"1 261"}},
            {"if with two arguments", R"([["doIf",[[true,true]],[["t5_resetTime:",[[]]]]],["t5_adject-compass:",[[]]]])",
             {"1 263"}},
            {"repeat without its substack", R"([["doRepeat",[["3"]]],["t5_resetTime:",[[]]]])", {"1 261"}},
            {"forever with a fourth element", R"([["doForever",[[]],[],[]],["t5_resetTime:",[[]]]])", {"1 261"}},
            {"wait with two groups", R"([["wait:elapsed:from:",[["1"],["2"]]],["t5_resetTime:",[[]]]])", {"1 261"}},
            {"until without its substack is an empty loop", R"([["doUntil",[[true]]]])",
             {"1 21 (0,0) (0,1) (0,43) =1", "2 22 (1,1) (0,4) (0,3)", "3 22 (0,1) (0,1)"}},
            {"motor: a row of the wrong size leaves the rows before it out too",
             R"([["t5_startMotor:",[["小电机","A","正转","30"],["B","正转","30"],["小电机","C","正转","30"]]],["t5_resetTime:",[[]]]])",
             {"1 261"}},
            {"four motors: a row of the wrong size leaves the reporter of a row before it out too",
             R"([["t5_startSmallMotor:",[["A",["t5_compass:",[[]]]],["B"]]],["t5_resetTime:",[[]]]])",
             {"1 261"}},
            {"four motors without rows", R"([["t5_startSmallMotor:",[]],["t5_resetTime:",[[]]]])", {"1 261"}},
            {"robot command with a third element", R"([["t5_led:",[["红"]],[]],["t5_resetTime:",[[]]]])", {"1 261"}},
            {"robot reporter of the wrong shape leaves an empty slot", waitOn(R"(["t5_touch:",[["1","2"]]])"), {"1 3"}},
            {"a T9 block between two T5 blocks", R"([["t5_led:",[["红"]]],["t9_led:",[["绿"]]],["t5_led:",[["蓝"]]]])",
             {"1 252", "2 252 (0,2)"}},
            {"a reporter and a text where blocks stand", R"([["+",[["1","2"]]],"text",["t5_resetTime:",[[]]]])",
             {"1 261"}},
        });
    }
    void wrongShapes() { compareRecords(); }

    // What the program leaves out of the script, or does not hold as it stands, each named by
    // its place (the indexes down the script's arrays) and selector; nothing inside a block that is
    // named itself.
    void leftOut_data()
    {
        // The expected texts have the form "path selector", with the path's steps joined by dots,
        // as leftOut() builds them.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("named");
        // Puts a main hat in front of the body, so the first block of a row's script has index 1
        // and index 0 is the hat.
        const auto row = [](const char* name, const QString& body, const QStringList& named) {
            QTest::newRow(name) << QStringLiteral(R"([["main:",[[]]],%1])").arg(body) << named;
        };
        // Control blocks, operators and reporters inside one another, all of them held: the list
        // stays empty at every depth.
        row("whole T5 script",
            R"(["doForever",[[]],[
                   ["doIf",[[["<",[[["t5_supersonic-distance:",[["3"]]],"20"]]]]],[["t5_led:",[["红"]]]]],
                   ["t5_startMotor:",[["小电机","A","正转",["*",[[["t5_compass:",[[]]],"2"]]]]]],
                   ["t5_display-string:",[[["t5_systemTime:",[[]]]]]],
                   ["doRepeat",[["3"]],[["t5_speaker:",[["动物","狗叫"]]],["wait:elapsed:from:",[["1"]]]]],
                   ["doUntil",[[["not",[[["t5_touch:",[["1"]]]]]]]],[["t5_startSmallMotor:",[["A","30"]]]]]]])",
            {});
        row("whole T0 script",
            R"(["doWaitUntil",[[["t0_touch:",[["2"]]]]]],["t0_startSmallMotor:",[["A","正转",["t0_grayscale:",[["1"]]]]]],
               ["t0_speaker:",[["动物","狗叫"]]],["t0_startAllSmallMotor:",[["A","30"],["B","-30"]]],["t0_closeMotor:",[[]]])",
            {});
        // The indexes are those of the script as given, not of what is left: forward: is 2
        // although block 1 is already out. The LED block at 4 is held.
        row("Scratch commands", R"(["say:",[["Hello!"]]],["forward:",[[10]]],["turnRight:",[[15]]],["t5_led:",[["红"]]])",
            {"1 say:", "2 forward:", "3 turnRight:"});
        // Read from the left: block 1, its element 2, the substack, there block 0, then its
        // arguments, group 0, index 0. Only the reporter is named; the if around it stays, with an
        // empty condition.
        row("a Scratch reporter as a condition",
            R"(["doForever",[[]],[["doIf",[[["touchingColor:",[[-16711936]]]]],[["t5_led:",[["红"]]]]]]])",
            {"1.2.0.1.0.0 touchingColor:"});
        // In 2.1.1.3.1.0.0 the motor is block 2, its second row is group 1 and the speed is index
        // 3; the last 1.0.0 is the first operand of the sum. Motor and sum both stay in the
        // program.
        row("pick random in slots",
            R"(["wait:elapsed:from:",[[["randomFrom:to:",[["1","10"]]]]]],
               ["t5_startMotor:",[["小电机","A","正转","30"],["小电机","B","正转",["+",[[["randomFrom:to:",[["1","5"]]],"1"]]]]]])",
            {"1.1.0.0 randomFrom:to:", "2.1.1.3.1.0.0 randomFrom:to:"});
        row("T9 blocks", R"(["t9_led:",[["红"]]],["doIf",[[["t9_touch:",[["1"]]]]],[["t5_led:",[["红"]]]]])",
            {"1 t9_led:", "2.1.0.0 t9_touch:"});
        row("variable, list and procedure blocks",
            R"(["setVar:to:",[["x","1"]]],["doIf",[[["=",[[["readVariable","x"],"1"]]]]],[]],
               ["append:toList:",[["a","list"]]],["call","jump"])",
            {"1 setVar:to:", "2.1.0.0.1.0.0 readVariable", "3 append:toList:", "4 call"});
        // The say: in the first block would be named if it stood alone, but its block is already
        // out. The last forever has two good elements and fails only because its argument group is
        // not empty.
        row("control blocks of the wrong shape, their insides not named",
            R"(["doIfElse",[[true]],[["say:",[["hi"]]]]],["doRepeat",[["3"],["4"]],[]],["doForever",[[]],[["t5_led:",[["红"]]]],[]],
               ["doForever",[["3"]],[["t5_led:",[["红"]]]]])",
            {"1 doIfElse", "2 doRepeat", "3 doForever", "4 doForever"});
        row("a robot block of the wrong shape", R"(["t5_startMotor:",[["小电机","A","正转","30"],["B"]]])",
            {"1 t5_startMotor:"});
        // These slots take a menu text or a typed number, so a reporter there has no value to
        // offer. It is named and its slot is read as empty, while the block holding it stays, even
        // when that block is a reporter itself, as t5_color: is.
        row("reporters in slots read as text",
            R"(["t5_display-picture:",[[["t5_compass:",[[]]]]]],["t5_led:",[[["+",[["1","1"]]]]]],
               ["wait:elapsed:from:",[[["t5_color:",[[["t5_gyro:",[["X"]]]]]]]]])",
            {"1.1.0.0 t5_compass:", "2.1.0.0 +", "3.1.0.0.1.0.0 t5_gyro:"});
        // The text at the end is no block, so it is skipped without being named.
        row("reporters where commands stand", R"(["t5_touch:",[["1"]]],["+",[["1","2"]]],"text")",
            {"1 t5_touch:", "2 +"});
        // Naming the outermost block covers what is in it: neither the random number nor the
        // reporter inside that is listed. The forever is held, so its think: gets an entry of its
        // own.
        row("inside a block named, nothing more",
            R"(["say:",[[["randomFrom:to:",[["1",["touchingColor:",[[0]]]]]]]]],["doForever",[[]],[["think:",[["hm"]]]]])",
            {"1 say:", "2.2.0 think:"});
        // Three operands in one group and two groups of one operand each are both refused; an
        // operator's two operands have to stand in the first group.
        row("an operator of another shape",
            R"(["wait:elapsed:from:",[[["+",[["1","2","3"]]]]]],["wait:elapsed:from:",[[["-",[["1"],["2"]]]]]])",
            {"1.1.0.0 +", "2.1.0.0 -"});
        // A third element is accepted when it is an empty array or null, as in the last two waits.
        // Blocks in it, or a fourth element of whatever content, make the operator count as left
        // out.
        row("operators holding blocks or a fourth element; an empty third one is held",
            R"(["wait:elapsed:from:",[[["+",[["1","2"]],[["t5_led:",[["红"]]]]]]]],["wait:elapsed:from:",[[["-",[["1","2"]],[],[]]]]],
               ["doWaitUntil",[[["<",[["1","2"]],[],[["t5_led:",[["红"]]]],null]]]],
               ["wait:elapsed:from:",[[["*",[["1","2"]],[]]]]],["wait:elapsed:from:",[[["/",[["1","2"]],null]]]])",
            {"1.1.0.0 +", "2.1.0.0 -", "3.1.0.0 <"});
        // "not" takes exactly one operand and the others here two. An empty slot is different from
        // a missing one: the first is an empty text in the group and is held, the second changes
        // the group's size.
        row("operators of the wrong arity",
            R"(["doIf",[[["not",[[true,true]]]]],[]],["wait:elapsed:from:",[[["-",[["1"]]]]]],
               ["doWaitUntil",[[["&",[[true]]]]]],["doWaitUntil",[[["not",[[]]]]]])",
            {"1.1.0.0 not", "2.1.0.0 -", "3.1.0.0 &", "4.1.0.0 not"});
        // Held are blocks 4, 5 and 8: a null substack counts as empty, and an until may come
        // without one. A text or a number as substack is refused, as are a second substack on an
        // until and one on a wait-until.
        row("control blocks of other substacks; a null one is empty, an until may have none",
            R"(["doUntil",[[true]],[["say:",[["hi"]]]],[["t5_led:",[["红"]]]]],["doWaitUntil",[[true]],[["t5_led:",[["红"]]]]],
               ["doIf",[[true]],"x"],["doIf",[[true]],null],["doUntil",[[false]]],["doIfElse",[[true]],[],7],
               ["doRepeat",[["3"]],"x"],["doRepeat",[["3"]],null],["doUntil",[[true]],5])",
            {"1 doUntil", "2 doWaitUntil", "3 doIf", "6 doIfElse", "7 doRepeat", "9 doUntil"});
        row("robot blocks without argument rows",
            R"(["t5_startMotor:",[]],["t5_startSmallMotor:",[]],["t5_led:",[]],["t5_led:","红"],["t0_startAllSmallMotor:",[]])",
            {"1 t5_startMotor:", "2 t5_startSmallMotor:", "3 t5_led:", "4 t5_led:", "5 t0_startAllSmallMotor:"});
        // Block 4 is not in the list: a further empty group brings no argument and is accepted. A
        // group with something in it, a text in place of the groups, or a third element on the
        // block is not.
        row("robot blocks without arguments given some",
            R"(["t5_resetTime:",[["1"]]],["t5_adject-compass:",[[]],[]],["t0_closeMotor:","x"],["t0_closeMotor:",[[],[]]],
               ["wait:elapsed:from:",[[["t5_systemTime:",[["1"]]]]]],["wait:elapsed:from:",[[["t5_compass:",[[]],[]]]]])",
            {"1 t5_resetTime:", "2 t5_adject-compass:", "3 t0_closeMotor:", "5.1.0.0 t5_systemTime:",
             "6.1.0.0 t5_compass:"});
        // A hat holds no stack: one read with a stack keeps it where the canvas does not show it.
        row("main hats holding a stack or arguments, in the script or inside an if",
            R"(["main:",[[]],[["t5_led:",[["红"]]]]],["doIf",[[true]],[["main:",[[]],[["say:",[["hi"]]]]]]],["main:",[["x"]]])",
            {"1 main:", "2.2.0 main:", "3 main:"});
        // The hat added in front is the first, so each of these is a further one. Only the hat is
        // named; the LED blocks beside it stay in the program.
        row("a second main hat: at the top, inside a forever, inside an if",
            R"(["main:",[[]]],["t5_led:",[["红"]]],["doForever",[[]],[["t5_led:",[["红"]]],["main:",[[]]]]],
               ["doIf",[[true]],[["main:",[[]]],["t5_led:",[["红"]]]]])",
            {"1 main:", "3.2.1 main:", "4.2.0 main:"});
        // Without them the script is empty: refused as an empty script is. A text or an empty
        // array is no block.
        QTest::newRow("every block named: a main hat holding a stack, a Scratch block")
            << R"([["main:",[[]],[["t5_led:",[["红"]]]]],["say:",[["hi"]]],"text",[]])"
            << QStringList{"0 main:", "1 say:"};
        // Named with an empty selector, as the canvas reads them; an empty array or a text is no block.
        row("blocks whose name is no text: wrapped in another array, or a number",
            R"([["t5_led:",[["红"]]]],[5,[["1"]]],["wait:elapsed:from:",[[[["t5_compass:",[[]]]]]]],
               ["wait:elapsed:from:",[[[7,[["1","2"]]]]]],["t5_display-picture:",[[[true,[[]]]]]],
               ["doIf",[[true]],[[["t5_resetTime:",[[]]]],"text",[],[null]]])",
            {"1 \"\"", "2 \"\"", "3.1.0.0 \"\"", "4.1.0.0 \"\"", "5.1.0.0 \"\"", "6.2.0 \"\"", "6.2.3 \"\""});
        // The reporter in the port slot of the first row would be named by itself, but the second
        // row makes the whole motor block fail, and then only that block is listed. The time shown
        // by the next block must also get the variable it would have without the motor.
        row("a robot block with a wrong later row, reporters in an earlier one",
            R"(["t5_startMotor:",[["小电机",["t5_systemTime:",[[]]],"正转",["t5_compass:",[[]]]],["B"]]],
               ["t5_display-string:",[[["t5_systemTime:",[[]]]]]])",
            {"1 t5_startMotor:"});
        row("a robot reporter of the wrong shape", R"(["doWaitUntil",[[["t5_touch:",[["1","2"]]]]]])",
            {"1.1.0.0 t5_touch:"});
        // Each reporter is left out from another kind of place, and the block around it is held:
        // the display shows an empty text, the repeat counts from 0 and the product has 0 as its
        // first operand.
        row("named reporters as a text, a count and an operand",
            R"(["t5_display-string:",[[["randomFrom:to:",[["1","5"]]]]]],
               ["doRepeat",[[["t9_flame:",[["自动"]]]]],[["t5_led:",[["红"]]]]],
               ["wait:elapsed:from:",[[["*",[[["readVariable","x"],["t5_compass:",[[]]]]]]]]])",
            {"1.1.0.0 randomFrom:to:", "2.1.0.0 t9_flame:", "3.1.0.0.1.0.0 readVariable"});
        // The speed is compiled as a value before the port is found read as text.
        row("named in script order, not in the order compiled",
            R"(["t5_startMotor:",[["小电机",["t5_systemTime:",[[]]],"正转",["randomFrom:to:",[["1","5"]]]]]])",
            {"1.1.0.1 t5_systemTime:", "1.1.0.3 randomFrom:to:"});
    }
    void leftOut()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, named);
        const QJsonArray blocks = parseArray(script);
        import::encodeBin compiler;
        // False when no block is left to compile. The steps below are the same in both cases and
        // use this as the expected result.
        const bool holdsBlock = compiler.compile(blocks);
        // Taken right after compile(), before write() is called on the same compiler.
        const QList<import::encodeBin::Omission> omissions = compiler.leftOut();
        QStringList found;
        // Turns each omission into the text used in the table: path 1, 2, 0 with think: becomes
        // "1.2.0 think:". An empty selector is shown as a pair of quotes so that the entry stays
        // visible.
        for (const import::encodeBin::Omission& omission : omissions) {
            QStringList steps;
            for (int step : omission.path)
                steps << QString::number(step);
            const QString selector = omission.selector.isEmpty() ? QStringLiteral("\"\"") : omission.selector;
            found << steps.join(QLatin1Char('.')) + QLatin1Char(' ') + selector;
        }
        QCOMPARE(found, named);

        // The program found is that of the script without the blocks named, a script of which none
        // is; where that script is empty, both are refused alike.
        const QJsonArray rest = withoutNamed(blocks, omissions);
        import::encodeBin restCompiler;
        // Taking the named blocks out must change nothing: the rest compiles or is refused just as
        // the whole script was, and now has nothing to name. An omission the list failed to report
        // would show up here.
        QCOMPARE(restCompiler.compile(rest), holdsBlock);
        QVERIFY(restCompiler.leftOut().isEmpty());
        QCOMPARE(compiler.errorString(), restCompiler.errorString());
        QTemporaryDir dir;
        const QString asked = dir.filePath(QStringLiteral("asked.bin"));
        const QString restPath = dir.filePath(QStringLiteral("rest.bin"));
        const QString fresh = dir.filePath(QStringLiteral("fresh.bin"));
        // An empty program is refused three times below: by the two calls of write() and by
        // compileDownload2(). Each logs one warning, and each ignoreMessage covers one; Qt Test
        // also fails the test if an announced message does not come.
        if (!holdsBlock) {
            QCOMPARE(compiler.errorString(), import::encodeBin::tr("没有可下载的程序"));
            for (int i = 0; i < 3; ++i)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^compileDownload2: ")));
        }
        // write() stores what the last compile() on this object produced. The name is "p" in each
        // case although the files are named differently; a name taken from the path would make the
        // bytes differ.
        QCOMPARE(compiler.write(QStringLiteral("p"), asked), holdsBlock);
        QCOMPARE(restCompiler.write(QStringLiteral("p"), restPath), holdsBlock);
        QCOMPARE(compiler.errorString(), restCompiler.errorString());
        QCOMPARE(programRecords(QuorinTest::fileContents(asked)), programRecords(QuorinTest::fileContents(restPath)));
        QCOMPARE(QuorinTest::fileContents(asked), QuorinTest::fileContents(restPath));

        // Compiled in one go, the script gives the same program as the one the question was asked
        // about.
        import::encodeBin other;
        // A new compiler does both steps in one call, so nothing kept from the calls above can
        // help it to the same bytes.
        QCOMPARE(other.compileDownload2(blocks, QStringLiteral("p"), fresh), holdsBlock);
        QCOMPARE(QuorinTest::fileContents(fresh), QuorinTest::fileContents(asked));
        // Either the three files written above are there and nothing else, or, for a refused
        // script, the folder is still empty.
        QCOMPARE(contents(dir.path()).size(), holdsBlock ? 3 : 0);
    }

    // The rule is about the whole name: "." and ".." are refused, and so is any name with a slash
    // or backslash, but two dots inside a longer name are fine.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("up and out") << "../escape" << false;
        QTest::newRow("dots inside a name") << "v1..2" << true;
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QTemporaryDir root;
        // The target folder lies one level below the root that is searched afterwards, so
        // "../escape" would end up as escape.bin beside "temp" and be found.
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("temp")));
        // The path as the download builds it from the name.
        const QString path = root.path() + QStringLiteral("/temp/") + name + QStringLiteral(".bin");

        import::encodeBin compiler;
        if (!written)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^compileDownload2: ")));
        QCOMPARE(compiler.compileDownload2(parseArray(R"([["main:",[[]]],["t5_resetTime:",[[]]]])"), name, path), written);
        if (written) {
            // The listing covers the whole root, so it proves both that the file is in its place
            // and that no other file was left behind.
            QCOMPARE(contents(root.path()), QStringList({"temp", "temp/v1..2.bin"}));
            QVERIFY(compiler.errorString().isEmpty());
        } else {
            // Only the folder made by the test may remain. The message is compared too, since
            // "a/b" would fail in any case for want of a folder "a"; the text shows that the name
            // was the reason.
            QCOMPARE(contents(root.path()), QStringList({"temp"}));
            QCOMPARE(compiler.errorString(), import::encodeBin::tr("程序名不能包含“/”或“\\”，也不能是“.”或“..”"));
        }
    }

    void nothingWrittenOnFailure_data()
    {
        // The row holds only a keyword; the test below sets up the script, the path or the disk
        // for it.
        QTest::addColumn<QString>("failure");
        QTest::newRow("empty script") << "empty";
        QTest::newRow("missing folder") << "folder";
        QTest::newRow("disk full") << "full";
        QTest::newRow("too many records") << "large";
    }
    void nothingWrittenOnFailure()
    {
        QFETCH(QString, failure);
        QTemporaryDir root;
        QString path = root.filePath(QStringLiteral("p.bin"));
        // A script that would compile, used as it is for the folder and disk cases. It gives five
        // nodes: two to set and test the counter, the reset, and two to count down and jump back.
        QJsonArray script = parseArray(R"([["main:",[[]]],["doRepeat",[["3"]],[["t5_resetTime:",[[]]]]]])");
        std::unique_ptr<QuorinTest::FileSizeLimit> limit;
        QString expected;
        if (failure == QLatin1String("empty")) {
            script = QJsonArray();
            expected = import::encodeBin::tr("没有可下载的程序");
        } else if (failure == QLatin1String("folder")) {
            // No text is expected for this case, so below it is only checked that there is some
            // message.
            path = root.filePath(QStringLiteral("missing/p.bin"));
        } else if (failure == QLatin1String("full")) {
            // Files may grow to 100 bytes at most, so the write breaks off with EFBIG after the
            // compile itself has succeeded. The limit lasts as long as this object.
            limit = std::make_unique<QuorinTest::FileSizeLimit>(100);
            expected = import::encodeBin::tr("程序文件写入失败：%1").arg(QuorinTest::errorText("p.bin", EFBIG));
        } else {
            const QJsonArray wait = parseArray(R"(["wait:elapsed:from:",[["1"]]])");
            // The loop runs to MaxNodeRecords inclusive and so adds one wait more than the limit.
            // With the five nodes of the script above, the message has to give MaxNodeRecords + 6.
            for (int i = 0; i <= import::BinWriter::MaxNodeRecords; ++i)
                script.append(wait);
            expected = import::encodeBin::tr("程序太大：%1 条指令，最多 %2 条")
                           .arg(import::BinWriter::MaxNodeRecords + 6)
                           .arg(import::BinWriter::MaxNodeRecords);
        }

        import::encodeBin compiler;
        // The warning has to come in each of the four cases; if one fails silently, Qt Test
        // reports the missing message as an error.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^compileDownload2: ")));
        const bool written = compiler.compileDownload2(script, QStringLiteral("p"), path);
        // Lifted directly after the compile, before the first check that could leave the function,
        // so the limit covers nothing but the write under test.
        limit.reset();
        QVERIFY(!written);
        QVERIFY(!compiler.errorString().isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(compiler.errorString(), expected);
        // Hidden files are listed too, so a half-written or temporary file would be found. In the
        // folder case this also shows that the missing folder was not created.
        QCOMPARE(contents(root.path()), QStringList());
    }
};

// The test class has Q_OBJECT and is declared in a .cpp file, so the moc output has to be included
// here at the end, after the class; without it the program does not link.
QUORIN_TEST_MAIN(TestCompiler)
#include "tst_compiler.moc"
