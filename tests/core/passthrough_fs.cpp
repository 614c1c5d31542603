// A FUSE file system that mirrors a backing folder, built on libfuse's high-level API with its
// default options but those asked for below: a file removed while still open is renamed to
// ".fuse_hidden…" until its last handle closes, as on most FUSE mounts. It runs in the foreground
// until unmounted.
//
//   passthrough_fs [--refuse-rename-flags] [--backing-inodes] [--empty-links] BACKING MOUNTPOINT
//
// --refuse-rename-flags refuses every rename with flags (RENAME_NOREPLACE, RENAME_EXCHANGE) with
// EINVAL, as file systems do that know none; otherwise they go to the backing folder as asked.
// --backing-inodes shows the backing files' inode numbers (libfuse's use_ino), so that the names
// of one file show one number; by default libfuse numbers each name it has looked up on its own,
// hard links apart.
// --empty-links shows every link with an empty target, which no system call makes but a damaged or
// crafted file system can hold.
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
    return result(info ? ::fstat(int(info->fh), status) : ::lstat(backed(path).c_str(), status));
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
    return result(info ? ::fchmod(int(info->fh), mode) : ::chmod(backed(path).c_str(), mode));
}

int doChown(const char* path, uid_t owner, gid_t group, fuse_file_info* info)
{
    return result(info ? ::fchown(int(info->fh), owner, group) : ::lchown(backed(path).c_str(), owner, group));
}

int doTruncate(const char* path, off_t size, fuse_file_info* info)
{
    return result(info ? ::ftruncate(int(info->fh), size) : ::truncate(backed(path).c_str(), size));
}

int doUtimens(const char* path, const timespec times[2], fuse_file_info* info)
{
    return result(info ? ::futimens(int(info->fh), times)
                       : ::utimensat(AT_FDCWD, backed(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int doOpen(const char* path, fuse_file_info* info)
{
    const int handle = ::open(backed(path).c_str(), info->flags);
    if (handle < 0)
        return -errno;
    info->fh = uint64_t(handle);
    return 0;
}

int doCreate(const char* path, mode_t mode, fuse_file_info* info)
{
    const int handle = ::open(backed(path).c_str(), info->flags | O_CREAT, mode);
    if (handle < 0)
        return -errno;
    info->fh = uint64_t(handle);
    return 0;
}

int doRead(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t count = ::pread(int(info->fh), buffer, size, offset);
    return count < 0 ? -errno : int(count);
}

int doWrite(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    const ssize_t count = ::pwrite(int(info->fh), buffer, size, offset);
    return count < 0 ? -errno : int(count);
}

int doStatfs(const char* path, struct statvfs* status)
{
    return result(::statvfs(backed(path).c_str(), status));
}

int doRelease(const char*, fuse_file_info* info)
{
    ::close(int(info->fh));
    return 0;
}

int doFsync(const char*, int dataOnly, fuse_file_info* info)
{
    return result(dataOnly ? ::fdatasync(int(info->fh)) : ::fsync(int(info->fh)));
}

int doSetxattr(const char* path, const char* name, const char* value, size_t size, int flags)
{
    return result(::lsetxattr(backed(path).c_str(), name, value, size, flags));
}

int doGetxattr(const char* path, const char* name, char* value, size_t size)
{
    const ssize_t length = ::lgetxattr(backed(path).c_str(), name, value, size);
    return length < 0 ? -errno : int(length);
}

int doListxattr(const char* path, char* list, size_t size)
{
    const ssize_t length = ::llistxattr(backed(path).c_str(), list, size);
    return length < 0 ? -errno : int(length);
}

int doRemovexattr(const char* path, const char* name)
{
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
        status.st_mode = mode_t(entry->d_type) << 12;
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
        else
            positional.emplace_back(argv[i]);
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: %s [--refuse-rename-flags] [--backing-inodes] [--empty-links] BACKING MOUNTPOINT\n", argv[0]);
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

    // In the foreground, with libfuse's defaults otherwise; unmounted also when this process dies.
    std::vector<std::string> arguments{argv[0], "-f", "-o", "auto_unmount", positional[1]};
    std::vector<char*> fuseArgv;
    for (std::string& argument : arguments)
        fuseArgv.push_back(&argument[0]);
    const fuse_operations ops = operations();
    return fuse_main(int(fuseArgv.size()), fuseArgv.data(), &ops, nullptr);
}
