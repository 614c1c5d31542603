/*
 * Carries out the menu entries of the top bar. connectTopView ties the actions to slots here, and
 * most of these just pass the press on to a shared object or open a dialog. The firmware update
 * runs in two halves: onFWupdateTriggered checks robot and version and starts a network check, and
 * onNetworkState goes on when the result signal arrives.
 */
#include "app/MenuActions.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "core/LogCategories.h"
#include "net/Connector.h"
#include "net/ConnectorInstance.h"
#include "ui/TopView.h"
#include "update/FwUpDialog.h"
#include "update/UpdateCheckDialog.h"
#include "update/VersionCheck.h"
#include "widgets/AboutDialog.h"
#include "widgets/MessageDialog.h"
#include "widgets/SoundEffect.h"

#include <QAction>

MenuActions::MenuActions(QWidget* p_pToastParent, QObject* parent)
    : QObject(parent)
    , m_pToastParent(p_pToastParent)
{
}

// Needs a TopView whose actions already exist, and should run once for each: a second call would
// make every press act twice.
void MenuActions::connectTopView(TopView* p_pTopView)
{
    connect(p_pTopView->m_pLangEnglishAction, &QAction::triggered, this, &MenuActions::onLangEnglishTriggered);
    connect(p_pTopView->m_pLangSChineseAction, &QAction::triggered, this, &MenuActions::onLangSChineseTriggered);
    connect(p_pTopView->m_pLangTChineseAction, &QAction::triggered, this, &MenuActions::onLangTChineseTriggered);
    connect(p_pTopView->m_pHelpItemAction, &QAction::triggered, this, &MenuActions::onHelpTriggered);
    connect(p_pTopView->m_pSoundAction, &QAction::triggered, this, &MenuActions::onSoundTriggered);
    connect(p_pTopView->m_pSWupdateAction, &QAction::triggered, this, &MenuActions::onSWupdateTriggered);
    connect(p_pTopView->m_pFWupdateAction, &QAction::triggered, this, &MenuActions::onFWupdateTriggered);
    connect(p_pTopView->m_pAboutAction, &QAction::triggered, this, &MenuActions::onAboutTriggered);
}

void MenuActions::onLangEnglishTriggered(bool)
{
    LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
}

void MenuActions::onLangSChineseTriggered(bool)
{
    LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
}

void MenuActions::onLangTChineseTriggered(bool)
{
    LanguageChanger::getInstance()->setLanguage(LanguageChanger::TChinese);
}

void MenuActions::onHelpTriggered(bool)
{
    developingTips();
}

void MenuActions::developingTips()
{
    MessageDialog::information(tr("编程机器人正在努力开发中，敬请期待！"), m_pToastParent);
}

void MenuActions::onSoundTriggered(bool checked)
{
    // For a checkable action, the signal carries the state after the press, so it can be used
    // directly as the new setting.
    SoundEffect::setEnable(checked);
}

void MenuActions::onSWupdateTriggered(bool)
{
    UpdateCheckDialog* dialog = UpdateCheckDialog::getInstance();
    // Started before exec(), which returns only when the dialog is closed.
    dialog->check();
    dialog->exec();
}

void MenuActions::onAboutTriggered(bool)
{
    // A local object is enough, because exec() blocks until the dialog is closed.
    AboutDialog dialog(nullptr);
    dialog.exec();
}

bool MenuActions::robotConnected()
{
    const Net::Connector* connector = Net::ConnectorInstance::getInstance()->getConnector();
    // No connector at all counts as not connected.
    return connector && connector->m_bConnected;
}

void MenuActions::onFWupdateTriggered(bool)
{
    // Robot and version come first, so that no network check is started for an update that could
    // not go ahead.
    if (!robotConnected()) {
        MessageDialog::information(tr("请先连接机器人"), m_pToastParent);
        return;
    }
    const int type = CommonHelper::getInstance()->getProjectType();
    const int version = Net::ConnectorInstance::getInstance()->coreboxVersion();
    if (!checkFrimwareUpdateVersionCompatiable(type, version)) {
        qCDebug(lcApp) << "MenuActions: no update for project type" << type << "controller version" << version;
        MessageDialog::information(tr("机器人当前版本不支持固件升级功能"), m_pToastParent);
        return;
    }
    // Connected before the check starts, so that even a result delivered at once is not missed.
    connect(CommonHelper::getInstance(), &CommonHelper::sigLookUpHostResult, this, &MenuActions::onNetworkState);
    CommonHelper::getInstance()->checkNetWorkOnline();
}

void MenuActions::onNetworkState(bool state)
{
    // One result ends every subscription, however many presses made them.
    disconnect(CommonHelper::getInstance(), &CommonHelper::sigLookUpHostResult, this, &MenuActions::onNetworkState);
    if (!state) {
        MessageDialog::information(tr("请连接网络"), m_pToastParent);
        return;
    }
    // Time has passed since the press, and the robot may have gone while the network was being
    // checked, so the connection is tested again.
    if (!robotConnected()) {
        MessageDialog::information(tr("请先连接机器人"), m_pToastParent);
        return;
    }
    FwUpDialog dialog(nullptr);
    // As with the software update, the check has to be set going before exec() blocks.
    dialog.gotoCheck();
    dialog.exec();
}
