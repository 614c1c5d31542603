/*
 * Walks the focus through a window with simulated Tab presses, then goes round the stops found a
 * second time to picture each without the focus.
 */
#include "FocusStops.h"

#include <QApplication>
#include <QTest>

namespace QuorinTest {

QList<FocusStop> tabStops(QWidget* window, int limit)
{
    QList<FocusStop> stops;
    for (int i = 0; i < limit; ++i) {
        QWidget* current = QApplication::focusWidget();
        QTest::keyClick(current ? current : window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || (!stops.isEmpty() && now == stops.first().widget))
            break;
        stops.append({now, now->grab().toImage(), QImage()});
    }
    for (int i = 0; i < stops.size(); ++i) {
        QWidget* next = stops.at((i + 1) % stops.size()).widget;
        // With a single stop the next one is itself, (0 + 1) % 1 = 0, and focusing it would change
        // nothing, so the focus is cleared instead.
        if (next == stops.at(i).widget)
            stops.at(i).widget->clearFocus();
        else
            next->setFocus(Qt::TabFocusReason);
        stops[i].unfocused = stops.at(i).widget->grab().toImage();
    }
    return stops;
}

QList<QWidget*> widgetsOf(const QList<FocusStop>& stops)
{
    QList<QWidget*> widgets;
    for (const FocusStop& stop : stops)
        widgets << stop.widget.data();
    return widgets;
}

} // namespace QuorinTest
