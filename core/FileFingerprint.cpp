#include "core/FileFingerprint.h"

#include "core/RegularFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;

FileFingerprint::ReadHook& readHook()
{
    static FileFingerprint::ReadHook s_Hook;
    return s_Hook;
}

} // namespace

void FileFingerprint::setReadHook(ReadHook p_Hook)
{
    readHook() = std::move(p_Hook);
}

FileFingerprint FileFingerprint::of(const QString& p_Path)
{
    FileFingerprint l_Print;
    const QFileInfo l_Info(p_Path);
    if (!l_Info.exists())
        return l_Print;
    l_Print.m_exists = true;
    l_Print.m_size = l_Info.size();
    l_Print.m_lastModified = l_Info.lastModified();
    const QString l_NotRegular = tr("这不是一个普通文件");
    // Of what cannot be read, which file stands there and its rights, through a handle that reads
    // nothing: a file that cannot be read is still known as the one that was there.
    const auto l_Unread = [&l_Print, &p_Path](const QString& p_Why) {
#ifdef O_PATH
        const int l_Entry = ::open(QFile::encodeName(p_Path).constData(), O_PATH | O_CLOEXEC);
#else
        const int l_Entry = ::open(QFile::encodeName(p_Path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#endif
        if (l_Entry >= 0) {
            l_Print.m_identity = FileIdentity::ofHandle(l_Entry);
            l_Print.m_rights = FileRights::of(l_Entry);
            ::close(l_Entry);
            if (l_Print.m_identity.exists()) {
                l_Print.m_size = l_Print.m_identity.size();
                l_Print.m_lastModified = l_Print.m_identity.lastModified();
            }
        }
        l_Print.m_readError = p_Why;
        return l_Print;
    };
    if (!l_Info.isFile())
        return l_Unread(l_NotRegular);
    // Another program may put something else at the path meanwhile: it is refused, not waited on.
    QFile l_File(p_Path);
    QString l_Why;
    switch (RegularFile::open(l_File, QIODevice::ReadOnly, &l_Why)) {
    case RegularFile::Result::Opened: break;
    case RegularFile::Result::NotRegular: return l_Unread(l_NotRegular);
    case RegularFile::Result::Failed:
        // A file the user may write but not read is still the one chosen to be replaced.
        return l_Unread(l_Why);
    }
    // The bytes of the file opened, to their end, whatever is renamed over the path meanwhile.
    QCryptographicHash l_Hash(QCryptographicHash::Md5);
    QByteArray l_Chunk(int(kChunkBytes), Qt::Uninitialized);
    qint64 l_Total = 0;
    for (;;) {
        const qint64 l_Count = l_File.read(l_Chunk.data(), kChunkBytes);
        if (l_Count <= 0)
            break;
        l_Hash.addData(l_Chunk.constData(), int(l_Count));
        if (l_Total == 0 && readHook())
            readHook()(p_Path);
        l_Total += l_Count;
    }
    if (!l_File.atEnd() || l_File.error() != QFileDevice::NoError) {
        l_Print.m_identity = FileIdentity::ofHandle(l_File.handle());
        l_Print.m_rights = FileRights::of(l_File.handle());
        l_Print.m_readError = l_File.errorString();
        return l_Print;
    }
    l_Print.m_identity = FileIdentity::ofHandle(l_File.handle());
    l_Print.m_rights = FileRights::of(l_File.handle());
    l_Print.m_size = l_Total;
    l_Print.m_lastModified = l_File.fileTime(QFileDevice::FileModificationTime);
    l_Print.m_md5 = l_Hash.result();
    return l_Print;
}

FileFingerprint FileFingerprint::ofBytes(const QByteArray& p_Bytes, const FileIdentity& p_File, const FileRights& p_Rights)
{
    FileFingerprint l_Print;
    l_Print.m_exists = true;
    l_Print.m_size = p_Bytes.size();
    l_Print.m_lastModified = p_File.lastModified();
    l_Print.m_identity = p_File;
    l_Print.m_rights = p_Rights;
    l_Print.m_md5 = QCryptographicHash::hash(p_Bytes, QCryptographicHash::Md5);
    return l_Print;
}

bool FileFingerprint::sameAs(const FileFingerprint& p_Other) const
{
    if (m_exists != p_Other.m_exists)
        return false;
    if (!m_exists)
        return true;
    if (readable() != p_Other.readable() || m_size != p_Other.m_size)
        return false;
    return readable() ? m_md5 == p_Other.m_md5
                      : m_identity.sameFile(p_Other.m_identity) && m_lastModified == p_Other.m_lastModified;
}

FileFingerprint FileFingerprint::withRights(const FileRights& p_Rights) const
{
    FileFingerprint l_Print = *this;
    l_Print.m_rights = p_Rights;
    return l_Print;
}
