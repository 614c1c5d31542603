#pragma once

#include "blocks/BaseShape.h"

// The drawn outline of a block or argument slot, filled with the shape's gradient brush and
// stroked with its pen, over its drop shadow; its extent carries a 1-unit margin on every side
// (the shadow reaches beyond it: views that show outlines repaint whole). The outline of a block
// also draws the labels and icons of the block's rows, which lie on it; that of a slot draws the
// slot's menu arrow and the text the slot shows without a field.
class BlockShape : public BaseShape
{
public:
    BlockShape(SHAPE_TYPE type, int color);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void paintOutline(QPainter* painter) override;
};
