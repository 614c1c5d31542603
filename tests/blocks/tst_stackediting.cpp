/*
 * Exercises editing of block stacks: inserting, wrapping, removing, restoring, copying,
 * duplicating and deleting blocks, partly through undo and redo. Small stacks are built from
 * names, changed through Block's own methods and then mostly compared as compact text such as "A
 * L[B]", where brackets enclose what a mouth holds. A fresh canvas with its pane and undo stack is
 * made before each test, while the block tables last for the whole run. Blocks added to the pane
 * hang under its root item; stacks that stay off it are held by a unique_ptr.
 */
#include "CanvasFixture.h"
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "scene/IconButton.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"
#include "blocks/BlockIO.h"

#include <QGraphicsScene>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

// The type decides the form: in the tests below "c" has one mouth, "e" has two, and "r" and "b" go
// into argument slots. The caller must hand the block to a stack, a pane or a unique_ptr.
Block* named(const QString& name, const QString& type = QStringLiteral(" "), const QString& args = QString())
{
    return QuorinTest::namedBlock(name, type, args);
}

// Every block hangs where its links say: the next block, the substacks and their parents.
bool linksConsistent(Block* first)
{
    // The loop follows the next links and recursion enters only the mouths, so call depth grows
    // with nesting, not with stack length. The parent of the first block itself is not checked,
    // and a null start counts as consistent.
    for (Block* b = first; b; b = b->m_nextBlock) {
        for (Block* child : {b->m_nextBlock, b->m_subStack1, b->m_subStack2}) {
            if (child && child->parentItem() != b)
                return false;
        }
        if ((b->m_subStack1 && !linksConsistent(b->m_subStack1)) || (b->m_subStack2 && !linksConsistent(b->m_subStack2)))
            return false;
    }
    return true;
}

Block* stackOf(const QStringList& names)
{
    return QuorinTest::namedStack(names);
}

// Serialises a stack so that two of them can be compared by content, although their Block pointers
// differ.
QJsonArray arrayOf(Block* top)
{
    QJsonArray array;
    BlockIO::stackToArray(top, array, g_currentFileVer);
    return array;
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls init and cleanup around each
// test, including around each data row.
class TestStackEditing : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the tables exist before a block is created.
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    void init()
    {
        m_canvas = std::make_unique<QuorinTest::CanvasFixture>();
    }

    // The canvas goes first, and then deferred deletions are delivered by hand. Objects released
    // with deleteLater would otherwise linger into the next test, as plain event processing does
    // not flush them here.
    void cleanup()
    {
        m_canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The operation text is both the row's description and the key that insertions() matches on,
    // so a new row needs a matching branch there. The rows start from the stack A B.
    void insertions_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("result");

        QTest::newRow("command into the middle") << "after A: X" << "A X B";
        QTest::newRow("empty loop wraps the rest") << "after A: L[]" << "A L[B]";
        QTest::newRow("filled loop goes between") << "after A: L[P]" << "A L[P] B";
        QTest::newRow("into an empty C block") << "into C: X" << "A B C[X]";
        QTest::newRow("into a filled C block") << "into C: X, C holding P Q" << "A B C[X P Q]";
        // Two moves in one: L enters the mouth of C, and since its own mouth is empty it takes in
        // the P Q it displaced.
        QTest::newRow("empty loop into a filled C block") << "into C: L[], C holding P Q" << "A B C[L[P Q]]";
        // F arrives in the second mouth, where Q already sits. Q moves into the first mouth of F,
        // and the second one stays empty.
        QTest::newRow("else part into an empty if-else") << "else of E: F[][]" << "A B E[P][F[Q][]]";
    }
    void insertions()
    {
        QFETCH(QString, operation);
        QFETCH(QString, result);

        // A stays the first block in each row, so this pointer keeps owning the whole stack; the
        // other blocks become child items below it.
        std::unique_ptr<Block> top(stackOf({QStringLiteral("A"), QStringLiteral("B")}));
        Block* a = top.get();
        if (operation == QLatin1String("after A: X")) {
            a->insertBlock(named(QStringLiteral("X")));
        } else if (operation == QLatin1String("after A: L[]")) {
            a->insertBlock(named(QStringLiteral("L"), QStringLiteral("c")));
        } else if (operation == QLatin1String("after A: L[P]")) {
            Block* loop = named(QStringLiteral("L"), QStringLiteral("c"));
            // Filling the mouth before the insertion changes the outcome: an empty L would swallow
            // B, while L[P] leaves B behind it.
            loop->insertBlockSub1(named(QStringLiteral("P")));
            a->insertBlock(loop);
        } else if (operation.startsWith(QLatin1String("into C"))) {
            Block* c = named(QStringLiteral("C"), QStringLiteral("c"));
            // Inserted at the very end, C finds nothing after it to wrap, so its mouth is still
            // empty at this point.
            a->bottomBlock()->insertBlock(c);
            if (operation.endsWith(QLatin1String("holding P Q")))
                c->insertBlockSub1(stackOf({QStringLiteral("P"), QStringLiteral("Q")}));
            if (operation.contains(QLatin1String(": X")))
                c->insertBlockSub1(named(QStringLiteral("X")));
            else
                c->insertBlockSub1(named(QStringLiteral("L"), QStringLiteral("c")));
        } else {
            Block* e = named(QStringLiteral("E"), QStringLiteral("e"));
            a->bottomBlock()->insertBlock(e);
            e->insertBlockSub1(named(QStringLiteral("P")));
            e->insertBlockSub2(named(QStringLiteral("Q")));
            e->insertBlockSub2(named(QStringLiteral("F"), QStringLiteral("e")));
        }
        QCOMPARE(QuorinTest::stackChain(a), result);
        // The text shows only the order of the links; this also checks that the parent items agree
        // with them.
        QVERIFY(linksConsistent(a));
    }

    void appendGoesIntoAnEmptyMouth()
    {
        std::unique_ptr<Block> loop(named(QStringLiteral("L"), QStringLiteral("c")));
        // X finds the mouth empty and goes inside. For Y the mouth is taken, so it lands after the
        // loop.
        loop->appendBlock(named(QStringLiteral("X")));
        loop->appendBlock(named(QStringLiteral("Y")));
        QCOMPARE(QuorinTest::stackChain(loop.get()), QStringLiteral("L[X] Y"));
    }

    void aroundAndAboveKeepTheStackInPlace()
    {
        ScriptsPane& pane = m_canvas->pane;
        Block* stack = stackOf({QStringLiteral("A"), QStringLiteral("B")});
        pane.addChild(stack);
        stack->setPos(100, 200);
        const QPointF where = stack->scenePos();

        Block* loop = named(QStringLiteral("L"), QStringLiteral("c"));
        stack->insertBlockAround(loop);
        QCOMPARE(QuorinTest::stackChain(loop), QStringLiteral("L[A B]"));
        QCOMPARE(loop->parentItem(), pane.rootItem());
        // The loop is shifted by its mouth's offset so that the wrapped stack does not move: x
        // becomes 85, and y is 200 less the loop's top height.
        QCOMPARE(loop->pos(), QPointF(100 - 15, 200 - loop->m_shape->m_topHeight));
        QCOMPARE(stack->scenePos(), where);

        Block* above = stackOf({QStringLiteral("X"), QStringLiteral("Y")});
        const QPointF loopPlace = loop->scenePos();
        loop->insertBlockAbove(above);
        QCOMPARE(QuorinTest::stackChain(above), QStringLiteral("X Y L[A B]"));
        QCOMPARE(above->parentItem(), pane.rootItem());
        // The loop now hangs below Y and its own position is relative to that parent, so only
        // scene positions can show that it stayed put.
        QCOMPARE(loop->scenePos(), loopPlace);
        QVERIFY(linksConsistent(above));
    }

    void removeAndRestore()
    {
        ScriptsPane& pane = m_canvas->pane;
        Block* top = stackOf({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        pane.addChild(top);
        Block* b = top->m_nextBlock;

        // The place must be saved while the block is still linked. Relation 3 means it hangs below
        // the parent block; further down, 1 is a stack on the canvas and 2 a block in an argument.
        b->saveOriginalState();
        QCOMPARE(b->m_originalState.relation, 3);
        QCOMPARE(b->m_originalState.parent, top);
        top->removeBlock(b);
        QVERIFY(!top->m_nextBlock);
        QVERIFY(!b->parentItem());
        pane.addChild(b);
        // Moved far away so that the later position check proves the place is worked out again
        // from the parent's shape.
        b->setPos(600, 600);
        QCOMPARE(QuorinTest::stackChain(top), QStringLiteral("A"));

        b->restoreOriginalState();
        QCOMPARE(QuorinTest::stackChain(top), QStringLiteral("A B C"));
        QCOMPARE(b->pos(), QPointF(0, top->m_shape->nextBlockY()));

        // A stand-alone stack goes back to its place on the canvas.
        top->setPos(40, 50);
        top->saveOriginalState();
        QCOMPARE(top->m_originalState.relation, 1);
        // Takes the stack out from under the pane's root item, so the restore has to bring back
        // both parent and position.
        top->setParentItem(nullptr);
        top->setPos(0, 0);
        top->restoreOriginalState();
        QCOMPARE(top->parentItem(), pane.rootItem());
        QCOMPARE(top->pos(), QPointF(40, 50));

        // Substacks.
        Block* loop = named(QStringLiteral("L"), QStringLiteral("e"));
        top->bottomBlock()->insertBlock(loop);
        loop->insertBlockSub1(named(QStringLiteral("P")));
        loop->insertBlockSub2(named(QStringLiteral("Q")));
        // The braces copy both pointers before the first pass, so clearing the loop's links inside
        // the body does not disturb the iteration.
        for (Block* inner : {loop->m_subStack1, loop->m_subStack2}) {
            inner->saveOriginalState();
            loop->removeBlock(inner);
            pane.addChild(inner);
        }
        QCOMPARE(QuorinTest::stackChain(loop), QStringLiteral("L[][]"));
        // childItems() returns a list of its own, so moving blocks out of the root item does not
        // alter what is being walked. The top stack is skipped because its place is on the canvas.
        for (QGraphicsItem* inner : pane.rootItem()->childItems()) {
            if (Block* block = asBlock(inner); block && block != top)
                block->restoreOriginalState();
        }
        QCOMPARE(QuorinTest::stackChain(loop), QStringLiteral("L[P][Q]"));
    }

    void removedReporterGivesBackItsSlot()
    {
        ScriptsPane& pane = m_canvas->pane;
        Block* command = named(QStringLiteral("say"), QStringLiteral(" "), QStringLiteral("%n and %s"));
        pane.addChild(command);
        // blockArg takes the argument number first and the group second, whereas makeArgsIndex
        // takes the group first. Both blockArg(1, 0) and makeArgsIndex(0, 1) mean the %s here, as
        // the word "and" is not counted.
        BlockArg* slot = command->blockArg(1, 0);
        slot->setArgValue(QStringLiteral("kept"), QString());

        Block* reporter = named(QStringLiteral("R"), QStringLiteral("r"), QStringLiteral("%n"));
        // The replaced slot leaves the scene but is not destroyed: removing the reporter later
        // brings back the same object with its value "kept".
        command->replaceArgWithBlock(slot, reporter, &pane);
        QCOMPARE(command->arg(makeArgsIndex(0, 1)), reporter);
        QCOMPARE(reporter->parentItem(), command);
        QVERIFY(!slot->scene());
        QVERIFY(command->m_shape->m_width > 0);

        reporter->saveOriginalState();
        QCOMPARE(reporter->m_originalState.relation, 2);
        QCOMPARE(reporter->m_originalState.argsIndex, makeArgsIndex(0, 1));

        command->removeBlock(reporter);
        QCOMPARE(command->arg(makeArgsIndex(0, 1)), slot);
        QCOMPARE(slot->parentItem(), command);
        QCOMPARE(slot->m_value, QVariant(QStringLiteral("kept")));
        QCOMPARE(command->argType(slot), QStringLiteral("%s"));

        // Back into the same argument through its saved place.
        pane.addChild(reporter);
        reporter->restoreOriginalState();
        QCOMPARE(command->arg(makeArgsIndex(0, 1)), reporter);

        // A saved place without argument puts nothing anywhere.
        Block::originalState nowhere = reporter->m_originalState;
        // The saved parent still names the command, so only the missing argument index keeps the
        // reporter from being put back.
        nowhere.argsIndex = NoArgsIndex;
        command->removeBlock(reporter);
        pane.addChild(reporter);
        reporter->restoreStateHandle(nowhere);
        QCOMPARE(reporter->parentItem(), pane.rootItem());
        QCOMPARE(command->arg(makeArgsIndex(0, 1)), slot);
    }

    void reporterOntoReporter()
    {
        ScriptsPane& pane = m_canvas->pane;
        Block* command = named(QStringLiteral("say"), QStringLiteral(" "), QStringLiteral("%n"));
        pane.addChild(command);
        command->setPos(100, 100);
        Block* first = named(QStringLiteral("R1"), QStringLiteral("r"), QStringLiteral("%n"));
        command->replaceArgWithBlock(command->arg(0), first, &pane);
        Block* second = named(QStringLiteral("R2"), QStringLiteral("r"), QStringLiteral("%n"));
        // This time a block is displaced, not a slot. It is moved onto the canvas beside the
        // command instead of being kept for later.
        command->replaceArgWithBlock(first, second, &pane);

        QCOMPARE(command->arg(0), second);
        QCOMPARE(first->parentItem(), pane.rootItem());
        const QRectF bounds = command->boundingRect();
        // Five units right of the command and centred on its height, measured with the second
        // reporter already inside. A command 80 wide and 30 high with a displaced reporter 20 high
        // gives (85, 5) in the command's coordinates.
        const QPointF beside = command->mapToScene(
            QPointF(int(bounds.width()) + 5, (int(bounds.height()) - first->boundingRect().height()) * 0.5));
        QCOMPARE(first->pos(), QPointF(pane.mapFromScene(beside)));
    }

    void allBlocksDoOrder()
    {
        Block* ifElse = named(QStringLiteral("E"), QStringLiteral("e"), QStringLiteral("%b %n"));
        std::unique_ptr<Block> top(named(QStringLiteral("H"), QStringLiteral("h")));
        top->insertBlock(ifElse);
        Block* condition = named(QStringLiteral("R"), QStringLiteral("b"), QStringLiteral("%n"));
        ifElse->setArg(0, 0, condition);
        condition->setArg(0, 0, named(QStringLiteral("RR"), QStringLiteral("r")));
        ifElse->setArg(1, 0, named(QStringLiteral("R2"), QStringLiteral("r")));
        ifElse->insertBlockSub1(stackOf({QStringLiteral("P1"), QStringLiteral("P2")}));
        ifElse->insertBlockSub2(named(QStringLiteral("Q")));
        ifElse->insertBlock(named(QStringLiteral("N")));

        QStringList visited;
        top->allBlocksDo([&visited](Block* block) { visited.append(block->m_op); });
        // A block comes before its arguments, each argument is followed down to its own arguments,
        // then come the first and second mouth, and the next block is last.
        QCOMPARE(visited, (QStringList{"H", "E", "R", "RR", "R2", "P1", "P2", "Q", "N"}));
    }

    void plusPlusMinusUndo()
    {
        ScriptsPane& pane = m_canvas->pane;
        Block* block = named(QStringLiteral("ports"), QStringLiteral(" "), QStringLiteral("%x %n"));
        pane.addChild(block);
        QCOMPARE(block->m_iconButtons.size(), 1);

        // The button is fetched anew for each click, because changing the groups can replace the
        // button objects.
        emit block->m_iconButtons.at(0)->buttonClicked(block->m_iconButtons.at(0));
        emit block->m_iconButtons.at(0)->buttonClicked(block->m_iconButtons.at(0));
        QCOMPARE(block->m_argGroups.size(), 3);
        QCOMPARE(block->m_iconButtons.size(), 3);
        QCOMPARE(m_canvas->stack.count(), 2);
        // These pointers are kept to show that undo returns the very same group and slot, with the
        // value 9, and not a new group with defaults.
        ArgGroup* third = block->m_argGroups.at(2);
        BlockArg* thirdSlot = third->blockArg(0);
        thirdSlot->setArgValue(QStringLiteral("9"), QString());

        // The plus button and a button of another block do nothing.
        block->onMinusButtonClicked(block->m_iconButtons.at(0));
        IconButton stranger(nullptr, false);
        block->onMinusButtonClicked(&stranger);
        QCOMPARE(m_canvas->stack.count(), 2);

        // Button 0 is the plus; the minus at index 2 belongs to the group at index 2.
        IconButton* last = block->m_iconButtons.at(2);
        emit last->buttonClicked(last);
        QCOMPARE(block->m_argGroups.size(), 2);
        QCOMPARE(block->m_iconButtons.size(), 2);
        // The removed group is parked in this list, off the scene, until undo takes it back.
        QVERIFY(block->m_removedArgGroups.contains(third));
        QVERIFY(!thirdSlot->scene());
        QCOMPARE(m_canvas->stack.count(), 3);

        m_canvas->stack.undo();
        QCOMPARE(block->m_argGroups.size(), 3);
        QCOMPARE(block->m_argGroups.at(2), third);
        QCOMPARE(block->m_iconButtons.size(), 3);
        // Unlike the group, the minus button is not reused: undo makes a new one, so a pointer
        // held from before must not be expected in the list.
        QVERIFY(!block->m_iconButtons.contains(last));
        QCOMPARE(thirdSlot->parentItem(), block);
        QCOMPARE(third->blockArg(0)->m_value, QVariant(QStringLiteral("9")));
        QVERIFY(block->m_removedArgGroups.isEmpty());

        // These two steps take back the two plus clicks, from three groups to one; a single redo
        // gives two.
        m_canvas->stack.undo();
        m_canvas->stack.undo();
        QCOMPARE(block->m_argGroups.size(), 1);
        QCOMPARE(block->m_iconButtons.size(), 1);
        m_canvas->stack.redo();
        QCOMPARE(block->m_argGroups.size(), 2);
    }

    void copyMakesAnEqualStack()
    {
        std::unique_ptr<Block> loop(named(QStringLiteral("doRepeat"), QStringLiteral("c"), QStringLiteral("%n")));
        loop->setArg(0, 0, QVariant(QStringLiteral("10")));
        const QStringList waitRow = Specs::getSpec(QStringLiteral("wait:elapsed:from:"));
        // The row supplies the spec text, type, operation name and, from column 4 on, the default
        // arguments. The colour is passed separately.
        Block* wait = new Block(waitRow.at(0), waitRow.at(1), Specs::blockColor(6), waitRow.at(3), waitRow.mid(4));
        loop->insertBlockSub1(wait);
        const QStringList plusRow = Specs::getSpec(QStringLiteral("+"));
        // No defaults are passed here, so only the first argument is given a value, by the setArg
        // call below.
        Block* plus = new Block(plusRow.at(0), plusRow.at(1), Specs::blockColor(8), plusRow.at(3), {});
        wait->setArg(0, 0, plus);
        plus->setArg(0, 0, QVariant(QStringLiteral("2")));

        std::unique_ptr<Block> copy(loop->copy());
        QVERIFY(copy);
        QVERIFY(!copy->parentItem());
        // Comparing the serialised form covers the nesting in one step: loop, inner command,
        // reporter and its value.
        QCOMPARE(arrayOf(copy.get()), arrayOf(loop.get()));
        QCOMPARE(copy->m_subStack1->m_op, QStringLiteral("wait:elapsed:from:"));
        QVERIFY(asBlock(copy->m_subStack1->arg(0)));
    }

    void duplicateWithUndo()
    {
        ScriptsPane& pane = m_canvas->pane;
        pane.resize(400, 300);
        Block* top = stackOf({QStringLiteral("A"), QStringLiteral("B")});
        pane.addChild(top);
        pane.show();
        // The window must be exposed before the mouse events, since the press has to reach the
        // viewport for the pane to record its point.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
        QCOMPARE(pane.pressPoint(), QPoint(30, 40));

        top->m_nextBlock->duplicateStack(10, 40);
        QCOMPARE(m_canvas->stack.count(), 1);
        QList<Block*> free;
        for (QGraphicsItem* item : pane.rootItem()->childItems()) {
            // The duplicate is found by exclusion among the root's direct children. The original B
            // is not among them, as it hangs below A.
            if (Block* block = asBlock(item); block && block != top && block != pane.mainBlock())
                free.append(block);
        }
        QCOMPARE(free.size(), 1);
        Block* duplicate = free.first();
        QCOMPARE(duplicate->m_op, QStringLiteral("B"));
        QCOMPARE(duplicate->scenePos(), pane.mapToScene(QPoint(30, 40)));

        // Undo only takes the duplicate off the scene. The object stays alive, so redo can bring
        // back the same one.
        m_canvas->stack.undo();
        QVERIFY(!duplicate->scene());
        m_canvas->stack.redo();
        QCOMPARE(duplicate->parentItem(), pane.rootItem());
        QVERIFY(duplicate->isVisible());
    }

    void proceduresDuplicateNotAndDeleteAsAWhole()
    {
        ScriptsPane& pane = m_canvas->pane;
        auto* hat = new Block(QStringLiteral("jump"), QStringLiteral("p"), Specs::procedureColor, Specs::PROCEDURE_DEF,
                              {});
        pane.addChild(hat);
        // The definition block builds its declaration by itself, as the second item of its first
        // argument group.
        Block* declaration = asBlock(hat->m_argGroups.at(0)->m_items.at(1).item());
        QCOMPARE(declaration->m_op, QStringLiteral("proc_declaration"));

        hat->duplicateStack(10, 40);
        declaration->duplicateStack(10, 40);
        // Neither call may leave an undo step, whether it starts from the hat or from the
        // declaration inside it.
        QCOMPARE(m_canvas->stack.count(), 0);

        // Deleting the declaration removes the hat that holds it. The two stay joined, so one undo
        // step restores both.
        QVERIFY(declaration->deleteStack());
        QCOMPARE(m_canvas->stack.count(), 1);
        QVERIFY(!hat->scene());
        QCOMPARE(declaration->parentItem(), hat);
        m_canvas->stack.undo();
        QCOMPARE(hat->parentItem(), pane.rootItem());
        QVERIFY(hat->isVisible());

        // Deleting a block from the middle takes the rest of the stack with it.
        Block* top = stackOf({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        pane.addChild(top);
        top->m_nextBlock->deleteStack();
        QCOMPARE(QuorinTest::stackChain(top), QStringLiteral("A"));
        m_canvas->stack.undo();
        QCOMPARE(QuorinTest::stackChain(top), QStringLiteral("A B C"));
    }

private:
    // Declared before the canvas and therefore destroyed after it, as members go in reverse order.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::CanvasFixture> m_canvas;
};

// The moc output is included below because the Q_OBJECT class is defined in a source file, so its
// meta-object code has to be compiled along with it.
QUORIN_TEST_MAIN(TestStackEditing)
#include "tst_stackediting.moc"
