#pragma once

#include "scene/TextLayoutCache.h"

#include <QPointF>
#include <QRectF>
#include <QString>

class QGraphicsItem;
class QPainter;
class QPixmap;
class QTransform;

// One part of a block's row, in spec order: a label or an icon, which is a record that the block
// draws over its outline, or an item of its own (a slot, a reporter, the declaration block). A
// block has thousands of labels and icons between its rows; as items each would carry an item's
// private data, its pens and its own copy of the font, where the record keeps only the shared
// layout of its text (font included) or the shared picture, and its place in the block.
class RowPart
{
public:
    // White text in the interface font.
    static RowPart label(const QString& p_Text);
    // Shows the picture, which must outlive the part (the icons of the block tables do).
    static RowPart icon(const QPixmap* p_Picture);
    explicit RowPart(QGraphicsItem* p_Item);

    // The slot, reporter or declaration block; null for a label or an icon.
    QGraphicsItem* item() const { return m_item; }
    // A label or an icon, which the block draws.
    bool isDrawn() const { return m_kind != Item; }
    bool isLabel() const { return m_kind == Label; }
    bool isIcon() const { return m_kind == Icon; }

    // A label's text; empty for the others.
    QString text() const;
    void setText(const QString& p_Text);
    // An icon's picture; null for the others.
    const QPixmap* picture() const { return m_picture; }

    // In the block's coordinates, as an item's position and bounding rectangle read.
    QPointF pos() const;
    qreal x() const { return pos().x(); }
    void setPos(const QPointF& p_Pos);
    void setX(qreal p_X);
    QRectF boundingRect() const;

    // Draws a label or an icon as its item would be drawn: the painter's world transform becomes
    // the base moved to the part's position. The offset takes the block's coordinates to the
    // base's.
    void paint(QPainter* p_Painter, const QPointF& p_Offset, const QTransform& p_Base) const;

private:
    enum Kind : quint8 { Item, Label, Icon };
    RowPart() = default;

    QGraphicsItem* m_item = nullptr;
    // A label's layout; null while its text is empty.
    TextLayoutCache::Handle m_layout;
    const QPixmap* m_picture = nullptr;
    QPointF m_pos;
    Kind m_kind = Item;
};
