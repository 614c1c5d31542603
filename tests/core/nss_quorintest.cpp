// A source of accounts for the name-service switch, libnss_quorintest.so.2 ("quorintest" in
// nsswitch.conf), that answers lookups of one account but lists none, as directory services with
// listing turned off do: dave (4306), whose primary group is alice's own (4301) of the test's
// accounts (tests/support/LocalAccounts). With QUORIN_TEST_NSS_LISTING=fails in the environment
// its listing fails with an error (EIO, to be tried again), as a source that lost its server does.
#include <nss.h>
#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uid_t kDave = 4306;
constexpr gid_t kAlicesGroup = 4301;

// Copies the text into the caller's buffer at *p_pAt; null where it does not fit.
char* place(const char* p_Text, char** p_pAt, char* p_pEnd)
{
    const size_t l_Size = std::strlen(p_Text) + 1;
    if (size_t(p_pEnd - *p_pAt) < l_Size)
        return nullptr;
    char* l_pPlaced = static_cast<char*>(std::memcpy(*p_pAt, p_Text, l_Size));
    *p_pAt += l_Size;
    return l_pPlaced;
}

nss_status dave(struct passwd* p_pResult, char* p_pBuffer, size_t p_Size, int* p_pError)
{
    char* l_pAt = p_pBuffer;
    char* const l_pEnd = p_pBuffer + p_Size;
    p_pResult->pw_name = place("dave", &l_pAt, l_pEnd);
    p_pResult->pw_passwd = place("x", &l_pAt, l_pEnd);
    p_pResult->pw_gecos = place("", &l_pAt, l_pEnd);
    p_pResult->pw_dir = place("/home/dave", &l_pAt, l_pEnd);
    p_pResult->pw_shell = place("/bin/sh", &l_pAt, l_pEnd);
    if (!p_pResult->pw_name || !p_pResult->pw_passwd || !p_pResult->pw_gecos || !p_pResult->pw_dir || !p_pResult->pw_shell) {
        *p_pError = ERANGE;
        return NSS_STATUS_TRYAGAIN;
    }
    p_pResult->pw_uid = kDave;
    p_pResult->pw_gid = kAlicesGroup;
    return NSS_STATUS_SUCCESS;
}

nss_status notFound(int* p_pError)
{
    *p_pError = ENOENT;
    return NSS_STATUS_NOTFOUND;
}

} // namespace

extern "C" {

nss_status _nss_quorintest_getpwnam_r(const char* p_Name, struct passwd* p_pResult, char* p_pBuffer, size_t p_Size,
                                      int* p_pError)
{
    return std::strcmp(p_Name, "dave") == 0 ? dave(p_pResult, p_pBuffer, p_Size, p_pError) : notFound(p_pError);
}

nss_status _nss_quorintest_getpwuid_r(uid_t p_User, struct passwd* p_pResult, char* p_pBuffer, size_t p_Size, int* p_pError)
{
    return p_User == kDave ? dave(p_pResult, p_pBuffer, p_Size, p_pError) : notFound(p_pError);
}

nss_status _nss_quorintest_setpwent(int)
{
    return NSS_STATUS_SUCCESS;
}

nss_status _nss_quorintest_endpwent()
{
    return NSS_STATUS_SUCCESS;
}

nss_status _nss_quorintest_getpwent_r(struct passwd*, char*, size_t, int* p_pError)
{
    const char* const l_Listing = std::getenv("QUORIN_TEST_NSS_LISTING");
    if (l_Listing && std::strcmp(l_Listing, "fails") == 0) {
        *p_pError = EIO;
        return NSS_STATUS_TRYAGAIN;
    }
    return notFound(p_pError);
}

} // extern "C"
