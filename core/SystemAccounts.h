#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

// The system's user and group databases, as the reentrant lookups of the C library tell them.
class SystemAccounts
{
public:
    struct User
    {
        QByteArray name;
        gid_t group = 0; // its primary group
    };
    struct Group
    {
        QByteArray name;
        QList<QByteArray> members; // by name, its primary members aside
    };

    // The account of that number; none where the databases do not know it, or cannot be read
    // (p_pError then receives the error, else 0).
    static std::optional<User> user(uid_t p_User, int* p_pError = nullptr);
    static std::optional<Group> group(gid_t p_Group, int* p_pError = nullptr);
    // The name of the account or group of that number; empty where the databases do not know it.
    static QString userName(uid_t p_User);
    static QString groupName(gid_t p_Group);

    // Every account, or every group entry (two entries may share a number), as the databases list
    // them, handed to p_Take until it returns false. 0 where the list ended or was left; else the
    // error that broke it off, which is never taken for its end. One lister at a time.
    static int listUsers(const std::function<bool(uid_t, const User&)>& p_Take);
    static int listGroups(const std::function<bool(gid_t, const Group&)>& p_Take);
    // Why the lists might leave out accounts or groups that lookups find, in English for the log;
    // empty where every source configured for them lists all it holds: `files`, `systemd`, and
    // `compat` where the account and group files hold no NIS entries ("+" or "-" lines).
    static QString whyNotAllListed();
    // The sources that a name-service configuration (the text of nsswitch.conf) names for the
    // user and group databases, action items left out; the C library's default (`files`) for one
    // it does not name. Text it cannot read stands as a source of its own.
    static QList<QByteArray> sourcesOf(const QByteArray& p_Config);
};
