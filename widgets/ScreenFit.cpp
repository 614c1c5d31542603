#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

QRect ScreenFit::availableArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

QRect ScreenFit::availableAreaAt(const QPoint& point)
{
    if (const QScreen* screen = QGuiApplication::screenAt(point))
        return screen->availableGeometry();
    return availableArea();
}

int ScreenFit::questionWidth(int available)
{
    // QMessageBox's own bounds: it wraps its text only when that is wider than the first, and
    // makes itself no wider than the second.
    const int wraps = qMin(available / 2, 500);
    const int widest = available <= 1024 ? available : qMin(available - 480, 1000);
    return qMax(wraps + 1, widest - 2 * FrameRoom);
}

QRect ScreenFit::centred(const QRect& available, const QSize& wished)
{
    const QSize size = wished.boundedTo(available.size());
    return QRect(available.x() + (available.width() - size.width()) / 2,
                 available.y() + (available.height() - size.height()) / 2, size.width(), size.height());
}
