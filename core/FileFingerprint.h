#pragma once

#include "core/FileIdentity.h"
#include "core/FileRights.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <functional>

// What a file was at one moment: whether it was there, which file it was, its size, its time of
// last modification, the MD5 of its bytes and its rights. Taken when a document reads or writes its file, it tells later
// whether another program (or another window of this one) has rewritten the file since.
class FileFingerprint
{
    Q_DECLARE_TR_FUNCTIONS(FileFingerprint)

public:
    // The file at the path as it is now, its bytes read once, reached as a save reaches it
    // (PathWalk): where the way to it cannot be walked (a link of another user on it), nothing is
    // read and wayError() says why. A file that cannot be read has no digest; readError() says
    // why. Anything else at the path (a named pipe, a socket, a device, a folder) is there but
    // cannot be read, as it is no regular file; it is never opened to wait.
    static FileFingerprint of(const QString& p_Path);
    // A file holding these bytes, as read or written by this program: taken from the bytes
    // themselves, it cannot mistake another program's write for them. The file is the one read
    // or written, through the handle that read or wrote them, with its rights as then.
    static FileFingerprint ofBytes(const QByteArray& p_Bytes, const FileIdentity& p_File,
                                   const FileRights& p_Rights = FileRights());
    // The same print with the file's rights as given.
    FileFingerprint withRights(const FileRights& p_Rights) const;

    // False where nothing stands at the path, and where the way to it could not be walked.
    bool exists() const { return m_exists; }
    // Why the way to the file could not be walked, in words that name the link (its owner and
    // target) or the folder; empty where it was.
    QString wayError() const { return m_wayError; }
    // Whether the bytes of an existing file were read to their end.
    bool readable() const { return m_exists && !m_md5.isEmpty(); }
    // Why an existing file could not be read: in the system's words, or that it is no regular file.
    QString readError() const { return m_readError; }
    qint64 size() const { return m_size; }
    QDateTime lastModified() const { return m_lastModified; }
    // Which file it was (absent where the bytes came from no file on the disk).
    FileIdentity identity() const { return m_identity; }
    // Who might do what with it (invalid where unknown; where they could not be read, with why).
    FileRights rights() const { return m_rights; }

    // Whether both prints show the file in one state: both absent, or both holding the same
    // bytes. Only the bytes count: a file touched or copied back unchanged holds them still,
    // whatever its time; one rewritten within the same clock tick holds others. Of files that
    // could not be read only the file, its size and its time are known: two such prints are the
    // same when those are. A print whose way could not be walked is the same as none.
    bool sameAs(const FileFingerprint& p_Other) const;

    // Called in every read of of(), once its first bytes are hashed and before its last are;
    // tests change the file there, standing in for another program.
    using ReadHook = std::function<void(const QString& p_Path)>;
    static void setReadHook(ReadHook p_Hook);

private:
    bool m_exists = false;
    qint64 m_size = -1;
    QDateTime m_lastModified;
    QByteArray m_md5;
    QString m_readError;
    QString m_wayError;
    FileIdentity m_identity;
    FileRights m_rights;
};
