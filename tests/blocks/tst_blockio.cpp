/*
 * Checks how stacks of blocks are read from the JSON arrays of project files and written back. A
 * typical test reads an array with BlockIO::arrayToStack under a file version and a stage flag,
 * inspects the blocks, writes them with BlockIO::stackToArray and compares compact JSON, often
 * reading the result once more to show that it is stable. In the flat form values follow the
 * selector directly; in the nested form they sit in an array of argument rows. A block that cannot
 * hold all it was read from carries its source in m_originalArray and writes from that until it is
 * changed. The block tables from initTestCase must exist before the tests run.
 */
#include "CanvasFixture.h"
#include "SampleProject.h"
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "scene/QGraphicsTextField.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"
#include "blocks/BlockIO.h"
#include "project/ZipIO.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

using QuorinTest::blockFromRow;
using QuorinTest::parseArray;

namespace {

// Compact text has no spaces or line breaks, so it can be compared with the one-line JSON literals
// in the data tables, and a failed comparison prints readable JSON.
QString compact(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Writes the block and those below it in the current file version, whatever version they were read
// from. The expected arrays are therefore in this program's own form, except where a block writes
// its kept source.
QJsonArray write(Block* top)
{
    QJsonArray array;
    BlockIO::stackToArray(top, array, g_currentFileVer);
    return array;
}

// Reads a stack array and writes it again.
QJsonArray roundTrip(QJsonArray stack, int version, bool stage = false)
{
    // The version applies to the reading only. The array is a by-value parameter, so the caller's
    // array stays as it was whatever the reader does with its own.
    std::unique_ptr<Block> top(BlockIO::arrayToStack(stack, version, stage));
    return write(top.get());
}


// Slot values of a block's first argument row, as JSON.
QString firstRowValues(Block* block)
{
    // A slot without a value gives JSON null, and a block without argument rows gives [], just as
    // a row without slots does. A slot taken by a reporter gives a marker instead of the
    // reporter's content.
    QJsonArray values;
    if (!block->m_argGroups.isEmpty()) {
        for (QGraphicsItem* item : qAsConst(block->m_argGroups.first()->m_args)) {
            if (BlockArg* slot = asBlockArg(item))
                values.append(QJsonValue::fromVariant(slot->m_value));
            else
                values.append(QStringLiteral("<reporter>"));
        }
    }
    return compact(values);
}

// What a block and the blocks in it show: labels as their text, slots as [their text], reporters
// in parentheses, argument rows apart, then each substack in braces.
QString shown(Block* block)
{
    // The text is built by recursion: a reporter in a slot and the blocks of a substack go through
    // this same function. Blocks below the given block are not followed, so for a stack of several
    // blocks only the top one is described.
    QStringList rows;
    QList<ArgGroup*> groups{block->m_labelGroup};
    groups += block->m_argGroups;
    for (ArgGroup* group : qAsConst(groups)) {
        // The label group is put in the list unchecked, so a block without one brings a null
        // pointer here.
        if (!group)
            continue;
        QStringList row;
        for (const RowPart& part : qAsConst(group->m_items)) {
            if (BlockArg* slot = asBlockArg(part.item()))
                row.append(QStringLiteral("[%1]").arg(slot->shownText()));
            else if (Block* reporter = asBlock(part.item()))
                row.append(QStringLiteral("(%1)").arg(shown(reporter)));
            else if (part.isLabel())
                row.append(part.text());
        }
        rows.append(row.join(QLatin1Char(' ')));
    }
    // The selector comes first, so two blocks with the same words but different operations give
    // different texts.
    QString text = block->m_op + QLatin1Char(' ') + rows.join(QStringLiteral(" | "));
    for (Block* substack : {block->m_subStack1, block->m_subStack2}) {
        QStringList blocks;
        for (Block* inner = substack; inner; inner = inner->m_nextBlock)
            blocks.append(shown(inner));
        // A missing substack adds no braces at all, which also means that an empty first mouth
        // with a filled second one looks like a filled first mouth.
        if (substack)
            text += QStringLiteral(" {%1}").arg(blocks.join(QStringLiteral("; ")));
    }
    return text;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a test once for each
// row that its _data function adds. A failed QCOMPARE or QVERIFY leaves the current function at
// once, so the lines after it may rely on what it checked.
class TestBlockIO : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Kept in a member and not in a local variable, so that the tables outlive this function
        // and are there for the tests and for the _data functions that call Specs::getSpec.
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        // Adding or removing a special or old command handler changes one of these two counts,
        // which must then be changed here along with it.
        QCOMPARE(BlockIO::m_specialCmdHandle.size(), 9);
        QCOMPARE(BlockIO::m_oldCmdHandle.size(), 7);
    }

    void nestedForm_data()
    {
        // This column is a key, not data to parse: the test body picks the code that builds the
        // stack by it. A new row with a new key needs its own branch there, because an unknown key
        // falls into the last one.
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("json");

        // A block is written as its selector, an array of argument rows, then one array for each
        // mouth. Here [["10"]] is one row with one value and [["wait:elapsed:from:",[["1"]]]] is
        // the mouth with one block. The test sets neither 10 nor 1; both come with the blocks that
        // blockFromRow makes.
        QTest::newRow("loop around a wait")
            << "loop" << R"([["doRepeat",[["10"]],[["wait:elapsed:from:",[["1"]]]]]])";
        // A block without values still writes one empty row, [[]], and an empty mouth is written
        // as []. The two must stay apart, since the place in the array tells rows from mouths.
        QTest::newRow("empty forever") << "forever" << R"([["doForever",[[]],[]]])";
        // The second mouth is empty but still written, so an if-else has four elements whether or
        // not its mouths are filled.
        QTest::newRow("if-else") << "ifElse" << R"([["doIfElse",[[false]],[["wait:elapsed:from:",[["1"]]]],[]]])";
        // A reporter stands in the row as an array of the same form as a block. The text "2" and
        // the number 3 must keep their JSON types.
        QTest::newRow("reporter in a slot") << "reporter" << R"([["wait:elapsed:from:",[[["+",[["2",3]]]]]]])";
        QTest::newRow("two argument rows")
            << "rows" << R"([["t5_startSmallMotor:",[["A","30"],["C","-50"]]],["t5_closeDevice:",[["电机"]]]])";
        // Variables and parameters are written without argument rows: the name follows the
        // selector directly, and a parameter adds its type letter.
        QTest::newRow("variable, list, parameter")
            << "data" << R"([["wait:elapsed:from:",[[["readVariable","score"]]]],["doIf",[[["getParam","ok","b"]]],[]]])";
    }
    void nestedForm()
    {
        QFETCH(QString, stack);
        QFETCH(QString, json);

        std::unique_ptr<Block> top;
        if (stack == QLatin1String("loop")) {
            top.reset(blockFromRow(QStringLiteral("doRepeat")));
            top->insertBlockSub1(blockFromRow(QStringLiteral("wait:elapsed:from:")));
        } else if (stack == QLatin1String("forever")) {
            top.reset(blockFromRow(QStringLiteral("doForever")));
        } else if (stack == QLatin1String("ifElse")) {
            top.reset(blockFromRow(QStringLiteral("doIfElse")));
            top->insertBlockSub1(blockFromRow(QStringLiteral("wait:elapsed:from:")));
        } else if (stack == QLatin1String("reporter")) {
            top.reset(blockFromRow(QStringLiteral("wait:elapsed:from:")));
            Block* plus = blockFromRow(QStringLiteral("+"));
            // The first index is the place in the row and the second is the row. The reporter
            // takes the place of the slot's value.
            top->setArg(0, 0, plus);
            plus->setArg(0, 0, QVariant(QStringLiteral("2")));
            plus->setArg(1, 0, QVariant(3));
        } else if (stack == QLatin1String("rows")) {
            top.reset(blockFromRow(QStringLiteral("t5_startSmallMotor:")));
            // The new row starts with the block's defaults, and the two calls below replace both
            // of its values. The first row keeps A and 30, which is what the expected array shows.
            top->addArgGroup();
            top->setArg(0, 1, QVariant(QStringLiteral("C")));
            top->setArg(1, 1, QVariant(QStringLiteral("-50")));
            top->insertBlock(blockFromRow(QStringLiteral("t5_closeDevice:")));
        } else {
            // The remaining key is "data": a variable as a number value, then a parameter as the
            // condition of a block below.
            top.reset(blockFromRow(QStringLiteral("wait:elapsed:from:")));
            top->setArg(0, 0, new Block(QStringLiteral("score"), QStringLiteral("r"), Specs::variableColor,
                                        Specs::GET_VAR, {}));
            Block* doIf = blockFromRow(QStringLiteral("doIf"));
            doIf->setArg(0, 0, new Block(QStringLiteral("ok"), QStringLiteral("b"), Specs::parameterColor,
                                         Specs::GET_PARAM, {}));
            top->insertBlock(doIf);
        }

        const QJsonArray expected = parseArray(json);
        QCOMPARE(compact(write(top.get())), compact(expected));
        // The string form must be the same array as above, only indented, so the expected text is
        // made from the expected array and not typed out.
        QCOMPARE(BlockIO::stackToString(top.get(), g_currentFileVer),
                 QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Indented)));

        // Read back: the same stack, so the same array again.
        QJsonArray copy = expected;
        // Reading works on a copy, so that the expected array is still intact for the comparison
        // below.
        std::unique_ptr<Block> read(BlockIO::arrayToStack(copy, g_currentFileVer, false));
        QCOMPARE(QuorinTest::stackChain(read.get()), QuorinTest::stackChain(top.get()));
        QCOMPARE(read->m_argGroups.size(), top->m_argGroups.size());
        QCOMPARE(compact(write(read.get())), compact(expected));
        // Everything in these arrays fits into the block, so no source may be kept. If one were,
        // the comparison above could pass just by writing the source back, without showing that
        // the block holds the values.
        QVERIFY(read->m_originalArray.isEmpty());
    }

    // The values read fill the rows they stand for; the row's defaults stay with the block for
    // rows added later, and show where the array fills no row.
    void readValuesAndDefaults_data()
    {
        QTest::addColumn<QString>("array");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("values");

        // Only the first row is compared with the last column. That is why "two rows" expects B
        // and 10 although the array also has a row with C and -50.
        QTest::newRow("nested form") << R"(["t5_startSmallMotor:",[["C","-50"]]])" << g_currentFileVer
                                     << R"(["C","-50"])";
        QTest::newRow("two rows") << R"(["t5_startSmallMotor:",[["B","10"],["C","-50"]]])" << g_currentFileVer
                                  << R"(["B","10"])";
        // A row that is present but too short leaves the second slot without a value. The default
        // 30 must not fill it, as that would show a value that the file does not hold.
        QTest::newRow("short row") << R"(["t5_startSmallMotor:",[["C"]]])" << g_currentFileVer << R"(["C",null])";
        // In version 1 the same values stand right after the selector, with no row array around
        // them.
        QTest::newRow("flat form") << R"(["t5_startSmallMotor:","C","-50"])" << 1 << R"(["C","-50"])";
        // An array of rows that is itself empty fills no row, so the first row shows the defaults.
        // This is the counterpart of "short row", where one row exists.
        QTest::newRow("no rows: the defaults") << R"(["t5_startSmallMotor:",[]])" << g_currentFileVer
                                               << R"(["A","30"])";
    }
    void readValuesAndDefaults()
    {
        QFETCH(QString, array);
        QFETCH(int, version);
        QFETCH(QString, values);
        QJsonArray stack;
        stack.append(parseArray(array));
        std::unique_ptr<Block> read(BlockIO::arrayToStack(stack, version, false));
        // A block made from its table row serves as the reference for the defaults, as it has read
        // nothing from an array.
        std::unique_ptr<Block> fresh(blockFromRow(QStringLiteral("t5_startSmallMotor:")));
        QCOMPARE(firstRowValues(read.get()), values);
        QCOMPARE(read->m_defaultArgs, fresh->m_defaultArgs);
        QCOMPARE(read->m_defaultArgs, (QStringList{QStringLiteral("A"), QStringLiteral("30")}));
        // The second slot of the first row. What it shows must follow its value: in "short row"
        // the value is null, whose toString() is empty, so the slot must show an empty text and
        // not 30.
        BlockArg* speed = read->blockArg(1, 0);
        QCOMPARE(speed->shownText(), speed->m_value.toString());

        // A row added after reading takes the defaults and leaves the values already read alone.
        // With "C","-50" read, the block then has C and -50 in the first row and A and 30 in the
        // last.
        read->addArgGroup();
        QCOMPARE(firstRowValues(read.get()), values);
        QStringList added;
        for (QGraphicsItem* item : qAsConst(read->m_argGroups.last()->m_args))
            added.append(asBlockArg(item)->m_value.toString());
        QCOMPARE(added, (QStringList{QStringLiteral("A"), QStringLiteral("30")}));
    }

    void flatFormOfScratchFiles_data()
    {
        QTest::addColumn<QString>("path");
        const QDir folder(QuorinTest::fixturesDir() + QStringLiteral("/sb2"));
        const QStringList files = folder.entryList({QStringLiteral("*.sb2")}, QDir::Files, QDir::Name);
        // Guards against a missing or half-empty fixtures folder, which would otherwise leave few
        // or no rows to test without saying why.
        QVERIFY(files.size() >= 20);
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << folder.filePath(file);
    }
    // Takes the scripts of a whole Scratch 2.0 project through flat reading, nested writing and
    // nested reading. The first pass must lose nothing and the second must change nothing.
    void flatFormOfScratchFiles()
    {
        QFETCH(QString, path);
        QList<ZipIO::FileEntry> entries;
        QVERIFY(ZipIO::read(path, entries));
        QByteArray json;
        // Some archives keep their files in a folder.
        for (const ZipIO::FileEntry& entry : qAsConst(entries)) {
            // Comparing the last part of the path accepts both "project.json" and
            // "Game/project.json". The first match wins, since later ones find the array already
            // filled, and entries below __MACOSX are passed over.
            if (entry.name.section(QLatin1Char('/'), -1) == QLatin1String("project.json")
                && !entry.name.startsWith(QLatin1String("__MACOSX")) && json.isEmpty())
                json = entry.data;
        }
        QVERIFY(!json.isEmpty());
        const QJsonObject project = QJsonDocument::fromJson(json).object();

        // The project object itself is the stage, so it gets the flag true, and its children get
        // false. A child without scripts adds nothing below, because toArray() of a missing value
        // is an empty array.
        QList<QPair<QJsonObject, bool>> owners{{project, true}};
        for (const QJsonValue& child : project.value(QStringLiteral("children")).toArray())
            owners.append({child.toObject(), false});

        for (const auto& owner : qAsConst(owners)) {
            for (const QJsonValue& script : owner.first.value(QStringLiteral("scripts")).toArray()) {
                // A script is stored as its x position, its y position and its array of blocks, so
                // the blocks are at index 2.
                QJsonArray blocks = script.toArray().at(2).toArray();
                QVERIFY(!blocks.isEmpty());
                std::unique_ptr<Block> top(BlockIO::arrayToStack(blocks, 0, owner.second));
                QVERIFY(top);
                const QJsonArray nested = write(top.get());
                // Each element of the script must become one block of the stack and one element of
                // the array written. A dropped or split block would change the size.
                QCOMPARE(nested.size(), blocks.size());
                // Nothing of the file's script is lost on the way.
                QCOMPARE(QuorinTest::missingLeaves(blocks, nested), QStringList());

                // What was written is read under the current version, unlike the file itself,
                // which was read as version 0.
                QJsonArray again = nested;
                std::unique_ptr<Block> reread(BlockIO::arrayToStack(again, g_currentFileVer, owner.second));
                QCOMPARE(compact(write(reread.get())), compact(nested));
                // Reached only when the checks above have passed for this script, so the count
                // covers scripts that went through whole. cleanupTestCase looks at it.
                ++m_scriptsRead;
            }
        }
    }

    // The third column is the selector, the type, the first-row values and, if a source was kept,
    // "kept", joined by single spaces. An ordinary command has a space as its type, which gives
    // three spaces in a row; an empty type gives two.
    void specialAndLegacyForms_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("block"); // selector, type letter, first-row values, "kept" when kept as read
        QTest::addColumn<QString>("stack");

        // clang-format off
        QTest::newRow("variable")            << R"(["readVariable","score"])"                       << 0 << "readVariable r []"                            << "readVariable";
        QTest::newRow("list")                << R"(["contentsOfList:","items"])"                    << 2 << "contentsOfList: r []"                         << "contentsOfList:";
        QTest::newRow("boolean parameter")   << R"(["getParam","ok","b"])"                          << 0 << "getParam b []"                                << "getParam";
        QTest::newRow("parameter, 2 items")  << R"(["getParam","size"])"                            << 0 << "getParam r []"                                << "getParam";
        // The type element is a number and not a text, so the block falls back to r and its source
        // is kept; otherwise the 1 would be lost.
        QTest::newRow("parameter, odd type") << R"(["getParam","size",1])"                          << 0 << "getParam r [] kept"                           << "getParam";
        // The third element decides which block this becomes: "setVar:to:" or "changeVar:by:".
        // With any values beside it, as in the next row, the source is kept too.
        QTest::newRow("set variable")        << R"(["changeVariable",null,"setVar:to:"])"           << 0 << "setVar:to:   []"                              << "setVar:to:";
        QTest::newRow("set variable, values")<< R"(["changeVariable","score","setVar:to:",5])"      << 0 << "setVar:to:   [] kept"                         << "setVar:to:";
        QTest::newRow("change variable")     << R"(["changeVariable",null,"changeVar:by:"])"        << 0 << "changeVar:by:   []"                           << "changeVar:by:";
        // A third element that names neither operation leaves the selector as it is, with an empty
        // type and the source kept.
        QTest::newRow("other variable op")   << R"(["changeVariable","score","hide"])"              << 0 << "changeVariable  [] kept"                      << "changeVariable";
        // One old selector stands for two hats, told apart by the text after it:
        // "Scratch-StartClicked" gives the green flag hat, while another name, or none, gives the
        // receive hat.
        QTest::newRow("green flag hat")      << R"(["EventHatMorph","Scratch-StartClicked"])"       << 0 << "whenGreenFlag h []"                           << "whenGreenFlag";
        QTest::newRow("receive hat")         << R"(["EventHatMorph","go"])"                         << 0 << "whenIReceive h [] kept"                       << "whenIReceive";
        QTest::newRow("receive hat, no name")<< R"(["EventHatMorph"])"                              << 0 << "whenIReceive h []"                            << "whenIReceive";
        QTest::newRow("click hat")           << R"(["MouseClickEventHatMorph"])"                    << 0 << "whenClicked h []"                             << "whenClicked";
        QTest::newRow("key hat")             << R"(["KeyEventHatMorph","space"])"                   << 0 << "whenKeyPressed h [] kept"                     << "whenKeyPressed";
        QTest::newRow("stop all")            << R"(["stopScripts","all"])"                          << 0 << R"(stopScripts f ["all"])"                     << "stopScripts";
        // Only this exact option makes the stop block an ordinary command, which may have blocks
        // below it. The next row shows that a capital O is enough to make it a final block, type
        // f.
        QTest::newRow("stop other scripts")  << R"(["stopScripts","other scripts in sprite"])"      << 0 << R"(stopScripts   ["other scripts in sprite"])" << "stopScripts";
        QTest::newRow("stop, capital Other") << R"(["stopScripts","Other scripts in sprite"])"      << 0 << R"(stopScripts f ["Other scripts in sprite"])" << "stopScripts";
        QTest::newRow("stop, nested form")   << R"(["stopScripts",[["other scripts in sprite"]]])"  << 2 << R"(stopScripts   ["other scripts in sprite"])" << "stopScripts";
        // Without an option the slot stays empty and the block counts as final.
        QTest::newRow("stop, no option")     << R"(["stopScripts"])"                                << 0 << "stopScripts f [null]"                         << "stopScripts";
        // The old function blocks all become computeFunction:of:. With nothing after the selector
        // there is nothing to keep, but the 9 after sqrt in the next row makes the block keep its
        // source.
        QTest::newRow("abs")                 << R"(["abs"])"                                        << 0 << "computeFunction:of: r []"                     << "computeFunction:of:";
        QTest::newRow("sqrt with operand")   << R"(["sqrt",9])"                                     << 0 << "computeFunction:of: r [] kept"                << "computeFunction:of:";
        // Two old selectors without arguments turn into the stop block, and the option is filled
        // in from the selector: "this script" here and "all" in the next row.
        QTest::newRow("stop script")         << R"(["doReturn"])"                                   << 0 << R"(stopScripts f ["this script"])"             << "stopScripts";
        QTest::newRow("stop all, old")       << R"(["stopAll"])"                                    << 0 << R"(stopScripts f ["all"])"                     << "stopScripts";
        QTest::newRow("switch background")   << R"(["showBackground:","stage2"])"                   << 0 << "startScene   [] kept"                         << "startScene";
        QTest::newRow("next background")     << R"(["nextBackground"])"                             << 0 << "nextScene   []"                               << "nextScene";
        // One old block becomes two: a forever with an if in its mouth, and the old body goes into
        // the if. The body's own old blocks are converted as well, so doReturn appears as
        // stopScripts.
        QTest::newRow("forever if")          << R"(["doForeverIf",null,[["nextBackground"],["doReturn"]]])" << 0 << "doForever cf []"          << "doForever[doIf[nextScene stopScripts]]";
        // The body must still be read when its blocks are flat, although the version given is that
        // of the nested form.
        QTest::newRow("forever if, flat inside a version 2 object")
                                             << R"(["doForeverIf",null,[["wait:elapsed:from:",2]]])" << 2 << "doForever cf []"                      << "doForever[doIf[wait:elapsed:from:]]";
        // With a condition in place of null the old array is kept, and the chain shows nothing
        // inside the if.
        QTest::newRow("forever if, condition") << R"(["doForeverIf",["mousePressed"],[["nextBackground"]]])" << 0 << "doForever cf [] kept"       << "doForever[doIf[]]";
        // The raw literal holds four backslashes, which JSON reads as two. The selector is thus
        // two backslashes, and it is changed to %.
        QTest::newRow("modulo selector")     << R"(["\\\\",7,3])"                                   << 0 << "%  [] kept"                                   << "%";
        // clang-format on
    }
    void specialAndLegacyForms()
    {
        QFETCH(QString, input);
        QFETCH(int, version);
        QFETCH(QString, block);
        QFETCH(QString, stack);

        QJsonArray stackArray;
        stackArray.append(parseArray(input));
        std::unique_ptr<Block> top(BlockIO::arrayToStack(stackArray, version, false));
        QVERIFY(top);
        QString actual = top->m_op + QLatin1Char(' ') + top->m_type + QLatin1Char(' ') + firstRowValues(top.get());
        // The source is kept exactly when m_originalArray is not empty. The expected text
        // therefore also fails when a block keeps a source that it does not need.
        if (!top->m_originalArray.isEmpty())
            actual += QStringLiteral(" kept");
        QCOMPARE(actual, block);
        // The first column pair looks at the top block alone. The chain also covers the blocks in
        // its mouths, which matters where one old block becomes several.
        QCOMPARE(QuorinTest::stackChain(top.get()), stack);
    }

    void stackFormsReadTheSameWay()
    {
        QJsonArray wait = parseArray(R"([["wait:elapsed:from:","2"]])");
        std::unique_ptr<Block> flat(BlockIO::arrayToStack(wait, 1, false));
        QCOMPARE(firstRowValues(flat.get()), QStringLiteral(R"(["2"])"));
        QVERIFY(flat->m_originalArray.isEmpty());

        QJsonArray nested = parseArray(R"([["wait:elapsed:from:",[["2"]]]])");
        std::unique_ptr<Block> fromNested(BlockIO::arrayToStack(nested, 2, false));
        QCOMPARE(firstRowValues(fromNested.get()), QStringLiteral(R"(["2"])"));

        // Rows of another length than the block's, in either form, are written back as read (the
        // flat form in this program's form) while the block stays as read; it shows what it can
        // hold. Once changed, it writes itself.
        const QString odd = QStringLiteral(R"([["t5_startSmallMotor:",[["B"],["C","10","surplus"]]]])");
        // The block shows two rows of two slots: B with an empty slot, then C and 10. The third
        // value, "surplus", has no slot and lives only in the kept source, so the array written is
        // still the one read.
        QJsonArray rows = parseArray(odd);
        std::unique_ptr<Block> motor(BlockIO::arrayToStack(rows, 2, false));
        QCOMPARE(compact(write(motor.get())), odd);
        QCOMPARE(motor->m_argGroups.size(), 2);
        QCOMPARE(motor->blockArg(0, 1)->m_value.toString(), QStringLiteral("C"));
        QCOMPARE(motor->blockArg(1, 1)->m_value.toString(), QStringLiteral("10"));
        // Changing one slot ends the keeping. The block then writes its own rows: the short first
        // row gets null for its empty slot, the 10 becomes 20 and "surplus" is gone.
        motor->blockArg(1, 1)->setArgValue(QStringLiteral("20"), QString());
        QCOMPARE(compact(write(motor.get())), QStringLiteral(R"([["t5_startSmallMotor:",[["B",null],["C","20"]]]])"));
        const QString flatOdd = QStringLiteral(R"([["wait:elapsed:from:","1","surplus"]])");
        QJsonArray flatRows = parseArray(flatOdd);
        std::unique_ptr<Block> flatWait(BlockIO::arrayToStack(flatRows, 0, false));
        // The flat "1" is moved into a row, and the surplus value stays behind the rows at the top
        // level of the block's array.
        QCOMPARE(compact(write(flatWait.get())), QStringLiteral(R"([["wait:elapsed:from:",[["1"]],"surplus"]])"));
        QCOMPARE(firstRowValues(flatWait.get()), QStringLiteral(R"(["1"])"));
        // A change inside a kept block's substack changes the block.
        const QString loopOdd = QStringLiteral(R"([["doRepeat","10",[["wait:elapsed:from:","1"]],"surplus"]])");
        QJsonArray loopRows = parseArray(loopOdd);
        std::unique_ptr<Block> loop(BlockIO::arrayToStack(loopRows, 0, false));
        // Three things happen to the flat array at once: 10 goes into a row, the block in the
        // mouth gets its own row, and "surplus" stays last.
        QCOMPARE(compact(write(loop.get())),
                 QStringLiteral(R"([["doRepeat",[["10"]],[["wait:elapsed:from:",[["1"]]]],"surplus"]])"));
        // The mouth must be filled even though the block is kept, as the next line changes a slot
        // inside it.
        QVERIFY(loop->m_subStack1);
        loop->m_subStack1->blockArg(0, 0)->setArgValue(QStringLiteral("2"), QString());
        // The surplus is missing now. If the loop still wrote its kept source, the file would hold
        // the old 1 and the user's change to 2 would be lost.
        QCOMPARE(compact(write(loop.get())),
                 QStringLiteral(R"([["doRepeat",[["10"]],[["wait:elapsed:from:",[["2"]]]]]])"));

        // On the stage, a click hat looked up in the rows gets the stage's label.
        QJsonArray clicked = parseArray(R"([["whenClicked"]])");
        std::unique_ptr<Block> stageHat(BlockIO::arrayToStack(clicked, 0, true));
        QCOMPARE(stageHat->m_spec, QStringLiteral("when Stage clicked"));
        // The same array read with the flag of a sprite gives the label from the block's own table
        // row.
        std::unique_ptr<Block> spriteHat(BlockIO::arrayToStack(clicked, 0, false));
        QCOMPARE(spriteHat->m_spec, Specs::getSpec(QStringLiteral("whenClicked")).at(0));
        QJsonArray oldClick = parseArray(R"([["MouseClickEventHatMorph"]])");
        std::unique_ptr<Block> oldHat(BlockIO::arrayToStack(oldClick, 0, true));
        // The old click hat comes from its own special form, and the stage flag does not change
        // its label.
        QCOMPARE(oldHat->m_spec, QStringLiteral("when I am clicked"));
    }

    void damagedInput()
    {
        // Text that is not JSON, JSON that is not an array, and an empty array each give a null
        // pointer and not an empty block, so callers must check the result.
        QVERIFY(!BlockIO::stringToStack(QStringLiteral("not json"), 2, false));
        QVERIFY(!BlockIO::stringToStack(QStringLiteral(R"({"a":1})"), 2, false));
        QVERIFY(!BlockIO::stringToStack(QStringLiteral("[]"), 2, false));

        std::unique_ptr<Block> three(
            BlockIO::stringToStack(QStringLiteral(R"([["nextBackground"], 5, ["nextBackground"]])"), 2, false));
        // The number 5 becomes a block with an empty selector, hence the two spaces between the
        // names. The block after it is still read and attached, so one bad element does not cut
        // off the rest of the stack.
        QCOMPARE(QuorinTest::stackChain(three.get()), QStringLiteral("nextScene  nextScene"));
        Block* middle = three->m_nextBlock;
        QCOMPARE(middle->m_spec, QStringLiteral("undefined"));
        QCOMPARE(middle->m_type, QString());
        // The expected colour is taken from a shape made with the same colour, so the comparison
        // holds even if a shape adjusts the colour it is given.
        QCOMPARE(middle->m_shape->m_color.rgb(),
                 BlockShape(RectShape, Specs::undefinedColor).m_color.rgb());

        // A reporter that no row knows shows its selector and values, kept as read.
        QJsonArray unknownReporter = parseArray(R"([["wait:elapsed:from:",["noSuchReporter",1]]])");
        std::unique_ptr<Block> wait(BlockIO::arrayToStack(unknownReporter, 0, false));
        Block* reporter = asBlock(wait->arg(0));
        QVERIFY(reporter);
        QCOMPARE(reporter->m_type, QStringLiteral("r"));
        // One %s is added for each value that follows the selector, here the single 1, so that the
        // value has a place to be shown.
        QCOMPARE(reporter->m_spec, QStringLiteral("noSuchReporter %s"));
        // The wait block is written with a row around its value, while the unknown reporter in it
        // keeps the array exactly as read.
        QCOMPARE(compact(write(wait.get())), QStringLiteral(R"([["wait:elapsed:from:",[[["noSuchReporter",1]]]]])"));
    }

    // Procedure definitions are written in the Scratch 2.0 form and read with names, defaults and
    // warp flag; the older four-element form still reads.
    void procedureDefinitions_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("warp");
        QTest::addColumn<QString>("written");

        // The elements after the selector are the spec, the parameter names, the default values
        // and the warp flag.
        QTest::newRow("Scratch 2.0 form") << R"(["procDef","jump %n %b",["height","fast"],[10,false],true])"
                                          << QStringList{"height", "fast"} << true
                                          << R"(["procDef","jump %n %b",["height","fast"],[10,false],true])";
        // With four elements the flag stands at index 3, where the longer form has the defaults.
        // It is written in the longer form, with an empty array put in for the defaults.
        QTest::newRow("older form, warp at 3") << R"(["procDef","jump",["h"],true])" << QStringList{"h"} << true
                                               << R"(["procDef","jump",["h"],[],true])";
        // Missing elements read as empty names, empty defaults and a false flag, and writing fills
        // them in.
        QTest::newRow("spec only") << R"(["procDef","jump"])" << QStringList{} << false
                                   << R"(["procDef","jump",[],[],false])";
        // An element of another type than the block holds is written back as read.
        QTest::newRow("names not an array") << R"(["procDef","a %n","height",[""],false])" << QStringList{} << false
                                            << R"(["procDef","a %n","height",[""],false])";
        // The 5 becomes an empty name and is not left out, so the names keep their places beside
        // the defaults and the markers in the spec. The array written still has the 5.
        QTest::newRow("a name not a text") << R"(["procDef","b %n %s",["x",5],["",""],true])"
                                           << QStringList{"x", ""} << true
                                           << R"(["procDef","b %n %s",["x",5],["",""],true])";
        QTest::newRow("defaults not an array") << R"(["procDef","c %n",["x"],{"x":1},false])" << QStringList{"x"}
                                               << false << R"(["procDef","c %n",["x"],{"x":1},false])";
        QTest::newRow("warp not a boolean") << R"(["procDef","d %n",["x"],[1],"yes"])" << QStringList{"x"} << false
                                            << R"(["procDef","d %n",["x"],[1],"yes"])";
        // A number at index 3 is neither a defaults array nor a flag, so warp stays false and the
        // array is written back with its four elements, unlike the row with a real true there.
        QTest::newRow("older form, warp a number") << R"(["procDef","e %n",["x"],1])" << QStringList{"x"} << false
                                                   << R"(["procDef","e %n",["x"],1])";
        QTest::newRow("spec not a text") << R"(["procDef",7,["x"],[1],false])" << QStringList{"x"} << false
                                         << R"(["procDef",7,["x"],[1],false])";
    }
    void procedureDefinitions()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, names);
        QFETCH(bool, warp);
        QFETCH(QString, written);

        QJsonArray stack;
        stack.append(parseArray(input));
        std::unique_ptr<Block> hat(BlockIO::arrayToStack(stack, 0, false));
        QCOMPARE(hat->m_op, Specs::PROCEDURE_DEF);
        // For the row whose spec is the number 7, toString() gives an empty text, so an empty
        // m_spec is expected there.
        QCOMPARE(hat->m_spec, stack.at(0).toArray().at(1).toString());
        QCOMPARE(hat->m_paramNames, names);
        QCOMPARE(hat->m_warp, warp);
        QCOMPARE(compact(write(hat.get())), QStringLiteral("[%1]").arg(written));
        // The array written must read the same under version 2, since a definition has no argument
        // rows and thus no separate flat and nested forms.
        QCOMPARE(compact(roundTrip(write(hat.get()), 2)), QStringLiteral("[%1]").arg(written));
    }

    // The stop option stays in its slot through writing and reading.
    void stopOptionSurvives_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("type");
        QTest::newRow("all") << "all" << "f";
        QTest::newRow("this script") << "this script" << "f";
        QTest::newRow("other scripts in sprite") << "other scripts in sprite" << " ";
    }
    void stopOptionSurvives()
    {
        QFETCH(QString, option);
        QFETCH(QString, type);
        QJsonArray stack;
        // The option starts in the flat form. After the round trip below it must stand in a row,
        // which is the form read again further down.
        stack.append(QJsonArray{QStringLiteral("stopScripts"), option});
        const QJsonArray written = roundTrip(stack, 0);
        QCOMPARE(compact(written), QStringLiteral(R"([["stopScripts",[["%1"]]]])").arg(option));

        QJsonArray again = written;
        std::unique_ptr<Block> reread(BlockIO::arrayToStack(again, 2, false));
        QCOMPARE(reread->m_type, type);
        QCOMPARE(reread->blockArg(0, 0)->m_value, QVariant(option));
        // The final flag must follow the type that the option gave the block, so that the two
        // never disagree after reading.
        QCOMPARE(reread->m_isTerminal, type == QLatin1String("f"));

        // A command stop can have a next block.
        QJsonArray followed{again.at(0), QJsonArray{QStringLiteral("nextBackground")}};
        // This runs for each of the three options, so a block that follows a final stop in the
        // array is also read and attached, not dropped.
        std::unique_ptr<Block> withNext(BlockIO::arrayToStack(followed, 2, false));
        QCOMPARE(QuorinTest::stackChain(withNext.get()), QStringLiteral("stopScripts nextScene"));
    }

    // Blocks the system cannot represent are written back as they were read.
    void unrepresentableBlocksKept_data()
    {
        QTest::addColumn<QString>("stack");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("written");

        QTest::newRow("unknown selector with values and a substack")
            << R"([["noSuchBlock",1,[["nextBackground"]]]])" << 0 << R"([["noSuchBlock",1,[["nextBackground"]]]])";
        // The known loop is rewritten with its empty row, while the unknown block in its mouth
        // keeps its flat form. Each block decides for itself.
        QTest::newRow("unknown selector in a C block")
            << R"([["doForever",[["noSuchBlock","x"]]]])" << 0 << R"([["doForever",[[]],[["noSuchBlock","x"]]]])";
        // A bare selector has no values that could be lost, so the block is written in the normal
        // way with one empty row.
        QTest::newRow("unknown selector, nothing to lose") << R"([["noSuchBlock"]])" << 0
                                                           << R"([["noSuchBlock",[[]]]])";
        QTest::newRow("Scratch 2.0 call") << R"([["call","jump %n %b",5,false]])" << 0
                                          << R"([["call","jump %n %b",5,false]])";
        QTest::newRow("call without arguments") << R"([["call","jump"]])" << 0 << R"([["call","jump",[[]]]])";
        QTest::newRow("row without slots, with a value") << R"([["say:","Hello!"]])" << 0
                                                         << R"([["say:","Hello!"]])";
        // The output of the row above is a possible input for the current version, so a flat array
        // must survive being read as nested.
        QTest::newRow("kept array read again as version 2") << R"([["say:","Hello!"]])" << 2
                                                            << R"([["say:","Hello!"]])";
        QTest::newRow("nested kept array") << R"([["noSuchBlock",[["x"]],[],[],"more"]])" << 2
                                           << R"([["noSuchBlock",[["x"]],[],[],"more"]])";
        // Special forms whose elements have another type than the block holds.
        QTest::newRow("variable named by a number") << R"([["wait:elapsed:from:",["readVariable",5]]])" << 0
                                                    << R"([["wait:elapsed:from:",[[["readVariable",5]]]]])";
        QTest::newRow("list named by a boolean") << R"([["contentsOfList:",true]])" << 0
                                                 << R"([["contentsOfList:",true]])";
        QTest::newRow("parameter named by a number") << R"([["getParam",3,"r"]])" << 0 << R"([["getParam",3,"r"]])";
        QTest::newRow("parameter type a number") << R"([["getParam","size",1]])" << 0
                                                 << R"([["getParam","size",1]])";
        QTest::newRow("stop option a number") << R"([["stopScripts",5]])" << 0 << R"([["stopScripts",5]])";
        // The row has one value more than the block's single slot, so the whole array is kept
        // although "all" is a valid option.
        QTest::newRow("stop option row with more") << R"([["stopScripts",[["all","more"]]]])" << 2
                                                   << R"([["stopScripts",[["all","more"]]]])";
        QTest::newRow("old forever if, body not a stack") << R"([["doForeverIf",null,"body"]])" << 0
                                                          << R"([["doForeverIf",null,"body"]])";
    }
    void unrepresentableBlocksKept()
    {
        QFETCH(QString, stack);
        QFETCH(int, version);
        QFETCH(QString, written);
        const QJsonArray first = roundTrip(parseArray(stack), version);
        QCOMPARE(compact(first), written);
        // The second pass reads what the first one wrote, under the current version. It catches a
        // form that is written once but understood differently when the file is opened again.
        QCOMPARE(compact(roundTrip(first, g_currentFileVer)), written);

        // A copy keeps it too.
        QJsonArray input = parseArray(stack);
        std::unique_ptr<Block> top(BlockIO::arrayToStack(input, version, false));
        // The copy must carry the kept source as well; built from slots and mouths alone, it would
        // lose what the block cannot show.
        std::unique_ptr<Block> copy(top->copy());
        QCOMPARE(compact(write(copy.get())), written);
    }

    // A block of a Scratch 2.0 file that no block of this program holds whole is kept in the form
    // that this program's files hold, so that reading the file written gives the same block: the
    // same words and values shown, the same array written, and nothing of the file's lost.
    void flatFormKeptReadsBackTheSame_data()
    {
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("written");

        // clang-format off
        QTest::newRow("robot block, a list reporter holding a stack in its slot")
            << R"([["t0_startAllSmallMotor:",[["contentsOfList:",[["forward:"]]]]]])"
            << R"([["t0_startAllSmallMotor:",[[[["contentsOfList:",[["forward:"]]]]]]]])";
        QTest::newRow("call without a spec") << R"([["call"]])" << R"([["call"]])";
        // With a number for the spec an empty row is added after it, whereas the bare call above
        // has nothing after the selector and stays as it is.
        QTest::newRow("call with a number for a spec") << R"([["call",5]])" << R"([["call",5,[[]]]])";
        QTest::newRow("robot block, one value") << R"([["t5_startSmallMotor:","A"]])"
                                                << R"([["t5_startSmallMotor:",[["A"]]]])";
        QTest::newRow("robot block, no value") << R"([["t5_startSmallMotor:"]])" << R"([["t5_startSmallMotor:",[[]]]])";
        // Conversion goes down through nested reporters: + gets a row with 1 and xpos, and xpos,
        // which has no values, gets an empty row of its own.
        QTest::newRow("robot block, a reporter and no second value")
            << R"([["t5_startSmallMotor:",["+",1,["xpos"]]]])"
            << R"([["t5_startSmallMotor:",[[["+",[[1,["xpos",[[]]]]]]]]]])";
        QTest::newRow("loop with surplus, flat blocks in its mouth")
            << R"([["doRepeat","10",[["t5_startSmallMotor:","C","5"],["wait:elapsed:from:",1]],"surplus"]])"
            << R"([["doRepeat",[["10"]],[["t5_startSmallMotor:",[["C","5"]]],["wait:elapsed:from:",[[1]]]],"surplus"]])";
        // The condition stays flat because the loop itself keeps its old words, but the blocks in
        // its mouth are converted, since each is read as a block of its own.
        QTest::newRow("loop in Scratch's words, a robot block in its mouth")
            << R"([["doWhile",["mousePressed"],[["t5_startSmallMotor:","B","20"]]]])"
            << R"([["doWhile",["mousePressed"],[["t5_startSmallMotor:",[["B","20"]]]]]])";
        QTest::newRow("loop in Scratch's words without slots, with surplus")
            << R"([["warpSpeed",[["t5_startSmallMotor:","B","20"]],"surplus"]])"
            << R"([["warpSpeed",[[]],[["t5_startSmallMotor:",[["B","20"]]]],"surplus"]])";
        // The wrapping removes a double meaning. Left bare, [["x"]] right after the selector would
        // read in the nested form as one row with the value x; inside [[[["x"]],2]] it is clearly
        // the first of two values.
        QTest::newRow("unknown selector, a stack for a value") << R"([["noSuchBlock",[["x"]],2]])"
                                                               << R"([["noSuchBlock",[[[["x"]],2]]]])";
        // The block has two mouths, and the stacks in them are converted. The third stack has no
        // place in the block, so it stays flat behind them as surplus.
        QTest::newRow("if-else with a third stack")
            << R"([["doIfElse",true,[["t5_resetTime:"]],[["t5_startSmallMotor:","B","2"]],[["nextBackground"]]]])"
            << R"([["doIfElse",[[true]],[["t5_resetTime:",[[]]]],[["t5_startSmallMotor:",[["B","2"]]]],[["nextBackground"]]]])";
        QTest::newRow("call with a stack for a value") << R"([["call","jump %n",[["t5_resetTime:"]]]])"
                                                       << R"([["call","jump %n",[[[["t5_resetTime:"]]]]]])";
        // The 5 is no block, yet it keeps its place after the converted block in the mouth.
        QTest::newRow("a number among the blocks of a loop")
            << R"([["doForever",[["t5_resetTime:"],5]]])" << R"([["doForever",[[]],[["t5_resetTime:",[[]]],5]]])";
        // clang-format on
    }
    void flatFormKeptReadsBackTheSame()
    {
        QFETCH(QString, stack);
        QFETCH(QString, written);
        const QJsonArray input = parseArray(stack);
        QJsonArray read = input;
        std::unique_ptr<Block> top(BlockIO::arrayToStack(read, 0, false));
        // Written while the block is still untouched, so this is the kept form and not one rebuilt
        // from the slots.
        const QJsonArray first = write(top.get());
        QCOMPARE(QuorinTest::missingLeaves(input, first), QStringList());

        // Read back as a file of this program's version reads it: the same block, kept.
        QJsonArray again = first;
        std::unique_ptr<Block> reread(BlockIO::arrayToStack(again, g_currentFileVer, false));
        // Comparing arrays alone could miss a block that keeps the right source but displays
        // something else, so the words and values shown are compared too.
        QCOMPARE(shown(reread.get()), shown(top.get()));
        QVERIFY(!top->m_originalArray.isEmpty());
        // The block read back must still know that it cannot hold everything; otherwise the next
        // write would drop the surplus.
        QVERIFY(!reread->m_originalArray.isEmpty());
        QCOMPARE(compact(write(reread.get())), compact(first));
        // The copy is made from the block read back, so it covers reading, keeping and copying in
        // a row.
        std::unique_ptr<Block> copy(reread->copy());
        QCOMPARE(shown(copy.get()), shown(top.get()));
        QCOMPARE(compact(write(copy.get())), compact(first));
        QCOMPARE(compact(first), written);
    }

    // Duplicating a stack reads it with the flag of the object that owns the canvas.
    void duplicateUsesTheOwnersFlag_data()
    {
        QTest::addColumn<bool>("stage");
        QTest::addColumn<QString>("spec");
        // The table's own label is the expected text for a sprite. Looking it up here works
        // because Qt Test calls initTestCase, which builds the tables, before this function.
        QTest::newRow("sprite") << false << Specs::getSpec(QStringLiteral("whenClicked")).at(0);
        QTest::newRow("stage") << true << "when Stage clicked";
    }
    void duplicateUsesTheOwnersFlag()
    {
        QFETCH(bool, stage);
        QFETCH(QString, spec);
        QuorinTest::CanvasFixture canvas;
        // The flag must be set before duplicating, because the canvas is where the duplicate's
        // reading gets it from.
        canvas.pane.setShowsStage(stage);
        Block* hat = blockFromRow(QStringLiteral("whenClicked"));
        canvas.pane.addChild(hat);
        hat->duplicateStack(10, 40);
        QCOMPARE(canvas.stack.count(), 1);
        Block* duplicate = nullptr;
        // The canvas holds the original and the duplicate side by side, so the duplicate is the
        // block that is not the original. Items that are not blocks give null from asBlock and are
        // skipped.
        for (QGraphicsItem* item : canvas.pane.rootItem()->childItems()) {
            if (Block* block = asBlock(item); block && block != hat)
                duplicate = block;
        }
        QVERIFY(duplicate);
        QCOMPARE(duplicate->m_op, QStringLiteral("whenClicked"));
        QCOMPARE(duplicate->m_spec, spec);
    }

    // Copying and duplicating a stack keep texts that begin with U+FEFF, which Qt's JSON reader
    // drops: the copy of set [\ufeffscore] to 1 sets the same variable.
    void leadingMarkCopied()
    {
        const QString mark(QChar(0xFEFF));
        // Put together value by value, because parsing it from text would already drop the marks
        // that the test is about.
        QJsonArray stack;
        stack.append(QJsonArray{QStringLiteral("whenGreenFlag")});
        stack.append(QJsonArray{QStringLiteral("setVar:to:"), mark + "score", 1});
        stack.append(QJsonArray{QStringLiteral("say:"), mark});
        // Two marks in a row show whether one is removed: a reader that drops only the first would
        // leave a text that still begins with a mark but is no longer equal.
        stack.append(QJsonArray{QStringLiteral("append:toList:"), mark + mark + "item", mark + "list"});
        stack.append(QJsonArray{QStringLiteral("call"), mark + "jump %s", mark + "high"});
        // Here the selector itself begins with the mark, so the text that identifies the block is
        // covered along with its values.
        stack.append(QJsonArray{mark + "noSuchBlock", mark + "x"});
        QJsonArray input = stack;
        std::unique_ptr<Block> top(BlockIO::arrayToStack(input, 0, false));
        const QJsonArray written = write(top.get());
        // Checks first that plain reading and writing keep the mark. Without this, the comparisons
        // below could agree on two arrays that had both lost it.
        QCOMPARE(written.at(1).toArray().at(1).toString(), mark + "score");

        std::unique_ptr<Block> copy(top->copy());
        QCOMPARE(write(copy.get()), written);
        // Copying from the second block on must work like copying from the top: the set block is
        // then the first element of the array written.
        std::unique_ptr<Block> setCopy(top->m_nextBlock->copy());
        QCOMPARE(setCopy->m_op, QStringLiteral("setVar:to:"));
        QCOMPARE(write(setCopy.get()).at(0).toArray().at(1).toString(), mark + "score");

        QuorinTest::CanvasFixture canvas;
        // The canvas takes the block over, so the smart pointer has to let go of it first;
        // otherwise both would delete it.
        Block* onCanvas = top.release();
        canvas.pane.addChild(onCanvas);
        onCanvas->duplicateStack(10, 40);
        Block* duplicate = nullptr;
        for (QGraphicsItem* item : canvas.pane.rootItem()->childItems()) {
            if (Block* block = asBlock(item); block && block != onCanvas)
                duplicate = block;
        }
        QVERIFY(duplicate);
        // The duplicate of the whole stack must write the same array as the original, marks
        // included.
        QCOMPARE(write(duplicate), written);
    }

    void cleanupTestCase()
    {
        // The count is filled by flatFormOfScratchFiles, so this check needs that test to have run
        // in the same process. It fails if the fixtures open but hold hardly any scripts.
        QVERIFY(m_scriptsRead > 20);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    // Grows across all rows of flatFormOfScratchFiles, as one test object serves the whole run.
    int m_scriptsRead = 0;
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included below, after the class.
QUORIN_TEST_MAIN(TestBlockIO)
#include "tst_blockio.moc"
