/*
 * Asks the system for a file's status by path, by name in an open folder or by open handle, and
 * keeps the answer as plain numbers. The four ways of asking differ only in the system call; each
 * hands its result, or the errno of its failure, to one function that fills the object. The
 * comparisons then work on those stored numbers alone, so they tell of the moment of asking and
 * never go back to the disk.
 */
#include "core/FileIdentity.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

// The times of a file's last modification and status change, as the platform names them.
#ifdef __APPLE__
#define QS_MODIFIED_TIME st_mtimespec
#define QS_CHANGED_TIME st_ctimespec
#else
#define QS_MODIFIED_TIME st_mtim
#define QS_CHANGED_TIME st_ctim
#endif

namespace {

qint64 nanoseconds(const timespec& p_Time)
{
    // Widened before multiplying, so that the product is made in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return qint64(p_Time.tv_sec) * 1000000000 + p_Time.tv_nsec;
}

} // namespace

FileIdentity FileIdentity::of(const QString& p_Path)
{
    struct stat l_Status;
    // Follows links, as the save does: the file replaced is the one the link leads to.
    const bool l_Read = ::stat(QFile::encodeName(p_Path).constData(), &l_Status) == 0;
    return fromStatus(l_Read ? &l_Status : nullptr, l_Read ? 0 : errno);
}

// A link whose target is gone exists here, while of() finds nothing.
FileIdentity FileIdentity::ofEntry(const QString& p_Path)
{
    struct stat l_Status;
    const bool l_Read = ::lstat(QFile::encodeName(p_Path).constData(), &l_Status) == 0;
    return fromStatus(l_Read ? &l_Status : nullptr, l_Read ? 0 : errno);
}

FileIdentity FileIdentity::ofEntryAt(int p_Folder, const QByteArray& p_Name)
{
    struct stat l_Status;
    const bool l_Read = ::fstatat(p_Folder, p_Name.constData(), &l_Status, AT_SYMLINK_NOFOLLOW) == 0;
    return fromStatus(l_Read ? &l_Status : nullptr, l_Read ? 0 : errno);
}

FileIdentity FileIdentity::ofHandle(int p_Handle)
{
    struct stat l_Status;
    const bool l_Read = ::fstat(p_Handle, &l_Status) == 0;
    return fromStatus(l_Read ? &l_Status : nullptr, l_Read ? 0 : errno);
}

FileIdentity FileIdentity::fromStatus(const struct stat* p_pStatus, int p_Error)
{
    FileIdentity l_Identity;
    if (!p_pStatus) {
        // Nothing there, or no folder on the way to it.
        l_Identity.m_readError = p_Error == ENOENT || p_Error == ENOTDIR ? 0 : p_Error;
        return l_Identity;
    }
    l_Identity.m_exists = true;
    l_Identity.m_regular = S_ISREG(p_pStatus->st_mode);
    l_Identity.m_device = quint64(p_pStatus->st_dev);
    l_Identity.m_inode = quint64(p_pStatus->st_ino);
    l_Identity.m_size = qint64(p_pStatus->st_size);
    // Kept whole, with the file type bits: isFolder() and isLink() read the type from it.
    l_Identity.m_mode = quint32(p_pStatus->st_mode);
    l_Identity.m_owner = quint32(p_pStatus->st_uid);
    l_Identity.m_group = quint32(p_pStatus->st_gid);
    l_Identity.m_links = quint64(p_pStatus->st_nlink);
    l_Identity.m_modified = nanoseconds(p_pStatus->QS_MODIFIED_TIME);
    l_Identity.m_changed = nanoseconds(p_pStatus->QS_CHANGED_TIME);
    return l_Identity;
}

bool FileIdentity::isFolder() const
{
    return m_exists && S_ISDIR(m_mode);
}

bool FileIdentity::isLink() const
{
    return m_exists && S_ISLNK(m_mode);
}

QDateTime FileIdentity::lastModified() const
{
    // Cut to whole milliseconds (1999999 ns gives 1), so the comparisons below use m_modified
    // itself.
    return m_exists ? QDateTime::fromMSecsSinceEpoch(m_modified / 1000000) : QDateTime();
}

bool FileIdentity::sameFile(const FileIdentity& p_Other) const
{
    // Without the checks for existence, two absent files would match, their device and inode both
    // being 0.
    return m_exists && p_Other.m_exists && m_device == p_Other.m_device && m_inode == p_Other.m_inode;
}

bool FileIdentity::operator==(const FileIdentity& p_Other) const
{
    if (m_exists != p_Other.m_exists)
        return false;
    // Two absent ones are equal whatever their readError(), which is not compared.
    return !m_exists
        || (sameFile(p_Other) && m_size == p_Other.m_size && m_modified == p_Other.m_modified
            && m_changed == p_Other.m_changed);
}

bool FileIdentity::sameAfterRename(const FileIdentity& p_Other) const
{
    return sameContent(p_Other) && m_mode == p_Other.m_mode && m_owner == p_Other.m_owner && m_group == p_Other.m_group;
}

bool FileIdentity::sameContent(const FileIdentity& p_Other) const
{
    // Unlike operator==, false for two absent files, since sameFile() wants both to exist.
    return sameFile(p_Other) && m_size == p_Other.m_size && m_modified == p_Other.m_modified;
}
