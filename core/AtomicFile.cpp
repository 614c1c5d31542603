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
#include <QSet>

#include <cerrno>
#include <cstdio>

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
constexpr int kNameBytes = 255;
constexpr int kRandomLetters = 8;
constexpr int kCreateAttempts = 64;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString randomLetters()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString letters;
    for (int i = 0; i < kRandomLetters; ++i)
        letters += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))]);
    return letters;
}

// The process a temporary file names, when it names one: prefix, process id in ASCII digits
// alone, "-", random part.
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

// A temporary file named after this process and not locked by it is an earlier process's.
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

void reachStep(AtomicFile::Step step, const QString& temporaryPath)
{
    if (stepHook())
        stepHook()(step, temporaryPath);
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

// 0, or the error.
int linkAs(const QByteArray& from, const QByteArray& to)
{
    if (const int error = refused(AtomicFile::Operation::HardLink))
        return error;
    return ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// A rename that exchanges what the two names lead to in one step, or one that fails with EEXIST
// where something stands at the new name.
enum class Rename { Exchange, NoReplace };

// 0, or the error; ENOSYS or EINVAL where the system or the file system cannot.
int renameAs(Rename how, const QByteArray& from, const QByteArray& to)
{
    if (const int error = refused(how == Rename::Exchange ? AtomicFile::Operation::Exchange : AtomicFile::Operation::NoReplace))
        return error;
#if defined(__linux__)
    const unsigned flags = how == Rename::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags) == 0 ? 0 : errno;
#elif defined(__APPLE__)
    const unsigned flags = how == Rename::Exchange ? RENAME_SWAP : RENAME_EXCL;
    return ::renamex_np(from.constData(), to.constData(), flags) == 0 ? 0 : errno;
#else
    Q_UNUSED(how)
    Q_UNUSED(from)
    Q_UNUSED(to)
    return ENOSYS;
#endif
}

// Moves what stands at `from` to `to`, where nothing may stand: in one step where the file system
// can, else by a hard link (which fails where something stands) and the old name's removal, else
// by a plain rename once nothing is seen there. 0, EEXIST, or the error.
int moveWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int error = renameAs(Rename::NoReplace, source, target);
    if (!unsupported(error))
        return error;
    error = linkAs(source, target);
    if (error == 0) {
        // Both names lead to one file, unless another program changed the old one meanwhile.
        if (FileIdentity::ofEntry(from).sameFile(FileIdentity::ofEntry(to)))
            ::unlink(source.constData());
        return 0;
    }
    if (!cannotLink(error))
        return error;
    WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is moved to %2 by a plain rename").arg(from, to));
    if (FileIdentity::ofEntry(to).exists())
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// 0, or the error fsync(2) (or the hook standing in for it) fails with.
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

// The temporary names at which this process left another program's file that it could not move
// aside: what stands there is that program's, never a leftover of a save.
QSet<QString>& othersNames()
{
    static QSet<QString> s_names;
    return s_names;
}

// A handle on what stands at the path itself (a link not followed), for its status and rights
// alone: it reads nothing, so the rights of a file the saver may write but not read come through it.
int openEntry(const QString& path)
{
#ifdef O_PATH
    return ::open(encoded(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    return ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
#endif
}

// Whether what stands at the path itself (a link not followed) is the file open at the handle.
bool leadsTo(const QString& path, int handle)
{
    const FileIdentity named = FileIdentity::ofEntry(path);
    return named.isRegular() && named.sameFile(FileIdentity::ofHandle(handle));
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
}

QString AtomicFile::temporaryPrefix(const QString& fileName)
{
    const QByteArray digest = QCryptographicHash::hash(encoded(fileName), QCryptographicHash::Sha1).toHex().left(16);
    return kPrefix + QString::fromLatin1(digest) + QLatin1Char('-');
}

QString AtomicFile::newTemporaryName() const
{
    const QFileInfo destination(m_finalPath);
    return destination.absolutePath() + QLatin1Char('/') + temporaryPrefix(destination.fileName())
        + QString::number(getpid()) + QLatin1Char('-') + randomLetters();
}

bool AtomicFile::open()
{
    return openWith(nullptr);
}

bool AtomicFile::open(const FileIdentity& own)
{
    return openWith(&own);
}

bool AtomicFile::openWith(const FileIdentity* own)
{
    if (isOpen())
        return false;
    m_failed = false;
    m_synced = false;
    m_written = 0;
    m_errorString.clear();
    m_notice.clear();
    m_rightsSource = FileIdentity();
    m_sourceRights = FileRights();
    m_givenRights = FileRights();

    // A link is kept: the file it leads to is the one replaced.
    const QFileInfo given(m_path);
    m_finalPath = m_path;
    if (given.isSymLink()) {
        m_finalPath = given.canonicalFilePath();
        if (m_finalPath.isEmpty())
            m_finalPath = given.symLinkTarget();
    }
    if (QFileInfo(m_finalPath).isDir())
        return fail(EISDIR);
    const QByteArray finalName = encoded(m_finalPath);
    // What stands at the name, and its rights, read through one handle: nothing renamed over the
    // name meanwhile lends the new file its rights.
    const int present = openEntry(m_finalPath);
    if (present < 0 && errno != ENOENT)
        return fail(errno);
    const FileIdentity found = present >= 0 ? FileIdentity::ofHandle(present) : FileIdentity();
    if (found.isRegular() && (!own || found.sameFile(*own))) {
        m_sourceRights = FileRights::of(present);
        if (m_sourceRights.isValid())
            m_rightsSource = found;
    }
    if (present >= 0)
        ::close(present);
    // Asked with the rights this process writes with, which are not always those access(2) checks.
    if (found.exists() && ::faccessat(AT_FDCWD, finalName.constData(), W_OK, AT_EACCESS) != 0)
        return fail(errno);
    m_writtenCrc = quint32(crc32_z(0, nullptr, 0));

    removeLeftovers();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QString candidate = newTemporaryName();
        // Read and write: commit() reads the bytes back once they are in place. Private while
        // anything stands at the name, until given the rights of the file it replaces.
        const int handle =
            ::open(encoded(candidate).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, found.exists() ? 0600 : 0666);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        reachStep(Step::Created, candidate);
        m_handle = handle;
        m_temporaryPath = candidate;
        // Held while the file is in use: a save of the same file by another process takes a
        // temporary file it can lock for a leftover.
        ::flock(m_handle, LOCK_EX | LOCK_NB);
        // Given before any byte is written, so that nothing of this save's own changes the file
        // after its last write.
        if (m_rightsSource.exists()) {
            bool exact = false;
            const int error = m_sourceRights.giveTo(m_handle, &m_givenRights, &exact);
            if (error != 0) {
                discard();
                return fail(error);
            }
            if (!exact)
                m_notice = rightsNotice();
        } else {
            if (found.exists())
                WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is not the file expected; the file saved in its place "
                                            "keeps only its owner's rights")
                                 .arg(m_finalPath));
            m_givenRights = FileRights::of(m_handle);
            if (!m_givenRights.isValid()) {
                discard();
                return fail(EIO);
            }
        }
        m_writtenIdentity = FileIdentity::ofHandle(m_handle);
        return true;
    }
    return fail(EEXIST);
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

bool AtomicFile::commitChecked(const FileIdentity* given)
{
    if (!isOpen())
        return false;
    if (m_failed || (!m_synced && !sync())) {
        discard();
        return false;
    }
    FileIdentity expectedFile = given ? *given : FileIdentity();
    FileIdentity* expected = given ? &expectedFile : nullptr;
    if (expected && expected->isFolder()) {
        discard();
        return fail(EISDIR);
    }
    if (!takeRightsChange(expected)) {
        discard();
        return false;
    }
    if (FileRights::of(m_handle) != m_givenRights || !isWrittenFile(m_temporaryPath, false)) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was changed by another program since it was written; %2 is left "
                                    "as it was")
                         .arg(m_temporaryPath, m_finalPath));
        return failChanged();
    }
    reachStep(Step::Replacing, m_temporaryPath);

    const FileIdentity found = FileIdentity::ofEntry(m_finalPath);
    if (found.isFolder()) {
        if (expected)
            return failChanged();
        discard();
        return fail(EISDIR);
    }
    if ((expected && !expected->exists()) || !found.exists())
        return placeNew();
    const int error = renameAs(Rename::Exchange, encoded(m_temporaryPath), encoded(m_finalPath));
    if (error == 0)
        return afterRename(Placement::Exchanged, found, expected, QString(), FileIdentity());
    if (error == ENOENT)
        return placeNew();
    if (unsupported(error))
        return placeWithoutExchange(found, expected);
    discard();
    return fail(error);
}

bool AtomicFile::takeRightsChange(FileIdentity* expected)
{
    if (!m_rightsSource.exists())
        return true;
    const int source = openEntry(m_finalPath);
    if (source < 0)
        return true;
    const FileIdentity now = FileIdentity::ofHandle(source);
    const FileRights rights = now.sameFile(m_rightsSource) ? FileRights::of(source) : FileRights();
    ::close(source);
    if (!rights.isValid() || rights == m_sourceRights)
        return true;
    WRITE_LOG(1, QStringLiteral("AtomicFile: the rights of %1 changed while it was saved; the file saved takes them")
                     .arg(m_finalPath));
    bool exact = false;
    const int error = rights.giveTo(m_handle, &m_givenRights, &exact);
    if (error != 0)
        return fail(error);
    m_sourceRights = rights;
    m_rightsSource = now;
    m_writtenIdentity = FileIdentity::ofHandle(m_handle);
    m_notice = exact ? QString() : rightsNotice();
    if (expected && expected->sameContent(now))
        *expected = now;
    return true;
}

bool AtomicFile::placeNew()
{
    // Nothing in the file's place: nothing may come there meanwhile either.
    const int error = moveWithoutReplacing(m_temporaryPath, m_finalPath);
    if (error == EEXIST) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was made by another program while it was saved").arg(m_finalPath));
        return failChanged();
    }
    if (error != 0) {
        discard();
        return fail(error);
    }
    return afterRename(Placement::New, FileIdentity(), nullptr, QString(), FileIdentity());
}

bool AtomicFile::placeWithoutExchange(const FileIdentity& found, const FileIdentity* expected)
{
    const FileIdentity& wanted = expected ? *expected : found;
    const QByteArray destination = encoded(m_finalPath);
    // The old file keeps a second name until the checks after the rename: a change made to it
    // meanwhile shows there, and it is not lost.
    QString second;
    FileIdentity secondIdentity;
    int error = EEXIST;
    for (int attempt = 0; attempt < kCreateAttempts && error == EEXIST; ++attempt) {
        second = newTemporaryName();
        error = linkAs(destination, encoded(second));
    }
    if (error == 0) {
        secondIdentity = FileIdentity::ofEntry(second);
        if (!secondIdentity.sameAfterRename(wanted)) {
            removeIf(second, secondIdentity);
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was replaced by another program while it was saved").arg(m_finalPath));
            return failChanged();
        }
    } else if (cannotLink(error)) {
        second.clear();
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is replaced by a plain rename, the old file without a second name")
                         .arg(m_finalPath));
    } else {
        discard();
        return fail(error);
    }
    if (!FileIdentity::ofEntry(m_finalPath).sameAfterRename(wanted)) {
        if (!second.isEmpty())
            removeIf(second, secondIdentity);
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was changed by another program while it was saved").arg(m_finalPath));
        return failChanged();
    }
    if (::rename(encoded(m_temporaryPath).constData(), destination.constData()) != 0) {
        error = errno;
        if (!second.isEmpty())
            removeIf(second, secondIdentity);
        discard();
        return fail(error);
    }
    return afterRename(Placement::Renamed, found, expected, second, secondIdentity);
}

bool AtomicFile::afterRename(Placement how, const FileIdentity& found, const FileIdentity* expected,
                             const QString& secondName, const FileIdentity& secondIdentity)
{
    reachStep(Step::Renamed, m_temporaryPath);
    // The bytes first, then the name: a file renamed over the name while they are read shows.
    int readError = 0;
    const bool bytesWritten = holdsWrittenBytes(&readError);
    reachStep(Step::ReadBack, m_temporaryPath);
    const bool ownAtName = isWrittenFile(m_finalPath, true);

    // Where the file taken out of the place stands now, and whether it is the one expected there.
    QString oldName;
    bool oldAsExpected = true;
    if (how == Placement::Exchanged) {
        oldName = m_temporaryPath;
        const FileIdentity old = FileIdentity::ofEntry(oldName);
        oldAsExpected = expected ? old.sameAfterRename(*expected) : old.exists() && !old.isFolder();
    } else if (how == Placement::Renamed && !secondName.isEmpty()) {
        oldName = secondName;
        oldAsExpected = FileIdentity::ofEntry(oldName).sameAfterRename(secondIdentity);
    }

    if (bytesWritten && ownAtName && oldAsExpected) {
        const FileIdentity old = FileIdentity::ofEntry(oldName);
        reachStep(Step::Removing, m_temporaryPath);
        if (!oldName.isEmpty() && !removeIf(oldName, old)) {
            const QString kept = settle(oldName);
            if (!kept.isEmpty())
                m_notice = tr("保存时发现其他程序的文件，已保留为 %1。").arg(VisibleText::escapeControls(QFileInfo(kept).fileName()));
        }
        m_temporaryPath.clear();
        closeHandle();
        return true;
    }

    const QString reason = readError != 0 ? QStringLiteral("its bytes could not be read back: ") + qt_error_string(readError)
        : !bytesWritten                   ? QStringLiteral("its bytes were changed")
        : !ownAtName                      ? QStringLiteral("it did not lead to the file written")
                                          : QStringLiteral("the file taken out of its place was not the one expected");
    // Undone only while both names lead to what the save left there: the file written, as written,
    // and the file found in its place right before the exchange.
    const bool ownUnchanged = ownAtName && (bytesWritten || readError != 0);
    bool undone = false;
    if (how == Placement::Exchanged && ownUnchanged) {
        const FileIdentity old = FileIdentity::ofEntry(m_temporaryPath);
        undone = old.sameAfterRename(found) && renameAs(Rename::Exchange, encoded(m_temporaryPath), encoded(m_finalPath)) == 0;
    } else if (how == Placement::New && ownUnchanged) {
        undone = moveWithoutReplacing(m_finalPath, m_temporaryPath) == 0;
    }
    QString kept;
    bool keptOld = false;
    if (undone) {
        kept = settle(m_temporaryPath);
    } else if (!oldName.isEmpty()) {
        const FileIdentity old = FileIdentity::ofEntry(oldName);
        keptOld = how == Placement::Renamed || old.sameAfterRename(found);
        kept = settle(oldName);
    }
    WRITE_LOG(1, QStringLiteral("AtomicFile: %1: %2 after it was put in place; %3%4")
                     .arg(m_finalPath, reason,
                          undone ? QStringLiteral("what stood there is back in its place")
                                 : QStringLiteral("the name is left as it is"),
                          kept.isEmpty() ? QString() : QStringLiteral(", a file is kept as ") + kept));
    m_temporaryPath.clear();
    closeHandle();
    if (readError != 0 && kept.isEmpty())
        return fail(readError);
    return failChanged(kept, keptOld);
}

QString AtomicFile::settle(const QString& name)
{
    const FileIdentity there = FileIdentity::ofEntry(name);
    if (!there.exists())
        return QString();
    if (there.isRegular() && there.sameFile(FileIdentity::ofHandle(m_handle)) && isWrittenFile(name, true)) {
        if (removeIf(name, there))
            return QString();
    }
    // A link or a folder is never taken for a leftover.
    if (!there.isRegular())
        return QString();
    if (!FileIdentity::ofEntry(m_finalPath).exists() && moveWithoutReplacing(name, m_finalPath) == 0) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is back at %2").arg(name, m_finalPath));
        return QString();
    }
    const QString kept = keepAside(name);
    if (kept.isEmpty())
        othersNames().insert(name);
    return kept;
}

QString AtomicFile::keepAside(const QString& name) const
{
    const QFileInfo destination(m_finalPath);
    const QString suffix = destination.suffix().isEmpty() ? QString() : QLatin1Char('.') + destination.suffix();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        QString keptName = destination.completeBaseName() + kKeptMark + randomLetters() + suffix;
        // A name that takes all the room keeps its suffix alone.
        if (encoded(keptName).size() > kNameBytes)
            keptName = kKeptMark.mid(1) + randomLetters() + (encoded(suffix).size() < kNameBytes / 2 ? suffix : QString());
        const QString candidate = destination.absolutePath() + QLatin1Char('/') + keptName;
        const int error = moveWithoutReplacing(name, candidate);
        if (error == EEXIST)
            continue;
        if (error != 0) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 cannot be kept aside: %2").arg(name, qt_error_string(error)));
            return QString();
        }
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 is kept as %2").arg(name, candidate));
        return candidate;
    }
    return QString();
}

bool AtomicFile::removeIf(const QString& name, const FileIdentity& identity)
{
    return identity.exists() && FileIdentity::ofEntry(name) == identity && ::unlink(encoded(name).constData()) == 0;
}

void AtomicFile::discard()
{
    if (!isOpen())
        return;
    // Whatever another program put at the temporary name is its own: a file is kept aside, where
    // no later save takes it for a leftover; a link or a folder stays.
    m_keptAside.clear();
    if (leadsTo(m_temporaryPath, m_handle)) {
        ::unlink(encoded(m_temporaryPath).constData());
    } else if (FileIdentity::ofEntry(m_temporaryPath).isRegular()) {
        m_keptAside = keepAside(m_temporaryPath);
        if (m_keptAside.isEmpty())
            othersNames().insert(m_temporaryPath);
    }
    closeHandle();
    m_temporaryPath.clear();
}

bool AtomicFile::isWrittenFile(const QString& path, bool moved) const
{
    // A change of the permissions changes the time of the last status change too, and the
    // permission bits.
    const FileIdentity named = FileIdentity::ofEntry(path);
    return named.isRegular() && named.size() == m_written
        && (moved ? named.sameAfterRename(m_writtenIdentity) : named == m_writtenIdentity);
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

void AtomicFile::closeHandle()
{
    ::close(m_handle);
    m_handle = -1;
}

bool AtomicFile::fail(int error)
{
    m_failed = true;
    m_errorString = qt_error_string(error);
    return false;
}

bool AtomicFile::failChanged(const QString& kept, bool keptOld)
{
    QString keptName = kept;
    if (isOpen()) {
        discard();
        if (keptName.isEmpty())
            keptName = m_keptAside;
    }
    m_failed = true;
    m_notice.clear();
    const QString shown = VisibleText::escapeControls(QFileInfo(keptName).fileName());
    m_errorString = keptName.isEmpty() ? tr("文件在保存时被其他程序修改了")
        : keptOld                      ? tr("文件在保存时被其他程序修改了。原来的文件保留为 %1。").arg(shown)
                                       : tr("文件在保存时被其他程序修改了。其他程序的文件保留为 %1。").arg(shown);
    return false;
}

QString AtomicFile::rightsNotice() const
{
    return tr("无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。");
}

// A temporary file of this file's saves is a leftover when no process holds it: its lock is free
// and the process it names has ended.
void AtomicFile::removeLeftovers() const
{
    const QFileInfo destination(m_finalPath);
    const QString prefix = temporaryPrefix(destination.fileName());
    const QDir folder(destination.absolutePath());
    // Name filters ignore letter case unless told otherwise.
    const QStringList names = folder.entryList({prefix + QLatin1Char('*')},
                                               QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::CaseSensitive);
    for (const QString& name : names) {
        const pid_t owner = ownerOf(name, prefix.size());
        if (owner == 0)
            continue;
        const QString path = folder.filePath(name);
        if (othersNames().contains(path))
            continue;
        const int handle = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0)
            continue;
        const bool leftover = FileIdentity::ofHandle(handle).isRegular()
            && ::flock(handle, LOCK_EX | LOCK_NB) == 0 && ownerEnded(owner);
        if (leftover && ::unlink(encoded(path).constData()) == 0)
            WRITE_LOG(1, QStringLiteral("AtomicFile: removed %1, left by a save that did not end").arg(path));
        ::close(handle);
    }
}

bool AtomicFile::writeWhole(const QString& path, const QByteArray& bytes, QString* errorString)
{
    AtomicFile file(path);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && errorString)
        *errorString = file.errorString();
    return written;
}
