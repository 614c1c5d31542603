#include "scene/QGraphicsLabel.h"

#include <QBrush>
#include <QHash>
#include <QPainter>
#include <QPen>

namespace {

// Labels of a colour share one brush.
QBrush solidBrush(const QColor& color)
{
    static QHash<QRgb, QBrush> s_brushes;
    const auto known = s_brushes.constFind(color.rgba());
    if (known != s_brushes.constEnd())
        return known.value();
    const QBrush brush(color, Qt::SolidPattern);
    s_brushes.insert(color.rgba(), brush);
    return brush;
}

// One empty pen for all labels. It differs from the simple text item's own empty pen in its
// width only, so that setting it replaces the pen each item makes for itself.
const QPen& sharedNoPen()
{
    static const QPen s_pen = [] {
        QPen pen(Qt::NoPen);
        pen.setWidthF(0);
        return pen;
    }();
    return s_pen;
}

} // namespace

QGraphicsLabel::QGraphicsLabel(QGraphicsItem* parent)
    : QGraphicsSimpleTextItem(parent)
{
    setPen(sharedNoPen());
}

void QGraphicsLabel::setTextColor(QColor color)
{
    setPen(sharedNoPen());
    setBrush(solidBrush(color));
}

void QGraphicsLabel::setText(const QString& text)
{
    if (text == this->text())
        return;
    layOut(text);
}

QString QGraphicsLabel::text() const
{
    return m_layout ? m_layout->text : QString();
}

void QGraphicsLabel::setFont(const QFont& font)
{
    m_font = font;
    layOut(text());
}

QFont QGraphicsLabel::font() const
{
    return m_font;
}

void QGraphicsLabel::layOut(const QString& text)
{
    TextLayoutCache::Handle layout = text.isEmpty() ? nullptr : TextLayoutCache::layout(text, m_font, TextLayoutCache::Lines);
    if ((layout ? layout->rect : QRectF()) != boundingRect())
        prepareGeometryChange();
    m_layout = std::move(layout);
    update();
}

QRectF QGraphicsLabel::boundingRect() const
{
    return m_layout ? m_layout->rect : QRectF();
}

QPainterPath QGraphicsLabel::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool QGraphicsLabel::contains(const QPointF& point) const
{
    return boundingRect().contains(point);
}

void QGraphicsLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_layout)
        return;
    painter->setFont(m_font);
    QPen textPen;
    textPen.setBrush(brush());
    painter->setPen(textPen);
    if (pen().style() == Qt::NoPen && brush().style() == Qt::SolidPattern) {
        m_layout->layout.draw(painter, QPointF(0, 0));
        return;
    }
    // An outlined or patterned text is drawn as the simple text item draws it.
    QTextLayout layout(TextLayoutCache::linesText(m_layout->text), m_font);
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = layout.text().length();
    range.format.setTextOutline(pen());
    layout.setFormats({range});
    layout.setCacheEnabled(true);
    TextLayoutCache::layOutLines(layout, m_layout->text);
    layout.draw(painter, QPointF(0, 0));
}
