#include "core/FileFingerprint.h"

#include "core/FolderEntries.h"
#include "core/PathWalk.h"

#include <QCryptographicHash>

#include <cerrno>
#include <vector>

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
    // The way a save takes: no link of another user on it is followed, and the file is read
    // through the folder reached.
    const PathWalk l_Walk(p_Path);
    if (!l_Walk.ok()) {
        // No folder on the way: nothing there, as a save would find.
        if (l_Walk.error() == ENOENT || l_Walk.error() == ENOTDIR)
            return l_Print;
        l_Print.m_wayError = l_Walk.errorString();
        return l_Print;
    }
    const QByteArray l_Name = l_Walk.name();
    const int l_Entry = FolderEntries::openEntry(l_Walk.folder(), l_Name);
    if (l_Entry < 0 && errno == ENOENT)
        return l_Print;
    l_Print.m_exists = true;
    if (l_Entry < 0) {
        // Something may stand there all the same.
        l_Print.m_readError = qt_error_string(errno);
        return l_Print;
    }
    l_Print.m_identity = FileIdentity::ofHandle(l_Entry);
    l_Print.m_rights = FileRights::of(l_Entry, l_Walk.folder(), l_Name);
    ::close(l_Entry);
    if (l_Print.m_identity.readError() != 0) {
        l_Print.m_readError = qt_error_string(l_Print.m_identity.readError());
        return l_Print;
    }
    l_Print.m_size = l_Print.m_identity.size();
    l_Print.m_lastModified = l_Print.m_identity.lastModified();
    // Of what cannot be read, which file stands there and its rights, as the handle on the name
    // told them: a file that cannot be read is still known as the one that was there.
    if (!l_Print.m_identity.isRegular()) {
        l_Print.m_readError = tr("这不是一个普通文件");
        return l_Print;
    }
    // A file the user may write but not read is still the one chosen to be replaced. Another
    // program may put something else at the name meanwhile: it is refused, not waited on.
    const int l_File =
        ::openat(l_Walk.folder(), l_Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (l_File < 0) {
        l_Print.m_readError = errno == ELOOP ? tr("这不是一个普通文件") : qt_error_string(errno);
        return l_Print;
    }
    // The bytes of the file opened, to their end, whatever is renamed over the name meanwhile.
    const FileIdentity l_Opened = FileIdentity::ofHandle(l_File);
    QCryptographicHash l_Hash(QCryptographicHash::Md5);
    std::vector<char> l_Chunk(static_cast<size_t>(kChunkBytes));
    qint64 l_Total = 0;
    int l_Error = l_Opened.readError();
    // Another program's folder or pipe put at the name since it was looked at.
    const bool l_NotRegular = l_Error == 0 && !l_Opened.isRegular();
    while (l_Error == 0 && !l_NotRegular) {
        const ssize_t l_Count = ::read(l_File, l_Chunk.data(), l_Chunk.size());
        if (l_Count < 0 && errno == EINTR)
            continue;
        if (l_Count < 0)
            l_Error = errno;
        if (l_Count <= 0)
            break;
        l_Hash.addData(l_Chunk.data(), int(l_Count));
        if (l_Total == 0 && readHook())
            readHook()(p_Path);
        l_Total += l_Count;
    }
    // Known as the file opened, whatever stood at the name before.
    const FileIdentity l_Read = FileIdentity::ofHandle(l_File);
    const FileRights l_ReadRights = FileRights::of(l_File, l_Walk.folder(), l_Name);
    ::close(l_File);
    if (l_Error == 0)
        l_Error = l_Read.readError();
    if (l_Error != 0 || l_NotRegular) {
        if (l_Opened.exists())
            l_Print.m_identity = l_Opened;
        l_Print.m_readError = l_NotRegular ? tr("这不是一个普通文件") : qt_error_string(l_Error);
        return l_Print;
    }
    l_Print.m_identity = l_Read;
    l_Print.m_rights = l_ReadRights;
    l_Print.m_size = l_Total;
    l_Print.m_lastModified = l_Read.lastModified();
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
    // Of a file whose way could not be walked nothing is known.
    if (!m_wayError.isEmpty() || !p_Other.m_wayError.isEmpty())
        return false;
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
