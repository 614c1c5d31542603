#pragma once

#include <QString>

class QToolButton;

namespace QuorinTest {

// What is wrong with the menu arrow that a tool button draws from its style sheet, drawn at the
// application's device pixel ratio on the top bar's blue: empty when a solid white arrow of at
// least 4 x 3 units stands clear of the label's last letter by a unit or more.
QString menuArrowProblem(QToolButton* button);

} // namespace QuorinTest
