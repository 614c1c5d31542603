#pragma once

#include <QWidget>

class GifWidget;
class QLabel;

// A line of status text with the loading animation playing beside it, as the update dialogs show
// it while they wait: the text in the UI font, centred, the animation in a square to its right.
class StatusRow : public QWidget
{
    Q_OBJECT
public:
    StatusRow(const QString& text, QWidget* parent);

    QLabel* m_pLabel = nullptr;
    GifWidget* m_pGifWidget = nullptr;
};
