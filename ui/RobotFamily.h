#pragma once

#include <QWidget>

class PxMenu;
class QLabel;
class QListWidgetItem;
class QPushButton;

// A small selector of the robot family: a thin rule, the current family's name and an arrow
// button that opens the family pop-up. Its parts are placed only through its own setGeometry,
// so a layout that later resizes it leaves them where they are.
class RobotFamily : public QWidget
{
    Q_OBJECT
public:
    explicit RobotFamily(QWidget* parent = nullptr);

    using QWidget::setGeometry;
    using QWidget::updateGeometry;
    void setGeometry(const QRect& rect);
    void updateGeometry(const QRect& rect);

    void setCurrentItem(int p_type);
    void setContentVisible(bool visible);

    PxMenu* menu() const { return m_pMenu; }

signals:
    void itemSelected(int p_type);

public slots:
    void onButtonClicked();
    void onMenuItemPressed(QListWidgetItem* item);

private:
    QLabel* m_pLine = nullptr;
    QLabel* m_pText = nullptr;
    QPushButton* m_pButton = nullptr;
    PxMenu* m_pMenu = nullptr;
};
