#pragma once

#include <QRect>
#include <QSize>

// Where a window of a wished size stands on the screen: as large as wished where the screen's
// available area holds it, cut to that area where it does not, and centred in it.
class ScreenFit
{
public:
    // The available area of the primary screen (without panels and docks), in the toolkit's
    // pixels; 800 x 600 at the origin when there is no screen.
    static QRect availableArea();
    // The wished size, no wider and no higher than the area, centred in it (halves rounded down).
    static QRect centred(const QRect& available, const QSize& wished);
};
