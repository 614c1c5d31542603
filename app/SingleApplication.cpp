#include "app/SingleApplication.h"

#include "app/MainWindow.h"
#include "core/Log.h"
#include "core/LogCategories.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QLockFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest wait for another start that is checking the guard at the same moment.
const int s_lockWaitMs = 10000;
const int s_connectWaitMs = 500;

// The user of the process at the other end of the connected socket; -1 where it cannot be told.
qint64 peerUser(const QLocalSocket& socket)
{
    const int handle = int(socket.socketDescriptor());
#ifdef SO_PEERCRED
    struct ucred credentials;
    socklen_t size = sizeof credentials;
    if (::getsockopt(handle, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
        return qint64(credentials.uid);
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(handle, &user, &group) == 0)
        return qint64(user);
#endif
    return -1;
}

// Whether a program of this user answers at the name. Another user's that answers there (a
// socket planted at the name) is none: it neither stops this start nor hears of it.
bool someoneAnswers(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(s_connectWaitMs))
        return false;
    const qint64 user = peerUser(socket);
    if (user == qint64(::geteuid()))
        return true;
    WRITE_LOG(1, QStringLiteral("SingleApplication: %1 answers for user %2, not for this one: not taken for a "
                                "running copy")
                     .arg(serverName, QString::number(user)));
    return false;
}

// The guard's name: in this user's own runtime folder, where no other user can put anything;
// without one, in the temporary folder under a name of this user's. A full path stands as it is.
QString guardName()
{
    const QString application = QCoreApplication::applicationName();
    if (QDir::isAbsolutePath(application))
        return application;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat status;
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & 0077) == 0)
        return QFile::decodeName(runtime) + QLatin1Char('/') + application;
    return application + QLatin1Char('-') + QString::number(::geteuid());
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
    const QString serverName = guardName();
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
