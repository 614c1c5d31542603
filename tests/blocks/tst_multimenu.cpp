/*
 * Drives the rows of port tiles on motor blocks with mouse clicks and checks what they do to the
 * block. A test builds a block with motorBlock, opens its row with openRow, toggles tiles with
 * clickTile and ends with closeWithCursorAt; the edit is expected on the block and the undo stack
 * only after the row has closed. describe turns the argument rows into text such as "A:11 B:30",
 * so states can be compared before and after undo and redo. The global g_openMultiMenus outlives a
 * test, so cleanup destroys the canvas and checks that the list is empty.
 */
#include "CanvasFixture.h"
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "scene/QGraphicsImage.h"
#include "scene/QGraphicsLabel.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/MMItem.h"
#include "blocks/MultiMenu.h"
#include "blocks/Specs.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPointer>

#include <memory>

using QuorinTest::blockFromRow;

namespace {

// Port and speed slots of the motor rows used here, by selector.
struct MotorRow
{
    const char* selector;
    // An argument index inside one row, as ArgGroup::blockArg and Block::setArg take it, not a
    // port number. For t5_startMotor: the port sits at index 1 and the speed at index 3.
    int port;
    int speed;
};
const MotorRow kMotorRows[] = {
    {"t0_startSmallMotor:", 0, 2}, // "motor-port-2"
    {"t5_startMotor:", 1, 3},      // "motor-port-4"
    {"t9_startSmallMotor:", 0, 1}, // "motor-port-5"
};

// Linear search by selector. An unknown selector ends the run through qFatal, so callers get a
// reference into the static table and need no null check.
const MotorRow& motorRow(const QString& selector)
{
    for (const MotorRow& row : kMotorRows) {
        if (selector == QLatin1String(row.selector))
            return row;
    }
    qFatal("no motor row %s", qPrintable(selector));
}

// The block's argument rows as "port:speed", row by row.
QString describe(Block* block, const MotorRow& motor)
{
    // The order follows m_argGroups, so a row inserted in the wrong place changes the text as much
    // as a wrong value does. Ports A and C with speeds 11 and 12 give "A:11 C:12".
    QStringList rows;
    for (ArgGroup* group : qAsConst(block->m_argGroups)) {
        rows.append(group->blockArg(motor.port)->m_value.toString() + QLatin1Char(':')
                    + group->blockArg(motor.speed)->m_value.toString());
    }
    return rows.join(QLatin1Char(' '));
}

// The second call is needed because a plain sendPostedEvents() outside an event loop leaves
// DeferredDelete events queued. It comes last so that objects handed to deleteLater() by the first
// pass are destroyed too.
void flushEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestMultiMenu : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. The tables are held until the test object is destroyed, while
    // the canvas is rebuilt around each test.
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // Runs before each test function and each data row. The fixed 700 x 400 size is what makes
    // hard-coded viewport points such as (650, 380) lie inside the view but far from the blocks,
    // and (350, 200) is the middle of that area.
    void init()
    {
        m_canvas = std::make_unique<QuorinTest::CanvasFixture>();
        m_canvas->pane.resize(700, 400);
        m_canvas->pane.show();
        // Clicks are mapped through the view's geometry, so wait until the window is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&m_canvas->pane));
        m_canvas->pane.centerOn(350, 200);
    }

    // The order matters: destroying the canvas may queue deletions, flushEvents carries them out,
    // and only then must the open list be empty. A row left in it would leak into the next test.
    void cleanup()
    {
        m_canvas.reset();
        flushEvents();
        QVERIFY(g_openMultiMenus.isEmpty());
    }

    void handlerIsInstalledAtStart()
    {
        using Handler = void (*)(QPointF, Block*, int, QString);
        // std::function::target returns null unless the stored callable has exactly this type, so
        // a lambda wrapped around the handler would fail here as well.
        const Handler* installed = BlockArg::MultiMenuHandlerFunction.target<Handler>();
        QVERIFY(installed);
        QVERIFY(*installed == &MultiMenu::multiMenuHandler);
    }

    // The block holds the rows A:11 and C:12 and the menu is opened from the second one. Both A
    // and C must still appear checked, so the selection comes from the whole block and not just
    // from the clicked slot.
    void rowShowsThePortsTheBlockDrives()
    {
        const MotorRow& motor = motorRow(QStringLiteral("t5_startMotor:"));
        Block* block = motorBlock(motor, {"A", "C"});
        MultiMenu* row = openRow(block, motor, 1);

        // At the cursor of the click that opened it.
        const QPoint click = m_canvas->viewPoint(block->blockArg(motor.port, 1)->sceneBoundingRect().center());
        QCOMPARE(row->scene(), m_canvas->pane.scene());
        // The expected position goes through the integer viewport point and back. Comparing with
        // the slot's exact centre could fail by the rounding of scene to view coordinates.
        QCOMPARE(row->pos(), m_canvas->pane.mapToScene(click));
        QCOMPARE(row->m_menuName, QStringLiteral("motor-port-4"));
        QCOMPARE(row->m_argIndex, motor.port);
        QCOMPARE(row->m_items.size(), 4);

        const QPixmap picture(QStringLiteral(":/images/res/images/port.png"));
        // A null pixmap has height 0, which would make the size checks below meaningless.
        QVERIFY(!picture.isNull());
        const QSizeF tile = row->m_items.first()->boundingRect().size();
        const qreal labelHeight = row->m_items.first()->m_label->boundingRect().height();
        QCOMPARE(tile.height(), picture.height() + labelHeight);
        QVERIFY(tile.width() >= picture.width());
        // Each tile takes its width plus 20, 10 on either side, and the sum is cut to a whole
        // number once. With tiles 40.5 wide the row is int(4 * 60.5) = 242.
        QCOMPARE(row->boundingRect(), QRectF(0, 0, int(4 * (tile.width() + 20)), int(tile.height() + 20)));

        const QStringList labels{"A", "B", "C", "D"};
        const QList<bool> checked{true, false, true, false};
        // Here the running offset is cut after each tile rather than once at the end. Tiles 40.5
        // wide would start at 10, 70, 130 and 190, because 60.5 becomes 60 and 120.5 becomes 120.
        int offset = 0;
        for (int i = 0; i < 4; ++i) {
            MMItem* item = row->m_items.at(i);
            QCOMPARE(item->m_label->text(), labels.at(i));
            QCOMPARE(item->m_checked, checked.at(i));
            QCOMPARE(item->pos(), QPointF(offset + 10, 10));
            offset = int(offset + item->boundingRect().width() + 20);
            // Picture centred on top, label centred below it.
            QCOMPARE(item->m_image->pos().y(), 0.0);
            QCOMPARE(item->m_label->pos().y(), qreal(picture.height()));
        }

        // Checked tiles are yellow, unchecked grey; the row takes the block's colour.
        const QColor yellow = CommonHelper::colorWithBrightness(MMItem::CheckedColor, 235);
        const QColor grey = CommonHelper::colorWithBrightness(MMItem::UncheckedColor, 235);
        // Hue 60 is yellow and saturation 0 is grey in HSV. Checking this first shows that the two
        // expected colours differ, so the tile comparisons below can tell checked from unchecked.
        QCOMPARE(yellow.hsvHue(), 60);
        QCOMPARE(grey.hsvSaturation(), 0);
        QCOMPARE(faceOf(row->m_items.at(0)->m_brush), yellow.rgb());
        QCOMPARE(faceOf(row->m_items.at(1)->m_brush), grey.rgb());
        QCOMPARE(faceOf(row->m_brush), CommonHelper::colorWithBrightness(block->m_shape->m_color, 235).rgb());
        // The outline uses the block's colour at brightness 255, against 235 for the face, so it
        // stands out from the fill.
        QCOMPARE(row->m_pen.color(), CommonHelper::colorWithBrightness(block->m_shape->m_color, 255));
    }

    // Starts from ports, clicks the toggles in order and expects result. A port that stays checked
    // keeps its speed, a newly checked one gets 30, and rows follow tile order. A and C with A and
    // B toggled leave B and C checked: A's row goes with its 11, B comes in with 30 and C keeps
    // 12.
    void selectionBecomesRows_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<QString>("result"); // rows as "port:speed"; speeds 11, 12, ... before
        QTest::addColumn<bool>("step");

        QTest::newRow("two ports: check B") << "t0_startSmallMotor:" << QStringList{"A"} << QStringList{"B"}
                                            << "A:11 B:30" << true;
        // With nothing checked the block still keeps one row, reset to port A and speed 30.
        QTest::newRow("uncheck every port") << "t5_startMotor:" << QStringList{"B", "C"} << QStringList{"B", "C"}
                                            << "A:30" << true;
        // The port reads A before and after, but the speed goes from 11 to 30, so this counts as
        // an edit and takes an undo step.
        QTest::newRow("uncheck the only port") << "t5_startMotor:" << QStringList{"A"} << QStringList{"A"}
                                               << "A:30" << true;
        QTest::newRow("check between two") << "t5_startMotor:" << QStringList{"A", "C"} << QStringList{"B"}
                                           << "A:11 B:30 C:12" << true;
        QTest::newRow("check after the last") << "t9_startSmallMotor:" << QStringList{"A", "B"} << QStringList{"D"}
                                              << "A:11 B:12 D:30" << true;
        QTest::newRow("check the first") << "t9_startSmallMotor:" << QStringList{"C"} << QStringList{"A", "B"}
                                         << "A:30 B:30 C:11" << true;
        QTest::newRow("swap the first port") << "t5_startMotor:" << QStringList{"A", "C"} << QStringList{"A", "B"}
                                             << "B:30 C:12" << true;
        QTest::newRow("uncheck two of three") << "t5_startMotor:" << QStringList{"A", "B", "C"}
                                              << QStringList{"A", "B"} << "C:13" << true;
        QTest::newRow("swap in the middle") << "t9_startSmallMotor:" << QStringList{"A", "B", "D"}
                                            << QStringList{"A", "C", "E"} << "B:12 C:30 D:13 E:30" << true;
        // This block's menu has tiles A to D only, so E has no tile to uncheck. Its row must
        // survive with its speed and keep its place in front, although E would sort after B and C.
        QTest::newRow("unknown port stays") << "t5_startMotor:" << QStringList{"E", "B"} << QStringList{"C"}
                                            << "E:11 B:12 C:30" << true;
        QTest::newRow("unchanged") << "t5_startMotor:" << QStringList{"A", "C"} << QStringList{} << "A:11 C:12"
                                   << false;
        // Two clicks on B cancel out. Closing compares the final selection with the block, so no
        // step is recorded for clicks that change nothing.
        QTest::newRow("toggled back") << "t5_startMotor:" << QStringList{"A"} << QStringList{"B", "B"} << "A:11"
                                      << false;
    }
    void selectionBecomesRows()
    {
        QFETCH(QString, selector);
        QFETCH(QStringList, ports);
        QFETCH(QStringList, toggles);
        QFETCH(QString, result);
        QFETCH(bool, step);

        const MotorRow& motor = motorRow(selector);
        Block* block = motorBlock(motor, ports);
        const QString before = describe(block, motor);
        // Holds pointers, not values: undo must bring back the very same ArgGroup objects, and
        // equal copies would fail the comparison below.
        const QList<ArgGroup*> rowsBefore = block->m_argGroups;
        // A QPointer turns null when its object is destroyed, which is how the deletion is
        // observed after flushEvents.
        QPointer<MultiMenu> row = openRow(block, motor, 0);

        for (const QString& port : toggles)
            clickTile(row, port);
        // Nothing reaches the block while the row is open.
        QCOMPARE(describe(block, motor), before);
        QCOMPARE(m_canvas->stack.count(), 0);

        closeWithCursorAt(QPoint(5, 5));
        QCOMPARE(describe(block, motor), result);
        QCOMPARE(m_canvas->stack.count(), step ? 1 : 0);
        // The row has to leave the open list as soon as it closes. The object itself only has to
        // be gone once the deferred deletions have run.
        QVERIFY(!g_openMultiMenus.contains(row));
        flushEvents();
        QVERIFY(!row);

        // Undo, redo and undo again: the second undo shows that redo left the step in a state from
        // which the original row objects can still be restored.
        if (step) {
            const QString after = describe(block, motor);
            m_canvas->stack.undo();
            QCOMPARE(describe(block, motor), before);
            QCOMPARE(block->m_argGroups, rowsBefore);
            m_canvas->stack.redo();
            QCOMPARE(describe(block, motor), after);
            m_canvas->stack.undo();
            QCOMPARE(block->m_argGroups, rowsBefore);
        }
    }

    // B is clicked three times, so it ends checked, and the single step recorded at the end covers
    // the net result rather than one step per click.
    void tilesToggleWhileTheRowStaysOpen()
    {
        const MotorRow& motor = motorRow(QStringLiteral("t5_startMotor:"));
        Block* block = motorBlock(motor, {"A"});
        MultiMenu* row = openRow(block, motor, 0);
        MMItem* b = row->m_items.at(1);

        clickTile(row, QStringLiteral("B"));
        QVERIFY(b->m_checked);
        QCOMPARE(faceOf(b->m_brush), CommonHelper::colorWithBrightness(MMItem::CheckedColor, 235).rgb());
        clickTile(row, QStringLiteral("B"));
        QVERIFY(!b->m_checked);
        clickTile(row, QStringLiteral("B"));

        // A gesture with the cursor on the row keeps it open.
        closeWithCursorAt(onMargin(row));
        QVERIFY(g_openMultiMenus.contains(row));
        QCOMPARE(m_canvas->stack.count(), 0);

        // The point is near the lower right corner of the view and outside the row, so this
        // release closes it and applies A and B.
        closeWithCursorAt(QPoint(650, 380));
        QCOMPARE(describe(block, motor), QStringLiteral("A:11 B:30"));
        QCOMPARE(m_canvas->stack.count(), 1);
    }

    void rowsCloseOneByOne()
    {
        const MotorRow& motor = motorRow(QStringLiteral("t0_startSmallMotor:"));
        Block* first = motorBlock(motor, {"A"});
        Block* second = motorBlock(motor, {"B"});
        // Both blocks start at (100, 60). Moving the second one down keeps its slot clear of the
        // first block's open row, which would otherwise take the click.
        second->setPos(100, 300);
        MultiMenu* firstRow = openRow(first, motor, 0);
        clickTile(firstRow, QStringLiteral("B"));

        // The click that opens the second row closes the first, which is then its own step.
        MultiMenu* secondRow = openRow(second, motor, 0);
        QCOMPARE(g_openMultiMenus, QList<MultiMenu*>{secondRow});
        QCOMPARE(describe(first, motor), QStringLiteral("A:11 B:30"));
        QCOMPARE(m_canvas->stack.count(), 1);
        // The second row holds an unapplied change here: its release was on the row, so the block
        // must still read "B:11".
        clickTile(secondRow, QStringLiteral("A"));
        closeWithCursorAt(onMargin(secondRow));
        QCOMPARE(describe(second, motor), QStringLiteral("B:11"));

        closeWithCursorAt(QPoint(650, 20));
        QCOMPARE(describe(second, motor), QStringLiteral("A:30 B:11"));
        QCOMPARE(m_canvas->stack.count(), 2);
    }

    void rowsWithoutCanvas()
    {
        // Off a canvas no row opens.
        QGraphicsScene palette;
        QGraphicsView view(&palette);
        Block* loose = blockFromRow(QStringLiteral("t5_startMotor:"));
        palette.addItem(loose);
        loose->blockArg(1, 0)->invokeMenu(nullptr);
        QVERIFY(g_openMultiMenus.isEmpty());

        // A row whose canvas goes away leaves the open rows with it.
        const MotorRow& motor = motorRow(QStringLiteral("t5_startMotor:"));
        openRow(motorBlock(motor, {"A"}), motor, 0);
        QCOMPARE(g_openMultiMenus.size(), 1);
        // Destroys the canvas with a row still open. The list must empty itself, or closeAll below
        // would walk dangling pointers; cleanup's later reset finds an empty unique_ptr and does
        // nothing.
        m_canvas.reset();
        QVERIFY(g_openMultiMenus.isEmpty());
        MultiMenu::closeAll();
    }

    // A row whose block leaves the canvas goes with it, unapplied; the block's return does not
    // bring the stale selection back as a new step over the redo history.
    void rowGoesWithItsBlock_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("block above deleted") << "block above deleted";
        QTest::newRow("addition undone") << "addition undone";
        QTest::newRow("destroyed") << "destroyed";
    }
    // Takes the block off the canvas in one of four ways while its row holds an unapplied click on
    // B. The row must vanish with it, and where the block can come back it must still read "A:11"
    // instead of "A:11 B:30".
    void rowGoesWithItsBlock()
    {
        QFETCH(QString, how);
        const MotorRow& motor = motorRow(QStringLiteral("t5_startMotor:"));
        // In the "destroyed" case this becomes null, which ends the test early since nothing is
        // left to bring back.
        QPointer<Block> block = motorBlock(motor, {"A"});
        // The block handed to deleteBlock. It is the motor block itself unless another block is
        // placed above it, in which case the motor block leaves only as part of the stack.
        Block* top = block;
        if (how == QLatin1String("block above deleted")) {
            top = blockFromRow(QStringLiteral("t5_closeDevice:"));
            m_canvas->pane.addChild(top);
            top->setPos(100, 20);
            top->insertBlock(block);
        }
        // motorBlock uses addChild, which records no step. addBlock records one, so there is an
        // addition to undo.
        if (how == QLatin1String("addition undone"))
            m_canvas->pane.addBlock(block);
        QPointer<MultiMenu> row = openRow(block, motor, 0);
        QVERIFY(row);
        clickTile(row, QStringLiteral("B"));

        if (how == QLatin1String("destroyed"))
            delete block;
        else if (how == QLatin1String("addition undone"))
            m_canvas->stack.undo();
        else
            m_canvas->pane.deleteBlock(top);
        QVERIFY(g_openMultiMenus.isEmpty());
        flushEvents();
        QVERIFY(!row);
        if (!block)
            return;

        QVERIFY(!block->scene());
        const int afterRemoval = m_canvas->stack.count();
        if (how == QLatin1String("addition undone"))
            m_canvas->stack.redo();
        else
            m_canvas->stack.undo();
        QCOMPARE(block->scene(), m_canvas->pane.scene());
        closeWithCursorAt(QPoint(650, 380));
        QCOMPARE(describe(block, motor), QStringLiteral("A:11"));
        // The count alone is not enough after an undone deletion. If the deletion was the only
        // step, a new step would replace it and the count would stay 1, so canRedo is checked as
        // well. After a redone addition nothing is left to redo, and a new step would raise the
        // count.
        QCOMPARE(m_canvas->stack.count(), afterRemoval);
        if (how != QLatin1String("addition undone"))
            QVERIFY(m_canvas->stack.canRedo());
    }

    // Rows held for redo follow the language like the shown ones.
    void heldRowsFollowTheLanguage()
    {
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        const MotorRow& motor = motorRow(QStringLiteral("t5_startMotor:"));
        Block* block = motorBlock(motor, {"A"});
        const QStringList chinese = labelsOf(block->m_argGroups.first());
        MultiMenu* row = openRow(block, motor, 0);
        clickTile(row, QStringLiteral("B"));
        closeWithCursorAt(QPoint(650, 380));
        QCOMPARE(block->m_argGroups.size(), 2);
        ArgGroup* added = block->m_argGroups.at(1);
        m_canvas->stack.undo();
        QVERIFY(block->m_removedArgGroups.contains(added));

        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        const QStringList english = labelsOf(block->m_argGroups.first());
        // If both languages gave the same labels, the comparison after redo would prove nothing.
        QVERIFY(english != chinese);
        for (const RowPart& part : qAsConst(added->m_items))
            QVERIFY(!part.item() || part.item()->parentItem() != block); // held rows stay out of the block
        m_canvas->stack.redo();
        QCOMPARE(block->m_argGroups.at(1), added);
        QCOMPARE(labelsOf(added), english);
        // After redo, parts with an item must belong to the block again. Drawn parts are exempt
        // from the parent check.
        for (const RowPart& part : qAsConst(added->m_items))
            QVERIFY(part.isDrawn() || part.item()->parentItem() == block);
        // The language belongs to a shared instance, so it is set back to the value this test
        // began with.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
    }

    // Opens the same kind of row on a menu that is not a motor port. It has no m_onClose callback,
    // so a toggled tile must leave the block with its one argument row and the undo stack empty.
    void otherMenusCloseWithoutEdits()
    {
        QJsonObject spec{{QStringLiteral("labels"), QStringLiteral("led")},
                         {QStringLiteral("args"), QStringLiteral("%l.led-color")}};
        auto* block = new Block(QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact)),
                                QStringLiteral(" "), 0x4A6CD4, QStringLiteral("someOp"), {QStringLiteral("红")});
        m_canvas->pane.addChild(block);
        block->setPos(100, 100);
        m_canvas->openSlotMenu(block->blockArg(0, 0));
        QCOMPARE(g_openMultiMenus.size(), 1);
        QPointer<MultiMenu> row = g_openMultiMenus.first();
        QVERIFY(!row->m_onClose);
        QCOMPARE(row->m_items.size(), 3);
        // The label is read from the tile itself, so the test does not depend on the menu's
        // wording.
        clickTile(row, row->m_items.at(1)->m_label->text());

        closeWithCursorAt(QPoint(650, 380));
        QVERIFY(g_openMultiMenus.isEmpty());
        QCOMPARE(block->m_argGroups.size(), 1);
        QCOMPARE(m_canvas->stack.count(), 0);
        flushEvents();
        QVERIFY(!row);
    }

private:
    // A motor block on the canvas driving the ports, one argument row each, speeds 11, 12, ...
    Block* motorBlock(const MotorRow& motor, const QStringList& ports)
    {
        Block* block = blockFromRow(QString::fromLatin1(motor.selector));
        m_canvas->pane.addChild(block);
        block->setPos(100, 60);
        for (int i = 0; i < ports.size(); ++i) {
            // A new block already has its first argument row, so only the ports after the first
            // need another one. Ports A, B and D give three rows with speeds 11, 12 and 13.
            if (i > 0)
                block->addArgGroup();
            block->setArg(motor.port, i, QVariant(ports.at(i)));
            block->setArg(motor.speed, i, QVariant(QString::number(11 + i)));
        }
        return block;
    }

    // Opens the row of one port slot with a click on it.
    MultiMenu* openRow(Block* block, const MotorRow& motor, int group)
    {
        // The click may close rows that were open and open one new row, so the list can grow by
        // one at most. Null is returned when nothing opened or more than one row was added;
        // otherwise the newest row is last in the list.
        const int open = g_openMultiMenus.size();
        m_canvas->openSlotMenu(block->blockArg(motor.port, group));
        if (g_openMultiMenus.isEmpty() || g_openMultiMenus.size() > open + 1)
            return nullptr;
        return g_openMultiMenus.last();
    }

    // A real click on the tile with the label.
    void clickTile(MultiMenu* row, const QString& label)
    {
        // The checks in this helper return from the helper only: a failure is recorded, but the
        // calling test goes on.
        QVERIFY(row);
        for (MMItem* tile : qAsConst(row->m_items)) {
            if (tile->m_label->text() != label)
                continue;
            const QPoint point = m_canvas->pane.mapFromScene(tile->sceneBoundingRect().center());
            // A tile scrolled out of view would not receive the click, and the test would then
            // fail later for a misleading reason.
            QVERIFY(m_canvas->pane.viewport()->rect().contains(point));
            QTest::mouseClick(m_canvas->pane.viewport(), Qt::LeftButton, Qt::NoModifier, point);
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no tile ") + label));
    }

    // A click at the viewport point: its release closes the rows the cursor is outside of.
    void closeWithCursorAt(QPoint viewportPoint)
    {
        m_canvas->click(viewportPoint);
    }

    // A point on the row but on none of its tiles.
    QPoint onMargin(MultiMenu* row) const
    {
        // Tiles start at (10, 10) in the row's coordinates, so (4, 4) lies in the margin before
        // the first one.
        return m_canvas->viewPoint(row->mapToScene(QPointF(4, 4)));
    }

    // Collects only the words of a row and skips its slots and icons, so the result changes with
    // the language and not with the argument values.
    static QStringList labelsOf(ArgGroup* group)
    {
        QStringList labels;
        for (const RowPart& part : qAsConst(group->m_items)) {
            if (part.isLabel())
                labels.append(part.text());
        }
        return labels;
    }

    static QRgb faceOf(const QBrush& brush)
    {
        // The first gradient stop stands for the brush's colour. A brush without a gradient gives
        // 0, which cannot equal an opaque QColor::rgb() value, so a flat fill fails the
        // comparison.
        return brush.gradient() ? brush.gradient()->stops().first().second.rgb() : 0;
    }

    // Members are destroyed in reverse order, so a canvas still present goes before the tables
    // declared ahead of it.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::CanvasFixture> m_canvas;
};

QUORIN_TEST_MAIN(TestMultiMenu)
#include "tst_multimenu.moc"
