/*
 * Works on names through the *at() calls, relative to a folder handle the caller holds, so a
 * folder moved meanwhile is still the one acted on. Handles opened here are the caller's to close,
 * -1 with errno set where opening failed; rename() and removeOwnFile() return the error itself, 0
 * for success, and unsupported() sorts those of the former.
 */
#include "core/FolderEntries.h"

#include "core/SaveHooks.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRandomLetters = 8;

} // namespace

int FolderEntries::openEntry(int folder, const QByteArray& name)
{
#ifdef O_PATH
    return ::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    // Without O_PATH the entry is really opened for reading, which needs that right; O_NONBLOCK
    // keeps a FIFO without a writer from holding the open up.
    return ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
#endif
}

int FolderEntries::openFolder(int folder, const QByteArray& name)
{
    return ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QList<QByteArray> FolderEntries::names(int folder, int* error)
{
    QList<QByteArray> names;
    if (error)
        *error = 0;
    // Opening "." anew gives the listing its own position and a handle that fdopendir() takes over
    // and closedir() closes, while the caller's stays open and unmoved.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (error)
            *error = errno;
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    // readdir() returns null both at the end and on failure; only an errno cleared beforehand
    // tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (errno != 0 && error) {
        *error = errno;
        names.clear();
    }
    ::closedir(entries);
    return names;
}

int FolderEntries::rename(Rename how, int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    if (const int error = SaveHooks::refused(how == Rename::Exchange ? SaveHooks::Operation::Exchange
                                                                     : SaveHooks::Operation::NoReplace))
        return error;
#if defined(__linux__)
    const unsigned flags = how == Rename::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    return ::renameat2(fromFolder, from.constData(), toFolder, to.constData(), flags) == 0 ? 0 : errno;
#elif defined(__APPLE__)
    const unsigned flags = how == Rename::Exchange ? RENAME_SWAP : RENAME_EXCL;
    return ::renameatx_np(fromFolder, from.constData(), toFolder, to.constData(), flags) == 0 ? 0 : errno;
#else
    Q_UNUSED(how)
    Q_UNUSED(fromFolder)
    Q_UNUSED(from)
    Q_UNUSED(toFolder)
    Q_UNUSED(to)
    return ENOSYS;
#endif
}

bool FolderEntries::unsupported(int error)
{
    // EINVAL is how Linux answers for a file system that does not know the flag.
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

bool FolderEntries::cannotLink(int error)
{
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK;
}

bool FolderEntries::writable(int folder, const QByteArray& name, int* error)
{
    *error = 0;
    // AT_EACCESS asks with the effective ids; a plain refusal leaves the error 0, while EROFS,
    // say, is handed back.
    if (::faccessat(folder, name.constData(), W_OK, AT_EACCESS) == 0)
        return true;
    if (errno != EACCES && errno != EPERM)
        *error = errno;
    return false;
}

int FolderEntries::removeOwnFile(int folder, const QByteArray& name)
{
    struct stat status;
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return EPERM;
    return ::unlinkat(folder, name.constData(), 0) == 0 ? 0 : errno;
}

QString FolderEntries::randomLetters()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString letters;
    // sizeof counts the closing null, so 63 - 1 = 62 and the index runs from 0 to 61.
    for (int i = 0; i < kRandomLetters; ++i)
        letters += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof(kLetters) - 1))]);
    return letters;
}
