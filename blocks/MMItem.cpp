/*
 * Stacks a picture and a label, and paints a rounded tile behind them. The constructor takes the
 * tile's size from these two children, and setColor() needs that size for its gradient, so the
 * colour comes last. A press and setChecked() both end in setColor(), which rebuilds pen and brush
 * and asks for a repaint.
 */
#include "blocks/MMItem.h"

#include "core/CommonHelper.h"
#include "scene/QGraphicsImage.h"
#include "scene/QGraphicsLabel.h"

#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

// Only hue and saturation survive the brightness step: checked is yellow, unchecked grey.
const QColor MMItem::CheckedColor(255, 255, 100, 100);
const QColor MMItem::UncheckedColor(0, 0, 0, 10);

MMItem::MMItem(QString label, QString imagePath, QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
    QPixmap picture(imagePath);
    m_image = new QGraphicsImage(&picture, this);
    m_label = new QGraphicsLabel(this);
    m_label->setText(label);

    const QSizeF pictureSize = picture.size();
    const QSizeF labelSize = m_label->boundingRect().size();
    // The wider child sets the width and the other is centred: a picture 40 wide over a label 60
    // wide sits at x = 10.
    const float width = std::max(static_cast<float>(pictureSize.width()), static_cast<float>(labelSize.width()));
    m_image->setPos((width - pictureSize.width()) / 2, 0);
    m_label->setPos((width - labelSize.width()) / 2, pictureSize.height());
    m_size = QSizeF(width, pictureSize.height() + labelSize.height());

    setColor(UncheckedColor);
}

void MMItem::setChecked(bool checked)
{
    m_checked = checked;
    setColor(m_checked ? CheckedColor : UncheckedColor);
}

void MMItem::setColor(QColor color)
{
    m_pen = QPen(CommonHelper::colorWithBrightness(color, 255), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QColor face = CommonHelper::colorWithBrightness(color, 235);
    const QColor band = CommonHelper::colorWithBrightness(face, 220);
    // The gradient spans the tile's height: at 80 units, the band colour holds from y = 20 to y =
    // 60.
    QLinearGradient gradient(0, 0, 0, m_size.height());
    gradient.setColorAt(0, face);
    gradient.setColorAt(0.25, band);
    gradient.setColorAt(0.75, band);
    gradient.setColorAt(1, face);
    m_brush = QBrush(gradient);
    update();
}

QRectF MMItem::boundingRect() const
{
    // The size is fixed by the constructor, so no later geometry change has to be announced.
    return QRectF(QPointF(0, 0), m_size);
}

void MMItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawRoundedRect(boundingRect(), 3, 3);
}

void MMItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt's handler ignores the press on an item that is neither movable nor selectable, so it must
    // run before the accept below.
    QGraphicsObject::mousePressEvent(event);
    setChecked(!m_checked);
    // Taken here: the press must not reach the block under the row.
    event->accept();
}

void MMItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
}
