/*
 * Paints an item from the path it inherits, so appending to that path changes what is drawn, and
 * adds two functions that append a sign.
 */
#include "scene/QGraphicsShape.h"

#include <QPainter>

QGraphicsShape::QGraphicsShape(QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_pen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
{
}

void QGraphicsShape::setColor(QColor color)
{
    m_color = color;
    // Changes the colour only; a default-made brush has no pattern and fills nothing until m_brush
    // is given a style.
    m_brush.setColor(color);
}

QRectF QGraphicsShape::boundingRect() const
{
    // Qualified because an unqualified call would be this override again.
    return QPainterPath::boundingRect();
}

void QGraphicsShape::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawPath(*this);
}

namespace {
QPen signPen()
{
    return QPen(QBrush(QColor(255, 255, 255, 255)), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

void drawPlusSign(QGraphicsShape& shape)
{
    shape.m_pen = signPen();
    // Two strokes, each 10 long, that cross at (7, 7).
    shape.moveTo(7, 2);
    shape.lineTo(7, 12);
    shape.moveTo(2, 7);
    shape.lineTo(12, 7);
}

void drawMinusSign(QGraphicsShape& shape)
{
    shape.m_pen = signPen();
    shape.moveTo(2, 7);
    shape.lineTo(12, 7);
}
