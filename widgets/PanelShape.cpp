#include "widgets/PanelShape.h"

#include "core/LogCategories.h"
#include "widgets/DesktopCompositing.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QWidget>

PanelShape::PanelShape(QWidget* window, QWidget* panel)
    : QObject(window)
    , m_pWindow(window)
    , m_pPanel(panel)
{
    window->installEventFilter(this);
    panel->installEventFilter(this);
}

void PanelShape::attach(QWidget* window, QWidget* panel)
{
    if (window && panel)
        new PanelShape(window, panel);
}

QRegion PanelShape::paintedRegion(QWidget* window, QWidget* panel)
{
    // Without the window background, which render() would fill opaque, what stays transparent
    // is what the panel's pictures leave see-through.
    QImage picture(panel->size(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return QRegion();
    picture.fill(Qt::transparent);
    panel->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QBitmap opaque = QBitmap::fromImage(picture.createAlphaMask(Qt::ThresholdAlphaDither));
    return QRegion(opaque).translated(panel->mapTo(window, QPoint(0, 0)));
}

void PanelShape::apply()
{
    // Grabbing the panel delivers its pending move and resize events, which land here again.
    if (m_applying || !m_pPanel || !m_pWindow->isVisible())
        return;
    m_applying = true;
    if (DesktopCompositing::active()) {
        m_pWindow->clearMask();
    } else {
        const QRegion shape = paintedRegion(m_pWindow, m_pPanel);
        qCDebug(lcWidgets) << m_pWindow->metaObject()->className() << "cut to its panel" << shape.boundingRect();
        if (!shape.isEmpty())
            m_pWindow->setMask(shape);
    }
    m_applying = false;
}

bool PanelShape::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_pWindow && type == QEvent::Show)
        || (watched == m_pPanel && (type == QEvent::Resize || type == QEvent::Move)))
        apply();
    return QObject::eventFilter(watched, event);
}
