#pragma once

#include "core/LanguageListener.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class FableToolBar;
class QAction;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QStackedLayout;
class QToolBar;
class RobotInfo;
class RunButton;

// The band across the top of the main window: logo, current robot, robot switch, link button,
// tool bar with the file, edit, language and help actions, download and run buttons. It decides
// which link button shows, whether the run button is enabled and what the robot area and the
// firmware item show; the main content widget and the document tabs connect its buttons and
// actions, which they read directly.
class TopView : public QWidget, public LanguageListener
{
    Q_OBJECT
public:
    explicit TopView(QWidget* parent = nullptr);
    ~TopView() override;

    // Page 0 (the disconnect button) when connected, page 1 (the connect button) when not.
    void setConnected(bool connected);
    void updateRunButtonEnabled();
    void setCunnrentRobotInfo(int type, QString image, QString name);
    QString frimwareTitle();

    QWidget* addButton(QWidget* w);
    void InitSelectedRobotInfo(QHBoxLayout* layout);

    void InitToolBar(QToolBar* bar);
    void setupToolBarStyleSheet(QToolBar* bar);
    void InitLangMenu(QAction* action);
    void InitHelpMenu(QAction* action);

    void languageChanged(LanguageChanger* changer) override;

    // The rules behind the bar's sizes and states, for any size and link.
    // How the tool bar shows its actions: labels under the icons in buttons of a least width,
    // labels in buttons as narrow as they are, or icons alone (their labels as tool tips).
    enum ToolBarLayout { Labels, NarrowLabels, IconsOnly };
    static QString toolBarStyleSheet(int p_barHeight, ToolBarLayout p_layout = Labels);
    static int toolBarIconSide(int p_barHeight);
    static int toolBarFontPixelSize(int p_screenHeight);
    struct ToolBarFit
    {
        int pixelSize;
        ToolBarLayout layout;
        bool operator==(const ToolBarFit& other) const { return pixelSize == other.pixelSize && layout == other.layout; }
    };
    // The first way whose width (p_widthFor) fits the bar: from the largest labels down to a
    // least size, each size in the wider buttons first; icons alone last. The ways are tried one
    // layout after the other (trying a layout restyles every button), never one not needed.
    static ToolBarFit fitToolBar(int p_available, int p_largestPixelSize,
                                 const std::function<int(const ToolBarFit&)>& p_widthFor);
    static bool runButtonEnabled(int p_projectType, bool p_hasConnector, bool p_connected, int p_connectType);
    // Why the run button is off while a robot is linked: the model runs downloaded programs only,
    // or the link only downloads them; translated, empty otherwise.
    static QString runButtonOffReason(int p_projectType, bool p_hasConnector, bool p_connected, int p_connectType);
    // Models whose controller software is a firmware image: run offline only, "firmware" update.
    static bool isFirmwareModel(int p_projectType);

    FableToolBar* m_pToolBar = nullptr;
    QPushButton* m_pDownloadBtn = nullptr;
    RunButton* m_pRunButton = nullptr;
    RobotInfo* m_pRobotInfo = nullptr;
    QPushButton* m_pRobotSwitch = nullptr;
    QPushButton* m_pLinkButton = nullptr;
    QPushButton* m_pUnlinkButton = nullptr;
    QStackedLayout* m_pLinkStack = nullptr;
    QAction* m_pNewAction = nullptr;
    QAction* m_pOpenAction = nullptr;
    QAction* m_pSaveAction = nullptr;
    QAction* m_pSaveAsAction = nullptr;
    QAction* m_pUndoAction = nullptr;
    QAction* m_pRedoAction = nullptr;
    QAction* m_pCloseAction = nullptr;
    QAction* m_pLangAction = nullptr;
    QAction* m_pLangEnglishAction = nullptr;
    QAction* m_pLangSChineseAction = nullptr;
    QAction* m_pLangTChineseAction = nullptr;
    QAction* m_pHelpAction = nullptr;
    QAction* m_pHelpItemAction = nullptr;
    QAction* m_pSoundAction = nullptr;
    QAction* m_pSWupdateAction = nullptr;
    QAction* m_pFWupdateAction = nullptr;
    QAction* m_pAboutAction = nullptr;
    QMenu* m_pHoverMenu = nullptr;
    QRect m_hoverActionRect;
    int m_robotType = 0;
    QList<QAction*> m_actions;

signals:
    void linkButtonClicked();

public slots:
    void onActionHovered();
    void onActionTriggered(bool checked = false);
    void onLinkButtonClicked();
    void onProjectTypeChanged(int p_type);
    void onHoverMenuHiding(QAction* action);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createLeftPart();
    QWidget* createRightPart();
    QPoint hoverMenuPosition() const;
    // Takes the hover look from the button of a menu action that the pointer is no longer on.
    void leaveButtonOf(QAction* action);
    // Opens the action's menu below its button, closing the other menu, and makes it the hover menu.
    void popUpMenuOf(QAction* action);
    // The menu action of the tool button at a point of the tool bar, if any.
    QAction* menuActionAt(const QPoint& p_onBar) const;
    void fitToolBar();
    void applyToolBarFit(const ToolBarFit& p_fit);
    void retranslate();

    // The menu action whose menu closed while the pointer was on its button; hovering it opens
    // nothing until the pointer has left the button.
    QAction* m_pClosedOverAction = nullptr;
    // A press on a menu button was taken from the open menu; its release goes with it.
    bool m_swallowRelease = false;
    bool m_fittingToolBar = false;
    // The bar's width for each way tried, at the height m_measuredHeight and in the current
    // language: a change of width alone picks from them without trying again.
    QHash<int, int> m_measuredWidths;
    int m_measuredHeight = -1;
};
