#include "app/SingleApplication.h"

#include "app/MainWindow.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/OwnFolder.h"
#include "core/SandBox.h"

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

// Makes the folder where nothing stands at its name, and tells whether it is the user's alone;
// where not, the log says why.
bool usableGuardFolder(const QString& folder, bool make)
{
    // Made where missing; whatever stands there already is only looked at.
    if (make)
        OwnFolder::make(folder);
    QString why;
    if (OwnFolder::isPrivate(folder, &why))
        return true;
    WRITE_LOG(1, QStringLiteral("SingleApplication: %1 %2: not used for the guard").arg(folder, why));
    return false;
}

// The guard's folder, the user's alone: the runtime folder where it is; else a folder of the
// user's own in the temporary folder; else the user's cache folder, where another user who has
// taken the name in the temporary folder cannot follow. Empty where none is.
QString guardFolder()
{
    // A relative value is ignored, as the XDG rules ask.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !QDir::isAbsolutePath(runtime))
        WRITE_LOG(1, QStringLiteral("SingleApplication: XDG_RUNTIME_DIR=%1 is no absolute path: ignored").arg(runtime));
    else if (!runtime.isEmpty() && usableGuardFolder(runtime, false))
        return runtime;
    const QString temporary = QDir::tempPath() + QStringLiteral("/quorin-") + QString::number(::geteuid());
    if (usableGuardFolder(temporary, true))
        return temporary;
    const QString cache = SandBox::userCacheFolder();
    if (!cache.isEmpty() && usableGuardFolder(cache, true))
        return cache;
    return QString();
}

// The guard's name, in its folder; a full path stands as it is. Empty where there is no folder
// for it.
QString guardName()
{
    const QString application = QCoreApplication::applicationName();
    if (QDir::isAbsolutePath(application))
        return application;
    const QString folder = guardFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + application;
}

// Why the lock's name is not this user's to wait on: something of another user's, or no file, stands
// there (and QLockFile would wait on it until its time is up). Empty where it is free or a file of
// this user's.
QString heldLock(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    if (status.st_uid != ::geteuid())
        return QStringLiteral("belongs to user %1").arg(status.st_uid);
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("is no file");
    return QString();
}

} // namespace

SingleApplication::SingleApplication(QObject* parent)
    : QObject(parent)
{
    const QString serverName = guardName();
    qCDebug(lcApp) << "serverName = " << serverName;
    if (serverName.isEmpty()) {
        WRITE_LOG(1, QStringLiteral("SingleApplication: no folder of this user's alone for the guard: this copy runs "
                                    "unguarded"));
        return;
    }

    // Two starts at the same instant (several files opened together) take turns: otherwise the
    // later one can find the earlier one's socket not yet there, listen itself and so replace
    // it, and both run.
    const QString lockName = serverName + QStringLiteral(".lock");
    QLockFile lock(lockName);
    const QString held = heldLock(lockName);
    if (!held.isEmpty())
        WRITE_LOG(1, QStringLiteral("SingleApplication: the lock %1 %2; checking without it").arg(lockName, held));
    else if (!lock.tryLock(s_lockWaitMs))
        WRITE_LOG(1, QStringLiteral("SingleApplication: no lock on %1 (error %2); checking unguarded")
                         .arg(lockName, QString::number(int(lock.error()))));

    // Only a socket that answers nobody at a second attempt too is stale (its process died).
    if (someoneAnswers(serverName) || someoneAnswers(serverName)) {
        m_bRunning = true;
        return;
    }

    // Something of another user's at the name is named; the guard takes its place where the
    // folder lets it (in a folder of this user's alone, it does).
    struct stat status;
    if (::lstat(QFile::encodeName(serverName).constData(), &status) == 0 && status.st_uid != ::geteuid())
        WRITE_LOG(1, QStringLiteral("SingleApplication: %1 belongs to user %2: the guard takes its place")
                         .arg(serverName, QString::number(status.st_uid)));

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
