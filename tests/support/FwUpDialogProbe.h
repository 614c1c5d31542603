#pragma once

#include "FakeConnector.h"
#include "LoopbackHttpServer.h"
#include "RobotSimulator.h"
#include "TestSupport.h"
#include "net/LinkSettings.h"
#include "update/FwUpDialog.h"

#include <QStringList>

#include <memory>

// The robot update dialog with its members open to the tests.
class FwUpDialogProbe : public FwUpDialog
{
    Q_OBJECT
public:
    FwUpDialogProbe()
        : FwUpDialog(nullptr)
    {
    }

    using FwUpDialog::clearApkDir;
    using FwUpDialog::currentVersionLabel;
    using FwUpDialog::downloadApp;
    using FwUpDialog::downloadReply;
    using FwUpDialog::gifWidget;
    using FwUpDialog::latestVersionLabel;
    using FwUpDialog::m_buttons;
    using FwUpDialog::m_pTitleLabel;
    using FwUpDialog::mApkInfo;
    using FwUpDialog::needUpdate;
    using FwUpDialog::noteLabel;
    using FwUpDialog::progressBar;
    using FwUpDialog::readyUpdateCount;
    using FwUpDialog::replyWatcher;
    using FwUpDialog::statusLabel;

    QStringList buttonTexts() const;
    bool animationRunning() const;
    // Clicks the button of the current row with this text; false when there is none.
    bool press(const QString& p_text);
    // Starts the query and waits until its reply has been read.
    bool check(int p_timeoutMs = 20000);
};

// What the update dialog's tests stand on while it lives: a sandbox with its config folder, a
// loopback server named as update service and file server, project type 27 and simplified
// Chinese, and a connected robot behind the facade: a fake link (controller version code 10181,
// version text 4.8.1.2) or the simulated robot over the Wi-Fi link (version code 10181).
// Afterwards the facade is idle with its own handles and no link.
class FwUpTestBed
{
public:
    enum Robot { FakeLink, SimulatedRobot };

    explicit FwUpTestBed(Robot p_robot = FakeLink);
    ~FwUpTestBed();
    FwUpTestBed(const FwUpTestBed&) = delete;
    FwUpTestBed& operator=(const FwUpTestBed&) = delete;

    bool ready() const;
    // Null once stopped.
    LoopbackHttpServer* server() const { return m_server.get(); }
    // The fake link; null with the simulated robot.
    FakeConnector* link() const { return m_factory ? m_factory->last() : nullptr; }
    // The simulated robot; null with the fake link.
    RobotSimulator* robot() const { return m_robot.get(); }
    // Stops the server; the settings keep its address, where nothing answers now.
    void stopServer() { m_server.reset(); }

private:
    bool linkSimulatedRobot();

    QuorinTest::SandboxScope m_sandbox;
    std::unique_ptr<FakeConnectorFactory> m_factory;
    std::unique_ptr<RobotSimulator> m_robot;
    std::unique_ptr<LoopbackHttpServer> m_server;
    Net::LinkSettings m_runSettings;
    bool m_linked = false;
};
