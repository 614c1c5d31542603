/*
 * Checks the layout arithmetic of blocks on two levels. Table-driven cases hand plain sizes to the
 * BlockLayout functions and compare positions, outline sizes and substack heights with numbers
 * worked out by hand. The later cases build real Block objects from JSON specs and look for the
 * same arithmetic in their shapes, child positions, else label and buttons. The width of a real
 * label depends on the font, so those cases derive what they expect from measured widths. The
 * block tables are created once, before a block is built. A block inserted into another goes with
 * it, so a case holds only the topmost one.
 */
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "scene/IconButton.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockLayout.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

using BlockLayout::Item;

// Lets QVector<Item> travel through addColumn and QFETCH, which need the element type registered
// with Qt's meta-type system. The macro specialises a global template, so it has to stay outside
// the unnamed namespace.
Q_DECLARE_METATYPE(BlockLayout::Item)

namespace {

// Needed by the constructors only; no expectation in these cases reads the colour back.
const int kColor = 0xFB605B;


// The caller owns the result. Cases put the topmost block in a unique_ptr and pass the others on
// to insertBlock or replaceArgWithBlock, after which they must not be deleted separately unless
// removed again.
Block* newBlock(const QString& type, const QString& labels = QString(), const QString& args = QString())
{
    return new Block(QuorinTest::jsonSpec(labels, args), type, kColor, QStringLiteral("someOp"), {});
}

// Drops the y values so that the row table can compare horizontal places alone; heights have their
// own case below.
QVector<qreal> xsOf(const BlockLayout::Row& row)
{
    QVector<qreal> xs;
    for (const QPointF& p : row.positions)
        xs.append(p.x());
    return xs;
}

} // namespace

class TestBlockLayout : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first case, so the tables exist before a block is constructed.
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // The expected x values follow one walk along the row: start at the left indent less the first
    // item's adjustment, then add the item's width and a gap of 4. The row's width is the right
    // edge of its last item, without a gap after it.
    void rowPositions_data()
    {
        QTest::addColumn<QVector<Item>>("items");
        QTest::addColumn<QString>("blockType");
        QTest::addColumn<int>("indentLeft");
        QTest::addColumn<QVector<qreal>>("xs");
        QTest::addColumn<int>("width");

        // An Item is a kind, a width and a height. A kind starting with a percent sign is a slot,
        // whose second character is its letter.
        const Item label10{QStringLiteral("label"), 10, 17};
        const Item label40{QStringLiteral("label"), 40, 17};
        const Item slot{QStringLiteral("%n"), 32, 22};
        const Item icon{QStringLiteral("icon"), 10, 24};
        // After the label the next place would be 4 + 10 + 4 = 18, but a slot in second place is
        // moved out to 30, so the row ends at 30 + 32 = 62.
        QTest::newRow("narrow label then slot: at least 30") << QVector<Item>{label10, slot} << " " << 4
                                                               << QVector<qreal>{4, 30} << 62;
        // Here 4 + 40 + 4 = 48 is already beyond 30, so the least place has no effect and the
        // width is 48 + 32 = 80.
        QTest::newRow("wide label then slot") << QVector<Item>{label40, slot} << " " << 4
                                              << QVector<qreal>{4, 48} << 80;
        QTest::newRow("label after label: no least place") << QVector<Item>{label10, label10} << " " << 4
                                                           << QVector<qreal>{4, 18} << 28;
        // The label behind the icon starts at 4 + 10 + 4 + 3 = 21. The extra 3 is given once: the
        // next label follows at 21 + 40 + 4 = 65.
        QTest::newRow("icon then label: 3 further") << QVector<Item>{icon, label40, label10} << " " << 4
                                                    << QVector<qreal>{4, 21, 65} << 75;
        QTest::newRow("label then icon: at least 30") << QVector<Item>{label10, icon} << " " << 4
                                                      << QVector<qreal>{4, 30} << 40;
        // The adjustment is taken off the indent: 9 - 4 = 5 for a boolean in a boolean block, and
        // 6 - 2 = 4 for a number in a reporter below.
        QTest::newRow("boolean slot opens a boolean block")
            << QVector<Item>{Item{QStringLiteral("%b"), 32, 22}} << "b" << 9 << QVector<qreal>{5} << 37;
        QTest::newRow("number slot opens a reporter") << QVector<Item>{slot} << "r" << 6 << QVector<qreal>{4} << 36;
        // The running position loses its fraction before the next item is placed: 4 + 30.7 + 4 =
        // 38.7 becomes 38, then 38 + 5.5 + 4 = 47.5 becomes 47. Cutting only at the end would put
        // the last label at 48.
        QTest::newRow("fractions are cut after each item")
            << QVector<Item>{Item{QStringLiteral("label"), 30.7, 17}, Item{QStringLiteral("label"), 5.5, 17},
                             label10}
            << " " << 4 << QVector<qreal>{4, 38, 47} << 57;
    }
    void rowPositions()
    {
        QFETCH(QVector<Item>, items);
        QFETCH(QString, blockType);
        QFETCH(int, indentLeft);
        QFETCH(QVector<qreal>, xs);
        QFETCH(int, width);

        // The first item's adjustment comes from the block letter and the item's letter.
        const QString kind = items.first().kind;
        // A slot such as %n gives the letter n. Labels and icons give an empty string, for which
        // the adjustment is 0.
        const QString letter = kind.startsWith(QLatin1Char('%')) ? kind.mid(1, 1) : QString();
        const int adjustment = BlockLayout::firstItemAdjustment(blockType, letter);
        const BlockLayout::Row row = BlockLayout::placeRow(items, QPointF(0, 0), indentLeft, 3, adjustment);
        QCOMPARE(xsOf(row), xs);
        QCOMPARE(row.width, width);
    }

    // The row is as high as its tallest item, 22, so the 17 high label is lowered by (22 - 17) / 2
    // = 2.5. The offset (50, 7) and the top indent of 3 move the items but do not count in the
    // row's width or height.
    void rowCentresItemsAndAddsItsOffset()
    {
        const QVector<Item> items{{QStringLiteral("label"), 20, 17}, {QStringLiteral("%n"), 32, 22}};
        const BlockLayout::Row row = BlockLayout::placeRow(items, QPointF(50, 7), 4, 3, 0);
        QCOMPARE(row.positions.at(0), QPointF(54, 3 + 2.5 + 7));
        QCOMPARE(row.positions.at(1), QPointF(80, 3 + 0 + 7));
        QCOMPARE(row.height, 22);
        QCOMPARE(row.width, 62);
    }

    // The adjustment depends on the pair of block letter and item letter, not on the item alone: a
    // number slot gives 2 in a reporter but 0 in a boolean block or a command.
    void firstItemAdjustment_data()
    {
        QTest::addColumn<QString>("blockType");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("adjustment");
        QTest::newRow("boolean in boolean") << "b" << "b" << 4;
        QTest::newRow("number in boolean") << "b" << "n" << 0;
        QTest::newRow("reporter in reporter") << "r" << "r" << 2;
        QTest::newRow("number menu in reporter") << "r" << "d" << 2;
        QTest::newRow("number in reporter") << "r" << "n" << 2;
        QTest::newRow("text in reporter") << "r" << "s" << 0;
        QTest::newRow("number in command") << " " << "n" << 0;
        QTest::newRow("label") << "r" << "" << 0;
    }
    void firstItemAdjustment()
    {
        QFETCH(QString, blockType);
        QFETCH(QString, item);
        QFETCH(int, adjustment);
        QCOMPARE(BlockLayout::firstItemAdjustment(blockType, item), adjustment);
    }

    // The expected width is the larger of the block type's least width and label plus widest
    // argument row, with the right indent and 4 added. The expected height comes from the rows and
    // the vertical indents.
    void blockArrangement_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QSize>("label");
        QTest::addColumn<QVector<QSize>>("rows");
        QTest::addColumn<int>("outlineWidth");
        QTest::addColumn<int>("topHeight");

        QTest::newRow("empty command: 36 + 3 + 4") << " " << QSize(0, 0) << QVector<QSize>{QSize(0, 0)} << 43 << 6;
        QTest::newRow("empty letter") << "" << QSize(0, 0) << QVector<QSize>{QSize(0, 0)} << 43 << 6;
        QTest::newRow("command outline") << "o" << QSize(0, 0) << QVector<QSize>{QSize(0, 0)} << 43 << 6;
        QTest::newRow("w has no least width") << "w" << QSize(0, 0) << QVector<QSize>{QSize(0, 0)} << 7 << 6;
        QTest::newRow("hat: 80 + 3 + 4") << "h" << QSize(30, 17) << QVector<QSize>{QSize(0, 0)} << 87 << 32;
        QTest::newRow("loop: 80 + 3 + 4") << "c" << QSize(30, 17) << QVector<QSize>{QSize(0, 0)} << 87 << 22;
        // Label and row stand side by side, so their widths add up: 60 + 70 = 130, and 130 + 3 + 4
        // = 137. The height takes the taller of the two, 22 + 6 = 28.
        QTest::newRow("wide rows win") << " " << QSize(60, 17) << QVector<QSize>{QSize(70, 22)} << 137 << 28;
        QTest::newRow("reporter, no least width") << "r" << QSize(0, 0) << QVector<QSize>{QSize(32, 22)} << 40 << 26;
        // Rows share one column, so the widest counts and the heights add up: 20 + 50 + 7 = 77
        // wide and 22 + 24 + 6 = 52 high.
        QTest::newRow("rows under each other") << " " << QSize(20, 17)
                                               << QVector<QSize>{QSize(40, 22), QSize(50, 24)} << 77 << 52;
        // Without argument rows the label size is not read at all, and the result equals that of
        // the empty command. An empty row has to be passed, as in the hat and loop rows, for the
        // label to count.
        QTest::newRow("no argument rows: label ignored") << " " << QSize(60, 17) << QVector<QSize>{} << 43 << 6;
    }
    void blockArrangement()
    {
        QFETCH(QString, type);
        QFETCH(QSize, label);
        QFETCH(QVector<QSize>, rows);
        QFETCH(int, outlineWidth);
        QFETCH(int, topHeight);

        // A real block supplies the type and the four indents, so the table is tested against the
        // values its constructor sets for that letter and not against copies kept here.
        const Block reference(QString(), type, kColor, QStringLiteral("someOp"), {});
        BlockLayout::BlockInput input;
        input.type = reference.m_type;
        input.indentTop = reference.m_indentTop;
        input.indentBottom = reference.m_indentBottom;
        input.indentLeft = reference.m_indentLeft;
        input.indentRight = reference.m_indentRight;
        input.labelRow = label;
        input.argRows = rows;
        const BlockLayout::BlockResult result = BlockLayout::arrangeBlock(input);
        QCOMPARE(result.outlineWidth, outlineWidth);
        QCOMPARE(result.topHeight, topHeight);
    }

    // Label 30 and rows 40 wide end at 70. Buttons stand 5 to the right of that and 5 below the
    // top of their row, hence x 75 and y 5 and 27. The outline adds the last button's width, 70 +
    // 14 + 3 + 4 = 91.
    void rowsAndButtons()
    {
        BlockLayout::BlockInput input;
        input.type = QStringLiteral(" ");
        input.indentTop = 3;
        input.indentBottom = 3;
        input.labelRow = QSize(30, 17);
        input.argRows = {QSize(40, 22), QSize(40, 22)};
        input.buttonCount = 2;
        input.lastButtonWidth = 14;
        const BlockLayout::BlockResult result = BlockLayout::arrangeBlock(input);
        // The label row is centred on the first row; the second row sits under the first.
        QCOMPARE(result.labelOffset, QPointF(0, 2.5));
        QCOMPARE(result.rowOffsets, (QVector<QPointF>{QPointF(30, 0), QPointF(30, 22)}));
        QCOMPARE(result.buttonPositions, (QVector<QPointF>{QPointF(75, 5), QPointF(75, 27)}));
        QCOMPARE(result.outlineWidth, 70 + 14 + 3 + 4);
        QCOMPARE(result.topHeight, 44 + 6);

        // The else label's width loses its fraction, and 4 + 120 + 2 + 3 + 4 = 133 then exceeds
        // the 91 reached by the rows, so the else label sets the outline.
        input.elseLabelWidth = 120.6;
        QCOMPARE(BlockLayout::arrangeBlock(input).outlineWidth, 4 + 120 + 2 + 3 + 4);
    }

    // Neighbouring blocks overlap by 3, so a block adds its height less 3, with the fraction cut:
    // 31.5 gives 28. The space left at the end is 12, or 15 when the last block is a final one.
    void substackHeights_data()
    {
        QTest::addColumn<QVector<qreal>>("heights");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<int>("height");
        QTest::newRow("empty") << QVector<qreal>{} << false << 12;
        QTest::newRow("one block") << QVector<qreal>{29} << false << 26 + 12;
        QTest::newRow("two blocks") << QVector<qreal>{29, 31.5} << false << 26 + 28 + 12;
        QTest::newRow("ending in a final block") << QVector<qreal>{29, 26} << true << 26 + 23 + 15;
    }
    void substackHeights()
    {
        QFETCH(QVector<qreal>, heights);
        QFETCH(bool, terminal);
        QFETCH(int, height);
        QCOMPARE(BlockLayout::substackHeight(heights, terminal), height);
    }

    void emptyCommandBlock()
    {
        std::unique_ptr<Block> block(newBlock(QStringLiteral(" ")));
        QCOMPARE(block->m_shape->m_width, 43);
        QCOMPARE(block->m_shape->m_topHeight, 6);
    }

    void slotAfterANarrowLabel()
    {
        std::unique_ptr<Block> block(newBlock(QStringLiteral(" "), QString(), QStringLiteral("x %n")));
        ArgGroup* row = block->m_argGroups.at(0);
        // Guards the premise of this case. A wider label could push the slot past 30 by itself,
        // and the check on the least place would then depend on the font.
        QVERIFY(row->m_items.at(0).boundingRect().width() < 20);
        QCOMPARE(row->m_items.at(0).x(), 4.0);
        QCOMPARE(row->m_items.at(1).x(), 30.0);

        // The argument row starts beside the label row.
        std::unique_ptr<Block> labelled(newBlock(QStringLiteral(" "), QStringLiteral("wait"), QStringLiteral("%n")));
        const int labelWidth = labelled->m_labelGroup->width();
        QCOMPARE(labelled->m_argGroups.at(0)->m_items.at(0).x(), qreal(labelWidth + 4));
        // The least width of 36 applies to label and arguments together, before 3 and 4 are added.
        QCOMPARE(labelled->m_shape->m_width, qMax(36, labelWidth + labelled->m_argGroups.at(0)->width()) + 3 + 4);
    }

    void hatLeastWidth()
    {
        std::unique_ptr<Block> hat(newBlock(QStringLiteral("h"), QStringLiteral("go")));
        // 80 + 3 + 4 from the layout; the hat outline itself keeps at least 100.
        QCOMPARE(hat->m_shape->m_width, 100);
        // The text has to be long enough to pass both least widths, 80 in the layout and 100 in
        // the outline; the check on 100 below confirms it for the font in use.
        std::unique_ptr<Block> wide(
            newBlock(QStringLiteral("h"), QStringLiteral("when this long label is clicked at last")));
        QCOMPARE(wide->m_shape->m_width, wide->m_labelGroup->width() + 3 + 4);
        QVERIFY(wide->m_shape->m_width > 100);
        QCOMPARE(hat->m_shape->m_topHeight, hat->m_labelGroup->height() + 12 + 3);
    }

    void substacksOfRealBlocks()
    {
        std::unique_ptr<Block> loop(newBlock(QStringLiteral("c"), QStringLiteral("repeat")));
        QCOMPARE(loop->m_shape->m_substack1Height, 12);

        Block* command = newBlock(QStringLiteral(" "), QStringLiteral("move"));
        loop->insertBlockSub1(command);
        const qreal h = command->boundingRect().height();
        QCOMPARE(command->pos(), QPointF(15, loop->m_shape->m_topHeight));
        // The command's height less the overlap of 3, cut to a whole number, replaces nothing of
        // the 12 an empty substack has: it is added to it.
        QCOMPARE(loop->m_shape->m_substack1Height, int(h - 3) + 12);

        Block* finalBlock = newBlock(QStringLiteral("f"), QStringLiteral("stop"));
        // Removal hands the block back to the case, which deletes it itself. The substack is then
        // free for the final block, whose presence turns the closing 12 into 15.
        loop->removeBlock(command);
        delete command;
        loop->insertBlockSub1(finalBlock);
        QCOMPARE(loop->m_shape->m_substack1Height, int(finalBlock->boundingRect().height() - 3) + 15);

        // A block below hangs where the outline says.
        Block* next = newBlock(QStringLiteral(" "), QStringLiteral("after"));
        loop->insertBlock(next);
        QCOMPARE(next->pos(), QPointF(0, loop->m_shape->nextBlockY()));
        QCOMPARE(loop->m_shape->nextBlockY(), loop->m_shape->m_topHeight + loop->m_shape->m_substack1Height + 15);
    }

    void ifElseSecondSubstack()
    {
        std::unique_ptr<Block> ifElse(newBlock(QStringLiteral("e"), QStringLiteral("if")));
        Block* inElse = newBlock(QStringLiteral(" "), QStringLiteral("move"));
        ifElse->insertBlockSub2(inElse);
        const int top = ifElse->m_shape->m_topHeight;
        // The first substack is empty and takes 12. The bar between the substacks adds 18, less
        // the usual overlap of 3.
        QCOMPARE(inElse->pos(), QPointF(15, top + 12 + 18 - 3));
        QCOMPARE(ifElse->m_shape->m_substack2Height, int(inElse->boundingRect().height() - 3) + 12);

        // The else label stands in the middle bar and moves with the first substack.
        const qreal labelHeight = ifElse->m_elseLabel->boundingRect().height();
        // Half the label's height is cut to a whole number before it is subtracted, so the
        // expectation has to use the same cast.
        QCOMPARE(ifElse->m_elseLabel->pos(), QPointF(4, top + 12 + 4 - int(labelHeight * 0.5)));
        Block* inIf = newBlock(QStringLiteral(" "), QStringLiteral("turn"));
        // Filling the first substack has to shift both the else label and the block in the second
        // one, although neither was touched directly.
        ifElse->insertBlockSub1(inIf);
        const int sub1 = ifElse->m_shape->m_substack1Height;
        QCOMPARE(ifElse->m_elseLabel->pos(), QPointF(4, top + sub1 + 4 - int(labelHeight * 0.5)));
        QCOMPARE(inElse->pos(), QPointF(15, top + sub1 + 18 - 3));
    }

    void buttonsOfAnExtendableBlock()
    {
        std::unique_ptr<Block> block(newBlock(QStringLiteral(" "), QStringLiteral("ports"), QStringLiteral("%x %n")));
        block->addArgGroup();
        QCOMPARE(block->m_iconButtons.size(), 2);
        // Buttons line up behind the widest row, not behind their own, so both share one x value.
        const int rowsRight = block->m_labelGroup->width()
                              + qMax(block->m_argGroups.at(0)->width(), block->m_argGroups.at(1)->width());
        QCOMPARE(block->m_iconButtons.at(1)->pos(), QPointF(rowsRight + 5, block->m_argGroups.at(0)->height() + 5));
        QCOMPARE(block->m_iconButtons.at(0)->pos(), QPointF(rowsRight + 5, 5));
    }

    void expressionLayoutStopsAtTheCommand()
    {
        std::unique_ptr<Block> above(newBlock(QStringLiteral(" "), QStringLiteral("first")));
        Block* command = newBlock(QStringLiteral(" "), QStringLiteral("say"), QStringLiteral("%n"));
        above->insertBlock(command);
        // Three reporters are nested in the first slot of one another, with r3 innermost, so that
        // a change in r3 has to travel through r2 and r1 to reach the command.
        Block* r1 = newBlock(QStringLiteral("r"), QString(), QStringLiteral("%n + %n"));
        Block* r2 = newBlock(QStringLiteral("r"), QString(), QStringLiteral("%n + %n"));
        Block* r3 = newBlock(QStringLiteral("r"), QString(), QStringLiteral("%n + %n"));
        command->replaceArgWithBlock(command->arg(0), r1, nullptr);
        r1->replaceArgWithBlock(r1->arg(0), r2, nullptr);
        r2->replaceArgWithBlock(r2->arg(0), r3, nullptr);

        const int aboveWidth = above->m_shape->m_width;
        // Listed from the inside out; the index printed on failure tells at which level the
        // widening stopped.
        const QList<int> before{r3->m_shape->m_width, r2->m_shape->m_width, r1->m_shape->m_width,
                                command->m_shape->m_width};
        // An impossible width serves as a marker: if it is still 1 after the edit, the block above
        // was not laid out again.
        above->m_shape->m_width = 1; // would be repaired by a layout of the block above

        r3->blockArg(1, 0)->setArgValue(QStringLiteral("123456789012"), QString());
        const QList<int> after{r3->m_shape->m_width, r2->m_shape->m_width, r1->m_shape->m_width,
                               command->m_shape->m_width};
        for (int i = 0; i < before.size(); ++i)
            QVERIFY2(after.at(i) > before.at(i), qPrintable(QString::number(i)));
        QCOMPARE(above->m_shape->m_width, 1);
        above->m_shape->m_width = aboveWidth;
    }

    void feedbackShapesCopyFromBlocksAndSlots()
    {
        std::unique_ptr<Block> command(newBlock(QStringLiteral(" "), QStringLiteral("move")));
        std::unique_ptr<Block> hat(newBlock(QStringLiteral("h"), QStringLiteral("when")));
        // One shape serves for all three copies, so each copy has to overwrite the type or size
        // left by the one before it.
        BlockShape feedback(RectShape, 0x00FF00);

        feedback.copyFeedbackShapeFrom(command.get(), false, false, 0);
        QCOMPARE(int(feedback.m_shapeType), int(CmdShape));
        QCOMPARE(feedback.m_width, command->m_shape->m_width);
        QCOMPARE(feedback.m_topHeight, int(command->boundingRect().height()));

        feedback.copyFeedbackShapeFrom(hat.get(), false, false, 0);
        // A command gives its full bounding height as the top height, whereas a hat gives the top
        // height of its own shape.
        QCOMPARE(feedback.m_topHeight, hat->m_shape->m_topHeight);

        BlockArg* slot = command->blockArg(0, 0);
        QVERIFY(!slot);
        BlockArg number(QStringLiteral("n"), kColor, true, QString(), nullptr);
        feedback.copyFeedbackShapeFrom(&number, true, false, 0);
        QCOMPARE(int(feedback.m_shapeType), int(NumberShape));
        QCOMPARE(feedback.m_width, 30);
        QCOMPARE(feedback.m_topHeight, 20);
    }

private:
    // Belongs to the test object and so outlives the blocks, which are local to the cases.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

// The generated moc file has to be included after the class, because a class with Q_OBJECT is
// defined in this source file and not in a header.
QUORIN_TEST_MAIN(TestBlockLayout)
#include "tst_blocklayout.moc"
