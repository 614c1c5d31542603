#include "core/FileRights.h"

#include "core/Log.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kGroupBits = 0070;

void logFailure(const QString& p_What, const QString& p_Path, int p_Error)
{
    WRITE_LOG(1, QStringLiteral("FileRights: %1 of %2 not given: %3").arg(p_What, p_Path, qt_error_string(p_Error)));
}

} // namespace

bool FileRights::carryOver(const QString& p_From, int p_Handle, const QString& p_HandlePath)
{
    const QByteArray l_From = QFile::encodeName(p_From);
    struct stat l_Old;
    if (::stat(l_From.constData(), &l_Old) != 0) {
        logFailure(QStringLiteral("the rights"), p_From, errno);
        return false;
    }
    bool l_All = true;

    // The owner first: a change of owner may clear permission bits.
    if (::geteuid() == 0 && ::fchown(p_Handle, l_Old.st_uid, l_Old.st_gid) != 0) {
        logFailure(QStringLiteral("the owner"), p_From, errno);
        l_All = false;
    } else if (::geteuid() != 0 && ::fchown(p_Handle, uid_t(-1), l_Old.st_gid) != 0 && errno != EPERM) {
        logFailure(QStringLiteral("the group"), p_From, errno);
        l_All = false;
    }
    struct stat l_New;
    if (::fstat(p_Handle, &l_New) != 0)
        return false;
    const bool l_GroupKept = l_New.st_gid == l_Old.st_gid;
    if (!l_GroupKept)
        WRITE_LOG(1, QStringLiteral("FileRights: %1 cannot be given the group of %2; its group gets no rights")
                         .arg(p_HandlePath, p_From));

    // A regular file is opened for its ACL; anything else (a named pipe, a device) gives its bits alone.
    int l_Source = -1;
    if (S_ISREG(l_Old.st_mode))
        l_Source = ::open(l_From.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat l_Opened;
    if (l_Source >= 0 && (::fstat(l_Source, &l_Opened) != 0 || l_Opened.st_ino != l_Old.st_ino
                          || l_Opened.st_dev != l_Old.st_dev)) {
        ::close(l_Source);
        l_Source = -1;
    }
    if (l_Source >= 0) {
        const int l_Error = copyPermissions(l_Source, p_From, p_Handle, p_HandlePath);
        ::close(l_Source);
        if (l_Error != 0) {
            logFailure(QStringLiteral("the permissions"), p_From, l_Error);
            l_All = false;
        }
    } else if (S_ISREG(l_Old.st_mode)) {
        WRITE_LOG(1, QStringLiteral("FileRights: the ACL of %1 cannot be read; %2 gets its permission bits alone")
                         .arg(p_From, p_HandlePath));
        l_All = false;
    }

    // Set here whatever the platform's part gave: the bits of the old file, without a special bit,
    // and none for a group that is not the old file's. With an ACL, the group bits are its mask.
    const mode_t l_Wanted = l_Old.st_mode & kPermissionBits & (l_GroupKept ? kPermissionBits : ~kGroupBits);
    if (::fstat(p_Handle, &l_New) != 0 || (l_New.st_mode & 07777) != l_Wanted) {
        if (::fchmod(p_Handle, l_Wanted) != 0) {
            logFailure(QStringLiteral("the permission bits"), p_From, errno);
            return false;
        }
    }
    return l_All && l_GroupKept;
}
