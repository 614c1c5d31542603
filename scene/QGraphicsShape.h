#pragma once

#include <QBrush>
#include <QColor>
#include <QGraphicsItem>
#include <QPainterPath>
#include <QPen>

// An item that is its own painter path, painted with its pen and brush.
class QGraphicsShape : public QGraphicsItem, public QPainterPath
{
public:
    explicit QGraphicsShape(QGraphicsItem* parent = nullptr);

    void setColor(QColor color);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QColor m_color;
    QBrush m_brush;
    QPen m_pen;
};

// The signs of an IconButton, appended to the shape's path with a white 3-pixel pen.
void drawPlusSign(QGraphicsShape& shape);
void drawMinusSign(QGraphicsShape& shape);
