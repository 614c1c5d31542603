#pragma once

#include "FakeConnector.h"
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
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

    using FwUpDialog::currentVersionLabel;
    using FwUpDialog::downloadReply;
    using FwUpDialog::gifWidget;
    using FwUpDialog::latestVersionLabel;
    using FwUpDialog::m_buttons;
    using FwUpDialog::m_pTitleLabel;
    using FwUpDialog::mApkInfo;
    using FwUpDialog::needUpdate;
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
// loopback server named as update service and file server, a connected fake link behind the
// facade (controller version code 10181, version text 4.8.1.2), project type 27 and simplified
// Chinese. Afterwards the facade is idle with its own handles and no link.
class FwUpTestBed
{
public:
    FwUpTestBed();
    ~FwUpTestBed();
    FwUpTestBed(const FwUpTestBed&) = delete;
    FwUpTestBed& operator=(const FwUpTestBed&) = delete;

    bool ready() const;
    // Null once stopped.
    LoopbackHttpServer* server() const { return m_server.get(); }
    FakeConnector* link() const { return m_factory.last(); }
    // Stops the server; the settings keep its address, where nothing answers now.
    void stopServer() { m_server.reset(); }

private:
    QuorinTest::SandboxScope m_sandbox;
    FakeConnectorFactory m_factory;
    std::unique_ptr<LoopbackHttpServer> m_server;
};
