/*
 * Checks that drops and edits on the canvas can be undone and redone exactly. init() lays out the
 * same blocks for each row; a test then makes real mouse or key gestures, compares the result and
 * walks back and forth through the undo stack. Two descriptions are used: describe() gives short
 * chains without positions, for the arrangement a row expects, and stacks() of the fixture
 * includes positions and slot values, for comparing snapshots. perform() turns the name of a drop
 * into gestures, so a new row of dropRoundTrips_data() needs a matching branch there.
 */
#include "CanvasFixture.h"
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "scene/IconButton.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/QGraphicsLabel.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "project/ScratchSprite.h"
#include "editor/MoveCommand.h"

#include <QGraphicsScene>

#include <memory>

using QuorinTest::namedBlock;
using QuorinTest::namedStack;

namespace {

// A stack as its names, substacks in brackets and the reporters in a block's slots in
// parentheses: "A set(R) L[P Q]".
QString chain(Block* first)
{
    QStringList parts;
    // A null block gives an empty string, which ends the recursion and makes an empty substack
    // print as "W[]".
    for (Block* b = first; b; b = b->m_nextBlock) {
        QString part = b->m_op;
        QStringList reporters;
        for (ArgGroup* group : qAsConst(b->m_argGroups)) {
            // The loop variable hides the string of the same name. The reporters are therefore
            // gathered in a list of their own and added to the text after the loop.
            for (const RowPart& part : qAsConst(group->m_items)) {
                // Parts that are not blocks, such as labels and plain slots, give null here and
                // are skipped. A slot without a reporter leaves no trace: "set" in place of
                // "set(R1)".
                if (Block* reporter = asBlock(part.item()))
                    reporters.append(chain(reporter));
            }
        }
        if (!reporters.isEmpty())
            part += QLatin1Char('(') + reporters.join(QLatin1Char(' ')) + QLatin1Char(')');
        // The brackets are written even if nothing is inside, so a C-shaped block can be told from
        // a plain one. Just the first substack is written.
        if (b->isCShaped())
            part += QLatin1Char('[') + chain(b->m_subStack1) + QLatin1Char(']');
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestUndoCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void init()
    {
        m_canvas = std::make_unique<QuorinTest::CanvasFixture>();
        m_canvas->show();
        // The canvas of every round trip.
        m_a = m_canvas->place(namedStack({QStringLiteral("A"), QStringLiteral("B")}), 400, 100);
        // The second argument gives the shape: "c" for a block with a substack, "r" for a
        // reporter, and a plain block if it is left out or a space.
        m_c = m_canvas->place(namedBlock(QStringLiteral("C"), QStringLiteral("c")), 400, 250);
        // The setup attaches blocks directly and not by dragging, so it leaves nothing on the undo
        // stack and the step counts of the tests start at 0.
        m_c->insertBlockSub1(namedStack({QStringLiteral("P"), QStringLiteral("Q")}));
        m_d = m_canvas->place(namedBlock(QStringLiteral("D")), 700, 100);
        m_x = m_canvas->place(namedStack({QStringLiteral("X"), QStringLiteral("Y")}), 700, 400);
        m_w = m_canvas->place(namedBlock(QStringLiteral("W"), QStringLiteral("c")), 950, 100);
        m_set = m_canvas->place(namedBlock(QStringLiteral("set"), QStringLiteral(" "), QStringLiteral("%n")), 400, 500);
        // The reporter takes the place of the slot, so arg(0) of this block is R1 itself from here
        // on.
        m_set->setArg(0, 0, namedBlock(QStringLiteral("R1"), QStringLiteral("r")));
        m_say = m_canvas->place(namedBlock(QStringLiteral("say"), QStringLiteral(" "), QStringLiteral("%n")), 700, 550);
        m_r = m_canvas->place(namedBlock(QStringLiteral("R"), QStringLiteral("r")), 950, 300);
        // Confirms the start that the rows build on. The list is sorted by character code, which
        // puts the capitals before "main:", "say" and "set(R1)".
        QCOMPARE(describe(), (QStringList{"A B", "C[P Q]", "D", "R", "W[]", "X Y", "main:", "say", "set(R1)"}));
    }

    void cleanup() { m_canvas.reset(); }

    // Each kind of drop is one undo step; undo gives back exactly the canvas before it (stacks,
    // their places and what is in every slot), redo exactly the canvas after it.
    void dropRoundTrips_data()
    {
        // The text perform() looks for; it has to match one of its branches exactly.
        QTest::addColumn<QString>("drop");
        // What describe() has to return after the drop, so the entries must stand in sorted order.
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("steps");

        // X brings Y along, and the block that used to follow A is hung on the end of the inserted
        // stack: A, X Y, then B.
        QTest::newRow("after a block with a next one") << "X after A"
                                                       << QStringList{"A X Y B", "C[P Q]", "D", "R", "W[]", "main:",
                                                                      "say", "set(R1)"}
                                                       << 1;
        QTest::newRow("above a stack") << "X above D"
                                       << QStringList{"A B", "C[P Q]", "R", "W[]", "X Y D", "main:", "say", "set(R1)"}
                                       << 1;
        // What was in the substack is not replaced. P Q moves down behind the inserted X Y.
        QTest::newRow("into an occupied substack") << "X into C"
                                                   << QStringList{"A B", "C[X Y P Q]", "D", "R", "W[]", "main:", "say",
                                                                  "set(R1)"}
                                                   << 1;
        // Here the dragged block takes in the one lying still: D ends inside W and is no longer a
        // stack of its own.
        QTest::newRow("around a stack") << "W around D"
                                        << QStringList{"A B", "C[P Q]", "R", "W[D]", "X Y", "main:", "say", "set(R1)"}
                                        << 1;
        QTest::newRow("out of a stack") << "B free"
                                        << QStringList{"A", "B", "C[P Q]", "D", "R", "W[]", "X Y", "main:", "say",
                                                       "set(R1)"}
                                        << 1;
        QTest::newRow("reporter into a slot") << "R into say"
                                              << QStringList{"A B", "C[P Q]", "D", "W[]", "X Y", "main:", "say(R)",
                                                             "set(R1)"}
                                              << 1;
        // The reporter that is pushed out is not lost. R1 becomes a free stack, and putting it
        // back into the slot belongs to the same undo step.
        QTest::newRow("reporter onto a reporter") << "R onto R1"
                                                  << QStringList{"A B", "C[P Q]", "D", "R1", "W[]", "X Y", "main:",
                                                                 "say", "set(R)"}
                                                  << 1;
        QTest::newRow("reporter out of its slot") << "R1 free"
                                                  << QStringList{"A B", "C[P Q]", "D", "R", "R1", "W[]", "X Y",
                                                                 "main:", "say", "set"}
                                                  << 1;
        QTest::newRow("onto the palette") << "B onto the palette"
                                          << QStringList{"A", "C[P Q]", "D", "R", "W[]", "X Y", "main:", "say",
                                                         "set(R1)"}
                                          << 1;
        // At the release X has a place below A to snap to, but the pointer is over the palette.
        // The palette wins: X Y disappears and A B stays whole.
        QTest::newRow("onto the palette while snapped") << "X snapped onto the palette"
                                                        << QStringList{"A B", "C[P Q]", "D", "R", "W[]", "main:", "say",
                                                                       "set(R1)"}
                                                        << 1;
        QTest::newRow("from the palette onto a stack") << "N from the palette after D"
                                                       << QStringList{"A B", "C[P Q]", "D N", "R", "W[]", "X Y",
                                                                      "main:", "say", "set(R1)"}
                                                       << 1;
        QTest::newRow("from the palette onto the canvas") << "N from the palette"
                                                          << QStringList{"A B", "C[P Q]", "D", "N", "R", "W[]", "X Y",
                                                                         "main:", "say", "set(R1)"}
                                                          << 1;
        // The new block comes and goes within one drag, so the canvas is as it was and there is
        // nothing to undo.
        QTest::newRow("from the palette back onto it") << "N from the palette onto the palette"
                                                       << QStringList{"A B", "C[P Q]", "D", "R", "W[]", "X Y",
                                                                      "main:", "say", "set(R1)"}
                                                       << 0;
    }
    void dropRoundTrips()
    {
        QFETCH(QString, drop);
        QFETCH(QStringList, after);
        QFETCH(int, steps);
        const QStringList stacksBefore = m_canvas->stacks();

        // A check that fails inside perform() returns from that function alone, so the comparisons
        // below still run and may report follow-on failures.
        perform(drop);
        QCOMPARE(describe(), after);
        QCOMPARE(m_canvas->stack.count(), steps);
        QVERIFY(!m_canvas->pane.carriedItem());
        QVERIFY(!m_canvas->pane.feedbackShape()->isVisible());
        // With no step on the stack there is nothing to undo, so it is enough that the canvas,
        // positions included, is unchanged.
        if (!steps) {
            QCOMPARE(m_canvas->stacks(), stacksBefore);
            return;
        }
        const QStringList stacksAfter = m_canvas->stacks();

        m_canvas->stack.undo();
        QCOMPARE(m_canvas->stacks(), stacksBefore);
        m_canvas->stack.redo();
        QCOMPARE(m_canvas->stacks(), stacksAfter);
        // The second undo shows that redo leaves the step in a state from which it can be undone
        // again.
        m_canvas->stack.undo();
        QCOMPARE(m_canvas->stacks(), stacksBefore);
    }

    // Two drags of the same block in a row are not merged into one step: the first undo goes back
    // to (1000, 600), where the first drag ended, and the second to the start.
    void twoMovesAreTwoSteps()
    {
        const QStringList start = m_canvas->stacks();
        m_canvas->dragBlockTo(m_x, QPointF(1000, 600));
        const QStringList first = m_canvas->stacks();
        m_canvas->dragBlockTo(m_x, QPointF(1100, 650));
        QCOMPARE(m_canvas->stack.count(), 2);
        QCOMPARE(m_x->pos(), QPointF(1100, 650));
        m_canvas->stack.undo();
        QCOMPARE(m_canvas->stacks(), first);
        m_canvas->stack.undo();
        QCOMPARE(m_canvas->stacks(), start);
    }

    // Stacks made free by a drop, then undone and redone, are written back with the others.
    void freedStacksAreWrittenBack()
    {
        auto* sprite = new ScratchSprite();
        // The sprite has no scripts of its own; it is set so that saveScripts() has an object to
        // write to.
        m_canvas->pane.viewScriptsFor(sprite);
        // Noted before the drag, because B is no longer the next block of A after it.
        Block* b = m_a->m_nextBlock;
        m_canvas->dragBlockTo(b, QPointF(1000, 600));
        auto* copy = namedBlock(QStringLiteral("N"));
        m_canvas->dragFromPalette(copy, {QPointF(1100, 700), QPointF(1100, 700)});
        // Two steps, one for the drag of B and one for the drop from the palette. After both redos
        // the two blocks have to be free stacks again.
        for (int i = 0; i < 2; ++i)
            m_canvas->stack.undo();
        for (int i = 0; i < 2; ++i)
            m_canvas->stack.redo();

        m_canvas->pane.saveScripts(true);
        // The list is searched for the pointer itself, so redo has to bring back the same block
        // and not an equal copy.
        QVERIFY(sprite->scripts().contains(b));
        QVERIFY(sprite->scripts().contains(copy));
        QCOMPARE(b->pos(), QPointF(1000, 600));
        QCOMPARE(copy->pos(), QPointF(1100, 700));
        delete sprite;
    }

    // Edits made inside blocks through the canvas: typed text, a menu choice, the plus and minus
    // buttons. Each is one step per change, undone and redone to the same stacks.
    void blockEditRoundTrips_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("steps");
        // One step for each character typed: "42" makes two.
        QTest::newRow("typed text") << "type" << 2;
        QTest::newRow("menu choice") << "menu" << 1;
        // Two presses of plus and one of minus make three steps.
        QTest::newRow("plus, plus, minus") << "rows" << 3;
    }
    void blockEditRoundTrips()
    {
        QFETCH(QString, edit);
        QFETCH(int, steps);
        ScriptsPane& pane = m_canvas->pane;
        Block* led = m_canvas->place(namedBlock(QStringLiteral("led"), QStringLiteral(" "), QStringLiteral("%m.led-color")), 950,
                           550);
        // Starts from a value other than the one chosen later, so that the choice is a real change
        // and makes a step.
        led->blockArg(0, 0)->setArgValue(QStringLiteral("红"), QString());
        Block* ports = m_canvas->place(namedBlock(QStringLiteral("ports"), QStringLiteral(" "), QStringLiteral("%x %n")), 950,
                             650);
        const QStringList before = m_canvas->stacks();

        if (edit == QLatin1String("type")) {
            // The click puts the slot into editing. The keys are sent to the view, which passes
            // them on to the item with the focus.
            m_canvas->clickItem(m_say->blockArg(0, 0));
            QTest::keyClicks(&pane, QStringLiteral("42"));
        } else if (edit == QLatin1String("menu")) {
            m_canvas->clickItem(led->blockArg(0, 0));
            clickMenuRow(g_menus.last(), QStringLiteral("蓝"));
            QCOMPARE(led->blockArg(0, 0)->m_value, QVariant(QStringLiteral("蓝")));
        } else {
            // The first button adds a group of arguments and the second takes one away: from 1 to
            // 2 to 3, then back to 2.
            m_canvas->clickItem(ports->m_iconButtons.at(0));
            m_canvas->clickItem(ports->m_iconButtons.at(0));
            QCOMPARE(ports->m_argGroups.size(), 3);
            m_canvas->clickItem(ports->m_iconButtons.at(1));
            QCOMPARE(ports->m_argGroups.size(), 2);
            // Deletions put off until later are carried out now, so undo cannot depend on items
            // that are merely waiting to be deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(m_canvas->stack.count(), steps);
        const QStringList changed = m_canvas->stacks();
        // If the edit had done nothing, coming back to the same canvas would prove nothing.
        QVERIFY(changed != before);

        // Going back by the expected number of steps has to reach the start exactly; one step more
        // or less would show in the comparison.
        for (int i = 0; i < steps; ++i)
            m_canvas->stack.undo();
        QCOMPARE(m_canvas->stacks(), before);
        for (int i = 0; i < steps; ++i)
            m_canvas->stack.redo();
        QCOMPARE(m_canvas->stacks(), changed);
    }

private:
    // The visible stacks on the canvas as chains, sorted.
    QStringList describe() const
    {
        QStringList stacks;
        // The root also holds items that are not blocks, such as the drop outline. Those give null
        // and are left out. Blocks inside a stack are not looked up here but reached by chain()
        // from their top block.
        for (QGraphicsItem* item : m_canvas->pane.rootItem()->childItems()) {
            if (Block* top = asBlock(item); top && top->isVisible())
                stacks.append(chain(top));
        }
        // Drops can change the order of the child items, so the result is sorted to make it
        // independent of that order.
        stacks.sort();
        return stacks;
    }

    void perform(const QString& drop)
    {
        QuorinTest::CanvasFixture& canvas = *m_canvas;
        // Three units above the exact joint below A, so the drop has to be snapped into place.
        const QPointF afterA = m_a->mapToScene(QPointF(0, m_a->m_shape->nextBlockY() - 3));
        if (drop == QLatin1String("X after A")) {
            canvas.dragBlockTo(m_x, afterA);
        } else if (drop == QLatin1String("X above D")) {
            // X goes above D and overlaps it a little. If its rectangle is 20 high, its top lies
            // 17 above the top of D and its lower edge reaches 3 into D.
            canvas.dragBlockTo(m_x, m_d->mapToScene(QPointF(0, 3 - m_x->boundingRect().height())));
        } else if (drop == QLatin1String("X into C")) {
            // The corner of X goes to the opening of C, 15 to the right and below the top bar.
            canvas.dragBlockTo(m_x, m_c->mapToScene(QPointF(15, m_c->m_shape->m_topHeight)));
        } else if (drop == QLatin1String("W around D")) {
            // The same offset the other way round: W moves 15 to the left and up by its top bar
            // less 3, so its opening comes to lie on D. With a top bar of 25, its corner is 22
            // above D.
            canvas.dragBlockTo(m_w, m_d->mapToScene(QPointF(-15, 3 - m_w->m_shape->m_topHeight)), QPointF(10, 6));
        } else if (drop == QLatin1String("B free")) {
            canvas.dragBlockTo(m_a->m_nextBlock, QPointF(1000, 600));
        } else if (drop == QLatin1String("R into say")) {
            // Reporters are held at (8, 6), and the corner goes onto the corner of the slot.
            canvas.dragBlockTo(m_r, m_say->blockArg(0, 0)->scenePos(), QPointF(8, 6));
        } else if (drop == QLatin1String("R onto R1")) {
            // The target is the reporter that fills the slot, since the slot's own item has been
            // replaced by R1.
            canvas.dragBlockTo(m_r, m_set->arg(0)->scenePos(), QPointF(8, 6));
        } else if (drop == QLatin1String("R1 free")) {
            canvas.dragBlockTo(asBlock(m_set->arg(0)), QPointF(1000, 650), QPointF(8, 6));
        } else if (drop == QLatin1String("B onto the palette")) {
            canvas.dragBlockToPalette(m_a->m_nextBlock);
        } else if (drop == QLatin1String("X snapped onto the palette")) {
            // The last move chose a target; the release is over the palette.
            const QPoint from = canvas.viewPoint(m_x->mapToScene(QPointF(4, 4)));
            // Moved by the same (4, 4) at which X is held, so its corner arrives exactly at the
            // place below A.
            const QPoint to = canvas.viewPoint(afterA + QPointF(4, 4));
            canvas.press(from);
            // One pixel is enough to start the drag.
            canvas.move(from + QPoint(1, 0));
            canvas.move(to);
            canvas.move(to);
            // Without a target at this moment the row would be the same as a plain drop on the
            // palette.
            QVERIFY(canvas.pane.nearestTarget.target);
            // The palette's area is in global coordinates, while the release is given a point of
            // the viewport.
            canvas.release(canvas.pane.viewport()->mapFromGlobal(canvas.pane.paletteArea.center()));
            QVERIFY(!m_x->scene());
            // The place found earlier must not be used: A and B are still joined with nothing
            // between them.
            QCOMPARE(chain(m_a), QStringLiteral("A B"));
        } else if (drop == QLatin1String("N from the palette after D")) {
            // Three units above the joint below D, as for the drop below A.
            const QPointF afterD = m_d->mapToScene(QPointF(0, m_d->m_shape->nextBlockY() - 3));
            canvas.dragFromPalette(namedBlock(QStringLiteral("N")), {QPointF(1100, 650), afterD, afterD});
        } else if (drop == QLatin1String("N from the palette")) {
            canvas.dragFromPalette(namedBlock(QStringLiteral("N")), {QPointF(1100, 650), QPointF(1000, 700)});
        } else if (drop == QLatin1String("N from the palette onto the palette")) {
            // A QPointer turns null when its object is destroyed. The check below thus shows that
            // the discarded copy is deleted, unlike X above, which is taken off the scene and kept
            // for undo.
            QPointer<Block> copy = namedBlock(QStringLiteral("N"));
            canvas.dragFromPalette(copy, {QPointF(1100, 650), QPointF(1000, 700)}, true);
            QVERIFY(!copy);
        } else {
            // A row whose name has no branch fails with that name, where it would otherwise look
            // like a drop that did nothing.
            QFAIL(qPrintable(drop));
        }
    }

    // A real click on the row of a menu with that value.
    void clickMenuRow(Menu* menu, const QString& value)
    {
        for (QGraphicsItem* child : menu->childItems()) {
            // The menu may have children that are not rows; the cast gives null for those and they
            // are passed over.
            auto* row = dynamic_cast<MenuItem*>(child);
            if (!row || row->m_value != value)
                continue;
            // A row scrolled out of the menu's visible part could not be hit by a real click, so
            // the menu is first scrolled by the row's index.
            menu->scrollBy(menu->itemIndex(row));
            m_canvas->clickItem(row);
            // Leaves the loop at once, since the click may close the menu whose children are being
            // read.
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no row ") + value));
    }

    // Declared before the canvas, so the tables are destroyed after it.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::CanvasFixture> m_canvas;
    // These pointers are set anew by init() for each row and refer to blocks on the current
    // canvas. They must not be used once cleanup() has dropped it.
    Block* m_a = nullptr;
    Block* m_c = nullptr;
    Block* m_d = nullptr;
    Block* m_x = nullptr;
    Block* m_w = nullptr;
    Block* m_set = nullptr;
    Block* m_say = nullptr;
    Block* m_r = nullptr;
};

QUORIN_TEST_MAIN(TestUndoCommands)
#include "tst_undocommands.moc"
