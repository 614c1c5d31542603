/*
 * Builds one menu row from three child items, a background, a checkmark and a label, and recolours
 * them while the pointer is over it. The constructor measures the label for a natural size; the
 * menu later calls setWidthHeight() to give its rows a common width. A release on an enabled row
 * goes to Menu::selected(), which may destroy the row.
 */
#include "scene/MenuItem.h"

#include "core/CSS.h"
#include "core/CommonHelper.h"
#include "scene/Menu.h"
#include "scene/QGraphicsLabel.h"
#include "scene/QGraphicsShape.h"
#include "scene/TextCentre.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

#include <algorithm>

// An empty value falls back to the label, so the callback still gets something to identify the
// row. The menu must already have its colour and item height, as both are read here.
MenuItem::MenuItem(Menu& menu, QString label, QString value, bool enabled, std::function<void(MenuItem*)> onClick)
    : QGraphicsItem(nullptr)
    , m_value(value.isEmpty() ? label : value)
    , m_onClick(std::move(onClick))
    , m_pMenu(&menu)
{
    // Graphics items get no hover events unless they ask for them.
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);

    // Created first because sibling items stack in order of creation: the checkmark and label must
    // lie above it.
    m_pBackground = new QGraphicsRectItem(this);
    m_pBackground->setPen(Qt::NoPen);
    m_pBackground->setBrush(QBrush(QColor(baseColor()), Qt::SolidPattern));

    addCheckmark();
    addLabel(label, enabled);
    m_enabled = enabled;
}

QRgb MenuItem::baseColor() const
{
    return static_cast<QRgb>(m_pMenu->m_baseColor);
}

void MenuItem::addCheckmark()
{
    m_pCheckmark = new QGraphicsShape(this);
    m_pCheckmark->setPos(6, 8);
    drawCheckmark(m_checkmarkColor);
}

void MenuItem::drawCheckmark(QColor color)
{
    m_pCheckmark->setColor(color);
    // The points run down the outer edge of the tick to (5, 12), up to its tip and back along the
    // inner edge.
    m_pCheckmark->moveTo(0, 6);
    m_pCheckmark->lineTo(5, 12);
    m_pCheckmark->lineTo(12.5, 0.5);
    m_pCheckmark->lineTo(12, 0);
    m_pCheckmark->lineTo(5, 9);
    m_pCheckmark->lineTo(0, 5.5);
}

void MenuItem::addLabel(QString text, bool enabled)
{
    m_pLabel = new QGraphicsLabel(this);
    m_pLabel->setPos(s_labelInset, 0);
    m_pLabel->setFont(CSS::font());
    m_pLabel->setText(text);
    QColor color = CSS::white();
    // A disabled row shows its text at about half opacity.
    color.setAlpha(enabled ? 255 : 127);
    m_pLabel->setTextColor(color);

    const QRectF labelRect = m_pLabel->boundingRect();
    // Has to come before the size changes, as boundingRect() is made from these two fields and the
    // scene must learn of the change beforehand.
    prepareGeometryChange();
    m_width = static_cast<int>(s_labelInset + labelRect.width() + s_rightMargin);
    m_height = static_cast<int>(std::max<qreal>(m_pMenu->m_itemHeight, labelRect.height()));
}

void MenuItem::showCheckmark(bool show)
{
    m_pCheckmark->setVisible(show);
}

void MenuItem::setWidthHeight(int width, int height)
{
    const qreal labelHeight = m_pLabel->boundingRect().height();
    prepareGeometryChange();
    m_width = width;
    // The requested height is a minimum: 20 with a label 32 high gives 32.
    m_height = static_cast<int>(std::max<qreal>(height, labelHeight));
    // A label of several lines fills its row; one line stands in its middle.
    const QString text = m_pLabel->text();
    // Cutting the height to an int can leave it just below the label's: 32 against 32.6 would give
    // -0.3, so the multi-line case stops at 0. A single line is rounded to a whole pixel.
    const qreal y = text.contains(QLatin1Char('\n')) ? std::max<qreal>(0, (m_height - labelHeight) / 2)
                                                      : qRound(m_height / 2.0 - TextCentre::offset(m_pLabel->font(), text));
    m_pLabel->setPos(m_pLabel->x(), y);
    m_pBackground->setRect(0, 0, m_width, m_height);
    m_pBackground->setBrush(QBrush(QColor(baseColor()), Qt::SolidPattern));
}

void MenuItem::setHighlight(bool on)
{
    const QRgb base = baseColor();
    const QColor black = colorWithBrightness(base, 0);
    m_pBackground->setBrush(QBrush(on ? QColor(selectedColorFrom(base)) : QColor(base), Qt::SolidPattern));
    m_pLabel->setTextColor(on ? black : CSS::white());
    // A hidden checkmark is left in its own colour.
    if (m_pCheckmark->isVisible())
        m_pCheckmark->setColor(on ? black : m_checkmarkColor);
}

QRgb MenuItem::selectedColorFrom(unsigned int rgb)
{
    // The HSV value read as HSL lightness: greys stay as they are, bright colours pale.
    qreal hue = 0;
    qreal saturation = 0;
    qreal value = 0;
    // Grey (128, 128, 128) has saturation 0 and comes back unchanged; pure red (255, 0, 0) has
    // value 1, which as lightness gives white.
    QColor(static_cast<QRgb>(rgb)).getHsvF(&hue, &saturation, &value);
    return QColor::fromHslF(hue, saturation, value, 1.0).rgb();
}

QColor MenuItem::colorWithBrightness(double rgb, double brightness)
{
    return CommonHelper::colorWithBrightness(QColor(static_cast<QRgb>(rgb)), static_cast<int>(brightness));
}

QRectF MenuItem::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

// Empty because the child items draw themselves.
void MenuItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

void MenuItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    // Disabled rows do not react to the pointer.
    if (m_enabled)
        setHighlight(true);
}

void MenuItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (m_enabled)
        setHighlight(false);
}

void MenuItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the row the mouse grabber, so it receives the release wherever it is.
    event->accept();
}

void MenuItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    // The choice may delete this row (a callback that clears the scene): nothing touches it after.
    if (m_enabled)
        m_pMenu->selected(this);
}
