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

    // p_Image is the resource path of the picture (kept in the picture widget's property
    // "picture"), p_Name the display name.
    void setInfo(QString p_Image, QString p_Name);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeNameOverlay();

    QLabel* m_robotIcon = nullptr;
    QWidget* m_pIcon = nullptr;
    QLabel* m_robotName = nullptr;
    // Lies over the name in the interface font; carries no text of its own.
    QLabel* m_pNameOverlay = nullptr;
};
