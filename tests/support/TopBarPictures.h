#pragma once

#include <QPoint>
#include <QString>

class QAction;
class QRect;
class QToolButton;
class TopView;

// Pictures of the top bar's tool buttons, drawn at the application's device pixel ratio on the
// top bar's blue, the pointer's way to them, and the checks of the menu buttons that run at
// every scale.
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

// The table of a data function for verifyMenuArrows, with the columns "size" (QSize) and
// "language" (int): top bars of a window filling 1366 x 768 units, with wide buttons, and of the
// least window there, with buttons as narrow as their labels.
void addMenuArrowTable();

// Checks within a test function: each menu button of a top bar shown at that geometry, in that
// language, shows its label under its icon and a menu arrow clear of the label
// (menuArrowProblem). The language is restored after.
void verifyMenuArrows(const QRect& geometry, int language);

// The table of a data function for verifyMenuChoiceLeavesNoHoverFrame, with the column "help"
// (bool): a choice from the language menu, and one from Help.
void addMenuChoiceTable();

// Checks within a test function: in a top bar shown at that geometry in Simplified Chinese, a
// choice from the language menu (from Help when `help`) by the pointer, which leaves the menu's
// button for the menu and clicks there, leaves the button without its hover frame and not under
// the mouse. Choosing English switches the language, as the window does. The language and the
// sound setting are restored after.
void verifyMenuChoiceLeavesNoHoverFrame(const QRect& geometry, bool help);

} // namespace QuorinTest
