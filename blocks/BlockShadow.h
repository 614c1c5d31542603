#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>

class BaseShape;
class QImage;
class QPainter;
class QTransform;

// The drop shadow that block and slot outlines cast. It looks as Qt's drop shadow with the same
// offset, radius and colour (drawn in device pixels, blurred the same way), but the blurred
// picture is made once per outline geometry and zoom and shared by all outlines alike, where Qt's
// effect renders the item off-screen and blurs it at every paint. The outline draws it in its own
// paint, under itself: an effect object per outline (two QObjects with Qt's effect source) would
// cost more memory than the outline.
class BlockShadow
{
public:
    static QPointF offset() { return {2, 2}; }
    static qreal blurRadius() { return 4; }
    static QColor color() { return {0, 0, 0, 100}; }

    // Draws the outline's shadow with the painter as the outline's paint() is given it.
    static void paint(QPainter* painter, BaseShape& shape);

private:
    // The extent grown by the offset and the blur, as Qt's drop shadow grows it.
    static QRectF grown(const QRectF& rect);
    static QImage blurred(BaseShape& shape, const QRect& area, const QTransform& world);
};
