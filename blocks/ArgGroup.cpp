#include "blocks/ArgGroup.h"

#include "core/CSS.h"
#include "scene/QGraphicsImage.h"
#include "scene/QGraphicsLabel.h"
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
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace {

const QString s_label = QStringLiteral("label");
const QString s_icon = QStringLiteral("icon");
// Kind of the declaration block in a procedure definition's row: placed like a slot.
const QString s_declaration = QStringLiteral("declaration");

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
    if (token.startsWith(QLatin1Char('@')) && Specs::IconNamed(iconName(token)))
        return s_icon;
    return s_label;
}

} // namespace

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

ArgGroup::~ArgGroup()
{
    for (QGraphicsItem* item : qAsConst(m_setAside)) {
        if (!m_items.contains(item))
            delete item;
    }
    for (QGraphicsItem* item : qAsConst(m_items)) {
        item->setParentItem(nullptr);
        delete item;
    }
}

void ArgGroup::setSpec(QString part, QString selector, QStringList defaultArgs)
{
    for (QGraphicsItem* item : qAsConst(m_items)) {
        item->setParentItem(nullptr);
        delete item;
    }
    m_items.clear();
    m_kinds.clear();
    m_args.clear();

    if (selector == Specs::PROCEDURE_DEF) {
        m_items = {makeLabel(tr("define")), m_block->declarationBlock()};
        m_kinds = QStringList{s_label, s_declaration};
    } else if (selector == Specs::GET_VAR || selector == Specs::GET_LIST) {
        m_items = {makeLabel(part)};
        m_kinds = QStringList{s_label};
    } else {
        if (m_block->m_shape) {
            static const QStringList s_loops = {QStringLiteral("doForever"), QStringLiteral("doForeverIf"),
                                                QStringLiteral("doRepeat"), QStringLiteral("doUntil")};
            m_block->m_shape->m_loopArrow = s_loops.contains(m_block->m_op);
        }
        addLabelsAndArgs(part, selector, outlineColor());
    }

    for (QGraphicsItem* item : qAsConst(m_items))
        adopt(item);
    if (!defaultArgs.isEmpty())
        setDefaultArgs(defaultArgs);
}

void ArgGroup::setItems(const QList<QGraphicsItem*>& items, const QStringList& kinds)
{
    for (QGraphicsItem* item : qAsConst(m_items)) {
        item->setParentItem(nullptr);
        delete item;
    }
    m_items = items;
    m_kinds = kinds;
    m_args.clear();
    for (QGraphicsItem* item : qAsConst(m_items))
        adopt(item);
}

void ArgGroup::addLabelsAndArgs(QString part, QString selector, int color)
{
    m_items = createLabelsAndArgs(part, color);
    collectArgs();
    for (int i = 0; i < m_args.size(); ++i) {
        BlockArg* slot = asBlockArg(m_args.at(i));
        if (!slot || !slot->isEditable())
            continue;
        if (BlockArgLimiter* limiter = BlockArgLimiter::create(selector, i))
            slot->m_limiter = limiter;
    }
}

QList<QGraphicsItem*> ArgGroup::createLabelsAndArgs(QString part, int color)
{
    m_kinds.clear();
    QList<QGraphicsItem*> items;
    if (part.isEmpty())
        return items;
    const QStringList tokens = part.split(QLatin1Char(' '));
    for (const QString& token : tokens) {
        if (token == QLatin1String("%x")) {
            m_block->m_isExtendable = true;
            continue;
        }
        items.append(argOrLabelFor(token, color));
        m_kinds.append(tokenKind(token));
    }
    return items;
}

QGraphicsItem* ArgGroup::argOrLabelFor(QString token, int color)
{
    if (isSlotToken(token)) {
        // Menu names follow the third character, whatever it is; "%m" alone keeps itself.
        const QString menuName = token.right(token.size() - 3);
        switch (token.at(1).toLatin1()) {
        case 'b': return new BlockArg(QStringLiteral("b"), color, false, QString(), nullptr);
        case 'c': return new BlockArg(QStringLiteral("c"), color, false, QString(), nullptr);
        case 'd': return new BlockArg(QStringLiteral("d"), color, true, menuName, nullptr);
        case 'l': return new BlockArg(QStringLiteral("l"), color, false, menuName, nullptr);
        case 'm': return new BlockArg(QStringLiteral("m"), color, false, menuName, nullptr);
        case 'n': return new BlockArg(QStringLiteral("n"), color, true, QString(), nullptr);
        case 's': return new BlockArg(QStringLiteral("s"), color, true, QString(), nullptr);
        default: break;
        }
    }
    if (token.startsWith(QLatin1Char('@'))) {
        if (QPixmap* icon = Specs::IconNamed(iconName(token)))
            return new QGraphicsImage(icon, nullptr);
    }
    return makeLabel(token);
}

QGraphicsLabel* ArgGroup::makeLabel(QString text)
{
    auto* label = new QGraphicsLabel(nullptr);
    label->setFlag(QGraphicsItem::ItemIsSelectable, false);
    label->setFlag(QGraphicsItem::ItemIsMovable, false);
    // The font first: the text is then measured once, in its own font.
    label->setFont(CSS::font());
    label->setText(text);
    label->setTextColor(Qt::white);
    return label;
}

void ArgGroup::collectArgs()
{
    // Every change and every layout asks again: the list is rewritten in place, not made anew.
    int count = 0;
    for (QGraphicsItem* item : qAsConst(m_items)) {
        if (!asBlock(item) && !asBlockArg(item))
            continue;
        if (count < m_args.size()) {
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
    const QList<int> oldIdx = getArgsIndex(m_items);
    const int newArgs = static_cast<int>(std::count_if(tokens.cbegin(), tokens.cend(), isSlotToken));
    if (newArgs != oldIdx.size())
        return;

    // The row is rebuilt in the new order from its own items: arguments keep their values, limits,
    // undo history and reporters; labels take their new texts; icons stay where the picture is
    // the same. Only what is left over is deleted, and only what is missing is made.
    QList<QGraphicsItem*> args;
    QList<QGraphicsLabel*> labels;
    QList<QGraphicsImage*> icons;
    for (int i = 0; i < m_items.size(); ++i) {
        QGraphicsItem* item = m_items.at(i);
        if (oldIdx.contains(i))
            args.append(item);
        else if (auto* label = dynamic_cast<QGraphicsLabel*>(item))
            labels.append(label);
        else if (auto* icon = dynamic_cast<QGraphicsImage*>(item))
            icons.append(icon);
        else
            delete item;
    }
    QList<QGraphicsItem*> items;
    QStringList kinds;
    int nextArg = 0;
    for (const QString& token : qAsConst(tokens)) {
        const QString kind = tokenKind(token);
        kinds.append(kind);
        if (isSlotToken(token)) {
            items.append(args.at(nextArg++));
        } else if (kind == s_icon) {
            const qint64 picture = Specs::IconNamed(iconName(token))->cacheKey();
            const auto same = std::find_if(icons.begin(), icons.end(),
                                           [picture](QGraphicsImage* icon) { return icon->pixmap().cacheKey() == picture; });
            if (same != icons.end()) {
                items.append(*same);
                icons.erase(same);
            } else {
                items.append(argOrLabelFor(token, spec.color));
            }
        } else if (!labels.isEmpty()) {
            QGraphicsLabel* label = labels.takeFirst();
            if (label->text() != token)
                label->setText(token);
            items.append(label);
        } else {
            items.append(makeLabel(token));
        }
    }
    for (QGraphicsItem* item : qAsConst(labels))
        delete item;
    for (QGraphicsItem* item : qAsConst(icons))
        delete item;
    m_items = items;
    m_kinds = kinds;
    // A row held for redo keeps its items out of the block until it is inserted again.
    if (m_block->m_labelGroup == this || m_block->m_argGroups.contains(this)) {
        for (QGraphicsItem* item : qAsConst(m_items))
            adopt(item);
    }
    collectArgs();
}

QList<int> ArgGroup::getArgsIndex(QList<QGraphicsItem*>& items)
{
    QList<int> positions;
    for (int i = 0; i < items.size(); ++i) {
        if (asBlock(items.at(i)) || asBlockArg(items.at(i)))
            positions.append(i);
    }
    return positions;
}

QString ArgGroup::argType(QGraphicsItem* item)
{
    const int position = m_items.indexOf(item);
    return position < 0 ? QString() : m_kinds.value(position);
}

BlockArg* ArgGroup::blockArg(int index)
{
    return asBlockArg(m_args.value(index));
}

void ArgGroup::setArg(int index, Block* reporter)
{
    collectArgs();
    if (index < 0 || index >= m_args.size() || !reporter)
        return;
    QGraphicsItem* displaced = m_args.at(index);
    m_items[m_items.indexOf(displaced)] = reporter;
    m_args[index] = reporter;
    displaced->setParentItem(nullptr);
    // A slot that a reporter replaces here was never shown or edited: nothing refers to it.
    if (asBlockArg(displaced))
        delete displaced;
    adopt(reporter);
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
    if (slot->m_type == ArgMenu && Speaker::isLinkageMenu(slot->m_menuName))
        linkageMenuHandle(slot);
}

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
    const int d = m_items.indexOf(reporter);
    if (d < 0)
        return;
    collectArgs();
    const int g = m_args.indexOf(reporter);

    QGraphicsItem* slot = m_setAside.value(g, nullptr);
    if (!slot) {
        slot = argOrLabelFor(m_kinds.value(d), outlineColor());
        // A fresh slot checks its input like the one it stands for.
        BlockArg* fresh = asBlockArg(slot);
        if (fresh && fresh->isEditable()) {
            if (BlockArgLimiter* limiter = BlockArgLimiter::create(m_block->m_op, g))
                fresh->m_limiter = limiter;
        }
    }
    m_items[d] = slot;
    adopt(slot);
}

void ArgGroup::replaceArgWithBlockBegin(QGraphicsItem* item, Block* reporter, ScriptCanvas*)
{
    const int d = m_items.indexOf(item);
    if (d < 0)
        return;
    collectArgs();
    item->setParentItem(nullptr);
    m_items[d] = reporter;
    adopt(reporter);
}

void ArgGroup::replaceArgWithBlockEnd(QGraphicsItem* item, ScriptCanvas* pane, int index)
{
    if (!item)
        return;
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
        QGraphicsItem* earlier = m_setAside.value(index, nullptr);
        if (earlier && earlier != slot && !m_items.contains(earlier))
            delete earlier;
        m_setAside.insert(index, slot);
        if (slot->scene())
            slot->scene()->removeItem(slot);
    }
}

Block* ArgGroup::owningBlock()
{
    Block* block = m_block;
    while (block->m_isReporter) {
        Block* parent = asBlock(block->parentItem());
        if (!parent)
            break;
        block = parent;
    }
    return block;
}

void ArgGroup::removeArgs()
{
    for (QGraphicsItem* item : qAsConst(m_items)) {
        if (item->scene())
            item->scene()->removeItem(item);
        // Outside a scene the items would otherwise stay inside the block.
        if (item->parentItem())
            item->setParentItem(nullptr);
    }
}

void ArgGroup::appendArgs()
{
    for (QGraphicsItem* item : qAsConst(m_items))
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

void ArgGroup::allBlocksDo(const std::function<void(Block*)>& function)
{
    collectArgs();
    for (QGraphicsItem* item : qAsConst(m_args)) {
        if (Block* reporter = asBlock(item))
            reporter->allBlocksDo(function);
    }
}

void ArgGroup::setPos(QPointF pos)
{
    m_x = pos.x();
    m_y = pos.y();
}

int ArgGroup::width()
{
    if (m_items.isEmpty())
        return 0;
    QGraphicsItem* last = m_items.last();
    return static_cast<int>(last->x() - m_x + last->boundingRect().width());
}

int ArgGroup::height()
{
    int height = 0;
    for (QGraphicsItem* item : qAsConst(m_items))
        height = qMax(height, static_cast<int>(item->boundingRect().height()));
    return height;
}

void ArgGroup::fixArgLayout()
{
    placeItems(measureItems());
}

QVector<BlockLayout::Item> ArgGroup::measureItems()
{
    QVector<BlockLayout::Item> measures;
    measures.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        const QRectF bounds = m_items.at(i)->boundingRect();
        measures.append({m_kinds.value(i), bounds.width(), bounds.height()});
    }
    return measures;
}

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
        m_items.at(i)->setPos(row.positions.at(i));
    collectArgs();
}

int ArgGroup::indentAjustmentFor(QGraphicsItem* item)
{
    QString letter;
    if (Block* reporter = asBlock(item))
        letter = reporter->m_type;
    else if (BlockArg* slot = asBlockArg(item))
        letter = BlockArg::typeToString(slot->m_type);
    return BlockLayout::firstItemAdjustment(m_block->m_type, letter);
}

int ArgGroup::outlineColor() const
{
    return m_block->m_shape ? static_cast<int>(m_block->m_shape->m_color.rgb() & 0xFFFFFF) : -1;
}

bool ArgGroup::drawnByBlock(QGraphicsItem* item)
{
    // In a row only labels are simple text items and only icons are pixmap items.
    const int type = item->type();
    return type == QGraphicsSimpleTextItem::Type || type == QGraphicsPixmapItem::Type;
}

void ArgGroup::paintDrawnItems(QPainter* painter, const QPointF& offset, QWidget* widget) const
{
    const QTransform base = painter->worldTransform();
    QStyleOptionGraphicsItem option;
    painter->save();
    for (QGraphicsItem* item : m_items) {
        if (!drawnByBlock(item) || !item->isVisible())
            continue;
        const QPointF at = offset + item->pos();
        painter->setWorldTransform(QTransform::fromTranslate(at.x(), at.y()) * base);
        option.exposedRect = item->boundingRect();
        item->paint(painter, &option, widget);
    }
    painter->restore();
}

void ArgGroup::adopt(QGraphicsItem* item)
{
    QGraphicsItem* parent = drawnByBlock(item) ? nullptr : m_block;
    if (item->parentItem() != parent)
        item->setParentItem(parent);
}
