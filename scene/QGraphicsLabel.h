#pragma once

#include "scene/TextLayoutCache.h"

#include <QColor>
#include <QFont>
#include <QGraphicsSimpleTextItem>

// A one-line text item whose text colour is its fill; glyphs are never outlined.
//
// Its text and font are kept here and measured and drawn from the shared text layouts, where the
// simple text item would shape its text again on every change and every paint. Use the label
// through this class: the simple text item's own text and font setters, called on a base pointer,
// would not reach the label.
class QGraphicsLabel : public QGraphicsSimpleTextItem
{
public:
    explicit QGraphicsLabel(QGraphicsItem* parent = nullptr);

    void setTextColor(QColor color);

    void setText(const QString& text);
    QString text() const;
    void setFont(const QFont& font);
    QFont font() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void layOut(const QString& text);

    QFont m_font;
    // Null while the text is empty.
    TextLayoutCache::Handle m_layout;
};
