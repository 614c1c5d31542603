#include "core/FileRights.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <utility>

namespace {

// The file open at the handle by a name that leads to it alone, whatever the handle was opened
// for: an ACL is read and set by name without opening the file.
QByteArray nameOf(int p_Handle)
{
    char l_Name[32];
    std::snprintf(l_Name, sizeof l_Name, "/proc/self/fd/%d", p_Handle);
    return QByteArray(l_Name);
}

bool noAcls(int p_Error)
{
    return p_Error == ENOTSUP || p_Error == EOPNOTSUPP || p_Error == ENOSYS;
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
        return noAcls(errno) ? 0 : errno;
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

quint32 FileRights::accessTo(int p_Handle)
{
    const QByteArray l_Name = nameOf(p_Handle);
    quint32 l_Access = 0;
    for (const auto& [l_Mode, l_Bit] : {std::pair<int, quint32>{R_OK, 4}, {W_OK, 2}, {X_OK, 1}}) {
        if (::faccessat(AT_FDCWD, l_Name.constData(), l_Mode, AT_EACCESS) == 0)
            l_Access |= l_Bit;
    }
    return l_Access;
}

QByteArray FileRights::withOwnerRights(const QByteArray& p_Acl, quint32 p_Rights)
{
    acl_t l_Acl = acl_from_text(p_Acl.constData());
    if (!l_Acl)
        return QByteArray();
    QByteArray l_Result;
    acl_entry_t l_Entry;
    for (int l_Which = ACL_FIRST_ENTRY; acl_get_entry(l_Acl, l_Which, &l_Entry) == 1; l_Which = ACL_NEXT_ENTRY) {
        acl_tag_t l_Tag;
        acl_permset_t l_Rights;
        if (acl_get_tag_type(l_Entry, &l_Tag) != 0 || l_Tag != ACL_USER_OBJ || acl_get_permset(l_Entry, &l_Rights) != 0)
            continue;
        acl_clear_perms(l_Rights);
        if (p_Rights & 4)
            acl_add_perm(l_Rights, ACL_READ);
        if (p_Rights & 2)
            acl_add_perm(l_Rights, ACL_WRITE);
        if (p_Rights & 1)
            acl_add_perm(l_Rights, ACL_EXECUTE);
        l_Result = textOf(l_Acl);
    }
    acl_free(l_Acl);
    return l_Result;
}

QByteArray FileRights::withoutGroupRights(const QByteArray& p_Acl)
{
    acl_t l_Acl = acl_from_text(p_Acl.constData());
    if (!l_Acl)
        return QByteArray();
    acl_permset_t l_GroupRights = nullptr;
    acl_permset_t l_OtherRights = nullptr;
    acl_entry_t l_Entry;
    for (int l_Which = ACL_FIRST_ENTRY; acl_get_entry(l_Acl, l_Which, &l_Entry) == 1; l_Which = ACL_NEXT_ENTRY) {
        acl_tag_t l_Tag;
        if (acl_get_tag_type(l_Entry, &l_Tag) != 0)
            continue;
        if (l_Tag == ACL_GROUP_OBJ)
            acl_get_permset(l_Entry, &l_GroupRights);
        else if (l_Tag == ACL_OTHER)
            acl_get_permset(l_Entry, &l_OtherRights);
    }
    QByteArray l_Result;
    if (l_GroupRights && l_OtherRights) {
        for (const acl_perm_t l_Perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) {
            if (acl_get_perm(l_GroupRights, l_Perm) != 1)
                acl_delete_perm(l_OtherRights, l_Perm);
        }
        acl_clear_perms(l_GroupRights);
        l_Result = textOf(l_Acl);
    }
    acl_free(l_Acl);
    return l_Result;
}
