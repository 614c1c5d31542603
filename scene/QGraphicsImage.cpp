/*
 * Builds the picture item, with an empty pixmap for a null pointer.
 */
#include "scene/QGraphicsImage.h"

QGraphicsImage::QGraphicsImage(QPixmap* pixmap, QGraphicsItem* parent)
    : QObject(nullptr)
    , QGraphicsPixmapItem(pixmap ? *pixmap : QPixmap(), parent)
{
}
