#pragma once

#include <QString>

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

} // namespace QuorinTest
