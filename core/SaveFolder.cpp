#include "core/SaveFolder.h"

#include "core/FileRights.h"
#include "core/FolderEntries.h"
#include "core/Log.h"
#include "core/SaveHooks.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(".quorin-save-");
const QByteArray kMarkName = "mark";
// The temporary file, and the old file's second name: all a save puts in its folder but the mark.
const QByteArray kTemporaryName = "new";
const QByteArray kSecondName = "old";
// The name of a link to the mark, made to see what number the file system shows for it.
const QByteArray kProbeName = "probe";
constexpr int kCreateAttempts = 64;
// Made sticky, which it stays only until it is opened (no folder of the saver's own that another
// program puts at its name has that bit); then its owner's alone. One that holds a file it could
// not move out is left readable by its owner.
constexpr mode_t kMadeMode = 01700;
constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kHoldingMode = 0500;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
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

// A folder named after this process and not locked by it is an earlier save's.
bool ownerEnded(pid_t pid)
{
    return pid == getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

// What a save writes into its folder to tell it for its own later: the folder's name and which
// folder it is on the disk. No other user can write into such a folder, and a folder of the
// saver's renamed to a save's name holds no such file.
QByteArray markOf(const QByteArray& folderName, const struct stat& folder)
{
    return folderName + '\n' + QByteArray::number(quint64(folder.st_dev)) + ':' + QByteArray::number(quint64(folder.st_ino))
        + '\n';
}

// The bytes, at most `limit`, of what stands at the name in the folder open at the handle, of
// that status: false unless it is a regular file of the saver's on that folder's file system, and
// where it could not be read, with the error in `error` (where given).
bool readOwn(int folder, const QByteArray& name, const struct stat& status, int limit, QByteArray* bytes, int* error = nullptr)
{
    const auto failed = [error] {
        if (error)
            *error = errno;
        return false;
    };
    const int handle = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return failed();
    struct stat file;
    bytes->resize(limit);
    if (::fstat(handle, &file) != 0) {
        failed();
        ::close(handle);
        return false;
    }
    const bool regular = S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && file.st_dev == status.st_dev;
    const ssize_t count = regular ? ::pread(handle, bytes->data(), size_t(limit), 0) : -1;
    if (regular && count < 0)
        failed();
    ::close(handle);
    bytes->resize(int(qMax<ssize_t>(count, 0)));
    return count >= 0;
}

// Whether the name holds the bytes expected; where they could not be read, the error in `error`.
bool holds(int folder, const QByteArray& name, const struct stat& status, const QByteArray& expected, int* error = nullptr)
{
    QByteArray bytes;
    return readOwn(folder, name, status, expected.size() + 1, &bytes, error) && bytes == expected;
}

// Whether the name holds the start of the bytes expected (none at all among them), nothing else.
bool holdsStart(int folder, const QByteArray& name, const struct stat& status, const QByteArray& expected)
{
    QByteArray bytes;
    return readOwn(folder, name, status, expected.size() + 1, &bytes) && expected.startsWith(bytes);
}

enum class Check { Made, Other, Error };

// Changes the mode of the save's folder open at the handle: 0, or the error.
int changeMode(int folder, mode_t mode)
{
    if (const int refused = SaveHooks::refused(SaveHooks::Operation::FolderMode))
        return refused;
    return ::fchmod(folder, mode) == 0 ? 0 : errno;
}

// Whether a folder of that mode shows the mode a save makes its folder with as a default ACL of the
// folder it stands in leaves it: sticky, with no bits but those (its set-group-id bit aside), and
// only where its owner entry took some of the owner's rights.
bool narrowedAsMade(mode_t mode)
{
    const mode_t bits = mode & 07777 & ~mode_t(S_ISGID);
    return (bits & S_ISVTX) && (bits & ~kMadeMode) == 0 && bits != kMadeMode;
}

// Whether the folder open at the handle is the one this save made and nobody else may enter: its
// owner's, holding nothing yet, with the mode it was made with. Where it shows another, the file
// system is asked what it keeps, by giving it that mode: a default ACL of the folder it stands in
// gives a new folder's owner no more than its owner entry (one written for files takes the right
// to search it), which the saver, its owner, takes back so; a file system without a sticky bit, as
// FAT, shows the rest; one that keeps no modes, as exFAT, FAT or NTFS mounted with fixed modes, shows
// its own whatever it is given, refuses a mode it cannot show while it takes the one it shows, or
// has no call to change one (`keepsModes` false: nothing there can be private). A folder whose every
// change is refused is not the saver's to change, whatever its file system keeps. A folder that the
// change shows to be no such folder gets back the mode it had. An error of the file system is no
// sign of another program: told apart, with `error`.
Check checkMade(int folder, bool* keepsModes, int* error)
{
    *keepsModes = true;
    struct stat status;
    if (::fstat(folder, &status) != 0)
        return *error = errno, Check::Error;
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return Check::Other;
    const mode_t shown = status.st_mode & 07777;
    const mode_t inherited = shown & S_ISGID;
    bool changed = false;
    const auto other = [&] {
        if (changed && ::fchmod(folder, shown) != 0)
            return *error = errno, Check::Error;
        return Check::Other;
    };
    if ((shown & ~inherited) != kMadeMode) {
        struct stat probed;
        if (const int changeError = changeMode(folder, kMadeMode | inherited)) {
            const bool noModes = FileRights::keepsNoModes(changeError)
                || (changeError == EPERM && changeMode(folder, shown) == 0);
            if (!noModes)
                return *error = changeError, Check::Error;
            *keepsModes = false;
        } else if (::fstat(folder, &probed) != 0) {
            return *error = errno, Check::Error;
        } else {
            const mode_t now = probed.st_mode & 07777 & ~mode_t(S_ISGID);
            const mode_t withoutSticky = kMadeMode & ~mode_t(S_ISVTX);
            changed = now != (shown & ~inherited);
            // Unchanged: the file system shows its own mode, as private as asked but for the
            // sticky bit (which some keep not), or not.
            if (!changed)
                *keepsModes = (shown & ~inherited) == withoutSticky;
            // Taken: made so, as a default ACL left it; or, where no sticky bit is kept, with no
            // rights for anybody else.
            const bool made = now == kMadeMode ? narrowedAsMade(shown) : now == withoutSticky && (shown & 0077) == 0;
            if (changed && !made)
                return other();
        }
    }
    const QList<QByteArray> names = FolderEntries::names(folder, error);
    if (*error != 0)
        return Check::Error;
    return names.isEmpty() ? Check::Made : other();
}

// Opens the folder just made at the name: its handle, or -1 with the error. Where a default ACL of the
// file's folder leaves its owner without the right to read it, the owner's rights are given back
// first, through a handle that needs none, while it shows as made.
int openMade(int fileFolder, const QByteArray& name, int* error)
{
    int handle = FolderEntries::openFolder(fileFolder, name);
    if (handle < 0 && errno == EACCES) {
        *error = FileRights::giveOwnerRights(fileFolder, name, kMadeMode);
        if (*error != 0)
            return -1;
        handle = FolderEntries::openFolder(fileFolder, name);
    }
    *error = handle < 0 ? errno : 0;
    return handle;
}

// Removes what a save put in the leftover folder open at the handle, of that name and status, and
// then the folder, where it holds nothing else. A folder that holds nothing goes without a mark.
void removeLeftover(int fileFolder, const QString& path, int folder, const QByteArray& name, const struct stat& status)
{
    int error = 0;
    const QList<QByteArray> names = FolderEntries::names(folder, &error);
    if (error != 0)
        return;
    const QByteArray mark = markOf(name, status);
    if (names == QList<QByteArray>{kMarkName} && holdsStart(folder, kMarkName, status, mark)) {
        // A save ended while it wrote its mark: all the folder holds is a part of that mark.
        if (::unlinkat(folder, kMarkName.constData(), 0) != 0)
            return;
    } else if (!names.isEmpty()) {
        if ((status.st_mode & 07777 & ~mode_t(S_ISGID)) != kPrivateMode || !holds(folder, kMarkName, status, mark))
            return;
        // A save puts there its temporary file, the old file's second name and a link to its mark,
        // all regular files of this file system; anything else leaves the folder as it is.
        QStringList others;
        QList<QByteArray> files;
        for (const QByteArray& entry : names) {
            struct stat file;
            if (entry == kMarkName)
                continue;
            if ((entry == kTemporaryName || entry == kSecondName || entry == kProbeName)
                && ::fstatat(folder, entry.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode)
                && file.st_dev == status.st_dev)
                files << entry;
            else
                others << QFile::decodeName(entry);
        }
        if (!others.isEmpty()) {
            WRITE_LOG(1, QStringLiteral("SaveFolder: %1, left by a save that did not end, stays: it holds %2, which no "
                                        "save puts there")
                             .arg(path, others.join(QStringLiteral(", "))));
            return;
        }
        for (const QByteArray& file : qAsConst(files))
            ::unlinkat(folder, file.constData(), 0);
        if (::unlinkat(folder, kMarkName.constData(), 0) != 0)
            return;
    }
    // By its name while that still leads to it: a folder put there meanwhile stays, and so does one
    // that another program filled meanwhile.
    if (!FileIdentity::ofEntryAt(fileFolder, name).sameFile(FileIdentity::ofHandle(folder)))
        return;
    if (::unlinkat(fileFolder, name.constData(), AT_REMOVEDIR) == 0) {
        WRITE_LOG(1, QStringLiteral("SaveFolder: removed %1, left by a save that did not end").arg(path));
        return;
    }
    const int removal = errno;
    WRITE_LOG(1, QStringLiteral("SaveFolder: %1, left by a save that did not end, stays: it cannot be removed (%2)")
                     .arg(path, qt_error_string(removal)));
}

} // namespace

SaveFolder::~SaveFolder()
{
    close();
}

QString SaveFolder::prefix(const QString& fileName)
{
    const QByteArray digest = QCryptographicHash::hash(encoded(fileName), QCryptographicHash::Sha1).toHex().left(16);
    return kPrefix + QString::fromLatin1(digest) + QLatin1Char('-');
}

QString SaveFolder::newName(const QString& fileName)
{
    return prefix(fileName) + QString::number(getpid()) + QLatin1Char('-') + FolderEntries::randomLetters();
}

void SaveFolder::close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    m_mark = FileIdentity();
    m_linksKeepNumbers = -1;
    m_probeUnread = 0;
    m_probe = FileIdentity();
}

SaveFolder::Outcome SaveFolder::make(int fileFolder, const QString& folderPath, const QString& fileName, int* error)
{
    close();
    *error = 0;
    m_fileFolder = fileFolder;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QByteArray name = encoded(newName(fileName));
        *error = SaveHooks::refused(SaveHooks::Operation::MakeFolder);
        if (*error == 0 && ::mkdirat(fileFolder, name.constData(), kMadeMode) != 0)
            *error = errno;
        if (*error == EEXIST)
            continue;
        // Only a file system that makes no folders at all; a folder full of folders (EMLINK), which
        // another user may bring about, fails the save with that reason.
        if (*error == EPERM || *error == ENOSYS || *error == ENOTSUP || *error == EOPNOTSUPP)
            return Outcome::NotHere;
        if (*error != 0)
            return Outcome::Failed;
        const QString path = folderPath + QLatin1Char('/') + QFile::decodeName(name);
        SaveHooks::reach(SaveHooks::Step::FolderMade, path);
        const int handle = openMade(fileFolder, name, error);
        if (handle < 0) {
            // Something else at the name now: moved away, and a file, a link or another user's
            // folder put there.
            if (*error == ENOENT || *error == ENOTDIR || *error == ELOOP || *error == EACCES)
                return Outcome::Changed;
            // The one made, which cannot be opened (where the file system fails, or where its saver
            // may not read it and it cannot be given back): gone, by its name while that shows a
            // folder of the saver's.
            const FileIdentity made = FileIdentity::ofEntryAt(fileFolder, name);
            if (made.isFolder() && made.owner() == quint32(::geteuid()))
                ::unlinkat(fileFolder, name.constData(), AT_REMOVEDIR);
            if (*error == ENOSYS) {
                WRITE_LOG(1, QStringLiteral("SaveFolder: %1 cannot be given back to its owner without /proc on this system")
                                 .arg(path));
                *error = EACCES;
            }
            return Outcome::Failed;
        }
        bool keepsModes = true;
        const Check check = checkMade(handle, &keepsModes, error);
        if (check != Check::Made) {
            // Another program's folder at the name is left alone; the one made goes where the file
            // system fails, while the name leads to it.
            if (check == Check::Error && FileIdentity::ofEntryAt(fileFolder, name).sameFile(FileIdentity::ofHandle(handle)))
                ::unlinkat(fileFolder, name.constData(), AT_REMOVEDIR);
            ::close(handle);
            return check == Check::Other ? Outcome::Changed : Outcome::Failed;
        }
        m_handle = handle;
        m_name = name;
        m_path = path;
        // Held while the save goes on: a later save takes a folder it can lock for a leftover.
        ::flock(m_handle, LOCK_EX | LOCK_NB);
        // On a file system that keeps no modes every user of the mount has the mount's rights:
        // nothing there can be private.
        if (!keepsModes)
            WRITE_LOG(1, QStringLiteral("SaveFolder: the file system of %1 keeps no modes: the folder is not made private")
                             .arg(m_path));
        *error = keepsModes ? FileRights::makeFolderPrivate(m_handle) : 0;
        if (*error != 0)
            return Outcome::Failed;
        // Without its mark (a disk too full for it) the folder serves all the same; only, left
        // behind, no later save takes it for its own unless it is empty.
        if (const int markError = writeMark()) {
            WRITE_LOG(1, QStringLiteral("SaveFolder: no mark in %1: %2").arg(m_path, qt_error_string(markError)));
            if (m_mark.exists() && FileIdentity::ofEntryAt(m_handle, kMarkName).sameFile(m_mark))
                ::unlinkat(m_handle, kMarkName.constData(), 0);
            m_mark = FileIdentity();
        }
        return Outcome::Made;
    }
    *error = EEXIST;
    return Outcome::Failed;
}

int SaveFolder::writeMark()
{
    struct stat status;
    if (::fstat(m_handle, &status) != 0)
        return errno;
    const QByteArray mark = markOf(m_name, status);
    const int handle = ::openat(m_handle, kMarkName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0)
        return errno;
    const ssize_t written = ::write(handle, mark.constData(), size_t(mark.size()));
    int error = written == mark.size() ? 0 : written < 0 ? errno : ENOSPC;
    m_mark = FileIdentity::ofHandle(handle);
    if (error == 0)
        error = m_mark.readError();
    if (::close(handle) != 0 && error == 0)
        error = errno;
    // Made a moment ago in the save's own folder, which no other user may enter.
    if (error != 0 && !m_mark.exists())
        ::unlinkat(m_handle, kMarkName.constData(), 0);
    return error;
}

bool SaveFolder::linksKeepNumbers()
{
    if (m_linksKeepNumbers >= 0)
        return m_linksKeepNumbers == 1;
    m_linksKeepNumbers = 0;
    struct stat status;
    if (!m_mark.exists() || ::fstat(m_handle, &status) != 0
        || ::linkat(m_handle, kMarkName.constData(), m_handle, kProbeName.constData(), 0) != 0)
        return false;
    const FileIdentity probe = FileIdentity::ofEntryAt(m_handle, kProbeName);
    const bool kept = probe.sameFile(m_mark);
    // The name is the save's own, made in its own folder a moment ago; where its number does not
    // tell, the mark's bytes do. Where they cannot be read, it is kept aside as such at the end;
    // where it cannot be removed now, it goes with the folder.
    if ((kept || holds(m_handle, kProbeName, status, markOf(m_name, status), &m_probeUnread))
        && ::unlinkat(m_handle, kProbeName.constData(), 0) != 0)
        m_probe = probe;
    m_linksKeepNumbers = kept ? 1 : 0;
    if (probe.readError() != 0)
        WRITE_LOG(1, QStringLiteral("SaveFolder: a hard link in %1 cannot be looked at (%2): the save makes none")
                         .arg(m_path, qt_error_string(probe.readError())));
    else if (!kept)
        WRITE_LOG(1, QStringLiteral("SaveFolder: a hard link in %1 shows another number than its file: the save makes none")
                         .arg(m_path));
    return kept;
}

void SaveFolder::hold()
{
    if (m_handle >= 0)
        ::fchmod(m_handle, kHoldingMode);
}

void SaveFolder::remove(const FileIdentity& own, const std::function<QString(const QByteArray&)>& keepAside, Kept* kept)
{
    if (m_handle < 0)
        return;
    SaveHooks::reach(SaveHooks::Step::Finishing, m_path);
    // What the save left goes before its mark, so that a save ended in between leaves a leftover a
    // later save knows; then the mark, so that a folder left holding anything else is none.
    for (const QByteArray& name : FolderEntries::names(m_handle)) {
        const FileIdentity there = FileIdentity::ofEntryAt(m_handle, name);
        if (name != kMarkName && there.isRegular() && (there.sameFile(own) || (name == kProbeName && there.sameFile(m_probe))))
            ::unlinkat(m_handle, name.constData(), 0);
    }
    if (FileIdentity::ofEntryAt(m_handle, kMarkName).sameFile(m_mark))
        ::unlinkat(m_handle, kMarkName.constData(), 0);
    // By its name, while that still leads to the folder: a folder another program put there stays.
    // 0, or the error; ENOTEMPTY while it holds anything.
    const auto removeIt = [this] {
        if (!FileIdentity::ofEntryAt(m_fileFolder, m_name).sameFile(FileIdentity::ofHandle(m_handle)))
            return ENOENT;
        return ::unlinkat(m_fileFolder, m_name.constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
    };
    int error = removeIt();
    // Anything in it that the save did not leave there is another program's of the saver's own:
    // kept aside like any other, never left where a later save would remove it with the folder.
    for (int attempt = 0; attempt < kCreateAttempts && (error == ENOTEMPTY || error == EEXIST); ++attempt) {
        for (const QByteArray& name : FolderEntries::names(m_handle)) {
            const FileIdentity there = FileIdentity::ofEntryAt(m_handle, name);
            if (there.isRegular() && (there.sameFile(own) || there.sameFile(m_mark) || (name == kProbeName && there.sameFile(m_probe)))
                && ::unlinkat(m_handle, name.constData(), 0) == 0)
                continue;
            const QString keptAt = keepAside(name);
            const int readError = there.readError() != 0 ? there.readError() : name == kProbeName ? m_probeUnread : 0;
            if (readError == 0) {
                kept->strays.append(keptAt);
            } else {
                kept->unread.append(keptAt);
                if (kept->error == 0)
                    kept->error = readError;
            }
        }
        error = removeIt();
    }
    if (error != 0) {
        WRITE_LOG(1, QStringLiteral("SaveFolder: %1 stays: %2").arg(m_path, qt_error_string(error)));
        // Left holding something, it is taken by no later save for a leftover; left empty, the
        // next save removes it.
        if (!FolderEntries::names(m_handle).isEmpty())
            hold();
    }
    close();
}

void SaveFolder::removeLeftovers(int fileFolder, const QString& folderPath, const QString& fileName)
{
    // What cannot be looked at stays, for a later save to remove.
    const auto notLooked = [&folderPath](int error) {
        WRITE_LOG(1, QStringLiteral("SaveFolder: leftovers in %1 stay: the folder cannot be looked at (%2)")
                         .arg(folderPath, qt_error_string(error)));
    };
    struct stat folderStatus;
    if (::fstat(fileFolder, &folderStatus) != 0)
        return notLooked(errno);
    const QString start = prefix(fileName);
    const QByteArray encodedStart = encoded(start);
    int listError = 0;
    const QList<QByteArray> names = FolderEntries::names(fileFolder, &listError);
    if (listError != 0)
        return notLooked(listError);
    for (const QByteArray& name : names) {
        if (!name.startsWith(encodedStart))
            continue;
        // A file is never taken for a leftover: where the file's folder stood in for a save's
        // own, one at such a name may be the old file a save could not move aside.
        const pid_t owner = ownerOf(QFile::decodeName(name), start.size());
        const FileIdentity there = FileIdentity::ofEntryAt(fileFolder, name);
        if (owner == 0 || !there.isFolder() || there.owner() != quint32(::geteuid()))
            continue;
        int handle = FolderEntries::openFolder(fileFolder, name);
        // Made by a save that ended before it gave its owner back the right to read it, which a
        // default ACL took (no process of this one's can be told ended without the folder's lock).
        if (handle < 0 && errno == EACCES && owner != ::getpid() && ownerEnded(owner)
            && FileRights::giveOwnerRights(fileFolder, name, kMadeMode) == 0)
            handle = FolderEntries::openFolder(fileFolder, name);
        if (handle < 0)
            continue;
        // Private as a save leaves it once made, or sticky as made; or as made where a default ACL
        // took some of the owner's rights, which it gets back.
        struct stat status;
        const auto privateMode = [&status] {
            const mode_t mode = status.st_mode & 07777 & ~mode_t(S_ISGID);
            return mode == kPrivateMode || mode == kMadeMode;
        };
        const auto rightsBack = [&status, handle] {
            return ::fchmod(handle, kMadeMode | (status.st_mode & S_ISGID)) == 0 && ::fstat(handle, &status) == 0;
        };
        const bool leftover = ::fstat(handle, &status) == 0 && status.st_uid == ::geteuid()
            && status.st_dev == folderStatus.st_dev && (privateMode() || narrowedAsMade(status.st_mode))
            && ::flock(handle, LOCK_EX | LOCK_NB) == 0 && ownerEnded(owner) && (privateMode() || (rightsBack() && privateMode()));
        if (leftover)
            removeLeftover(fileFolder, folderPath + QLatin1Char('/') + QFile::decodeName(name), handle, name, status);
        ::close(handle);
    }
}
