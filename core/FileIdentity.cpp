#include "core/FileIdentity.h"

#include <QFile>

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
    return qint64(p_Time.tv_sec) * 1000000000 + p_Time.tv_nsec;
}

} // namespace

FileIdentity FileIdentity::of(const QString& p_Path)
{
    struct stat l_Status;
    // Follows links, as the save does: the file replaced is the one the link leads to.
    return fromStatus(::stat(QFile::encodeName(p_Path).constData(), &l_Status) == 0 ? &l_Status : nullptr);
}

FileIdentity FileIdentity::ofEntry(const QString& p_Path)
{
    struct stat l_Status;
    return fromStatus(::lstat(QFile::encodeName(p_Path).constData(), &l_Status) == 0 ? &l_Status : nullptr);
}

FileIdentity FileIdentity::ofEntryAt(int p_Folder, const QByteArray& p_Name)
{
    struct stat l_Status;
    return fromStatus(::fstatat(p_Folder, p_Name.constData(), &l_Status, AT_SYMLINK_NOFOLLOW) == 0 ? &l_Status : nullptr);
}

FileIdentity FileIdentity::ofHandle(int p_Handle)
{
    struct stat l_Status;
    return fromStatus(::fstat(p_Handle, &l_Status) == 0 ? &l_Status : nullptr);
}

FileIdentity FileIdentity::fromStatus(const struct stat* p_pStatus)
{
    FileIdentity l_Identity;
    if (!p_pStatus)
        return l_Identity;
    l_Identity.m_exists = true;
    l_Identity.m_regular = S_ISREG(p_pStatus->st_mode);
    l_Identity.m_device = quint64(p_pStatus->st_dev);
    l_Identity.m_inode = quint64(p_pStatus->st_ino);
    l_Identity.m_size = qint64(p_pStatus->st_size);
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
    return m_exists ? QDateTime::fromMSecsSinceEpoch(m_modified / 1000000) : QDateTime();
}

bool FileIdentity::sameFile(const FileIdentity& p_Other) const
{
    return m_exists && p_Other.m_exists && m_device == p_Other.m_device && m_inode == p_Other.m_inode;
}

bool FileIdentity::operator==(const FileIdentity& p_Other) const
{
    if (m_exists != p_Other.m_exists)
        return false;
    return !m_exists
        || (sameFile(p_Other) && m_size == p_Other.m_size && m_modified == p_Other.m_modified
            && m_changed == p_Other.m_changed);
}

bool FileIdentity::sameAfterRename(const FileIdentity& p_Other) const
{
    return sameContent(p_Other) && m_mode == p_Other.m_mode && m_owner == p_Other.m_owner && m_group == p_Other.m_group;
}

bool FileIdentity::numberedApartFrom(const FileIdentity& p_Other) const
{
    return m_exists && p_Other.m_exists && m_regular && p_Other.m_regular && m_device == p_Other.m_device
        && m_inode != p_Other.m_inode && m_links >= 2 && m_size == p_Other.m_size && m_mode == p_Other.m_mode
        && m_owner == p_Other.m_owner && m_group == p_Other.m_group && m_modified == p_Other.m_modified;
}

bool FileIdentity::sameContent(const FileIdentity& p_Other) const
{
    return sameFile(p_Other) && m_size == p_Other.m_size && m_modified == p_Other.m_modified;
}
