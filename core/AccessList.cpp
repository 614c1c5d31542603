#include "core/AccessList.h"

#include <QList>
#include <QSet>

namespace {

constexpr quint32 kAll = 7;

// "rwx", "r--" and the like; none for anything else.
std::optional<quint32> rightsFrom(const QByteArray& p_Text)
{
    if (p_Text.size() != 3)
        return std::nullopt;
    quint32 l_Rights = 0;
    const char l_Letters[] = "rwx";
    for (int l_At = 0; l_At < 3; ++l_At) {
        if (p_Text.at(l_At) == l_Letters[l_At])
            l_Rights |= 4u >> l_At;
        else if (p_Text.at(l_At) != '-')
            return std::nullopt;
    }
    return l_Rights;
}

QByteArray textOf(quint32 p_Rights)
{
    QByteArray l_Text("---");
    if (p_Rights & 4)
        l_Text[0] = 'r';
    if (p_Rights & 2)
        l_Text[1] = 'w';
    if (p_Rights & 1)
        l_Text[2] = 'x';
    return l_Text;
}

} // namespace

std::optional<AccessList> AccessList::from(quint32 p_Owner, quint32 p_Group, quint32 p_Mode, const QByteArray& p_Acl)
{
    AccessList l_List;
    l_List.m_owner = p_Owner;
    l_List.m_group = p_Group;
    l_List.m_ownerRights = (p_Mode >> 6) & kAll;
    l_List.m_groupRights = (p_Mode >> 3) & kAll;
    l_List.m_otherRights = p_Mode & kAll;
    if (p_Acl.isEmpty())
        return l_List;
    bool l_HasMask = false;
    for (const QByteArray& l_Entry : p_Acl.split(',')) {
        const QList<QByteArray> l_Parts = l_Entry.trimmed().split(':');
        if (l_Parts.size() != 3)
            return std::nullopt;
        const std::optional<quint32> l_Rights = rightsFrom(l_Parts.at(2));
        if (!l_Rights)
            return std::nullopt;
        const QByteArray& l_Tag = l_Parts.at(0);
        const QByteArray& l_Qualifier = l_Parts.at(1);
        bool l_Numeric = l_Qualifier.isEmpty();
        const quint32 l_Id = l_Qualifier.isEmpty() ? 0 : l_Qualifier.toUInt(&l_Numeric);
        if (!l_Numeric)
            return std::nullopt;
        if ((l_Tag == "user" || l_Tag == "u") && l_Qualifier.isEmpty())
            l_List.m_ownerRights = *l_Rights;
        else if (l_Tag == "user" || l_Tag == "u")
            l_List.m_users.insert(l_Id, *l_Rights);
        else if ((l_Tag == "group" || l_Tag == "g") && l_Qualifier.isEmpty())
            l_List.m_groupRights = *l_Rights;
        else if (l_Tag == "group" || l_Tag == "g")
            l_List.m_groups.insert(l_Id, *l_Rights);
        else if ((l_Tag == "mask" || l_Tag == "m") && l_Qualifier.isEmpty()) {
            l_List.m_mask = *l_Rights;
            l_HasMask = true;
        }
        else if ((l_Tag == "other" || l_Tag == "o") && l_Qualifier.isEmpty())
            l_List.m_otherRights = *l_Rights;
        else
            return std::nullopt;
    }
    // A mask without named entries caps the group's entry alone. An empty mask leaves the group's
    // bits empty, and the system reads no ACL of a file whose group bits are: its bits alone count.
    if (l_HasMask && (!l_List.hasNamedEntries() || l_List.m_mask == 0)) {
        l_List.m_groupRights &= l_List.m_mask;
        l_List.m_users.clear();
        l_List.m_groups.clear();
    }
    if (!l_List.hasNamedEntries())
        l_List.m_mask = kAll;
    return l_List;
}

quint32 AccessList::bits() const
{
    return (m_ownerRights << 6) | ((hasNamedEntries() ? m_mask : m_groupRights) << 3) | m_otherRights;
}

QByteArray AccessList::aclText() const
{
    if (!hasNamedEntries())
        return QByteArray();
    QByteArray l_Text = "user::" + textOf(m_ownerRights);
    for (auto l_At = m_users.cbegin(); l_At != m_users.cend(); ++l_At)
        l_Text += ",user:" + QByteArray::number(l_At.key()) + ':' + textOf(l_At.value());
    l_Text += ",group::" + textOf(m_groupRights);
    for (auto l_At = m_groups.cbegin(); l_At != m_groups.cend(); ++l_At)
        l_Text += ",group:" + QByteArray::number(l_At.key()) + ':' + textOf(l_At.value());
    l_Text += ",mask::" + textOf(m_mask) + ",other::" + textOf(m_otherRights);
    return l_Text;
}

quint32 AccessList::groupClassRights(const QVector<quint32>& p_Groups) const
{
    bool l_Matched = false;
    quint32 l_Rights = 0;
    if (p_Groups.contains(m_group)) {
        l_Matched = true;
        l_Rights |= m_groupRights;
    }
    for (auto l_At = m_groups.cbegin(); l_At != m_groups.cend(); ++l_At) {
        if (p_Groups.contains(l_At.key())) {
            l_Matched = true;
            l_Rights |= l_At.value();
        }
    }
    return l_Matched ? l_Rights & effectiveMask() : m_otherRights;
}

quint32 AccessList::rightsOf(quint32 p_User, const std::optional<QVector<quint32>>& p_Groups) const
{
    if (p_User == m_owner)
        return m_ownerRights;
    if (m_users.contains(p_User))
        return m_users.value(p_User) & effectiveMask();
    return p_Groups ? groupClassRights(*p_Groups) : leastOfAnyone();
}

quint32 AccessList::leastOfAnyone() const
{
    // In any of the groups or in none.
    quint32 l_Least = m_otherRights & m_groupRights & effectiveMask();
    for (const quint32 l_Rights : m_groups)
        l_Least &= l_Rights & effectiveMask();
    return l_Least;
}

quint32 AccessList::groupFloor(quint32 p_Group) const
{
    // A member may be in other groups of the list too, which only add to what it may do.
    if (p_Group == m_group)
        return m_groupRights & effectiveMask();
    if (m_groups.contains(p_Group))
        return m_groups.value(p_Group) & effectiveMask();
    return leastOfAnyone();
}

AccessList AccessList::common(const AccessList& p_First, const AccessList& p_Second, quint32 p_Owner, quint32 p_Group,
                              quint32 p_OwnerRights, const GroupsOf& p_GroupsOf)
{
    AccessList l_List;
    l_List.m_owner = p_Owner;
    l_List.m_group = p_Group;
    l_List.m_ownerRights = p_OwnerRights & kAll;
    l_List.m_otherRights = p_First.m_otherRights & p_Second.m_otherRights;
    l_List.m_groupRights = p_First.groupFloor(p_Group) & p_Second.groupFloor(p_Group);

    QSet<quint32> l_Groups{p_First.m_group, p_Second.m_group};
    for (const AccessList* l_pList : {&p_First, &p_Second}) {
        for (auto l_At = l_pList->m_groups.cbegin(); l_At != l_pList->m_groups.cend(); ++l_At)
            l_Groups.insert(l_At.key());
    }
    l_Groups.remove(p_Group);
    for (const quint32 l_Group : l_Groups)
        l_List.m_groups.insert(l_Group, p_First.groupFloor(l_Group) & p_Second.groupFloor(l_Group));
    // A named group that gives what others have, and no more than any other entry of the group
    // class, changes nothing for anyone.
    for (auto l_At = l_List.m_groups.begin(); l_At != l_List.m_groups.end();) {
        bool l_Idle = l_At.value() == l_List.m_otherRights && (l_At.value() & ~l_List.m_groupRights) == 0;
        for (auto l_Other = l_List.m_groups.cbegin(); l_Idle && l_Other != l_List.m_groups.cend(); ++l_Other)
            l_Idle = l_Other.key() == l_At.key() || (l_At.value() & ~l_Other.value()) == 0;
        l_At = l_Idle ? l_List.m_groups.erase(l_At) : l_At + 1;
    }

    QSet<quint32> l_Users{p_First.m_owner, p_Second.m_owner};
    for (const AccessList* l_pList : {&p_First, &p_Second}) {
        for (auto l_At = l_pList->m_users.cbegin(); l_At != l_pList->m_users.cend(); ++l_At)
            l_Users.insert(l_At.key());
    }
    l_Users.remove(p_Owner);
    l_Users.remove(0);
    QMap<quint32, std::optional<QVector<quint32>>> l_GroupsOf;
    for (const quint32 l_User : l_Users) {
        l_GroupsOf.insert(l_User, p_GroupsOf ? p_GroupsOf(l_User) : std::nullopt);
        const std::optional<QVector<quint32>>& l_UserGroups = l_GroupsOf[l_User];
        l_List.m_users.insert(l_User,
                              p_First.rightsOf(l_User, l_UserGroups) & p_Second.rightsOf(l_User, l_UserGroups));
    }
    // A named user whose groups tell that it would have as much without its entry needs none.
    for (const quint32 l_User : l_Users) {
        const std::optional<QVector<quint32>>& l_UserGroups = l_GroupsOf[l_User];
        if (!l_UserGroups)
            continue;
        AccessList l_Without = l_List;
        l_Without.m_users.remove(l_User);
        if (l_Without.rightsOf(l_User, l_UserGroups) == l_List.m_users.value(l_User))
            l_List.m_users.remove(l_User);
    }

    l_List.m_mask = kAll;
    if (l_List.hasNamedEntries()) {
        // The mask lets every entry give what it holds. One that gives nothing would leave the
        // group's bits empty, and the system would read the bits alone, giving named users and
        // groups what others have: it keeps the read bit, which no entry then gives.
        l_List.m_mask = l_List.m_groupRights;
        for (const quint32 l_Rights : l_List.m_users)
            l_List.m_mask |= l_Rights;
        for (const quint32 l_Rights : l_List.m_groups)
            l_List.m_mask |= l_Rights;
        if (l_List.m_mask == 0)
            l_List.m_mask = 4;
    }
    return l_List;
}

AccessList AccessList::withoutNamedEntries() const
{
    quint32 l_Users = kAll;
    for (const quint32 l_Rights : m_users)
        l_Users &= l_Rights & effectiveMask();
    quint32 l_Groups = kAll;
    for (const quint32 l_Rights : m_groups)
        l_Groups &= l_Rights & effectiveMask();
    AccessList l_List;
    l_List.m_owner = m_owner;
    l_List.m_group = m_group;
    l_List.m_ownerRights = m_ownerRights;
    // A named user may be in the group or not; a member of a named group not in the group is one
    // of the others.
    l_List.m_groupRights = m_groupRights & effectiveMask() & l_Users;
    l_List.m_otherRights = m_otherRights & l_Users & l_Groups;
    return l_List;
}

bool AccessList::narrowerThan(const AccessList& p_Other, quint32 p_OwnerRights, quint32 p_OtherOwnerRights,
                              const GroupsOf& p_GroupsOf) const
{
    const auto l_Less = [](quint32 p_Mine, quint32 p_Theirs) { return (p_Theirs & ~p_Mine) != 0; };
    if (l_Less(p_OwnerRights, p_OtherOwnerRights) || l_Less(m_otherRights, p_Other.m_otherRights))
        return true;
    QSet<quint32> l_Users{p_Other.m_owner};
    QSet<quint32> l_GroupSet{m_group, p_Other.m_group};
    for (const AccessList* l_pList : {this, &p_Other}) {
        for (auto l_At = l_pList->m_users.cbegin(); l_At != l_pList->m_users.cend(); ++l_At)
            l_Users.insert(l_At.key());
        for (auto l_At = l_pList->m_groups.cbegin(); l_At != l_pList->m_groups.cend(); ++l_At)
            l_GroupSet.insert(l_At.key());
    }
    l_Users.remove(m_owner);
    l_Users.remove(0);
    for (const quint32 l_User : l_Users) {
        const std::optional<QVector<quint32>> l_UserGroups = p_GroupsOf ? p_GroupsOf(l_User) : std::nullopt;
        // A user whose groups are unknown may have had the most that any group gave.
        const quint32 l_Theirs = l_UserGroups || p_Other.m_owner == l_User || p_Other.m_users.contains(l_User)
            ? p_Other.rightsOf(l_User, l_UserGroups)
            : p_Other.mostOfAnyone();
        if (l_Less(rightsOf(l_User, l_UserGroups), l_Theirs))
            return true;
    }
    // A member of one group, or of two: a right that one list gives a member of some groups, the
    // other withholds from a member of one of them, or of that one and one more.
    const QList<quint32> l_Groups = l_GroupSet.values();
    for (int l_First = 0; l_First < l_Groups.size(); ++l_First) {
        for (int l_Second = l_First; l_Second < l_Groups.size(); ++l_Second) {
            const QVector<quint32> l_Member{l_Groups.at(l_First), l_Groups.at(l_Second)};
            if (l_Less(groupClassRights(l_Member), p_Other.groupClassRights(l_Member)))
                return true;
        }
    }
    return false;
}

quint32 AccessList::mostOfAnyone() const
{
    quint32 l_Most = m_otherRights | (m_groupRights & effectiveMask());
    for (const quint32 l_Rights : m_groups)
        l_Most |= l_Rights & effectiveMask();
    return l_Most;
}

bool AccessList::operator==(const AccessList& p_Other) const
{
    return m_owner == p_Other.m_owner && m_group == p_Other.m_group && m_ownerRights == p_Other.m_ownerRights
        && m_groupRights == p_Other.m_groupRights && m_otherRights == p_Other.m_otherRights
        && m_mask == p_Other.m_mask && m_users == p_Other.m_users && m_groups == p_Other.m_groups;
}
