#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace QuorinTest {

// Makes the desktop answer whether it composites while it lives, then asks the desktop again.
class CompositingScope
{
public:
    explicit CompositingScope(bool composited);
    ~CompositingScope();
    CompositingScope(const CompositingScope&) = delete;
    CompositingScope& operator=(const CompositingScope&) = delete;
};

// What is wrong with a shown translucent window that should be cut to its panel: empty when its
// shape covers most of the panel, reaches nowhere outside it and leaves the window's corners out.
QString cutToPanelProblem(const QWidget* window, const QWidget* panel);

// Where a shown window cut to its panel cuts into the panel's picture: the device pixels (at the
// application's device pixel ratio) painted at least half opaque that its shape leaves out, at
// most ten.
QStringList pixelsCutFromPanel(const QWidget* window, QWidget* panel);

// Shows the window and says what is wrong with its cut to its child panel of that object name:
// the panel missing, or a fault of cutToPanelProblem or pixelsCutFromPanel. Empty when none.
QString shownCutToPanelProblem(QWidget* window, const QString& panelName);

} // namespace QuorinTest
