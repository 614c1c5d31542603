#pragma once

#include <QGraphicsPixmapItem>
#include <QObject>

// A picture item that is also a QObject; shows a copy of the given pixmap.
class QGraphicsImage : public QObject, public QGraphicsPixmapItem
{
    Q_OBJECT
public:
    QGraphicsImage(QPixmap* pixmap, QGraphicsItem* parent);
};
