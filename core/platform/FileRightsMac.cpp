#include "core/FileRights.h"

#include <cerrno>

#include <sys/acl.h>
#include <sys/stat.h>

int FileRights::copyPermissions(int p_Source, const QString&, int p_Handle, const QString&)
{
    struct stat l_Status;
    if (::fstat(p_Source, &l_Status) != 0 || ::fchmod(p_Handle, l_Status.st_mode & 0777) != 0)
        return errno;
    // The extended ACL, where the file has one (none: ENOENT).
    acl_t l_Acl = acl_get_fd_np(p_Source, ACL_TYPE_EXTENDED);
    if (!l_Acl)
        return errno == ENOENT ? 0 : errno;
    const int l_Error = acl_set_fd_np(p_Handle, l_Acl, ACL_TYPE_EXTENDED) == 0 ? 0 : errno;
    acl_free(l_Acl);
    return l_Error;
}
