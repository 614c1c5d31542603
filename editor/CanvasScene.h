#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QTransform>

class QGraphicsView;

// The scene of a script canvas, kept without an index. A scene without an index finds the items
// under the pointer by testing every item it holds, on every move, press and release. This one finds them itself: it
// skips each child of a top-level item (a stack under the canvas's root) whose whole subtree
// misses the point, by the bounds Qt keeps of every item's children, and walks the rest as the
// scene's own lookup does. Hover moves, presses, releases and double-clicks are delivered from
// that lookup the way QGraphicsScene delivers them; an event goes through QGraphicsScene's own
// handling where the shortcut could differ: items under the pointer that take hover events (or
// a hover still open on one), panels, graphics widgets, items that ignore transformations, views
// that rotate or shear, and events that come from no view.
class CanvasScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit CanvasScene(QObject* parent = nullptr);

    // An item that takes hover events only so that the view leaves the lookup to the scene (the
    // canvas's root): its hover events do nothing, so it never needs QGraphicsScene's delivery.
    void setInertHoverItem(QGraphicsItem* item);

    // The items under the scene rectangle, topmost first: what items(rect, Qt::IntersectsItemShape,
    // Qt::DescendingOrder) gives.
    QList<QGraphicsItem*> itemsAt(const QRectF& rect) const;
    // The items under a pixel of the view's viewport, topmost first: what view->items(pixel)
    // gives. Empty for a view that rotates or shears.
    QList<QGraphicsItem*> itemsAt(const QGraphicsView* view, QPoint pixel) const;

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct ButtonDown
    {
        QPointF itemPos;
        QPointF scenePos;
        QPoint screenPos;
    };

    // The items under the event's pixel; false where QGraphicsScene's own handling must take it.
    bool lookUp(const QGraphicsSceneMouseEvent* event, QList<QGraphicsItem*>* under) const;
    bool takesHover(const QList<QGraphicsItem*>& under) const;
    bool needsSceneDelivery(const QList<QGraphicsItem*>& under) const;
    // The top-level items, in the order the scene stacks them.
    QList<QGraphicsItem*> topLevelItems() const;
    void collect(QGraphicsItem* item, QRectF rect, int depth, qreal parentOpacity, QList<QGraphicsItem*>* out) const;

    void pressOrDoubleClick(QGraphicsSceneMouseEvent* event);
    // QGraphicsScene's delivery of a press or double-click to the items under it.
    void offer(QGraphicsSceneMouseEvent* event, const QList<QGraphicsItem*>& under);
    void sendToGrabber(QGraphicsItem* item, QGraphicsSceneMouseEvent* event);
    void noteSceneDelivery(bool lookedUp, const QList<QGraphicsItem*>& under);
    bool ownGrab() const;

    QGraphicsItem* m_pInertHoverItem = nullptr;
    // Whether the last hover that QGraphicsScene delivered left an item hovered.
    bool m_hoverOpen = false;
    // The item that took the mouse through this scene's press, until the last button is up; and
    // the one that took the last press, whichever way (compared only, never followed).
    QGraphicsItem* m_pGrabber = nullptr;
    QGraphicsItem* m_pLastGrabber = nullptr;
    QHash<int, ButtonDown> m_buttonsDown;
    // The scene's item list when the top-level items were last picked from it: Qt hands out the
    // same shared list until an item joins or leaves the scene.
    mutable QList<QGraphicsItem*> m_itemsSeen;
    mutable QList<QGraphicsItem*> m_topLevel;
};
