#include "blocks/BlockShape.h"

#include <QPainter>

BlockShape::BlockShape(SHAPE_TYPE type, int color)
    : BaseShape(type, color)
{
}

QRectF BlockShape::boundingRect() const
{
    return shape().boundingRect().adjusted(-1, -1, 1, 1);
}

QPainterPath BlockShape::shape() const
{
    QPainterPath path;
    drawFunction(m_shapeType, path);
    return path;
}

void BlockShape::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawPath(shape());
    painter->restore();
}
