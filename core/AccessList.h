#pragma once

#include <QByteArray>
#include <QMap>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <optional>

// Who may do what with a file, in the terms of a POSIX access ACL: the owner's entry, named users,
// the owning group's entry, named groups, the mask and others. Rights are read 4, write 2,
// execute 1. Plain permission bits are the list without named entries. Pure values: a save
// works out here what a file it writes may give, before it gives anything.
class AccessList
{
public:
    // The groups a user is in, where they can be told.
    using GroupsOf = std::function<std::optional<QVector<quint32>>(quint32 p_User)>;

    AccessList() = default;
    // The list of a file of that owner, group and permission bits whose extended ACL, as text with
    // numeric ids (empty for none), is that; none where the text is not one of a POSIX ACL.
    static std::optional<AccessList> from(quint32 p_Owner, quint32 p_Group, quint32 p_Mode, const QByteArray& p_Acl);

    quint32 owner() const { return m_owner; }
    quint32 group() const { return m_group; }
    bool hasNamedEntries() const { return !m_users.isEmpty() || !m_groups.isEmpty(); }
    // The read, write and execute bits the file holds with this list (the group's are the mask's
    // where there are named entries).
    quint32 bits() const;
    // The extended ACL as text with numeric ids, as the system writes it; empty without named
    // entries, where the bits say all.
    QByteArray aclText() const;

    // What the user may do. Without the user's groups, the least that any user who is neither
    // the owner nor named may do.
    quint32 rightsOf(quint32 p_User, const std::optional<QVector<quint32>>& p_Groups) const;
    // The least that a member of the group may do, unless the owner or named.
    quint32 groupFloor(quint32 p_Group) const;

    // The list, for a file of the owner and group given, that gives nobody more than both lists
    // give: the owner `p_OwnerRights` (which the caller makes no more than both gave), the former
    // owners and named users what both gave them, through named entries, and every group no more
    // than the least both gave its members. Root is nobody here: it may do anything anyway.
    // Named entries that change nothing are left out.
    static AccessList common(const AccessList& p_First, const AccessList& p_Second, quint32 p_Owner, quint32 p_Group,
                             quint32 p_OwnerRights, const GroupsOf& p_GroupsOf);
    // The list without named entries, for a file system that keeps none: the group and others
    // keep no more than every named user (and others no more than every named group) had.
    AccessList withoutNamedEntries() const;
    // Whether anybody (the owners of either, a named user, a member of one or two groups of either,
    // others) may do less with this list than with the other (a user whose groups are unknown
    // with the least it may do here against the most it might have done there); the owner of this one is asked with what
    // it may do, `p_OwnerRights`, and `p_OtherOwnerRights` under the other.
    bool narrowerThan(const AccessList& p_Other, quint32 p_OwnerRights, quint32 p_OtherOwnerRights,
                      const GroupsOf& p_GroupsOf) const;

    bool operator==(const AccessList& p_Other) const;
    bool operator!=(const AccessList& p_Other) const { return !(*this == p_Other); }

private:
    // The mask as it acts: everything without named entries.
    quint32 effectiveMask() const { return hasNamedEntries() ? m_mask : 7; }
    // The rights of a user who is neither the owner nor named, in the groups given.
    quint32 groupClassRights(const QVector<quint32>& p_Groups) const;
    // The least, and the most, that a user who is neither the owner nor named may do, whatever
    // its groups.
    quint32 leastOfAnyone() const;
    quint32 mostOfAnyone() const;

    quint32 m_owner = 0;
    quint32 m_group = 0;
    quint32 m_ownerRights = 0;
    quint32 m_groupRights = 0;
    quint32 m_otherRights = 0;
    quint32 m_mask = 7;
    QMap<quint32, quint32> m_users;
    QMap<quint32, quint32> m_groups;
};
