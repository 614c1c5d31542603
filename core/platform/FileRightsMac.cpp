#include "core/FileRights.h"

#include <QByteArray>

#include <cerrno>

#include <fcntl.h>
#include <limits.h>
#include <sys/acl.h>
#include <unistd.h>
#include <sys/stat.h>

// The extended ACL holds the named entries alone: the owner, the group and others are the bits.

int FileRights::readAcl(int p_Handle, int, const QByteArray&, QByteArray* p_pAcl)
{
    p_pAcl->clear();
    acl_t l_Acl = acl_get_fd_np(p_Handle, ACL_TYPE_EXTENDED);
    if (!l_Acl)
        return errno == ENOENT || errno == ENOTSUP ? 0 : errno;
    ssize_t l_Length = 0;
    char* l_Text = acl_to_text(l_Acl, &l_Length);
    if (l_Text) {
        *p_pAcl = QByteArray(l_Text, int(l_Length));
        acl_free(l_Text);
    }
    acl_free(l_Acl);
    return 0;
}

int FileRights::writeAcl(int p_Handle, const QByteArray& p_Acl, quint32 p_Permissions)
{
    if (::fchmod(p_Handle, mode_t(p_Permissions)) != 0)
        return errno;
    acl_t l_Acl = p_Acl.isEmpty() ? acl_init(0) : acl_from_text(p_Acl.constData());
    if (!l_Acl)
        return errno;
    const int l_Error = acl_set_fd_np(p_Handle, l_Acl, ACL_TYPE_EXTENDED) == 0 ? 0 : errno;
    acl_free(l_Acl);
    return l_Error;
}

int FileRights::makeFolderPrivate(int p_Folder)
{
    if (::fchmod(p_Folder, 0700) != 0)
        return errno;
    acl_t l_Acl = acl_init(0);
    if (!l_Acl)
        return errno;
    const int l_Error = acl_set_fd_np(p_Folder, l_Acl, ACL_TYPE_EXTENDED) == 0 || errno == ENOTSUP ? 0 : errno;
    acl_free(l_Acl);
    return l_Error;
}

int FileRights::makeFilePrivate(int p_File)
{
    if (::fchmod(p_File, 0600) != 0)
        return errno;
    acl_t l_Acl = acl_init(0);
    if (!l_Acl)
        return errno;
    const int l_Error = acl_set_fd_np(p_File, l_Acl, ACL_TYPE_EXTENDED) == 0 || errno == ENOTSUP ? 0 : errno;
    acl_free(l_Acl);
    return l_Error;
}

int FileRights::giveOwnerRights(int, const QByteArray&, quint32)
{
    // A folder's inherited entries add to a new folder's bits; they take nothing from its owner.
    return EACCES;
}

int FileRights::giveFolderDefault(int, int, bool* p_pOthersGiven)
{
    *p_pOthersGiven = false;
    // Inherited entries of the folder's extended ACL are given by the system to a file made in
    // it; a file made elsewhere and moved in keeps its own.
    return 0;
}

int FileRights::accessTo(int p_Handle, int, const QByteArray&, AccessRequests* p_pGranted)
{
    static_assert(R_OK == 4 && W_OK == 2 && X_OK == 1, "the access modes are the rights");
    // Asking for nothing is always granted.
    *p_pGranted = AccessRequests::upTo(0);
    char l_Path[PATH_MAX];
    if (::fcntl(p_Handle, F_GETPATH, l_Path) != 0)
        return errno;
    for (int l_Request = 1; l_Request <= 7; ++l_Request) {
        if (::faccessat(AT_FDCWD, l_Path, l_Request, AT_EACCESS) == 0)
            *p_pGranted |= AccessRequests::upTo(quint32(l_Request));
        // A refusal answers; any other failure (an I/O error) tells nothing.
        else if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)
            return errno;
    }
    return 0;
}
