#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>

class BaseShape;

// The drop shadow of a block or slot outline. It looks as Qt's drop shadow with the same offset,
// radius and colour (drawn in device pixels, blurred the same way), but the blurred picture is
// made once per outline geometry and zoom and shared by all outlines alike, where Qt's effect
// renders the item off-screen and blurs it at every paint. Being a plain effect, it carries no
// pixmap filter of its own: every outline of a block and of most slots has one.
class BlockShadow : public QGraphicsEffect
{
    Q_OBJECT
public:
    // Owned by the outline it is set on (QGraphicsItem::setGraphicsEffect).
    explicit BlockShadow(BaseShape* shape);

    QPointF offset() const { return m_offset; }
    void setOffset(qreal dx, qreal dy);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The outline's extent grown by the offset and the blur, as Qt's drop shadow grows it.
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QImage blurredShadow(const QRect& area, const QTransform& world) const;

    BaseShape* m_shape;
    QPointF m_offset{8, 8};
    qreal m_blurRadius = 1;
    QColor m_color{63, 63, 63, 180};
};
