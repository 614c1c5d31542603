/*
 * Tests where a dragged block may join others and what the canvas holds once it is let go. The
 * first tests check single rules: snap distance, ties, which slots a reporter fits and which
 * targets are collected at the grab. The later ones play whole mouse gestures and compare the
 * outline shown before the release with the stacks drawn, the stacks saved and the undo stack. The
 * helpers at the top turn stacks into sorted text for this. Insert types are numbers: 0 after a
 * block, 1 above a stack, 2 and 3 into the first and second mouth, 4 around a stack.
 */
#include "CanvasFixture.h"
#include "EditorFixture.h"
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "core/CommonHelper.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"
#include "project/ScratchSprite.h"
#include "editor/BlockPalette.h"
#include "editor/DragBlock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScrollBar>

#include <memory>

using QuorinTest::namedBlock;
using QuorinTest::namedStack;
using QuorinTest::stackChain;

namespace {

// The height is cut to a whole number. To put a block above a target, the tests place its corner
// at 3 minus this height from the target's, so the two overlap by 3: a block 28 high goes 25
// above.
int ownHeight(Block* block)
{
    return static_cast<int>(block->boundingRect().height());
}

// A stack as drawn: "A B(R) C[D][E]", the selectors down the chain, the reporters in a block's
// slots in parentheses, a C block's mouths in brackets.
QString drawnStack(Block* first)
{
    QStringList parts;
    // Follows the chain in a loop and goes into slots and mouths by recursion. A null block gives
    // an empty text, which is how an empty mouth comes out as "[]". A block in the first mouth of
    // an if-else under main gives "main: doIfElse[t5_led:][]".
    for (Block* b = first; b; b = b->m_nextBlock) {
        QString part = b->m_op;
        for (ArgGroup* group : qAsConst(b->m_argGroups)) {
            for (const RowPart& row : qAsConst(group->m_items)) {
                if (Block* reporter = asBlock(row.item()))
                    part += QStringLiteral("(%1)").arg(drawnStack(reporter));
            }
        }
        if (b->isCShaped()) {
            part += QStringLiteral("[%1]").arg(drawnStack(b->m_subStack1));
            // An if-else shape has a second mouth, so it gets two pairs of brackets even when both
            // are empty; other C shapes get one.
            if (b->m_shape->m_shapeType == IfElseShape)
                part += QStringLiteral("[%1]").arg(drawnStack(b->m_subStack2));
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

QStringList drawnStacks(const ScriptsPane& pane)
{
    QStringList stacks;
    // Reads the stacks from the root item's direct children, as blocks further down a stack are
    // children of other blocks. Hidden stacks are left out, since the text stands for what the
    // user sees.
    for (QGraphicsItem* item : pane.rootItem()->childItems()) {
        Block* top = asBlock(item);
        if (top && top->isVisible())
            stacks.append(drawnStack(top));
    }
    // The order of child items follows their stacking, which a drag can change, so sorting makes
    // the lists comparable. Lists of expected stacks have to be sorted too.
    stacks.sort();
    return stacks;
}

// The object's stacks as the project file holds them, in the form of QuorinTest::stacksOf.
QStringList savedStacks(const ScratchObj& obj)
{
    // Goes through writeJSON and not through the block items, so it shows whether the object
    // itself was brought up to date after a drop.
    QJsonObject record;
    obj.writeJSON(record);
    QStringList stacks;
    // Each script is an array of x, y and the array of its blocks. A stack at 40, 260 becomes
    // "40,260: " followed by its blocks as compact JSON.
    for (const QJsonValue& value : record.value(QStringLiteral("scripts")).toArray()) {
        const QJsonArray stack = value.toArray();
        stacks.append(QStringLiteral("%1,%2: %3")
                          .arg(stack.at(0).toDouble())
                          .arg(stack.at(1).toDouble())
                          .arg(QString::fromUtf8(QJsonDocument(stack.at(2).toArray()).toJson(QJsonDocument::Compact))));
    }
    stacks.sort();
    return stacks;
}

// Where a dropped command block joined, named as the snap target that gives that join: the
// block it went after or into (insert types 0, 2, 3), or the stack it went above (1) or around
// (4); no target when it lies loose.
ScriptsPane::possibleTarget_t joinOf(Block* block)
{
    ScriptsPane::possibleTarget_t join;
    // The parent is asked first because a block put between two others also has a next block: X
    // dropped between A and B must be named as after A, not as above B. A stack's top block has
    // the root item as its parent, which is no block, and falls through to the other cases.
    if (Block* parent = asBlock(block->parentItem())) {
        join.target = parent;
        join.INSERT_TYPE = parent->m_nextBlock == block ? 0 : parent->m_subStack1 == block ? 2 : 3;
    } else if (block->isCShaped() && block->m_subStack1) {
        // This reads a filled mouth as a stack that was wrapped, so it holds for blocks that were
        // dragged with an empty mouth. In the same way, the next case needs a block that was
        // dragged without followers.
        join.target = block->m_subStack1;
        join.INSERT_TYPE = 4;
    } else if (block->m_nextBlock) {
        join.target = block->m_nextBlock;
        join.INSERT_TYPE = 1;
    }
    return join;
}

QString joinText(const ScriptsPane::possibleTarget_t& join)
{
    Block* target = asBlock(join.target);
    // The address is part of the text because several blocks on the canvas share a selector: with
    // the selector alone, joining the wrong wait block would look like a match.
    return target ? QStringLiteral("%1 %2 (%3)").arg(join.INSERT_TYPE).arg(target->m_op).arg(quintptr(target), 0, 16)
                  : QStringLiteral("loose");
}

// Goes down through every child item, not just blocks, and lists a parent before its children.
// Followers, blocks in mouths and reporters in slots are all reached this way.
void collectBlocks(QGraphicsItem* item, QList<Block*>& blocks)
{
    if (Block* block = asBlock(item))
        blocks.append(block);
    for (QGraphicsItem* child : item->childItems())
        collectBlocks(child, blocks);
}

// The first block of the canvas's stacks that lies beyond the scene the canvas scrolls over.
Block* blockOutsideScene(const ScriptsPane& pane)
{
    QList<Block*> blocks;
    for (QGraphicsItem* item : pane.rootItem()->childItems()) {
        if (item->isVisible())
            collectBlocks(item, blocks);
    }
    for (Block* block : qAsConst(blocks)) {
        // The bounding rectangle has to lie wholly within the scene, so a block that sticks out by
        // a part of its edge counts as outside. Hidden stacks were skipped above, as they aren't
        // on show.
        if (!pane.sceneRect().contains(block->sceneBoundingRect()))
            return block;
    }
    return nullptr;
}

} // namespace

class TestDropTargets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void init()
    {
        // A new canvas for each data row, so the undo stack starts empty and the tests can ask for
        // a count of exactly 1. It is shown at once because the drags are sent as mouse events to
        // the view.
        m_canvas = std::make_unique<QuorinTest::CanvasFixture>();
        m_canvas->show();
    }

    void cleanup() { m_canvas.reset(); }

    // Drops through real drags: the dragged block's top-left corner ends at the offset from the
    // target's point. Distance: half the horizontal offset plus the vertical one; a command
    // block snaps below 30, a reporter below 15, and a reporter only into a slot it fits.
    void snapDistances_data()
    {
        QTest::addColumn<QString>("dragged"); // "command", or a reporter's type letter
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("snaps");

        // Worked distances for the commands: 40 / 2 + 9 = 29 snaps, 40 / 2 + 12 = 32 doesn't, 20 /
        // 2 + 19 = 29 snaps, 58 / 2 = 29 snaps, and 60 / 2 = 30 is no longer below 30. The signs
        // don't matter.
        QTest::newRow("command 40 right, 9 below") << "command" << QPointF(40, 9) << true;
        QTest::newRow("command 40 right, 12 below") << "command" << QPointF(40, 12) << false;
        QTest::newRow("command 20 left, 19 above") << "command" << QPointF(-20, -19) << true;
        QTest::newRow("command 58 left") << "command" << QPointF(-58, 0) << true;
        QTest::newRow("command 60 left") << "command" << QPointF(-60, 0) << false;
        // For reporters 20 / 2 + 4 = 14 snaps, 30 / 2 = 15 is just too far, and 14 straight up
        // snaps. The boolean lies exactly on its slot, so its refusal comes from the type and not
        // from the distance.
        QTest::newRow("reporter 20 right, 4 below") << "r" << QPointF(20, 4) << true;
        QTest::newRow("reporter 30 right") << "r" << QPointF(30, 0) << false;
        QTest::newRow("reporter 14 above") << "r" << QPointF(0, -14) << true;
        QTest::newRow("boolean right on a number slot") << "b" << QPointF(0, 0) << false;
    }
    void snapDistances()
    {
        QFETCH(QString, dragged);
        QFETCH(QPointF, offset);
        QFETCH(bool, snaps);

        if (dragged == QLatin1String("command")) {
            Block* target = namedBlock(QStringLiteral("T"));
            m_canvas->place(target, 400, 200);
            Block* moved = namedBlock(QStringLiteral("X"));
            m_canvas->place(moved, 700, 450);
            const QPointF point = target->mapToScene(QPointF(0, target->m_shape->nextBlockY() - 3));

            // The point lies 3 above the target's nextBlockY, as joined blocks overlap by that
            // much. Both blocks start far enough apart that they can't snap before the drag.
            m_canvas->dragBlockTo(moved, point + offset);
            QCOMPARE(stackChain(target), QString(snaps ? "T X" : "T"));
            // Without a snap the block must lie exactly where it was let go. After a snap its
            // position counts from its new parent, so this comparison wouldn't hold.
            if (!snaps)
                QCOMPARE(moved->pos(), point + offset);
        } else {
            Block* host = namedBlock(QStringLiteral("set"), QStringLiteral(" "), QStringLiteral("%n"));
            m_canvas->place(host, 400, 200);
            BlockArg* slot = host->blockArg(0, 0);
            Block* reporter = namedBlock(QStringLiteral("R"), dragged);
            m_canvas->place(reporter, 700, 450);

            m_canvas->dragBlockTo(reporter, slot->scenePos() + offset, QPointF(10, 6));
            // Both ends of the link are checked, the host's argument and the reporter's parent,
            // because they are stored apart and have to agree whether the reporter snapped or not.
            QCOMPARE(host->arg(0) == reporter, snaps);
            QCOMPARE(reporter->parentItem() == host, snaps);
        }
        // A drop is one undo step whether the block joined something or was just moved.
        QCOMPARE(m_canvas->stack.count(), 1);
    }

    // Of targets at equal whole distances the earlier one stays chosen.
    void earlierTargetKeptOnATie_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<int>("chosen"); // 1, 2; 0 none

        // Distances are cut to whole numbers before they are compared. 10.7 and 10.3 both count as
        // 10 and the first stays, while 9.9 counts as 9 and wins. 29.5 counts as 29 and is still
        // within reach, but 30 isn't.
        QTest::newRow("10.7 then 10.3") << 10.7 << 10.3 << 1;
        QTest::newRow("10.7 then 9.9") << 10.7 << 9.9 << 2;
        QTest::newRow("equal") << 12.0 << 12.0 << 1;
        QTest::newRow("29.5 then 30") << 29.5 << 30.0 << 1;
        QTest::newRow("30 then 31") << 30.0 << 31.0 << 0;
    }
    void earlierTargetKeptOnATie()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(int, chosen);

        std::unique_ptr<Block> block(namedBlock(QStringLiteral("X")));
        block->setPos(100, 100);
        std::unique_ptr<Block> one(namedBlock(QStringLiteral("1")));
        std::unique_ptr<Block> two(namedBlock(QStringLiteral("2")));
        // One target lies straight below the block and the other straight above, so the horizontal
        // part is 0 and the numbers in the rows are the distances themselves. The first entry in
        // the list is the earlier one. These blocks belong to no scene, so the unique pointers
        // free them.
        QList<ScriptsPane::possibleTarget_t> targets{{QPointF(100, 100 + first), one.get(), 0},
                                                     {QPointF(100, 100 - second), two.get(), 0}};
        const ScriptsPane::possibleTarget_t best = m_canvas->pane.nearestTargetForBlockIn(block.get(), targets);
        QGraphicsItem* expected = chosen == 1 ? one.get() : chosen == 2 ? two.get() : nullptr;
        QCOMPARE(best.target, expected);
        // With no target in reach the whole result is empty, its point included, so no position of
        // a refused target is left behind.
        if (!expected)
            QCOMPARE(best.point, QPointF());
    }

    // The kinds of slot a reporter fits.
    void reporterFits_data()
    {
        QTest::addColumn<QString>("reporter"); // type letter
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("host"); // type letter of the block with the slot
        QTest::addColumn<bool>("filled");  // a number reporter already in the slot
        QTest::addColumn<bool>("fits");

        // The same reporter can be refused by one slot and taken by another that looks alike: a
        // boolean doesn't fit a number slot but does fit a number menu, and a number fits a sprite
        // menu in a command but not in a hat.
        QTest::newRow("number on number") << "r" << "%n" << " " << false << true;
        QTest::newRow("boolean on number") << "b" << "%n" << " " << false << false;
        QTest::newRow("number on text") << "r" << "%s" << " " << false << true;
        QTest::newRow("boolean on text") << "b" << "%s" << " " << false << false;
        QTest::newRow("number on boolean") << "r" << "%b" << " " << false << false;
        QTest::newRow("boolean on boolean") << "b" << "%b" << " " << false << true;
        QTest::newRow("number on number menu") << "r" << "%d.direction" << " " << false << true;
        QTest::newRow("boolean on number menu") << "b" << "%d.direction" << " " << false << true;
        QTest::newRow("number on colour") << "r" << "%c" << " " << false << true;
        QTest::newRow("number on a fixed menu") << "r" << "%m.led-color" << " " << false << false;
        QTest::newRow("number on a sprite menu") << "r" << "%m.spriteOrMouse" << " " << false << true;
        QTest::newRow("boolean on a broadcast menu") << "b" << "%m.broadcast" << " " << false << true;
        QTest::newRow("sprite menu of a hat") << "r" << "%m.spriteOrMouse" << "h" << false << false;
        QTest::newRow("number on a reporter in a number slot") << "r" << "%n" << " " << true << true;
        QTest::newRow("boolean on a reporter in a number slot") << "b" << "%n" << " " << true << false;
        QTest::newRow("number on a reporter in a fixed menu") << "r" << "%m.led-color" << " " << true << true;
    }
    void reporterFits()
    {
        QFETCH(QString, reporter);
        QFETCH(QString, token);
        QFETCH(QString, host);
        QFETCH(bool, filled);
        QFETCH(bool, fits);

        std::unique_ptr<Block> block(namedBlock(QStringLiteral("set"), host, token));
        QGraphicsItem* target = block->blockArg(0, 0);
        // The target is then the reporter lying in the slot and not the slot. That is why a number
        // fits there even in a fixed menu, which refuses it while empty; a boolean over a number
        // slot stays refused.
        if (filled) {
            Block* inSlot = namedBlock(QStringLiteral("in slot"), QStringLiteral("r"));
            block->setArg(0, 0, inSlot);
            target = inSlot;
        }
        std::unique_ptr<Block> dragged(namedBlock(QStringLiteral("R"), reporter));
        QCOMPARE(m_canvas->pane.dropCompatible(dragged.get(), target), fits);
        // Command blocks go anywhere they are offered.
        std::unique_ptr<Block> command(namedBlock(QStringLiteral("C")));
        QVERIFY(m_canvas->pane.dropCompatible(command.get(), target));
    }

    void procedureDeclarationTakesNoReporter()
    {
        // The hat owns the declaration block inside it, so the declaration is reached through the
        // hat's rows and isn't freed on its own.
        std::unique_ptr<Block> hat(
            new Block(QStringLiteral("jump"), QStringLiteral("p"), Specs::procedureColor, Specs::PROCEDURE_DEF, {}));
        Block* declaration = asBlock(hat->m_argGroups.at(0)->m_items.at(1).item());
        // The null check comes first: if the row held no block, the test would stop here instead
        // of calling a method on null.
        QVERIFY(declaration && declaration->isEmbeddedInProcHat());
        std::unique_ptr<Block> reporter(namedBlock(QStringLiteral("R"), QStringLiteral("r")));
        QVERIFY(!m_canvas->pane.dropCompatible(reporter.get(), declaration));
    }

    // The targets offered to a stack, as "insert type, target", collected at the grab.
    void targetsOffered_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QStringList>("targets");

        // On the canvas: main:, A B, L[] (empty loop), H C (hat), a lone reporter R.
        const QStringList allCommands{"0 A", "0 B", "0 C", "0 H", "0 L", "0 main:", "2 L"};
        // Above a stack means above A or L, as nothing goes above main: or the hat H, and a lone
        // reporter takes no commands. An empty loop can also go around A and L. Once its mouth is
        // filled, it is offered the same places as a plain command.
        QTest::newRow("command") << "X" << (QStringList{"1 A", "1 L"} + allCommands);
        QTest::newRow("empty loop") << "W[]" << (QStringList{"1 A", "1 L", "4 A", "4 L"} + allCommands);
        QTest::newRow("filled loop") << "W[P]" << (QStringList{"1 A", "1 L"} + allCommands);
        // A final block can't have anything below it, so no row here has type 1. The empty final
        // loop still gets "0 A" and "0 H", where blocks follow, because its mouth has room for
        // them. With a filled mouth, or for a plain final command, just the open ends and the
        // empty mouth of L remain.
        QTest::newRow("empty final loop") << "F[]" << (QStringList{"4 A", "4 L"} + allCommands);
        QTest::newRow("filled final loop") << "F[P]" << QStringList{"0 B", "0 C", "0 L", "0 main:", "2 L"};
        QTest::newRow("final command") << "S" << QStringList{"0 B", "0 C", "0 L", "0 main:", "2 L"};
        QTest::newRow("hat") << "G" << QStringList{"1 A", "1 L"};
        // B has been lifted off A, so A is an open end again and its old place is offered to it. B
        // itself is missing, since a stack is no target for its own blocks.
        QTest::newRow("block out of a stack") << "B" << (QStringList{"1 A", "1 L", "0 A", "0 C", "0 H", "0 L",
                                                                     "0 main:", "2 L"});
    }
    void targetsOffered()
    {
        QFETCH(QString, dragged);
        QFETCH(QStringList, targets);
        ScriptsPane& pane = m_canvas->pane;

        Block* a = namedStack({QStringLiteral("A"), QStringLiteral("B")});
        m_canvas->place(a, 400, 100);
        m_canvas->place(namedBlock(QStringLiteral("L"), QStringLiteral("c")), 400, 300);
        Block* h = namedBlock(QStringLiteral("H"), QStringLiteral("h"));
        h->insertBlock(namedBlock(QStringLiteral("C")));
        m_canvas->place(h, 700, 100);
        m_canvas->place(namedBlock(QStringLiteral("R"), QStringLiteral("r")), 700, 300);

        Block* moved = nullptr;
        // B is the one case that is already on the canvas, as the second block of A's stack. The
        // others are built from their text and placed on their own.
        if (dragged == QLatin1String("B")) {
            moved = a->m_nextBlock;
        } else {
            // The first letter chooses the type string: W gives "c", F gives "cf", S gives "f", G
            // gives "h", and X a blank. So "F[P]" becomes a "cf" block with P in its first mouth.
            const QString type = dragged.startsWith(QLatin1Char('W'))   ? QStringLiteral("c")
                                 : dragged.startsWith(QLatin1Char('F')) ? QStringLiteral("cf")
                                 : dragged == QLatin1String("S")        ? QStringLiteral("f")
                                 : dragged == QLatin1String("G")        ? QStringLiteral("h")
                                                                        : QStringLiteral(" ");
            moved = namedBlock(dragged.left(1), type);
            if (dragged.contains(QLatin1String("[P]")))
                moved->insertBlockSub1(namedBlock(QStringLiteral("P")));
            m_canvas->place(moved, 700, 500);
        }

        // Held below a hat's cap.
        const QPoint grip = m_canvas->viewPoint(moved->mapToScene(QPointF(10, 16)));
        // The move starts the drag, and with it the targets are collected. They have to be read
        // before the release, which empties the list.
        m_canvas->press(grip);
        m_canvas->move(grip + QPoint(0, 200));
        QStringList offered;
        for (const ScriptsPane::possibleTarget_t& target : qAsConst(pane.possibleTargets))
            offered.append(QStringLiteral("%1 %2").arg(target.INSERT_TYPE).arg(asBlock(target.target)->m_op));
        offered.sort();
        // Both lists are sorted, so the test fixes which targets are offered and not the order
        // they are found in. A doubled target would still fail it.
        targets.sort();
        QCOMPARE(offered, targets);
        m_canvas->release(grip + QPoint(0, 200));
        QVERIFY(pane.possibleTargets.isEmpty());
    }

    void reporterTargetsAreSlotsAndReporters()
    {
        Block* host = namedBlock(QStringLiteral("say"), QStringLiteral(" "), QStringLiteral("%n and %b"));
        m_canvas->place(host, 400, 100);
        Block* inner = namedBlock(QStringLiteral("plus"), QStringLiteral("r"), QStringLiteral("%n + %n"));
        host->setArg(0, 0, inner);
        Block* reporter = namedBlock(QStringLiteral("R"), QStringLiteral("r"));
        m_canvas->place(reporter, 700, 400);

        const QPoint grip = m_canvas->viewPoint(reporter->mapToScene(QPointF(3, 3)));
        m_canvas->press(grip);
        m_canvas->move(grip + QPoint(0, 50));
        QList<QGraphicsItem*> items;
        for (const ScriptsPane::possibleTarget_t& target : qAsConst(m_canvas->pane.possibleTargets)) {
            QCOMPARE(target.point, target.target->scenePos());
            items.append(target.target);
        }
        // Here the order counts as well: a reporter comes before its own slots. The host's first
        // slot isn't listed because the inner reporter fills it. The boolean slot is listed
        // although a number doesn't fit it, so being collected doesn't mean a drop is accepted;
        // dropCompatible decides that.
        QCOMPARE(items, (QList<QGraphicsItem*>{inner, inner->blockArg(0, 0), inner->blockArg(1, 0),
                                               host->blockArg(1, 0)}));
        m_canvas->release(grip + QPoint(0, 50));
    }

    // The green outline shows where the stack will go: a flat bar where it goes in, its own
    // outline above or around a stack, the slot's outline for a reporter.
    void feedbackOutline()
    {
        ScriptsPane& pane = m_canvas->pane;
        BaseShape* outline = pane.feedbackShape();
        Block* a = namedStack({QStringLiteral("A"), QStringLiteral("B")});
        m_canvas->place(a, 400, 100);
        Block* host = namedBlock(QStringLiteral("set"), QStringLiteral(" "), QStringLiteral("%n"));
        m_canvas->place(host, 400, 400);
        Block* x = namedBlock(QStringLiteral("X"));
        m_canvas->place(x, 700, 300);
        Block* loop = namedBlock(QStringLiteral("W"), QStringLiteral("c"));
        m_canvas->place(loop, 700, 450);
        Block* reporter = namedBlock(QStringLiteral("R"), QStringLiteral("r"));
        m_canvas->place(reporter, 900, 450);

        // After A: a bar 6 high, as wide as X, at the target's point.
        const QPointF afterA = a->mapToScene(QPointF(0, a->m_shape->nextBlockY() - 3));
        // The block is held 6 right of and 2 below the place, a distance of 6 / 2 + 2 = 5, well
        // within reach. The outline has to be at the target's own point all the same and not where
        // the block is held.
        holdAt(x, afterA + QPointF(6, 2));
        QVERIFY(outline->isVisible());
        QCOMPARE(outline->scenePos(), afterA);
        QCOMPARE(outline->m_shapeType, CmdShape);
        QCOMPARE(outline->m_topHeight, 6);
        QCOMPARE(outline->m_width, x->m_shape->m_width);
        // Away from every target it hides.
        m_canvas->move(m_canvas->viewPoint(QPointF(1000, 700)));
        m_canvas->move(m_canvas->viewPoint(QPointF(1000, 700)));
        QVERIFY(!outline->isVisible());
        m_canvas->release(m_canvas->viewPoint(QPointF(1000, 700)));
        QVERIFY(!outline->isVisible());

        // Around A: the loop's own outline with a mouth as high as A, less 3; the loop previews it.
        const QPointF aroundA = a->mapToScene(QPointF(-15, 3 - loop->m_shape->m_topHeight));
        // The loop's corner goes 15 left of A and its top height less 3 above it, so that A lies
        // in the mouth. For a top height of 20 that is 17 above.
        holdAt(loop, aroundA);
        QCOMPARE(outline->scenePos(), aroundA);
        QCOMPARE(outline->m_shapeType, LoopShape);
        // The 3 taken off is the overlap of joined blocks: around an A 25 high the mouth is 22.
        // The outline and the dragged loop have to agree, as both show the same preview.
        QCOMPARE(outline->m_substack1Height, ownHeight(a) - 3);
        QCOMPARE(loop->m_shape->m_substack1Height, ownHeight(a) - 3);
        // After A it previews B in its mouth; on its own the mouth is empty.
        holdAt(loop, afterA);
        // Put between A and B, the empty loop takes in what follows A, so its mouth is now
        // measured from B. The mouth has to be worked out anew at each place and not kept from the
        // last one.
        QCOMPARE(pane.nearestTarget.INSERT_TYPE, 0);
        QCOMPARE(loop->m_shape->m_substack1Height, ownHeight(a->m_nextBlock) - 3);
        // Far from every target the preview must be undone, or the loop would land with a
        // stretched mouth that holds nothing. The release point below is this corner plus the 4, 4
        // that holdAt grips by.
        holdAt(loop, QPointF(1000, 100));
        QCOMPARE(loop->m_shape->m_substack1Height, int(BaseShape::EmptySubstackH));
        m_canvas->release(m_canvas->viewPoint(QPointF(1004, 104)));

        // A reporter over a slot: the slot's outline.
        BlockArg* slot = host->blockArg(0, 0);
        // The distance is 2 / 2 + 1 = 2, and the outline takes the shape and width of the slot and
        // not those of the reporter.
        holdAt(reporter, slot->scenePos() + QPointF(2, 1));
        QCOMPARE(pane.nearestTarget.target, slot);
        QCOMPARE(outline->scenePos(), slot->scenePos());
        QCOMPARE(outline->m_shapeType, slot->m_shape->m_shapeType);
        QCOMPARE(outline->m_width, slot->m_shape->m_width);
        // The last move was at 2 + 4, 1 + 4, which is (6, 5) from the slot, so this release is one
        // unit off it. That is still within reach, and the outline has to go whatever the release
        // leads to.
        m_canvas->release(m_canvas->viewPoint(slot->scenePos() + QPointF(5, 4)));
        QVERIFY(!outline->isVisible());
    }

    // Quick hands: a press, one or two big moves and a release, perhaps away from the last move,
    // from the canvas or the palette, at three zooms. The stack goes where it is released, as it
    // is then drawn, and the project holds what the canvas shows; after each move the green line
    // marks the place the block has then.
    // On the canvas: main: if-else[][] and a loose wait block. Places of the dragged block's
    // top-left corner: under main, under the if-else at the end of main's stack, into its then or
    // else mouth, under or above the wait block, into its slot, or far from every place; each
    // with an offset in scene units ("main+4,0").
    void quickGesturesLandWhereReleased_data()
    {
        QTest::addColumn<QString>("from"); // "canvas" or "palette"
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("shown"); // where the line is after the last move; empty: hidden
        QTest::addColumn<QStringList>("stacks");

        const QString led = QStringLiteral("t5_led:");
        const QString plus = QStringLiteral("+");
        const QString wait = QStringLiteral("wait:elapsed:from:");
        const QString ifElse = QStringLiteral("main: doIfElse[][]");
        const QStringList loose{ifElse, led, wait};
        // Dropped between main: and the if-else, the block pushes the if-else down. Under the
        // if-else it becomes the end of the stack instead.
        const QStringList underMain{"main: t5_led: doIfElse[][]", wait};
        const QStringList underIf{"main: doIfElse[][] t5_led:", wait};
        const QStringList inThen{"main: doIfElse[t5_led:][]", wait};
        const QStringList inElse{"main: doIfElse[][t5_led:]", wait};
        const QStringList underWait{ifElse, "wait:elapsed:from: t5_led:"};
        const QStringList aboveWait{ifElse, "t5_led: wait:elapsed:from:"};
        const QStringList inSlot{ifElse, "wait:elapsed:from:(+)"};
        const QStringList looseReporter{ifElse, plus, wait};

        QTest::newRow("canvas: under main")
            << "canvas" << led << 1.0 << QStringList{"far", "main"} << "main" << "main" << underMain;
        // The last move is 60 / 2 + 40 = 70 away, so no line shows, yet the release at 4 / 2 = 2
        // joins. The place has to be worked out again at the release and not taken from the last
        // move.
        QTest::newRow("canvas: 4 off under main, released away from the last move")
            << "canvas" << led << 1.0 << QStringList{"main+60,40"} << "main+4,0" << "" << underMain;
        // Held 12 too low, which is within 30, the block joins, and the line is at the exact place
        // without the offset.
        QTest::newRow("canvas: 12 below the if-else ending main's stack")
            << "canvas" << led << 1.0 << QStringList{"afterIf+40,60", "afterIf+0,12"} << "afterIf+0,12" << "afterIf"
            << underIf;
        QTest::newRow("canvas: then mouth after the else mouth")
            << "canvas" << led << 1.0 << QStringList{"else", "then"} << "then" << "then" << inThen;
        QTest::newRow("canvas: else mouth after the then mouth")
            << "canvas" << led << 1.0 << QStringList{"then", "else"} << "else" << "else" << inElse;
        QTest::newRow("canvas: under a loose block")
            << "canvas" << led << 1.0 << QStringList{"far", "belowWait"} << "belowWait" << "belowWait" << underWait;
        QTest::newRow("canvas: above a loose stack")
            << "canvas" << led << 1.0 << QStringList{"far", "aboveWait"} << "aboveWait" << "aboveWait" << aboveWait;
        QTest::newRow("canvas: reporter into a slot")
            << "canvas" << plus << 1.0 << QStringList{"far", "slot"} << "slot" << "slot" << inSlot;
        QTest::newRow("canvas: far away after passing under main")
            << "canvas" << led << 1.0 << QStringList{"main", "far"} << "far" << "" << loose;
        // The opposite case: the line still marks the slot from the last move, but the release is
        // far away and the reporter must stay loose.
        QTest::newRow("canvas: reporter far away after passing the slot")
            << "canvas" << plus << 1.0 << QStringList{"slot"} << "far" << "slot" << looseReporter;
        QTest::newRow("palette: under main, released away from the last move")
            << "palette" << led << 1.0 << QStringList{"far", "main+80,-40"} << "main" << "" << underMain;
        QTest::newRow("palette: then mouth, the last move in the else mouth")
            << "palette" << led << 1.0 << QStringList{"far", "else"} << "then" << "else" << inThen;
        QTest::newRow("palette: reporter into a slot, released away from the last move")
            << "palette" << plus << 1.0 << QStringList{"far"} << "slot+2,1" << "" << inSlot;
        QTest::newRow("palette: far away, the last move under main")
            << "palette" << led << 1.0 << QStringList{"main"} << "far" << "main" << loose;
        QTest::newRow("palette: under a loose block")
            << "palette" << led << 1.0 << QStringList{"belowWait+30,30", "belowWait"} << "belowWait" << "belowWait"
            << underWait;
        QTest::newRow("zoom 1.5, canvas: under main")
            << "canvas" << led << 1.5 << QStringList{"far", "main"} << "main" << "main" << underMain;
        // An offset of 2, 2 gives 2 / 2 + 2 = 3, below the 15 that a reporter has to stay under.
        QTest::newRow("zoom 1.5, canvas: reporter into a slot")
            << "canvas" << plus << 1.5 << QStringList{"far", "slot+2,2"} << "slot+2,2" << "slot" << inSlot;
        QTest::newRow("zoom 1.5, palette: under main, released away from the last move")
            << "palette" << led << 1.5 << QStringList{"far"} << "main" << "" << underMain;
        QTest::newRow("zoom 0.75, canvas: above a loose stack")
            << "canvas" << led << 0.75 << QStringList{"far", "aboveWait"} << "aboveWait" << "aboveWait" << aboveWait;
        QTest::newRow("zoom 0.75, palette: else mouth, the last move in the then mouth")
            << "palette" << led << 0.75 << QStringList{"then"} << "else" << "then" << inElse;
        QTest::newRow("zoom 0.75, canvas: far away after passing under the if-else")
            << "canvas" << led << 0.75 << QStringList{"afterIf", "far"} << "far" << "" << loose;
    }
    void quickGesturesLandWhereReleased()
    {
        QFETCH(QString, from);
        QFETCH(QString, dragged);
        QFETCH(double, zoom);
        QFETCH(QStringList, moves);
        QFETCH(QString, release);
        QFETCH(QString, shown);
        QFETCH(QStringList, stacks);
        stacks.sort();

        CommonHelper::getInstance()->setProjectType(27);
        // The sprite outlives the canvas, which hands it its stacks when it goes.
        auto sprite = std::make_unique<ScratchSprite>();
        Block* main = QuorinTest::blockFromRow(Specs::MAIN);
        Block* ifElse = QuorinTest::blockFromRow(QStringLiteral("doIfElse"));
        main->insertBlock(ifElse);
        Block* wait = QuorinTest::blockFromRow(QStringLiteral("wait:elapsed:from:"));
        wait->setPos(40, 260);
        sprite->scripts() << main << wait;
        QuorinTest::EditorFixture editor;
        ScriptsPane* canvas = editor.m_pCanvas;
        canvas->viewScriptsFor(sprite.get());
        editor.showAndWait();
        // The scale is set before the scroll bars, as it changes their range. Both go to 0 so that
        // the left and top of the scene show at each zoom and the places can be reached with the
        // mouse.
        canvas->setSceneScale(float(zoom));
        canvas->horizontalScrollBar()->setValue(0);
        canvas->verticalScrollBar()->setValue(0);

        // The cursor holds the block this far right of and below its top-left corner.
        const QPoint grip(6, 6);
        Block* block = nullptr;
        if (from == QLatin1String("canvas")) {
            block = editor.placeOnCanvas(dragged, QPointF(300, 320));
            // The grip is added after mapping to the view, so it is in screen pixels: 6 pixels are
            // 4 scene units at zoom 1.5 and 8 at zoom 0.75.
            editor.sendToCanvas(QEvent::MouseButtonPress, canvas->mapFromScene(block->scenePos()) + grip,
                                Qt::LeftButton, Qt::LeftButton);
        } else {
            Block* inPalette = editor.paletteBlock(dragged);
            QVERIFY(inPalette);
            editor.sendToPalette(QEvent::MouseButtonPress, editor.palettePoint(inPalette) + grip, Qt::LeftButton,
                                 Qt::LeftButton);
            // A press in the palette makes a copy for the drag, and this copy is what lands on the
            // canvas. The test follows it and not the palette's own block.
            block = editor.dragBlock().m_pBlock;
            QVERIFY(block);
        }

        // Works a place out at the moment of the call from the shapes as they are then. The else
        // mouth, for one, lies lower when the then mouth grows. A name that isn't listed counts as
        // "far".
        const auto sceneTopLeft = [&](const QString& place) {
            const QStringList parts = place.split(QLatin1Char('+'));
            const QString name = parts.first();
            // "far": away from every place.
            QPointF point(200, 360);
            if (name == QLatin1String("main"))
                point = canvas->mainBlock()->mapToScene(QPointF(0, canvas->mainBlock()->m_shape->nextBlockY() - 3));
            else if (name == QLatin1String("afterIf"))
                point = ifElse->mapToScene(QPointF(0, ifElse->m_shape->nextBlockY() - 3));
            else if (name == QLatin1String("then"))
                point = ifElse->mapToScene(QPointF(15, ifElse->m_shape->m_topHeight));
            else if (name == QLatin1String("else"))
                point = ifElse->mapToScene(
                    QPointF(15, ifElse->m_shape->m_substack1Height + ifElse->m_shape->m_topHeight + 18 - 3));
            else if (name == QLatin1String("belowWait"))
                point = wait->mapToScene(QPointF(0, wait->m_shape->nextBlockY() - 3));
            else if (name == QLatin1String("aboveWait"))
                point = wait->mapToScene(QPointF(0, 3 - ownHeight(block)));
            else if (name == QLatin1String("slot"))
                point = wait->blockArg(0, 0)->scenePos();
            // Splits at the plus sign, so the offset may hold negative numbers: "main+80,-40" is
            // 80 right of and 40 above the place under main.
            if (parts.size() > 1) {
                const QStringList offset = parts.at(1).split(QLatin1Char(','));
                point += QPointF(offset.at(0).toDouble(), offset.at(1).toDouble());
            }
            return point;
        };
        // Used for moves and releases. A move names no button but reports the left one as held,
        // and a release names the left button with none held any more, as Qt does for real mouse
        // events. The view position is returned so that the drop can be checked against it.
        const auto send = [&](QEvent::Type type, const QString& place) {
            const QPoint at = canvas->mapFromScene(sceneTopLeft(place)) + grip;
            if (from == QLatin1String("canvas")) {
                editor.sendToCanvas(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                                    type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton);
            } else {
                // A drag from the palette keeps sending its events to the palette even with the
                // cursor over the canvas. The point is taken through global coordinates, so it may
                // well lie outside the palette's viewport.
                const QPoint inPalette =
                    editor.m_pPalette->viewport()->mapFromGlobal(canvas->viewport()->mapToGlobal(at));
                editor.sendToPalette(type, inPalette, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                                     type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton);
            }
            return at;
        };

        for (const QString& place : qAsConst(moves))
            send(QEvent::MouseMove, place);
        BaseShape* outline = canvas->feedbackShape();
        // Read after the last move and before the release, which hides the outline in every case.
        QCOMPARE(outline->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(outline->scenePos(), sceneTopLeft(shown));
        // No move is sent to the release point first, so the release has only its own position to
        // go by.
        const QPoint released = send(QEvent::MouseButtonRelease, release);

        QVERIFY(!outline->isVisible());
        QCOMPARE(editor.m_stack.count(), 1);
        // Checks the blocks as they are linked on the canvas. The comparison of saved stacks
        // further down adds their positions and the sprite's own record.
        QCOMPARE(drawnStacks(*canvas), stacks);
        // A block kept loose stays where it was let go, not at a place it would be joined at.
        if (block->parentItem() == canvas->rootItem())
            QCOMPARE(block->scenePos(), canvas->mapToScene(released - grip));
        QCOMPARE(savedStacks(*sprite), QuorinTest::stacksOf(*canvas));
    }

    // An if-else from the palette held where the line shows it above or around a wait block near
    // the canvas's top or left edge (held by its bottom or right end, the cursor over the canvas):
    // let go there, it joins as shown, and the stack made is moved in whole, so that every block
    // lies within the canvas and the stack can be taken again; the saved stacks are those drawn,
    // and one undo gives the canvas back.
    void edgeJoinsAsShown_data()
    {
        QTest::addColumn<QPointF>("waitAt");
        QTest::addColumn<QString>("place"); // "above" or "around" the wait block
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QString>("held"); // the end of the block the cursor holds
        QTest::addColumn<int>("shown"); // the insert type the line shows; -1: hidden
        QTest::addColumn<QStringList>("stacks");

        const QString wait = QStringLiteral("wait:elapsed:from:");
        // The wait block is 20 from the top, less than an if-else is high, so joined as shown the
        // new stack would begin above the canvas.
        QTest::newRow("top edge: above a wait block at 100,20")
            << QPointF(100, 20) << "above" << QPointF() << "bottom" << 1
            << QStringList{"doIfElse[][] " + wait, "main:"};
        // Around means 15 further left, so the if-else would begin at 10 - 15 = -5 and has to be
        // moved in.
        QTest::newRow("left edge: around a wait block at 10,300")
            << QPointF(10, 300) << "around" << QPointF() << "right" << 4
            << QStringList{"doIfElse[" + wait + "][]", "main:"};
        // 62 / 2 = 31 is just out of reach, so no line shows and no join may happen. The loose
        // block would lie at 10 - 62 = -52 and is moved in as well, without joining the wait block
        // on the way.
        QTest::newRow("left edge: 62 left of the place above a wait block at 10,300")
            << QPointF(10, 300) << "above" << QPointF(-62, 0) << "right" << -1
            << QStringList{"doIfElse[][]", "main:", wait};
    }
    void edgeJoinsAsShown()
    {
        QFETCH(QPointF, waitAt);
        QFETCH(QString, place);
        QFETCH(QPointF, offset);
        QFETCH(QString, held);
        QFETCH(int, shown);
        QFETCH(QStringList, stacks);

        CommonHelper::getInstance()->setProjectType(27);
        auto sprite = std::make_unique<ScratchSprite>();
        Block* wait = QuorinTest::blockFromRow(QStringLiteral("wait:elapsed:from:"));
        wait->setPos(waitAt);
        sprite->scripts() << QuorinTest::blockFromRow(Specs::MAIN) << wait;
        QuorinTest::EditorFixture editor;
        ScriptsPane* canvas = editor.m_pCanvas;
        canvas->viewScriptsFor(sprite.get());
        editor.showAndWait();
        const QStringList before = QuorinTest::stacksOf(*canvas);

        Block* inPalette = editor.paletteBlock(QStringLiteral("doIfElse"));
        QVERIFY(inPalette);
        const QRectF size = inPalette->boundingRect();
        // The block is held by the end that is still over the canvas: 10 from its right end or 8
        // from its bottom, and 6 along the other side. Held by its corner, the cursor itself would
        // be off the canvas.
        const QPoint grip(held == QLatin1String("right") ? int(size.width()) - 10 : 6,
                          held == QLatin1String("bottom") ? int(size.height()) - 8 : 6);
        editor.sendToPalette(QEvent::MouseButtonPress, editor.palettePoint(inPalette) + grip, Qt::LeftButton,
                             Qt::LeftButton);
        Block* block = editor.dragBlock().m_pBlock;
        QVERIFY(block);
        const QPointF topLeft =
            offset + (place == QLatin1String("above")
                          ? wait->mapToScene(QPointF(0, 3 - ownHeight(block)))
                          : wait->mapToScene(QPointF(-15, 3 - block->m_shape->m_topHeight)));
        const QPoint at = canvas->mapFromScene(topLeft) + grip;
        // A precondition of the row and not a result: with the cursor outside the viewport the
        // drop would test something else.
        QVERIFY(canvas->viewport()->rect().contains(at));
        const QPoint inPaletteView = editor.m_pPalette->viewport()->mapFromGlobal(canvas->viewport()->mapToGlobal(at));
        editor.sendToPalette(QEvent::MouseMove, inPaletteView, Qt::NoButton, Qt::LeftButton);
        editor.sendToPalette(QEvent::MouseMove, inPaletteView, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(canvas->feedbackShape()->isVisible(), shown >= 0);
        // When no line shows there must be no target left either, as a stale one could still be
        // joined at the release.
        QCOMPARE(canvas->nearestTarget.target, shown >= 0 ? wait : nullptr);
        if (shown >= 0)
            QCOMPARE(canvas->nearestTarget.INSERT_TYPE, shown);
        editor.sendToPalette(QEvent::MouseButtonRelease, inPaletteView, Qt::LeftButton, Qt::NoButton);

        QCOMPARE(editor.m_stack.count(), 1);
        QCOMPARE(drawnStacks(*canvas), stacks);
        QCOMPARE(blockOutsideScene(*canvas), nullptr);
        // The stack moves right just as far as needed: from -5 or -52 it ends at DropMargin, while
        // a corner already beyond the margin keeps its x. The vertical position is covered by the
        // check that no block lies outside.
        QCOMPARE(block->scenePos().x(), qMax(topLeft.x(), ScriptsPane::DropMargin));
        QCOMPARE(savedStacks(*sprite), QuorinTest::stacksOf(*canvas));
        const QStringList after = QuorinTest::stacksOf(*canvas);

        // The stack made is taken again where it shows.
        const QPoint taken = canvas->mapFromScene(block->mapToScene(QPointF(6, 6)));
        QVERIFY(canvas->viewport()->rect().contains(taken));
        editor.sendToCanvas(QEvent::MouseButtonPress, taken, Qt::LeftButton, Qt::LeftButton);
        // A move of one pixel is enough to start the drag. The carried item has to be the top
        // block, so the whole stack comes along.
        editor.sendToCanvas(QEvent::MouseMove, taken + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(canvas->carriedItem(), block);
        editor.sendToCanvas(QEvent::MouseButtonRelease, taken + QPoint(1, 0), Qt::LeftButton, Qt::NoButton);
        // Even this small move is a step of its own, so two undos are needed: the first brings
        // back the stack as it was joined, the second the canvas before the palette drag.
        QCOMPARE(editor.m_stack.count(), 2);

        editor.m_stack.undo();
        QCOMPARE(QuorinTest::stacksOf(*canvas), after);
        editor.m_stack.undo();
        QCOMPARE(QuorinTest::stacksOf(*canvas), before);
        // One redo repeats the drop from the palette and has to give the moved-in position again,
        // not the one at the release.
        editor.m_stack.redo();
        QCOMPARE(QuorinTest::stacksOf(*canvas), after);
    }

    // Let go where the last move was, near the canvas's top or left edge, a block joins what the
    // line showed, or stays loose where none showed; every block stays within the canvas, and one
    // undo gives the canvas back. The block is held near its bottom-right corner.
    void edgeReleasesJoinAsShown()
    {
        using QuorinTest::blockFromRow;
        ScriptsPane& pane = m_canvas->pane;
        const QString wait = QStringLiteral("wait:elapsed:from:");
        m_canvas->place(blockFromRow(wait), 100, 20);
        Block* nearLeft = m_canvas->place(blockFromRow(wait), 10, 300);
        nearLeft->insertBlock(blockFromRow(wait));
        // The C blocks are empty and no dragged block has followers, as joinOf needs. The same
        // three pointers are used in each round, so undo has to bring back these very blocks and
        // not copies.
        const QList<Block*> dragged{m_canvas->place(blockFromRow(QStringLiteral("doIfElse")), 450, 250),
                                    m_canvas->place(blockFromRow(QStringLiteral("doForever")), 450, 420),
                                    m_canvas->place(blockFromRow(wait), 650, 300)};
        const QStringList before = m_canvas->stacks();

        // The seed is fixed, so a round that fails comes back when the test is run again.
        QRandomGenerator random(4711);
        int joined = 0;
        for (int round = 0; round < 240; ++round) {
            Block* block = dragged.at(random.bounded(dragged.size()));
            const int width = int(block->boundingRect().width());
            const int height = ownHeight(block);
            // Half the rounds aim at the top edge around the wait block at 100, 20, half at the
            // left edge around the stack at 10, 300. The upper bounds are exclusive: x runs from
            // 40 to 159 or from -60 to 29, so many corners lie off the canvas.
            const QPointF topLeft = random.bounded(2) ? QPointF(random.bounded(40, 160), random.bounded(-height - 30, 20))
                                                      : QPointF(random.bounded(-60, 30), random.bounded(270 - height, 360));
            const QPointF grip(width - 10, height - 8);
            const QPoint to = m_canvas->viewPoint(topLeft + grip);
            const QPoint from = m_canvas->viewPoint(block->mapToScene(grip));
            m_canvas->press(from);
            // One pixel starts the drag where the block lies; the moves after it carry the block
            // to the edge.
            m_canvas->move(from + QPoint(1, 0));
            m_canvas->move(to);
            m_canvas->move(to);
            // Copied before the release, so the join is compared with what the line showed and not
            // with what the pane holds after the drop.
            const ScriptsPane::possibleTarget_t shown = pane.nearestTarget;
            m_canvas->release(to);

            const QString what = QStringLiteral("round %1: %2 let go at %3,%4")
                                     .arg(round)
                                     .arg(block->m_op)
                                     .arg(topLeft.x())
                                     .arg(topLeft.y());
            // An undone step stays for redo until the next drop replaces it, so the count is 1 in
            // each round and doesn't grow.
            QVERIFY2(m_canvas->stack.count() == 1, qPrintable(what));
            QVERIFY2(joinText(joinOf(block)) == joinText(shown),
                     qPrintable(what + QStringLiteral(": the line showed ") + joinText(shown)
                                + QStringLiteral(", it joined ") + joinText(joinOf(block))));
            Block* outside = blockOutsideScene(pane);
            QVERIFY2(!outside, qPrintable(what + QStringLiteral(": a block outside the canvas")));
            joined += shown.target != nullptr;
            // Also prepares the next round, which relies on every block being back at its first
            // place.
            m_canvas->stack.undo();
            QVERIFY2(m_canvas->stacks() == before, qPrintable(what + QStringLiteral(": undone to another canvas")));
        }
        // The releases do meet the places near the edges.
        QVERIFY(joined > 40);
    }

private:
    // Drags the block (starting a drag when none is under way) until its top-left corner rests
    // at the scene point, without releasing.
    void holdAt(Block* block, QPointF sceneTopLeft)
    {
        // The block is held 4 right of and below its corner. A caller that releases at the held
        // place has to add the same 4, 4, as (1000, 100) is released at (1004, 104).
        const QPointF grip(4, 4);
        // A block already carried is moved on without a new press, so several calls in a row make
        // one drag. The press point is moved by one pixel first because a press alone doesn't
        // start a drag.
        if (m_canvas->pane.carriedItem() != block) {
            const QPoint from = m_canvas->viewPoint(block->mapToScene(grip));
            m_canvas->press(from);
            m_canvas->move(from + QPoint(1, 0));
        }
        const QPoint to = m_canvas->viewPoint(sceneTopLeft + grip);
        m_canvas->move(to);
        m_canvas->move(to);
    }

    // Comes before the canvas so that it is destroyed after it; blocks on the canvas may still
    // need the tables while they go.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::CanvasFixture> m_canvas;
};

QUORIN_TEST_MAIN(TestDropTargets)
#include "tst_droptargets.moc"
