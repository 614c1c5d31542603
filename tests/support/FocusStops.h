#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace QuorinTest {

// A widget the keyboard focus stops at, pictured with the focus and without it.
struct FocusStop
{
    QPointer<QWidget> widget;
    QImage focused;
    QImage unfocused;
    // Whether a user sees where the focus is.
    bool shows() const { return focused != unfocused; }
};

// Presses Tab in the active window, from its focus widget on, until the focus comes back to the
// first stop reached (at most `limit` presses); each stop is pictured as Tab left it, then again
// while the next stop has the focus.
QList<FocusStop> tabStops(QWidget* window, int limit = 16);
QList<QWidget*> widgetsOf(const QList<FocusStop>& stops);

} // namespace QuorinTest
