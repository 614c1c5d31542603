// A FUSE file system that mirrors a backing folder, built on libfuse's high-level API with its
// default options but those asked for below: a file removed while still open is renamed to
// ".fuse_hidden…" until its last handle closes, as on most FUSE mounts. It runs in the foreground
// until unmounted.
//
// The kernel tells a FUSE file system of a close (releases the handle) a moment after it, also after
// the process that closed has ended, and hands over only a few releases at a time, letting other
// requests go first. Run in several threads, libfuse may serve a later request (the file's removal,
// say) before it has forgotten the handle, and then hides the file. This one serves one request at a
// time, in the order the kernel hands them over, and its root tells how many files are open on it
// (not yet released) as the extended attribute "user.passthrough_fs.open_files", also with
// --fixed-modes: once that says 0, every release has been served and a file hidden for it removed.
//
//   passthrough_fs [--refuse-rename-flags] [--backing-inodes] [--empty-links] [--fixed-modes=DIR,FILE]
//                  [--chmod=ignored|special-refused|unsupported] [--created-reads-zeros] [--acl-read-fails]
//                  [--slow-release]
//                  BACKING MOUNTPOINT
//
// --refuse-rename-flags refuses every rename with flags (RENAME_NOREPLACE, RENAME_EXCHANGE) with
// EINVAL, as file systems do that know none; otherwise they go to the backing folder as asked.
// --backing-inodes shows the backing files' inode numbers (libfuse's use_ino), so that the names
// of one file show one number; by default libfuse numbers each name it has looked up on its own,
// hard links apart.
// --empty-links shows every link with an empty target, which no system call makes but a damaged or
// crafted file system can hold.
// --fixed-modes shows every folder and file with the permission bits given (octal), keeps no ACL or
// other extended attribute, and gives no file another owner or group, as exFAT, FAT and NTFS mounted
// with fixed modes do. A change of mode then does nothing: --chmod=ignored says it was done (NTFS),
// special-refused too but for one that asks for a set-user-id, set-group-id or sticky bit, refused
// (EPERM, exFAT), unsupported answers that there is no such call (FAT).
// --created-reads-zeros shows zeros through the handle that made a file, whatever was written through
// it, as a FAT driver does until the file is closed.
// --acl-read-fails answers every read of an access ACL with an I/O error (EIO), as a failing disk
// or a network file system that lost its server may.
// --slow-release lets each release take a while (50 ms) once the file is closed and counted so,
// before libfuse forgets the handle and removes a file hidden for it, as on a busy machine.
#define FUSE_USE_VERSION 35

#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string g_backing;
bool g_refuseRenameFlags = false;
bool g_backingInodes = false;
bool g_emptyLinks = false;
bool g_fixedModes = false;
mode_t g_folderMode = 0;
mode_t g_fileMode = 0;
enum class Chmod { Done, Ignored, SpecialRefused, Unsupported };
Chmod g_chmod = Chmod::Done;
bool g_createdReadsZeros = false;
bool g_aclReadFails = false;
// A handle made by create() has this bit set in its number, where it reads zeros.
constexpr uint64_t kCreatedHandle = uint64_t(1) << 62;
bool g_slowRelease = false;
constexpr useconds_t kSlowReleaseUs = 50000;
// The handles opened and not yet released: one request at a time reads or changes the count.
int g_openFiles = 0;
const char kOpenFilesName[] = "user.passthrough_fs.open_files";

int handleOf(const fuse_file_info* info)
{
    return int(info->fh & ~kCreatedHandle);
}

// The status as the file system shows it.
int shown(int returned, struct stat* status)
{
    if (returned == 0 && g_fixedModes)
        status->st_mode = (status->st_mode & S_IFMT) | (S_ISDIR(status->st_mode) ? g_folderMode : g_fileMode);
    return returned;
}

std::string backed(const char* path)
{
    return g_backing + path;
}

// 0 where the call succeeded, else the error as libfuse wants it.
int result(int returned)
{
    return returned < 0 ? -errno : 0;
}

int doGetattr(const char* path, struct stat* status, fuse_file_info* info)
{
    return shown(result(info ? ::fstat(handleOf(info), status) : ::lstat(backed(path).c_str(), status)), status);
}

int doReadlink(const char* path, char* buffer, size_t size)
{
    if (size == 0)
        return -EINVAL;
    const ssize_t length = ::readlink(backed(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[g_emptyLinks ? 0 : length] = '\0';
    return 0;
}

int doMkdir(const char* path, mode_t mode)
{
    return result(::mkdir(backed(path).c_str(), mode));
}

int doUnlink(const char* path)
{
    return result(::unlink(backed(path).c_str()));
}

int doRmdir(const char* path)
{
    return result(::rmdir(backed(path).c_str()));
}

int doSymlink(const char* target, const char* path)
{
    return result(::symlink(target, backed(path).c_str()));
}

int doRename(const char* from, const char* to, unsigned int flags)
{
    if (flags != 0 && g_refuseRenameFlags)
        return -EINVAL;
    return result(::renameat2(AT_FDCWD, backed(from).c_str(), AT_FDCWD, backed(to).c_str(), flags));
}

int doLink(const char* from, const char* to)
{
    return result(::link(backed(from).c_str(), backed(to).c_str()));
}

int doChmod(const char* path, mode_t mode, fuse_file_info* info)
{
    switch (g_chmod) {
    case Chmod::Done: break;
    case Chmod::Ignored: return 0;
    case Chmod::SpecialRefused: return (mode & 07000) != 0 ? -EPERM : 0;
    case Chmod::Unsupported: return -ENOSYS;
    }
    return result(info ? ::fchmod(handleOf(info), mode) : ::chmod(backed(path).c_str(), mode));
}

int doChown(const char* path, uid_t owner, gid_t group, fuse_file_info* info)
{
    if (g_fixedModes) {
        struct stat status;
        if (::lstat(backed(path).c_str(), &status) != 0)
            return -errno;
        const bool same = (owner == uid_t(-1) || owner == status.st_uid) && (group == gid_t(-1) || group == status.st_gid);
        return same ? 0 : -EPERM;
    }
    return result(info ? ::fchown(handleOf(info), owner, group) : ::lchown(backed(path).c_str(), owner, group));
}

int doTruncate(const char* path, off_t size, fuse_file_info* info)
{
    return result(info ? ::ftruncate(handleOf(info), size) : ::truncate(backed(path).c_str(), size));
}

int doUtimens(const char* path, const timespec times[2], fuse_file_info* info)
{
    return result(info ? ::futimens(handleOf(info), times)
                       : ::utimensat(AT_FDCWD, backed(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int doOpen(const char* path, fuse_file_info* info)
{
    const int handle = ::open(backed(path).c_str(), info->flags);
    if (handle < 0)
        return -errno;
    info->fh = uint64_t(handle);
    ++g_openFiles;
    return 0;
}

int doCreate(const char* path, mode_t mode, fuse_file_info* info)
{
    const int handle = ::open(backed(path).c_str(), info->flags | O_CREAT, mode);
    if (handle < 0)
        return -errno;
    info->fh = uint64_t(handle) | (g_createdReadsZeros ? kCreatedHandle : 0);
    ++g_openFiles;
    // Every read comes here, none from the kernel's cache of what was written.
    info->direct_io = g_createdReadsZeros ? 1 : 0;
    return 0;
}

int doRead(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t count = ::pread(handleOf(info), buffer, size, offset);
    if (count > 0 && (info->fh & kCreatedHandle))
        std::memset(buffer, 0, size_t(count));
    return count < 0 ? -errno : int(count);
}

int doWrite(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t count = ::pwrite(handleOf(info), buffer, size, offset);
    return count < 0 ? -errno : int(count);
}

int doStatfs(const char* path, struct statvfs* status)
{
    return result(::statvfs(backed(path).c_str(), status));
}

int doRelease(const char*, fuse_file_info* info)
{
    ::close(handleOf(info));
    --g_openFiles;
    if (g_slowRelease)
        ::usleep(kSlowReleaseUs);
    return 0;
}

int doFsync(const char*, int dataOnly, fuse_file_info* info)
{
    return result(dataOnly ? ::fdatasync(handleOf(info)) : ::fsync(handleOf(info)));
}

int doSetxattr(const char* path, const char* name, const char* value, size_t size, int flags)
{
    if (g_fixedModes)
        return -EOPNOTSUPP;
    return result(::lsetxattr(backed(path).c_str(), name, value, size, flags));
}

int doGetxattr(const char* path, const char* name, char* value, size_t size)
{
    if (std::strcmp(path, "/") == 0 && std::strcmp(name, kOpenFilesName) == 0) {
        const std::string count = std::to_string(g_openFiles);
        if (size == 0)
            return int(count.size());
        if (size < count.size())
            return -ERANGE;
        std::memcpy(value, count.data(), count.size());
        return int(count.size());
    }
    if (g_fixedModes)
        return -EOPNOTSUPP;
    if (g_aclReadFails && std::strcmp(name, "system.posix_acl_access") == 0)
        return -EIO;
    const ssize_t length = ::lgetxattr(backed(path).c_str(), name, value, size);
    return length < 0 ? -errno : int(length);
}

int doListxattr(const char* path, char* list, size_t size)
{
    if (g_fixedModes)
        return 0;
    const ssize_t length = ::llistxattr(backed(path).c_str(), list, size);
    return length < 0 ? -errno : int(length);
}

int doRemovexattr(const char* path, const char* name)
{
    if (g_fixedModes)
        return -EOPNOTSUPP;
    return result(::lremovexattr(backed(path).c_str(), name));
}

int doReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* folder = ::opendir(backed(path).c_str());
    if (!folder)
        return -errno;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat status {};
        status.st_ino = entry->d_ino;
        status.st_mode = (mode_t(entry->d_type) << 12) | (entry->d_type == DT_DIR ? g_folderMode : g_fileMode);
        if (fill(buffer, entry->d_name, &status, 0, fuse_fill_dir_flags(0)) != 0)
            break;
    }
    ::closedir(folder);
    return 0;
}

void* doInit(fuse_conn_info*, fuse_config* config)
{
    config->use_ino = g_backingInodes ? 1 : 0;
    return nullptr;
}

fuse_operations operations()
{
    fuse_operations ops{};
    ops.init = doInit;
    ops.getattr = doGetattr;
    ops.readlink = doReadlink;
    ops.mkdir = doMkdir;
    ops.unlink = doUnlink;
    ops.rmdir = doRmdir;
    ops.symlink = doSymlink;
    ops.rename = doRename;
    ops.link = doLink;
    ops.chmod = doChmod;
    ops.chown = doChown;
    ops.truncate = doTruncate;
    ops.open = doOpen;
    ops.read = doRead;
    ops.write = doWrite;
    ops.statfs = doStatfs;
    ops.release = doRelease;
    ops.fsync = doFsync;
    ops.setxattr = doSetxattr;
    ops.getxattr = doGetxattr;
    ops.listxattr = doListxattr;
    ops.removexattr = doRemovexattr;
    ops.readdir = doReaddir;
    ops.create = doCreate;
    ops.utimens = doUtimens;
    return ops;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--refuse-rename-flags") == 0)
            g_refuseRenameFlags = true;
        else if (std::strcmp(argv[i], "--backing-inodes") == 0)
            g_backingInodes = true;
        else if (std::strcmp(argv[i], "--empty-links") == 0)
            g_emptyLinks = true;
        else if (std::sscanf(argv[i], "--fixed-modes=%o,%o", &g_folderMode, &g_fileMode) == 2)
            g_fixedModes = true;
        else if (std::strcmp(argv[i], "--chmod=ignored") == 0)
            g_chmod = Chmod::Ignored;
        else if (std::strcmp(argv[i], "--chmod=special-refused") == 0)
            g_chmod = Chmod::SpecialRefused;
        else if (std::strcmp(argv[i], "--chmod=unsupported") == 0)
            g_chmod = Chmod::Unsupported;
        else if (std::strcmp(argv[i], "--created-reads-zeros") == 0)
            g_createdReadsZeros = true;
        else if (std::strcmp(argv[i], "--acl-read-fails") == 0)
            g_aclReadFails = true;
        else if (std::strcmp(argv[i], "--slow-release") == 0)
            g_slowRelease = true;
        else if (std::strncmp(argv[i], "--", 2) == 0)
            return std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]), 2;
        else
            positional.emplace_back(argv[i]);
    }
    if (positional.size() != 2) {
        std::fprintf(stderr,
                     "usage: %s [--refuse-rename-flags] [--backing-inodes] [--empty-links] [--fixed-modes=DIR,FILE] "
                     "[--chmod=ignored|special-refused|unsupported] [--created-reads-zeros] [--acl-read-fails] "
                     "[--slow-release] BACKING MOUNTPOINT\n",
                     argv[0]);
        return 2;
    }
    char* backing = ::realpath(positional[0].c_str(), nullptr);
    if (!backing) {
        std::perror(positional[0].c_str());
        return 2;
    }
    g_backing = backing;
    ::free(backing);
    // The modes asked for reach the backing folder as the kernel gave them, its umask applied.
    ::umask(0);

    // In the foreground and in one thread (see above), with libfuse's defaults otherwise; unmounted
    // also when this process dies.
    std::vector<std::string> arguments{argv[0], "-f", "-s", "-o", "auto_unmount", positional[1]};
    std::vector<char*> fuseArgv;
    for (std::string& argument : arguments)
        fuseArgv.push_back(&argument[0]);
    const fuse_operations ops = operations();
    return fuse_main(int(fuseArgv.size()), fuseArgv.data(), &ops, nullptr);
}
