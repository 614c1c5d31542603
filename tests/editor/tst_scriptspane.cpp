/*
 * Drives a live scripts canvas with synthetic mouse input and checks what the gestures do: clicks
 * on slots, drags and drops, double clicks that run a stack, and the loading and saving of a
 * sprite's scripts. A test places blocks on the fresh canvas that init() made, turns scene points
 * into view points, sends presses, moves and releases there, and then reads positions, menus,
 * sounds, toasts and the undo stack. The block tables, run fixture and sound player last for the
 * whole class. The connector, the executor, the project type and the menu list are shared by the
 * whole process, so tests that depend on a link set it up themselves and unlink at their end.
 */
#include "CanvasFixture.h"
#include "FakeConnector.h"
#include "FrameCapture.h"
#include "LinkTestSupport.h"
#include "RecordingPlayer.h"
#include "RunFixture.h"
#include "TestSupport.h"
#include "ToastRecorder.h"
#include "BlockTestSupport.h"

#include "core/CommonHelper.h"
#include "scene/Menu.h"
#include "scene/QGraphicsImage.h"
#include "scene/QGraphicsTextField.h"
#include "widgets/MessageDialog.h"
#include "widgets/SoundEffect.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"
#include "project/ScratchSprite.h"
#include "blocks/ScratchComment.h"
#include "net/ConnectorInstance.h"
#include "net/Protocol.h"
#include "runtime/Executor.h"

#include <QGraphicsScene>
#include <QJsonObject>
#include <QScrollBar>
#include <QTextCursor>

#include <memory>

using QuorinTest::namedBlock;
using QuorinTest::namedStack;
using QuorinTest::stackChain;

namespace {

// Counts by visibility and not by list length, so a menu that is still listed but hidden does not
// count as open.
int visibleMenus()
{
    int count = 0;
    // qAsConst keeps the range-for from detaching the global list.
    for (Menu* menu : qAsConst(g_menus))
        count += menu->isVisible() ? 1 : 0;
    return count;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot with the suffix _data
// supplies the rows for the slot it is named after, and init() and cleanup() run around each row,
// not just around each function, so no row sees the canvas of the one before.
class TestScriptsPane : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        // The program's own waits: a run lasts seconds, long enough to be stopped.
        m_run = std::make_unique<QuorinTest::RunFixture>(true);
        // Handed to SoundEffect; this class keeps a plain pointer to read back the sounds played
        // and does not delete the player.
        m_player = new QuorinTest::RecordingPlayer;
        SoundEffect::initialize(m_player);
        // The toast recorder watches this same widget, so messages shown with the default parent
        // can be read from m_toasts.
        MessageDialog::setDefaultParent(&m_toastHost);
    }

    // The link is dropped while the run fixture is still alive, and sound is shut down after both.
    void cleanupTestCase()
    {
        Net::ConnectorInstance::getInstance()->unlink();
        m_run.reset();
        SoundEffect::finalization();
    }

    // A new canvas also means an empty undo stack, which is why the tests can compare its count
    // with plain numbers. The sounds are cleared after the canvas is shown, so whatever was played
    // up to then does not count for the test.
    void init()
    {
        m_canvas = std::make_unique<QuorinTest::CanvasFixture>();
        m_canvas->show();
        m_player->media.clear();
    }

    // The canvas goes before the toasts are cleared, so a toast raised while it is torn down does
    // not reach the next row. The last line carries out pending deleteLater() calls now; otherwise
    // they would wait for an event loop and could run in the middle of a later test.
    void cleanup()
    {
        m_canvas.reset();
        m_toasts.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void canvasHoldsTheFixedMainHat()
    {
        ScriptsPane& pane = m_canvas->pane;
        QCOMPARE(pane.sceneRect(), QRectF(0, 0, 4500, 4500));
        QCOMPARE(pane.rootItem()->boundingRect(), QRectF(0, 0, 4500, 4500));

        Block* main = pane.mainBlock();
        QVERIFY(main);
        QCOMPARE(main->m_op, Specs::MAIN);
        QCOMPARE(main->parentItem(), pane.rootItem());
        QCOMPARE(main->pos(), QPointF(200, 100));
        // The flag is one half of the rule that the hat stays put; pressesThatDragNoBlock() checks
        // the other half, that a press on it starts no drag.
        QVERIFY(!(main->flags() & QGraphicsItem::ItemIsMovable));
        const RowPart& word = main->m_labelGroup->m_items.first();
        // The word is centred: in a hat 100 wide, a word 40 wide has to start at 50 - 20 = 30.
        QCOMPARE(word.x(), main->boundingRect().width() * 0.5 - word.boundingRect().width() * 0.5);

        BaseShape* outline = pane.feedbackShape();
        QCOMPARE(outline->parentItem(), pane.rootItem());
        QVERIFY(!outline->isVisible());
        // This lies between the 0 of a resting block and the 10 of a carried one, both checked in
        // smallestMoveStartsADrag(), so the outline shows over the stacks but under the block in
        // hand.
        QCOMPARE(outline->zValue(), 5.0);
        QCOMPARE(outline->m_color, QColor(97, 255, 112));
        // stacks() gives one string per stack, its position followed by its blocks as nested
        // arrays. Comparing two such lists therefore compares places as well as contents.
        QCOMPARE(m_canvas->stacks(), QStringList{QStringLiteral("200,100: [[\"main:\",[[]]]]")});
    }

    // A press and release without a move is a click on whatever slot lies under the cursor.
    void clicksOnSlots_data()
    {
        // The argument spec of the single block built for the row. It decides the kind of slot,
        // and so whether a click edits, opens a menu or does either one depending on where it
        // falls.
        QTest::addColumn<QString>("args");
        // "slot", "arrow", "left of arrow", "label", "text below the outline"
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("button");
        // True if the slot's text field has to hold the scene's focus after the click.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("menu"); // title of the menu that opens; empty: none

        QTest::newRow("number slot") << "%n" << "slot" << int(Qt::LeftButton) << true << "";
        QTest::newRow("text slot") << "%s" << "slot" << int(Qt::LeftButton) << true << "";
        // A number menu has two zones: its arrow opens the menu without starting to edit, and the
        // part left of the arrow edits without opening the menu. A %m slot has one: a left click
        // on it opens the menu.
        QTest::newRow("arrow of a number menu") << "%d.direction" << "arrow" << int(Qt::LeftButton) << false
                                                << "direction";
        QTest::newRow("number of a number menu") << "%d.direction" << "left of arrow" << int(Qt::LeftButton) << true
                                                 << "";
        QTest::newRow("menu slot") << "%m.led-color" << "slot" << int(Qt::LeftButton) << false << "led-color";
        // The text may reach beyond the slot's rectangle, and a click on that overhang still has
        // to count as a click on the slot. This row and the next check it for a slot that opens a
        // menu and for one that is edited.
        QTest::newRow("menu text below the outline") << "%m.led-color" << "text below the outline"
                                                     << int(Qt::LeftButton) << false << "led-color";
        QTest::newRow("text slot's text below the outline")
            << "%s" << "text below the outline" << int(Qt::LeftButton) << true << "";
        QTest::newRow("label") << "%n" << "label" << int(Qt::LeftButton) << false << "";
        // The word "context" is not compared as a title. It stands for any menu whose title
        // differs from the slot's own menu name.
        QTest::newRow("right click on a slot") << "%m.led-color" << "slot" << int(Qt::RightButton) << false
                                               << "context";
    }
    void clicksOnSlots()
    {
        QFETCH(QString, args);
        QFETCH(QString, where);
        QFETCH(int, button);
        QFETCH(bool, editing);
        QFETCH(QString, menu);

        Block* block = namedBlock(QStringLiteral("set"), QStringLiteral(" "), args);
        m_canvas->place(block, 400, 300);
        BlockArg* slot = block->blockArg(0, 0);
        if (args.startsWith(QLatin1String("%d")))
            slot->setArgValue(QStringLiteral("90"), QString());
        // Rows that open no menu compare with this number and not with 0, because the list is
        // global and need not be empty when the row starts.
        const int menusBefore = g_menus.size();

        // The default target, used as it is by the "slot" rows; the branches below replace it for
        // the others.
        QPointF at = slot->sceneBoundingRect().center();
        if (where == QLatin1String("arrow"))
            at = QuorinTest::CanvasFixture::menuArrowCentre(slot);
        else if (where == QLatin1String("left of arrow"))
            at = slot->mapToScene(QPointF(4, slot->boundingRect().center().y()));
        else if (where == QLatin1String("text below the outline")) {
            // Chinese text stands taller than the slot: its bottom lies on the block.
            slot->setArgValue(QStringLiteral("红"), QStringLiteral("红色"));
            // Read after the value is set, since the rectangle depends on the text. One unit above
            // its bottom edge is still inside the text.
            const QRectF text = slot->textRect();
            at = slot->mapToScene(QPointF(text.center().x(), text.bottom() - 1));
            // Checks the row itself: if the font made the text fit into the slot, the point would
            // be an ordinary click on the slot and the row would prove nothing.
            QVERIFY(!slot->sceneBoundingRect().contains(at));
        } else if (where == QLatin1String("label")) {
            // Labels are drawn by their block, in its coordinates.
            const RowPart& label = block->m_labelGroup->m_items.first();
            at = block->mapToScene(label.pos() + label.boundingRect().center());
        }
        m_canvas->click(m_canvas->viewPoint(at), Qt::MouseButton(button));

        // The null check matters: a slot without a text field would otherwise compare equal to a
        // scene without a focus item, null to null, and pass for a slot being edited.
        const bool focused = slot->m_textField && m_canvas->pane.scene()->focusItem() == slot->m_textField;
        QCOMPARE(focused, editing);
        if (menu.isEmpty()) {
            QCOMPARE(g_menus.size(), menusBefore);
        } else {
            QCOMPARE(visibleMenus(), 1);
            // A menu just opened is expected at the end of the list. For a left click its title
            // has to equal the slot's menu name; for the "context" row both sides of the
            // comparison below have to be false.
            const bool slotMenu = g_menus.last()->title() == slot->m_menuName;
            QCOMPARE(slotMenu, menu != QLatin1String("context"));
        }
        // Neither opening a menu nor starting to edit is an undo step, and the press must not have
        // nudged the block.
        QCOMPARE(m_canvas->stack.count(), 0);
        QCOMPARE(block->pos(), QPointF(400, 300));
    }

    // A click on a slot's text puts the caret where it went down, as in any text field; a click
    // on the slot beside its text puts it at the end.
    void clickPlacesTheCaret_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("caret");
        // The text is "ab", so the caret has three places: 0 before the a, 1 between the letters
        // and 2 at the end.
        QTest::newRow("on the first letter") << "first letter" << 0;
        QTest::newRow("beside the text") << "beside" << 2;
    }
    void clickPlacesTheCaret()
    {
        QFETCH(QString, where);
        QFETCH(int, caret);
        Block* block = namedBlock(QStringLiteral("set"), QStringLiteral(" "), QStringLiteral("%s"));
        m_canvas->place(block, 400, 300);
        BlockArg* slot = block->blockArg(0, 0);
        slot->setArgValue(QStringLiteral("ab"), QString());
        // Measured after the value is set, so that it belongs to "ab" and not to an empty slot.
        const QRectF text = slot->textRect();
        // Three units into the text is near enough to the left edge of the a for the place before
        // it to be the closest. The other point is four units inside the slot's right edge, on the
        // same height.
        const QPointF at = where == QLatin1String("first letter")
                               ? QPointF(text.left() + 3, text.center().y())
                               : QPointF(slot->boundingRect().right() - 4, text.center().y());
        // Checks the "beside" row itself: the slot has to be wider than its text, or the click
        // would fall on a letter. For the other row the first half of the condition is true and
        // nothing is asked.
        QVERIFY(where != QLatin1String("beside") || at.x() > text.right());
        // A single click has to do both things, open the field for editing and place the caret in
        // it.
        m_canvas->click(m_canvas->viewPoint(slot->mapToScene(at)));
        QVERIFY(slot->m_textField);
        QCOMPARE(m_canvas->pane.scene()->focusItem(), slot->m_textField);
        QCOMPARE(slot->m_textField->getCursorPosition(), caret);
    }

    // The outcome is settled at the press. On the main hat the gesture becomes GESTURE_IGNORE, and
    // the moves that follow leave the hat where it is; on empty canvas the same sequence of events
    // scrolls.
    void pressesThatDragNoBlock()
    {
        ScriptsPane& pane = m_canvas->pane;
        Block* main = pane.mainBlock();
        const QPoint onMain = m_canvas->viewPoint(main->mapToScene(QPointF(10, 10)));
        m_canvas->press(onMain);
        QCOMPARE(pane.gesture(), int(ScriptsPane::GESTURE_IGNORE));
        m_canvas->move(onMain + QPoint(40, 40));
        m_canvas->release(onMain + QPoint(40, 40));
        QCOMPARE(main->pos(), QPointF(200, 100));

        // Empty canvas scrolls the view instead.
        const QPoint empty(600, 500);
        // The content follows the pointer. Moving it from (600, 500) to (570, 480) pulls the
        // canvas left and up, so the scroll bars end at 30 and 20.
        m_canvas->press(empty);
        m_canvas->move(empty - QPoint(30, 20));
        m_canvas->release(empty - QPoint(30, 20));
        QCOMPARE(pane.horizontalScrollBar()->value(), 30);
        QCOMPARE(pane.verticalScrollBar()->value(), 20);
        QCOMPARE(m_canvas->stack.count(), 0);
        QCOMPARE(pane.gesture(), int(ScriptsPane::GESTURE_DONE));
    }

    // There is no minimum distance for a drag: the press alone leaves the gesture pending, and a
    // move of one pixel turns it into a drag.
    void smallestMoveStartsADrag()
    {
        Block* top = namedStack({QStringLiteral("A"), QStringLiteral("B")});
        m_canvas->place(top, 400, 300);
        Block* b = top->m_nextBlock;
        // Just inside the block's top-left corner. The scene position is noted before the press
        // because the block leaves its stack during the drag.
        const QPoint grip = m_canvas->viewPoint(b->mapToScene(QPointF(4, 4)));
        const QPointF from = b->scenePos();

        m_canvas->press(grip);
        QCOMPARE(m_canvas->pane.gesture(), int(ScriptsPane::GESTURE_PENDING));
        m_canvas->move(grip + QPoint(1, 0));
        QCOMPARE(m_canvas->pane.gesture(), int(ScriptsPane::GESTURE_DRAG));
        QCOMPARE(m_canvas->pane.carriedItem(), b);
        QCOMPARE(b->zValue(), 10.0);
        // The block is taken out of its stack as soon as the drag starts, not at the drop, so A
        // already stands alone here.
        QCOMPARE(stackChain(top), QStringLiteral("A"));
        // The release puts the block back where it came from, and the drag still counts as one
        // undo step although nothing has changed in the end.
        m_canvas->release(grip + QPoint(1, 0));

        // One pixel off its place, the block snaps back below A.
        QCOMPARE(m_canvas->stack.count(), 1);
        QCOMPARE(stackChain(top), QStringLiteral("A B"));
        QCOMPARE(b->scenePos(), from);
        QCOMPARE(b->zValue(), 0.0);
        QVERIFY(!m_canvas->pane.carriedItem());
        QVERIFY(!m_canvas->pane.feedbackShape()->isVisible());
    }

    void whereABlockLands_data()
    {
        // A block dropped on free canvas has each coordinate raised to at least 5, independently
        // of the other. So (-40, 3) becomes (5, 5), (2, 400) becomes (5, 400), and (300, 200)
        // stays as it is.
        QTest::addColumn<QPointF>("dropped");
        QTest::addColumn<QPointF>("landed");
        QTest::newRow("free place") << QPointF(300, 200) << QPointF(300, 200);
        QTest::newRow("past the top-left corner") << QPointF(-40, 3) << QPointF(5, 5);
        QTest::newRow("on the left edge") << QPointF(2, 400) << QPointF(5, 400);
        QTest::newRow("on the top edge") << QPointF(500, -8) << QPointF(500, 5);
    }
    void whereABlockLands()
    {
        QFETCH(QPointF, dropped);
        QFETCH(QPointF, landed);
        Block* block = namedBlock(QStringLiteral("a block with a long name"));
        m_canvas->place(block, 600, 350);

        // The last argument is the point at which the block is held. Held 45 to the right of its
        // corner, a block whose corner goes to x -40 leaves the pointer at x 5, still on the
        // canvas; the long name makes the block wide enough to be held there.
        m_canvas->dragBlockTo(block, dropped, QPointF(45, 4));
        QCOMPARE(block->parentItem(), m_canvas->pane.rootItem());
        QCOMPARE(block->pos(), landed);
        QCOMPARE(m_canvas->stack.count(), 1);
        // A drop on free canvas plays the disconnect sound even if, as here, the block was not
        // attached to anything before.
        QCOMPARE(m_player->media, QList<QUrl>{SoundEffect::DisconnectSound});

        m_canvas->stack.undo();
        QCOMPARE(block->pos(), QPointF(600, 350));
        // Redo has to repeat the corrected place and not the raw drop: for the corner row that is
        // (5, 5), not (-40, 3).
        m_canvas->stack.redo();
        QCOMPARE(block->pos(), landed);
    }

    // Three drops run in a row and the sounds are compared once at the end, so their order is
    // checked too: connect, delete, delete.
    void dropSounds()
    {
        Block* target = namedBlock(QStringLiteral("T"));
        m_canvas->place(target, 400, 100);
        Block* moved = namedBlock(QStringLiteral("M"));
        m_canvas->place(moved, 400, 400);

        // nextBlockY() is the height at which a following block starts, so the dragged block is
        // dropped exactly on the joint below the target.
        m_canvas->dragBlockTo(moved, target->mapToScene(QPointF(0, target->m_shape->nextBlockY())));
        QCOMPARE(target->m_nextBlock, moved);
        m_canvas->dragBlockToPalette(moved);
        // The block has left the scene but still exists, since undo has to be able to put it back.
        // That is why it can still be asked for its scene.
        QVERIFY(!moved->scene());
        // With true the drag ends over the palette again. The new block is thrown away with the
        // delete sound but leaves no undo step, so the count below is 2 after three drops.
        m_canvas->dragFromPalette(namedBlock(QStringLiteral("P")), {QPointF(300, 300), QPointF(310, 300)}, true);
        QCOMPARE(m_player->media, (QList<QUrl>{SoundEffect::ConnectSound, SoundEffect::DeleteSound,
                                               SoundEffect::DeleteSound}));
        QCOMPARE(m_canvas->stack.count(), 2);
    }

    // A drag closes the pop-up menus left open, as a release elsewhere does.
    void gesturesCloseMenus()
    {
        Block* block = namedBlock(QStringLiteral("led"), QStringLiteral(" "), QStringLiteral("%m.led-color"));
        m_canvas->place(block, 400, 300);
        m_canvas->clickItem(block->blockArg(0, 0));
        // Without a menu open at this point, the 0 at the end would prove nothing.
        QCOMPARE(visibleMenus(), 1);

        Block* other = namedBlock(QStringLiteral("other"));
        m_canvas->place(other, 600, 500);
        // The block dragged is not the one that owns the menu, so the menu has to close because of
        // the gesture itself.
        m_canvas->dragBlockTo(other, QPointF(620, 520));
        QCOMPARE(visibleMenus(), 0);
    }

    // The pane has one main hat of its own. Loading puts the body of each loaded main stack right
    // below that hat, so the one loaded last ends on top: A B first gives "main: A B", then E
    // gives "main: E A B".
    void loadingMergesMainStacks()
    {
        ScriptsPane& pane = m_canvas->pane;
        auto* sprite = new ScratchSprite();
        Block* first = QuorinTest::blockFromRow(Specs::MAIN);
        first->insertBlock(namedStack({QStringLiteral("A"), QStringLiteral("B")}));
        // This position is lost on loading, because the pane's hat stays at (200, 100). The free
        // stack below keeps its place.
        first->setPos(50, 60);
        Block* free = namedStack({QStringLiteral("C"), QStringLiteral("D")});
        free->setPos(300, 320);
        Block* second = QuorinTest::blockFromRow(Specs::MAIN);
        second->insertBlock(namedBlock(QStringLiteral("E")));
        sprite->scripts() << first << free << second;
        // Block numbers: main: A B C D main: E.
        auto* onD = new ScratchComment(QStringLiteral("on D"), true, 150, 4);
        // Numbers count from 0 through the stacks in list order: main 0, A 1, B 2, C 3, D 4, the
        // second main 5, E 6. Number 5 is thus a hat that disappears in the merge, and its comment
        // has to move to the pane's own hat.
        auto* onHat = new ScratchComment(QStringLiteral("on the hat"), true, 150, 5);
        sprite->m_comments << onD << onHat;

        pane.viewScriptsFor(sprite);
        QCOMPARE(pane.viewedObject(), sprite);
        // Loading moves blocks and comments out of the sprite's lists. While they are shown, the
        // sprite has none until saveScripts() hands them back.
        QVERIFY(sprite->scripts().isEmpty());
        QVERIFY(sprite->m_comments.isEmpty());
        QCOMPARE(stackChain(pane.mainBlock()), QStringLiteral("main: E A B"));
        QCOMPARE(pane.mainBlock()->pos(), QPointF(200, 100));
        QCOMPARE(free->parentItem(), pane.rootItem());
        QCOMPARE(free->pos(), QPointF(300, 320));
        QCOMPARE(onD->parentItem(), pane.rootItem());
        QCOMPARE(onD->m_pBlockRef.data(), free->m_nextBlock);
        QCOMPARE(onHat->m_pBlockRef.data(), pane.mainBlock());

        pane.saveScripts(true);
        // The lists hold the very objects on the canvas, with the main stack first.
        QCOMPARE(sprite->scripts(), (QList<Block*>{pane.mainBlock(), free}));
        QCOMPARE(sprite->m_comments, (QList<ScratchComment*>{onD, onHat}));
        // Now: main: E A B C D.
        QCOMPARE(onD->m_blockID, 5);
        // The numbers follow the merged order: main 0, E 1, A 2, B 3, C 4, D 5. D moves from 4 to
        // 5 because E now comes before it, and the comment from the second hat goes from 5 to 0.
        QCOMPARE(onHat->m_blockID, 0);
        delete sprite;
    }

    // Compares the sprite's JSON before loading with the JSON after a load and save without any
    // edit. The stacks cover a loop with a block inside, a reporter in a slot and a position that
    // is not a whole number.
    void writesBackWhatItLoaded()
    {
        auto* sprite = new ScratchSprite();
        Block* main = QuorinTest::blockFromRow(Specs::MAIN);
        // This has to be the place where the pane keeps its hat. With any other position the saved
        // script would differ from the loaded one.
        main->setPos(200, 100);
        Block* loop = QuorinTest::blockFromRow(QStringLiteral("doRepeat"));
        loop->insertBlockSub1(QuorinTest::blockFromRow(QStringLiteral("t5_led:")));
        main->insertBlock(loop);
        Block* wait = QuorinTest::blockFromRow(QStringLiteral("wait:elapsed:from:"));
        wait->setArg(0, 0, QuorinTest::blockFromRow(QStringLiteral("+")));
        // The half in 120.5 would be lost if positions were rounded on the way through the canvas.
        wait->setPos(500, 120.5);
        sprite->scripts() << main << wait;
        QJsonObject before;
        sprite->writeJSON(before);

        m_canvas->pane.viewScriptsFor(sprite);
        m_canvas->pane.saveScripts(true);
        QJsonObject after;
        sprite->writeJSON(after);
        QCOMPARE(after.value(QStringLiteral("scripts")), before.value(QStringLiteral("scripts")));

        // The canvas goes first: the sprite keeps its stacks.
        m_canvas.reset();
        // After the save the blocks belong to the sprite again, so they have to survive the canvas
        // and still write the same JSON. m_canvas is null from here on, and resetting it once more
        // in cleanup() does nothing.
        QJsonObject kept;
        sprite->writeJSON(kept);
        QCOMPARE(kept.value(QStringLiteral("scripts")), before.value(QStringLiteral("scripts")));
        delete sprite;
    }

    void doubleClickRuns_data()
    {
        // A row is one state of project type and link. A state that does not allow a run gives
        // either a toast with the reason or, for some project types, nothing at all.
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("link"); // connector kind; 0 none
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("programming");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("runs");

        // Converted to int because the value given to a row has to have exactly the type of its
        // column. The USB and serial kinds are cast for the same reason.
        const int wifi = Net::CONNECT_WIFI;
        // Taken through tr() in the context of ScriptsPane, so the expected text goes through the
        // same translation as the text that is shown.
        const QString connectFirst = ScriptsPane::tr("运行前请先连接机器人");
        const QString wired = ScriptsPane::tr("有线连接不支持在线运行");
        const QString programming = ScriptsPane::tr("请开启机器人的编程状态");
        // The link would allow a run in these three rows, so it is the project type alone that
        // prevents it, and it does so without a toast.
        QTest::newRow("type 8 runs nothing") << 8 << wifi << true << true << "" << false;
        QTest::newRow("type 73 runs nothing") << 73 << wifi << true << true << "" << false;
        QTest::newRow("type 75 runs nothing") << 75 << wifi << true << true << "" << false;
        QTest::newRow("no link") << 27 << 0 << false << true << connectFirst << false;
        QTest::newRow("link not up") << 27 << wifi << false << true << connectFirst << false;
        QTest::newRow("usb") << 10 << int(Net::CONNECT_USB) << true << true << wired << false;
        QTest::newRow("serial") << 27 << int(Net::CONNECT_SERIAL) << true << true << wired << false;
        // The link is up and wireless here, so the missing programming state is the one thing left
        // to complain about.
        QTest::newRow("out of programming state") << 27 << wifi << true << false << programming << false;
        QTest::newRow("wifi in programming state") << 27 << wifi << true << true << "" << true;
        QTest::newRow("wifi, type 10") << 10 << wifi << true << true << "" << true;
    }
    void doubleClickRuns()
    {
        QFETCH(int, projectType);
        QFETCH(int, link);
        QFETCH(bool, connected);
        QFETCH(bool, programming);
        QFETCH(QString, toast);
        QFETCH(bool, runs);

        CommonHelper::getInstance()->setProjectType(projectType);
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        // Has to exist before Create() is called, so that the link made there is a fake whose
        // state can be set and whose packets can be read.
        FakeConnectorFactory links;
        facade->unlink();
        // With kind 0 no connector is made and links.last() must not be used. The rows that run,
        // which read it again below, all have a link.
        if (link) {
            facade->Create(static_cast<Net::CONNECT_TYPE>(link), Net::Attribute_t());
            links.last()->m_bConnected = connected;
            links.last()->m_bProgramState = programming;
        }
        Executor* executor = Executor::getInstance();
        // Set up before the double click so that no signal can be missed.
        QSignalSpy status(executor, &Executor::statusChanged);
        Block* top = namedStack({QStringLiteral("A"), QStringLiteral("B")});
        m_canvas->place(top, 400, 300);
        // A point on the second block, so it is not just a click on the top one that runs the
        // stack.
        const QPoint onB = m_canvas->viewPoint(top->m_nextBlock->mapToScene(QPointF(4, 4)));

        m_canvas->doubleClick(onB);
        // No toast has to mean an empty list. A list holding one empty string would stand for a
        // toast without text.
        QCOMPARE(m_toasts.texts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        // The status changes during the double click itself, while the signal that reports it
        // comes later from the event loop. That is why the value is compared at once and the
        // signal is waited for.
        QCOMPARE(executor->m_status, int(runs ? Executor::Running : Executor::Idle));
        if (runs) {
            QVERIFY(status.wait(5000));
            // Taking the signal out leaves the spy empty, so the one taken after the stop has to
            // be a new one.
            QCOMPARE(status.takeFirst(), QVariantList{int(Executor::Running)});
            // A double click while the script runs stops it as the stop button does: the robot
            // gets the frames of its model that switch its devices off.
            QVERIFY(links.last()->packets.isEmpty());
            m_canvas->doubleClick(onB);
            QCOMPARE(executor->m_status, int(Executor::Idle));
            const QList<QPair<QByteArray, int>>& sent = links.last()->packets;
            QCOMPARE(sent.size(), 4);
            // The session number runs on from whatever was sent before, so it is read from the
            // first frame. The others have to count up from it: if the first is 7, the kinds 0 to
            // 3 carry 7, 8, 9 and 10.
            const int first = int(QuorinTest::FrameCapture::sessionOf(sent.first().first));
            for (int kind = 0; kind < 4; ++kind) {
                // Type 10 expects the t9 form of the frame and type 27 the plain one. Whole frames
                // are compared, so kind, session number and order are all checked.
                QCOMPARE(sent.at(kind).first,
                         QuorinTest::takeFrame(projectType == 10 ? Net::Protocol::t9::CloseDevice(first + kind, kind)
                                                                 : Net::Protocol::CloseDevice(first + kind, kind)));
            }
            QVERIFY(status.wait(5000));
            QCOMPARE(status.takeFirst(), QVariantList{int(Executor::Idle)});
        }
        QCOMPARE(m_canvas->stack.count(), 0);
        QCOMPARE(stackChain(top), QStringLiteral("A B"));
        // Unlinked while the local fake factory still exists, because that one goes away at the
        // end of this function.
        facade->unlink();
    }

    // A double-click on a slot's text belongs to the slot: a field that can be edited selects its
    // text, and the stack does not run.
    void doubleClickOnASlotsText_data()
    {
        QTest::addColumn<QString>("args");
        // The text that has to be selected afterwards. It is empty for the menu slot, which cannot
        // be edited and so has no selection to check.
        QTest::addColumn<QString>("selected");
        QTest::newRow("text slot") << "%s" << "hello";
        QTest::newRow("menu slot") << "%m.led-color" << "";
    }
    void doubleClickOnASlotsText()
    {
        QFETCH(QString, args);
        QFETCH(QString, selected);
        // Project type and link are the same as in the "wifi in programming state" row of
        // doubleClickRuns(). A double click on the block itself would therefore run it, and the
        // idle status below is owed to the slot.
        CommonHelper::getInstance()->setProjectType(27);
        FakeConnectorFactory links;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        links.last()->m_bConnected = true;
        links.last()->m_bProgramState = true;
        Block* block = namedBlock(QStringLiteral("say"), QStringLiteral(" "), args);
        m_canvas->place(block, 400, 300);
        BlockArg* slot = block->blockArg(0, 0);
        slot->setArgValue(QStringLiteral("hello"), QString());
        // An editable slot is first opened with a click, so the double click falls into a field
        // that is already being edited. A menu slot is left alone, since a click would open its
        // menu beforehand.
        if (slot->isEditable()) {
            m_canvas->clickItem(slot);
            QCOMPARE(m_canvas->pane.scene()->focusItem(), slot->m_textField);
        }

        m_canvas->doubleClick(m_canvas->viewPoint(slot->mapToScene(slot->textRect().center())));
        // The text field is read just for rows that expect a selection, as a menu slot may not
        // have one.
        if (!selected.isEmpty())
            QCOMPARE(slot->m_textField->textCursor().selectedText(), selected);
        QCOMPARE(Executor::getInstance()->m_status, int(Executor::Idle));
        QCOMPARE(m_toasts.texts(), QStringList());
        // The menu list outlives the canvas, so a menu opened by the double click is removed while
        // the pane it belongs to still exists.
        Menu::removeMenusFrom(&m_canvas->pane);
        Net::ConnectorInstance::getInstance()->unlink();
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::CanvasFixture> m_canvas;
    std::unique_ptr<QuorinTest::RunFixture> m_run;
    // Declared before m_toasts, whose initializer takes its address. It is therefore built first
    // and destroyed after the recorder.
    QWidget m_toastHost;
    QuorinTest::ToastRecorder m_toasts{&m_toastHost};
    QuorinTest::RecordingPlayer* m_player = nullptr;
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file, so its
// generated code has to be compiled as part of this one.
QUORIN_TEST_MAIN(TestScriptsPane)
#include "tst_scriptspane.moc"
