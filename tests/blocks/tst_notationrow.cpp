/*
 * Checks that blocks read from Scratch 2.0 arrays show readable words and are written back without
 * loss. Small arrays go through BlockIO::arrayToStack, shownRow turns the resulting label row into
 * text, and written passes the block back through BlockIO for comparison with the input. Procedure
 * declarations and calls are checked the same way, with the slot outlines added. The last test
 * loads whole project files and looks for blocks that show nothing or are drawn too flat. The
 * block tables are loaded once, before any block is built.
 */
#include "BlockTestSupport.h"
#include "TestSupport.h"

#include "scene/QGraphicsTextField.h"
#include "blocks/ArgGroup.h"
#include "blocks/BaseShape.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/NotationRow.h"
#include "blocks/BlockIO.h"
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"

#include <QJsonDocument>

#include <memory>

namespace {

// The shown row of a block: labels as their text, slots as [their text], icons as @.
QString shownRow(Block* p_pBlock)
{
    // Slots are tested first, then labels, and whatever remains counts as an icon. Brackets
    // therefore mark real slots: a nested reporter written as words appears without them, as in
    // "move (1 + (x position)) steps".
    QStringList l_Shown;
    for (const RowPart& l_Part : qAsConst(p_pBlock->m_labelGroup->m_items)) {
        if (BlockArg* l_pSlot = asBlockArg(l_Part.item()))
            l_Shown.append(QStringLiteral("[%1]").arg(l_pSlot->shownText()));
        else if (l_Part.isLabel())
            l_Shown.append(l_Part.text());
        else
            l_Shown.append(QStringLiteral("@"));
    }
    return l_Shown.join(QLatin1Char(' '));
}

QJsonArray written(Block* p_pTop, int p_Version)
{
    QJsonArray l_Arrays;
    BlockIO::stackToArray(p_pTop, l_Arrays, p_Version);
    return l_Arrays;
}

} // namespace

class TestNotationRow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    // Each row gives the file form version, the array to read and the text expected from shownRow.
    // An empty rewritten means that the output must equal the input.
    void wordsAndStoredValues_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("array");
        QTest::addColumn<QString>("shown");
        // What is written back, when it is not the array as read: a block without values is
        // written in the current file form.
        QTest::addColumn<QString>("rewritten");
        QTest::newRow("text and number") << 1 << R"(["say:duration:elapsed:from:", "Hello!", 2])" << "say [Hello!] for [2] secs" << QString();
        QTest::newRow("icon") << 1 << R"(["turnRight:", 15])" << "turn right [15] degrees" << QString();
        // The slot shows a readable name, but the stored "_mouse_" must come back out when the
        // block is written.
        QTest::newRow("menu value as stored") << 1 << R"(["gotoSpriteOrMouse:", "_mouse_"])" << "go to [mouse-pointer]" << QString();
        QTest::newRow("nested selector without a row")
            << 1 << R"(["heading:", ["randomFrom:to:", 0, 360]])" << "point in direction (randomFrom:to: 0 360)" << QString();
        QTest::newRow("no slots") << 1 << R"(["bounceOffEdge"])" << "if on edge, bounce" << R"(["bounceOffEdge", [[]]])";
        QTest::newRow("nested reporters as words")
            << 1 << R"(["forward:", ["+", 1, ["xpos"]]])" << "move (1 + (x position)) steps" << QString();
        QTest::newRow("slots touching words") << 1 << R"(["gotoX:y:", 5, ["ypos"]])" << "go to x: [5] y: (y position)" << QString();
        // 16711680 is 0xFF0000. A colour slot shows no text, hence the empty brackets, yet the
        // number must survive the round trip.
        QTest::newRow("colour") << 1 << R"(["penColor:", 16711680])" << "set pen color to []" << QString();
        // The second slot exists without a value. It shows as empty and must not gain a value on
        // writing, so the array keeps its single 5.
        QTest::newRow("values missing") << 1 << R"(["gotoX:y:", 5])" << "go to x: [5] y: []" << QString();
        QTest::newRow("nested form") << 2 << R"(["say:", [["hi"]]])" << "say [hi]" << QString();
        QTest::newRow("flat values in this program's own form") << 2 << R"(["say:", "hi"])" << "say [hi]" << QString();
        QTest::newRow("flat reporter in this program's own form")
            << 2 << R"(["heading:", ["randomFrom:to:", 0, 360]])" << "point in direction (randomFrom:to: 0 360)" << QString();
        QTest::newRow("procedure call") << 1 << R"(["call", "jump %n times", 3])" << "jump [3] times" << QString();
        QTest::newRow("procedure call in this program's own form")
            << 2 << R"(["call", "jump %n times", 3])" << "jump [3] times" << QString();
        QTest::newRow("Scratch's words for a selector no row has")
            << 1 << R"(["createCloneOf", "_myself_"])" << "create clone of [myself]" << QString();
        // With no table entry to supply words, the selector itself becomes the first word and each
        // value gets a slot after it.
        QTest::newRow("selector no table knows, with its values")
            << 1 << R"(["noSuchBlock", "a", 7])" << "noSuchBlock [a] [7]" << QString();
        QTest::newRow("extension selector") << 1 << R"(["PicoBoard\u001fsensor", "slider"])" << "PicoBoard sensor [slider]"
                                            << QString();
        // The predicate appears in angle brackets, where other reporters get round ones. The inner
        // stack is not part of the shown row and is checked through m_subStack1 instead.
        QTest::newRow("loop with a predicate, substack in its mouth")
            << 1 << R"(["doWhile", ["mousePressed"], [["forward:", 10]]])" << "while <mouse down?>" << QString();
    }

    // Rows in Scratch 2.0's notation show their words and the values as stored, read only, and
    // the array is written back as it was read.
    void wordsAndStoredValues()
    {
        QFETCH(int, version);
        QFETCH(QString, array);
        QFETCH(QString, shown);
        QFETCH(QString, rewritten);
        QJsonArray l_Stack;
        l_Stack.append(QuorinTest::parseArray(array));
        std::unique_ptr<Block> l_pBlock(BlockIO::arrayToStack(l_Stack, version, false));
        QVERIFY(l_pBlock);
        // Only this data row is skipped. Its expectations hold for specs kept in the notation and
        // say nothing about a block shown in another way.
        if (!NotationRow::isNotation(l_pBlock->m_spec))
            QSKIP("this row is not kept in the notation");
        QCOMPARE(shownRow(l_pBlock.get()), shown);
        for (const RowPart& l_Part : qAsConst(l_pBlock->m_labelGroup->m_items)) {
            if (BlockArg* l_pSlot = asBlockArg(l_Part.item()))
                QVERIFY(!l_pSlot->isEditable());
        }
        QVERIFY(l_pBlock->boundingRect().width() > 60);
        // The default expectation is the array exactly as read, wrapped in a stack of one block.
        // Only rows with a rewritten form replace it.
        QJsonArray l_Expected = l_Stack;
        if (!rewritten.isEmpty()) {
            l_Expected = QJsonArray();
            l_Expected.append(QuorinTest::parseArray(rewritten));
        }
        QCOMPARE(written(l_pBlock.get(), version), l_Expected);
        if (l_pBlock->isCShaped()) {
            QVERIFY(l_pBlock->m_subStack1);
            QCOMPARE(l_pBlock->m_subStack1->m_op, QStringLiteral("forward:"));
        }

        // A language switch leaves the untranslated row alone.
        l_pBlock->languageChanged(nullptr);
        QCOMPARE(shownRow(l_pBlock.get()), shown);
    }

    // A procedure definition's declaration shows each parameter's name in the parameter's shape:
    // rounded for numbers, rectangular for texts, a hexagon for truth values. A call leaves a
    // truth-value slot without a value empty.
    void declarationShowsParameterNames()
    {
        QJsonArray l_Stack;
        l_Stack.append(QuorinTest::parseArray(
            R"(["procDef", "jump %n times %s %b", ["height", "word", "fast"], [1, "", false], false])"));
        std::unique_ptr<Block> l_pHat(BlockIO::arrayToStack(l_Stack, 1, false));
        QVERIFY(l_pHat);
        // The declaration is a block nested in the hat's first argument row, at item 1.
        Block* l_pDeclaration = asBlock(l_pHat->m_argGroups.at(0)->m_items.at(1).item());
        QVERIFY(l_pDeclaration);
        QCOMPARE(shownRow(l_pDeclaration), QStringLiteral("jump [height] times [word] [fast]"));
        // Filled in slot order, so it can be compared with the order of %n, %s and %b in the
        // declaration.
        QList<int> l_Shapes;
        for (const RowPart& l_Part : qAsConst(l_pDeclaration->m_labelGroup->m_items)) {
            if (BlockArg* l_pSlot = asBlockArg(l_Part.item())) {
                l_Shapes.append(l_pSlot->m_shape->m_shapeType);
                // The name stands inside its outline, clear of the pointed ends.
                const QRectF l_Text = l_pSlot->textRect();
                // Leaves at least 3 units free at both ends of the outline.
                QVERIFY(l_Text.left() >= 3 && l_Text.right() <= l_pSlot->m_shape->m_width - 3);
            }
        }
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE(l_Shapes, (QList<int>{NumberShape, RectShape, BooleanShape}));

        // The call stores false for %b, and that must show as "[]" and not as the word "false".
        QJsonArray l_Call;
        l_Call.append(QuorinTest::parseArray(R"(["call", "jump %n times %s %b", 1, "a", false])"));
        std::unique_ptr<Block> l_pCall(BlockIO::arrayToStack(l_Call, 1, false));
        QCOMPARE(shownRow(l_pCall.get()), QStringLiteral("jump [1] times [a] []"));
    }

    // Every block of Scratch 2.0 projects shows some words: rows in Scratch's notation, the clone
    // blocks, procedure definitions, calls and parameters, selectors no table knows.
    void fixtureBlocksShowTheirWords_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("least");
        QTest::newRow("motion") << "motion.sb2" << 20;
        QTest::newRow("clones") << "control.sb2" << 15;
        QTest::newRow("pen") << "pen.sb2" << 15;
        QTest::newRow("procedures") << "procedures-number-number-boolean.sb2" << 15;
        QTest::newRow("unknown block in a loop") << "unknown-opcode-in-c-block.sb2" << 3;
    }
    void fixtureBlocksShowTheirWords()
    {
        QFETCH(QString, file);
        QFETCH(int, least);
        // The decoded stage is owned here, so the block pointers collected below are valid only
        // while l_pStage lives.
        std::unique_ptr<ScratchStage> l_pStage(
            ProjectIO().decodeProjectFromZipFile(QuorinTest::fixturesDir() + QStringLiteral("/sb2/") + file));
        QVERIFY(l_pStage);
        const QList<QGraphicsItem*> l_Blocks = l_pStage->m_sprites.first()->allBlocks();
        // Without this bound, a project that decoded to no blocks would pass, since the loop would
        // find nothing blank.
        QVERIFY(l_Blocks.size() >= least);
        // Gathers the selectors of failing blocks instead of stopping at the first, so one run
        // names them together. A block that is both blank and flat is listed twice.
        QStringList l_Blank;
        for (QGraphicsItem* l_pItem : l_Blocks) {
            Block* l_pBlock = asBlock(l_pItem);
            // Counts as blank only when both the label row and the first argument row are empty,
            // because the words may stand in either one.
            if (l_pBlock->m_labelGroup->m_items.isEmpty() && l_pBlock->m_argGroups.first()->m_items.isEmpty())
                l_Blank.append(l_pBlock->m_op);
            // Nothing is drawn as a thin sliver.
            if (l_pBlock->boundingRect().height() < 20)
                l_Blank.append(l_pBlock->m_op + QStringLiteral(" (sliver)"));
        }
        QVERIFY2(l_Blank.isEmpty(), qPrintable(l_Blank.join(' ')));
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN(TestNotationRow)
#include "tst_notationrow.moc"
