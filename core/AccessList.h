#pragma once

#include <QByteArray>
#include <QMap>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <optional>

// The requests a user may make of a file. A request asks for some rights at once (reading and
// writing, to open the file for both), and the system grants or denies it whole: a user in two
// groups of the ACL, one that may read and one that may write, may ask for either, not both. Bit r
// of the set stands for the request of the rights r (read 4, write 2, execute 1).
class AccessRequests
{
public:
    AccessRequests() = default;
    // Every request within the rights: what one entry of an ACL grants.
    static AccessRequests upTo(quint32 p_Rights);

    bool grants(quint32 p_Request) const { return p_Request <= 7 && ((m_set >> p_Request) & 1) != 0; }
    // Whether every request granted here is granted by the other too.
    bool isWithin(const AccessRequests& p_Other) const { return (m_set & ~p_Other.m_set) == 0; }
    // The rights of one entry that grants no request beyond these, as wide as one can be: of the
    // widest requests granted, the one of most rights, reading before writing before executing.
    quint32 widestEntry() const;

    AccessRequests operator&(const AccessRequests& p_Other) const { return AccessRequests(m_set & p_Other.m_set); }
    AccessRequests operator|(const AccessRequests& p_Other) const { return AccessRequests(m_set | p_Other.m_set); }
    AccessRequests& operator|=(const AccessRequests& p_Other)
    {
        m_set |= p_Other.m_set;
        return *this;
    }

private:
    explicit AccessRequests(quint32 p_Set) : m_set(p_Set) {}

    quint32 m_set = 0;
};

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

    // The requests the user may make: the owner and a named user through their entry, any other
    // user through one entry of its groups that holds the whole request, or, where none of its
    // groups has an entry, others'. Without the user's groups, the least that any user who is
    // neither the owner nor named may ask.
    AccessRequests requestsOf(quint32 p_User, const std::optional<QVector<quint32>>& p_Groups) const;
    // The least that a member of the group may ask, unless the owner or named.
    AccessRequests groupFloor(quint32 p_Group) const;

    // Who besides the owner the list lets write, through the mask: the named users (but the owner
    // and root, who may anyway), the named groups, and whether the owning group's entry and
    // others' do.
    struct Writers
    {
        QVector<quint32> users;
        QVector<quint32> groups;
        bool group = false;
        bool others = false;
    };
    Writers writers() const;

    // The list, for a file of the owner and group given, that grants nobody a request that both
    // lists did not: the owner `p_OwnerRights` (which the caller makes no more than both gave),
    // the former owners and named users what both gave them, through named entries, and every
    // group no more than the least both gave its members. Where what both gave cannot be one
    // entry, the widest entry within it. Root is nobody here: it may do anything anyway. A named
    // entry is left out where the user is granted every request it grants, and no more than both
    // gave, without it.
    static AccessList common(const AccessList& p_First, const AccessList& p_Second, quint32 p_Owner, quint32 p_Group,
                             quint32 p_OwnerRights, const GroupsOf& p_GroupsOf);
    // The list without named entries, for a file system that keeps none: the group and others
    // keep no more than every named user (and others no more than every named group) had.
    AccessList withoutNamedEntries() const;
    // Whether anybody (the owners of either, a named user, a member of one or two groups of either,
    // others) may make a request of the other list that this one denies (a user whose groups are
    // unknown with the least it may ask here against the most it might have asked there); the
    // owner of this one is asked with what it may ask, `p_OwnerRequests`, and
    // `p_OtherOwnerRequests` under the other.
    bool narrowerThan(const AccessList& p_Other, const AccessRequests& p_OwnerRequests,
                      const AccessRequests& p_OtherOwnerRequests, const GroupsOf& p_GroupsOf) const;

    bool operator==(const AccessList& p_Other) const;
    bool operator!=(const AccessList& p_Other) const { return !(*this == p_Other); }

private:
    // The mask as it acts: everything without named entries.
    quint32 effectiveMask() const { return hasNamedEntries() ? m_mask : 7; }
    // The requests of a user who is neither the owner nor named, in the groups given.
    AccessRequests groupClassRequests(const QVector<quint32>& p_Groups) const;
    // The least, and the most, that a user who is neither the owner nor named may ask, whatever
    // its groups.
    AccessRequests leastOfAnyone() const;
    AccessRequests mostOfAnyone() const;

    quint32 m_owner = 0;
    quint32 m_group = 0;
    quint32 m_ownerRights = 0;
    quint32 m_groupRights = 0;
    quint32 m_otherRights = 0;
    quint32 m_mask = 7;
    QMap<quint32, quint32> m_users;
    QMap<quint32, quint32> m_groups;
};
