#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <sys/types.h>

struct stat;

// Who besides a folder's owner may make, rename or remove names in it: its group where that group
// holds somebody else, the named users and groups of its ACL that may write, and others. A group
// of the owner's alone (the group of one user that desktops with umask 002 give each user) is the
// owner: no other account has it as its primary group and its member list names nobody else.
class FolderWriters
{
public:
    FolderWriters() = default;

    // Of the folder open at the handle (one for its path alone will do), of that status. The
    // sticky bit is not weighed here: it keeps others from taking what is there, not from making
    // names.
    static FolderWriters of(int p_Folder, const struct stat& p_Status);
    // Whether the group holds the user alone, as the system's accounts and groups tell; false
    // where they cannot tell, p_pWhy then saying why, in English for the log.
    static bool holdsUserAlone(gid_t p_Group, uid_t p_User, QString* p_pWhy = nullptr);

    // Nobody but the owner (and root) may write there.
    bool none() const { return !m_group && !m_others && m_users.isEmpty() && m_groups.isEmpty(); }
    quint32 owner() const { return m_owner; }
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
    // Named entries of the ACL that may write.
    QVector<quint32> m_users;
    QVector<quint32> m_groups;
};
