#include "core/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& p_Path)
{
    return QFile::encodeName(p_Path);
}

} // namespace

bool OwnFolder::make(const QString& p_Path, Failure* p_pFailure)
{
    const auto l_Fail = [p_pFailure](const QString& p_Folder, int p_Error) {
        if (p_pFailure)
            *p_pFailure = {p_Folder, qt_error_string(p_Error)};
        return false;
    };
    const QString l_Path = QDir::cleanPath(QDir(p_Path).absolutePath());
    // Up to the nearest folder that is there; what stands in the way (a file) is named.
    QStringList l_Missing;
    QString l_At = l_Path;
    struct stat l_Status;
    while (::stat(encoded(l_At).constData(), &l_Status) != 0) {
        const QString l_Parent = QFileInfo(l_At).path();
        if (l_Parent == l_At)
            return l_Fail(l_At, errno);
        l_Missing.prepend(l_At);
        l_At = l_Parent;
    }
    if (!S_ISDIR(l_Status.st_mode))
        return l_Fail(l_At, ENOTDIR);
    for (const QString& l_Folder : qAsConst(l_Missing)) {
        if (::mkdir(encoded(l_Folder).constData(), 0700) != 0 && errno != EEXIST)
            return l_Fail(l_Folder, errno);
    }
    if (::stat(encoded(l_Path).constData(), &l_Status) != 0)
        return l_Fail(l_Path, errno);
    if (!S_ISDIR(l_Status.st_mode))
        return l_Fail(l_Path, ENOTDIR);
    if (::faccessat(AT_FDCWD, encoded(l_Path).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return l_Fail(l_Path, errno);
    return true;
}

bool OwnFolder::closeToOthers(const QString& p_Path)
{
    const int l_Handle = ::open(encoded(p_Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l_Handle < 0)
        return false;
    struct stat l_Status;
    bool l_Closed = ::fstat(l_Handle, &l_Status) == 0 && l_Status.st_uid == ::geteuid();
    if (l_Closed && (l_Status.st_mode & 077) != 0)
        l_Closed = ::fchmod(l_Handle, l_Status.st_mode & 07700) == 0;
    ::close(l_Handle);
    return l_Closed;
}

bool OwnFolder::isPrivate(const QString& p_Path, QString* p_pWhy)
{
    const auto l_Refuse = [p_pWhy](const QString& p_Why) {
        if (p_pWhy)
            *p_pWhy = p_Why;
        return false;
    };
#ifdef O_PATH
    // A handle that reads nothing: another user's folder closed to this one is told by its owner.
    const int l_Flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
    const int l_Flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
    const int l_Handle = ::open(encoded(p_Path).constData(), l_Flags);
    if (l_Handle < 0) {
        const int l_Error = errno;
        if (l_Error == ELOOP || l_Error == ENOTDIR)
            return l_Refuse(QStringLiteral("is no folder (a link or a file stands there)"));
        return l_Refuse(qt_error_string(l_Error));
    }
    struct stat l_Status;
    const bool l_Read = ::fstat(l_Handle, &l_Status) == 0;
    const int l_Error = errno;
    ::close(l_Handle);
    if (!l_Read)
        return l_Refuse(qt_error_string(l_Error));
    if (!S_ISDIR(l_Status.st_mode))
        return l_Refuse(QStringLiteral("is no folder (a link or a file stands there)"));
    if (l_Status.st_uid != ::geteuid())
        return l_Refuse(QStringLiteral("belongs to user %1").arg(l_Status.st_uid));
    if ((l_Status.st_mode & 077) != 0)
        return l_Refuse(QStringLiteral("is open to other users (mode %1)").arg(l_Status.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return true;
}
