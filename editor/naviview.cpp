/*
 * Shows the canvas's scene a second time and steers the canvas from it. A press, or a move while
 * pressed, centres both views; painting goes the other way and outlines the area the canvas shows.
 * The canvas view is held by a plain pointer, so it must outlive its use here.
 */
#include "editor/naviview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

naviview::naviview(QGraphicsScene* p_pScene, QGraphicsView* p_pView, QWidget* p_pParent)
    : QGraphicsView(p_pScene, p_pParent)
    , m_pView(p_pView)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    centerOn(m_pView->horizontalScrollBar()->maximum() / 2, m_pView->verticalScrollBar()->maximum() / 2);
}

void naviview::naviupdateview()
{
    viewport()->update();
}

void naviview::centreBothOn(const QPoint& p_ViewportPoint)
{
    // Mapped before either view moves: centring the mini-map may scroll it, and the same pixel
    // would then mean another scene point.
    const QPointF l_ScenePoint = mapToScene(p_ViewportPoint);
    centerOn(l_ScenePoint);
    m_pView->centerOn(l_ScenePoint);
}

void naviview::mousePressEvent(QMouseEvent* p_pEvent)
{
    m_pressed = true;
    viewport()->update();
    centreBothOn(p_pEvent->pos());
}

void naviview::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
    viewport()->update();
}

// Left empty because the base class would pass the double click on to the scene's items.
void naviview::mouseDoubleClickEvent(QMouseEvent*)
{
}

void naviview::mouseMoveEvent(QMouseEvent* p_pEvent)
{
    setFocus(Qt::OtherFocusReason);
    if (!m_pressed)
        return;
    viewport()->update();
    centreBothOn(p_pEvent->pos());
}

void naviview::wheelEvent(QWheelEvent*)
{
}

void naviview::paintEvent(QPaintEvent* p_pEvent)
{
    QGraphicsView::paintEvent(p_pEvent);
    // The canvas's corners go to scene coordinates, then to mini-map pixels: 1000 canvas pixels at
    // scale 1 become 100 at a mini-map scale of 0.1.
    const QPointF l_TopLeft = m_pView->mapToScene(QPoint(0, 0));
    const QPointF l_BottomRight = m_pView->mapToScene(QPoint(m_pView->width(), m_pView->height()));
    QPainter l_Painter(viewport());
    l_Painter.setRenderHint(QPainter::Antialiasing);
    l_Painter.setPen(QPen(QColor(0, 255, 255), 2));
    l_Painter.setBrush(Qt::NoBrush);
    l_Painter.drawRect(QRectF(mapFromScene(l_TopLeft), mapFromScene(l_BottomRight)));
}

void naviview::dragEnterEvent(QDragEnterEvent*)
{
}

void naviview::dragMoveEvent(QDragMoveEvent*)
{
}

void naviview::dropEvent(QDropEvent*)
{
}
