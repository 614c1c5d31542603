/*
 * Turns a spec string such as "say %s for %n secs" into one row of a block: labels, icons and
 * argument slots, some of which may hold reporter blocks. m_items is the row in display order and
 * m_kinds runs parallel to it, while m_args lists the slots and blocks among the items and is
 * rebuilt from m_items by collectArgs(). Dropping a reporter goes through
 * replaceArgWithBlockBegin() and then replaceArgWithBlockEnd(), which keeps the covered slot in
 * m_setAside so that removeBlock() can put it back. Layout measures the items first and places
 * them from those measures.
 */
#include "blocks/ArgGroup.h"

#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockLayout.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"
#include "blocks/Speaker.h"
#include "blocks/ScriptCanvas.h"

#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>

namespace {

// The kinds of parts that are not slots; a slot records its whole token instead, which later tells
// what to build in its place.
const QString s_label = QStringLiteral("label");
const QString s_icon = QStringLiteral("icon");
// Kind of the declaration block in a procedure definition's row: placed like a slot.
const QString s_declaration = QStringLiteral("declaration");

// "%n" and "%m.key" are slots; "%", "%x" and "50%" are not. The length is tested first because
// at(1) needs a second character.
bool isSlotToken(const QString& token)
{
    return token.size() >= 2 && token.at(0) == QLatin1Char('%')
           && QStringLiteral("bcdlmns").contains(token.at(1));
}

QString iconName(const QString& token)
{
    return token.startsWith(QLatin1Char('@')) ? token.mid(1) : QString();
}

// The kind recorded for a token: the token itself for a slot.
QString tokenKind(const QString& token)
{
    if (isSlotToken(token))
        return token;
    // Must decide as argOrLabelFor() does: an "@" token whose picture is unknown becomes a text
    // label, so its kind is label too.
    if (token.startsWith(QLatin1Char('@')) && Specs::IconNamed(iconName(token)))
        return s_icon;
    return s_label;
}

} // namespace

// Gives null for a null item as well as for another type, so parts without a graphics item can be
// passed in unchecked.
Block* asBlock(QGraphicsItem* item)
{
    return qgraphicsitem_cast<Block*>(item);
}

BlockArg* asBlockArg(QGraphicsItem* item)
{
    return qgraphicsitem_cast<BlockArg*>(item);
}

ArgGroup::ArgGroup(Block* block)
    : m_block(block)
{
}

// A slot that removeBlock() put back is in both m_setAside and the row. The position check leaves
// it to deleteItems(), so that it is deleted once.
ArgGroup::~ArgGroup()
{
    for (QGraphicsItem* item : qAsConst(m_setAside)) {
        if (indexOfItem(item) < 0)
            delete item;
    }
    deleteItems();
}

// Leaves the deleted pointers in m_items: a caller that goes on using the row must clear or
// replace the list straight away.
void ArgGroup::deleteItems()
{
    for (const RowPart& part : qAsConst(m_items)) {
        if (QGraphicsItem* item = part.item()) {
            item->setParentItem(nullptr);
            delete item;
        }
    }
}

void ArgGroup::setSpec(QString part, QString selector, QStringList defaultArgs)
{
    deleteItems();
    m_items.clear();
    m_kinds.clear();
    m_args.clear();

    if (selector == Specs::PROCEDURE_DEF) {
        // The declaration is a block of its own, so collectArgs() counts it as an argument
        // although no slot token stands for it.
        m_items = {RowPart::label(tr("define")), RowPart(m_block->declarationBlock())};
        m_kinds = QStringList{s_label, s_declaration};
    } else if (selector == Specs::GET_VAR || selector == Specs::GET_LIST) {
        // The name is not split at spaces: a variable called "my score" stays one label, and a
        // "%n" inside a name makes no slot.
        m_items = {RowPart::label(part)};
        m_kinds = QStringList{s_label};
    } else {
        if (m_block->m_shape) {
            static const QStringList s_loops = {QStringLiteral("doForever"), QStringLiteral("doForeverIf"),
                                                QStringLiteral("doRepeat"), QStringLiteral("doUntil")};
            m_block->m_shape->m_loopArrow = s_loops.contains(m_block->m_op);
        }
        addLabelsAndArgs(part, selector, outlineColor());
    }

    for (const RowPart& item : qAsConst(m_items))
        adopt(item);
    // Comes after the items are adopted; extra defaults are ignored and slots without one keep
    // their initial value.
    if (!defaultArgs.isEmpty())
        setDefaultArgs(defaultArgs);
}

// Takes over the items, which deleteItems() will delete later. The old ones go first, so the new
// list must not share an item with them; kinds needs one entry per item, in the same order.
void ArgGroup::setItems(const QVector<RowPart>& items, const QStringList& kinds)
{
    deleteItems();
    m_items = items;
    m_kinds = kinds;
    m_args.clear();
    for (const RowPart& item : qAsConst(m_items))
        adopt(item);
}

void ArgGroup::addLabelsAndArgs(QString part, QString selector, int color)
{
    m_items = createLabelsAndArgs(part, color);
    collectArgs();
    // The limiter is looked up by argument index, not by position in the row: in "say %s for %n
    // secs" the number slot is item 3 but argument 1.
    for (int i = 0; i < m_args.size(); ++i) {
        BlockArg* slot = asBlockArg(m_args.at(i));
        if (!slot || !slot->isEditable())
            continue;
        if (BlockArgLimiter* limiter = BlockArgLimiter::create(selector, i))
            slot->m_limiter = limiter;
    }
}

QVector<RowPart> ArgGroup::createLabelsAndArgs(QString part, int color)
{
    m_kinds.clear();
    QVector<RowPart> items;
    if (part.isEmpty())
        return items;
    const QStringList tokens = part.split(QLatin1Char(' '));
    items.reserve(tokens.size());
    for (const QString& token : tokens) {
        // Marks the block as extendable and adds neither an item nor a kind, so the two lists stay
        // parallel.
        if (token == QLatin1String("%x")) {
            m_block->m_isExtendable = true;
            continue;
        }
        items.append(argOrLabelFor(token, color));
        m_kinds.append(tokenKind(token));
    }
    return items;
}

RowPart ArgGroup::argOrLabelFor(QString token, int color)
{
    if (isSlotToken(token)) {
        // Menu names follow the third character, whatever it is; "%m" alone keeps itself.
        const QString menuName = token.right(token.size() - 3);
        switch (token.at(1).toLatin1()) {
        case 'b': return RowPart(new BlockArg(QStringLiteral("b"), color, false, QString(), nullptr));
        case 'c': return RowPart(new BlockArg(QStringLiteral("c"), color, false, QString(), nullptr));
        case 'd': return RowPart(new BlockArg(QStringLiteral("d"), color, true, menuName, nullptr));
        case 'l': return RowPart(new BlockArg(QStringLiteral("l"), color, false, menuName, nullptr));
        case 'm': return RowPart(new BlockArg(QStringLiteral("m"), color, false, menuName, nullptr));
        case 'n': return RowPart(new BlockArg(QStringLiteral("n"), color, true, QString(), nullptr));
        case 's': return RowPart(new BlockArg(QStringLiteral("s"), color, true, QString(), nullptr));
        default: break;
        }
    }
    if (token.startsWith(QLatin1Char('@'))) {
        if (const QPixmap* icon = Specs::IconNamed(iconName(token)))
            return RowPart::icon(icon);
    }
    return RowPart::label(token);
}

// Slots and blocks count alike, so a reporter keeps the argument index of the slot it covers. With
// items label, A, B and an old list A, S, C, entry 1 is rewritten to B and the third is cut off.
void ArgGroup::collectArgs()
{
    // Every change and every layout asks again: the list is rewritten in place, not made anew.
    int count = 0;
    for (const RowPart& part : qAsConst(m_items)) {
        QGraphicsItem* item = part.item();
        if (!asBlock(item) && !asBlockArg(item))
            continue;
        if (count < m_args.size()) {
            // Comparing through at() first avoids detaching a shared list when nothing has
            // changed.
            if (m_args.at(count) != item)
                m_args[count] = item;
        } else {
            m_args.append(item);
        }
        ++count;
    }
    if (count < m_args.size())
        m_args.erase(m_args.begin() + count, m_args.end());
}

// Translated text for the special values; the slot still stores the raw value. An ordinary value
// such as "10" gives an empty label.
QString ArgGroup::defaultValueLabel(const QString& value)
{
    if (value == QLatin1String("_edge_"))
        return tr("edge");
    if (value == QLatin1String("_mouse_"))
        return tr("mouse-pointer");
    if (value == QLatin1String("_myself_"))
        return tr("myself");
    if (value == QLatin1String("_stage_"))
        return tr("Stage");
    if (value == QLatin1String("_random_"))
        return tr("random position");
    return QString();
}

void ArgGroup::setDefaultArgs(QStringList& defaultArgs)
{
    collectArgs();
    // Three defaults for two arguments set two. An argument that is already a reporter uses up its
    // default without taking it.
    const int count = qMin(defaultArgs.size(), m_args.size());
    for (int i = 0; i < count; ++i) {
        if (BlockArg* slot = asBlockArg(m_args.at(i)))
            slot->setArgValue(QVariant(defaultArgs.at(i)), defaultValueLabel(defaultArgs.at(i)));
    }
}

void ArgGroup::UpdateLang(const spec_t& spec)
{
    QStringList tokens;
    if (!spec.part.isEmpty()) {
        for (const QString& token : spec.part.split(QLatin1Char(' '))) {
            if (token == QLatin1String("%x"))
                m_block->m_isExtendable = true;
            else
                tokens.append(token);
        }
    }
    // Positions are taken from the old row before it is replaced. From "move %n steps" to "%n
    // steps move", position 1 is recorded here and that item becomes item 0 of the new row.
    const QList<int> oldIdx = getArgsIndex(m_items);
    const int newArgs = static_cast<int>(std::count_if(tokens.cbegin(), tokens.cend(), isSlotToken));
    // Without a one-to-one match the arguments cannot be carried over, so the row keeps its old
    // text and items.
    if (newArgs != oldIdx.size())
        return;

    // The row is rebuilt in the new order: arguments keep their items, values, limits, undo
    // history and reporters; labels and icons are made anew from the shared layouts and pictures.
    QVector<RowPart> items;
    items.reserve(tokens.size());
    QStringList kinds;
    int nextArg = 0;
    for (const QString& token : qAsConst(tokens)) {
        kinds.append(tokenKind(token));
        // The nth slot token receives the nth old argument whatever its type, while its kind comes
        // from the new token. Translations therefore have to keep the slots in the same order.
        if (isSlotToken(token))
            items.append(m_items.at(oldIdx.at(nextArg++)));
        else
            items.append(argOrLabelFor(token, spec.color));
    }
    m_items = items;
    m_kinds = kinds;
    // A row held for redo keeps its items out of the block until it is inserted again.
    if (m_block->m_labelGroup == this || m_block->m_argGroups.contains(this)) {
        for (const RowPart& item : qAsConst(m_items))
            adopt(item);
    }
    collectArgs();
}

QList<int> ArgGroup::getArgsIndex(const QVector<RowPart>& items)
{
    QList<int> positions;
    for (int i = 0; i < items.size(); ++i) {
        QGraphicsItem* item = items.at(i).item();
        if (asBlock(item) || asBlockArg(item))
            positions.append(i);
    }
    return positions;
}

int ArgGroup::indexOfItem(const QGraphicsItem* item) const
{
    // Labels and icons have a null item, so without this test a null pointer would match the first
    // of them.
    if (!item)
        return -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).item() == item)
            return i;
    }
    return -1;
}

// For an argument covered by a reporter this is still the token of the slot beneath, since
// swapping items leaves m_kinds alone.
QString ArgGroup::argType(QGraphicsItem* item)
{
    const int position = indexOfItem(item);
    return position < 0 ? QString() : m_kinds.value(position);
}

// Reads m_args as last collected. Null for an index out of range and for an argument that is a
// block.
BlockArg* ArgGroup::blockArg(int index)
{
    return asBlockArg(m_args.value(index));
}

void ArgGroup::setArg(int index, Block* reporter)
{
    collectArgs();
    if (index < 0 || index >= m_args.size() || !reporter)
        return;
    // Found in m_args, which was just rebuilt from m_items, so its position in the row exists. A
    // displaced block is detached but not deleted.
    QGraphicsItem* displaced = m_args.at(index);
    const int position = indexOfItem(displaced);
    m_items[position] = RowPart(reporter);
    m_args[index] = reporter;
    displaced->setParentItem(nullptr);
    // A slot that a reporter replaces here was never shown or edited: nothing refers to it.
    if (asBlockArg(displaced))
        delete displaced;
    adopt(m_items.at(position));
}

void ArgGroup::setArg(int index, QVariant value)
{
    collectArgs();
    if (index < 0 || index >= m_args.size())
        return;
    BlockArg* slot = asBlockArg(m_args.at(index));
    if (!slot)
        return;
    slot->setArgValue(value, QString());
    // Choosing an entry here may change which menu another slot offers.
    if (slot->m_type == ArgMenu && Speaker::isLinkageMenu(slot->m_menuName))
        linkageMenuHandle(slot);
}

// The position of the chosen entry picks the menu of argument 1: with sub-menus A and B, choosing
// the second entry gives B. A value outside the list changes nothing.
void ArgGroup::linkageMenuHandle(BlockArg* slot)
{
    const int position = slot->ArgValueMenuIndex();
    const QStringList& subMenus = Speaker::getSubMenu(slot->m_menuName);
    if (position < 0 || position >= subMenus.size())
        return;
    if (BlockArg* second = asBlockArg(m_args.value(1)))
        second->m_menuName = subMenus.at(position);
}

void ArgGroup::removeBlock(Block* reporter)
{
    const int d = indexOfItem(reporter);
    if (d < 0)
        return;
    collectArgs();
    // Two indexes are needed: d is the place among all items and finds the kind, g the place among
    // arguments and finds the slot set aside and the limiter.
    const int g = m_args.indexOf(reporter);

    // The original slot comes back with the value it had. It also stays in m_setAside, which is
    // why deletions there first check whether it is in the row.
    RowPart slot(m_setAside.value(g, nullptr));
    if (!slot.item()) {
        slot = argOrLabelFor(m_kinds.value(d), outlineColor());
        // A fresh slot checks its input like the one it stands for.
        BlockArg* fresh = asBlockArg(slot.item());
        if (fresh && fresh->isEditable()) {
            if (BlockArgLimiter* limiter = BlockArgLimiter::create(m_block->m_op, g))
                fresh->m_limiter = limiter;
        }
    }
    m_items[d] = slot;
    adopt(slot);
}

// First half of a drop: swaps the reporter in and detaches the old item without deleting it. The
// old item then goes to replaceArgWithBlockEnd().
void ArgGroup::replaceArgWithBlockBegin(QGraphicsItem* item, Block* reporter, ScriptCanvas*)
{
    const int d = indexOfItem(item);
    if (d < 0)
        return;
    collectArgs();
    item->setParentItem(nullptr);
    m_items[d] = RowPart(reporter);
    adopt(m_items.at(d));
}

void ArgGroup::replaceArgWithBlockEnd(QGraphicsItem* item, ScriptCanvas* pane, int index)
{
    if (!item)
        return;
    // A displaced reporter is laid to the right of the outermost block, centred on its height:
    // beside a block of 120 by 40, one 20 high lands at (125, 10) in that block's coordinates.
    if (Block* displaced = asBlock(item)) {
        Block* holder = owningBlock();
        const QRectF bounds = holder->boundingRect();
        const QPointF beside(static_cast<int>(bounds.width()) + 5,
                             (static_cast<int>(bounds.height()) - displaced->boundingRect().height()) * 0.5);
        const QPointF scenePoint = holder->mapToScene(beside);
        if (pane) {
            displaced->setPos(pane->mapFromScene(scenePoint));
            pane->addChild(displaced);
        } else {
            displaced->setPos(scenePoint);
        }
        return;
    }
    if (BlockArg* slot = asBlockArg(item)) {
        if (index == -1)
            return;
        // The index is the argument index by which removeBlock() looks the slot up. An older slot
        // under it is deleted unless it is the same one or back in the row.
        QGraphicsItem* earlier = m_setAside.value(index, nullptr);
        if (earlier && earlier != slot && indexOfItem(earlier) < 0)
            delete earlier;
        m_setAside.insert(index, slot);
        // Clearing the parent left the slot in the scene as a top-level item; once removed, it
        // belongs to m_setAside.
        if (slot->scene())
            slot->scene()->removeItem(slot);
    }
}

Block* ArgGroup::owningBlock()
{
    Block* block = m_block;
    // Reporters may be nested, so this climbs to the first block that is not one, or stops at a
    // reporter with no block as parent.
    while (block->m_isReporter) {
        Block* parent = asBlock(block->parentItem());
        if (!parent)
            break;
        block = parent;
    }
    return block;
}

// The items stay in m_items, so that appendArgs() can put the same ones back.
void ArgGroup::removeArgs()
{
    for (const RowPart& part : qAsConst(m_items)) {
        QGraphicsItem* item = part.item();
        if (!item)
            continue;
        if (item->scene())
            item->scene()->removeItem(item);
        // Outside a scene the items would otherwise stay inside the block.
        if (item->parentItem())
            item->setParentItem(nullptr);
    }
}

void ArgGroup::appendArgs()
{
    for (const RowPart& item : qAsConst(m_items))
        adopt(item);
}

void ArgGroup::unsetArgsCursor()
{
    collectArgs();
    for (QGraphicsItem* item : qAsConst(m_args)) {
        if (BlockArg* slot = asBlockArg(item))
            slot->unsetCursor();
    }
}

// Visits reporters and, through them, the blocks nested inside. The function must not add or
// remove arguments of this row, as the loop walks m_args itself.
void ArgGroup::allBlocksDo(const std::function<void(Block*)>& function)
{
    collectArgs();
    for (QGraphicsItem* item : qAsConst(m_args)) {
        if (Block* reporter = asBlock(item))
            reporter->allBlocksDo(function);
    }
}

// Records the origin only; the items move at the next placeItems().
void ArgGroup::setPos(QPointF pos)
{
    m_x = pos.x();
    m_y = pos.y();
}

int ArgGroup::width()
{
    if (m_items.isEmpty())
        return 0;
    // Right edge of the last item, measured from the row's origin, so it holds only after placing.
    // With the origin at 10 and a last item at 70 that is 30.6 wide, the result is 90.
    const RowPart& last = m_items.last();
    return static_cast<int>(last.x() - m_x + last.boundingRect().width());
}

int ArgGroup::height()
{
    int height = 0;
    for (const RowPart& item : qAsConst(m_items))
        height = qMax(height, static_cast<int>(item.boundingRect().height()));
    return height;
}

void ArgGroup::fixArgLayout()
{
    placeItems(measureItems());
}

// One measure per item in row order; placeItems() relies on this when it reads positions by index.
QVector<BlockLayout::Item> ArgGroup::measureItems()
{
    QVector<BlockLayout::Item> measures;
    measures.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        const QRectF bounds = m_items.at(i).boundingRect();
        measures.append({m_kinds.value(i), bounds.width(), bounds.height()});
    }
    return measures;
}

// Computes positions without moving anything. The first item's type adjusts the indent, hence the
// early return for an empty row.
BlockLayout::Row ArgGroup::rowLayout(const QVector<BlockLayout::Item>& measures)
{
    if (m_items.isEmpty())
        return BlockLayout::Row();
    return BlockLayout::placeRow(measures, QPointF(m_x, m_y), m_block->m_indentLeft, m_block->m_indentTop,
                                 indentAjustmentFor(m_items.first()));
}

void ArgGroup::placeItems(const QVector<BlockLayout::Item>& measures)
{
    if (m_items.isEmpty())
        return;
    const BlockLayout::Row row = rowLayout(measures);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i].setPos(row.positions.at(i));
    collectArgs();
}

int ArgGroup::indentAjustmentFor(const RowPart& part)
{
    // The letter stays empty for a label or icon.
    QGraphicsItem* item = part.item();
    QString letter;
    if (Block* reporter = asBlock(item))
        letter = reporter->m_type;
    else if (BlockArg* slot = asBlockArg(item))
        letter = BlockArg::typeToString(slot->m_type);
    return BlockLayout::firstItemAdjustment(m_block->m_type, letter);
}

int ArgGroup::outlineColor() const
{
    // The mask drops the alpha byte: 0xFF4A6CD4 becomes 0x4A6CD4. Without a shape the result is
    // -1, which no masked colour can equal.
    return m_block->m_shape ? static_cast<int>(m_block->m_shape->m_color.rgb() & 0xFFFFFF) : -1;
}

void ArgGroup::paintDrawnItems(QPainter* painter, const QPointF& offset) const
{
    // Taken once, before any part paints, so that all parts get the same base transform.
    const QTransform base = painter->worldTransform();
    painter->save();
    for (const RowPart& part : m_items)
        part.paint(painter, offset, base);
    painter->restore();
}

// Does nothing for labels and icons or for an item already in the block, so it can be called again
// freely. A new parent also brings the item into the block's scene.
void ArgGroup::adopt(const RowPart& part)
{
    QGraphicsItem* item = part.item();
    if (item && item->parentItem() != m_block)
        item->setParentItem(m_block);
}
