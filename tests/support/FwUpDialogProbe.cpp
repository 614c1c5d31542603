/*
 * Drives the update dialog from a test and builds the surroundings it needs. The test bed points
 * the settings at its loopback server, then brings up a fake link or a simulated robot. Whether
 * that worked is kept in m_linked and reported by ready(), which a test has to ask, since the
 * constructor itself does not fail.
 */
#include "FwUpDialogProbe.h"

#include "LinkTestSupport.h"

#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/LanguageChanger.h"
#include "net/ConnectorInstance.h"
#include "update/UpdateSettings.h"
#include "widgets/GifWidget.h"

#include <QDebug>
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
    // isHidden() tells whether the widget itself was hidden, so a running animation counts even
    // while the dialog has not been shown.
    return !gifWidget->isHidden() && gifWidget->m_pMovie->state() == QMovie::Running;
}

// Clicks the first button whose text matches exactly. True means that a button was found: click()
// does nothing on a disabled one.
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
    // The spy is attached before the query starts, and wait() runs the event loop in which the
    // watcher reports its end.
    QSignalSpy finished(&replyWatcher, &QFutureWatcher<QByteArray>::finished);
    gotoCheck();
    return finished.wait(p_timeoutMs);
}

FwUpTestBed::FwUpTestBed(Robot p_robot)
    : m_server(std::make_unique<LoopbackHttpServer>())
{
    QDir().mkpath(Config::configFolder());
    Config::setValue(UpdateSettings::ServiceKey, m_server->baseUrl());
    Config::setValue(UpdateSettings::FilesKey, m_server->baseUrl());
    Config::setValue(UpdateSettings::ControllerPackageKey, QStringLiteral("org.quorin.controller"));
    CommonHelper::getInstance()->setProjectType(27);
    LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
    if (p_robot == SimulatedRobot) {
        m_linked = linkSimulatedRobot();
        return;
    }
    // Made before Create() is called, since link() below asks this factory for the last connector
    // it made.
    m_factory = std::make_unique<FakeConnectorFactory>();
    Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_USB, Net::Attribute_t());
    if (FakeConnector* fake = link()) {
        fake->m_bConnected = true;
        fake->m_nCoreboxVersion = 10181;
        fake->m_strCoreboxVersion = QStringLiteral("4.8.1.2");
        m_linked = true;
    }
}

bool FwUpTestBed::linkSimulatedRobot()
{
    QString error;
    // Keeps the run's settings before anything replaces them. If this fails, m_robot is still
    // null, and the destructor then leaves the settings alone.
    if (!Net::LinkSettings::current(&m_runSettings, &error)) {
        qWarning() << "link settings:" << error;
        return false;
    }
    RobotSimulator::Options options = QuorinTest::simulatorOptions(RobotSimulator::Wifi);
    options.versionCode = 10181;
    options.fileDirectory = QDir(m_sandbox.path()).filePath(QStringLiteral("robot"));
    m_robot = std::make_unique<RobotSimulator>(options);
    if (!m_robot->start(&error)) {
        qWarning() << "simulator:" << error;
        return false;
    }
    // No test of the update is about a time limit of the link.
    Net::LinkSettings settings = QuorinTest::linkSettingsFor(*m_robot);
    QuorinTest::putLimitsBeyondReach(&settings);
    Net::LinkSettings::setCurrent(settings);

    Net::Attribute_t hotspot;
    hotspot.insert(Net::Attribute_t::SSID, QStringLiteral("robot-ap"));
    hotspot.insert(Net::Attribute_t::SSID_PWD, QStringLiteral("12345678"));
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    facade->Create(Net::CONNECT_WIFI, hotspot);
    // The connected signal has to arrive while wait() runs, within 10 seconds; otherwise m_linked
    // stays false.
    QSignalSpy up(facade, &Net::ConnectorInstance::connected);
    facade->linkToRobot();
    return up.wait(10000);
}

FwUpTestBed::~FwUpTestBed()
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    // The link is taken down first, while the robot or the factory behind it still exists.
    facade->cancel();
    facade->unlink();
    facade->resetSendFileSuccessHandle();
    facade->resetSendFileProgressHandle();
    // m_robot is set even when its start failed, so the saved settings are put back in that case
    // too.
    if (m_robot) {
        m_robot.reset();
        Net::LinkSettings::setCurrent(m_runSettings);
    }
    m_factory.reset();
    for (const QString& key :
         {UpdateSettings::ServiceKey, UpdateSettings::FilesKey, UpdateSettings::ControllerPackageKey})
        Config::setValue(key, QString());
    CommonHelper::getInstance()->setProjectType(27);
    LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
}

bool FwUpTestBed::ready() const
{
    return m_server && m_server->isListening() && m_linked && QFileInfo(Config::configFolder()).isDir();
}
