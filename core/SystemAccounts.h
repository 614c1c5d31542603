#pragma once

#include <QByteArray>
#include <QList>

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
};
