#pragma once

#include <QObject>
#include <QPointer>

class TopView;
class QWidget;

// The language and help menus' items: the interface language, the help placeholder, the sounds,
// the about box, the application's update check and the guarded update of the robot's controller
// software, which needs a connected robot whose controller allows it and a reachable internet.
// Its toasts go over the widget it is given (the main content widget).
class MenuActions : public QObject
{
    Q_OBJECT
public:
    explicit MenuActions(QWidget* p_pToastParent, QObject* parent = nullptr);

    // Connects the items of the top bar's language and help menus to the slots below.
    void connectTopView(TopView* p_pTopView);

    void developingTips();

public slots:
    void onLangEnglishTriggered(bool checked);
    void onLangSChineseTriggered(bool checked);
    void onLangTChineseTriggered(bool checked);
    void onHelpTriggered(bool checked);
    void onSoundTriggered(bool checked);
    void onSWupdateTriggered(bool checked);
    void onFWupdateTriggered(bool checked);
    void onAboutTriggered(bool checked);
    void onNetworkState(bool state);

private:
    static bool robotConnected();

    QPointer<QWidget> m_pToastParent;
};
