#include "core/FileRights.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file open at the handle by a name that leads to it alone, whatever the handle was opened
// for: an ACL is read and set by name without opening the file.
QByteArray nameOf(int p_Handle)
{
    char l_Name[32];
    std::snprintf(l_Name, sizeof l_Name, "/proc/self/fd/%d", p_Handle);
    return QByteArray(l_Name);
}

QByteArray textOf(acl_t p_Acl)
{
    char* l_Text = acl_to_any_text(p_Acl, nullptr, ',', TEXT_NUMERIC_IDS);
    if (!l_Text)
        return QByteArray();
    const QByteArray l_Result(l_Text);
    acl_free(l_Text);
    return l_Result;
}

} // namespace

int FileRights::readAcl(int p_Handle, QByteArray* p_pAcl)
{
    p_pAcl->clear();
    acl_t l_Acl = acl_get_file(nameOf(p_Handle).constData(), ACL_TYPE_ACCESS);
    if (!l_Acl && errno == ENOENT)
        l_Acl = acl_get_fd(p_Handle); // no /proc
    if (!l_Acl)
        return keepsNoAcl(errno) ? 0 : errno;
    // An ACL that the bits say whole is none of its own.
    if (acl_equiv_mode(l_Acl, nullptr) != 0)
        *p_pAcl = textOf(l_Acl);
    acl_free(l_Acl);
    return 0;
}

int FileRights::writeAcl(int p_Handle, const QByteArray& p_Acl, quint32 p_Permissions)
{
    acl_t l_Acl = p_Acl.isEmpty() ? acl_from_mode(mode_t(p_Permissions)) : acl_from_text(p_Acl.constData());
    if (!l_Acl)
        return errno ? errno : EINVAL;
    const int l_Error = acl_set_fd(p_Handle, l_Acl) == 0 ? 0 : errno;
    acl_free(l_Acl);
    return l_Error;
}

int FileRights::accessTo(int p_Handle, AccessRequests* p_pGranted)
{
    static_assert(R_OK == 4 && W_OK == 2 && X_OK == 1, "the access modes are the rights");
    const QByteArray l_Name = nameOf(p_Handle);
    // Asking for nothing is always granted.
    *p_pGranted = AccessRequests::upTo(0);
    for (int l_Request = 1; l_Request <= 7; ++l_Request) {
        if (::faccessat(AT_FDCWD, l_Name.constData(), l_Request, AT_EACCESS) == 0)
            *p_pGranted |= AccessRequests::upTo(quint32(l_Request));
        // A refusal answers; any other failure (an I/O error) tells nothing.
        else if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)
            return errno;
    }
    return 0;
}

int FileRights::makeFolderPrivate(int p_Folder)
{
    struct stat l_Status;
    if (::fstat(p_Folder, &l_Status) != 0)
        return errno;
    // Its set-group-id bit, inherited from the folder it stands in, is kept: a change of the
    // mode by a saver who is not in the folder's group would drop it.
    if ((l_Status.st_mode & 07777 & ~mode_t(S_ISGID)) != 0700
        && ::fchmod(p_Folder, 0700 | (l_Status.st_mode & S_ISGID)) != 0)
        return errno;
    const QByteArray l_Name = nameOf(p_Folder);
    acl_t l_Acl = acl_from_mode(0700);
    if (!l_Acl)
        return errno;
    int l_Error = acl_set_fd(p_Folder, l_Acl) == 0 ? 0 : errno;
    acl_free(l_Acl);
    if (l_Error == 0 && acl_delete_def_file(l_Name.constData()) != 0)
        l_Error = errno;
    return keepsNoAcl(l_Error) ? 0 : l_Error;
}

int FileRights::makeFilePrivate(int p_File)
{
    if (::fchmod(p_File, 0600) != 0)
        return errno;
    acl_t l_Acl = acl_from_mode(0600);
    if (!l_Acl)
        return errno;
    const int l_Error = acl_set_fd(p_File, l_Acl) == 0 ? 0 : errno;
    acl_free(l_Acl);
    return keepsNoAcl(l_Error) ? 0 : l_Error;
}

int FileRights::giveFolderDefault(int p_Folder, int p_File)
{
    acl_t l_Acl = acl_get_file(nameOf(p_Folder).constData(), ACL_TYPE_DEFAULT);
    if (!l_Acl)
        return keepsNoAcl(errno) ? 0 : errno;
    int l_Error = 0;
    if (acl_entries(l_Acl) > 0) {
        // A file made with the mode 0666: its owner, mask (the group without one) and others
        // lose the execute right.
        bool l_Masked = false;
        acl_entry_t l_Entry;
        for (int l_Which = ACL_FIRST_ENTRY; acl_get_entry(l_Acl, l_Which, &l_Entry) == 1; l_Which = ACL_NEXT_ENTRY) {
            acl_tag_t l_Tag;
            if (acl_get_tag_type(l_Entry, &l_Tag) == 0 && l_Tag == ACL_MASK)
                l_Masked = true;
        }
        for (int l_Which = ACL_FIRST_ENTRY; acl_get_entry(l_Acl, l_Which, &l_Entry) == 1; l_Which = ACL_NEXT_ENTRY) {
            acl_tag_t l_Tag;
            acl_permset_t l_Rights;
            if (acl_get_tag_type(l_Entry, &l_Tag) != 0 || acl_get_permset(l_Entry, &l_Rights) != 0)
                continue;
            if (l_Tag == ACL_USER_OBJ || l_Tag == ACL_OTHER || l_Tag == ACL_MASK || (l_Tag == ACL_GROUP_OBJ && !l_Masked))
                acl_delete_perm(l_Rights, ACL_EXECUTE);
        }
        l_Error = refusedAclWrite();
        if (l_Error == 0 && acl_set_fd(p_File, l_Acl) != 0)
            l_Error = errno;
    }
    acl_free(l_Acl);
    return l_Error;
}
