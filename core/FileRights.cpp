#include "core/FileRights.h"

#include "core/AccessList.h"
#include "core/Log.h"
#include "core/SystemAccounts.h"

#include <QMap>
#include <QString>

#include <cerrno>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kPermissionBits = 0777;

FileRights::RefusalHook& refusalHook()
{
    static FileRights::RefusalHook s_Hook;
    return s_Hook;
}

// The groups of the user as the system's user and group databases tell them; none for a user
// they do not know.
std::optional<QVector<quint32>> groupsOf(quint32 p_User)
{
    const std::optional<SystemAccounts::User> l_User = SystemAccounts::user(uid_t(p_User));
    if (!l_User)
        return std::nullopt;
    QVector<gid_t> l_Groups(64);
    int l_Count = l_Groups.size();
    while (::getgrouplist(l_User->name.constData(), l_User->group, l_Groups.data(), &l_Count) < 0) {
        if (l_Count <= l_Groups.size() || l_Count > 65536)
            return std::nullopt;
        l_Groups.resize(l_Count);
    }
    QVector<quint32> l_Result;
    for (int l_At = 0; l_At < l_Count; ++l_At)
        l_Result.append(quint32(l_Groups.at(l_At)));
    return l_Result;
}

// What this process may do with a file of that owner, group and bits, as far as they tell.
quint32 accessByBits(quint32 p_Owner, quint32 p_Group, quint32 p_Mode)
{
    if (::geteuid() == 0)
        return 6 | ((p_Mode & 0111) ? 1 : 0);
    if (p_Owner == quint32(::geteuid()))
        return (p_Mode >> 6) & 7;
    const int l_Count = ::getgroups(0, nullptr);
    QVector<gid_t> l_Groups(qMax(l_Count, 0));
    const bool l_Member = p_Group == quint32(::getegid())
        || (l_Count > 0 && ::getgroups(l_Count, l_Groups.data()) == l_Count && l_Groups.contains(gid_t(p_Group)));
    return l_Member ? (p_Mode >> 3) & 7 : p_Mode & 7;
}

// What this process may ask of a file of that owner, group, bits and ACL, as the system grants
// it: root reading and writing, and executing where an execute bit is set; anyone else through
// the entries that the list gives its user and groups.
AccessRequests requestsByRights(quint32 p_Owner, quint32 p_Group, quint32 p_Mode, const QByteArray& p_Acl)
{
    const std::optional<AccessList> l_List = AccessList::from(p_Owner, p_Group, p_Mode, p_Acl);
    if (::geteuid() == 0 || !l_List)
        return AccessRequests::upTo(accessByBits(p_Owner, p_Group, p_Mode));
    QVector<quint32> l_Groups{quint32(::getegid())};
    const int l_Count = ::getgroups(0, nullptr);
    QVector<gid_t> l_Supplementary(qMax(l_Count, 0));
    if (l_Count > 0 && ::getgroups(l_Count, l_Supplementary.data()) == l_Count) {
        for (const gid_t l_Group : l_Supplementary)
            l_Groups.append(quint32(l_Group));
    }
    return l_List->requestsOf(quint32(::geteuid()), l_Groups);
}

QString describe(const FileRights& p_Rights)
{
    return QStringLiteral("%1:%2 %3 [%4]")
        .arg(p_Rights.owner())
        .arg(p_Rights.group())
        .arg(p_Rights.permissions(), 4, 8, QLatin1Char('0'))
        .arg(QString::fromUtf8(p_Rights.acl()));
}

} // namespace

void FileRights::setRefusalHook(RefusalHook p_Hook)
{
    refusalHook() = std::move(p_Hook);
}

int FileRights::refusedAclWrite()
{
    return refusalHook() ? refusalHook()() : 0;
}

bool FileRights::keepsNoAcl(int p_Error)
{
    return p_Error == ENOTSUP || p_Error == EOPNOTSUPP || p_Error == ENOSYS;
}

bool FileRights::keepsNoModes(int p_Error)
{
    return p_Error == ENOSYS || p_Error == ENOTSUP || p_Error == EOPNOTSUPP;
}

FileRights FileRights::of(int p_Handle, bool p_WithAccess)
{
    return of(p_Handle, -1, QByteArray(), p_WithAccess);
}

FileRights FileRights::of(int p_Handle, int p_Folder, const QByteArray& p_Name, bool p_WithAccess)
{
    const auto l_Unread = [](const char* p_What, int p_Error) {
        WRITE_LOG(1, QStringLiteral("FileRights: %1 cannot be read: %2").arg(QLatin1String(p_What), qt_error_string(p_Error)));
        FileRights l_Unknown;
        l_Unknown.m_readError = p_Error;
        return l_Unknown;
    };
    FileRights l_Rights;
    struct stat l_Status;
    if (::fstat(p_Handle, &l_Status) != 0)
        return l_Unread("the status", errno);
    if (const int l_Error = readAcl(p_Handle, p_Folder, p_Name, &l_Rights.m_acl))
        return l_Unread("the ACL", l_Error);
    if (p_WithAccess) {
        const int l_Error = accessTo(p_Handle, p_Folder, p_Name, &l_Rights.m_ownRequests);
        if (l_Error == kNotAsked)
            l_Rights.m_ownRequests = requestsByRights(quint32(l_Status.st_uid), quint32(l_Status.st_gid),
                                                      quint32(l_Status.st_mode & 07777), l_Rights.m_acl);
        else if (l_Error != 0)
            return l_Unread("what this process may do", l_Error);
        for (const quint32 l_Right : {4u, 2u, 1u})
            l_Rights.m_ownAccess |= l_Rights.m_ownRequests.grants(l_Right) ? l_Right : 0;
    }
    l_Rights.m_valid = true;
    l_Rights.m_owner = quint32(l_Status.st_uid);
    l_Rights.m_group = quint32(l_Status.st_gid);
    l_Rights.m_permissions = quint32(l_Status.st_mode & 07777);
    return l_Rights;
}

FileRights FileRights::ofStatus(quint32 p_Owner, quint32 p_Group, quint32 p_Mode)
{
    FileRights l_Rights;
    l_Rights.m_valid = true;
    l_Rights.m_owner = p_Owner;
    l_Rights.m_group = p_Group;
    l_Rights.m_permissions = p_Mode & 07777;
    l_Rights.m_ownAccess = accessByBits(p_Owner, p_Group, p_Mode);
    l_Rights.m_ownRequests = AccessRequests::upTo(l_Rights.m_ownAccess);
    return l_Rights;
}

bool FileRights::operator==(const FileRights& p_Other) const
{
    return m_valid == p_Other.m_valid && m_owner == p_Other.m_owner && m_group == p_Other.m_group
        && m_permissions == p_Other.m_permissions && m_acl == p_Other.m_acl;
}

int FileRights::give(int p_Handle, const FileRights& p_Own, const FileRights& p_Replaced, FileRights* p_pGiven,
                     bool* p_pNarrower)
{
    *p_pNarrower = false;
    *p_pGiven = FileRights();
    if (!p_Own.m_valid || !p_Replaced.m_valid)
        return EINVAL;
    // The owner first: a change of owner may clear permission bits. Only root may give the owner,
    // and the group only where it may; what is not given stays the saver's.
    const bool l_Root = ::geteuid() == 0;
    const bool l_OwnersAgree = p_Own.m_owner == p_Replaced.m_owner;
    const bool l_GroupsAgree = p_Own.m_group == p_Replaced.m_group;
    if (::fchown(p_Handle, l_Root && l_OwnersAgree ? uid_t(p_Replaced.m_owner) : uid_t(-1),
                 l_GroupsAgree ? gid_t(p_Replaced.m_group) : gid_t(-1))
            != 0
        && errno != EPERM)
        WRITE_LOG(1, QStringLiteral("FileRights: the owner and group not given: %1").arg(qt_error_string(errno)));
    struct stat l_Status;
    if (::fstat(p_Handle, &l_Status) != 0)
        return errno;
    const quint32 l_Owner = quint32(l_Status.st_uid);
    const quint32 l_Group = quint32(l_Status.st_gid);

    // Each user's groups asked of the system once.
    QMap<quint32, std::optional<QVector<quint32>>> l_Known;
    const AccessList::GroupsOf l_GroupsOf = [&l_Known](quint32 p_User) {
        if (!l_Known.contains(p_User))
            l_Known.insert(p_User, groupsOf(p_User));
        return l_Known.value(p_User);
    };
    const std::optional<AccessList> l_First = AccessList::from(p_Own.m_owner, p_Own.m_group, p_Own.m_permissions, p_Own.m_acl);
    const std::optional<AccessList> l_Second =
        AccessList::from(p_Replaced.m_owner, p_Replaced.m_group, p_Replaced.m_permissions, p_Replaced.m_acl);
    const bool l_Alike = p_Own == p_Replaced && l_Owner == p_Replaced.m_owner && l_Group == p_Replaced.m_group;
    quint32 l_Bits = 0;
    QByteArray l_Acl;
    std::optional<AccessList> l_List;
    if (l_Alike) {
        l_Bits = p_Replaced.m_permissions & kPermissionBits;
        l_Acl = p_Replaced.m_acl;
    } else {
        // The saver, the owner now where the owner could not be kept, keeps what it could do with
        // both: the widest entry of the requests both granted it.
        const quint32 l_OwnerRights = (l_Owner == p_Own.m_owner && l_Owner == p_Replaced.m_owner && l_First && l_Second
                                           ? l_First->requestsOf(l_Owner, std::nullopt) & l_Second->requestsOf(l_Owner, std::nullopt)
                                           : p_Own.m_ownRequests & p_Replaced.m_ownRequests)
                                          .widestEntry();
        if (l_First && l_Second) {
            l_List = AccessList::common(*l_First, *l_Second, l_Owner, l_Group, l_OwnerRights, l_GroupsOf);
            l_Bits = l_List->bits();
            l_Acl = l_List->aclText();
        } else {
            // An ACL of another kind than this code reads: the owner's rights alone.
            l_Bits = (l_OwnerRights & 7) << 6;
        }
    }
    int l_Error = refusedAclWrite();
    if (l_Error == 0)
        l_Error = writeAcl(p_Handle, l_Acl, l_Bits);
    // Only a file system that keeps no ACL lets the file go without it; any other failure (an I/O
    // error, a full disk) is the save's.
    if (l_Error != 0 && !keepsNoAcl(l_Error)) {
        WRITE_LOG(1, QStringLiteral("FileRights: the ACL cannot be given: %1").arg(qt_error_string(l_Error)));
        return l_Error;
    }
    if (l_Error != 0) {
        WRITE_LOG(1, QStringLiteral("FileRights: the ACL not given, the file system keeps none: %1")
                         .arg(qt_error_string(l_Error)));
        // Without the ACL, the bits alone would give its named users and groups what the group or
        // others have: those keep no more than every named entry had.
        if (!l_Acl.isEmpty()) {
            std::optional<AccessList> l_Given = l_List;
            if (!l_Given)
                l_Given = AccessList::from(l_Owner, l_Group, l_Bits, l_Acl);
            l_Bits = l_Given ? l_Given->withoutNamedEntries().bits() : l_Bits & 0700;
        }
        // Where the file system keeps no modes either, the file has what every file there has.
        if (::fchmod(p_Handle, mode_t(l_Bits)) != 0 && !keepsNoModes(errno))
            return errno;
    }
    *p_pGiven = of(p_Handle);
    if (!p_pGiven->isValid())
        return p_pGiven->readError();
    const std::optional<AccessList> l_Given =
        AccessList::from(p_pGiven->m_owner, p_pGiven->m_group, p_pGiven->m_permissions, p_pGiven->m_acl);
    const bool l_Exact = p_pGiven->m_owner == p_Replaced.m_owner && p_pGiven->m_group == p_Replaced.m_group
        && p_pGiven->m_acl == p_Replaced.m_acl && p_pGiven->m_permissions == (p_Replaced.m_permissions & kPermissionBits);
    if (!l_Exact) {
        const bool l_Saver = p_pGiven->m_owner == quint32(::geteuid());
        *p_pNarrower = !l_Given || !l_Second
            || l_Given->narrowerThan(*l_Second,
                                     l_Saver ? p_pGiven->m_ownRequests : l_Given->requestsOf(l_Owner, std::nullopt),
                                     l_Saver ? p_Replaced.m_ownRequests : l_Second->requestsOf(l_Owner, l_GroupsOf(l_Owner)),
                                     l_GroupsOf);
        WRITE_LOG(1, QStringLiteral("FileRights: given %1 for %2 (the file's own %3)%4")
                         .arg(describe(*p_pGiven), describe(p_Replaced), describe(p_Own),
                              *p_pNarrower ? QStringLiteral(", fewer rights") : QString()));
    }
    return 0;
}
