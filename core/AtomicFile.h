#pragma once

#include "core/FileIdentity.h"
#include "core/FileRights.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

struct stat;

// A file written whole or not at all: the bytes go to a temporary file, which takes the file's
// place only once every byte has been written and put on the disk. Whatever fails (a full disk, a
// removed folder, a short write), the file that was there stays byte for byte and errorString()
// says why. Every file the program writes for the user goes through here.
//
// A save works in a folder of its own beside the file (".quorin-save-", a digest of the file's
// name, the process id and a random part), made by the saver, open to nobody else and held open
// by handle: the temporary file lives there, and so does the file taken out of the place once the
// two are exchanged. Every step acts through the handles of that folder and of the file's folder,
// so that no other user can put anything at a name the save acts on. Where a folder cannot be
// made there, the temporary file stands beside the file under such a name.
//
// The temporary file has its name from open() on, so that once sync() has returned nothing is
// left for commit() but the rename. Over a file that exists, it is given, before any byte is
// written, the rights that both that file and the file the caller last read or wrote there give
// (FileRights), and takes any change of them made before the replace; a new file follows the
// umask and the folder's rules. commit() puts in place only the file this save wrote, unchanged
// since, and replaces only the file found in the place, or the one expected there; afterwards it
// makes sure that the file's name leads to the file written, its bytes those written, and that the
// file taken out is the one it replaced, rights and all. The two names are exchanged in one step
// where the file system can, so that what was taken out goes back when a check fails; elsewhere
// the old file keeps a second name in the save's folder until then. A save removes only its own
// file as written and the file it replaced: anything else taken out of the place, and the old
// file where it cannot go back, is kept under a name of its own beside the file, which the error
// or notice gives. A save that was killed leaves its folder behind: a later save of the same file
// by the same user removes it.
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
    // The new file takes the rights that both the file at the path and `own`, the file that the
    // caller last read or wrote there, give; `ownRights` are own's as then read (invalid where
    // unknown: its status tells them).
    bool open(const FileIdentity& own, const FileRights& ownRights);
    // False once any write has failed; later writes are refused.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts the temporary file's bytes on the disk, so that commit() has nothing left to do but
    // the rename. False, with the reason, when the disk refuses them.
    bool sync();
    // The temporary file right after the last write, as the file will be once in place but for
    // the time of its last status change.
    FileIdentity written() const { return isOpen() ? m_writtenIdentity : FileIdentity(); }
    // The rights the file saved holds, after a commit that succeeded.
    FileRights writtenRights() const { return m_givenRights; }
    // Puts the new file in place (after sync(), when it was not called since the last write).
    // False, with the old file kept, when any step since open() failed, or when another program
    // changed the temporary file or put something else in the file's place meanwhile. The file
    // replaced is the one found at the path right before (or, given, the one the caller last
    // found there; absent for none): any other found in its place fails the save, and is left
    // there. A folder is never replaced.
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
    // What the user should know of a commit that succeeded (that the file gives fewer rights, or
    // where another program's file found in the save's way is kept), or of a discard that kept
    // such a file. Empty for none.
    QString notice() const { return m_notice; }
    // Where the last commit or discard kept a file that was in its way; empty for none.
    QString keptFile() const { return m_kept; }

    // The start of the name of every folder (or temporary file) of a save of the file so named.
    static QString temporaryPrefix(const QString& fileName);

    // open(), write() and commit() in one call; the reason of a failure goes to errorString, and
    // where a file in the save's way was kept, its name to keptFile (empty for none).
    static bool writeWhole(const QString& path, const QByteArray& bytes, QString* errorString = nullptr,
                           QString* keptFile = nullptr);

    // Stands in for fsync(2) in sync() while set, as tests do to make it fail: given the handle,
    // it returns 0 or the error the sync fails with.
    using SyncHook = std::function<int(int handle)>;
    static void setSyncHook(SyncHook hook);
    // Called while set at these moments, with the temporary file's name (the save's folder's at
    // FolderMade and Finishing): FolderMade, right after the save's folder is made, before it is
    // opened; Created, the moment open() has made the temporary file, before anything else is
    // done to it (tests see there what another user could read of it); Replacing, after
    // commit()'s last check, right before the file takes its place; Renamed, right after,
    // before anything is checked; ReadBack, once the bytes in place are read back, before the
    // file's name is checked; Removing, once every check has passed, right before the file taken
    // out of the place is removed; Finishing, right before the save's folder is removed. Tests
    // act there as another program would.
    enum class Step { FolderMade, Created, Replacing, Renamed, ReadBack, Removing, Finishing };
    using StepHook = std::function<void(Step step, const QString& path)>;
    static void setStepHook(StepHook hook);
    // Called while set before each of these is asked of the file system, as tests do to stand in
    // for one that refuses it: 0 to go on, or the error to fail with. ReadBack is the reading
    // back of the bytes put in place, Rename the plain rename where the names cannot be exchanged.
    enum class Operation { MakeFolder, Exchange, NoReplace, HardLink, ReadBack, Rename };
    using RefusalHook = std::function<int(Operation operation)>;
    static void setRefusalHook(RefusalHook hook);

private:
    // How the file written took the file's place: exchanged with what stood there, which then
    // stands in the save's folder; where nothing stood; or renamed over the old file, which keeps
    // a second name in the save's folder where the file system allows one.
    enum class Placement { Exchanged, New, Renamed };

    bool openWith(const FileIdentity* own, const FileRights& ownRights);
    // Opens the folder of the file to be replaced and sets its name there: the path's, or where a
    // link stands at the path, the file it leads to, link by link. A link is followed only where
    // the saver owns it or the owner of the folder it stands in does; otherwise the save fails,
    // naming the link and where it leads, and the link stays.
    bool openFileFolder();
    // False, with the reason, where the saver may not replace the file found at the name: another
    // user's in a sticky folder of another, or one the saver may not write.
    bool mayReplace(int folder, const QByteArray& name, const FileIdentity& found);
    // Why the file found, standing at the name in the folder, may not be replaced; empty where it
    // may.
    QString refusalToReplace(int folder, const QByteArray& name, const FileIdentity& found) const;
    QString stickyRefusal() const;
    QString notWritableRefusal() const;
    // Makes and opens the save's folder; false where the file system makes none (the file's
    // folder stands in for it then), or, with the reason, where the save cannot go on.
    bool makeSaveFolder(bool* cannot);
    bool fail(int error);
    bool failWith(const QString& reason);
    // The rename or exchange that puts the file in place failed: the file stays. A change of what
    // stands at the name fails the save as another program's; `kept` is where the old file's
    // second name was kept.
    bool failPlacing(int error, const FileIdentity& found, const QString& kept = QString());
    // Writes the mark into the save's folder. 0, or the error.
    int writeMark();
    // Closes the temporary file's handle; what it is stays known by m_ownFile.
    void releaseFile();
    // The save failed as another program changed what it wrote or where it goes; `kept` is where
    // a file in its way is kept, `keptOld` whether that was the file taken out of the place.
    bool failChanged(const QString& kept = QString(), bool keptOld = false);
    void closeHandles();
    void removeLeftovers() const;
    // Removes what a save put in the leftover folder open at the handle, of that name and status,
    // and then the folder, where it holds nothing else.
    void removeLeftover(int folder, const QByteArray& name, const struct stat& status) const;
    bool commitChecked(const FileIdentity* expected);
    // Gives the temporary file the rights of the file found at the name now (and of the file
    // last read, where that is another), when they differ from those it took. False, with the
    // reason, when they cannot be given.
    bool takeRights(int found);
    bool placeNew();
    bool placeWithoutExchange(const FileIdentity& wanted);
    // The checks after the rename, and what follows them: the file taken out is removed, or, when
    // a check fails, put back as far as the save can tell that it acts on what it left.
    bool afterRename(Placement how, const FileIdentity& wanted, const QByteArray& secondName, const FileIdentity& second);
    // Lets go of the old file's second name: removed where the file has another, else settled.
    // Where it is kept, the name it is kept under.
    QString dropSecondName(const QByteArray& name, const FileIdentity& identity);
    // What stands at the name in the save's folder once the save is done with it: its own file as
    // written is removed; anything else goes back to the file's name where that is empty, else
    // it is kept under a name of its own beside the file, which is given.
    QString settle(const QByteArray& name);
    // Moves what stands at the name in the save's folder to a free name beside the file; where it
    // cannot, leaves it where no later save takes it for a leftover. The name it is kept under.
    QString keepAside(const QByteArray& name);
    // Removes the save's folder where its name still leads to it, once what another program put
    // in it is kept aside (m_strays).
    void removeSaveFolder();
    // Whether what stands at the name in the folder is the file written, as its last write left
    // it; moved tells that it was renamed since. Its rights are compared with those given.
    bool isWrittenFile(int folder, const QByteArray& name, bool moved) const;
    // Whether what stands at the name in the save's folder is the file replaced, rights and all.
    bool isReplacedFile(const QByteArray& name, const FileIdentity& wanted) const;
    // Whether the file written holds the bytes written; false, with the error, when they cannot
    // be read.
    bool holdsWrittenBytes(int* readError) const;
    QString newTemporaryName() const;
    // The save's folder: its own, or the file's folder where it has none.
    int saveFolder() const { return m_saveFolder >= 0 ? m_saveFolder : m_folder; }
    // The path of what stands at the name in the save's folder, for messages and the log.
    QString pathInSaveFolder(const QByteArray& name) const;
    QString rightsNotice() const;
    // The notice that another program's file was kept under that name.
    QString keptNotice(const QString& kept) const;
    // The name of a kept file as the user is told it.
    QString shownName(const QString& kept) const;
    void addNotice(const QString& notice);

    QString m_path;
    QString m_finalPath;
    QString m_temporaryPath;
    // The file's folder and its name there; the save's folder, its name in the file's folder and
    // the temporary file's name in the save's folder.
    int m_folder = -1;
    QByteArray m_name;
    int m_saveFolder = -1;
    QByteArray m_saveFolderName;
    QByteArray m_temporaryName;
    int m_handle = -1;
    // The temporary file (which file on the disk), and the save folder's mark.
    FileIdentity m_ownFile;
    FileIdentity m_mark;
    bool m_failed = false;
    bool m_synced = false;
    qint64 m_written = 0;
    // The temporary file right after its last write, and the CRC-32 of the bytes written.
    FileIdentity m_writtenIdentity;
    quint32 m_writtenCrc = 0;
    // The file the document last read or wrote, and its rights; the file found at the name whose
    // rights the temporary file took with those, and those rights as read; the temporary file's
    // own right after they were given (its rights as made where none were).
    bool m_ownGiven = false;
    FileIdentity m_own;
    FileRights m_ownRights;
    FileIdentity m_rightsSource;
    FileRights m_sourceRights;
    FileRights m_givenRights;
    QString m_errorString;
    QString m_notice;
    QString m_kept;
    // Where what another program put in the save's folder was kept.
    QStringList m_strays;
};
