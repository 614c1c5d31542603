#pragma once

#include "scene/QGraphicsShape.h"

#include <QObject>

// The 14 x 14 plus or minus button of extendable blocks; a release emits buttonClicked.
class IconButton : public QObject, public QGraphicsShape
{
    Q_OBJECT
public:
    IconButton(QGraphicsItem* parent, bool plus);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void buttonClicked(IconButton* p_pSender);

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};
