/*
 * Checks the menus of blocks and their slots on a visible canvas, mostly by real mouse clicks. A
 * case puts a block on the pane, opens a menu by slot or right click, finds it as the newest entry
 * of the global g_menus, compares its rows, clicks one and then follows the result through the
 * undo stack. Each case gets a new canvas, while the block tables and the chosen language are
 * shared, so a case that switches language sets it back to English. Menus are deleted through
 * deferred deletion, so events have to be flushed before their release can be checked.
 */
#include "CanvasFixture.h"
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/QGraphicsLabel.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/Speaker.h"
#include "blocks/Specs.h"
#include "blocks/BlockIO.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <memory>

using scratch::BlockMenus;

using QuorinTest::blockFromRow;

namespace {

// Unlike the operation name, this value matters: the slot menu's base colour is computed from it.
const int kColor = 0x4A6CD4;

// Leaves the args key out when there are no arguments, so that a block made from labels alone has
// no empty argument text in its spec.
QString specText(const QString& labels, const QString& args = QString())
{
    QJsonObject spec{{QStringLiteral("labels"), labels}};
    if (!args.isEmpty())
        spec.insert(QStringLiteral("args"), args);
    return QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact));
}

// A command block with one slot made from the token, holding the given value.
Block* slotBlock(const QString& token, const QString& value)
{
    // The single default argument fills the slot, so the undo checks know the value it started
    // with.
    return new Block(specText(QStringLiteral("set"), token), QStringLiteral(" "), kColor, QStringLiteral("someOp"),
                     {value});
}

// The selector is both the label and the operation, since the context menu offered depends on the
// operation. No default arguments are passed.
Block* selectorBlock(const QString& selector, const QString& type = QStringLiteral(" "))
{
    return new Block(specText(selector), type, kColor, selector, {});
}

// Two passes are needed. The general call handles ordinary posted events, which may themselves
// request deletions; deferred deletions are delivered for certain only when their event type is
// named, as no event loop is running here.
void flushEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every row of a menu in menu order, including those scrolled out of sight.
QList<MenuItem*> rowsOf(Menu* menu)
{
    // Steps through the menu one row at a time before collecting its child items, then returns to
    // the top. A hundred steps are ample for the longest menu tested, the key menu with 42 rows.
    for (int i = 0; i < 100; ++i)
        menu->scrollBy(1);
    menu->scrollBy(-100);
    QList<MenuItem*> rows;
    for (QGraphicsItem* child : menu->childItems()) {
        if (auto* row = dynamic_cast<MenuItem*>(child))
            rows.append(row);
    }
    // The order of childItems follows stacking, not the menu, so the rows are sorted by their menu
    // index. The comparisons of labels and values rely on this order.
    std::sort(rows.begin(), rows.end(),
              [menu](MenuItem* a, MenuItem* b) { return menu->itemIndex(a) < menu->itemIndex(b); });
    return rows;
}

// The texts as displayed, which may be translated. Compare valuesOf, which reads what a choice
// would store.
QStringList labelsOf(Menu* menu)
{
    QStringList labels;
    for (MenuItem* row : rowsOf(menu))
        labels.append(row->label()->text());
    return labels;
}

// Like labelsOf this leaves the menu scrolled to its top, because both go through rowsOf.
QStringList valuesOf(Menu* menu)
{
    QStringList values;
    for (MenuItem* row : rowsOf(menu))
        values.append(row->m_value);
    return values;
}

// Builds the expected order: 6 named keys, then 26 letters, then 10 digits. It serves for labels
// and values alike, since the key menu stores what it shows.
QStringList keyMenuItems()
{
    QStringList keys{"space", "up arrow", "down arrow", "right arrow", "left arrow", "any"};
    for (char c = 'a'; c <= 'z'; ++c)
        keys.append(QString(QLatin1Char(c)));
    for (char c = '0'; c <= '9'; ++c)
        keys.append(QString(QLatin1Char(c)));
    return keys;
}

} // namespace

class TestBlockMenus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        // The robot menus show English labels and keep their Chinese values.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
    }

    // Runs before each case and each data row, so undo stack, pane and blocks start afresh.
    void init()
    {
        m_canvas = std::make_unique<QuorinTest::CanvasFixture>();
        m_canvas->pane.resize(600, 400);
        m_canvas->pane.show();
        // Clicks are sent to positions in the viewport, which are computed from the view's
        // transform, so the window has to be up before a case begins.
        QVERIFY(QTest::qWaitForWindowExposed(&m_canvas->pane));
        // Centring on half of 600 by 400 brings the blocks, which the cases place near the upper
        // left of that area, and the empty spot at (500, 330) into view.
        m_canvas->pane.centerOn(300, 200);
        // The list of menus is global, so cases compare with the count taken here and not with
        // zero.
        m_menusBefore = g_menus.size();
    }

    void cleanup()
    {
        // The canvas goes first and the flush follows, so that deletions requested during its
        // teardown are carried out before the next case counts the menus.
        m_canvas.reset();
        flushEvents();
    }

    void handlerIsInstalledAtStart()
    {
        using Handler = void (*)(QGraphicsSceneMouseEvent*, Block*, BlockArg*, QString);
        // target returns null unless the stored callable has exactly this function pointer type. A
        // lambda wrapping the handler would therefore fail the first check, even if it behaved the
        // same.
        const Handler* installed = Block::MenuHandlerFunction.target<Handler>();
        QVERIFY(installed);
        QVERIFY(*installed == &BlockMenus::BlockMenuHandler);
    }

    // A token is a percent sign, a slot letter, a dot and the menu name. An empty title marks a
    // row for which no menu may open; its labels and values are then not looked at.
    void slotMenus_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("title"); // empty: no menu opens
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");

        const QStringList none;
        QTest::newRow("direction") << "%d.direction" << "90" << "direction"
                                   << QStringList{"(90) right", "(-90) left", "(0) up", "(180) down"}
                                   << QStringList{"90", "-90", "0", "180"};
        QTest::newRow("key") << "%m.key" << "space" << "key" << keyMenuItems() << keyMenuItems();
        QTest::newRow("listItem") << "%d.listItem" << "1" << "listItem" << QStringList{"1", "last", "random"}
                                  << QStringList{"1", "last", "random"};
        // Title and token may differ: this menu shares the title listItem with the one above but
        // ends in all instead of random. The videoMotionType row is another such case.
        QTest::newRow("listDeleteItem") << "%d.listDeleteItem" << "1" << "listItem" << QStringList{"1", "last", "all"}
                                        << QStringList{"1", "last", "all"};
        const QStringList sensors{"button pressed", "A connected", "B connected", "C connected", "D connected"};
        QTest::newRow("booleanSensor") << "%m.booleanSensor" << "" << "booleanSensor" << sensors << sensors;
        const QStringList mathOps{"abs", "floor", "ceiling", "sqrt", "sin", "cos", "tan",
                                  "asin", "acos", "atan", "ln", "log", "e ^", "10 ^"};
        QTest::newRow("mathOp") << "%m.mathOp" << "sqrt" << "mathOp" << mathOps << mathOps;
        const QStringList motorDirections{"this way", "that way", "reverse"};
        QTest::newRow("motorDirection") << "%m.motorDirection" << "" << "motorDirection" << motorDirections
                                        << motorDirections;
        const QStringList rotationStyles{"left-right", "don\"t rotate", "all around"};
        QTest::newRow("rotationStyle") << "%m.rotationStyle" << "" << "rotationStyle" << rotationStyles
                                       << rotationStyles;
        const QStringList alignments{"bottom-left", "bottom-right", "middle", "top-left", "top-right"};
        QTest::newRow("scrollAlign") << "%m.scrollAlign" << "" << "scrollAlign" << alignments << alignments;
        const QStringList boardSensors{"slider", "light", "sound", "resistance-A",
                                       "resistance-B", "resistance-C", "resistance-D"};
        QTest::newRow("sensor") << "%m.sensor" << "" << "sensor" << boardSensors << boardSensors;
        const QStringList times{"year", "month", "date", "day of week", "hour", "minute", "second"};
        QTest::newRow("timeAndDate") << "%m.timeAndDate" << "minute" << "timeAndDate" << times << times;
        const QStringList triggers{"loudness", "timer", "video motion"};
        QTest::newRow("triggerSensor") << "%m.triggerSensor" << "" << "triggerSensor" << triggers << triggers;
        QTest::newRow("videoMotionType") << "%m.videoMotionType" << "" << "videoMotion"
                                         << QStringList{"motion", "direction"} << QStringList{"motion", "direction"};
        const QStringList videoStates{"off", "on", "on-flipped"};
        QTest::newRow("videoState") << "%m.videoState" << "on" << "videoState" << videoStates << videoStates;

        // Robot menus: translated labels over the stored source texts.
        QTest::newRow("led-color") << "%m.led-color" << "红" << "led-color" << QStringList{"Red", "Green", "Blue"}
                                   << QStringList{"红", "绿", "蓝"};
        QTest::newRow("motor-speed untranslated") << "%d.motor-speed" << "30" << "motor-speed"
                                                  << QStringList{"30", "60", "90"} << QStringList{"30", "60", "90"};
        // Labels and values come from two tables that have to run in parallel: the translation at
        // an index belongs to the category at the same index.
        QTest::newRow("speaker category") << "%m.speaker-p1" << "打招呼" << "speaker-p1"
                                          << BlockMenus::m_translation.value("speaker-p1") << Speaker::speaker_p1;

        // Names that open nothing.
        QTest::newRow("other case") << "%d.Direction" << "90" << "" << none << none;
        QTest::newRow("attribute") << "%m.attribute" << "" << "" << none << none;
        QTest::newRow("var") << "%m.var" << "" << "" << none << none;
        QTest::newRow("broadcast") << "%m.broadcast" << "" << "" << none << none;
        QTest::newRow("unknown") << "%m.noSuchMenu" << "" << "" << none << none;
    }
    void slotMenus()
    {
        QFETCH(QString, token);
        QFETCH(QString, value);
        QFETCH(QString, title);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);

        Block* block = slotBlock(token, value);
        m_canvas->pane.addChild(block);
        block->setPos(120, 80);
        BlockArg* slot = block->blockArg(0, 0);
        QVERIFY(slot);
        m_canvas->openSlotMenu(slot);

        if (title.isEmpty()) {
            // The comparison with the count from init shows that the click left no menu behind,
            // not even a hidden one.
            QCOMPARE(g_menus.size(), m_menusBefore);
            return;
        }
        QCOMPARE(g_menus.size(), m_menusBefore + 1);
        Menu* menu = g_menus.last();
        QCOMPARE(menu->title(), title);
        // The menu has to be in the pane's scene, or the position check below would compare
        // different coordinate systems.
        QCOMPARE(menu->scene(), m_canvas->pane.scene());
        QVERIFY(menu->isVisible());
        QCOMPARE(labelsOf(menu), labels);
        QCOMPARE(valuesOf(menu), values);

        // Coloured like the block, below the slot and 9 to the left of it.
        QCOMPARE(QRgb(menu->m_baseColor), CommonHelper::colorWithBrightness(QColor(kColor), 235).rgb() & 0xFFFFFF);
        QCOMPARE(menu->m_itemHeight, 22);
        const QPointF corner = slot->mapToScene(QPointF(0, slot->boundingRect().height()));
        // Both coordinates lose their fraction, and the 9 is subtracted before the cut. A corner
        // at 130.5 gives int(121.5) = 121.
        QCOMPARE(menu->pos(), QPointF(int(corner.x() - 9), int(corner.y())));
        // Opening a menu is not an edit; only a choice may add an undo step.
        QCOMPARE(m_canvas->stack.count(), 0);
    }

    // The stored value and the shown text are separate columns because a translated menu stores
    // its source text: clicking Blue stores 蓝 while the slot shows Blue.
    void choiceIsOneUndoStep_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");  // the row clicked
        QTest::addColumn<QString>("stored"); // the slot's value afterwards
        QTest::addColumn<QString>("shown");  // the slot's text afterwards

        QTest::newRow("direction") << "%d.direction" << "90" << "(-90) left" << "-90" << "-90";
        // Row 7 has index 6 + 26 + 7 = 39, counted from 0, so clickRow has to scroll before it can
        // be hit.
        QTest::newRow("key far down") << "%m.key" << "space" << "7" << "7" << "7";
        QTest::newRow("named key") << "%m.key" << "space" << "up arrow" << "up arrow" << "up arrow";
        QTest::newRow("robot menu") << "%m.led-color" << "红" << "Blue" << "蓝" << "Blue";
        QTest::newRow("number menu") << "%d.motor-speed" << "30" << "90" << "90" << "90";
        // Choosing the value already present still counts as a choice and adds one step.
        QTest::newRow("same value again") << "%m.videoState" << "on" << "on" << "on" << "on";
    }
    void choiceIsOneUndoStep()
    {
        QFETCH(QString, token);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QString, stored);
        QFETCH(QString, shown);

        Block* block = slotBlock(token, value);
        m_canvas->pane.addChild(block);
        block->setPos(60, 40);
        BlockArg* slot = block->blockArg(0, 0);
        const QString menuName = slot->m_menuName;
        const QString shownBefore = slot->m_text;
        m_canvas->openSlotMenu(slot);
        QCOMPARE(g_menus.size(), m_menusBefore + 1);
        // A QPointer turns null when the menu is deleted, which lets the end of this case test the
        // release without touching a dead object.
        QPointer<Menu> menu = g_menus.last();

        clickRow(menu, label);
        QCOMPARE(m_canvas->stack.count(), 1);
        // The value is stored as a string even for number menus, so 90 has to compare equal to a
        // QVariant holding text.
        QCOMPARE(slot->m_value, QVariant(stored));
        QCOMPARE(slot->m_text, shown);
        QCOMPARE(slot->m_menuName, menuName);
        // The menu is hidden as soon as the row is clicked, but the object lives on until the
        // flush at the end. Both halves are checked separately.
        QVERIFY(!menu->isVisible());

        m_canvas->stack.undo();
        // Undo has to restore value, text and menu name together; the text is compared with what
        // the slot showed before, since it may be a translation of the value.
        QCOMPARE(slot->m_value, QVariant(value));
        QCOMPARE(slot->m_text, shownBefore);
        QCOMPARE(slot->m_menuName, menuName);
        m_canvas->stack.redo();
        QCOMPARE(slot->m_value, QVariant(stored));

        // A chosen menu is released, and with it the request that built it.
        flushEvents();
        QVERIFY(!menu);
        QCOMPARE(g_menus.size(), m_menusBefore);
    }

    // The operation decides the items. A procedure definition cannot be copied, a call offers
    // define as well, and variables, lists and the three broadcast operations open no menu.
    void contextMenus_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("labels"); // empty: no menu opens

        const QStringList generic{"copy", "delete"};
        QTest::newRow("command") << "forward:" << " " << generic;
        QTest::newRow("reporter") << "xpos" << "r" << generic;
        QTest::newRow("hat") << "whenGreenFlag" << "h" << generic;
        QTest::newRow("procedure definition") << Specs::PROCEDURE_DEF << "p" << QStringList{"delete", "edit"};
        QTest::newRow("procedure call") << Specs::CALL << " " << QStringList{"copy", "delete", "edit", "define"};
        QTest::newRow("variable") << Specs::GET_VAR << "r" << QStringList();
        QTest::newRow("list") << Specs::GET_LIST << "r" << QStringList();
        QTest::newRow("broadcast") << "broadcast:" << " " << QStringList();
        QTest::newRow("broadcast and wait") << "doBroadcastAndWait" << " " << QStringList();
        QTest::newRow("when I receive") << "whenIReceive" << "h" << QStringList();
    }
    void contextMenus()
    {
        QFETCH(QString, selector);
        QFETCH(QString, type);
        QFETCH(QStringList, labels);

        Block* block = selectorBlock(selector, type);
        m_canvas->pane.addChild(block);
        block->setPos(150, 100);
        const QPoint click = rightClick(block);

        if (labels.isEmpty()) {
            QCOMPARE(g_menus.size(), m_menusBefore);
            return;
        }
        QCOMPARE(g_menus.size(), m_menusBefore + 1);
        Menu* menu = g_menus.last();
        // This comparison scrolls through the menu and back, which leaves the menu's own position,
        // checked next, as it was.
        QCOMPARE(labelsOf(menu), labels);
        // Placed at the press that opened it.
        QCOMPARE(m_canvas->pane.pressPoint(), click);
        // The click is in viewport coordinates and the menu in scene coordinates, so the point is
        // mapped first and then cut to whole numbers as for slot menus.
        const QPointF at = m_canvas->pane.mapToScene(click);
        QCOMPARE(menu->pos(), QPointF(int(at.x()), int(at.y())));

        // The procedure items do nothing.
        if (labels.contains(QStringLiteral("edit"))) {
            // Clicked where it is offered, that is for the definition and the call: no undo step
            // may appear, and the block has to stay a direct child of the root item.
            clickRow(menu, QStringLiteral("edit"));
            QCOMPARE(m_canvas->stack.count(), 0);
            QCOMPARE(block->parentItem(), m_canvas->pane.rootItem());
        }
    }

    void embeddedParameterHasNoMenu()
    {
        auto* hat = new Block(specText(QStringLiteral("jump")), QStringLiteral("p"), Specs::procedureColor,
                              Specs::PROCEDURE_DEF, {});
        m_canvas->pane.addChild(hat);
        hat->setPos(100, 100);
        // The second item in the definition's row is the block that declares the procedure.
        // asBlock gives null for an item that is not a block, which the next check catches.
        Block* declaration = asBlock(hat->m_argGroups.at(0)->m_items.at(1).item());
        QVERIFY(declaration);
        auto* parameter =
            new Block(QStringLiteral("n"), QStringLiteral("r"), Specs::parameterColor, Specs::GET_PARAM, {});
        // Parenting places the parameter inside the declaration and makes it go with the hat. The
        // check that follows confirms that it now counts as embedded, without which the missing
        // menu would prove nothing.
        parameter->setParentItem(declaration);
        QVERIFY(parameter->isEmbeddedParameter());

        // The handler is called directly with a null event, so the result depends on the block
        // alone and not on what a click at that spot would hit.
        BlockMenus::BlockMenuHandler(nullptr, parameter, nullptr, QString());
        QCOMPARE(g_menus.size(), m_menusBefore);
        // The hat keeps its menu.
        BlockMenus::BlockMenuHandler(nullptr, hat, nullptr, QString());
        QCOMPARE(labelsOf(g_menus.last()), (QStringList{"delete", "edit"}));
    }

    // The block sits in a separate scene with a plain view instead of the canvas pane. Three
    // requests are tried: for the block, for a slot whose menu exists, and with no block at all.
    // None may open a menu.
    void paletteBlocksGetNoMenu()
    {
        QGraphicsScene palette;
        QGraphicsView view(&palette);
        Block* block = slotBlock(QStringLiteral("%d.direction"), QStringLiteral("90"));
        palette.addItem(block);

        BlockMenus::BlockMenuHandler(nullptr, block, nullptr, QString());
        BlockMenus::BlockMenuHandler(nullptr, block, block->blockArg(0, 0), QStringLiteral("direction"));
        BlockMenus::BlockMenuHandler(nullptr, nullptr, nullptr, QStringLiteral("led-color"));
        QCOMPARE(g_menus.size(), m_menusBefore);
    }

    void duplicateAndDelete()
    {
        Block* top = blockFromRow(QStringLiteral("t0_closeMotor:"));
        top->insertBlock(blockFromRow(QStringLiteral("t0_startSmallMotor:")));
        m_canvas->pane.addChild(top);
        top->setPos(100, 60);
        // Fetched from the link and not from blockFromRow, which also shows that the insertion
        // worked. This pointer is used for the rest of the case.
        Block* second = top->m_nextBlock;

        rightClick(second);
        clickRow(g_menus.last(), QStringLiteral("copy"));
        QCOMPARE(m_canvas->stack.count(), 1);
        QList<Block*> stacks = freeStacks();
        QCOMPARE(stacks.size(), 2);
        // The order of the stacks is not assumed: the copy is whichever of the two is not the
        // original.
        Block* copy = stacks.at(0) == top ? stacks.at(1) : stacks.at(0);
        QCOMPARE(copy->m_op, QStringLiteral("t0_startSmallMotor:"));
        // Copying the second block takes the block alone and leaves the copy on its own as a free
        // stack.
        QVERIFY(!copy->m_nextBlock);
        m_canvas->stack.undo();
        // The second block is not listed here, because it hangs below top and is not a child of
        // the root item.
        QCOMPARE(freeStacks(), QList<Block*>{top});

        rightClick(second);
        clickRow(g_menus.last(), QStringLiteral("delete"));
        // Still 1, not 2: pushing the deletion discards the undone copy, which was waiting to be
        // redone.
        QCOMPARE(m_canvas->stack.count(), 1);
        QVERIFY(!top->m_nextBlock);
        QVERIFY(!second->scene());
        m_canvas->stack.undo();
        // The very same object returns, not a rebuilt one, so a deleted block has to be kept alive
        // while the undo step exists.
        QCOMPARE(top->m_nextBlock, second);
        QCOMPARE(second->scene(), m_canvas->pane.scene());
    }

    void changeOperatorMenu()
    {
        Block* block = selectorBlock(QStringLiteral("+"), QStringLiteral("r"));
        m_canvas->pane.addChild(block);
        block->setPos(100, 60);
        // The request goes with the last of its menus.
        auto* request = new BlockMenus(block, nullptr);
        // Watches the request without owning it; the case never deletes it, since that is left to
        // the menus it opens.
        QPointer<BlockMenus> alive(request);
        const QStringList operators{"-", "*", "/"};

        request->changeOpMenu(nullptr, operators);
        QCOMPARE(labelsOf(g_menus.last()), (QStringList{"copy", "delete", "-", "*", "/"}));
        clickRow(g_menus.last(), QStringLiteral("*"));
        QCOMPARE(block->m_op, QStringLiteral("*"));

        // The generic items keep their own actions under the menu's handler.
        request->changeOpMenu(nullptr, operators);
        clickRow(g_menus.last(), QStringLiteral("delete"));
        // The count of 1 belongs to the deletion; the operator change before it has left no step.
        QCOMPARE(m_canvas->stack.count(), 1);
        QVERIFY(!block->scene());
        flushEvents();
        QVERIFY(!alive);
    }

    // Every item is translated, and there are no extension menus.
    void translationAndExtensionQueries()
    {
        QVERIFY(BlockMenus::shouldTranslateItemForMenu(QStringLiteral("motor-port-4"), QStringLiteral("A")));
        QVERIFY(BlockMenus::shouldTranslateItemForMenu(QStringLiteral("no such menu"), QString()));
        Block* block = selectorBlock(QStringLiteral("+"), QStringLiteral("r"));
        m_canvas->pane.addChild(block);
        // A local object is enough here, because the query opens no menu that would later release
        // the request.
        BlockMenus request(block, nullptr);
        const int menus = g_menus.size();
        QVERIFY(!request.extensionMenu(nullptr, QStringLiteral("motor-port-4")));
        QCOMPARE(g_menus.size(), menus);
    }

    void menusClosedElsewhereAreReleased()
    {
        Block* block = slotBlock(QStringLiteral("%m.key"), QStringLiteral("space"));
        m_canvas->pane.addChild(block);
        block->setPos(60, 40);
        m_canvas->openSlotMenu(block->blockArg(0, 0));
        QPointer<Menu> menu = g_menus.last();
        QVERIFY(menu->isVisible());

        // The release that opened it closed the menus before the click opened this one; the
        // next gesture only ends its opening, the one after closes it.
        const QPoint elsewhere = m_canvas->pane.mapFromScene(QPointF(500, 330));
        m_canvas->click(elsewhere);
        flushEvents();
        QVERIFY(menu && menu->isVisible());
        m_canvas->click(elsewhere);
        flushEvents();
        QVERIFY(!menu);
        QCOMPARE(m_canvas->stack.count(), 0);
    }

    // The category's index links three lists: its menu rows, its stored values and the names of
    // the item menus. Choosing row 2 gives the item slot the menu at index 2, that menu's first
    // entry as its value, and the translation of this entry as its text.
    void speakerCategorySwitchesItsItemMenu()
    {
        Block* block = blockFromRow(QStringLiteral("t9_speaker:"));
        m_canvas->pane.addChild(block);
        block->setPos(80, 80);
        BlockArg* category = block->blockArg(0, 0);
        BlockArg* item = block->blockArg(1, 0);
        QCOMPARE(category->m_menuName, QStringLiteral("speaker-p1"));
        QCOMPARE(item->m_menuName, QStringLiteral("speaker-greeting"));
        QCOMPARE(item->m_value, QVariant(QStringLiteral("你好")));

        m_canvas->openSlotMenu(category);
        Menu* menu = g_menus.last();
        // Taken before the click, because the row's label is needed to find it again in clickRow.
        MenuItem* third = rowsOf(menu).at(2);
        const QString subMenu = Speaker::SubParam.value(QStringLiteral("speaker-p1")).at(2);
        const QString firstItem = BlockMenus::m_menusData.value(subMenu).first();
        clickRow(menu, third->label()->text());

        // Two slots change but the stack grows by one, so a single undo has to bring back both,
        // including the item slot's menu name.
        QCOMPARE(m_canvas->stack.count(), 1);
        QCOMPARE(category->m_value, QVariant(Speaker::speaker_p1.at(2)));
        QCOMPARE(item->m_menuName, subMenu);
        QCOMPARE(item->m_value, QVariant(firstItem));
        QCOMPARE(item->m_text, BlockMenus::translateMenu(subMenu, firstItem));

        m_canvas->stack.undo();
        QCOMPARE(category->m_value, QVariant(QStringLiteral("打招呼")));
        QCOMPARE(item->m_menuName, QStringLiteral("speaker-greeting"));
        QCOMPARE(item->m_value, QVariant(QStringLiteral("你好")));
        QCOMPARE(item->m_text, QStringLiteral("Hello"));
        m_canvas->stack.redo();
        QCOMPARE(item->m_menuName, subMenu);
    }

    void speakerCategoryWithoutItemSlot()
    {
        // Nothing beside the category: the step holds the category change alone.
        Block* block = slotBlock(QStringLiteral("%m.speaker-p1-5"), QStringLiteral("打招呼"));
        m_canvas->pane.addChild(block);
        block->setPos(60, 40);
        BlockArg* category = block->blockArg(0, 0);
        m_canvas->openSlotMenu(category);
        Menu* menu = g_menus.last();
        clickRow(menu, rowsOf(menu).at(1)->label()->text());

        QCOMPARE(m_canvas->stack.count(), 1);
        // The step is a parent command with a child for each slot changed. One child means that no
        // empty change was recorded for the item slot that is not there.
        QCOMPARE(m_canvas->stack.command(0)->childCount(), 1);
        QCOMPARE(category->m_value, QVariant(Speaker::speaker_p1_4.at(1)));
        QCOMPARE(category->m_menuName, QStringLiteral("speaker-p1-5"));
        m_canvas->stack.undo();
        QCOMPARE(category->m_value, QVariant(QStringLiteral("打招呼")));
    }

    // The generic items are translated, whereas the direction menu shows its English labels in all
    // three languages. Both are checked under the same setting.
    void genericTextsInEveryLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("simplified") << int(LanguageChanger::SChinese) << QStringList{"复制", "删除"};
        QTest::newRow("traditional") << int(LanguageChanger::TChinese) << QStringList{"複製", "刪除"};
        QTest::newRow("english") << int(LanguageChanger::English) << QStringList{"copy", "delete"};
    }
    void genericTextsInEveryLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, labels);
        // The language is switched before the blocks are built, so the case covers menus opened in
        // a language and not a switch while one is open.
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        Block* block = selectorBlock(QStringLiteral("forward:"));
        m_canvas->pane.addChild(block);
        BlockMenus::BlockMenuHandler(nullptr, block, nullptr, QString());
        QCOMPARE(labelsOf(g_menus.last()), labels);

        Block* direction = slotBlock(QStringLiteral("%d.direction"), QStringLiteral("90"));
        m_canvas->pane.addChild(direction);
        // Placed well below the first block, whose menu is still open, so that the click on the
        // slot reaches the slot.
        direction->setPos(60, 300);
        m_canvas->openSlotMenu(direction->blockArg(0, 0));
        QCOMPARE(labelsOf(g_menus.last()).at(1), QStringLiteral("(-90) left"));
        // The language outlives the canvas, and later cases look rows up by their English labels.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
    }

    // A menu open when the language changes would keep the old words at the slot's old place:
    // it closes, and the next one opens in the new language under the slot where it is now.
    void openMenuClosesOnLanguageSwitch()
    {
        Block* block = slotBlock(QStringLiteral("%m.led-color"), QStringLiteral("红"));
        m_canvas->pane.addChild(block);
        block->setPos(60, 40);
        BlockArg* slot = block->blockArg(0, 0);
        m_canvas->openSlotMenu(slot);
        QPointer<Menu> menu = g_menus.last();
        QCOMPARE(labelsOf(menu), (QStringList{"Red", "Green", "Blue"}));
        QVERIFY(menu->isVisible());

        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        // Either state is accepted: the menu may already be gone or merely hidden. The flush below
        // then has to finish the deletion.
        QVERIFY(!menu || !menu->isVisible());
        flushEvents();
        QVERIFY(!menu);
        // Closing by a language switch counts as no choice, so nothing may be recorded.
        QCOMPARE(m_canvas->stack.count(), 0);

        m_canvas->openSlotMenu(slot);
        Menu* reopened = g_menus.last();
        QVERIFY(reopened->isVisible());
        // In this language the labels are the same as the stored source texts.
        QCOMPARE(labelsOf(reopened), (QStringList{"红", "绿", "蓝"}));
        // Computed again after the switch, because the slot's size and place may have changed
        // along with its text.
        const QPointF corner = slot->mapToScene(QPointF(0, slot->boundingRect().height()));
        QCOMPARE(reopened->pos(), QPointF(int(corner.x() - 9), int(corner.y())));
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        flushEvents();
    }

private:
    // A real right click on the middle of the block's outline; returns the viewport point.
    QPoint rightClick(Block* block)
    {
        // Goes from block to scene to viewport coordinates, since mouse events are delivered to
        // the viewport widget.
        const QPoint point = m_canvas->pane.mapFromScene(block->mapToScene(block->boundingRect().center()));
        QTest::mouseClick(m_canvas->pane.viewport(), Qt::RightButton, Qt::NoModifier, point);
        return point;
    }

    // A real click on the menu row with the label.
    void clickRow(Menu* menu, const QString& label)
    {
        // Works from the full list, so a row out of sight is found too. If two rows had the same
        // label, the later one would be taken.
        const QList<MenuItem*> rows = rowsOf(menu);
        MenuItem* row = nullptr;
        for (MenuItem* candidate : rows) {
            if (candidate->label()->text() == label)
                row = candidate;
        }
        // A failed check returns from this helper only. The case is marked as failed, but its
        // remaining lines still run.
        QVERIFY2(row, qPrintable(label));
        // rowsOf has left the menu at its top, so scrolling by the row's own index is enough to
        // bring it into view.
        menu->scrollBy(menu->itemIndex(row));
        QVERIFY(row->isVisible());
        const QPoint point = m_canvas->pane.mapFromScene(row->sceneBoundingRect().center());
        // A row can be visible in the menu and still lie outside the pane, in which case the click
        // would miss it.
        QVERIFY(m_canvas->pane.viewport()->rect().contains(point));
        QTest::mouseClick(m_canvas->pane.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }

    // Counts only direct children of the root item, so blocks inside or below another are left
    // out. Menus and other items fall away because asBlock gives null for them, and the pane's
    // main block is excluded by name.
    QList<Block*> freeStacks() const
    {
        QList<Block*> stacks;
        for (QGraphicsItem* item : m_canvas->pane.rootItem()->childItems()) {
            if (Block* block = asBlock(item); block && block->isVisible() && block != m_canvas->pane.mainBlock())
                stacks.append(block);
        }
        return stacks;
    }

    // Declared before the canvas and therefore destroyed after it, so the tables outlast the
    // blocks on the pane.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::CanvasFixture> m_canvas;
    // Set in init after the canvas is made, so anything the fixture adds to g_menus is part of the
    // starting count.
    int m_menusBefore = 0;
};

QUORIN_TEST_MAIN(TestBlockMenus)
#include "tst_blockmenus.moc"
