#include "core/AtomicFile.h"

#include "core/FileIdentity.h"
#include "core/FileRights.h"
#include "core/FolderEntries.h"
#include "core/Log.h"
#include "core/PathWalk.h"
#include "core/VisibleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Marks the name of a file kept aside; the name of the file stands before it, its suffix after.
const QString kKeptMark = QStringLiteral(".kept-");
// The temporary file, and the old file's second name, in the save's own folder.
const QByteArray kTemporaryName = "new";
const QByteArray kSecondName = "old";
constexpr int kNameBytes = 255;
constexpr int kCreateAttempts = 64;

using Rename = FolderEntries::Rename;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

AtomicFile::AtomicFile(const QString& path)
    : m_path(path)
{
}

AtomicFile::AtomicFile(int folder, const QString& folderPath, const QString& name)
    : m_path(folderPath + QLatin1Char('/') + name)
    , m_givenFolder(::fcntl(folder, F_DUPFD_CLOEXEC, 0))
{
    // Where the handle cannot be held, or the name is none in the folder, open() tells why.
    if (m_givenFolder < 0) {
        m_givenFolder = -errno - 1;
    } else if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))) {
        ::close(m_givenFolder);
        m_givenFolder = -EINVAL - 1;
    }
}

AtomicFile::~AtomicFile()
{
    discard();
    closeHandles();
    if (m_givenFolder >= 0)
        ::close(m_givenFolder);
}

QString AtomicFile::folderPath() const
{
    return QFileInfo(m_finalPath).absolutePath();
}

QString AtomicFile::pathInSaveFolder(const QByteArray& name) const
{
    return (m_saveFolder.isOpen() ? m_saveFolder.path() : folderPath()) + QLatin1Char('/') + QFile::decodeName(name);
}

bool AtomicFile::open()
{
    return openWith(nullptr, FileRights());
}

bool AtomicFile::open(const FileIdentity& own, const FileRights& ownRights)
{
    return openWith(&own, ownRights);
}

bool AtomicFile::openWith(const FileIdentity* own, const FileRights& ownRights)
{
    if (isOpen())
        return false;
    closeHandles();
    m_failed = false;
    m_synced = false;
    m_writtenAnew = false;
    m_written = 0;
    m_errorString.clear();
    m_notice.clear();
    m_kept.clear();
    m_strays.clear();
    m_unread.clear();
    m_unreadError = 0;
    m_ownGiven = own != nullptr;
    m_own = own ? *own : FileIdentity();
    // Rights never read are told by the status; rights that could not be read stay unknown, with
    // the reason, until the save tells whether it needs them.
    m_ownRights = ownRights.isValid() || ownRights.readError() != 0 || !m_own.exists()
        ? ownRights
        : FileRights::ofStatus(m_own.owner(), m_own.group(), m_own.permissions());
    m_rightsSource = FileIdentity();
    m_sourceRights = FileRights();
    m_givenRights = FileRights();

    if (!openFileFolder())
        return false;
    // What stands at the name, and its rights, read through one handle: nothing renamed over the
    // name meanwhile lends the new file its rights.
    const int present = FolderEntries::openEntry(m_folder, m_name);
    if (present < 0 && errno != ENOENT)
        return fail(errno);
    const FileIdentity found = present >= 0 ? FileIdentity::ofHandle(present) : FileIdentity();
    if (found.readError() != 0) {
        ::close(present);
        return fail(found.readError());
    }
    if (found.isFolder()) {
        ::close(present);
        return fail(EISDIR);
    }
    if (found.isRegular()) {
        // Rights that cannot be read are not taken for none: the save stops there.
        m_sourceRights = FileRights::of(present, m_folder, m_name);
        if (!m_sourceRights.isValid()) {
            ::close(present);
            return fail(m_sourceRights.readError());
        }
        m_rightsSource = found;
    }
    if (present >= 0)
        ::close(present);
    // Without a file the caller last read or wrote, the one found now stands for it: a file
    // renamed over the name later is another's, whose rights are not taken whole.
    if (!m_ownGiven && m_rightsSource.exists()) {
        m_own = m_rightsSource;
        m_ownRights = m_sourceRights;
    } else if (m_rightsSource.exists() && m_own.sameFile(m_rightsSource)) {
        // The document's own file, still at the name: its rights as they are now.
        m_ownRights = m_sourceRights;
    }
    if (found.exists() && !mayReplace(m_folder, m_name, found))
        return false;
    m_writtenCrc = quint32(crc32_z(0, nullptr, 0));

    const QString fileName = QFile::decodeName(m_name);
    SaveFolder::removeLeftovers(m_folder, folderPath(), fileName);
    int error = 0;
    switch (m_saveFolder.make(m_folder, folderPath(), fileName, &error)) {
    case SaveFolder::Outcome::Made:
        break;
    case SaveFolder::Outcome::NotHere:
        WRITE_LOG(1, QStringLiteral("AtomicFile: no folder of its own for the save of %1 (%2): its temporary file "
                                    "stands beside it")
                         .arg(m_finalPath, qt_error_string(error)));
        break;
    case SaveFolder::Outcome::Changed:
        WRITE_LOG(1, QStringLiteral("AtomicFile: the folder made for the save of %1 was replaced by another program")
                         .arg(m_finalPath));
        return failChanged();
    case SaveFolder::Outcome::Failed:
        WRITE_LOG(1, QStringLiteral("AtomicFile: no folder for the save of %1: %2").arg(m_finalPath, qt_error_string(error)));
        removeSaveFolder();
        return fail(error);
    }
    int handle = -1;
    for (int attempt = 0; attempt < kCreateAttempts && handle < 0; ++attempt) {
        m_temporaryName = m_saveFolder.isOpen() ? kTemporaryName : encoded(SaveFolder::newName(fileName));
        // Read and write: commit() reads the bytes back once they are in place. Its owner's alone
        // while anything stands at the name, until given the rights it is to have.
        handle = ::openat(saveFolder(), m_temporaryName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                          found.exists() || m_ownerOnly ? 0600 : 0666);
        if (handle < 0 && (errno != EEXIST || m_saveFolder.isOpen()))
            break;
    }
    if (handle < 0) {
        error = errno;
        removeSaveFolder();
        return fail(error);
    }
    m_handle = handle;
    m_ownFile = FileIdentity::ofHandle(m_handle);
    if (m_ownFile.readError() != 0) {
        error = m_ownFile.readError();
        ::close(m_handle);
        m_handle = -1;
        ::unlinkat(saveFolder(), m_temporaryName.constData(), 0);
        removeSaveFolder();
        return fail(error);
    }
    m_temporaryPath = pathInSaveFolder(m_temporaryName);
    SaveHooks::reach(Step::Created, m_temporaryPath);
    // Held while the file is in use: a save of the same file by another process takes a
    // temporary file it can lock for a leftover.
    ::flock(m_handle, LOCK_EX | LOCK_NB);
    // Given before any byte is written, so that nothing of this save's own changes the file
    // after its last write.
    error = 0;
    const FileRights ownFileRights = !m_ownGiven || m_own.sameFile(found) ? m_sourceRights : m_ownRights;
    if (m_ownerOnly) {
        error = FileRights::makeFilePrivate(m_handle);
        // Where the file system keeps no modes the file shows the mount's, as every file there does.
        if (FileRights::keepsNoModes(error))
            error = 0;
        if (error == 0)
            m_givenRights = FileRights::of(m_handle, saveFolder(), m_temporaryName);
    } else if (m_rightsSource.exists() && ownFileRights.isValid()) {
        bool narrower = false;
        error = FileRights::give(m_handle, ownFileRights, m_sourceRights, &m_givenRights, &narrower);
        if (narrower)
            m_notice = rightsNotice();
    } else if (m_rightsSource.exists() && ownFileRights.readError() != 0) {
        // Another file stands in place of the document's own, whose rights could not be read: what
        // that file gave cannot be told.
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is not the file last read there, whose rights could not be read (%2)")
                         .arg(m_finalPath, qt_error_string(ownFileRights.readError())));
        error = ownFileRights.readError();
    } else if (found.exists()) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is not the file expected; the file saved in its place "
                                    "is its saver's alone")
                         .arg(m_finalPath));
        m_rightsSource = FileIdentity();
        m_givenRights = FileRights::of(m_handle, saveFolder(), m_temporaryName);
    } else if (m_own.exists()) {
        // The document's own file is gone (moved away meanwhile): whatever rights it had last, the
        // file written anew gives nobody but the saver anything.
        error = writeAnew();
    } else {
        // Made in the save's folder, the new file takes what the file's folder gives a file made in it.
        bool othersGiven = false;
        if (m_saveFolder.isOpen())
            error = FileRights::giveFolderDefault(m_folder, m_handle, &othersGiven);
        if (FileRights::keepsNoAcl(error)) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: the folder's default ACL not given to %1 (%2); it is its "
                                        "saver's alone")
                             .arg(m_finalPath, qt_error_string(error)));
            error = ::fchmod(m_handle, 0600) == 0 ? 0 : errno;
            // Others lose what the folder's rules give them, as where a file is replaced.
            if (othersGiven)
                m_notice = rightsNotice();
        }
        if (error == 0)
            m_givenRights = FileRights::of(m_handle, saveFolder(), m_temporaryName);
    }
    if (error == 0 && !m_givenRights.isValid())
        error = m_givenRights.readError();
    if (error == 0)
        error = lookAtWritten();
    if (error != 0) {
        discard();
        return fail(error);
    }
    return true;
}

bool AtomicFile::openFileFolder()
{
    if (m_givenFolder < -1) {
        m_finalPath = m_path;
        return fail(-m_givenFolder - 1);
    }
    // From a folder given, a link at the name is followed only by a way no other user can change.
    PathWalk walk = m_givenFolder >= 0 ? PathWalk(m_givenFolder, QFileInfo(m_path).path(), QFileInfo(m_path).fileName(),
                                                        PathWalk::Target::FileFolder, PathWalk::Way::Closed)
                                             : PathWalk(m_path);
    m_finalPath = walk.filePath();
    if (!walk.ok()) {
        // A folder that the closed way refused: named in the log.
        if (walk.errorString().isEmpty()) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 not written: %2").arg(m_finalPath, walk.failureForLog()));
            return fail(EPERM);
        }
        return failWith(walk.errorString());
    }
    m_folder = walk.takeFolder();
    m_name = walk.name();
    return true;
}

int AtomicFile::writeAnew()
{
    WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is gone; the file written anew is its saver's alone").arg(m_finalPath));
    int error = FileRights::makeFilePrivate(m_handle);
    m_givenRights = FileRights::of(m_handle, saveFolder(), m_temporaryName);
    if (error == 0 && !m_givenRights.isValid())
        error = m_givenRights.readError();
    if (error == 0)
        error = lookAtWritten();
    if (!m_writtenAnew)
        addNotice(tr("保存时 %1 已经不在了，所以重新写入了它：现在只有你可以读写它。如果其他人也需要它，请重新给他们权限。")
                      .arg(shownFile()));
    m_writtenAnew = true;
    return error;
}

bool AtomicFile::mayReplace(int folder, const QByteArray& name, const FileIdentity& found)
{
    const QString refusal = refusalToReplace(folder, name, found);
    return refusal.isEmpty() || failWith(refusal);
}

QString AtomicFile::refusalToReplace(int folder, const QByteArray& name, const FileIdentity& found) const
{
    const uid_t saver = ::geteuid();
    // In a sticky folder only the owner of a file, or of the folder, may rename over it.
    if (saver != 0 && found.owner() != quint32(saver)) {
        struct stat folderStatus;
        if (::fstat(m_folder, &folderStatus) != 0)
            return errorText(errno);
        if ((folderStatus.st_mode & S_ISVTX) && folderStatus.st_uid != saver)
            return stickyRefusal();
    }
    if (found.isLink() || found.isFolder())
        return QString();
    int error = 0;
    if (FolderEntries::writable(folder, name, &error))
        return QString();
    return error != 0 ? errorText(error) : notWritableRefusal();
}

QString AtomicFile::stickyRefusal() const
{
    return tr("在这个文件夹中只有文件的所有者才能替换它，而 %1 不属于你：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。")
        .arg(shownFile());
}

QString AtomicFile::notWritableRefusal() const
{
    return tr("你没有写入 %1 的权限：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。").arg(shownFile());
}

bool AtomicFile::write(const char* data, qint64 size)
{
    if (m_failed || !isOpen())
        return false;
    m_synced = false;
    while (size > 0) {
        const ssize_t written = ::write(m_handle, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (written == 0)
            return fail(ENOSPC);
        m_writtenCrc = quint32(crc32_z(m_writtenCrc, reinterpret_cast<const Bytef*>(data), size_t(written)));
        m_written += written;
        data += written;
        size -= written;
    }
    const int error = lookAtWritten();
    return error == 0 || fail(error);
}

int AtomicFile::lookAtWritten()
{
    m_writtenIdentity = FileIdentity::ofHandle(m_handle);
    return m_writtenIdentity.readError();
}

bool AtomicFile::sync()
{
    if (m_failed || !isOpen())
        return false;
    const int error = SaveHooks::sync(m_handle);
    // A file system that cannot sync (EINVAL, EROFS) leaves it to the system.
    if (error != 0 && error != EINVAL && error != EROFS)
        return fail(error);
    m_synced = true;
    return true;
}

FileIdentity AtomicFile::present() const
{
    return isOpen() ? FileIdentity::ofEntryAt(m_folder, m_name) : FileIdentity();
}

bool AtomicFile::commit()
{
    return commitChecked(nullptr);
}

bool AtomicFile::commit(const FileIdentity& expected)
{
    return commitChecked(&expected);
}

bool AtomicFile::commitChecked(const FileIdentity* expected)
{
    if (!isOpen())
        return false;
    m_kept.clear();
    m_strays.clear();
    m_unread.clear();
    m_unreadError = 0;
    if (m_failed || (!m_synced && !sync())) {
        discard();
        return false;
    }
    if (expected && expected->isFolder()) {
        discard();
        return fail(EISDIR);
    }
    // What stands at the name now, looked at through one handle: the file replaced is this one.
    const int present = FolderEntries::openEntry(m_folder, m_name);
    const FileIdentity found = present >= 0 ? FileIdentity::ofHandle(present) : FileIdentity();
    const int lookError = present < 0 ? (errno == ENOENT ? 0 : errno) : found.readError();
    if (lookError != 0) {
        if (present >= 0)
            ::close(present);
        discard();
        return fail(lookError);
    }
    // A link at the name now was put there since open() looked: it is never replaced.
    if (found.isFolder() || found.isLink()
        || (found.exists() && expected && !(expected->exists() && found.sameContent(*expected)))) {
        if (present >= 0)
            ::close(present);
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is not the file expected; it is left as it is").arg(m_finalPath));
        if (found.isFolder() && !expected) {
            discard();
            return fail(EISDIR);
        }
        return failChanged();
    }
    // Asked again of the file found now.
    const QString refusal = found.exists() ? refusalToReplace(m_folder, m_name, found) : QString();
    const bool rightsTaken = !refusal.isEmpty() || present < 0 || takeRights(present);
    if (present >= 0)
        ::close(present);
    if (!refusal.isEmpty()) {
        discard();
        return failWith(refusal);
    }
    if (!rightsTaken) {
        discard();
        return false;
    }
    const FileRights rightsNow = FileRights::of(m_handle, false);
    int temporaryError = rightsNow.readError();
    const bool unchanged = rightsNow == m_givenRights && isWrittenFile(saveFolder(), m_temporaryName, false, &temporaryError);
    if (temporaryError != 0) {
        discard();
        return fail(temporaryError);
    }
    if (!unchanged) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was changed by another program since it was written; %2 is left "
                                    "as it was")
                         .arg(m_temporaryPath, m_finalPath));
        return failChanged();
    }
    SaveHooks::reach(Step::Replacing, m_temporaryPath);

    if (!found.exists())
        return placeNew();
    const int error = FolderEntries::rename(Rename::Exchange, saveFolder(), m_temporaryName, m_folder, m_name);
    if (error == 0)
        return afterRename(Placement::Exchanged, found, QByteArray(), FileIdentity());
    // Removed meanwhile: written again.
    const FileIdentity now = FileIdentity::ofEntryAt(m_folder, m_name);
    if (error == ENOENT && !now.exists() && now.readError() == 0)
        return placeNew();
    if (FolderEntries::unsupported(error))
        return placeWithoutExchange(found);
    return failPlacing(error, found);
}

bool AtomicFile::failPlacing(int error, const FileIdentity& found, const QString& kept)
{
    // Something else put at the name meanwhile (a folder of another user's, say, which cannot
    // be moved into the save's folder) is another program's change, not a refusal.
    const FileIdentity now = FileIdentity::ofEntryAt(m_folder, m_name);
    if (now.readError() == 0 && !now.sameFile(found)) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was replaced by another program while it was saved (%2)")
                         .arg(m_finalPath, qt_error_string(error)));
        return failChanged(kept, !kept.isEmpty());
    }
    const QString refusal = error == EPERM || error == EACCES ? refusalToReplace(m_folder, m_name, found) : QString();
    discard();
    return failKeeping(refusal.isEmpty() ? errorText(error) : refusal, kept, oldKeptNotice(kept));
}

bool AtomicFile::takeRights(int found)
{
    const FileIdentity now = FileIdentity::ofHandle(found);
    if (now.readError() != 0)
        return fail(now.readError());
    if (!now.isRegular() || !m_rightsSource.exists())
        return true;
    if (now.sameFile(m_rightsSource)) {
        const FileRights rightsNow = FileRights::of(found, m_folder, m_name, false);
        if (!rightsNow.isValid())
            return fail(rightsNow.readError());
        if (rightsNow == m_sourceRights)
            return true;
    }
    const FileRights replaced = FileRights::of(found, m_folder, m_name);
    if (!replaced.isValid())
        return fail(replaced.readError());
    // The document's own file, gone from the name, whose rights could not be read: what it gave
    // cannot be told.
    if (m_ownerOnly) {
        // Its rights are not taken: the file saved stays its saver's alone.
        m_rightsSource = now;
        m_sourceRights = replaced;
        return true;
    }
    const FileRights own = m_own.sameFile(now) ? replaced : m_ownRights;
    if (!own.isValid())
        return fail(own.readError());
    WRITE_LOG(1, QStringLiteral("AtomicFile: the rights of %1 changed while it was saved; the file saved takes them")
                     .arg(m_finalPath));
    bool narrower = false;
    const int error = FileRights::give(m_handle, own, replaced, &m_givenRights, &narrower);
    if (error != 0)
        return fail(error);
    m_rightsSource = now;
    m_sourceRights = replaced;
    m_notice = narrower ? rightsNotice() : QString();
    const int lookError = lookAtWritten();
    return lookError == 0 || fail(lookError);
}

bool AtomicFile::placeNew()
{
    // Where a file stood when the save began, or the document's own file, it is gone: the file
    // is written anew, and says so.
    if ((m_rightsSource.exists() || m_own.exists()) && !m_writtenAnew && !m_ownerOnly) {
        m_notice.clear();
        if (const int error = writeAnew()) {
            discard();
            return fail(error);
        }
    }
    // Nothing in the file's place: nothing may come there meanwhile either.
    const int error = moveWithoutReplacing(saveFolder(), m_temporaryName, m_folder, m_name);
    if (error == EEXIST || error == kChanged) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was made by another program while it was saved").arg(m_finalPath));
        return failChanged();
    }
    if (error != 0) {
        discard();
        return fail(error);
    }
    return afterRename(Placement::New, FileIdentity(), QByteArray(), FileIdentity());
}

bool AtomicFile::placeWithoutExchange(const FileIdentity& wanted)
{
    // The old file keeps a second name until the checks after the rename: a change made to it
    // meanwhile shows there, and it is not lost.
    QByteArray second;
    FileIdentity secondIdentity;
    int error = EEXIST;
    const int attempts = m_saveFolder.isOpen() ? 1 : kCreateAttempts;
    for (int attempt = 0; attempt < attempts && error == EEXIST; ++attempt) {
        second = m_saveFolder.isOpen() ? kSecondName : encoded(SaveFolder::newName(QFile::decodeName(m_name)));
        error = linkAt(m_folder, m_name, saveFolder(), second, &secondIdentity);
    }
    int lookError = 0;
    if (error != 0 && error != kChanged && secondIdentity.exists()) {
        // Linked, but the second name could not be looked at: dropped where it shows that file
        // with another name, else kept.
        const QString kept = dropSecondName(second, secondIdentity);
        discard();
        return failKeeping(errorText(error), kept, unreadKeptNotice(kept, error));
    }
    if (error == 0 || error == kChanged) {
        if (error == kChanged || !isReplacedFile(second, wanted, &lookError)) {
            const QString kept = dropSecondName(second, secondIdentity);
            if (lookError != 0) {
                discard();
                return failKeeping(errorText(lookError), kept, unreadKeptNotice(kept, lookError));
            }
            // Another program's file, not the old one.
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was replaced by another program while it was saved").arg(m_finalPath));
            return failChanged(kept, false);
        }
    } else if (const FileIdentity now = FileIdentity::ofEntryAt(m_folder, m_name);
               error == ENOENT && !now.exists() && now.readError() == 0) {
        // Removed meanwhile: written again, as where the names are exchanged.
        return placeNew();
    } else if (FolderEntries::cannotLink(error)) {
        second.clear();
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is replaced by a plain rename, the old file without a second name")
                         .arg(m_finalPath));
    } else {
        discard();
        return fail(error);
    }
    const FileIdentity atName = FileIdentity::ofEntryAt(m_folder, m_name);
    if (!atName.sameAfterRename(wanted)) {
        const QString kept = second.isEmpty() ? QString() : dropSecondName(second, secondIdentity);
        if (atName.readError() != 0) {
            discard();
            return failKeeping(errorText(atName.readError()), kept, oldKeptNotice(kept));
        }
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was changed by another program while it was saved").arg(m_finalPath));
        return failChanged(kept, true);
    }
    // The file replaced is asked about where it stands now: by its second name, which no other
    // user can change, else by its name right before the rename.
    const QString refusal = second.isEmpty() ? refusalToReplace(m_folder, m_name, wanted)
                                             : refusalToReplace(saveFolder(), second, wanted);
    if (!refusal.isEmpty()) {
        const QString kept = second.isEmpty() ? QString() : dropSecondName(second, secondIdentity);
        discard();
        return failKeeping(refusal, kept, oldKeptNotice(kept));
    }
    error = SaveHooks::refused(Operation::Rename);
    if (error == 0 && ::renameat(saveFolder(), m_temporaryName.constData(), m_folder, m_name.constData()) != 0)
        error = errno;
    if (error != 0) {
        const QString kept = second.isEmpty() ? QString() : dropSecondName(second, secondIdentity);
        return failPlacing(error, wanted, kept);
    }
    return afterRename(Placement::Renamed, wanted, second, secondIdentity);
}

int AtomicFile::linkAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to, FileIdentity* made)
{
    if (const int error = SaveHooks::refused(Operation::HardLink))
        return error;
    // Where a link shows another number than its file, the save's own link cannot be told from
    // another program's file: it makes none.
    if (m_saveFolder.isOpen() && !m_saveFolder.linksKeepNumbers())
        return ENOTSUP;
    const FileIdentity before = FileIdentity::ofEntryAt(fromFolder, from);
    if (before.readError() != 0)
        return before.readError();
    if (::linkat(fromFolder, from.constData(), toFolder, to.constData(), 0) != 0)
        return errno;
    const FileIdentity linked = FileIdentity::ofEntryAt(toFolder, to);
    // Another program's file at `to` is none of the save's.
    if (made)
        *made = linked.readError() != 0 ? before : linked.sameFile(before) ? linked : FileIdentity();
    if (linked.readError() != 0)
        return linked.readError();
    return linked.sameFile(before) ? 0 : kChanged;
}

int AtomicFile::moveWithoutReplacing(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    int error = FolderEntries::rename(Rename::NoReplace, fromFolder, from, toFolder, to);
    if (!FolderEntries::unsupported(error))
        return error;
    // A folder has no second name.
    if (!FileIdentity::ofEntryAt(fromFolder, from).isFolder()) {
        error = linkAt(fromFolder, from, toFolder, to);
        if (error == 0) {
            // Both names lead to one file, unless another program changed the old one meanwhile.
            if (FileIdentity::ofEntryAt(fromFolder, from).sameFile(FileIdentity::ofEntryAt(toFolder, to)))
                ::unlinkat(fromFolder, from.constData(), 0);
            return 0;
        }
        if (!FolderEntries::cannotLink(error))
            return error;
    }
    const FileIdentity there = FileIdentity::ofEntryAt(toFolder, to);
    if (there.readError() != 0)
        return there.readError();
    if (there.exists())
        return EEXIST;
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

QString AtomicFile::dropSecondName(const QByteArray& name, const FileIdentity& identity)
{
    // A name of the file made by the save, where the file has another: removing it loses nothing,
    // whatever changed of the file's status since.
    const FileIdentity there = FileIdentity::ofEntryAt(saveFolder(), name);
    if (there.links() > 1 && there.sameFile(identity) && ::unlinkat(saveFolder(), name.constData(), 0) == 0)
        return QString();
    // Its only name, or one that could not be looked at: the file taken out of the place is not
    // lost.
    return settle(name);
}

bool AtomicFile::afterRename(Placement how, const FileIdentity& wanted, const QByteArray& secondName,
                             const FileIdentity& second)
{
    SaveHooks::reach(Step::Renamed, m_temporaryPath);
    // The bytes first, then the name: a file renamed over the name while they are read shows.
    int readError = 0;
    const bool bytesWritten = holdsWrittenBytes(&readError);
    SaveHooks::reach(Step::ReadBack, m_temporaryPath);
    int nameError = 0;
    const bool ownAtName = isWrittenFile(m_folder, m_name, true, &nameError);
    // Nothing is read through the handle any more; closed before anything is removed, as some
    // file systems keep a file removed while open under another name until it is closed.
    releaseFile();

    // Where the file taken out of the place stands now, and whether it is the one replaced.
    QByteArray oldName;
    FileIdentity oldWanted;
    if (how == Placement::Exchanged) {
        oldName = m_temporaryName;
        oldWanted = wanted;
    } else if (how == Placement::Renamed && !secondName.isEmpty()) {
        oldName = secondName;
        oldWanted = second;
    }
    int oldError = 0;
    const bool oldAsExpected = oldName.isEmpty() || isReplacedFile(oldName, oldWanted, &oldError);
    // Asked again of the file taken out, where no other user can change it: one the saver may
    // not write goes back to its place.
    int writableError = 0;
    const bool oldWritable =
        how != Placement::Exchanged || !oldAsExpected || FolderEntries::writable(saveFolder(), oldName, &writableError);
    // An error of the file system while looking is no sign of another program.
    const int lookError = readError != 0 ? readError
        : nameError != 0                 ? nameError
        : oldError != 0                  ? oldError
                                         : writableError;

    if (lookError == 0 && bytesWritten && ownAtName && oldAsExpected && oldWritable) {
        const FileIdentity old = oldName.isEmpty() ? FileIdentity() : FileIdentity::ofEntryAt(saveFolder(), oldName);
        SaveHooks::reach(Step::Removing, m_temporaryPath);
        if (!oldName.isEmpty()) {
            const FileIdentity now = FileIdentity::ofEntryAt(saveFolder(), oldName);
            const int oldLookError = old.readError() != 0 ? old.readError() : now.readError();
            const bool stillOld = oldLookError == 0 && now == old;
            if (!(stillOld && ::unlinkat(saveFolder(), oldName.constData(), 0) == 0)) {
                const QString kept = settle(oldName);
                if (oldLookError != 0) {
                    // The file is in place, whole; the old one, which could not be looked at again,
                    // is kept rather than removed unseen.
                    m_temporaryPath.clear();
                    closeHandles();
                    return failKeeping(errorText(oldLookError), kept, oldKeptNotice(kept));
                }
                if (!kept.isEmpty()) {
                    m_kept = kept;
                    addNotice(stillOld ? oldKeptNotice(kept) : keptNotice(kept));
                }
            }
        }
        m_temporaryPath.clear();
        closeHandles();
        for (const QString& notice : strayNotices(m_kept))
            addNotice(notice);
        if (m_kept.isEmpty())
            m_kept = firstStray();
        return true;
    }

    const QString reason = lookError != 0 ? QStringLiteral("it could not be looked at: ") + qt_error_string(lookError)
        : !bytesWritten                   ? QStringLiteral("its bytes were changed")
        : !ownAtName                      ? QStringLiteral("it did not lead to the file written")
        : !oldAsExpected                  ? QStringLiteral("the file taken out of its place was not the one replaced")
                                          : QStringLiteral("the file taken out of its place may not be written by its saver");
    // Undone while the name still leads to the file written, as written: what was taken out of the
    // place goes back. Where the file's folder stands in for the save's own, only the file
    // replaced goes back: anything else at the temporary name may have been put there by another.
    // Where the name cannot be looked at, nothing is undone: the file taken out is kept.
    const bool ownUnchanged = ownAtName && (bytesWritten || readError != 0);
    int undoError = -1;
    if (how == Placement::Exchanged && ownUnchanged && (m_saveFolder.isOpen() || oldAsExpected))
        undoError = FolderEntries::rename(Rename::Exchange, saveFolder(), m_temporaryName, m_folder, m_name);
    else if (how == Placement::New && ownUnchanged)
        undoError = moveWithoutReplacing(m_folder, m_name, saveFolder(), m_temporaryName);
    const bool undone = undoError == 0;
    QString kept;
    bool keptOld = false;
    int settleError = 0;
    if (undone) {
        kept = settle(m_temporaryName, &settleError);
    } else if (!oldName.isEmpty()) {
        // The old file unless something else was seen there.
        const FileIdentity there = FileIdentity::ofEntryAt(saveFolder(), oldName);
        keptOld = how == Placement::Renamed || oldError != 0 || there.readError() != 0 || there.sameAfterRename(wanted);
        kept = settle(oldName);
    }
    WRITE_LOG(1, QStringLiteral("AtomicFile: %1: %2 after it was put in place; %3%4")
                     .arg(m_finalPath, reason,
                          undone ? QStringLiteral("what stood there is back in its place")
                                 : QStringLiteral("the name is left as it is"),
                          kept.isEmpty() ? QString() : QStringLiteral(", a file is kept as ") + kept));
    m_temporaryPath.clear();
    closeHandles();
    const QString keptText = keptOld   ? oldKeptNotice(kept)
        : settleError != 0               ? unreadKeptNotice(kept, settleError)
                                         : keptNotice(kept);
    if (lookError != 0)
        return failKeeping(errorText(lookError), kept, keptText);
    if (!oldWritable && undone && kept.isEmpty())
        return failWith(notWritableRefusal());
    // Not put back for an error of the file system: the file written stays in its place.
    if (!oldWritable && undoError > 0 && undoError != EEXIST && undoError != ENOENT)
        return failKeeping(notWritableRefusal() + QLatin1Char('\n')
                               + tr("无法把原来的文件放回 %1：%2").arg(shownFile(), qt_error_string(undoError)),
                           kept, keptText);
    // What was kept for an error of the file system is told as that.
    if (settleError != 0 && !keptOld)
        return failKeeping(changedText(), kept, keptText);
    return failChanged(kept, keptOld);
}

QString AtomicFile::settle(const QByteArray& name, int* lookError)
{
    const FileIdentity there = FileIdentity::ofEntryAt(saveFolder(), name);
    if (!there.exists() && there.readError() == 0)
        return QString();
    int writtenError = 0;
    if (there.isRegular() && there.sameFile(m_ownFile) && isWrittenFile(saveFolder(), name, true, &writtenError)
        && ::unlinkat(saveFolder(), name.constData(), 0) == 0)
        return QString();
    if (lookError)
        *lookError = there.readError() != 0 ? there.readError() : writtenError;
    const FileIdentity atName = FileIdentity::ofEntryAt(m_folder, m_name);
    if (!atName.exists() && atName.readError() == 0 && moveWithoutReplacing(saveFolder(), name, m_folder, m_name) == 0) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is back at %2").arg(pathInSaveFolder(name), m_finalPath));
        return QString();
    }
    return keepAside(name);
}

QString AtomicFile::keepAside(const QByteArray& name)
{
    const QFileInfo destination(m_finalPath);
    const QString suffix = destination.suffix().isEmpty() ? QString() : QLatin1Char('.') + destination.suffix();
    int error = EEXIST;
    for (int attempt = 0; attempt < kCreateAttempts && (error == EEXIST || error == kChanged); ++attempt) {
        QString keptName = destination.completeBaseName() + kKeptMark + FolderEntries::randomLetters() + suffix;
        // A name that takes all the room keeps its suffix alone.
        if (encoded(keptName).size() > kNameBytes)
            keptName = kKeptMark.mid(1) + FolderEntries::randomLetters() + (encoded(suffix).size() < kNameBytes / 2 ? suffix : QString());
        error = moveWithoutReplacing(saveFolder(), name, m_folder, encoded(keptName));
        if (error == 0) {
            const QString kept = folderPath() + QLatin1Char('/') + keptName;
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is kept as %2").arg(pathInSaveFolder(name), kept));
            return kept;
        }
    }
    // Left where it stands, where no later save takes it for a leftover: in the save's folder,
    // which then shows by its mode that it holds it, or at a temporary name beside the file.
    const QString stays = pathInSaveFolder(name);
    WRITE_LOG(1, QStringLiteral("AtomicFile: %1 cannot be kept aside (%2): it stays there")
                     .arg(stays, error == kChanged ? QStringLiteral("changed meanwhile") : qt_error_string(error)));
    m_saveFolder.hold();
    return stays;
}

void AtomicFile::removeSaveFolder()
{
    if (!m_saveFolder.isOpen())
        return;
    releaseFile();
    SaveFolder::Kept kept;
    m_saveFolder.remove(m_ownFile, [this](const QByteArray& name) { return keepAside(name); }, &kept);
    m_strays += kept.strays;
    m_unread += kept.unread;
    if (m_unreadError == 0)
        m_unreadError = kept.error;
}

void AtomicFile::releaseFile()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

void AtomicFile::discard()
{
    if (!isOpen())
        return;
    // Whatever another program put at the temporary name is its own: kept aside.
    m_kept.clear();
    releaseFile();
    const FileIdentity there = FileIdentity::ofEntryAt(saveFolder(), m_temporaryName);
    if (there.isRegular() && there.sameFile(m_ownFile))
        ::unlinkat(saveFolder(), m_temporaryName.constData(), 0);
    else if (there.exists())
        m_kept = keepAside(m_temporaryName);
    m_temporaryPath.clear();
    closeHandles();
    m_notice.clear();
    if (!m_kept.isEmpty())
        addNotice(keptNotice(m_kept));
    for (const QString& notice : strayNotices(m_kept))
        addNotice(notice);
    if (m_kept.isEmpty())
        m_kept = firstStray();
}

bool AtomicFile::isWrittenFile(int folder, const QByteArray& name, bool moved, int* error) const
{
    // A change of the permissions changes the time of the last status change too, and the
    // permission bits.
    const FileIdentity named = FileIdentity::ofEntryAt(folder, name);
    if (error && named.readError() != 0)
        *error = named.readError();
    return named.isRegular() && named.size() == m_written
        && (moved ? named.sameAfterRename(m_writtenIdentity) : named == m_writtenIdentity);
}

bool AtomicFile::isReplacedFile(const QByteArray& name, const FileIdentity& wanted, int* error) const
{
    const FileIdentity there = FileIdentity::ofEntryAt(saveFolder(), name);
    if (error && there.readError() != 0)
        *error = there.readError();
    if (!there.sameAfterRename(wanted))
        return false;
    // A change of its ACL alone changes no time that a rename leaves.
    if (!wanted.sameFile(m_rightsSource))
        return true;
    const int handle = FolderEntries::openEntry(saveFolder(), name);
    if (handle < 0) {
        if (error && errno != ENOENT)
            *error = errno;
        return false;
    }
    const FileRights rights = FileRights::of(handle, saveFolder(), name, false);
    const FileIdentity opened = FileIdentity::ofHandle(handle);
    const bool same = opened.sameFile(wanted) && rights == m_sourceRights;
    if (error && opened.readError() != 0)
        *error = opened.readError();
    else if (error && !rights.isValid())
        *error = rights.readError();
    ::close(handle);
    return same;
}

bool AtomicFile::holdsWrittenBytes(int* readError) const
{
    // Another program's write within the clock tick of the last one changes no time: the bytes
    // themselves tell. A CRC tells any change made by accident; a program that means to change the
    // file unseen could as well change it once it is saved.
    *readError = SaveHooks::refused(Operation::ReadBack);
    if (*readError != 0)
        return false;
    if (holdsWrittenBytes(m_handle, readError))
        return true;
    if (*readError != 0)
        return false;
    // Some file systems (FAT through a FUSE driver) show no bytes through the handle that made the
    // file until it is closed: a handle opened on the name now, where it leads to that file, tells.
    // Nothing else is opened there.
    const FileIdentity atName = FileIdentity::ofEntryAt(m_folder, m_name);
    *readError = atName.readError();
    if (!atName.sameFile(m_ownFile))
        return false;
    const int placed = ::openat(m_folder, m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (placed < 0) {
        *readError = errno;
        return false;
    }
    const FileIdentity opened = FileIdentity::ofHandle(placed);
    *readError = opened.readError();
    const bool held = opened.sameFile(m_ownFile) && holdsWrittenBytes(placed, readError);
    ::close(placed);
    if (held)
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 shows its bytes only through a handle opened after it was written")
                         .arg(m_finalPath));
    return held;
}

bool AtomicFile::holdsWrittenBytes(int handle, int* readError) const
{
    constexpr qint64 kPieceBytes = 1024 * 1024;
    *readError = 0;
    QByteArray piece(int(qBound<qint64>(1, m_written, kPieceBytes)), Qt::Uninitialized);
    uLong crc = crc32_z(0, nullptr, 0);
    qint64 offset = 0;
    while (offset < m_written) {
        const ssize_t count =
            ::pread(handle, piece.data(), size_t(qMin<qint64>(piece.size(), m_written - offset)), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            *readError = errno;
        if (count <= 0)
            return false;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.constData()), size_t(count));
        offset += count;
    }
    return quint32(crc) == m_writtenCrc;
}

void AtomicFile::closeHandles()
{
    releaseFile();
    removeSaveFolder();
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

bool AtomicFile::fail(int error)
{
    return failWith(errorText(error));
}

bool AtomicFile::failWith(const QString& reason)
{
    m_failed = true;
    m_errorString = reason;
    m_notice.clear();
    if (!m_kept.isEmpty() && !m_errorString.contains(shownName(m_kept)))
        m_errorString += QLatin1Char('\n') + keptNotice(m_kept);
    for (const QString& notice : strayNotices(m_kept)) {
        if (!m_errorString.contains(notice))
            m_errorString += QLatin1Char('\n') + notice;
    }
    return false;
}

bool AtomicFile::failKeeping(const QString& reason, const QString& kept, const QString& keptText)
{
    failWith(kept.isEmpty() ? reason : reason + QLatin1Char('\n') + keptText);
    if (!kept.isEmpty())
        m_kept = kept;
    return false;
}

bool AtomicFile::failChanged(const QString& kept, bool keptOld)
{
    QString keptName = kept;
    if (isOpen()) {
        discard();
        if (keptName.isEmpty())
            keptName = m_kept;
    }
    m_kept = keptName;
    m_failed = true;
    m_notice.clear();
    const QString shown = shownName(keptName);
    m_errorString = keptName.isEmpty() ? changedText()
        : keptOld                      ? tr("文件在保存时被其他程序修改了。原来的文件保留为 %1。").arg(shown)
                                       : tr("文件在保存时被其他程序修改了。其他程序的文件保留为 %1。").arg(shown);
    for (const QString& notice : strayNotices(keptName))
        m_errorString += QLatin1Char('\n') + notice;
    if (m_kept.isEmpty())
        m_kept = firstStray();
    return false;
}

QString AtomicFile::changedText() const
{
    return tr("文件在保存时被其他程序修改了");
}

QStringList AtomicFile::strayNotices(const QString& except) const
{
    QStringList notices;
    for (const QString& stray : m_strays) {
        if (stray != except)
            notices << keptNotice(stray);
    }
    for (const QString& unread : m_unread) {
        if (unread != except)
            notices << unreadKeptNotice(unread, m_unreadError);
    }
    return notices;
}

QString AtomicFile::firstStray() const
{
    return m_strays.isEmpty() ? m_unread.value(0) : m_strays.first();
}

QString AtomicFile::shownFile() const
{
    return VisibleText::escapeControls(QFileInfo(fileName()).fileName());
}

QString AtomicFile::errorText(int error) const
{
    return tr("写入 %1 时出错：%2").arg(shownFile(), qt_error_string(error));
}

QString AtomicFile::rightsNotice() const
{
    return tr("无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。");
}

QString AtomicFile::keptNotice(const QString& kept) const
{
    return tr("保存时发现其他程序的文件，已保留为 %1。").arg(shownName(kept));
}

QString AtomicFile::unreadKeptNotice(const QString& kept, int error) const
{
    return tr("保存时无法查看的文件已保留为 %1：%2").arg(shownName(kept), qt_error_string(error));
}

QString AtomicFile::oldKeptNotice(const QString& kept) const
{
    return tr("原来的文件保留为 %1。").arg(shownName(kept));
}

QString AtomicFile::shownName(const QString& kept) const
{
    // Beside the file, by its name; in a folder beside it, with that folder's name.
    const QFileInfo file(kept);
    const QString folder = folderPath();
    const QString name = file.absolutePath() == folder ? file.fileName() : QDir(folder).relativeFilePath(kept);
    return VisibleText::escapeControls(name);
}

void AtomicFile::addNotice(const QString& notice)
{
    m_notice = m_notice.isEmpty() ? notice : m_notice + QLatin1Char('\n') + notice;
}

bool AtomicFile::writeWhole(const QString& path, const QByteArray& bytes, QString* errorString, QString* keptFile)
{
    AtomicFile file(path);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && errorString)
        *errorString = file.errorString();
    if (keptFile)
        *keptFile = file.keptFile();
    return written;
}

bool AtomicFile::writeWhole(int folder, const QString& folderPath, const QString& name, const QByteArray& bytes,
                            QString* errorString, QString* keptFile, bool ownerOnly)
{
    AtomicFile file(folder, folderPath, name);
    file.setOwnerOnly(ownerOnly);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && errorString)
        *errorString = file.errorString();
    if (keptFile)
        *keptFile = file.keptFile();
    return written;
}
