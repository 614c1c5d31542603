#include "core/FileFingerprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

// Empty when the file cannot be read to its end.
QByteArray md5Of(const QString& p_Path)
{
    QFile l_File(p_Path);
    if (!l_File.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash l_Hash(QCryptographicHash::Md5);
    if (!l_Hash.addData(&l_File) || !l_File.atEnd())
        return QByteArray();
    return l_Hash.result();
}

} // namespace

FileFingerprint FileFingerprint::of(const QString& p_Path)
{
    FileFingerprint l_Print;
    const QFileInfo l_Info(p_Path);
    if (!l_Info.isFile())
        return l_Print;
    l_Print.m_exists = true;
    l_Print.m_size = l_Info.size();
    l_Print.m_lastModified = l_Info.lastModified();
    l_Print.m_md5 = md5Of(p_Path);
    return l_Print;
}

bool FileFingerprint::matchesFile(const QString& p_Path) const
{
    const QFileInfo l_Info(p_Path);
    if (!l_Info.isFile())
        return !m_exists;
    if (!m_exists || m_md5.isEmpty() || l_Info.size() != m_size)
        return false;
    return md5Of(p_Path) == m_md5;
}
