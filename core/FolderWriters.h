#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <sys/types.h>

struct stat;

// Who besides a folder's owner may make, rename or remove names in it: its group, and the named
// groups of its ACL that may write, where such a group may hold somebody else; the named users of
// its ACL that may write; and others. A group of the owner's alone (the group of one user that
// desktops with umask 002 give each user) is the owner, where that is certain: no other account
// has it as its primary group, and no entry of it names anybody else, in lists of the accounts
// and groups that leave none out.
class FolderWriters
{
public:
    FolderWriters() = default;

    // Of the folder open at the handle (one for its path alone will do), of that status. The
    // sticky bit is not weighed here: it keeps others from taking what is there, not from making
    // names.
    static FolderWriters of(int p_Folder, const struct stat& p_Status);
    // Whether the group holds the user alone, as the system's accounts and groups tell; false
    // where they cannot tell, p_pWhy then saying why, in English for the log, and p_pUnseen
    // whether that is because the accounts cannot all be seen (else the group holds another).
    static bool holdsUserAlone(gid_t p_Group, uid_t p_User, QString* p_pWhy = nullptr, bool* p_pUnseen = nullptr);

    // Nobody but the owner (and root) may write there.
    bool none() const { return !m_group && !m_others && m_users.isEmpty() && m_groups.isEmpty(); }
    quint32 owner() const { return m_owner; }
    // Whether the only others who may write are groups that may hold nobody but the owner,
    // though that cannot be told: the system's accounts cannot all be seen.
    bool unseenOnly() const { return m_unseenOnly; }
    // Who they are, in English for the log.
    QString forLog() const;
    // What the owner may run to close the folder at that path to them.
    QString closingCommand(const QString& p_Folder) const;

private:
    quint32 m_owner = 0;
    // The owning group may write, and holds somebody else or cannot be told not to.
    bool m_group = false;
    QString m_groupWhy;
    bool m_others = false;
    // Named entries of the ACL that may write; of groups, those that may hold somebody else, and
    // why.
    QVector<quint32> m_users;
    QVector<quint32> m_groups;
    QStringList m_groupsWhy;
    bool m_unseenOnly = false;
};
