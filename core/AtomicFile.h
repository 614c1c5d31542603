#pragma once

#include "core/FileIdentity.h"
#include "core/FileRights.h"
#include "core/SaveFolder.h"
#include "core/SaveHooks.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

// A file written whole or not at all: the bytes go to a temporary file, which takes the file's
// place only once every byte has been written and put on the disk. Whatever fails (a full disk, a
// removed folder, a short write), the file that was there stays byte for byte and errorString()
// says why, naming the file. Every file the program writes for the user goes through here.
//
// The file's folder is reached through PathWalk, one name at a time, following only links that
// the saver or the folder's owner made. A save works in a folder of its own beside the file
// (SaveFolder), open to nobody else and held open by handle: the temporary file lives there, and
// so does the file taken out of the place once the two are exchanged. Every step acts through the
// handles of that folder and of the file's folder, so that no other user can put anything at a
// name the save acts on. Where a folder cannot be made there, the temporary file stands beside the
// file under such a name.
//
// The temporary file has its name from open() on, so that once sync() has returned nothing is
// left for commit() but the rename. Over a file that exists, it is given, before any byte is
// written, the rights that both that file and the file the caller last read or wrote there give
// (FileRights), and takes any change of them made before the replace; a new file follows the
// umask and the folder's rules, and one written anew where the file the save expected is gone is
// the saver's alone, which the notice says. commit() puts in place only the file this save wrote,
// unchanged since, and replaces only the file found in the place, or the one expected there;
// afterwards it makes sure that the file's name leads to the file written, its bytes those written,
// and that the file taken out is the one it replaced, rights and all. The two names are exchanged
// in one step where the file system can, so that what was taken out goes back when a check fails;
// elsewhere the old file keeps a second name in the save's folder until then. A save removes only
// its own file as written and the file it replaced: anything else taken out of the place, and the
// old file where it cannot go back, is kept under a name of its own beside the file, which the
// error or notice gives. "Another program changed the file" is said only where something else was
// seen at a name; an error of the file system is told as that error.
class AtomicFile
{
    Q_DECLARE_TR_FUNCTIONS(AtomicFile)

public:
    explicit AtomicFile(const QString& path);
    // The file of that name in the folder open at the handle (one of PathWalk or SandBox, which
    // stays the caller's), named folderPath in messages: the folder is held from here on and not
    // walked to again; a link at the name is followed only by a way no other user can change
    // (PathWalk::Way::Closed). A name that is no single name in the folder ("", ".", "..", one
    // holding "/") fails open().
    AtomicFile(int folder, const QString& folderPath, const QString& name);
    // An uncommitted file is discarded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The file saved is its saver's alone (0600, no ACL entry), whatever the file it replaces or
    // the folder's rules would give: for the program's own files in its data folders, which are
    // read back only where nobody else may write them. Set before open().
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    // The new file takes the rights of the file at the path now.
    bool open();
    // The new file takes the rights that both the file at the path and `own`, the file that the
    // caller last read or wrote there, give; `ownRights` are own's as then read (never read, its
    // status tells them). Rights that could not be read are read again while own is at the path;
    // where another file stands there, the save fails with the error of that read.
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
    // What stands at the file's name now, in the folder the save reached (a link not followed):
    // what commit() would replace. Absent while no file is open.
    FileIdentity present() const;
    // An error of the file system, naming the file.
    QString errorText(int error) const;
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
    // The file to be replaced: the path given or, where a link was followed on the way to it, where
    // the file really is.
    QString fileName() const { return m_finalPath.isEmpty() ? m_path : m_finalPath; }
    // The temporary file while one is open.
    QString temporaryName() const { return m_temporaryPath; }
    QString errorString() const { return m_errorString; }
    // What the user should know of a commit that succeeded (that the file gives fewer rights, that
    // it was written anew, or where another program's file found in the save's way is kept), or of
    // a discard that kept such a file. Empty for none.
    QString notice() const { return m_notice; }
    // Where the last commit or discard kept a file that was in its way; empty for none.
    QString keptFile() const { return m_kept; }

    // The start of the name of every folder (or temporary file) of a save of the file so named.
    static QString temporaryPrefix(const QString& fileName) { return SaveFolder::prefix(fileName); }

    // open(), write() and commit() in one call; the reason of a failure goes to errorString, and
    // where a file in the save's way was kept, its name to keptFile (empty for none).
    static bool writeWhole(const QString& path, const QByteArray& bytes, QString* errorString = nullptr,
                           QString* keptFile = nullptr);
    // The same for the file of that name in the folder open at the handle; ownerOnly as
    // setOwnerOnly().
    static bool writeWhole(int folder, const QString& folderPath, const QString& name, const QByteArray& bytes,
                           QString* errorString = nullptr, QString* keptFile = nullptr, bool ownerOnly = false);

    // The moments and operations at which tests act (SaveHooks), under the names they know.
    using Step = SaveHooks::Step;
    using Operation = SaveHooks::Operation;
    using SyncHook = SaveHooks::SyncHook;
    using StepHook = SaveHooks::StepHook;
    using RefusalHook = SaveHooks::RefusalHook;
    static void setSyncHook(SyncHook hook) { SaveHooks::setSyncHook(std::move(hook)); }
    static void setStepHook(StepHook hook) { SaveHooks::setStepHook(std::move(hook)); }
    static void setRefusalHook(RefusalHook hook) { SaveHooks::setRefusalHook(std::move(hook)); }

private:
    // How the file written took the file's place: exchanged with what stood there, which then
    // stands in the save's folder; where nothing stood; or renamed over the old file, which keeps
    // a second name in the save's folder where the file system allows one.
    enum class Placement { Exchanged, New, Renamed };

    bool openWith(const FileIdentity* own, const FileRights& ownRights);
    // Opens the folder of the file to be replaced and sets its name there (PathWalk).
    bool openFileFolder();
    // False, with the reason, where the saver may not replace the file found at the name: another
    // user's in a sticky folder of another, or one the saver may not write.
    bool mayReplace(int folder, const QByteArray& name, const FileIdentity& found);
    // Why the file found, standing at the name in the folder, may not be replaced; empty where it
    // may.
    QString refusalToReplace(int folder, const QByteArray& name, const FileIdentity& found) const;
    QString stickyRefusal() const;
    QString notWritableRefusal() const;
    // Takes the temporary file's status as its last write left it: 0, or the error.
    int lookAtWritten();
    // Makes the temporary file the saver's alone, as where the file expected is gone, and says so.
    int writeAnew();
    bool fail(int error);
    bool failWith(const QString& reason);
    // Fails with the reason, and, where a file was kept, with `keptText`, which says where.
    bool failKeeping(const QString& reason, const QString& kept, const QString& keptText);
    // The rename or exchange that puts the file in place failed: the file stays. A change of what
    // stands at the name fails the save as another program's; `kept` is where the old file's
    // second name was kept.
    bool failPlacing(int error, const FileIdentity& found, const QString& kept = QString());
    // The save failed as another program changed what it wrote or where it goes; `kept` is where
    // a file in its way is kept, `keptOld` whether that was the file taken out of the place.
    bool failChanged(const QString& kept = QString(), bool keptOld = false);
    // Closes the temporary file's handle; what it is stays known by m_ownFile.
    void releaseFile();
    void closeHandles();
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
    // A hard link at `to` of what stands at `from`: 0 where `to` is shown to be that file by its
    // number, ENOTSUP where the file system's numbers cannot tell (no link is made then), kChanged
    // where something else stands at a name a moment later (both stay), or the error. `made`
    // receives the file linked, as `to` shows it right after the link, or as `from` showed it
    // where `to` could not be looked at then; absent where `to` shows another file, or no link
    // was made.
    int linkAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to, FileIdentity* made = nullptr);
    // Moves what stands at `from` to `to`, where nothing may stand: in one step where the file
    // system can, else by a hard link and the old name's removal, else by a plain rename once
    // nothing is seen there. 0, EEXIST or kChanged where something stands there, or the error.
    int moveWithoutReplacing(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to);
    // Lets go of the old file's second name: removed where the file has another, else settled.
    // Where it is kept, the name it is kept under.
    QString dropSecondName(const QByteArray& name, const FileIdentity& identity);
    // What stands at the name in the save's folder once the save is done with it: its own file as
    // written is removed; anything else goes back to the file's name where that is empty, else
    // it is kept under a name of its own beside the file, which is given. Where it was kept as it
    // could not be looked at, `lookError` receives why.
    QString settle(const QByteArray& name, int* lookError = nullptr);
    // Moves what stands at the name in the save's folder to a free name beside the file; where it
    // cannot, leaves it where no later save takes it for a leftover. The name it is kept under.
    QString keepAside(const QByteArray& name);
    void removeSaveFolder();
    // Whether what stands at the name in the folder is the file written, as its last write left
    // it; moved tells that it was renamed since. Its rights are compared with those given. Where
    // the name cannot be looked at, `error` tells why.
    bool isWrittenFile(int folder, const QByteArray& name, bool moved, int* error = nullptr) const;
    // Whether what stands at the name in the save's folder is the file replaced, rights and all.
    bool isReplacedFile(const QByteArray& name, const FileIdentity& wanted, int* error = nullptr) const;
    // Whether the file written holds the bytes written; false, with the error, when they cannot
    // be read.
    bool holdsWrittenBytes(int* readError) const;
    // Whether the file open at the handle holds them.
    bool holdsWrittenBytes(int handle, int* readError) const;
    // The save's folder: its own, or the file's folder where it has none.
    int saveFolder() const { return m_saveFolder.isOpen() ? m_saveFolder.handle() : m_folder; }
    // The path of what stands at the name in the save's folder, for messages and the log.
    QString pathInSaveFolder(const QByteArray& name) const;
    QString folderPath() const;
    // The file's name as messages show it.
    QString shownFile() const;
    QString rightsNotice() const;
    QString changedText() const;
    // The notices of what the save's folder held at its end that the save did not put there, kept
    // aside: another program's files, and files that could not be looked at; but `except`.
    QStringList strayNotices(const QString& except) const;
    QString firstStray() const;
    // A file kept aside as it could not be looked at, and why.
    QString unreadKeptNotice(const QString& kept, int error) const;
    // The notice that another program's file, or the old file, was kept under that name.
    QString keptNotice(const QString& kept) const;
    QString oldKeptNotice(const QString& kept) const;
    // The name of a kept file as the user is told it.
    QString shownName(const QString& kept) const;
    void addNotice(const QString& notice);

    // linkAt(): something else stood at a name right after the link.
    static constexpr int kChanged = -1;

    QString m_path;
    // The folder given, held for every open(); -1 where the path is walked to.
    int m_givenFolder = -1;
    QString m_finalPath;
    QString m_temporaryPath;
    // The file's folder and its name there, the save's folder, and the temporary file's name in the
    // save's folder.
    int m_folder = -1;
    QByteArray m_name;
    SaveFolder m_saveFolder;
    QByteArray m_temporaryName;
    int m_handle = -1;
    // The temporary file (which file on the disk).
    FileIdentity m_ownFile;
    bool m_failed = false;
    bool m_synced = false;
    bool m_writtenAnew = false;
    bool m_ownerOnly = false;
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
    // Where what another program put in the save's folder was kept; and what could not be looked
    // at there, with the first error met.
    QStringList m_strays;
    QStringList m_unread;
    int m_unreadError = 0;
};
