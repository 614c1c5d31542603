/*
 * Finds an item's canvas among the views of its scene; an item that is in no scene gets null.
 */
#include "blocks/ScriptCanvas.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

ScriptCanvas* ScriptCanvas::of(const QGraphicsItem* item)
{
    if (!item || !item->scene())
        return nullptr;
    const QList<QGraphicsView*> views = item->scene()->views();
    for (QGraphicsView* view : views) {
        if (auto* canvas = qobject_cast<ScriptCanvas*>(view))
            return canvas;
    }
    return nullptr;
}
