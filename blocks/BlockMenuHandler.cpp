// The request side of scratch::BlockMenus: which menu a block or slot opens, and what a choice does.
#include "blocks/BlockMenus.h"

#include "core/LanguageChanger.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "blocks/ArgGroup.h"
#include "blocks/ArgsIndex.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"
#include "blocks/Speaker.h"
#include "blocks/MenuEditCommand.h"
#include "blocks/ScriptCanvas.h"

#include <QUndoCommand>

namespace scratch {

namespace {

// Starting colour of a menu. It stays only when the block has no m_shape; otherwise showMenu()
// overwrites it with the block's own colour.
const int s_initialColor = 0xA0A0A0;
// Needed by the Menu constructor but not seen on screen, since showMenu() sets s_shownItemHeight
// before the menu opens.
const int s_initialItemHeight = 28;
const int s_shownItemHeight = 22;
// A slot's drop-down opens this far left of the slot's bottom-left corner.
const int s_slotMenuShiftX = 9;

using OpenFixedMenu = void (*)(BlockMenus&, QGraphicsSceneMouseEvent*);

// One row of the dispatch table below. The lambdas there capture nothing, so they convert to plain
// function pointers and get their request as an argument from BlockMenuHandler().
struct FixedMenu
{
    const char* name;
    OpenFixedMenu open; // null: the name opens nothing
};

// Menu names with a menu of their own, compared case-sensitively in this order.
// clang-format off
const FixedMenu s_fixedMenus[] = {
    {"attribute",         nullptr},
    {"backdrop",          nullptr},
    {"booleanSensor",     [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.booleanSensorMenu(e); }},
    {"broadcast",         nullptr},
    {"broadcastInfoMenu", nullptr},
    {"colorPicker",       nullptr},
    {"costume",           nullptr},
    {"direction",         [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.dirMenu(e); }},
    {"drum",              nullptr},
    {"effect",            nullptr},
    {"instrument",        nullptr},
    {"key",               [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.keyMenu(e); }},
    {"list",              nullptr},
    {"listDeleteItem",    [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.listItem(e, true); }},
    {"listItem",          [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.listItem(e, false); }},
    {"mathOp",            [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.mathOpMenu(e); }},
    {"motorDirection",    [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.motorDirectionMenu(e); }},
    {"note",              nullptr},
    {"procMenu",          [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.procMenu(e); }},
    {"rotationStyle",     [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.rotationStyleMenu(e); }},
    {"scrollAlign",       [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.scrollAlignMenu(e); }},
    {"sensor",            [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.sensorMenu(e); }},
    {"sound",             nullptr},
    {"spriteOnly",        nullptr},
    {"spriteOrMouse",     nullptr},
    {"location",          nullptr},
    {"spriteOrStage",     nullptr},
    {"touching",          nullptr},
    {"stageOrThis",       nullptr},
    {"stop",              nullptr},
    {"timeAndDate",       [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.timeAndDateMenu(e); }},
    {"triggerSensor",     [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.triggerSensorMenu(e); }},
    {"var",               nullptr},
    {"videoMotionType",   [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.videoMotionTypeMenu(e); }},
    {"videoState",        [](BlockMenus& m, QGraphicsSceneMouseEvent* e) { m.videoStateMenu(e); }},
};

// Items of the fixed menus built from value lists.
const QStringList s_booleanSensorItems = {"button pressed", "A connected", "B connected", "C connected", "D connected"};
// These texts serve as values as well as labels: createMenu() gives them to the items, and a
// choice writes them into the argument. Respelling one therefore changes what a block holds
// afterwards, not only what the user reads.
const QStringList s_mathOpItems        = {"abs", "floor", "ceiling", "sqrt", "sin", "cos", "tan", "asin", "acos",
                                          "atan", "ln", "log", "e ^", "10 ^"};
const QStringList s_motorDirectionItems = {"this way", "that way", "reverse"};
const QStringList s_rotationStyleItems = {"left-right", R"(don"t rotate)", "all around"};
const QStringList s_scrollAlignItems   = {"bottom-left", "bottom-right", "middle", "top-left", "top-right"};
const QStringList s_sensorItems        = {"slider", "light", "sound", "resistance-A", "resistance-B", "resistance-C",
                                          "resistance-D"};
const QStringList s_timeAndDateItems   = {"year", "month", "date", "day of week", "hour", "minute", "second"};
const QStringList s_triggerSensorItems = {"loudness", "timer", "video motion"};
const QStringList s_videoMotionItems   = {"motion", "direction"};
const QStringList s_videoStateItems    = {"off", "on", "on-flipped"};
// keyMenu() puts these first, in this order, ahead of the letters and digits.
const QStringList s_namedKeys          = {"space", "up arrow", "down arrow", "right arrow", "left arrow", "any"};
// clang-format on

// A block context menu has no name of its own; some selectors name one.
QString contextMenuNameFor(const QString& selector)
{
    // "list", "var" and "broadcastInfoMenu" have null entries in s_fixedMenus, so blocks given
    // these names get a menu only if m_menusData holds one under that name.
    if (selector == Specs::GET_LIST)
        return QStringLiteral("list");
    if (selector == Specs::GET_VAR)
        return QStringLiteral("var");
    // A definition and a call share procMenu(), which looks at m_op again to tell them apart.
    if (selector == Specs::PROCEDURE_DEF || selector == Specs::CALL)
        return QStringLiteral("procMenu");
    if (selector == QLatin1String("broadcast:") || selector == QLatin1String("doBroadcastAndWait")
        || selector == QLatin1String("whenIReceive"))
        return QStringLiteral("broadcastInfoMenu");
    // An empty result sends the block to genericBlockMenu().
    return QString();
}

} // namespace

// Matches the exact English text, case included. A label that tr() has turned into another
// language is not recognised, so pass the untranslated word.
bool isGeneric(QString item)
{
    static const QStringList s_generic = {"duplicate", "delete", "add comment", "clean up"};
    return s_generic.contains(item);
}

void BlockMenus::BlockMenuHandler(QGraphicsSceneMouseEvent* event, Block* block, BlockArg* blockArg, QString menuName)
{
    // On the heap because the request has to outlive this call: the menu's handlers point back to
    // it. Creating it also fills the menu tables if they are empty, so it must come before the
    // lookups in m_menusData below.
    auto* request = new BlockMenus(block, blockArg);

    // Only a missing name is derived from the block; a name passed by the caller is kept even if
    // the block's selector has one too.
    if (menuName.isEmpty() && block)
        menuName = contextMenuNameFor(block->m_op);
    if (menuName.isEmpty()) {
        request->genericBlockMenu(event);
    } else {
        // The loop does not stop at a match, and the table lookup after it runs as well. Names
        // within s_fixedMenus are unique, but one also added through addMenu() would open two
        // menus, which is why a request counts its menus instead of keeping a flag.
        for (const FixedMenu& fixed : s_fixedMenus) {
            if (fixed.open && menuName == QLatin1String(fixed.name))
                fixed.open(*request, event);
        }
        // Tested before the plain lookup because a linkage menu needs speakerSwitch(). With the
        // default handler the choice would change its own slot and leave the item slot beside it
        // on the old category.
        if (Speaker::isLinkageMenu(menuName)) {
            request->createMenu(m_menusData.value(menuName), menuName,
                                [request](Menu* menu, MenuItem* item) { request->speakerSwitch(menu, item); });
        } else if (m_menusData.contains(menuName)) {
            request->createMenu(m_menusData.value(menuName), menuName, nullptr);
        }
    }

    // Nothing was shown, for instance for a null table entry, an embedded parameter or a block
    // without a canvas. No menu is left whose destruction would release the request, so it is
    // deleted here.
    if (request->m_shownMenus == 0)
        delete request;
}

BlockMenus::BlockMenus(Block* block, BlockArg* blockArg)
    : QObject(nullptr)
    , m_app(s_app)
    , m_block(block)
    , m_scriptsPane(block ? block->getScriptsPane() : nullptr)
    , m_blockArg(blockArg)
{
    // The tables are static and shared by all requests, so later requests find them filled and
    // skip this.
    if (m_menusData.isEmpty())
        initialize();
}

BlockMenus::~BlockMenus() = default;

// Builds the default choice handler. It captures this, which holds because the request is deleted
// only after the last menu it showed has been destroyed.
BlockMenus::ChoiceHandler BlockMenus::setArgumentHandler()
{
    return [this](Menu*, MenuItem* item) { setBlockArg(item->m_value); };
}

void BlockMenus::genericBlockMenu(QGraphicsSceneMouseEvent*)
{
    // An embedded parameter gets no context menu at all. Returning before a Menu exists leaves
    // m_shownMenus at 0, so BlockMenuHandler() deletes the request.
    if (!m_block || m_block->isEmbeddedParameter())
        return;
    auto* menu = new Menu(nullptr, QStringLiteral("genericBlock"), s_initialColor, s_initialItemHeight);
    addGenericBlockItems(menu);
    showMenu(menu);
}

void BlockMenus::addGenericBlockItems(Menu* menu)
{
    if (!m_block)
        return;
    menu->addLine();
    // A block without a canvas gets no editing rows. showMenu() would discard its menu in any
    // case, because it needs the same canvas.
    if (isInPalette(m_block))
        return;
    // A procedure definition can be deleted but not duplicated from here.
    if (m_block->m_op != Specs::PROCEDURE_DEF)
        menu->addItem(tr("duplicate"), QString(), [this](MenuItem*) { duplicateStack(); });
    // The block is tested again at click time: m_block is a QPointer and turns null if the block
    // is destroyed while the menu is open.
    menu->addItem(tr("delete"), QString(), [this](MenuItem*) {
        if (m_block)
            m_block->deleteStack();
    });
}

void BlockMenus::booleanSensorMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_booleanSensorItems, QStringLiteral("booleanSensor"), nullptr);
}

void BlockMenus::dirMenu(QGraphicsSceneMouseEvent*)
{
    // Label and value differ here: choosing "(90) right" stores "90". Only the word is translated,
    // so the stored number is the same in every language.
    auto* menu = new Menu(setArgumentHandler(), QStringLiteral("direction"), s_initialColor, s_initialItemHeight);
    menu->addItem(QStringLiteral("(90) ") + tr("right"), QStringLiteral("90"));
    menu->addItem(QStringLiteral("(-90) ") + tr("left"), QStringLiteral("-90"));
    menu->addItem(QStringLiteral("(0) ") + tr("up"), QStringLiteral("0"));
    menu->addItem(QStringLiteral("(180) ") + tr("down"), QStringLiteral("180"));
    showMenu(menu);
}

void BlockMenus::keyMenu(QGraphicsSceneMouseEvent*)
{
    auto* menu = new Menu(setArgumentHandler(), QStringLiteral("key"), s_initialColor, s_initialItemHeight);
    for (const QString& key : s_namedKeys)
        menu->addItem(key);
    // Lists 26 letters and then 10 digits after the six named keys, 42 items in all.
    for (char letter = 'a'; letter <= 'z'; ++letter)
        menu->addItem(QString(QLatin1Char(letter)));
    for (char digit = '0'; digit <= '9'; ++digit)
        menu->addItem(QString(QLatin1Char(digit)));
    showMenu(menu);
}

void BlockMenus::listItem(QGraphicsSceneMouseEvent*, bool forDelete)
{
    auto* menu = new Menu(setArgumentHandler(), QStringLiteral("listItem"), s_initialColor, s_initialItemHeight);
    menu->addItem(QStringLiteral("1"));
    menu->addItem(QStringLiteral("last"));
    // Deleting offers "1", "last" and, below a line, "all"; other uses offer "1", "last" and
    // "random".
    if (forDelete) {
        menu->addLine();
        menu->addItem(QStringLiteral("all"));
    } else {
        menu->addItem(QStringLiteral("random"));
    }
    showMenu(menu);
}

void BlockMenus::mathOpMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_mathOpItems, QStringLiteral("mathOp"), nullptr);
}

void BlockMenus::motorDirectionMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_motorDirectionItems, QStringLiteral("motorDirection"), nullptr);
}

void BlockMenus::procMenu(QGraphicsSceneMouseEvent*)
{
    // No menu-wide handler is passed, because the rows added here bring their own actions.
    auto* menu = new Menu(nullptr, QStringLiteral("proc"), s_initialColor, s_initialItemHeight);
    addGenericBlockItems(menu);
    // There is no procedure editor: "edit" and "define" do nothing.
    menu->addItem(QStringLiteral("edit"), QString(), [](MenuItem*) {});
    if (m_block && m_block->m_op == Specs::CALL)
        menu->addItem(QStringLiteral("define"), QString(), [](MenuItem*) {});
    showMenu(menu);
}

void BlockMenus::rotationStyleMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_rotationStyleItems, QStringLiteral("rotationStyle"), nullptr);
}

void BlockMenus::scrollAlignMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_scrollAlignItems, QStringLiteral("scrollAlign"), nullptr);
}

void BlockMenus::sensorMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_sensorItems, QStringLiteral("sensor"), nullptr);
}

void BlockMenus::timeAndDateMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_timeAndDateItems, QStringLiteral("timeAndDate"), nullptr);
}

void BlockMenus::triggerSensorMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_triggerSensorItems, QStringLiteral("triggerSensor"), nullptr);
}

void BlockMenus::videoMotionTypeMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_videoMotionItems, QStringLiteral("videoMotion"), nullptr);
}

void BlockMenus::videoStateMenu(QGraphicsSceneMouseEvent*)
{
    createMenu(s_videoStateItems, QStringLiteral("videoState"), nullptr);
}

void BlockMenus::changeOpMenu(QGraphicsSceneMouseEvent*, const QStringList& selectors)
{
    if (!m_block)
        return;
    // The menu's own handler takes every choice, so it runs the generic items' actions itself.
    auto* menu = new Menu(
        [this](Menu*, MenuItem* item) {
            // Rows with an action of their own go first: "duplicate" and "delete" carry an empty
            // value, which must not reach changeOperator(). Only the selector rows, added without
            // an action, get that far.
            if (item->m_onClick)
                item->m_onClick(item);
            else if (m_block)
                m_block->changeOperator(item->m_value);
        },
        QStringLiteral("changeOp"), s_initialColor, s_initialItemHeight);
    addGenericBlockItems(menu);
    // Operators can be exchanged only on a block that lies on a canvas.
    if (!isInPalette(m_block)) {
        for (const QString& selector : selectors)
            menu->addItem(selector);
    }
    showMenu(menu);
}

// Builds one item per value and shows the menu. The menu name doubles as the key into
// m_translation, so renaming a menu can cost it its labels.
void BlockMenus::createMenu(QStringList values, QString menuName, ChoiceHandler handler)
{
    auto* menu = new Menu(handler ? std::move(handler) : setArgumentHandler(), menuName, s_initialColor,
                          s_initialItemHeight);
    // A menu without translations yields an empty list here, and the fallback in the loop then
    // shows the value itself: "videoState" has no entry from initialize(), so its first row reads
    // "off" and stores "off". A label list that is too short falls back the same way, row by row.
    const QStringList labels = m_translation.value(menuName);
    for (int i = 0; i < values.size(); ++i)
        menu->addItem(labels.value(i, values.at(i)), values.at(i), nullptr, true, false);
    showMenu(menu);
}

// Takes over the menu: it is either deleted here or deletes itself once hidden, so callers must
// not touch it afterwards. The canvas is asked from the block again, not taken from m_scriptsPane,
// as the block may have moved since the request was made.
void BlockMenus::showMenu(Menu* menu)
{
    ScriptCanvas* pane = m_block ? m_block->getScriptsPane() : nullptr;
    if (!pane) {
        delete menu;
        return;
    }
    // QColor::rgb() sets the top byte to 0xFF; the mask removes it, so 0xFF4A6CD4 becomes 0x4A6CD4
    // and fits a positive int.
    if (m_block->m_shape)
        menu->m_baseColor = static_cast<int>(m_block->m_shape->m_color.rgb() & 0xFFFFFF);
    menu->m_itemHeight = s_shownItemHeight;

    QPointF at;
    // A slot menu hangs from the slot's lower left corner: if that maps to (100, 50) in the scene,
    // the menu opens at (91, 50). A context menu opens where the canvas was pressed.
    if (m_blockArg)
        at = m_blockArg->mapToScene(QPointF(0, m_blockArg->boundingRect().height())) - QPointF(s_slotMenuShiftX, 0);
    else
        at = pane->mapToScene(pane->pressPoint());
    menu->showOnStage(pane, static_cast<int>(at.x()), static_cast<int>(at.y()));

    // A menu without rows is not shown, and nobody else would release it.
    if (!menu->scene()) {
        // Deleted before the count is raised and before destroyed is connected, so a discarded
        // menu does not disturb m_shownMenus.
        delete menu;
        return;
    }
    // A menu is shown once: hidden by a choice or by a click elsewhere, it is done with, and the
    // request goes with the last of its menus.
    ++m_shownMenus;
    // deleteLater() instead of delete, because the menu is still emitting this signal when the
    // lambda runs.
    connect(menu, &QGraphicsObject::visibleChanged, menu, [menu] {
        if (!menu->isVisible())
            menu->deleteLater();
    });
    // Its words and its place belong to the language it opened in, and the block is laid out
    // anew in the next: a switch closes it.
    connect(LanguageChanger::getInstance(), &LanguageChanger::listenersAboutToSwitch, menu,
            [menu] { menu->hide(); });
    // With two menus open, the first to go lowers the count from 2 to 1 and the request stays; the
    // second brings it to 0 and releases it.
    connect(menu, &QObject::destroyed, this, [this] {
        if (--m_shownMenus == 0)
            deleteLater();
    });
}

// Does not write the slot itself but hands the canvas an undo command with the old and new value.
// The menu name is the same on both sides, so only the value changes.
void BlockMenus::setBlockArg(QString value)
{
    if (!m_blockArg)
        return;
    ScriptCanvas* pane = m_blockArg->getScriptsPane();
    if (!pane)
        return;
    emit pane->addUndoCommand(new MenuEditCommand(m_blockArg, m_blockArg->m_menuName, m_blockArg->m_value,
                                                  m_blockArg->m_menuName, QVariant(value), nullptr));
}

void BlockMenus::speakerSwitch(Menu* menu, MenuItem* item)
{
    if (!m_blockArg)
        return;
    ScriptCanvas* pane = m_blockArg->getScriptsPane();
    if (!pane)
        return;

    // Parent of both edits below, so one undo takes back the category and the item together.
    auto* step = new QUndoCommand();
    // Not stored, because passing step as the parent makes the command its child.
    new MenuEditCommand(m_blockArg, m_blockArg->m_menuName, m_blockArg->m_value, m_blockArg->m_menuName,
                        QVariant(item->m_value), step);

    // The category decides the item menu of the next argument of the same row.
    const int position = menu->itemIndex(item);
    const QStringList& subMenus = Speaker::getSubMenu(m_blockArg->m_menuName);
    // Guards against an item not found (-1) and against more categories than item menus. In both
    // cases only the category changes.
    if (m_block && position >= 0 && position < subMenus.size()) {
        const ArgsIndex slotIndex = m_block->argIndexOf(m_blockArg);
        // The item slot is looked for at position 1 of the row's own group: for a category slot in
        // group 2 that is (2, 1). A slot the block cannot locate counts as group 0.
        const int group = slotIndex == NoArgsIndex ? 0 : argsIndexGroup(slotIndex);
        BlockArg* items = asBlockArg(m_block->arg(makeArgsIndex(group, 1)));
        // Skipped when position 1 is the category slot itself, which would otherwise get a second,
        // conflicting edit.
        if (items && items != m_blockArg) {
            const QString subMenu = subMenus.at(position);
            // The old item need not exist in the new menu, so the slot starts on the first value
            // of subMenu, or on an empty text if the tables lack that menu.
            new MenuEditCommand(items, items->m_menuName, items->m_value, subMenu,
                                QVariant(m_menusData.value(subMenu).value(0)), step);
        }
    }
    // Handed over last, since a QUndoCommand should have all its children before it is pushed.
    emit pane->addUndoCommand(step);
}

void BlockMenus::duplicateStack()
{
    if (m_block)
        m_block->duplicateStack(10, 40);
}

// Having no canvas is what counts as lying in the palette; a null block is treated the same, so
// callers offer no edits for it.
bool BlockMenus::isInPalette(Block* block)
{
    return !block || !block->getScriptsPane();
}

bool BlockMenus::shouldTranslateItemForMenu(QString, QString)
{
    return true;
}

bool BlockMenus::extensionMenu(QGraphicsSceneMouseEvent*, QString)
{
    return false;
}

// The slot takes precedence over the block; with neither, the name is empty.
QString BlockMenus::blockVarOrListName()
{
    if (m_blockArg)
        return m_blockArg->m_value.toString();
    return m_block ? m_block->m_spec : QString();
}

// Counterpart of blockVarOrListName(), but it updates the slot and the block where both apply. It
// changes them directly, without creating an undo command here.
void BlockMenus::setBlockVarOrListName(QString name)
{
    if (name.isEmpty())
        return;
    if (m_blockArg)
        m_blockArg->setArgValue(name, QString());
    // On these two blocks the spec is the variable's or list's name. On others it is left alone,
    // as replacing it would lose the block's own text.
    if (m_block && (m_block->m_op == Specs::GET_VAR || m_block->m_op == Specs::GET_LIST)) {
        m_block->setSpec(name, QStringList());
        // Must follow setSpec(), so that the layout is worked out for the new name.
        m_block->fixExpressionLayout();
    }
}

} // namespace scratch
