#pragma once

#include <QDialog>
#include <QMap>
#include <QRect>
#include <QString>
#include <QVector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollBar;
class RobotFamily;

// The modal dialog in which the user picks the robot model (project type) among the models of
// the current robot family. Its static model list gives every model its picture; start-up fills
// it once and the top bar reads it too.
class RobotTypeSelect : public QDialog
{
    Q_OBJECT
public:
    // One model's record: its project type and the resource path of its picture.
    struct RobotInfo_t
    {
        int type = 0;
        QString image;
    };

    explicit RobotTypeSelect(QWidget* parent = nullptr);

    static void initialize();
    static void initRobotInfoList();
    // The model's record; type 0 and no picture for a type without one.
    static RobotInfo_t getRobotInfo(int p_type);

    // The models that the dialog offers for a robot family, in list order; none outside 1 to 5.
    static QVector<int> familyTypes(int p_family);
    // Where the dialog stands in the primary screen's available area: 1150 x 700 where that
    // fits, no larger than the area otherwise, centred in it.
    static QRect dialogGeometry(const QRect& available);

    void loadListItem(QVector<int>& p_types);
    void setCurrentType(int p_type);
    QListWidgetItem* getListItem(int p_type);

    static QMap<int, RobotInfo_t> m_robotInfoList;

signals:
    void robotTypeSelected(int p_RobotType);

public slots:
    void onFamilyItemSelected(int p_type);
    void onItemDoubleClicked(QListWidgetItem* item);
    void onCloseButtonClicked();
    void onRightButtonClicked();
    void onLeftButtonClicked();
    void onRobotSpecSelected(int p_RobotType);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createTopRow();
    QWidget* createListArea();
    QPushButton* createArrowButton(const QString& name, const QString& icon);

    QLabel* m_pBackground = nullptr;
    QPushButton* m_pCloseButton = nullptr;
    QPushButton* m_pLeftButton = nullptr;
    QPushButton* m_pRightButton = nullptr;
    QListWidget* m_pListWidget = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    QLabel* m_pTitle = nullptr;
    QLabel* m_pTitleLine = nullptr;
    RobotFamily* m_pRobotFamily = nullptr;
};

// The first entry of the list whose item type is p_type, or null.
QListWidgetItem* getListWidgetItem(QListWidget* list, int p_type);
// Makes p_type the current project type.
void setRobotMainType(int p_type);
// Style sheet of the model list's scroll bars.
QString scrollBarStyleSheet();
