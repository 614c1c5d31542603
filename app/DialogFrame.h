#pragma once

#include <QString>

#include <array>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The drawn frame that BaseDialog and InternalDialog share: a stretchable background picture, a
// bold title over a thin rule, a small close button, an empty content area and a button row.
struct DialogFrame
{
    QLabel* bgLabel = nullptr;
    QWidget* contentFrame = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QLabel* titleLabel = nullptr;
    QPushButton* closeButton = nullptr;
    QWidget* contentWidget = nullptr;
    QHBoxLayout* buttonsLayout = nullptr;
    QWidget* buttonsWidget = nullptr;

    // Builds the frame into cell (1, 1) of the 3 x 3 grid; every widget is a child of parent.
    static DialogFrame build(QWidget* parent, QGridLayout* grid, const QString& title, const QString& closeToolTip);

    // One push button of the button row, in the frame's button style.
    static QPushButton* createButton(const QString& text, QWidget* parent);

    // Stretches of the leading, middle and trailing grid cells that give the middle cell about
    // `wanted` of `available` pixels; the side cells never get a negative stretch.
    static std::array<int, 3> centredStretches(int available, int wanted);
};
