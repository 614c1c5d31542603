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
    // The same of the screen at the point, else of the primary screen.
    static QRect availableAreaAt(const QPoint& point);
    // The wished size, no wider and no higher than the area, centred in it (halves rounded down).
    static QRect centred(const QRect& available, const QSize& wished);

    // How wide a question box (QMessageBox) is made whose text needs all the width it can get, on
    // a screen of the available width: as wide as such a box makes itself at most (a small
    // screen's whole width, else 480 less than the width, up to 1000), less room for a window
    // frame on either side, and never less than a box that wraps its text.
    static int questionWidth(int available);
    // The room left for a window frame on either side (what Qt takes a frame to need where it
    // cannot tell).
    static constexpr int FrameRoom = 10;
};
