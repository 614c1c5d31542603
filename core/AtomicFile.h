#pragma once

#include "core/FileIdentity.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <functional>

// A file written whole or not at all: the bytes go to a temporary file beside it, which takes the
// file's place only once every byte has been written and put on the disk. Whatever fails (a full
// disk, a removed folder, a short write), the file that was there stays byte for byte and
// errorString() says why. Every file the program writes for the user goes through here.
//
// The temporary file has its name from open() on, so that once sync() has returned nothing is
// left for commit() but the rename: a caller that compares the file after sync() leaves no step
// between that comparison and the replacement. Its name is of one length whatever the file's
// (".quorin-save-", a digest of the file's name, the process id and a random part), so that a file
// whose name takes all the room the file system gives is saved as any other. A temporary file
// that a killed process left behind is removed by the next save of the same file.
//
// The temporary file of a file that exists is given the old file's owner, group, permission bits
// and access ACL (FileRights) as soon as it is made, before any byte is written; a new file
// follows the umask and the folder's rules. What commit() compares against is taken right after
// each write: it puts in place only the file this save wrote, unchanged since (no link, hard link
// or folder put at its name, nothing written into it or cut from it, its rights as given), and
// makes sure afterwards that the file's name leads to that file, its bytes those written. The
// two names are exchanged in one step where the file system can, so that the old file is put
// back when that check fails.
class AtomicFile
{
    Q_DECLARE_TR_FUNCTIONS(AtomicFile)

public:
    explicit AtomicFile(const QString& path);
    // An uncommitted file is discarded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    // False once any write has failed; later writes are refused.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts the temporary file's bytes on the disk, so that commit() has nothing left to do but
    // the rename. False, with the reason, when the disk refuses them.
    bool sync();
    // The time of the temporary file's last modification, which the file keeps when it takes
    // the file's place; read after the last write, it is the time of the bytes commit() puts in
    // place.
    QDateTime lastModified() const;
    // Puts the new file in place (after sync(), when it was not called since the last write).
    // False, with the old file kept, when any step since open() failed, or when another program
    // changed the temporary file or put something else in the file's place meanwhile. Given the
    // file that the caller last found at the path (absent for none), a file other than that one
    // found in its place fails it too, and is left there.
    bool commit();
    bool commit(const FileIdentity& expected);
    // Drops what was written; the old file stays.
    void discard();

    bool isOpen() const { return m_handle >= 0; }
    bool failed() const { return m_failed; }
    // The file to be replaced: the path given or, when that is a symbolic link, the file it leads to.
    QString fileName() const { return m_finalPath.isEmpty() ? m_path : m_finalPath; }
    // The temporary file while one is open.
    QString temporaryName() const { return m_temporaryPath; }
    QString errorString() const { return m_errorString; }

    // The start every temporary file of a save of the file so named has.
    static QString temporaryPrefix(const QString& fileName);

    // open(), write() and commit() in one call; the reason of a failure goes to errorString.
    static bool writeWhole(const QString& path, const QByteArray& bytes, QString* errorString = nullptr);

    // Stands in for fsync(2) in sync() while set, as tests do to make it fail: given the handle,
    // it returns 0 or the error the sync fails with.
    using SyncHook = std::function<int(int handle)>;
    static void setSyncHook(SyncHook hook);
    // Called while set with the temporary file's name at these moments: Created, the moment
    // open() has made it, before anything else is done to it (tests see there what another user
    // could read of it); Replacing, after commit()'s last check of it, right before it takes the
    // file's place. Tests act there as another program would.
    enum class Step { Created, Replacing };
    using StepHook = std::function<void(Step step, const QString& temporaryPath)>;
    static void setStepHook(StepHook hook);

private:
    bool fail(int error);
    // The save failed as another program changed what it wrote or where it goes.
    bool failChanged();
    void closeHandle();
    void removeLeftovers() const;
    bool commitChecked(const FileIdentity* expected);
    // Whether what stands at the path is the file written, as its last write left it; moved
    // tells that it was renamed since.
    bool isWrittenFile(const QString& path, bool moved) const;
    // Whether the file written holds the bytes written; false, with the error, when they cannot
    // be read.
    bool holdsWrittenBytes(int* readError) const;

    QString m_path;
    QString m_finalPath;
    QString m_temporaryPath;
    int m_handle = -1;
    bool m_failed = false;
    bool m_synced = false;
    qint64 m_written = 0;
    // The temporary file right after its last write, and the CRC-32 of the bytes written.
    FileIdentity m_writtenIdentity;
    quint32 m_writtenCrc = 0;
    QString m_errorString;
};
