/*
 * Makes folders and checks or restricts who may use them. A PathWalk reaches the folder, and the
 * tests and changes then act on the handle it gives and not on the path, so they concern the
 * folder that was reached even if the path is changed meanwhile.
 */
#include "core/OwnFolder.h"

#include "core/PathWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OwnFolder::make(const QString& p_Path, Failure* p_pFailure)
{
    // A text from the walk goes before the error number; without one, the system's text for the
    // number is reported.
    const auto l_Fail = [p_pFailure](const QString& p_Folder, int p_Error, const QString& p_Why = QString()) {
        if (p_pFailure)
            *p_pFailure = {p_Folder, p_Why.isEmpty() ? qt_error_string(p_Error) : p_Why};
        return false;
    };
    PathWalk l_Walk(QDir(p_Path).absolutePath(), PathWalk::Target::MadeFolder, PathWalk::Way::ClosedAbove);
    if (!l_Walk.ok())
        return l_Fail(l_Walk.failedPath(), l_Walk.error(), l_Walk.failureForLog());
    // AT_EACCESS tests the effective user, whose rights decide later file operations; the default
    // would test the real one. Creating entries needs both write and search rights.
    if (::faccessat(l_Walk.folder(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        return l_Fail(l_Walk.folderPath(), errno);
    return true;
}

bool OwnFolder::closeToOthers(const QString& p_Path)
{
    PathWalk l_Walk(p_Path, PathWalk::Target::Folder);
    return l_Walk.ok() && closeToOthers(l_Walk.folder()) == 0;
}

// Returns 0 or an errno value. The owner is written only when the folder belongs to someone else,
// which tells that case from other errors.
int OwnFolder::closeToOthers(int p_Folder, unsigned* p_pOwner)
{
    // The walk's handle reads nothing and changes nothing: the folder is opened for its rights.
    const int l_Handle = ::openat(p_Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l_Handle < 0)
        return errno;
    struct stat l_Status;
    int l_Error = ::fstat(l_Handle, &l_Status) == 0 ? 0 : errno;
    // Ownership is settled before any change, so another user's folder keeps its mode even when
    // the process would have the right to alter it.
    if (l_Error == 0 && l_Status.st_uid != ::geteuid()) {
        if (p_pOwner)
            *p_pOwner = l_Status.st_uid;
        l_Error = EPERM;
    }
    // The mask clears the rights of group and others and keeps the owner's and the special bits:
    // 0755 becomes 0700, 02770 becomes 02700. A folder already closed is not touched.
    if (l_Error == 0 && (l_Status.st_mode & 077) != 0 && ::fchmod(l_Handle, l_Status.st_mode & 07700) != 0)
        l_Error = errno;
    ::close(l_Handle);
    return l_Error;
}

bool OwnFolder::isPrivate(const QString& p_Path, QString* p_pWhy)
{
    const auto l_Refuse = [p_pWhy](const QString& p_Why) {
        if (p_pWhy)
            *p_pWhy = p_Why;
        return false;
    };
    PathWalk l_Walk(p_Path, PathWalk::Target::Folder, PathWalk::Way::ClosedAbove);
    const QString l_NoFolder = QStringLiteral("is no folder (a link or a file stands there)");
    // A link the walk does not follow is refused (error 0) as what stands there is no folder.
    if (!l_Walk.ok())
        return l_Refuse(l_Walk.refusal() == PathWalk::Refusal::Link || l_Walk.error() == ENOTDIR ? l_NoFolder
                                                                                                : l_Walk.failureForLog());
    struct stat l_Status;
    if (::fstat(l_Walk.folder(), &l_Status) != 0)
        return l_Refuse(qt_error_string(errno));
    if (!S_ISDIR(l_Status.st_mode))
        return l_Refuse(l_NoFolder);
    if (l_Status.st_uid != ::geteuid())
        return l_Refuse(QStringLiteral("belongs to user %1").arg(l_Status.st_uid));
    // Any single right for group or others is enough to refuse: 0750 leaves 050 under the mask and
    // is reported as mode 0750. Unlike closeToOthers(), this only looks and changes nothing.
    if ((l_Status.st_mode & 077) != 0)
        return l_Refuse(QStringLiteral("is open to other users (mode %1)").arg(l_Status.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return true;
}
