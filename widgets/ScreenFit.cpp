#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

QRect ScreenFit::availableArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

QRect ScreenFit::centred(const QRect& available, const QSize& wished)
{
    const QSize size = wished.boundedTo(available.size());
    return QRect(available.x() + (available.width() - size.width()) / 2,
                 available.y() + (available.height() - size.height()) / 2, size.width(), size.height());
}
