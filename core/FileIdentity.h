#pragma once

#include <QString>
#include <QtGlobal>

// Which file a path leads to and when that file last changed, asked of the file system without
// opening it. Another program that renames a new file over the path, or writes into the file,
// changes what this reads; reading it takes no longer than one system call.
class FileIdentity
{
public:
    static FileIdentity of(const QString& p_Path);

    bool exists() const { return m_exists; }

    // The same file, unchanged: both absent, or one file (device and inode) of the same size and
    // times of last modification and status change.
    bool operator==(const FileIdentity& p_Other) const;
    bool operator!=(const FileIdentity& p_Other) const { return !(*this == p_Other); }

private:
    bool m_exists = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    // Nanoseconds since the epoch.
    qint64 m_modified = 0;
    qint64 m_changed = 0;
};
