#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <initializer_list>

// Shared palette and shapes of the artwork: flat, rounded, light.
namespace art {

const QColor kBlue(37, 189, 252);
const QColor kDarkBlue(22, 120, 190);
const QColor kInk(67, 67, 67);
const QColor kLine(214, 220, 228);
const QColor kPanel(246, 248, 251);

inline void roundedPanel(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& border)
{
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

inline void verticalGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, qreal radius = 0)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    if (radius > 0)
        p.drawRoundedRect(r, radius, radius);
    else
        p.drawRect(r);
}

// A button face with fully rounded ends, lit from above.
inline void pillButton(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, const QColor& border,
                       qreal borderWidth)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(border, borderWidth));
    p.setBrush(g);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// A path through the points; closed back to the first one when asked.
inline QPainterPath polyline(std::initializer_list<QPointF> points, bool closed)
{
    QPainterPath path;
    for (const QPointF& point : points) {
        if (path.elementCount() == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    if (closed)
        path.closeSubpath();
    return path;
}

} // namespace art
