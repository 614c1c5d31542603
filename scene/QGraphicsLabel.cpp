#include "scene/QGraphicsLabel.h"

#include <QBrush>
#include <QPen>

QGraphicsLabel::QGraphicsLabel(QGraphicsItem* parent)
    : QGraphicsSimpleTextItem(parent)
{
}

void QGraphicsLabel::setTextColor(QColor color)
{
    setPen(Qt::NoPen);
    setBrush(QBrush(color, Qt::SolidPattern));
}
