#include "app/SingleApplication.h"

#include "app/MainWindow.h"
#include "core/Log.h"
#include "core/LogCategories.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

// Longest wait for another start that is checking the guard at the same moment.
const int s_lockWaitMs = 10000;
const int s_connectWaitMs = 500;

bool someoneAnswers(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName, QIODevice::ReadWrite);
    return socket.waitForConnected(s_connectWaitMs);
}

// Beside the guard's socket, which a relative name puts into the temporary folder.
QString lockPath(const QString& serverName)
{
    const QString path = QDir::isAbsolutePath(serverName) ? serverName : QDir::temp().filePath(serverName);
    return path + QStringLiteral(".lock");
}

} // namespace

SingleApplication::SingleApplication(QObject* parent)
    : QObject(parent)
{
    const QString serverName = QCoreApplication::applicationName();
    qCDebug(lcApp) << "serverName = " << serverName;

    // Two starts at the same instant (several files opened together) take turns: otherwise the
    // later one can find the earlier one's socket not yet there, listen itself and so replace
    // it, and both run.
    QLockFile lock(lockPath(serverName));
    if (!lock.tryLock(s_lockWaitMs))
        WRITE_LOG(1, QStringLiteral("SingleApplication: no lock on %1 (error %2); checking unguarded")
                         .arg(lockPath(serverName), QString::number(int(lock.error()))));

    // Only a socket that answers nobody at a second attempt too is stale (its process died).
    if (someoneAnswers(serverName) || someoneAnswers(serverName)) {
        m_bRunning = true;
        return;
    }

    m_pLocalServer = new QLocalServer(this);
    // Only this user's processes may reach the guard. With this option the server is set up
    // aside and moved over the name, replacing a stale socket; hence the check above.
    m_pLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_pLocalServer->listen(serverName) && m_pLocalServer->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(serverName);
        m_pLocalServer->listen(serverName);
        qCDebug(lcApp) << " socket ret= " << serverName;
    }
    if (!m_pLocalServer->isListening())
        WRITE_LOG(1, QStringLiteral("SingleApplication: cannot listen on %1: %2")
                         .arg(serverName, m_pLocalServer->errorString()));
    connect(m_pLocalServer, &QLocalServer::newConnection, this, &SingleApplication::newLocalSocketConnection);
}

void SingleApplication::newLocalSocketConnection()
{
    // The connection carries no data: take it and let it go.
    while (QLocalSocket* socket = m_pLocalServer->nextPendingConnection())
        socket->deleteLater();
    qCDebug(lcApp) << "SingleApplication::newLocalSocketConnection raise";
    if (!pMainWindow)
        return;
    pMainWindow->raise();
    pMainWindow->activateWindow();
    pMainWindow->showMaximized();
}
