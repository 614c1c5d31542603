#include "core/AtomicFile.h"

#include "core/FileIdentity.h"
#include "core/FileRights.h"
#include "core/Log.h"
#include "core/VisibleText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

const QString kPrefix = QStringLiteral(".quorin-save-");
// Marks the name of a file kept aside; the name of the file stands before it, its suffix after.
const QString kKeptMark = QStringLiteral(".kept-");
// The temporary file, and the old file's second name, in the save's own folder.
const QByteArray kTemporaryName = "new";
const QByteArray kSecondName = "old";
// The mark a save leaves in its folder, by which a later save tells a leftover folder for one.
const QByteArray kMarkName = "mark";
constexpr int kNameBytes = 255;
constexpr int kRandomLetters = 8;
constexpr int kCreateAttempts = 64;
// A save's folder is made sticky, which it stays only until it is opened, and is then its owner's
// alone; one that holds a file it could not move out is left readable by its owner, and so taken
// by no later save for a leftover.
constexpr mode_t kMadeFolderMode = 01700;
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kHoldingFolderMode = 0500;
// Links followed from the name to the file, at most.
constexpr int kLinkHops = 40;

#ifdef O_PATH
// A handle on a folder for acting on the names in it, which reads nothing of it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// From the system's source of randomness at each call: no other program can tell the names to
// come from those it saw, nor does a process started by fork() repeat its parent's.
QString randomLetters()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString letters;
    for (int i = 0; i < kRandomLetters; ++i)
        letters += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof(kLetters) - 1))]);
    return letters;
}

// The process a save's folder or temporary file names, when it names one: prefix, process id in
// ASCII digits alone, "-", random part.
pid_t ownerOf(const QString& name, int prefixLength)
{
    constexpr int kMaxDigits = 10;
    const int dash = name.indexOf(QLatin1Char('-'), prefixLength);
    if (dash <= prefixLength || dash - prefixLength > kMaxDigits)
        return 0;
    qint64 pid = 0;
    for (int i = prefixLength; i < dash; ++i) {
        const ushort digit = name.at(i).unicode();
        if (digit < '0' || digit > '9')
            return 0;
        pid = pid * 10 + (digit - '0');
    }
    return pid > 0 && pid == pid_t(pid) ? pid_t(pid) : 0;
}

// A folder or temporary file named after this process and not locked by it is an earlier save's.
bool ownerEnded(pid_t pid)
{
    return pid == getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

AtomicFile::SyncHook& syncHook()
{
    static AtomicFile::SyncHook s_hook;
    return s_hook;
}

AtomicFile::StepHook& stepHook()
{
    static AtomicFile::StepHook s_hook;
    return s_hook;
}

AtomicFile::RefusalHook& refusalHook()
{
    static AtomicFile::RefusalHook s_hook;
    return s_hook;
}

void reachStep(AtomicFile::Step step, const QString& path)
{
    if (stepHook())
        stepHook()(step, path);
}

int refused(AtomicFile::Operation operation)
{
    return refusalHook() ? refusalHook()(operation) : 0;
}

// Errors of a rename with a flag that the system or the file system does not know.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Errors of a hard link that the file system cannot make.
bool cannotLink(int error)
{
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK;
}

// Errors of a file system that makes no folders at all. A folder full of folders (EMLINK), which
// another user may bring about, is no such file system: the save fails with that reason.
bool cannotMakeFolder(int error)
{
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Whether this process may write the file at the name in the folder, as opening it would tell:
// asked with the rights it writes with, which are not always those access(2) checks. Any other
// failure to tell shows in the steps that follow.
bool writable(int folder, const QByteArray& name)
{
    return ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) == 0 || (errno != EACCES && errno != EPERM);
}

// 0, or the error. Where the file system numbers each name apart, a second name cannot tell its
// file: the name just made goes again, and the link counts as one the file system cannot make.
int linkAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    if (const int error = refused(AtomicFile::Operation::HardLink))
        return error;
    if (::linkat(fromFolder, from.constData(), toFolder, to.constData(), 0) != 0)
        return errno;
    if (!FileIdentity::ofEntryAt(toFolder, to).numberedApartFrom(FileIdentity::ofEntryAt(fromFolder, from)))
        return 0;
    ::unlinkat(toFolder, to.constData(), 0);
    return ENOTSUP;
}

// A rename that exchanges what the two names lead to in one step, or one that fails with EEXIST
// where something stands at the new name.
enum class Rename { Exchange, NoReplace };

// 0, or the error; ENOSYS or EINVAL where the system or the file system cannot.
int renameAt(Rename how, int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    if (const int error = refused(how == Rename::Exchange ? AtomicFile::Operation::Exchange : AtomicFile::Operation::NoReplace))
        return error;
#if defined(__linux__)
    const unsigned flags = how == Rename::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    return ::renameat2(fromFolder, from.constData(), toFolder, to.constData(), flags) == 0 ? 0 : errno;
#elif defined(__APPLE__)
    const unsigned flags = how == Rename::Exchange ? RENAME_SWAP : RENAME_EXCL;
    return ::renameatx_np(fromFolder, from.constData(), toFolder, to.constData(), flags) == 0 ? 0 : errno;
#else
    Q_UNUSED(how)
    Q_UNUSED(fromFolder)
    Q_UNUSED(from)
    Q_UNUSED(toFolder)
    Q_UNUSED(to)
    return ENOSYS;
#endif
}

// Moves what stands at `from` to `to`, where nothing may stand: in one step where the file system
// can, else by a hard link (which fails where something stands) and the old name's removal, else
// by a plain rename once nothing is seen there. 0, EEXIST, or the error.
int moveWithoutReplacing(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    int error = renameAt(Rename::NoReplace, fromFolder, from, toFolder, to);
    if (!unsupported(error))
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
        if (!cannotLink(error))
            return error;
    }
    if (FileIdentity::ofEntryAt(toFolder, to).exists())
        return EEXIST;
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

int syncError(int handle)
{
    if (syncHook())
        return syncHook()(handle);
    int result;
    do {
        result = ::fsync(handle);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// A handle on what stands at the name itself (a link not followed), for its status and rights
// alone: it reads nothing, so the rights of a file the saver may write but not read come through it.
int openEntryAt(int folder, const QByteArray& name)
{
#ifdef O_PATH
    return ::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    return ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
#endif
}

// A handle on the folder at the name, never one a link leads to, that may be listed and locked.
int openFolderAt(int folder, const QByteArray& name)
{
    return ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in the folder open at the handle, "." and ".." aside; none when it cannot be listed.
QList<QByteArray> namesIn(int folder)
{
    QList<QByteArray> names;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(entries);
    return names;
}

// Whether the folder open at the handle is the one this save made and nobody else may enter: its
// owner's, with no rights for anyone else, holding nothing yet, and sticky as made. A folder of the
// saver's own that another program put at its name meanwhile has no sticky bit; where it shows
// none, the file system is asked whether it keeps one, on that folder, whose mode is then as it was.
bool isFolderMade(int folder)
{
    struct stat status;
    if (::fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & 0077) != 0 || !namesIn(folder).isEmpty())
        return false;
    if (status.st_mode & S_ISVTX)
        return true;
    struct stat probed;
    const mode_t mode = status.st_mode & 07777;
    if (::fchmod(folder, mode | S_ISVTX) != 0 || ::fstat(folder, &probed) != 0)
        return false;
    const bool keepsNone = (probed.st_mode & S_ISVTX) == 0;
    if ((probed.st_mode & 07777) != mode)
        ::fchmod(folder, mode);
    return keepsNone;
}

// What a save writes into its folder to tell it for its own later: the folder's name and which
// folder it is on the disk. No other user can write into such a folder, and a folder of the
// saver's renamed to a save's name holds no such file.
QByteArray markOf(const QByteArray& folderName, const struct stat& folder)
{
    return folderName + '\n' + QByteArray::number(quint64(folder.st_dev)) + ':' + QByteArray::number(quint64(folder.st_ino))
        + '\n';
}

// Whether the folder open at the handle, of that status and name, holds the mark a save wrote.
bool holdsMark(int folder, const QByteArray& folderName, const struct stat& status)
{
    const QByteArray expected = markOf(folderName, status);
    const int handle = ::openat(folder, kMarkName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct stat markStatus;
    QByteArray read(expected.size() + 1, Qt::Uninitialized);
    const bool regular = ::fstat(handle, &markStatus) == 0 && S_ISREG(markStatus.st_mode)
        && markStatus.st_uid == ::geteuid() && markStatus.st_dev == status.st_dev;
    const ssize_t count = regular ? ::pread(handle, read.data(), size_t(read.size()), 0) : -1;
    ::close(handle);
    return count == expected.size() && read.left(int(count)) == expected;
}

} // namespace

void AtomicFile::setSyncHook(SyncHook hook)
{
    syncHook() = std::move(hook);
}

void AtomicFile::setStepHook(StepHook hook)
{
    stepHook() = std::move(hook);
}

void AtomicFile::setRefusalHook(RefusalHook hook)
{
    refusalHook() = std::move(hook);
}

AtomicFile::AtomicFile(const QString& path)
    : m_path(path)
{
}

AtomicFile::~AtomicFile()
{
    discard();
    closeHandles();
}

QString AtomicFile::temporaryPrefix(const QString& fileName)
{
    const QByteArray digest = QCryptographicHash::hash(encoded(fileName), QCryptographicHash::Sha1).toHex().left(16);
    return kPrefix + QString::fromLatin1(digest) + QLatin1Char('-');
}

QString AtomicFile::newTemporaryName() const
{
    return temporaryPrefix(QFileInfo(m_finalPath).fileName()) + QString::number(getpid()) + QLatin1Char('-') + randomLetters();
}

QString AtomicFile::pathInSaveFolder(const QByteArray& name) const
{
    QString path = QFileInfo(m_finalPath).absolutePath() + QLatin1Char('/');
    if (m_saveFolder >= 0)
        path += QFile::decodeName(m_saveFolderName) + QLatin1Char('/');
    return path + QFile::decodeName(name);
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
    m_written = 0;
    m_errorString.clear();
    m_notice.clear();
    m_kept.clear();
    m_strays.clear();
    m_ownGiven = own != nullptr;
    m_own = own ? *own : FileIdentity();
    m_ownRights = ownRights.isValid() || !m_own.exists() ? ownRights
                                                           : FileRights::ofStatus(m_own.owner(), m_own.group(), m_own.permissions());
    m_rightsSource = FileIdentity();
    m_sourceRights = FileRights();
    m_givenRights = FileRights();

    // A link is kept: the file it leads to is the one replaced, where the link may be followed.
    if (!openFileFolder())
        return false;
    // What stands at the name, and its rights, read through one handle: nothing renamed over the
    // name meanwhile lends the new file its rights.
    const int present = openEntryAt(m_folder, m_name);
    if (present < 0 && errno != ENOENT)
        return fail(errno);
    const FileIdentity found = present >= 0 ? FileIdentity::ofHandle(present) : FileIdentity();
    if (found.isFolder()) {
        ::close(present);
        return fail(EISDIR);
    }
    if (found.isRegular()) {
        m_sourceRights = FileRights::of(present);
        if (m_sourceRights.isValid())
            m_rightsSource = found;
    }
    if (present >= 0)
        ::close(present);
    // Without a file the caller last read or wrote, the one found now stands for it: a file
    // renamed over the name later is another's, whose rights are not taken whole.
    if (!m_ownGiven && m_rightsSource.exists()) {
        m_own = m_rightsSource;
        m_ownRights = m_sourceRights;
    }
    if (found.exists() && !mayReplace(m_folder, m_name, found))
        return false;
    m_writtenCrc = quint32(crc32_z(0, nullptr, 0));

    removeLeftovers();
    bool noFolder = false;
    if (!makeSaveFolder(&noFolder) && !noFolder)
        return false;
    int handle = -1;
    for (int attempt = 0; attempt < kCreateAttempts && handle < 0; ++attempt) {
        m_temporaryName = m_saveFolder >= 0 ? kTemporaryName : encoded(newTemporaryName());
        // Read and write: commit() reads the bytes back once they are in place. Its owner's alone
        // while anything stands at the name, until given the rights it is to have.
        handle = ::openat(saveFolder(), m_temporaryName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                          found.exists() ? 0600 : 0666);
        if (handle < 0 && (errno != EEXIST || m_saveFolder >= 0))
            break;
    }
    if (handle < 0) {
        const int error = errno;
        removeSaveFolder();
        return fail(error);
    }
    m_handle = handle;
    m_ownFile = FileIdentity::ofHandle(m_handle);
    m_temporaryPath = pathInSaveFolder(m_temporaryName);
    reachStep(Step::Created, m_temporaryPath);
    // Held while the file is in use: a save of the same file by another process takes a
    // temporary file it can lock for a leftover.
    ::flock(m_handle, LOCK_EX | LOCK_NB);
    // Given before any byte is written, so that nothing of this save's own changes the file
    // after its last write.
    int error = 0;
    const FileRights ownFileRights = !m_ownGiven || m_own.sameFile(found) ? m_sourceRights : m_ownRights;
    if (m_rightsSource.exists() && ownFileRights.isValid()) {
        bool narrower = false;
        error = FileRights::give(m_handle, ownFileRights, m_sourceRights, &m_givenRights, &narrower);
        if (narrower)
            m_notice = rightsNotice();
    } else if (found.exists()) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is not the file expected; the file saved in its place "
                                    "is its saver's alone")
                         .arg(m_finalPath));
        m_rightsSource = FileIdentity();
        m_givenRights = FileRights::of(m_handle);
    } else {
        // Made in the save's folder, the new file takes what the file's folder gives a file made in it.
        if (m_saveFolder >= 0 && FileRights::giveFolderDefault(m_folder, m_handle) != 0) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: the folder's default ACL not given to %1; it is its "
                                        "saver's alone")
                             .arg(m_finalPath));
            ::fchmod(m_handle, 0600);
        }
        m_givenRights = FileRights::of(m_handle);
        // Written anew where the document's own file stood (moved away meanwhile): the umask and
        // the folder's default ACL may give less than that file did, never more.
        if (m_own.exists() && m_ownRights.isValid() && m_givenRights.isValid()) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is gone; the file written anew gives no more than it did")
                             .arg(m_finalPath));
            const FileRights made = m_givenRights;
            bool narrower = false;
            error = FileRights::give(m_handle, m_ownRights, made, &m_givenRights, &narrower);
        }
    }
    if (error == 0 && !m_givenRights.isValid())
        error = EIO;
    if (error != 0) {
        discard();
        return fail(error);
    }
    m_writtenIdentity = FileIdentity::ofHandle(m_handle);
    return true;
}

bool AtomicFile::openFileFolder()
{
    QString path = QFileInfo(m_path).absoluteFilePath();
    bool followed = false;
    for (int hop = 0; hop <= kLinkHops; ++hop) {
        const QFileInfo at(path);
        if (at.fileName().isEmpty())
            return fail(EISDIR);
        const int folder = ::open(encoded(at.absolutePath()).constData(), kFolderFlags);
        if (folder < 0)
            return fail(errno);
        const QByteArray name = encoded(at.fileName());
        struct stat status;
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) {
            m_folder = folder;
            m_name = name;
            // Named as the user knows it; a link followed, by where it leads.
            const QString canonical = followed ? QFileInfo(at.absolutePath()).canonicalFilePath() : QString();
            m_finalPath = !followed ? m_path : (canonical.isEmpty() ? at.absolutePath() : canonical) + QLatin1Char('/') + at.fileName();
            return true;
        }
        // The system's rule for links in shared folders, here in every folder: a link is followed
        // where its owner is the saver, or the owner of the folder it stands in.
        struct stat folderStatus;
        const bool trusted = status.st_uid == ::geteuid()
            || (::fstat(folder, &folderStatus) == 0 && folderStatus.st_uid == status.st_uid);
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
        const int error = errno;
        ::close(folder);
        if (length < 0)
            return fail(error);
        target.truncate(int(length));
        const QString leadsTo = QFileInfo(QDir(at.absolutePath()), QFile::decodeName(target)).absoluteFilePath();
        if (!trusted) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is a link of user %2 to %3 in a folder of another; it is "
                                        "not followed")
                             .arg(path)
                             .arg(status.st_uid)
                             .arg(leadsTo));
            return failWith(tr("%1 是指向 %2 的链接，它既不属于你，也不属于它所在文件夹的所有者：保存没有跟随它，也没有改动它。")
                                .arg(VisibleText::escapeControls(at.fileName()), VisibleText::escapeControls(leadsTo)));
        }
        path = leadsTo;
        followed = true;
    }
    return fail(ELOOP);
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
    struct stat folderStatus;
    if (saver != 0 && found.owner() != quint32(saver) && ::fstat(m_folder, &folderStatus) == 0
        && (folderStatus.st_mode & S_ISVTX) && folderStatus.st_uid != saver)
        return stickyRefusal();
    return found.isLink() || found.isFolder() || writable(folder, name) ? QString() : notWritableRefusal();
}

QString AtomicFile::stickyRefusal() const
{
    return tr("在这个文件夹中只有文件的所有者才能替换它，而 %1 不属于你：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。")
        .arg(VisibleText::escapeControls(QFileInfo(m_finalPath).fileName()));
}

QString AtomicFile::notWritableRefusal() const
{
    return tr("你没有写入 %1 的权限：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。")
        .arg(VisibleText::escapeControls(QFileInfo(m_finalPath).fileName()));
}

bool AtomicFile::makeSaveFolder(bool* cannot)
{
    *cannot = false;
    const QString folderPath = QFileInfo(m_finalPath).absolutePath() + QLatin1Char('/');
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QByteArray name = encoded(newTemporaryName());
        int error = refused(Operation::MakeFolder);
        if (error == 0 && ::mkdirat(m_folder, name.constData(), kMadeFolderMode) != 0)
            error = errno;
        if (error == EEXIST)
            continue;
        if (error != 0 && cannotMakeFolder(error)) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: no folder of its own for the save of %1 (%2): its temporary "
                                        "file stands beside it")
                             .arg(m_finalPath, qt_error_string(error)));
            *cannot = true;
            return false;
        }
        if (error != 0)
            return fail(error);
        reachStep(Step::FolderMade, folderPath + QFile::decodeName(name));
        const int handle = openFolderAt(m_folder, name);
        if (handle < 0 || !isFolderMade(handle)) {
            // Another program moved the folder made away and put something else at its name:
            // that is left alone.
            if (handle >= 0)
                ::close(handle);
            WRITE_LOG(1, QStringLiteral("AtomicFile: the folder made for the save of %1 was replaced by another "
                                        "program")
                             .arg(m_finalPath));
            return failChanged();
        }
        m_saveFolder = handle;
        m_saveFolderName = name;
        // Held while the save goes on: a later save takes a folder it can lock for a leftover.
        ::flock(m_saveFolder, LOCK_EX | LOCK_NB);
        error = FileRights::makeFolderPrivate(m_saveFolder);
        // Without its mark (a disk too full for it) the folder serves all the same; only, left
        // behind, no later save takes it for its own.
        if (error == 0 && (error = writeMark()) != 0) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: no mark in the folder of the save of %1: %2")
                             .arg(m_finalPath, qt_error_string(error)));
            if (m_mark.exists() && FileIdentity::ofEntryAt(m_saveFolder, kMarkName).sameFile(m_mark))
                ::unlinkat(m_saveFolder, kMarkName.constData(), 0);
            m_mark = FileIdentity();
            error = 0;
        }
        if (error != 0) {
            removeSaveFolder();
            return fail(error);
        }
        return true;
    }
    return fail(EEXIST);
}

int AtomicFile::writeMark()
{
    struct stat status;
    if (::fstat(m_saveFolder, &status) != 0)
        return errno;
    const QByteArray mark = markOf(m_saveFolderName, status);
    const int handle = ::openat(m_saveFolder, kMarkName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0)
        return errno;
    const ssize_t written = ::write(handle, mark.constData(), size_t(mark.size()));
    int error = written == mark.size() ? 0 : written < 0 ? errno : ENOSPC;
    m_mark = FileIdentity::ofHandle(handle);
    if (::close(handle) != 0 && error == 0)
        error = errno;
    return error;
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
    m_writtenIdentity = FileIdentity::ofHandle(m_handle);
    return true;
}

bool AtomicFile::sync()
{
    if (m_failed || !isOpen())
        return false;
    const int error = syncError(m_handle);
    // A file system that cannot sync (EINVAL, EROFS) leaves it to the system.
    if (error != 0 && error != EINVAL && error != EROFS)
        return fail(error);
    m_synced = true;
    return true;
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
    if (m_failed || (!m_synced && !sync())) {
        discard();
        return false;
    }
    if (expected && expected->isFolder()) {
        discard();
        return fail(EISDIR);
    }
    // What stands at the name now, looked at through one handle: the file replaced is this one.
    const int present = openEntryAt(m_folder, m_name);
    if (present < 0 && errno != ENOENT) {
        const int error = errno;
        discard();
        return fail(error);
    }
    const FileIdentity found = present >= 0 ? FileIdentity::ofHandle(present) : FileIdentity();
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
    if (FileRights::of(m_handle, false) != m_givenRights || !isWrittenFile(saveFolder(), m_temporaryName, false)) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was changed by another program since it was written; %2 is left "
                                    "as it was")
                         .arg(m_temporaryPath, m_finalPath));
        return failChanged();
    }
    reachStep(Step::Replacing, m_temporaryPath);

    if (!found.exists())
        return placeNew();
    const int error = renameAt(Rename::Exchange, saveFolder(), m_temporaryName, m_folder, m_name);
    if (error == 0)
        return afterRename(Placement::Exchanged, found, QByteArray(), FileIdentity());
    // Removed meanwhile: written again.
    if (error == ENOENT && !FileIdentity::ofEntryAt(m_folder, m_name).exists())
        return placeNew();
    if (unsupported(error))
        return placeWithoutExchange(found);
    return failPlacing(error, found);
}

bool AtomicFile::failPlacing(int error, const FileIdentity& found, const QString& kept)
{
    // Something else put at the name meanwhile (a folder of another user's, say, which cannot
    // be moved into the save's folder) is another program's change, not a refusal.
    if (!FileIdentity::ofEntryAt(m_folder, m_name).sameFile(found)) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was replaced by another program while it was saved (%2)")
                         .arg(m_finalPath, qt_error_string(error)));
        return failChanged(kept, !kept.isEmpty());
    }
    const QString refusal = error == EPERM || error == EACCES ? refusalToReplace(m_folder, m_name, found) : QString();
    discard();
    if (!kept.isEmpty())
        m_kept = kept;
    return refusal.isEmpty() ? fail(error) : failWith(refusal);
}

bool AtomicFile::takeRights(int found)
{
    const FileIdentity now = FileIdentity::ofHandle(found);
    if (!now.isRegular() || !m_rightsSource.exists())
        return true;
    if (now.sameFile(m_rightsSource) && FileRights::of(found, false) == m_sourceRights)
        return true;
    const FileRights replaced = FileRights::of(found);
    if (!replaced.isValid())
        return true;
    const FileRights own = m_own.sameFile(now) ? replaced : m_ownRights;
    if (!own.isValid())
        return true;
    WRITE_LOG(1, QStringLiteral("AtomicFile: the rights of %1 changed while it was saved; the file saved takes them")
                     .arg(m_finalPath));
    bool narrower = false;
    const int error = FileRights::give(m_handle, own, replaced, &m_givenRights, &narrower);
    if (error != 0)
        return fail(error);
    m_rightsSource = now;
    m_sourceRights = replaced;
    m_writtenIdentity = FileIdentity::ofHandle(m_handle);
    m_notice = narrower ? rightsNotice() : QString();
    return true;
}

bool AtomicFile::placeNew()
{
    // Nothing in the file's place: nothing may come there meanwhile either.
    const int error = moveWithoutReplacing(saveFolder(), m_temporaryName, m_folder, m_name);
    if (error == EEXIST) {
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
    const int attempts = m_saveFolder >= 0 ? 1 : kCreateAttempts;
    for (int attempt = 0; attempt < attempts && error == EEXIST; ++attempt) {
        second = m_saveFolder >= 0 ? kSecondName : encoded(newTemporaryName());
        error = linkAt(m_folder, m_name, saveFolder(), second);
    }
    if (error == 0) {
        secondIdentity = FileIdentity::ofEntryAt(saveFolder(), second);
        if (!isReplacedFile(second, wanted)) {
            // Another program's file, not the old one.
            const QString kept = dropSecondName(second, secondIdentity);
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was replaced by another program while it was saved").arg(m_finalPath));
            return failChanged(kept, false);
        }
    } else if (error == ENOENT && !FileIdentity::ofEntryAt(m_folder, m_name).exists()) {
        // Removed meanwhile: written again, as where the names are exchanged.
        return placeNew();
    } else if (cannotLink(error)) {
        second.clear();
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is replaced by a plain rename, the old file without a second name")
                         .arg(m_finalPath));
    } else {
        discard();
        return fail(error);
    }
    if (!FileIdentity::ofEntryAt(m_folder, m_name).sameAfterRename(wanted)) {
        const QString kept = second.isEmpty() ? QString() : dropSecondName(second, secondIdentity);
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
        if (!kept.isEmpty())
            m_kept = kept;
        return failWith(refusal);
    }
    error = refused(Operation::Rename);
    if (error == 0 && ::renameat(saveFolder(), m_temporaryName.constData(), m_folder, m_name.constData()) != 0)
        error = errno;
    if (error != 0) {
        const QString kept = second.isEmpty() ? QString() : dropSecondName(second, secondIdentity);
        return failPlacing(error, wanted, kept);
    }
    return afterRename(Placement::Renamed, wanted, second, secondIdentity);
}

QString AtomicFile::dropSecondName(const QByteArray& name, const FileIdentity& identity)
{
    const FileIdentity there = FileIdentity::ofEntryAt(saveFolder(), name);
    if (there.links() > 1 && there == identity && ::unlinkat(saveFolder(), name.constData(), 0) == 0)
        return QString();
    // Its only name: the file another program took out of the place is not lost.
    return settle(name);
}

bool AtomicFile::afterRename(Placement how, const FileIdentity& wanted, const QByteArray& secondName,
                             const FileIdentity& second)
{
    reachStep(Step::Renamed, m_temporaryPath);
    // The bytes first, then the name: a file renamed over the name while they are read shows.
    int readError = 0;
    const bool bytesWritten = holdsWrittenBytes(&readError);
    reachStep(Step::ReadBack, m_temporaryPath);
    const bool ownAtName = isWrittenFile(m_folder, m_name, true);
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
    const bool oldAsExpected = oldName.isEmpty() || isReplacedFile(oldName, oldWanted);
    // Asked again of the file taken out, where no other user can change it: one the saver may
    // not write goes back to its place.
    const bool oldWritable = how != Placement::Exchanged || !oldAsExpected || writable(saveFolder(), oldName);

    if (bytesWritten && ownAtName && oldAsExpected && oldWritable) {
        const FileIdentity old = FileIdentity::ofEntryAt(saveFolder(), oldName);
        reachStep(Step::Removing, m_temporaryPath);
        if (!oldName.isEmpty()
            && !(FileIdentity::ofEntryAt(saveFolder(), oldName) == old && ::unlinkat(saveFolder(), oldName.constData(), 0) == 0)) {
            const QString kept = settle(oldName);
            if (!kept.isEmpty()) {
                m_kept = kept;
                addNotice(keptNotice(kept));
            }
        }
        m_temporaryPath.clear();
        closeHandles();
        for (const QString& stray : qAsConst(m_strays))
            addNotice(keptNotice(stray));
        if (m_kept.isEmpty())
            m_kept = m_strays.value(0);
        return true;
    }

    const QString reason = readError != 0 ? QStringLiteral("its bytes could not be read back: ") + qt_error_string(readError)
        : !bytesWritten                   ? QStringLiteral("its bytes were changed")
        : !ownAtName                      ? QStringLiteral("it did not lead to the file written")
        : !oldAsExpected                  ? QStringLiteral("the file taken out of its place was not the one replaced")
                                          : QStringLiteral("the file taken out of its place may not be written by its saver");
    // Undone while the name still leads to the file written, as written: what was taken out of the
    // place goes back. Where the file's folder stands in for the save's own, only the file
    // replaced goes back: anything else at the temporary name may have been put there by another.
    const bool ownUnchanged = ownAtName && (bytesWritten || readError != 0);
    bool undone = false;
    if (how == Placement::Exchanged && ownUnchanged && (m_saveFolder >= 0 || oldAsExpected))
        undone = renameAt(Rename::Exchange, saveFolder(), m_temporaryName, m_folder, m_name) == 0;
    else if (how == Placement::New && ownUnchanged)
        undone = moveWithoutReplacing(m_folder, m_name, saveFolder(), m_temporaryName) == 0;
    QString kept;
    bool keptOld = false;
    if (undone) {
        kept = settle(m_temporaryName);
    } else if (!oldName.isEmpty()) {
        keptOld = how == Placement::Renamed || FileIdentity::ofEntryAt(saveFolder(), oldName).sameAfterRename(wanted);
        kept = settle(oldName);
    }
    WRITE_LOG(1, QStringLiteral("AtomicFile: %1: %2 after it was put in place; %3%4")
                     .arg(m_finalPath, reason,
                          undone ? QStringLiteral("what stood there is back in its place")
                                 : QStringLiteral("the name is left as it is"),
                          kept.isEmpty() ? QString() : QStringLiteral(", a file is kept as ") + kept));
    m_temporaryPath.clear();
    closeHandles();
    if (readError != 0 && kept.isEmpty())
        return fail(readError);
    if (!oldWritable && undone && kept.isEmpty())
        return failWith(notWritableRefusal());
    return failChanged(kept, keptOld);
}

QString AtomicFile::settle(const QByteArray& name)
{
    const FileIdentity there = FileIdentity::ofEntryAt(saveFolder(), name);
    if (!there.exists())
        return QString();
    if (there.isRegular() && there.sameFile(m_ownFile) && isWrittenFile(saveFolder(), name, true)
        && ::unlinkat(saveFolder(), name.constData(), 0) == 0)
        return QString();
    if (!FileIdentity::ofEntryAt(m_folder, m_name).exists()
        && moveWithoutReplacing(saveFolder(), name, m_folder, m_name) == 0) {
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
    for (int attempt = 0; attempt < kCreateAttempts && error == EEXIST; ++attempt) {
        QString keptName = destination.completeBaseName() + kKeptMark + randomLetters() + suffix;
        // A name that takes all the room keeps its suffix alone.
        if (encoded(keptName).size() > kNameBytes)
            keptName = kKeptMark.mid(1) + randomLetters() + (encoded(suffix).size() < kNameBytes / 2 ? suffix : QString());
        error = moveWithoutReplacing(saveFolder(), name, m_folder, encoded(keptName));
        if (error == 0) {
            const QString kept = destination.absolutePath() + QLatin1Char('/') + keptName;
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is kept as %2").arg(pathInSaveFolder(name), kept));
            return kept;
        }
    }
    // Left where it stands, where no later save takes it for a leftover: in the save's folder,
    // which then shows by its mode that it holds it, or at a temporary name beside the file.
    const QString stays = pathInSaveFolder(name);
    WRITE_LOG(1, QStringLiteral("AtomicFile: %1 cannot be kept aside (%2): it stays there").arg(stays, qt_error_string(error)));
    if (m_saveFolder >= 0)
        ::fchmod(m_saveFolder, kHoldingFolderMode);
    return stays;
}

void AtomicFile::removeSaveFolder()
{
    if (m_saveFolder < 0)
        return;
    const QString path = QFileInfo(m_finalPath).absolutePath() + QLatin1Char('/') + QFile::decodeName(m_saveFolderName);
    reachStep(Step::Finishing, path);
    releaseFile();
    // The mark goes first: a folder left holding anything else is no leftover of a save.
    if (FileIdentity::ofEntryAt(m_saveFolder, kMarkName).sameFile(m_mark))
        ::unlinkat(m_saveFolder, kMarkName.constData(), 0);
    // Anything in it that the save did not leave there is another program's of the saver's own:
    // kept aside like any other, never left where a later save would remove it with the folder.
    // By its name, while that still leads to the folder: a folder another program put there stays.
    // 0, or the error; ENOTEMPTY while it holds anything.
    const auto removeIt = [this] {
        if (!FileIdentity::ofEntryAt(m_folder, m_saveFolderName).sameFile(FileIdentity::ofHandle(m_saveFolder)))
            return ENOENT;
        return ::unlinkat(m_folder, m_saveFolderName.constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
    };
    int error = removeIt();
    for (int attempt = 0; attempt < kCreateAttempts && (error == ENOTEMPTY || error == EEXIST); ++attempt) {
        for (const QByteArray& name : namesIn(m_saveFolder)) {
            const FileIdentity there = FileIdentity::ofEntryAt(m_saveFolder, name);
            if (there.isRegular() && (there.sameFile(m_ownFile) || there.sameFile(m_mark))
                && ::unlinkat(m_saveFolder, name.constData(), 0) == 0)
                continue;
            m_strays.append(keepAside(name));
        }
        error = removeIt();
    }
    if (error != 0) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: the save's folder %1 stays").arg(path));
        // Left holding something, it is taken by no later save for a leftover.
        if (!namesIn(m_saveFolder).isEmpty())
            ::fchmod(m_saveFolder, kHoldingFolderMode);
    }
    ::close(m_saveFolder);
    m_saveFolder = -1;
    m_mark = FileIdentity();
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
    if (m_kept.isEmpty())
        m_kept = m_strays.value(0);
    m_notice.clear();
    for (const QString& kept : QStringList(m_kept) + m_strays) {
        if (!kept.isEmpty() && !m_notice.contains(keptNotice(kept)))
            addNotice(keptNotice(kept));
    }
}

bool AtomicFile::isWrittenFile(int folder, const QByteArray& name, bool moved) const
{
    // A change of the permissions changes the time of the last status change too, and the
    // permission bits.
    const FileIdentity named = FileIdentity::ofEntryAt(folder, name);
    return named.isRegular() && named.size() == m_written
        && (moved ? named.sameAfterRename(m_writtenIdentity) : named == m_writtenIdentity);
}

bool AtomicFile::isReplacedFile(const QByteArray& name, const FileIdentity& wanted) const
{
    if (!FileIdentity::ofEntryAt(saveFolder(), name).sameAfterRename(wanted))
        return false;
    // A change of its ACL alone changes no time that a rename leaves.
    if (!wanted.sameFile(m_rightsSource))
        return true;
    const int handle = openEntryAt(saveFolder(), name);
    if (handle < 0)
        return false;
    const bool same = FileIdentity::ofHandle(handle).sameFile(wanted) && FileRights::of(handle, false) == m_sourceRights;
    ::close(handle);
    return same;
}

bool AtomicFile::holdsWrittenBytes(int* readError) const
{
    // Another program's write within the clock tick of the last one changes no time: the bytes
    // themselves tell. A CRC tells any change made by accident; a program that means to change the
    // file unseen could as well change it once it is saved.
    constexpr qint64 kPieceBytes = 1024 * 1024;
    *readError = refused(Operation::ReadBack);
    if (*readError != 0)
        return false;
    QByteArray piece(int(qBound<qint64>(1, m_written, kPieceBytes)), Qt::Uninitialized);
    uLong crc = crc32_z(0, nullptr, 0);
    qint64 offset = 0;
    while (offset < m_written) {
        const ssize_t count =
            ::pread(m_handle, piece.data(), size_t(qMin<qint64>(piece.size(), m_written - offset)), offset);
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
    return failWith(qt_error_string(error));
}

bool AtomicFile::failWith(const QString& reason)
{
    m_failed = true;
    m_errorString = reason;
    m_notice.clear();
    for (const QString& kept : QStringList(m_kept) + m_strays) {
        if (!kept.isEmpty() && !m_errorString.contains(keptNotice(kept)))
            m_errorString += QLatin1Char('\n') + keptNotice(kept);
    }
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
    m_errorString = keptName.isEmpty() ? tr("文件在保存时被其他程序修改了")
        : keptOld                      ? tr("文件在保存时被其他程序修改了。原来的文件保留为 %1。").arg(shown)
                                       : tr("文件在保存时被其他程序修改了。其他程序的文件保留为 %1。").arg(shown);
    for (const QString& stray : qAsConst(m_strays)) {
        if (stray != keptName)
            m_errorString += QLatin1Char('\n') + keptNotice(stray);
    }
    if (m_kept.isEmpty())
        m_kept = m_strays.value(0);
    return false;
}

QString AtomicFile::rightsNotice() const
{
    return tr("无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。");
}

QString AtomicFile::keptNotice(const QString& kept) const
{
    return tr("保存时发现其他程序的文件，已保留为 %1。").arg(shownName(kept));
}

QString AtomicFile::shownName(const QString& kept) const
{
    // Beside the file, by its name; in a folder beside it, with that folder's name.
    const QFileInfo file(kept);
    const QString folder = QFileInfo(m_finalPath).absolutePath();
    const QString name = file.absolutePath() == folder ? file.fileName() : QDir(folder).relativeFilePath(kept);
    return VisibleText::escapeControls(name);
}

void AtomicFile::addNotice(const QString& notice)
{
    m_notice = m_notice.isEmpty() ? notice : m_notice + QLatin1Char('\n') + notice;
}

// The folders of this file's saves by this user that no process holds: their lock is free, the
// process they name has ended, and they hold the mark their save wrote, naming them and telling
// which folder they are, so that no folder of the user's own renamed to such a name (by another
// user who may rename in the file's folder) is taken for one. Only what a save puts there goes,
// never a folder within or another file system's; anything else stays, with the folder, and the
// log names it. A file is never taken for a leftover: where the file's folder stood in for a
// save's own, one at such a name may be the old file a save could not move aside.
void AtomicFile::removeLeftovers() const
{
    struct stat folderStatus;
    if (::fstat(m_folder, &folderStatus) != 0)
        return;
    const QByteArray prefix = encoded(temporaryPrefix(QFileInfo(m_finalPath).fileName()));
    for (const QByteArray& name : namesIn(m_folder)) {
        if (!name.startsWith(prefix))
            continue;
        const pid_t owner = ownerOf(QFile::decodeName(name), QFile::decodeName(prefix).size());
        const FileIdentity there = FileIdentity::ofEntryAt(m_folder, name);
        if (owner == 0 || !there.isFolder() || there.owner() != quint32(::geteuid()))
            continue;
        const int handle = openFolderAt(m_folder, name);
        if (handle < 0)
            continue;
        struct stat status;
        const bool leftover = ::fstat(handle, &status) == 0 && status.st_uid == ::geteuid()
            && status.st_dev == folderStatus.st_dev && (status.st_mode & 07777 & ~mode_t(S_ISGID)) == kFolderMode
            && ::flock(handle, LOCK_EX | LOCK_NB) == 0 && ownerEnded(owner) && holdsMark(handle, name, status);
        if (leftover)
            removeLeftover(handle, name, status);
        ::close(handle);
    }
}

void AtomicFile::removeLeftover(int folder, const QByteArray& name, const struct stat& status) const
{
    const QString path = QFileInfo(m_finalPath).absolutePath() + QLatin1Char('/') + QFile::decodeName(name);
    // A save puts there its temporary file and the old file's second name, both regular files of
    // this file system; anything else leaves the folder as it is.
    QStringList others;
    QList<QByteArray> files;
    for (const QByteArray& entry : namesIn(folder)) {
        struct stat file;
        if (entry == kMarkName)
            continue;
        if ((entry == kTemporaryName || entry == kSecondName) && ::fstatat(folder, entry.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(file.st_mode) && file.st_dev == status.st_dev)
            files << entry;
        else
            others << QFile::decodeName(entry);
    }
    if (!others.isEmpty()) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1, left by a save that did not end, stays: it holds %2, which no "
                                    "save puts there")
                         .arg(path, others.join(QStringLiteral(", "))));
        return;
    }
    for (const QByteArray& file : qAsConst(files))
        ::unlinkat(folder, file.constData(), 0);
    // By its name while that still leads to it: a folder put there meanwhile stays.
    if (::unlinkat(folder, kMarkName.constData(), 0) == 0
        && FileIdentity::ofEntryAt(m_folder, name).sameFile(FileIdentity::ofHandle(folder))
        && ::unlinkat(m_folder, name.constData(), AT_REMOVEDIR) == 0)
        WRITE_LOG(1, QStringLiteral("AtomicFile: removed %1, left by a save that did not end").arg(path));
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
