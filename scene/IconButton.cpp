/*
 * Draws a small button from a path built once in the constructor and reports a press and release
 * on it as buttonClicked().
 */
#include "scene/IconButton.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

// The QObject base gets no parent; the button belongs to the graphics item passed in.
IconButton::IconButton(QGraphicsItem* parent, bool plus)
    : QObject(nullptr)
    , QGraphicsShape(parent)
{
    if (plus)
        drawPlusSign(*this);
    else
        drawMinusSign(*this);
}

QRectF IconButton::boundingRect() const
{
    return QRectF(0, 0, 14, 14);
}

void IconButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QPen(QColor(10, 10, 10, 30), 1, Qt::SolidLine));
    painter->setBrush(QBrush(QColor(10, 10, 10, 20), Qt::SolidPattern));
    painter->drawRoundedRect(QRectF(0, 0, 14, 14), 3, 3, Qt::AbsoluteSize);
    // Set after the plate is drawn, so these hints affect only the sign.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawPath(*this);
}

void IconButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the button the mouse grabber, so it receives the release.
    event->accept();
}

void IconButton::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    // The pointer's position is not checked: a release outside the button also counts.
    emit buttonClicked(this);
}
