#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

struct stat;

// Which file a path (or an open handle) leads to and when that file last changed, asked of the
// file system without opening it. Another program that renames a new file over the path, or
// writes into the file or changes its permissions, changes what this reads; reading it takes no
// longer than one system call.
class FileIdentity
{
public:
    // The file the path leads to, a link followed.
    static FileIdentity of(const QString& p_Path);
    // What stands at the path itself: a link is not followed, and is no regular file.
    static FileIdentity ofEntry(const QString& p_Path);
    // The file open at the handle.
    static FileIdentity ofHandle(int p_Handle);
    // What stands at the name in the folder open at the handle: a link is not followed.
    static FileIdentity ofEntryAt(int p_Folder, const QByteArray& p_Name);

    bool exists() const { return m_exists; }
    // Why the status could not be read, where something may stand there all the same (an I/O
    // error, say); 0 where it was read, or where nothing stands at the name.
    int readError() const { return m_readError; }
    bool isRegular() const { return m_regular; }
    bool isFolder() const;
    // A symbolic link, as ofEntry() and ofEntryAt() see one.
    bool isLink() const;
    qint64 size() const { return m_size; }
    QDateTime lastModified() const;
    // The read, write and execute bits with the set-user-id, set-group-id and sticky bits.
    quint32 permissions() const { return m_mode & 07777; }
    quint32 owner() const { return m_owner; }
    quint32 group() const { return m_group; }
    // The names the file has.
    quint64 links() const { return m_links; }

    // One file (device and inode), whatever its state.
    bool sameFile(const FileIdentity& p_Other) const;
    // The same file, unchanged: both absent, or one file of the same size and times of last
    // modification and status change.
    bool operator==(const FileIdentity& p_Other) const;
    // One file, unchanged but for a rename, which changes the time of its last status change
    // alone: the same size, time of last modification, permission bits, owner and group.
    bool sameAfterRename(const FileIdentity& p_Other) const;
    // One file with the same bytes as far as its size and time of last modification tell: only
    // its status (owner, group, permissions, time of the last status change) may differ.
    bool sameContent(const FileIdentity& p_Other) const;
    bool operator!=(const FileIdentity& p_Other) const { return !(*this == p_Other); }

private:
    // The file a status read gave; absent without one, p_Error telling why.
    static FileIdentity fromStatus(const struct stat* p_pStatus, int p_Error = 0);

    bool m_exists = false;
    int m_readError = 0;
    bool m_regular = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    quint32 m_mode = 0;
    quint32 m_owner = 0;
    quint32 m_group = 0;
    quint64 m_links = 0;
    // Nanoseconds since the epoch.
    qint64 m_modified = 0;
    qint64 m_changed = 0;
};
