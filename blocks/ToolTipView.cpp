/*
 * Shows a text bubble beside a scene item and takes it away when its time is up or another one is
 * asked for. showToolTip clears earlier bubbles, builds one with its label, outline and timer,
 * adds it to the target's scene and enters it in the static m_toolTips list. updateShape fits the
 * outline to the label and leaves the arrow to drawBottom. hideAll empties the list and defers the
 * deletion to the event loop.
 */
#include "blocks/ToolTipView.h"

#include "core/LogCategories.h"
#include "scene/QGraphicsLabel.h"
#include "scene/QGraphicsShape.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QTimer>

QList<ToolTipView*> ToolTipView::m_toolTips;

ToolTipView::ToolTipView(QString text, bool arrowLeft, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_arrowLeft(arrowLeft)
{
    m_pLabel = new QGraphicsLabel(this);
    m_pLabel->setText(text);
    // The shape is created after the label and would otherwise be stacked over the text.
    m_pLabel->setZValue(10);
    m_pLabel->setPos(8, 8);

    m_pShape = new QGraphicsShape(this);
    auto* shadow = new QGraphicsDropShadowEffect();
    shadow->setOffset(4, 4);
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(0, 0, 0, 50));
    m_pShape->setGraphicsEffect(shadow);

    // Needs both children: it measures the label and writes into the shape.
    updateShape();

    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &ToolTipView::onTimeout);
    m_pTimer->start(LifetimeMs);
}

ToolTipView::~ToolTipView()
{
    // Also when the bubble goes away with its scene.
    m_toolTips.removeAll(this);
}

// Resizes the bubble but neither moves it nor restarts its timer.
void ToolTipView::setText(const QString& text)
{
    m_pLabel->setText(text);
    updateShape();
}

// Fractions are cut off: a label of 60.7 by 20 gives 76 by 41.
QSize ToolTipView::sizeForLabel(const QRectF& labelRect)
{
    return QSize(static_cast<int>(labelRect.width()) + 16, static_cast<int>(labelRect.height()) + 21);
}

const QPainterPath& ToolTipView::outline() const
{
    return *m_pShape;
}

QRectF ToolTipView::boundingRect() const
{
    return m_pShape->boundingRect();
}

// Empty because the label and the shape are child items that draw themselves.
void ToolTipView::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

void ToolTipView::showToolTip(QString text, QGraphicsItem* target)
{
    hideAll();
    if (!target || !target->scene())
        return;

    auto* bubble = new ToolTipView(text, true, nullptr);
    target->scene()->addItem(bubble);
    const int height = static_cast<int>(bubble->boundingRect().height());
    qCDebug(lcBlocks) << " ToolTipView::showToolTip " << -height;
    // Top left corner at the target's right edge, one bubble height above its local y of 0.
    bubble->setPos(target->mapToScene(QPointF(target->boundingRect().width(), -height)));
    m_toolTips.append(bubble);
}

void ToolTipView::hideAll()
{
    // The loop walks a copy, as the destructor also edits m_toolTips.
    const QList<ToolTipView*> bubbles = m_toolTips;
    m_toolTips.clear();
    for (ToolTipView* bubble : bubbles) {
        bubble->setVisible(false);
        bubble->setParentItem(nullptr);
        if (bubble->scene())
            bubble->scene()->removeItem(bubble);
        // Deferred: hideAll also runs from the timeout of a bubble's own timer.
        bubble->deleteLater();
        qCDebug(lcBlocks) << " ToolTipView::hideAll --------------";
    }
}

void ToolTipView::onTimeout()
{
    hideAll();
}

void ToolTipView::updateShape()
{
    // Must come before the path changes, because boundingRect is taken from the shape.
    prepareGeometryChange();
    const QSize size = sizeForLabel(m_pLabel->boundingRect());
    m_width = size.width();
    m_height = size.height();
    const int w = m_width;
    const int h = m_height;

    QPainterPath& path = *m_pShape;
    path = QPainterPath();
    path.moveTo(0, 5);
    curve(path, 0, 5, 5, 0, 0.3);
    path.lineTo(w - 5, 0);
    curve(path, w - 5, 0, w, 5, 0.3);
    path.lineTo(w, h - 10);
    curve(path, w, h - 10, w - 5, h - 5, 0.3);
    drawBottom(path);
    curve(path, 5, h - 5, 0, h - 10, 0.3);
    path.lineTo(0, 5);

    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0, QColor(255, 255, 255));
    gradient.setColorAt(0.5, QColor(245, 245, 245));
    gradient.setColorAt(1, QColor(255, 255, 255));
    m_pShape->m_brush = QBrush(gradient);
    m_pShape->m_pen.setColor(QColor(200, 200, 200));
    m_pShape->update();
}

// Continues the outline from right to left and must end at x = 5, where updateShape starts the
// last corner.
void ToolTipView::drawBottom(QPainterPath& path) const
{
    const int w = m_width;
    const int bottom = m_height - 5;
    if (m_arrowLeft) {
        path.lineTo(13, bottom);
        drawArrow(path, QPoint(8, bottom), QPoint(13, bottom));
    } else {
        path.lineTo(w - 8, bottom);
        drawArrow(path, QPoint(w - 13, bottom), QPoint(w - 8, bottom));
    }
    path.lineTo(5, bottom);
}

void ToolTipView::drawArrow(QPainterPath& path, QPoint farBase, QPoint nearBase) const
{
    // The tip lies 3 units outside the base: with the arrow on the left, the base spans 8 to 13
    // and the tip is at 5.
    const int tipX = m_arrowLeft ? farBase.x() - 3 : nearBase.x() + 3;
    path.lineTo(tipX, m_height);
    path.lineTo(farBase);
}

// Start and end only place the control point; the path must already stand at the start. From (0,
// 5) to (5, 0) with 0.3 it is (1, 1), pulled towards the corner. Drawn the other way round, the
// curve would bend inwards.
void ToolTipView::curve(QPainterPath& path, int x1, int y1, int x2, int y2, double factor) const
{
    const double controlX = (x1 + x2) / 2.0 + (y2 - y1) * factor;
    const double controlY = (y1 + y2) / 2.0 - (x2 - x1) * factor;
    path.quadTo(controlX, controlY, x2, y2);
}
