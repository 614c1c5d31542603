#pragma once

#include <QPoint>
#include <QString>

class QAction;
class QToolButton;
class TopView;

// Pictures of the top bar's tool buttons, drawn at the application's device pixel ratio on the
// top bar's blue, and the pointer's way to them.
namespace QuorinTest {

// What is wrong with the menu arrow that a tool button draws from its style sheet: empty when a
// solid white arrow of at least 4 x 3 units stands clear of the label's last letter by a unit or
// more.
QString menuArrowProblem(QToolButton* button);

// Whether the button shows its hover frame: its corner, where neither icon nor label stands, is
// not the bar's blue.
bool showsHoverFrame(QToolButton* button);

// The pointer moved to a point of the top bar, as the window system reports it: the widgets
// below it are entered and left, and an open popup gets the move.
void pointerTo(TopView& top, const QPoint& onTop);

// Chooses an item of a tool-bar menu as a user does: the pointer onto the menu's button, which
// opens the menu, down onto the item, and a click there. False when the menu did not open.
bool chooseWithPointer(TopView& top, QAction* menuAction, QAction* item);

} // namespace QuorinTest
