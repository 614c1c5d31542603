#include "app/SingleApplication.h"

#include "core/LogCategories.h"
#include "app/MainWindow.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

SingleApplication::SingleApplication(QObject* parent)
    : QObject(parent)
{
    const QString serverName = QCoreApplication::applicationName();
    qCDebug(lcApp) << "serverNamw = " << serverName;

    {
        QLocalSocket socket;
        socket.connectToServer(serverName, QIODevice::ReadWrite);
        if (socket.waitForConnected(500)) {
            m_bRunning = true;
            return;
        }
    }

    m_pLocalServer = new QLocalServer(this);
    // Only this user's processes may reach the guard.
    m_pLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_pLocalServer->listen(serverName)) {
        if (m_pLocalServer->serverError() == QAbstractSocket::AddressInUseError) {
            QLocalServer::removeServer(serverName);
            m_pLocalServer->listen(serverName);
            qCDebug(lcApp) << " socket ret= " << serverName;
        }
    }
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
