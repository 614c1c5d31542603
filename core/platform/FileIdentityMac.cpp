#include "core/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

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
    l_Identity.m_modified = nanoseconds(l_Status.st_mtimespec);
    l_Identity.m_changed = nanoseconds(l_Status.st_ctimespec);
    return l_Identity;
}
