#pragma once

#include <QWidget>

class QLabel;

// The top bar's current-robot area: the robot's picture in a frame over its display name.
class RobotInfo : public QWidget
{
    Q_OBJECT
public:
    explicit RobotInfo(QWidget* parent = nullptr);

    // Space between the name bar's ends and the frame's edges.
    static constexpr int NameBarInset = 12;
    // The least of that space, given up for a name that needs the room, and the space the bar
    // keeps on either side of the name.
    static constexpr int NameBarLeastInset = 6;
    static constexpr int NamePadding = 6;
    // Space between the frame's edges and the picture: this many pixels, or a tenth of the
    // frame's width and height where that is less.
    static constexpr int PictureMargin = 10;
    static constexpr int PictureMarginShare = 10;

    // p_Image is the resource path of the picture (kept in the picture widget's property
    // "picture"), p_Name the display name.
    void setInfo(QString p_Image, QString p_Name);

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Fits the name bar to the name's own size, which the layout may change alone, and the
    // picture to its frame's.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeNameOverlay();
    // Narrows the bar's insets, down to the least, where the name and its padding need the room;
    // keeps the area as wide as the name needs with the least insets.
    void fitNameBar();
    void fitPictureMargins();

    QLabel* m_robotIcon = nullptr;
    QWidget* m_pIcon = nullptr;
    QLabel* m_robotName = nullptr;
    // Lies over the name in the interface font; carries no text of its own.
    QLabel* m_pNameOverlay = nullptr;
    int m_nameBarInset = -1;
};
