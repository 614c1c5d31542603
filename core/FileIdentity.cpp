#include "core/FileIdentity.h"

#include <QFile>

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
    FileIdentity l_Identity;
    struct stat l_Status;
    // Follows links, as the save does: the file replaced is the one the link leads to.
    if (::stat(QFile::encodeName(p_Path).constData(), &l_Status) != 0)
        return l_Identity;
    l_Identity.m_exists = true;
    l_Identity.m_device = quint64(l_Status.st_dev);
    l_Identity.m_inode = quint64(l_Status.st_ino);
    l_Identity.m_size = qint64(l_Status.st_size);
    l_Identity.m_modified = nanoseconds(l_Status.QS_MODIFIED_TIME);
    l_Identity.m_changed = nanoseconds(l_Status.QS_CHANGED_TIME);
    return l_Identity;
}

bool FileIdentity::operator==(const FileIdentity& p_Other) const
{
    if (m_exists != p_Other.m_exists)
        return false;
    return !m_exists
        || (m_device == p_Other.m_device && m_inode == p_Other.m_inode && m_size == p_Other.m_size
            && m_modified == p_Other.m_modified && m_changed == p_Other.m_changed);
}
