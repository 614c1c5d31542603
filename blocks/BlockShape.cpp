/*
 * Paints an outline in layers: the shadow if one is cast, the filled path over it, and on top what
 * the parent block or slot shows. Hit area and drawing use the same outline path, so a click lands
 * on what is seen.
 */
#include "blocks/BlockShape.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShadow.h"

#include <QPainter>

BlockShape::BlockShape(SHAPE_TYPE type, int color)
    : BaseShape(type, color)
{
}

QRectF BlockShape::boundingRect() const
{
    return outlineRect().adjusted(-1, -1, 1, 1);
}

QPainterPath BlockShape::shape() const
{
    return outlinePath();
}

void BlockShape::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (castsShadow())
        BlockShadow::paint(painter, *this);
    paintOutline(painter);
    // The parent's origin lies at -pos() in this item's coordinates, so that is the offset its
    // drawing needs here.
    if (Block* block = asBlock(parentItem()))
        block->paintRowPictures(painter, -pos());
    else if (const BlockArg* slot = asBlockArg(parentItem())) {
        slot->paintMenuArrow(painter, -pos());
        slot->paintText(painter, -pos());
    }
}

void BlockShape::paintOutline(QPainter* painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawPath(outlinePath());
    painter->restore();
}
