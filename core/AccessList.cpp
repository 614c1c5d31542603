#include "core/AccessList.h"

#include <QList>
#include <QSet>
#include <QtAlgorithms>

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

AccessRequests AccessRequests::upTo(quint32 p_Rights)
{
    quint32 l_Set = 0;
    for (quint32 l_Request = 0; l_Request <= kAll; ++l_Request) {
        if ((l_Request & ~p_Rights) == 0)
            l_Set |= 1u << l_Request;
    }
    return AccessRequests(l_Set);
}

quint32 AccessRequests::widestEntry() const
{
    quint32 l_Widest = 0;
    for (quint32 l_Request = 1; l_Request <= kAll; ++l_Request) {
        if (grants(l_Request) && (qPopulationCount(l_Request) > qPopulationCount(l_Widest)
                                  || (qPopulationCount(l_Request) == qPopulationCount(l_Widest) && l_Request > l_Widest)))
            l_Widest = l_Request;
    }
    return l_Widest;
}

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

AccessList::Writers AccessList::writers() const
{
    constexpr quint32 l_Write = 2;
    const quint32 l_Mask = effectiveMask();
    Writers l_Writers;
    for (auto l_At = m_users.cbegin(); l_At != m_users.cend(); ++l_At) {
        if ((l_At.value() & l_Mask & l_Write) != 0 && l_At.key() != m_owner && l_At.key() != 0)
            l_Writers.users.append(l_At.key());
    }
    for (auto l_At = m_groups.cbegin(); l_At != m_groups.cend(); ++l_At) {
        if ((l_At.value() & l_Mask & l_Write) != 0)
            l_Writers.groups.append(l_At.key());
    }
    l_Writers.group = (m_groupRights & l_Mask & l_Write) != 0;
    l_Writers.others = (m_otherRights & l_Write) != 0;
    return l_Writers;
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

AccessRequests AccessList::groupClassRequests(const QVector<quint32>& p_Groups) const
{
    // Each entry of the user's groups grants what it holds within the mask; the entries are not
    // added up. Others' entry counts only where no group of the user has one.
    bool l_Matched = false;
    AccessRequests l_Granted;
    if (p_Groups.contains(m_group)) {
        l_Matched = true;
        l_Granted |= AccessRequests::upTo(m_groupRights & effectiveMask());
    }
    for (auto l_At = m_groups.cbegin(); l_At != m_groups.cend(); ++l_At) {
        if (p_Groups.contains(l_At.key())) {
            l_Matched = true;
            l_Granted |= AccessRequests::upTo(l_At.value() & effectiveMask());
        }
    }
    return l_Matched ? l_Granted : AccessRequests::upTo(m_otherRights);
}

AccessRequests AccessList::requestsOf(quint32 p_User, const std::optional<QVector<quint32>>& p_Groups) const
{
    if (p_User == m_owner)
        return AccessRequests::upTo(m_ownerRights);
    if (m_users.contains(p_User))
        return AccessRequests::upTo(m_users.value(p_User) & effectiveMask());
    return p_Groups ? groupClassRequests(*p_Groups) : leastOfAnyone();
}

AccessRequests AccessList::leastOfAnyone() const
{
    // In none of the groups, or in some: then granted at least what the entries of one of them
    // grant (the owning group's and a named entry of the same group both, where it has both).
    AccessRequests l_Least = AccessRequests::upTo(m_otherRights) & groupClassRequests({m_group});
    for (auto l_At = m_groups.cbegin(); l_At != m_groups.cend(); ++l_At)
        l_Least = l_Least & groupClassRequests({l_At.key()});
    return l_Least;
}

AccessRequests AccessList::groupFloor(quint32 p_Group) const
{
    // A member may be in other groups of the list too, which only add requests it may make.
    if (p_Group == m_group || m_groups.contains(p_Group))
        return groupClassRequests({p_Group});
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
    l_List.m_groupRights = (p_First.groupFloor(p_Group) & p_Second.groupFloor(p_Group)).widestEntry();

    QSet<quint32> l_Groups{p_First.m_group, p_Second.m_group};
    for (const AccessList* l_pList : {&p_First, &p_Second}) {
        for (auto l_At = l_pList->m_groups.cbegin(); l_At != l_pList->m_groups.cend(); ++l_At)
            l_Groups.insert(l_At.key());
    }
    l_Groups.remove(p_Group);
    for (const quint32 l_Group : l_Groups)
        l_List.m_groups.insert(l_Group, (p_First.groupFloor(l_Group) & p_Second.groupFloor(l_Group)).widestEntry());
    // A named group that gives what others have, and no more than any other entry of the group
    // class, changes nothing for anyone: a member alone has others' entry, a member of another
    // group that entry.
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
    QMap<quint32, AccessRequests> l_Both;
    for (const quint32 l_User : l_Users) {
        l_GroupsOf.insert(l_User, p_GroupsOf ? p_GroupsOf(l_User) : std::nullopt);
        const std::optional<QVector<quint32>>& l_UserGroups = l_GroupsOf[l_User];
        l_Both.insert(l_User, p_First.requestsOf(l_User, l_UserGroups) & p_Second.requestsOf(l_User, l_UserGroups));
        l_List.m_users.insert(l_User, l_Both[l_User].widestEntry());
    }
    // A named user whose groups tell that it would be granted every request of its entry without
    // it, and none that both did not grant, needs none. A user's entry changes nothing for others.
    for (const quint32 l_User : l_Users) {
        const std::optional<QVector<quint32>>& l_UserGroups = l_GroupsOf[l_User];
        if (!l_UserGroups)
            continue;
        AccessList l_Without = l_List;
        l_Without.m_users.remove(l_User);
        const AccessRequests l_WithoutEntry = l_Without.requestsOf(l_User, l_UserGroups);
        if (AccessRequests::upTo(l_List.m_users.value(l_User)).isWithin(l_WithoutEntry)
            && l_WithoutEntry.isWithin(l_Both[l_User]))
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

bool AccessList::narrowerThan(const AccessList& p_Other, const AccessRequests& p_OwnerRequests,
                              const AccessRequests& p_OtherOwnerRequests, const GroupsOf& p_GroupsOf) const
{
    const auto l_Less = [](const AccessRequests& p_Mine, const AccessRequests& p_Theirs) {
        return !p_Theirs.isWithin(p_Mine);
    };
    if (l_Less(p_OwnerRequests, p_OtherOwnerRequests)
        || l_Less(AccessRequests::upTo(m_otherRights), AccessRequests::upTo(p_Other.m_otherRights)))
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
        const AccessRequests l_Theirs = l_UserGroups || p_Other.m_owner == l_User || p_Other.m_users.contains(l_User)
            ? p_Other.requestsOf(l_User, l_UserGroups)
            : p_Other.mostOfAnyone();
        if (l_Less(requestsOf(l_User, l_UserGroups), l_Theirs))
            return true;
    }
    // A member of one group, or of two, is enough: where a member of some groups may make a
    // request of the other list that this one denies, so may a member of the group whose entry
    // grants it there (of none, where others' does) and of one group that has an entry here.
    const QList<quint32> l_Groups = l_GroupSet.values();
    for (int l_First = 0; l_First < l_Groups.size(); ++l_First) {
        for (int l_Second = l_First; l_Second < l_Groups.size(); ++l_Second) {
            const QVector<quint32> l_Member{l_Groups.at(l_First), l_Groups.at(l_Second)};
            if (l_Less(groupClassRequests(l_Member), p_Other.groupClassRequests(l_Member)))
                return true;
        }
    }
    return false;
}

AccessRequests AccessList::mostOfAnyone() const
{
    // In none of the groups, or in all.
    return AccessRequests::upTo(m_otherRights) | groupClassRequests(QVector<quint32>{m_group} + m_groups.keys().toVector());
}

bool AccessList::operator==(const AccessList& p_Other) const
{
    return m_owner == p_Other.m_owner && m_group == p_Other.m_group && m_ownerRights == p_Other.m_ownerRights
        && m_groupRights == p_Other.m_groupRights && m_otherRights == p_Other.m_otherRights
        && m_mask == p_Other.m_mask && m_users == p_Other.m_users && m_groups == p_Other.m_groups;
}
