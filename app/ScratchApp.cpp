/*
 * Ties the application's state changes to the robot link and routes file-open requests to the main
 * window. Leaving the foreground starts a single-shot timer; returning in time cancels it on links
 * other than serial, otherwise onTimeout() stops the script and then puts the connector in the
 * background. File paths that arrive before the main window exists wait in a list until
 * deliverPendingFileOpens() posts them.
 */
#include "app/ScratchApp.h"

#include "core/LogCategories.h"
#include "core/SandBox.h"
#include "app/MainWindow.h"
#include "net/ConnectorInstance.h"
#include "runtime/Executor.h"

#include <QFileOpenEvent>
#include <QTimer>

ScratchApp::ScratchApp(int& argc, char** argv, int flags)
    : QApplication(argc, argv, flags)
    , m_pBackgroundTimer(new QTimer(this))
{
    // Settled before the guard, so that what the guard has to say reaches the log file.
    SandBox::settle(applicationDirPath());
    m_pSingleApplication = new SingleApplication(this);
    connect(this, &QGuiApplication::applicationStateChanged, this, &ScratchApp::onApplicationStateChanged);
    m_pBackgroundTimer->setSingleShot(true);
    m_pBackgroundTimer->setInterval(BackgroundDelayMs);
    connect(m_pBackgroundTimer, &QTimer::timeout, this, &ScratchApp::onTimeout);
}

ScratchApp::~ScratchApp() = default;

void ScratchApp::onApplicationStateChanged(Qt::ApplicationState state)
{
    const int linkKind = Net::ConnectorInstance::getInstance()->m_connectType;
    switch (state) {
    case Qt::ApplicationSuspended:
        qCDebug(lcApp) << "ApplicationStateChanged Suspended";
        // Starting a running timer restarts it, so going from inactive to suspended counts the
        // full delay again.
        m_pBackgroundTimer->start(BackgroundDelayMs);
        break;
    case Qt::ApplicationInactive:
        qCDebug(lcApp) << "ApplicationStateChanged Inactive";
        // Losing the window focus does not start the countdown on a serial link.
        if (linkKind != Net::CONNECT_SERIAL)
            m_pBackgroundTimer->start(BackgroundDelayMs);
        break;
    case Qt::ApplicationActive:
        qCDebug(lcApp) << "ApplicationStateChanged Active";
        if (linkKind != Net::CONNECT_SERIAL) {
            // Back after 1500 ms, for example, the 2000 ms timer has not fired and the script
            // keeps running; enterForeground() is called either way.
            m_pBackgroundTimer->stop();
            Net::ConnectorInstance::getInstance()->enterForeground();
        }
        break;
    case Qt::ApplicationHidden:
        break;
    }
}

void ScratchApp::onTimeout()
{
    // Matters when the slot is called directly: a countdown still pending would otherwise run it a
    // second time.
    m_pBackgroundTimer->stop();
    // A script running on the robot stops first, as the stop button stops it: without its close
    // frames the robot's motors would go on turning once the link is gone.
    if (Executor* executor = Executor::getInstance())
        executor->stopAndSwitchOffRobot();
    Net::ConnectorInstance::getInstance()->enterBackground();
}

bool ScratchApp::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent*>(e)->file();
        // A fresh event is posted because Qt owns the one being handled; the event queue deletes
        // the posted copy after delivery.
        if (pMainWindow)
            QCoreApplication::postEvent(pMainWindow, new QFileOpenEvent(path));
        else
            m_pendingFileOpens.append(path);
        return true;
    }
    return QApplication::event(e);
}

void ScratchApp::deliverPendingFileOpens()
{
    // Without a window the list is kept, so a later call can still deliver it.
    if (!pMainWindow)
        return;
    for (const QString& path : qAsConst(m_pendingFileOpens))
        QCoreApplication::postEvent(pMainWindow, new QFileOpenEvent(path));
    // Emptied so that another call does not open the same files again.
    m_pendingFileOpens.clear();
}
