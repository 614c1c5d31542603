#pragma once

#include <QGraphicsDropShadowEffect>

class BaseShape;

// The drop shadow of a block or slot outline. It looks as Qt's drop shadow with the same offset,
// radius and colour (drawn in device pixels, blurred the same way), but the blurred picture is
// made once per outline geometry and zoom and shared by all outlines alike, where Qt's effect
// renders the item off-screen and blurs it at every paint.
class BlockShadow : public QGraphicsDropShadowEffect
{
    Q_OBJECT
public:
    explicit BlockShadow(BaseShape* shape);

protected:
    void draw(QPainter* painter) override;

private:
    QImage blurredShadow(const QRect& area, const QTransform& world) const;

    BaseShape* m_shape;
};
