#include "core/FileRights.h"

#include "core/Log.h"

#include <QString>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kPermissionBits = 0777;
constexpr quint32 kGroupBits = 0070;

// The bits without any rights for the group, and for others none that the group lacked.
quint32 withoutGroupBits(quint32 p_Permissions)
{
    const quint32 l_Group = (p_Permissions & kGroupBits) >> 3;
    return (p_Permissions & 0700) | (p_Permissions & 0007 & l_Group);
}

} // namespace

FileRights FileRights::of(int p_Handle)
{
    FileRights l_Rights;
    struct stat l_Status;
    if (::fstat(p_Handle, &l_Status) != 0)
        return l_Rights;
    const int l_Error = readAcl(p_Handle, &l_Rights.m_acl);
    if (l_Error != 0) {
        WRITE_LOG(1, QStringLiteral("FileRights: the ACL cannot be read: %1").arg(qt_error_string(l_Error)));
        return FileRights();
    }
    l_Rights.m_valid = true;
    l_Rights.m_owner = quint32(l_Status.st_uid);
    l_Rights.m_group = quint32(l_Status.st_gid);
    l_Rights.m_permissions = quint32(l_Status.st_mode & 07777);
    l_Rights.m_ownAccess = accessTo(p_Handle);
    return l_Rights;
}

bool FileRights::operator==(const FileRights& p_Other) const
{
    return m_valid == p_Other.m_valid && m_owner == p_Other.m_owner && m_group == p_Other.m_group
        && m_permissions == p_Other.m_permissions && m_acl == p_Other.m_acl;
}

int FileRights::giveTo(int p_Handle, FileRights* p_pGiven, bool* p_pExact) const
{
    *p_pExact = false;
    *p_pGiven = FileRights();
    if (!m_valid)
        return EINVAL;
    // The owner first: a change of owner may clear permission bits. Only root may give the owner,
    // and the group only where it may; what it may not give stays the saver's.
    const bool l_Root = ::geteuid() == 0;
    if (::fchown(p_Handle, l_Root ? uid_t(m_owner) : uid_t(-1), gid_t(m_group)) != 0 && errno != EPERM)
        WRITE_LOG(1, QStringLiteral("FileRights: the owner and group not given: %1").arg(qt_error_string(errno)));
    struct stat l_Status;
    if (::fstat(p_Handle, &l_Status) != 0)
        return errno;
    const bool l_OwnerKept = quint32(l_Status.st_uid) == m_owner;
    const bool l_GroupKept = quint32(l_Status.st_gid) == m_group;

    quint32 l_Bits = m_permissions & kPermissionBits;
    QByteArray l_Acl = m_acl;
    bool l_AclGiven = true;
    // An ACL narrowed as the bits are; one that cannot be leaves the owner's bits alone.
    const auto l_Narrow = [&](QByteArray p_Narrowed) {
        if (l_Acl.isEmpty())
            return;
        l_Acl = p_Narrowed;
        if (l_Acl.isEmpty()) {
            l_Bits &= 0700;
            l_AclGiven = false;
        }
    };
    if (!l_OwnerKept) {
        // The saver, now the owner, may do no more than the owner and the saver both might.
        const quint32 l_OwnerRights = (l_Bits >> 6) & m_ownAccess;
        l_Bits = (l_Bits & 0077) | (l_OwnerRights << 6);
        l_Narrow(withOwnerRights(l_Acl, l_OwnerRights));
    }
    if (!l_GroupKept) {
        l_Bits = withoutGroupBits(l_Bits);
        l_Narrow(withoutGroupRights(l_Acl));
    }
    int l_Error = writeAcl(p_Handle, l_Acl, l_Bits);
    if (l_Error != 0) {
        // Without the ACL, the bits alone would give its named users and groups what the mask or
        // others have: only the owner keeps rights then.
        WRITE_LOG(1, QStringLiteral("FileRights: the ACL not given: %1").arg(qt_error_string(l_Error)));
        if (!l_Acl.isEmpty()) {
            l_Bits &= 0700;
            l_AclGiven = false;
        }
        if (::fchmod(p_Handle, mode_t(l_Bits)) != 0)
            return errno;
    }
    *p_pGiven = of(p_Handle);
    if (!p_pGiven->isValid())
        return EIO;
    *p_pExact = l_OwnerKept && l_GroupKept && l_AclGiven && p_pGiven->m_acl == m_acl
        && p_pGiven->m_permissions == (m_permissions & kPermissionBits);
    if (!*p_pExact)
        WRITE_LOG(1, QStringLiteral("FileRights: given %1:%2 %3 [%4] for %5:%6 %7 [%8]")
                         .arg(p_pGiven->m_owner)
                         .arg(p_pGiven->m_group)
                         .arg(p_pGiven->m_permissions, 4, 8, QLatin1Char('0'))
                         .arg(QString::fromUtf8(p_pGiven->m_acl))
                         .arg(m_owner)
                         .arg(m_group)
                         .arg(m_permissions, 4, 8, QLatin1Char('0'))
                         .arg(QString::fromUtf8(m_acl)));
    return 0;
}
