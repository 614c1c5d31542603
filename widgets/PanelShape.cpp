#include "widgets/PanelShape.h"

#include "core/LogCategories.h"
#include "widgets/DesktopCompositing.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <QtMath>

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
    // is what the panel's pictures leave see-through. The window is cut in whole units: on a
    // screen of higher density a unit is kept where any of its device pixels is painted, so
    // that no edge drawn finer than a unit is cut into pieces.
    const int ratio = qMax(1, qCeil(panel->devicePixelRatioF()));
    QImage picture(panel->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return QRegion();
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    panel->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage units(panel->size(), QImage::Format_ARGB32_Premultiplied);
    units.fill(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        QRgb* unitLine = reinterpret_cast<QRgb*>(units.scanLine(y / ratio));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) >= 128)
                unitLine[x / ratio] = qRgba(0, 0, 0, 255);
        }
    }
    const QBitmap opaque = QBitmap::fromImage(units.createAlphaMask());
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
