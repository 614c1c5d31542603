#include "core/FileRights.h"

#include <QByteArray>
#include <QtEndian>

#include <cerrno>
#include <cstdio>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const char kDefaultAclName[] = "system.posix_acl_default";
// The stored form of an ACL: a version, then each entry's tag, rights and id, little-endian. Its
// tags and rights are the library's own.
constexpr quint32 kAclVersion = 2;
constexpr int kAclHeaderBytes = 4;
constexpr int kAclEntryBytes = 8;

// The file open at the handle by a name that leads to it alone, whatever the handle was opened
// for: an ACL is read and set by name without opening the file.
QByteArray nameOf(int p_Handle)
{
    char l_Name[32];
    std::snprintf(l_Name, sizeof l_Name, "/proc/self/fd/%d", p_Handle);
    return QByteArray(l_Name);
}

// The error of such a name of an open handle: only where /proc is not there.
bool noProc(int p_Error)
{
    return p_Error == ENOENT;
}

// The call that changes the mode of a file open at a handle that reads nothing (AT_EMPTY_PATH),
// since Linux 6.6; the same number on every architecture.
#ifdef SYS_fchmodat2
constexpr long kChangeModeAtCall = SYS_fchmodat2;
#else
constexpr long kChangeModeAtCall = 452;
#endif

// Changes the mode of the file open at a handle that may read nothing of it (O_PATH), which
// fchmod() refuses: by the name /proc gives the handle, else through the call made for it. 0, or
// the error; ENOSYS where neither is there.
int changeModeAt(int p_Handle, mode_t p_Mode)
{
    if (::chmod(nameOf(p_Handle).constData(), p_Mode) == 0)
        return 0;
    if (!noProc(errno))
        return errno;
    return ::syscall(kChangeModeAtCall, p_Handle, "", p_Mode, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

bool sameFile(const struct stat& p_One, const struct stat& p_Other)
{
    return p_One.st_dev == p_Other.st_dev && p_One.st_ino == p_Other.st_ino;
}

// Whether the name in the folder leads to the file of that status, a link not followed: 0,
// EAGAIN where another file (or none) stands there, or the error of the look.
int leadsTo(int p_Folder, const QByteArray& p_Name, const struct stat& p_File)
{
    struct stat l_Named;
    if (::fstatat(p_Folder, p_Name.constData(), &l_Named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EAGAIN : errno;
    return sameFile(l_Named, p_File) ? 0 : EAGAIN;
}

// A handle that reads the ACL of the file open at p_Handle, opened at the name in the folder where
// it leads to that file: only a regular file or a folder, which opening leaves as they are, and
// never to wait or to take a terminal. -1 with the error in p_pError (EAGAIN where another file
// stands there).
int aclHandleAt(int p_Handle, int p_Folder, const QByteArray& p_Name, int* p_pError)
{
    struct stat l_File;
    if (::fstat(p_Handle, &l_File) != 0) {
        *p_pError = errno;
        return -1;
    }
    if (!S_ISREG(l_File.st_mode) && !S_ISDIR(l_File.st_mode)) {
        *p_pError = EBADF;
        return -1;
    }
    const int l_Opened = ::openat(p_Folder, p_Name.constData(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                                      | (S_ISDIR(l_File.st_mode) ? O_DIRECTORY : 0));
    if (l_Opened < 0) {
        *p_pError = errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? EAGAIN : errno;
        return -1;
    }
    struct stat l_Status;
    *p_pError = ::fstat(l_Opened, &l_Status) != 0 ? errno : sameFile(l_Status, l_File) ? 0 : EAGAIN;
    if (*p_pError == 0)
        return l_Opened;
    ::close(l_Opened);
    return -1;
}

// The ACL in its stored form as the library holds it; none, with errno, where it is not one.
acl_t aclFromStored(const QByteArray& p_Stored)
{
    const int l_Size = p_Stored.size();
    const uchar* l_Bytes = reinterpret_cast<const uchar*>(p_Stored.constData());
    if (l_Size < kAclHeaderBytes || (l_Size - kAclHeaderBytes) % kAclEntryBytes != 0
        || qFromLittleEndian<quint32>(l_Bytes) != kAclVersion) {
        errno = EINVAL;
        return nullptr;
    }
    const int l_Count = (l_Size - kAclHeaderBytes) / kAclEntryBytes;
    acl_t l_Acl = acl_init(l_Count);
    for (int l_At = 0; l_Acl && l_At < l_Count; ++l_At) {
        const uchar* l_Stored = l_Bytes + kAclHeaderBytes + l_At * kAclEntryBytes;
        const acl_tag_t l_Tag = acl_tag_t(qFromLittleEndian<quint16>(l_Stored));
        const quint16 l_Rights = qFromLittleEndian<quint16>(l_Stored + 2);
        const quint32 l_Id = qFromLittleEndian<quint32>(l_Stored + 4);
        acl_entry_t l_Entry;
        acl_permset_t l_Permissions;
        bool l_Made = acl_create_entry(&l_Acl, &l_Entry) == 0 && acl_set_tag_type(l_Entry, l_Tag) == 0;
        if (l_Made && l_Tag == ACL_USER) {
            const uid_t l_User = uid_t(l_Id);
            l_Made = acl_set_qualifier(l_Entry, &l_User) == 0;
        } else if (l_Made && l_Tag == ACL_GROUP) {
            const gid_t l_Group = gid_t(l_Id);
            l_Made = acl_set_qualifier(l_Entry, &l_Group) == 0;
        }
        l_Made = l_Made && acl_get_permset(l_Entry, &l_Permissions) == 0 && acl_clear_perms(l_Permissions) == 0;
        for (const acl_perm_t l_Right : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) {
            if (l_Made && (l_Rights & l_Right))
                l_Made = acl_add_perm(l_Permissions, l_Right) == 0;
        }
        if (!(l_Made && acl_set_permset(l_Entry, l_Permissions) == 0)) {
            const int l_Error = errno ? errno : EINVAL;
            acl_free(l_Acl);
            errno = l_Error;
            return nullptr;
        }
    }
    return l_Acl;
}

// The default ACL of the folder open at the handle, read through the handle, or one of the
// folder's own where that is a handle for its path alone: empty for none; none, with errno, where
// it cannot be read.
acl_t defaultAclOf(int p_Folder)
{
    QByteArray l_Stored;
    int l_Handle = p_Folder;
    ssize_t l_Size = ::fgetxattr(l_Handle, kDefaultAclName, nullptr, 0);
    if (l_Size < 0 && errno == EBADF) {
        l_Handle = ::openat(p_Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (l_Handle < 0)
            return nullptr;
        l_Size = ::fgetxattr(l_Handle, kDefaultAclName, nullptr, 0);
    }
    // Grown meanwhile: asked again.
    while (l_Size >= 0) {
        l_Stored.resize(int(l_Size));
        l_Size = ::fgetxattr(l_Handle, kDefaultAclName, l_Stored.data(), size_t(l_Stored.size()));
        if (l_Size >= 0) {
            l_Stored.resize(int(l_Size));
            break;
        }
        if (errno == ERANGE)
            l_Size = ::fgetxattr(l_Handle, kDefaultAclName, nullptr, 0);
    }
    const int l_Error = l_Size < 0 ? errno : 0;
    if (l_Handle != p_Folder)
        ::close(l_Handle);
    if (l_Error == ENODATA)
        return acl_init(0);
    if (l_Error != 0) {
        errno = l_Error;
        return nullptr;
    }
    return aclFromStored(l_Stored);
}

// The read (4), write (2) and execute (1) rights of the entry.
int rightsOf(acl_entry_t p_Entry)
{
    acl_permset_t l_Rights;
    if (acl_get_permset(p_Entry, &l_Rights) != 0)
        return 0;
    return (acl_get_perm(l_Rights, ACL_READ) == 1 ? 4 : 0) | (acl_get_perm(l_Rights, ACL_WRITE) == 1 ? 2 : 0)
        | (acl_get_perm(l_Rights, ACL_EXECUTE) == 1 ? 1 : 0);
}

QByteArray textOf(acl_t p_Acl)
{
    char* l_Text = acl_to_any_text(p_Acl, nullptr, ',', TEXT_NUMERIC_IDS);
    if (!l_Text)
        return QByteArray();
    const QByteArray l_Result(l_Text);
    acl_free(l_Text);
    return l_Result;
}

// The requests the process may make of the file at the name in the folder (AT_FDCWD for a path),
// each asked alone: 0, or the first error that is no refusal.
int askEach(int p_Folder, const QByteArray& p_Name, int p_Flags, AccessRequests* p_pGranted)
{
    static_assert(R_OK == 4 && W_OK == 2 && X_OK == 1, "the access modes are the rights");
    // Asking for nothing is always granted.
    *p_pGranted = AccessRequests::upTo(0);
    for (int l_Request = 1; l_Request <= 7; ++l_Request) {
        if (::faccessat(p_Folder, p_Name.constData(), l_Request, p_Flags) == 0)
            *p_pGranted |= AccessRequests::upTo(quint32(l_Request));
        // A refusal answers; any other failure (an I/O error) tells nothing.
        else if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)
            return errno;
    }
    return 0;
}

} // namespace

int FileRights::readAcl(int p_Handle, int p_Folder, const QByteArray& p_Name, QByteArray* p_pAcl)
{
    p_pAcl->clear();
    acl_t l_Acl = acl_get_file(nameOf(p_Handle).constData(), ACL_TYPE_ACCESS);
    if (!l_Acl && noProc(errno)) {
        // Through the handle where it may read the ACL, else through one opened for it at the name.
        l_Acl = acl_get_fd(p_Handle);
        if (!l_Acl && errno == EBADF && p_Folder >= 0) {
            int l_Error = 0;
            const int l_Opened = aclHandleAt(p_Handle, p_Folder, p_Name, &l_Error);
            if (l_Opened < 0)
                return l_Error;
            l_Acl = acl_get_fd(l_Opened);
            l_Error = errno;
            ::close(l_Opened);
            errno = l_Error;
        }
    }
    if (!l_Acl)
        return keepsNoAcl(errno) ? 0 : errno;
    // An ACL that the bits say whole is none of its own.
    if (acl_equiv_mode(l_Acl, nullptr) != 0)
        *p_pAcl = textOf(l_Acl);
    acl_free(l_Acl);
    return 0;
}

int FileRights::writeAcl(int p_Handle, const QByteArray& p_Acl, quint32 p_Permissions)
{
    acl_t l_Acl = p_Acl.isEmpty() ? acl_from_mode(mode_t(p_Permissions)) : acl_from_text(p_Acl.constData());
    if (!l_Acl)
        return errno ? errno : EINVAL;
    const int l_Error = acl_set_fd(p_Handle, l_Acl) == 0 ? 0 : errno;
    acl_free(l_Acl);
    return l_Error;
}

int FileRights::accessTo(int p_Handle, int p_Folder, const QByteArray& p_Name, AccessRequests* p_pGranted)
{
    const int l_Error = askEach(AT_FDCWD, nameOf(p_Handle), AT_EACCESS, p_pGranted);
    if (!noProc(l_Error))
        return l_Error;
    // Without /proc: of the name, while it leads to the handle's file before and after.
    if (p_Folder < 0)
        return kNotAsked;
    struct stat l_File;
    if (::fstat(p_Handle, &l_File) != 0)
        return errno;
    int l_Lead = leadsTo(p_Folder, p_Name, l_File);
    if (l_Lead == 0) {
        if (const int l_Asked = askEach(p_Folder, p_Name, AT_EACCESS | AT_SYMLINK_NOFOLLOW, p_pGranted))
            return l_Asked;
        l_Lead = leadsTo(p_Folder, p_Name, l_File);
    }
    return l_Lead == EAGAIN ? kNotAsked : l_Lead;
}

int FileRights::makeFolderPrivate(int p_Folder)
{
    struct stat l_Status;
    if (::fstat(p_Folder, &l_Status) != 0)
        return errno;
    // Its set-group-id bit, inherited from the folder it stands in, is kept: a change of the
    // mode by a saver who is not in the folder's group would drop it.
    if ((l_Status.st_mode & 07777 & ~mode_t(S_ISGID)) != 0700
        && ::fchmod(p_Folder, 0700 | (l_Status.st_mode & S_ISGID)) != 0)
        return errno;
    const QByteArray l_Name = nameOf(p_Folder);
    acl_t l_Acl = acl_from_mode(0700);
    if (!l_Acl)
        return errno;
    int l_Error = acl_set_fd(p_Folder, l_Acl) == 0 ? 0 : errno;
    acl_free(l_Acl);
    if (l_Error == 0 && acl_delete_def_file(l_Name.constData()) != 0) {
        l_Error = errno;
        // Without /proc, through the handle; where the folder has none, nothing is deleted.
        if (noProc(l_Error))
            l_Error = ::fremovexattr(p_Folder, kDefaultAclName) == 0 || errno == ENODATA ? 0 : errno;
    }
    return keepsNoAcl(l_Error) ? 0 : l_Error;
}

int FileRights::giveOwnerRights(int p_Parent, const QByteArray& p_Name, quint32 p_Made)
{
    const int l_Folder = ::openat(p_Parent, p_Name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (l_Folder < 0)
        return errno;
    struct stat l_Status;
    int l_Error = ::fstat(l_Folder, &l_Status) == 0 ? 0 : errno;
    const mode_t l_Mode = l_Status.st_mode & 07777;
    if (l_Error == 0
        && !(S_ISDIR(l_Status.st_mode) && l_Status.st_uid == ::geteuid() && (l_Mode & S_ISVTX)
             && (l_Mode & ~mode_t(S_ISGID) & ~mode_t(p_Made)) == 0))
        l_Error = EACCES;
    if (l_Error == 0)
        l_Error = changeModeAt(l_Folder, l_Mode | (mode_t(p_Made) & S_IRWXU));
    ::close(l_Folder);
    return l_Error;
}

int FileRights::makeFilePrivate(int p_File)
{
    if (::fchmod(p_File, 0600) != 0)
        return errno;
    acl_t l_Acl = acl_from_mode(0600);
    if (!l_Acl)
        return errno;
    const int l_Error = acl_set_fd(p_File, l_Acl) == 0 ? 0 : errno;
    acl_free(l_Acl);
    return keepsNoAcl(l_Error) ? 0 : l_Error;
}

int FileRights::giveFolderDefault(int p_Folder, int p_File, bool* p_pOthersGiven)
{
    *p_pOthersGiven = false;
    acl_t l_Acl = acl_get_file(nameOf(p_Folder).constData(), ACL_TYPE_DEFAULT);
    if (!l_Acl && noProc(errno))
        l_Acl = defaultAclOf(p_Folder);
    if (!l_Acl)
        return keepsNoAcl(errno) ? 0 : errno;
    int l_Error = 0;
    if (acl_entries(l_Acl) > 0) {
        // A file made with the mode 0666: its owner, mask (the group without one) and others
        // lose the execute right. Anybody but the owner keeps a right where others do, or a named
        // entry or the group within the mask.
        bool l_Masked = false;
        int l_Mask = 7;
        acl_entry_t l_Entry;
        for (int l_Which = ACL_FIRST_ENTRY; acl_get_entry(l_Acl, l_Which, &l_Entry) == 1; l_Which = ACL_NEXT_ENTRY) {
            acl_tag_t l_Tag;
            if (acl_get_tag_type(l_Entry, &l_Tag) == 0 && l_Tag == ACL_MASK) {
                l_Masked = true;
                l_Mask = rightsOf(l_Entry);
            }
        }
        for (int l_Which = ACL_FIRST_ENTRY; acl_get_entry(l_Acl, l_Which, &l_Entry) == 1; l_Which = ACL_NEXT_ENTRY) {
            acl_tag_t l_Tag;
            acl_permset_t l_Rights;
            if (acl_get_tag_type(l_Entry, &l_Tag) != 0 || acl_get_permset(l_Entry, &l_Rights) != 0)
                continue;
            if (l_Tag == ACL_USER_OBJ || l_Tag == ACL_OTHER || l_Tag == ACL_MASK || (l_Tag == ACL_GROUP_OBJ && !l_Masked))
                acl_delete_perm(l_Rights, ACL_EXECUTE);
            if (l_Tag != ACL_USER_OBJ && l_Tag != ACL_MASK && (rightsOf(l_Entry) & (l_Tag == ACL_OTHER ? 6 : l_Mask & 6)) != 0)
                *p_pOthersGiven = true;
        }
        l_Error = refusedAclWrite();
        if (l_Error == 0 && acl_set_fd(p_File, l_Acl) != 0)
            l_Error = errno;
    }
    acl_free(l_Acl);
    return l_Error;
}
