/*
 * Checks that CanvasScene finds and delivers to the same items as Qt's own graphics scene, and
 * does so without asking for the bounds of items far from the pointer. Lookup is tested by
 * comparing both item lists over a grid of pixels while the canvas is scrolled, zoomed and
 * changed. Delivery is tested by sending one event sequence to two identical stages, one on
 * QGraphicsScene and one on CanvasScene, whose recording items write to a log per stage; the two
 * logs must be equal line for line. The last test moves the pointer over a real block and an open
 * menu and checks the cursor shape and row highlight.
 */
#include "BlockTestSupport.h"
#include "CanvasFixture.h"
#include "TestSupport.h"

#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/QGraphicsTextField.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockIO.h"
#include "editor/CanvasScene.h"
#include "blocks/ScratchComment.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using QuorinTest::namedBlock;

namespace {

// Stacks as a project stores them: nested reporters, a C block with both mouths filled, a hat,
// a robot block with menus, an extendable block.
const char* const s_stacks[] = {
    R"([["whenGreenFlag"], ["wait:elapsed:from:", [[["+", [[["*", [["2", "3"]]], "4"]]]]]],
        ["doIfElse", [[["<", [[["-", [["5", "1"]]], "2"]]]]],
            [["t5_closeDevice:", [["电机"]]], ["wait:elapsed:from:", [["1"]]]],
            [["wait:elapsed:from:", [[["/", [["6", "2"]]]]]]]],
        ["t5_startSmallMotor:", [["A", "30"], ["C", "-50"]]]])",
    R"([["doRepeat", [["10"]], [["t5_startSmallMotor:", [["B", "20"]]]]], ["setVar:to:", [["score", "0"]]]])",
    R"([["+", [["1", "2"]]]])",
};

// Parses one entry of s_stacks into a new stack. QJsonDocument turns malformed text into a null
// document, whose array is empty, so a typing error in an entry shows up as missing blocks and not
// as a parse error.
Block* readStack(const char* text)
{
    QJsonArray blocks = QJsonDocument::fromJson(text).array();
    return BlockIO::arrayToStack(blocks, g_currentFileVer, false);
}

// The names of the items, for readable failures.
QString describe(const QList<QGraphicsItem*>& items)
{
    // Each item is given as its numeric type() and scene position, so a plain QGraphicsRectItem at
    // 40,40 reads "3@40,40". The order of the list is kept, because the comparison that uses this
    // text depends on order too.
    QStringList names;
    for (QGraphicsItem* item : items)
        names.append(QStringLiteral("%1@%2,%3").arg(item->type()).arg(item->scenePos().x()).arg(item->scenePos().y()));
    return names.join(QLatin1Char(' '));
}

// An item that logs what reaches it, and counts the times its bounds are asked.
class RecordingItem : public QGraphicsRectItem
{
public:
    // The log is borrowed and must outlive the item. The name is also stored under data key 0,
    // where nameOf() reads it back from a plain QGraphicsItem pointer.
    RecordingItem(const QString& name, QRectF rect, QStringList* log, QGraphicsItem* parent = nullptr)
        : QGraphicsRectItem(rect, parent)
        , m_name(name)
        , m_log(log)
    {
        setData(0, name);
    }

    QRectF boundingRect() const override
    {
        // The counter is static, which lets this const method change it and makes it one total for
        // all recording items, whoever asks: Qt, the canvas or a test.
        ++boundsAsked;
        return QGraphicsRectItem::boundingRect();
    }

    // When false, presses and double-clicks are logged but left unaccepted, so delivery goes on to
    // the next item underneath.
    bool acceptsPress = true;
    static int boundsAsked;

protected:
    bool sceneEvent(QEvent* event) override
    {
        // Grabs have no handler of their own in QGraphicsItem, so they are caught here. The base
        // call must stay: it is what dispatches to the mouse and focus handlers below.
        if (event->type() == QEvent::GrabMouse || event->type() == QEvent::UngrabMouse)
            m_log->append(m_name + (event->type() == QEvent::GrabMouse ? QStringLiteral(" grab") : QStringLiteral(" ungrab")));
        return QGraphicsRectItem::sceneEvent(event);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        record(QStringLiteral("press"), event);
        // The base handler is not called, so a press changes no selection, and acceptsPress alone
        // decides whether the item keeps the press.
        event->setAccepted(acceptsPress);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override { record(QStringLiteral("move"), event); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override { record(QStringLiteral("release"), event); }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override
    {
        record(QStringLiteral("double"), event);
        event->setAccepted(acceptsPress);
    }
    void focusInEvent(QFocusEvent*) override { m_log->append(m_name + QStringLiteral(" focus in")); }
    void focusOutEvent(QFocusEvent*) override { m_log->append(m_name + QStringLiteral(" focus out")); }

private:
    // Where the left button went down, except at a press: there QGraphicsScene hands on the
    // place of an earlier press, the canvas that of this one.
    void record(const QString& what, QGraphicsSceneMouseEvent* event)
    {
        const bool pressing = event->type() == QEvent::GraphicsSceneMousePress
                              || event->type() == QEvent::GraphicsSceneMouseDoubleClick;
        const QPointF down = pressing ? event->pos() : event->buttonDownPos(Qt::LeftButton);
        // Positions are in the item's own coordinates. If the view maps without rounding, a press
        // at 5,5 in "slot" followed by a move of 7,3 with the left button held logs "slot move at
        // 12,8 down 5,5 buttons 1". Left and right held together give buttons 3.
        m_log->append(QStringLiteral("%1 %2 at %3,%4 down %5,%6 buttons %7")
                          .arg(m_name, what)
                          .arg(event->pos().x())
                          .arg(event->pos().y())
                          .arg(down.x())
                          .arg(down.y())
                          .arg(int(event->buttons())));
    }

    QString m_name;
    QStringList* m_log;
};

int RecordingItem::boundsAsked = 0;

// The rows of a menu, top first.
QList<MenuItem*> rowsOf(QGraphicsItem* item)
{
    // Searches depth first, since rows may sit below other child items of the menu. A row that is
    // found is not searched further, and the result follows the order of childItems().
    QList<MenuItem*> rows;
    for (QGraphicsItem* child : item->childItems()) {
        if (auto* row = dynamic_cast<MenuItem*>(child))
            rows.append(row);
        else
            rows.append(rowsOf(child));
    }
    return rows;
}

QString nameOf(const QGraphicsItem* item)
{
    // A null item gives "none", which keeps "no focus" and "no grabber" visible in the log. An
    // item without data under key 0 gives an empty name.
    return item ? item->data(0).toString() : QStringLiteral("none");
}

// A scene and its view with the same items whatever the scene's class: a root that takes no
// press, two stacks with parts, one part focusable and one that lets presses through.
struct DeliveryStage
{
    // Takes ownership of the scene. The item tree hangs from "root", so adding that one item hands
    // the whole tree to the scene.
    explicit DeliveryStage(QGraphicsScene* p_scene)
        : scene(p_scene)
        , view(scene.get())
    {
        scene->setItemIndexMethod(QGraphicsScene::NoIndex);
        // The fixed scene rectangle and view size are the same for both stages, so a scene point
        // lands on the same viewport pixel in each and the logged positions can be compared as
        // text.
        scene->setSceneRect(0, 0, 600, 400);
        auto* root = new RecordingItem(QStringLiteral("root"), QRectF(0, 0, 600, 400), &log);
        // The root covers the whole scene, so a press that no other item takes still reaches it,
        // is logged and then refused.
        root->acceptsPress = false;
        scene->addItem(root);
        auto* a = new RecordingItem(QStringLiteral("a"), QRectF(0, 0, 120, 40), &log, root);
        a->setPos(50, 50);
        a->setFlag(QGraphicsItem::ItemIsSelectable);
        auto* slot = new RecordingItem(QStringLiteral("slot"), QRectF(0, 0, 30, 20), &log, a);
        slot->setPos(10, 10);
        // The only focusable part: a press on it should bring focus in, and a later press
        // elsewhere should take it away.
        slot->setFlag(QGraphicsItem::ItemIsFocusable);
        auto* label = new RecordingItem(QStringLiteral("label"), QRectF(0, 0, 40, 20), &log, a);
        label->setPos(60, 10);
        label->acceptsPress = false;
        auto* b = new RecordingItem(QStringLiteral("b"), QRectF(0, 0, 80, 30), &log, root);
        b->setPos(50, 200);
        // The scale makes a wrong mapping to item coordinates visible: scene point 70,215 is 20,15
        // from the item's origin, which is 13.33,10 in its own coordinates.
        b->setScale(1.5);
        // In this mode a left press that the scene leaves unaccepted starts the view's hand
        // scrolling, so whether the scene accepts a press matters to the view as well.
        view.setDragMode(QGraphicsView::ScrollHandDrag);
        view.resize(640, 440);
        view.show();
    }

    void send(QEvent::Type type, QPointF scenePoint, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The event is sent straight to the viewport and handled before sendEvent() returns. Type,
        // button and held buttons are given by the caller, so a double-click does not depend on
        // timing.
        const QPoint at = view.mapFromScene(scenePoint);
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
        // Closes the lines of each event with the state it left behind, so a difference in focus
        // or grab shows at the event that caused it, even if the items logged the same calls.
        log.append(QStringLiteral("-> accepted %1 focus %2 grabber %3")
                       .arg(event.isAccepted())
                       .arg(nameOf(scene->focusItem()), nameOf(scene->mouseGrabberItem())));
    }

    // Declared first and so destroyed last, because the items keep a pointer to it. The view comes
    // after the scene it is built on and is destroyed before it.
    QStringList log;
    std::unique_ptr<QGraphicsScene> scene;
    QGraphicsView view;
};

} // namespace

// Qt Test runs the private slots as tests, with initTestCase() before the first and
// cleanupTestCase() after the last, so the block tables exist throughout. As the class has
// Q_OBJECT in a .cpp file, its moc output is included at the end.
class TestCanvasScene : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }
    void cleanupTestCase() { m_tables.reset(); }

    // The canvas's lookup lists the items the scene's own lookup lists, in the same order, over
    // the whole view: plain, scrolled, zoomed in and out, and after the canvas changed.
    void findsWhatTheSceneFinds()
    {
        QuorinTest::CanvasFixture canvas;
        canvas.show(QSize(700, 500));
        ScriptsPane& pane = canvas.pane;
        auto* scene = pane.canvasScene();
        QList<Block*> stacks;
        // Two rows of three, each text used twice: i = 4 takes the second text and goes to 30 +
        // 230 = 260 across and 30 + 260 = 290 down.
        for (int i = 0; i < 6; ++i)
            stacks.append(canvas.place(readStack(s_stacks[i % 3]), 30 + (i % 3) * 230, 30 + (i / 3) * 260));
        auto* comment = new ScratchComment(QStringLiteral("note"), true, 150, -1, nullptr);
        pane.addChild(comment);
        comment->setPos(120, 90);
        // Odd items: a top-level one above the root, a hidden one, a transparent one whose child
        // ignores that, a clipping one, one behind its parent.
        auto* overlay = new QGraphicsRectItem(0, 0, 90, 400);
        overlay->setPos(300, 0);
        overlay->setZValue(20);
        scene->addItem(overlay);
        auto* hidden = new QGraphicsRectItem(0, 0, 60, 60, pane.rootItem());
        hidden->setPos(40, 40);
        hidden->setVisible(false);
        auto* clear = new QGraphicsRectItem(0, 0, 60, 60, pane.rootItem());
        clear->setPos(500, 300);
        clear->setOpacity(0);
        auto* shown = new QGraphicsRectItem(0, 0, 30, 30, clear);
        shown->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
        auto* clipping = new QGraphicsEllipseItem(0, 0, 80, 80, pane.rootItem());
        clipping->setPos(600, 100);
        // The child added next fills the same 80 by 80 square, but may be found only inside the
        // ellipse. At 2,2 it is about 54 from the centre, beyond the radius of 40, so neither item
        // counts there.
        clipping->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        new QGraphicsRectItem(0, 0, 80, 80, clipping);
        auto* behind = new QGraphicsRectItem(-10, -10, 20, 20, stacks.first());
        behind->setFlag(QGraphicsItem::ItemStacksBehindParent);

        // Samples every sixth pixel both ways. The lists are compared with their order, so a wrong
        // stacking order fails as a missing item does. QFAIL returns from the lambda and not from
        // the test, so later states are still compared after a failure.
        const auto compareAll = [&](const char* state) {
            for (int x = 0; x < pane.viewport()->width(); x += 6) {
                for (int y = 0; y < pane.viewport()->height(); y += 6) {
                    const QList<QGraphicsItem*> own = scene->itemsAt(&pane, QPoint(x, y));
                    const QList<QGraphicsItem*> qt = pane.items(QPoint(x, y));
                    if (own != qt)
                        QFAIL(qPrintable(QStringLiteral("%1, pixel %2,%3: %4 instead of %5")
                                             .arg(QLatin1String(state))
                                             .arg(x)
                                             .arg(y)
                                             .arg(describe(own), describe(qt))));
                }
            }
        };
        compareAll("plain");
        pane.horizontalScrollBar()->setValue(40);
        pane.verticalScrollBar()->setValue(25);
        compareAll("scrolled");
        pane.setSceneScale(1.7f);
        compareAll("zoomed in");
        pane.resetSceneScale();
        pane.setSceneScale(0.55f);
        compareAll("zoomed out");
        pane.resetSceneScale();
        pane.horizontalScrollBar()->setValue(0);
        pane.verticalScrollBar()->setValue(0);

        // Changes: a stack moved, a block added deep in one, a top-level item gone and another
        // come, a stack taken out of the root.
        stacks.at(1)->setPos(260, 300);
        stacks.at(0)->bottomBlock()->insertBlock(readStack(s_stacks[1]));
        delete overlay;
        auto* late = new QGraphicsRectItem(0, 0, 500, 30);
        late->setPos(0, 150);
        scene->addItem(late);
        // Passes through being a top-level item, then ends under one that is outside the root. The
        // local position is kept on reparenting, so the stack is now offset by the 150 of its new
        // parent.
        stacks.at(2)->setParentItem(nullptr);
        stacks.at(2)->setParentItem(late);
        compareAll("changed");
    }

    // A hover or a press far from a stack does not look at its items.
    void farStacksAreNotLookedAt()
    {
        QuorinTest::CanvasFixture canvas;
        canvas.show(QSize(700, 500));
        QStringList log;
        auto* far = new QGraphicsRectItem(0, 0, 100, 30);
        // Parts lie 30 apart from 30 to 1170 below the parent, all far outside the visible area.
        // The parent is a plain item, so only questions about the parts are counted.
        for (int i = 1; i < 40; ++i)
            (new RecordingItem(QStringLiteral("part"), QRectF(0, 0, 100, 30), &log, far))->setPos(0, 30 * i);
        canvas.pane.addChild(far);
        far->setPos(3000, 3000);
        Block* near = canvas.place(namedBlock(QStringLiteral("near")), 50, 50);
        const QPoint onNear = canvas.viewPoint(near->mapToScene(QPointF(5, 5)));
        // A first lookup and the pending events are done before the counter is zeroed, so bounds
        // asked for while the canvas is set up or first painted do not count.
        canvas.pane.canvasScene()->itemsAt(&canvas.pane, onNear);
        QCoreApplication::processEvents();

        RecordingItem::boundsAsked = 0;
        QTest::mouseMove(canvas.pane.viewport(), onNear + QPoint(1, 1));
        canvas.click(onNear);
        canvas.click(QPoint(400, 400));
        QCOMPARE(RecordingItem::boundsAsked, 0);
        QCOMPARE(canvas.pane.scene()->mouseGrabberItem(), nullptr);
    }

    // Presses, moves, releases and double-clicks reach the same items, with the same positions,
    // focus and grabs, as through the scene's own delivery.
    void deliversAsTheSceneDoes()
    {
        DeliveryStage qt(new QGraphicsScene);
        DeliveryStage own(new CanvasScene);
        for (DeliveryStage* stage : {&qt, &own}) {
            // Qt gives focus events to items only while their scene is active, so each window has
            // to be active before its events are sent.
            QApplication::setActiveWindow(&stage->view);
            QVERIFY(QTest::qWaitForWindowActive(&stage->view));
            const auto send = [stage](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
                stage->send(type, at, button, buttons);
            };
            // In item coordinates, onSlot is 5,5 in "slot" and onLabel is 5,5 in "label", which
            // refuses it, so "a" gets it at 65,15. onA lies to the right of "label", and at the
            // last point there is only the root.
            const QPointF onSlot(65, 65);
            const QPointF onLabel(115, 65);
            const QPointF onA(155, 80);
            const QPointF onB(70, 215);
            const QPointF empty(400, 350);
            send(QEvent::MouseMove, onA, Qt::NoButton, Qt::NoButton);
            send(QEvent::MouseButtonPress, onSlot, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseMove, onSlot + QPointF(7, 3), Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, onSlot + QPointF(7, 3), Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonPress, onLabel, Qt::LeftButton, Qt::LeftButton);
            // A second button while "a" holds the grab, then its release with the left button
            // still down. The buttons argument is the state after the event, so the release passes
            // only the left button.
            send(QEvent::MouseButtonPress, onLabel, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
            send(QEvent::MouseButtonRelease, onLabel, Qt::RightButton, Qt::LeftButton);
            // The pointer is over "b", but the grab decides: the move belongs to "a", at 20,165 in
            // its coordinates.
            send(QEvent::MouseMove, onB, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, onB, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonPress, onA, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, onA, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonDblClick, onA, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, onA, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonPress, onB, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, onB, Qt::LeftButton, Qt::NoButton);
            // A double-click on another item than the one pressed last is a press to it.
            send(QEvent::MouseButtonDblClick, onA, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, onA, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseMove, empty + QPointF(5, 5), Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, empty + QPointF(5, 5), Qt::LeftButton, Qt::NoButton);
        }
        QCOMPARE(own.log, qt.log);
        // Equal logs alone would also pass if neither stage ever got focus, so both focus changes
        // are required to be present.
        QVERIFY(own.log.contains(QStringLiteral("slot focus in")));
        QVERIFY(own.log.contains(QStringLiteral("slot focus out")));
    }

    // The pointer's cursor and the hover of menu rows follow what lies under it.
    void hoverFeedback()
    {
        QuorinTest::CanvasFixture canvas;
        canvas.show(QSize(700, 500));
        Block* block = canvas.place(namedBlock(QStringLiteral("set"), QStringLiteral(" "), QStringLiteral("%n %m.led-color %d.direction")),
                                    100, 100);
        // Set before the table below is filled, since that stores fixed scene points taken from
        // the block as it stands.
        block->blockArg(2, 0)->setArgValue(QStringLiteral("90"), QString());
        QWidget* viewport = canvas.pane.viewport();
        const struct
        {
            QPointF at;
            Qt::CursorShape shape;
        } cases[] = {
            {block->mapToScene(QPointF(3, 3)), Qt::OpenHandCursor},
            {block->blockArg(0, 0)->sceneBoundingRect().center(), Qt::IBeamCursor},
            {block->blockArg(1, 0)->sceneBoundingRect().center(), Qt::PointingHandCursor},
            {QuorinTest::CanvasFixture::menuArrowCentre(block->blockArg(2, 0)), Qt::PointingHandCursor},
            {block->blockArg(2, 0)->mapToScene(QPointF(4, 10)), Qt::IBeamCursor},
            {QPointF(600, 450), Qt::ArrowCursor},
        };
        // The order matters for the last entry: the pointer comes from a text slot, so the arrow
        // shows that the cursor is put back over empty canvas.
        for (const auto& c : cases) {
            QTest::mouseMove(viewport, canvas.viewPoint(c.at));
            QCOMPARE(viewport->cursor().shape(), c.shape);
        }

        canvas.openSlotMenu(block->blockArg(1, 0));
        QVERIFY(!g_menus.isEmpty());
        Menu* menu = g_menus.last();
        const QList<MenuItem*> rows = rowsOf(menu);
        QVERIFY(rows.size() >= 2);
        MenuItem* first = rows.at(0);
        MenuItem* second = rows.at(1);
        // Taken before the pointer reaches the row, to compare against both when the row is
        // hovered and when the pointer has left it.
        const QBrush plain = first->background()->brush();
        QTest::mouseMove(viewport, canvas.viewPoint(first->sceneBoundingRect().center()));
        QVERIFY(first->background()->brush() != plain);
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(viewport, canvas.viewPoint(second->sceneBoundingRect().center()));
        QCOMPARE(first->background()->brush(), plain);
        QVERIFY(second->background()->brush() != plain);
        // A viewport pixel away from the menu: the highlight must also go when no other row takes
        // it over.
        QTest::mouseMove(viewport, QPoint(650, 480));
        QCOMPARE(second->background()->brush(), plain);
        // g_menus is global while the canvas is local to this test, so the menu is removed before
        // its pane goes.
        Menu::removeMenusFrom(&canvas.pane);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN(TestCanvasScene)
#include "tst_canvasscene.moc"
