#include "core/SystemAccounts.h"

#include <cerrno>

#include <grp.h>
#include <pwd.h>

namespace {

constexpr int kFirstBuffer = 16384;
constexpr int kLargestBuffer = 1 << 20;

// Runs the lookup with a buffer that grows while it is too small for the entry; p_Found takes
// what it needs of the entry found before the buffer, which holds its texts, goes. 0, or the error.
template <class Entry, class Lookup, class Found>
int lookUp(Lookup p_Lookup, Found p_Found)
{
    QByteArray l_Buffer(kFirstBuffer, Qt::Uninitialized);
    Entry l_Entry;
    Entry* l_pFound = nullptr;
    int l_Error = 0;
    while ((l_Error = p_Lookup(&l_Entry, l_Buffer.data(), size_t(l_Buffer.size()), &l_pFound)) == ERANGE
           && l_Buffer.size() < kLargestBuffer)
        l_Buffer.resize(l_Buffer.size() * 2);
    if (l_Error == 0 && l_pFound)
        p_Found(*l_pFound);
    return l_Error;
}

} // namespace

std::optional<SystemAccounts::User> SystemAccounts::user(uid_t p_User, int* p_pError)
{
    std::optional<User> l_User;
    const int l_Error = lookUp<struct passwd>(
        [p_User](struct passwd* p_pEntry, char* p_pBuffer, size_t p_Size, struct passwd** p_ppFound) {
            return ::getpwuid_r(p_User, p_pEntry, p_pBuffer, p_Size, p_ppFound);
        },
        [&l_User](const struct passwd& p_Entry) { l_User = User{QByteArray(p_Entry.pw_name), p_Entry.pw_gid}; });
    if (p_pError)
        *p_pError = l_Error;
    return l_User;
}

std::optional<SystemAccounts::Group> SystemAccounts::group(gid_t p_Group, int* p_pError)
{
    std::optional<Group> l_Group;
    const int l_Error = lookUp<struct group>(
        [p_Group](struct group* p_pEntry, char* p_pBuffer, size_t p_Size, struct group** p_ppFound) {
            return ::getgrgid_r(p_Group, p_pEntry, p_pBuffer, p_Size, p_ppFound);
        },
        [&l_Group](const struct group& p_Entry) {
            l_Group = Group{QByteArray(p_Entry.gr_name), {}};
            for (char** l_pMember = p_Entry.gr_mem; l_pMember && *l_pMember; ++l_pMember)
                l_Group->members.append(QByteArray(*l_pMember));
        });
    if (p_pError)
        *p_pError = l_Error;
    return l_Group;
}
