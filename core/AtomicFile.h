#pragma once

#include "core/FileIdentity.h"
#include "core/FileRights.h"

#include <QByteArray>
#include <QCoreApplication>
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
// Over a file that exists, the temporary file is given that file's owner, group, permission bits
// and access ACL (FileRights) as soon as it is made, before any byte is written, and takes any
// change of them made before the replace; it stays private when something else stands at the name.
// A new file follows the umask and the folder's rules. What commit() compares against is taken
// right after each write: it puts in place only the file this save wrote, unchanged since (no
// link, hard link or folder put at its name, nothing written into it or cut from it, its rights
// as given), and makes sure afterwards that the file's name leads to that file, its bytes those
// written. The two names are exchanged in one step where the file system can, so that the old
// file is put back when that check fails; elsewhere the old file keeps a second name until then.
// A save moves back or removes only what it made or took out of the file's place, as it left
// them: anything else, and the old file where it cannot go back, is kept under a name of its
// own beside the file, which the error or notice gives.
class AtomicFile
{
    Q_DECLARE_TR_FUNCTIONS(AtomicFile)

public:
    explicit AtomicFile(const QString& path);
    // An uncommitted file is discarded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The new file takes the rights of the file at the path now.
    bool open();
    // The new file takes the rights of `own`, the file that the caller last read or wrote at the
    // path, while that stands there; absent, of none.
    bool open(const FileIdentity& own);
    // False once any write has failed; later writes are refused.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts the temporary file's bytes on the disk, so that commit() has nothing left to do but
    // the rename. False, with the reason, when the disk refuses them.
    bool sync();
    // The temporary file right after the last write, as the file will be once in place but for
    // the time of its last status change.
    FileIdentity written() const { return isOpen() ? m_writtenIdentity : FileIdentity(); }
    // Puts the new file in place (after sync(), when it was not called since the last write).
    // False, with the old file kept, when any step since open() failed, or when another program
    // changed the temporary file or put something else in the file's place meanwhile. Given the
    // file that the caller last found at the path (absent for none), a file other than that one
    // found in its place fails it too, and is left there. A folder is never replaced.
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
    // What the user should know of a commit that succeeded: that the rights could not all be kept,
    // or where another program's file found in the save's way is kept. Empty for none.
    QString notice() const { return m_notice; }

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
    // file's place; Renamed, right after, before anything is checked; ReadBack, once the bytes in
    // place are read back, before the file's name is checked; Removing, once every check has
    // passed, right before the file taken out of the place is removed. Tests act there as another
    // program would.
    enum class Step { Created, Replacing, Renamed, ReadBack, Removing };
    using StepHook = std::function<void(Step step, const QString& temporaryPath)>;
    static void setStepHook(StepHook hook);
    // Called while set before each of these is asked of the file system, as tests do to stand in
    // for one that refuses it: 0 to go on, or the error to fail with. ReadBack is the reading
    // back of the bytes put in place.
    enum class Operation { Exchange, NoReplace, HardLink, ReadBack };
    using RefusalHook = std::function<int(Operation operation)>;
    static void setRefusalHook(RefusalHook hook);

private:
    // How the file written took the file's place: exchanged with the old file, which then stands at
    // the temporary name; where nothing stood; or renamed over the old one, kept under a second
    // name where it could be.
    enum class Placement { Exchanged, New, Renamed };

    bool openWith(const FileIdentity* own);
    bool fail(int error);
    // The save failed as another program changed what it wrote or where it goes; `kept` is where
    // a file in its way is kept, `keptOld` whether that was the file taken out of the place.
    bool failChanged(const QString& kept = QString(), bool keptOld = false);
    void closeHandle();
    void removeLeftovers() const;
    bool commitChecked(const FileIdentity* expected);
    // Gives the temporary file any change of the rights of the file they came from, while that
    // stands at the name; the file expected there, changed in its status alone, is taken as it is
    // now. False, with the reason, when they cannot be given.
    bool takeRightsChange(FileIdentity* expected);
    bool placeNew();
    bool placeWithoutExchange(const FileIdentity& found, const FileIdentity* expected);
    // The checks after the rename, and what follows them: the file taken out is removed, or, when
    // a check fails, put back as far as the save can tell that it acts on what it left.
    bool afterRename(Placement how, const FileIdentity& found, const FileIdentity* expected,
                     const QString& secondName, const FileIdentity& secondIdentity);
    // What stands at a name of the save's own once the save failed: its own file as written is
    // removed; a regular file goes back to the file's name where that is empty, else it is kept
    // under a name of its own, which is given; anything else stays and is never taken for a
    // leftover.
    QString settle(const QString& name);
    // Moves what stands at the name to a free name beside the file that no save removes.
    QString keepAside(const QString& name) const;
    // Removes what stands at the name when it is the file so found, unchanged.
    static bool removeIf(const QString& name, const FileIdentity& identity);
    // Whether what stands at the path is the file written, as its last write left it; moved tells
    // that it was renamed since. Its rights are compared with those given before the rename.
    bool isWrittenFile(const QString& path, bool moved) const;
    // Whether the file written holds the bytes written; false, with the error, when they cannot
    // be read.
    bool holdsWrittenBytes(int* readError) const;
    QString newTemporaryName() const;
    QString rightsNotice() const;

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
    // The file whose rights the temporary file took, those rights as read, and the temporary
    // file's own right after they were given (its rights as made where none were).
    FileIdentity m_rightsSource;
    FileRights m_sourceRights;
    FileRights m_givenRights;
    QString m_errorString;
    QString m_notice;
    // Where discard() last kept another program's file found at the temporary name.
    QString m_keptAside;
};
