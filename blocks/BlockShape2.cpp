/*
 * Paints a slot's outline straight from its colours and size, then lets the parent slot add its
 * arrow and text on top. The way leads from paint() through paintOutline() and drawFunction() to
 * the one shape that gets drawn.
 */
#include "blocks/BlockShape2.h"

#include "blocks/ArgGroup.h"
#include "blocks/BlockArg.h"

#include <QPainter>

BlockShape2::BlockShape2(SHAPE_TYPE type, int color)
    : BaseShape(type, color, false)
{
}

QRectF BlockShape2::boundingRect() const
{
    return outlineRect();
}

QPainterPath BlockShape2::shape() const
{
    return outlinePath();
}

void BlockShape2::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // paintOutline() leaves its pen, brush and hints set on the painter; restoring them keeps them
    // from the slot's own drawing below.
    painter->save();
    paintOutline(painter);
    painter->restore();
    if (const BlockArg* slot = asBlockArg(parentItem())) {
        slot->paintMenuArrow(painter, -pos());
        slot->paintText(painter, -pos());
    }
}

void BlockShape2::paintOutline(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    drawFunction(m_shapeType, painter);
}

void BlockShape2::drawFunction(SHAPE_TYPE type, QPainter* painter)
{
    if (type == RectShape)
        drawRectShape(painter);
}

void BlockShape2::drawRectShape(QPainter* painter)
{
    // Pen and brush are made from the colours at paint time; m_pen and m_brush are not used.
    painter->setPen(outlinePen(m_lineColor));
    painter->setBrush(gradientBrush(m_color));
    // The corner radii are absolute, so they stay 3 units however wide the slot grows.
    painter->drawRoundedRect(QRectF(0, 0, m_width, m_topHeight), 3, 3, Qt::AbsoluteSize);
}
