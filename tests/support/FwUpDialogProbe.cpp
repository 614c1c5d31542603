#include "FwUpDialogProbe.h"

#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/LanguageChanger.h"
#include "net/ConnectorInstance.h"
#include "update/UpdateSettings.h"
#include "widgets/GifWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>

QStringList FwUpDialogProbe::buttonTexts() const
{
    QStringList texts;
    for (const QPushButton* button : m_buttons)
        texts << button->text();
    return texts;
}

bool FwUpDialogProbe::animationRunning() const
{
    return !gifWidget->isHidden() && gifWidget->m_pMovie->state() == QMovie::Running;
}

bool FwUpDialogProbe::press(const QString& p_text)
{
    for (QPushButton* button : m_buttons) {
        if (button->text() == p_text) {
            button->click();
            return true;
        }
    }
    return false;
}

bool FwUpDialogProbe::check(int p_timeoutMs)
{
    QSignalSpy finished(&replyWatcher, &QFutureWatcher<QByteArray>::finished);
    gotoCheck();
    return finished.wait(p_timeoutMs);
}

FwUpTestBed::FwUpTestBed()
    : m_server(std::make_unique<LoopbackHttpServer>())
{
    QDir().mkpath(Config::configFolder());
    Config::setValue(UpdateSettings::ServiceKey, m_server->baseUrl());
    Config::setValue(UpdateSettings::FilesKey, m_server->baseUrl());
    Config::setValue(UpdateSettings::ControllerPackageKey, QStringLiteral("org.quorin.controller"));
    Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_USB, Net::Attribute_t());
    if (FakeConnector* fake = link()) {
        fake->m_bConnected = true;
        fake->m_nCoreboxVersion = 10181;
        fake->m_strCoreboxVersion = QStringLiteral("4.8.1.2");
    }
    CommonHelper::getInstance()->setProjectType(27);
    LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
}

FwUpTestBed::~FwUpTestBed()
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    facade->cancel();
    facade->unlink();
    facade->resetSendFileSuccessHandle();
    facade->resetSendFileProgressHandle();
    for (const QString& key :
         {UpdateSettings::ServiceKey, UpdateSettings::FilesKey, UpdateSettings::ControllerPackageKey})
        Config::setValue(key, QString());
    CommonHelper::getInstance()->setProjectType(27);
    LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
}

bool FwUpTestBed::ready() const
{
    return m_server && m_server->isListening() && link() && QFileInfo(Config::configFolder()).isDir();
}
