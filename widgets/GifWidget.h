#pragma once

#include <QLabel>

class QMovie;

// Plays the built-in loading animation as large as the widget allows, in its own proportions,
// in the middle. The movie stands still until its user starts it through m_pMovie.
class GifWidget : public QLabel
{
    Q_OBJECT
public:
    explicit GifWidget(QWidget* parent = nullptr);

    static const char* const LoadingPicture;

    // Owned by the widget.
    QMovie* m_pMovie = nullptr;

public slots:
    void onFrameChanged(int frameNumber);

protected:
    void paintEvent(QPaintEvent* e) override;
};
