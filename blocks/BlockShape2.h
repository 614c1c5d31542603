#pragma once

#include "blocks/BaseShape.h"

class QPainter;

// The flat outline of menu slots: a rounded rectangle painted directly, without margin around
// its extent and without shadow. Only type 1 is painted. It draws its slot's menu arrow and the
// text the slot shows without a field.
class BlockShape2 : public BaseShape
{
public:
    BlockShape2(SHAPE_TYPE type, int color);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void paintOutline(QPainter* painter) override;

    using BaseShape::drawFunction;
    void drawFunction(SHAPE_TYPE type, QPainter* painter);

protected:
    using BaseShape::drawRectShape;
    void drawRectShape(QPainter* painter);
};
