#pragma once

#include <QColor>
#include <QGraphicsSimpleTextItem>

// A one-line text item whose text colour is its fill; glyphs are never outlined.
class QGraphicsLabel : public QGraphicsSimpleTextItem
{
public:
    explicit QGraphicsLabel(QGraphicsItem* parent = nullptr);

    void setTextColor(QColor color);
};
