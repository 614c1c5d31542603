#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What a file was at one moment: whether it was there, its size, its time of last modification
// and the MD5 of its bytes. Taken when a document reads or writes its file, it tells later
// whether another program (or another window of this one) has rewritten the file since.
class FileFingerprint
{
public:
    // The file at the path as it is now. A file that cannot be read has no digest.
    static FileFingerprint of(const QString& p_Path);

    bool exists() const { return m_exists; }
    qint64 size() const { return m_size; }
    QDateTime lastModified() const { return m_lastModified; }

    // Whether the file at the path still holds the bytes this fingerprint was taken of. Only the
    // bytes count: a file touched or copied back unchanged holds them still, whatever its time;
    // one rewritten within the same clock tick holds others. A file that cannot be read is taken
    // as changed. Its bytes are read only when the size is the same.
    bool matchesFile(const QString& p_Path) const;

private:
    bool m_exists = false;
    qint64 m_size = -1;
    QDateTime m_lastModified;
    QByteArray m_md5;
};
