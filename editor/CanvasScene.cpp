#include "editor/CanvasScene.h"

#include <QGraphicsItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainterPath>

#include <algorithm>

namespace {

// A line has no width or no height; the scene gives it a hair's breadth before testing it.
void adjustRect(QRectF* rect)
{
    if (!rect->width())
        rect->adjust(qreal(-0.00001), 0, qreal(0.00001), 0);
    if (!rect->height())
        rect->adjust(0, qreal(-0.00001), 0, qreal(0.00001));
}

bool isOpacityNull(qreal opacity)
{
    return opacity < qreal(0.001);
}

qreal combinedOpacity(const QGraphicsItem* item, qreal parentOpacity)
{
    const QGraphicsItem* parent = item->parentItem();
    if (parent && !(item->flags() & QGraphicsItem::ItemIgnoresParentOpacity)
        && !(parent->flags() & QGraphicsItem::ItemDoesntPropagateOpacityToChildren))
        return parentOpacity * item->opacity();
    return item->opacity();
}

bool childrenCombineOpacity(const QGraphicsItem* item, const QList<QGraphicsItem*>& children)
{
    if (children.isEmpty())
        return true;
    if (item->flags() & QGraphicsItem::ItemDoesntPropagateOpacityToChildren)
        return false;
    return std::none_of(children.begin(), children.end(), [](const QGraphicsItem* child) {
        return child->flags() & QGraphicsItem::ItemIgnoresParentOpacity;
    });
}

// The scene's own test of an item against a rectangle: its bounds, then its shape.
bool meets(const QGraphicsItem* item, const QRectF& rect)
{
    QRectF bounds = item->boundingRect();
    adjustRect(&bounds);
    const QTransform transform = item->sceneTransform();
    const bool translateOnly = transform.type() <= QTransform::TxTranslate;
    const QRectF sceneBounds =
        translateOnly ? bounds.translated(transform.dx(), transform.dy()) : transform.mapRect(bounds);
    if (!rect.intersects(sceneBounds))
        return false;
    QPainterPath path;
    path.addRect(rect);
    path = translateOnly ? path.translated(-transform.dx(), -transform.dy()) : transform.inverted().map(path);
    return item->collidesWithPath(path, Qt::IntersectsItemShape);
}

// Whether anything of the item's subtree may meet the rectangle. Qt keeps the bounds of an item's
// children until one of them moves or changes its geometry.
bool subtreeMayMeet(const QGraphicsItem* item, const QRectF& rect)
{
    const QRectF local = item->boundingRect() | item->childrenBoundingRect();
    return rect.intersects(item->sceneTransform().mapRect(local).adjusted(-1, -1, 1, 1));
}

bool stacksBehindParent(const QGraphicsItem* item)
{
    return item->flags() & QGraphicsItem::ItemStacksBehindParent;
}

} // namespace

CanvasScene::CanvasScene(QObject* parent)
    : QGraphicsScene(parent)
{
    // Blocks change size and place all the time (drags, edits, language switches): a tree index
    // would take every changed item out and put it back, one by one, at a cost that grows with
    // the canvas. Without one, items() also hands out the scene's own list without copying it,
    // which the lookup relies on.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

void CanvasScene::setInertHoverItem(QGraphicsItem* item)
{
    m_pInertHoverItem = item;
}

QList<QGraphicsItem*> CanvasScene::itemsAt(const QRectF& rect) const
{
    QList<QGraphicsItem*> found;
    for (QGraphicsItem* item : topLevelItems())
        collect(item, rect, 0, 1.0, &found);
    std::reverse(found.begin(), found.end());
    return found;
}

QList<QGraphicsItem*> CanvasScene::itemsAt(const QGraphicsView* view, QPoint pixel) const
{
    const QTransform transform = view->viewportTransform();
    if (transform.type() > QTransform::TxScale)
        return {};
    return itemsAt(transform.inverted().mapRect(QRectF(pixel, QSizeF(1, 1))));
}

QList<QGraphicsItem*> CanvasScene::topLevelItems() const
{
    const QList<QGraphicsItem*> all = items();
    if (all.size() != m_itemsSeen.size() || all.constBegin() != m_itemsSeen.constBegin()) {
        m_itemsSeen = all;
        m_topLevel.clear();
        for (QGraphicsItem* item : all) {
            if (!item->parentItem())
                m_topLevel.append(item);
        }
    }
    // The list holds the items in the order they joined the scene; one may have got a parent
    // since.
    QList<QGraphicsItem*> tops;
    for (QGraphicsItem* item : qAsConst(m_topLevel)) {
        if (!item->parentItem())
            tops.append(item);
    }
    std::stable_sort(tops.begin(), tops.end(), [](const QGraphicsItem* a, const QGraphicsItem* b) {
        if (stacksBehindParent(a) != stacksBehindParent(b))
            return stacksBehindParent(a);
        return a->zValue() < b->zValue();
    });
    return tops;
}

// The scene's own walk, bottom item first, with one shortcut: a top-level item's child (a stack
// under the root) whose subtree misses the rectangle is skipped whole. Deeper down the walk does
// not ask for the children's bounds, which a change in a long stack would make Qt recompute for
// every block of it.
void CanvasScene::collect(QGraphicsItem* item, QRectF rect, int depth, qreal parentOpacity,
                          QList<QGraphicsItem*>* out) const
{
    if (!item->isVisible())
        return;
    if (depth == 1 && !subtreeMayMeet(item, rect))
        return;
    const qreal opacity = combinedOpacity(item, parentOpacity);
    const bool transparent = isOpacityNull(opacity);
    const QList<QGraphicsItem*> children = item->childItems();
    if (transparent && childrenCombineOpacity(item, children))
        return;
    const bool clips =
        item->flags() & (QGraphicsItem::ItemClipsChildrenToShape | QGraphicsItem::ItemContainsChildrenInShape);
    const bool hit = !transparent && meets(item, rect);
    if (!hit && (children.isEmpty() || clips))
        return;
    if (clips && !children.isEmpty())
        rect &= item->sceneTransform().map(item->shape()).controlPointRect();

    int i = 0;
    for (; i < children.size() && stacksBehindParent(children.at(i)); ++i) {
        QGraphicsItem* child = children.at(i);
        if (!transparent || (child->flags() & QGraphicsItem::ItemIgnoresParentOpacity))
            collect(child, rect, depth + 1, opacity, out);
    }
    if (hit)
        out->append(item);
    for (; i < children.size(); ++i) {
        QGraphicsItem* child = children.at(i);
        if (!transparent || (child->flags() & QGraphicsItem::ItemIgnoresParentOpacity))
            collect(child, rect, depth + 1, opacity, out);
    }
}

bool CanvasScene::lookUp(const QGraphicsSceneMouseEvent* event, QList<QGraphicsItem*>* under) const
{
    QWidget* viewport = event->widget();
    const auto* view = viewport ? qobject_cast<const QGraphicsView*>(viewport->parentWidget()) : nullptr;
    if (!view || view->viewportTransform().type() > QTransform::TxScale)
        return false;
    *under = itemsAt(view, viewport->mapFromGlobal(event->screenPos()));
    return true;
}

bool CanvasScene::takesHover(const QList<QGraphicsItem*>& under) const
{
    return std::any_of(under.begin(), under.end(), [this](const QGraphicsItem* item) {
        return item->acceptHoverEvents() && item != m_pInertHoverItem;
    });
}

bool CanvasScene::needsSceneDelivery(const QList<QGraphicsItem*>& under) const
{
    if (m_hoverOpen || activePanel() || takesHover(under))
        return true;
    return std::any_of(under.begin(), under.end(), [](const QGraphicsItem* item) {
        return item->isWidget() || item->panel() || item->isBlockedByModalPanel()
               || (item->flags() & QGraphicsItem::ItemIgnoresTransformations);
    });
}

void CanvasScene::noteSceneDelivery(bool lookedUp, const QList<QGraphicsItem*>& under)
{
    m_hoverOpen = !lookedUp || takesHover(under);
}

bool CanvasScene::ownGrab() const
{
    return m_pGrabber && mouseGrabberItem() == m_pGrabber;
}

bool CanvasScene::event(QEvent* event)
{
    // Leaving the view ends every hover.
    if (event->type() == QEvent::Leave)
        m_hoverOpen = false;
    return QGraphicsScene::event(event);
}

void CanvasScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (mouseGrabberItem()) {
        if (!ownGrab()) {
            m_pGrabber = nullptr;
            QGraphicsScene::mouseMoveEvent(event);
            return;
        }
        if (event->button() == Qt::NoButton && event->buttons() == Qt::NoButton) {
            // A grab taken by a press ends with a move that holds no button.
            m_pGrabber->ungrabMouse();
            m_pGrabber = nullptr;
            m_pLastGrabber = nullptr;
            m_buttonsDown.clear();
        } else {
            sendToGrabber(m_pGrabber, event);
        }
        event->accept();
        return;
    }
    m_pGrabber = nullptr;
    if (event->buttons() != Qt::NoButton) {
        QGraphicsScene::mouseMoveEvent(event);
        return;
    }
    QList<QGraphicsItem*> under;
    const bool lookedUp = lookUp(event, &under);
    if (!lookedUp || m_hoverOpen || takesHover(under)) {
        QGraphicsScene::mouseMoveEvent(event);
        noteSceneDelivery(lookedUp, under);
        return;
    }
    // Nothing under the pointer takes hover events, and nothing was hovered: the scene would
    // deliver nothing either.
    event->ignore();
}

void CanvasScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    pressOrDoubleClick(event);
}

void CanvasScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    pressOrDoubleClick(event);
}

void CanvasScene::pressOrDoubleClick(QGraphicsSceneMouseEvent* event)
{
    const bool doubleClick = event->type() == QEvent::GraphicsSceneMouseDoubleClick;
    const auto sceneDelivery = [this, event, doubleClick] {
        if (doubleClick)
            QGraphicsScene::mouseDoubleClickEvent(event);
        else
            QGraphicsScene::mousePressEvent(event);
    };
    if (mouseGrabberItem()) {
        if (!ownGrab()) {
            m_pGrabber = nullptr;
            sceneDelivery();
            return;
        }
        // Another button while one is held goes to the grabber, whatever it answers.
        event->ignore();
        sendToGrabber(m_pGrabber, event);
        return;
    }
    m_pGrabber = nullptr;
    QList<QGraphicsItem*> under;
    const bool lookedUp = lookUp(event, &under);
    if (!lookedUp || needsSceneDelivery(under)) {
        sceneDelivery();
        // A press delivers the hover under it first; a double-click does not.
        if (!doubleClick)
            noteSceneDelivery(lookedUp, under);
        m_pLastGrabber = mouseGrabberItem();
        return;
    }
    offer(event, under);
}

void CanvasScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem* grabber = mouseGrabberItem();
    if (!grabber || !ownGrab()) {
        m_pGrabber = nullptr;
        QGraphicsScene::mouseReleaseEvent(event);
        if (grabber && event->buttons() == Qt::NoButton) {
            // The scene ended its grab and delivered the hover under the release.
            m_pLastGrabber = grabber;
            QList<QGraphicsItem*> under;
            const bool lookedUp = lookUp(event, &under);
            noteSceneDelivery(lookedUp, under);
        }
        return;
    }
    sendToGrabber(grabber, event);
    // Left unaccepted, unlike QGraphicsScene's: on an accepted release of the last button the view
    // looks the items under the pointer up again for its cursor, which the canvas sets itself.
    event->ignore();
    if (event->buttons() != Qt::NoButton)
        return;
    m_pLastGrabber = grabber;
    if (mouseGrabberItem() == grabber)
        grabber->ungrabMouse();
    m_pGrabber = nullptr;
    m_buttonsDown.clear();

    // The hover under the release, where an item takes it.
    QList<QGraphicsItem*> under;
    if (lookUp(event, &under) && takesHover(under)) {
        QGraphicsSceneMouseEvent hover(QEvent::GraphicsSceneMouseMove);
        hover.setWidget(event->widget());
        hover.setScenePos(event->scenePos());
        hover.setScreenPos(event->screenPos());
        hover.setLastScenePos(event->scenePos());
        hover.setLastScreenPos(event->screenPos());
        hover.setModifiers(event->modifiers());
        QGraphicsScene::mouseMoveEvent(&hover);
        m_hoverOpen = true;
    }
}

// The delivery of a press or double-click as QGraphicsScene makes it: the window and focus
// follow the topmost item, then the items under the pointer are offered the event, topmost
// first, each holding the mouse while it decides, until one accepts it.
void CanvasScene::offer(QGraphicsSceneMouseEvent* event, const QList<QGraphicsItem*>& under)
{
    event->ignore();
    QGraphicsItem* top = under.value(0);
    QGraphicsWidget* window = top ? top->window() : nullptr;
    if (window != activeWindow())
        setActiveWindow(window);

    bool focusTaken = false;
    for (QGraphicsItem* item : under) {
        if (item->flags() & QGraphicsItem::ItemStopsClickFocusPropagation) {
            focusTaken = true;
            break;
        }
        if (item->isEnabled() && (item->flags() & QGraphicsItem::ItemIsFocusable)) {
            focusTaken = true;
            if (item != focusItem())
                setFocusItem(item, Qt::MouseFocusReason);
            break;
        }
        if (item->flags() & QGraphicsItem::ItemStopsFocusHandling)
            break;
    }
    if (!focusTaken && !stickyFocus())
        setFocusItem(nullptr, Qt::MouseFocusReason);

    m_buttonsDown.clear();
    const bool doubleClick = event->type() == QEvent::GraphicsSceneMouseDoubleClick;
    for (QGraphicsItem* item : under) {
        if (!(item->acceptedMouseButtons() & event->button()))
            continue;
        item->grabMouse();
        m_pGrabber = item;
        event->accept();
        const bool disabled = !item->isEnabled();
        if (doubleClick && m_pLastGrabber && item != m_pLastGrabber) {
            // A double-click on another item than the last one pressed is a press to it.
            QGraphicsSceneMouseEvent pressEvent(QEvent::GraphicsSceneMousePress);
            pressEvent.accept();
            pressEvent.setButton(event->button());
            pressEvent.setButtons(event->buttons());
            pressEvent.setScreenPos(event->screenPos());
            pressEvent.setScenePos(event->scenePos());
            pressEvent.setModifiers(event->modifiers());
            pressEvent.setWidget(event->widget());
            sendToGrabber(item, &pressEvent);
            event->setAccepted(pressEvent.isAccepted());
        } else {
            sendToGrabber(item, event);
        }
        const bool holds = mouseGrabberItem() == item;
        if (disabled) {
            if (holds)
                item->ungrabMouse();
            break;
        }
        if (event->isAccepted()) {
            if (holds) {
                for (int bit = Qt::LeftButton; bit <= int(Qt::ExtraButton2); bit <<= 1) {
                    if (event->buttons() & bit)
                        m_buttonsDown.insert(bit, {item->mapFromScene(event->scenePos()), event->scenePos(),
                                                   event->screenPos()});
                }
            } else {
                m_pGrabber = nullptr;
            }
            m_pLastGrabber = item;
            return;
        }
        if (holds)
            item->ungrabMouse();
    }
    m_pGrabber = nullptr;
    if (event->isAccepted())
        return;

    // The press goes to the view: no grabber, and the selection goes unless the view drags by
    // hand or Ctrl extends it.
    if (QGraphicsItem* grabber = mouseGrabberItem())
        grabber->ungrabMouse();
    m_pLastGrabber = nullptr;
    QWidget* viewport = event->widget();
    const auto* view = viewport ? qobject_cast<const QGraphicsView*>(viewport->parentWidget()) : nullptr;
    const bool keepSelection = (view && view->dragMode() == QGraphicsView::ScrollHandDrag)
                               || (event->modifiers() & Qt::ControlModifier);
    if (!keepSelection)
        clearSelection();
}

// The positions the grabber sees: its own, and where each held button went down (at a press,
// where it goes down now; QGraphicsScene hands on the place of an earlier press there).
void CanvasScene::sendToGrabber(QGraphicsItem* item, QGraphicsSceneMouseEvent* event)
{
    const QPointF itemPos = item->mapFromScene(event->scenePos());
    for (int bit = Qt::LeftButton; bit <= int(Qt::ExtraButton2); bit <<= 1) {
        const auto button = Qt::MouseButton(bit);
        const auto down = m_buttonsDown.constFind(bit);
        const bool known = down != m_buttonsDown.constEnd();
        event->setButtonDownPos(button, known ? down->itemPos : itemPos);
        event->setButtonDownScenePos(button, known ? down->scenePos : event->scenePos());
        event->setButtonDownScreenPos(button, known ? down->screenPos : event->screenPos());
    }
    event->setPos(itemPos);
    event->setLastPos(item->mapFromScene(event->lastScenePos()));
    sendEvent(item, event);
}
