#include "core/AtomicFile.h"

#include "core/FileIdentity.h"
#include "core/FileRights.h"
#include "core/Log.h"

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

void reachStep(AtomicFile::Step step, const QString& temporaryPath)
{
    if (stepHook())
        stepHook()(step, temporaryPath);
}

// Errors of a rename with a flag that the system or the file system does not know.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// A rename that exchanges what the two names lead to in one step, or one that fails with EEXIST
// where something stands at the new name.
enum class Rename { Exchange, NoReplace };

// 0, or the error; ENOSYS or EINVAL where the system or the file system cannot.
int renameAs(Rename how, const QByteArray& from, const QByteArray& to)
{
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

// The temporary names at which this process found another program's file when it gave them up:
// what stands there is that program's, never a leftover of a save.
QSet<QString>& othersNames()
{
    static QSet<QString> s_names;
    return s_names;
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

bool AtomicFile::open()
{
    if (isOpen())
        return false;
    m_failed = false;
    m_synced = false;
    m_written = 0;
    m_errorString.clear();

    // A link is kept: the file it leads to is the one replaced.
    const QFileInfo given(m_path);
    m_finalPath = m_path;
    if (given.isSymLink()) {
        m_finalPath = given.canonicalFilePath();
        if (m_finalPath.isEmpty())
            m_finalPath = given.symLinkTarget();
    }
    const QFileInfo destination(m_finalPath);
    if (destination.isDir())
        return fail(EISDIR);
    struct stat existing;
    const bool exists = ::stat(encoded(m_finalPath).constData(), &existing) == 0;
    // Asked with the rights this process writes with, which are not always those access(2) checks.
    if (exists && ::faccessat(AT_FDCWD, encoded(m_finalPath).constData(), W_OK, AT_EACCESS) != 0)
        return fail(errno);
    m_writtenCrc = quint32(crc32_z(0, nullptr, 0));

    removeLeftovers();
    const QString start = destination.absolutePath() + QLatin1Char('/') + temporaryPrefix(destination.fileName())
        + QString::number(getpid()) + QLatin1Char('-');
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QString candidate = start + randomLetters();
        // Read and write: commit() reads the bytes back once they are in place.
        const int handle =
            ::open(encoded(candidate).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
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
        if (exists)
            FileRights::carryOver(m_finalPath, m_handle, m_temporaryPath);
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

QDateTime AtomicFile::lastModified() const
{
    return isOpen() ? m_writtenIdentity.lastModified() : QDateTime();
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
    if (m_failed || (!m_synced && !sync())) {
        discard();
        return false;
    }
    if (!isWrittenFile(m_temporaryPath, false)) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was changed by another program since it was written; %2 is left "
                                    "as it was")
                         .arg(m_temporaryPath, m_finalPath));
        return failChanged();
    }
    reachStep(Step::Replacing, m_temporaryPath);

    const QByteArray temporary = encoded(m_temporaryPath);
    const QByteArray destination = encoded(m_finalPath);
    // Exchanged, the old file stands at the temporary name until the checks below have passed.
    int error = expected && !expected->exists() ? ENOENT : renameAs(Rename::Exchange, temporary, destination);
    const bool exchanged = error == 0;
    if (!exchanged) {
        // Nothing in the file's place: nothing may come there meanwhile either.
        if (error == ENOENT)
            error = renameAs(Rename::NoReplace, temporary, destination);
        if (unsupported(error))
            error = ::rename(temporary.constData(), destination.constData()) == 0 ? 0 : errno;
        if (error == EEXIST) {
            WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was made by another program while it was saved").arg(m_finalPath));
            return failChanged();
        }
        if (error != 0) {
            discard();
            return fail(error);
        }
    }

    int readError = 0;
    const bool placed = isWrittenFile(m_finalPath, true) && holdsWrittenBytes(&readError);
    bool displacedExpected = true;
    if (placed && exchanged) {
        const FileIdentity displaced = FileIdentity::ofEntry(m_temporaryPath);
        displacedExpected = expected ? displaced.sameAfterRename(*expected) : !displaced.isFolder();
    }
    if (!placed || !displacedExpected) {
        const int undone = exchanged ? renameAs(Rename::Exchange, temporary, destination)
                                     : renameAs(Rename::NoReplace, destination, temporary);
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 %2 while it was saved; %3")
                         .arg(m_finalPath,
                              placed ? QStringLiteral("held another file than expected")
                                     : QStringLiteral("did not lead to the file written, as written"),
                              undone == 0 ? QStringLiteral("what stood there is back in its place")
                                          : QStringLiteral("what stood there could not be put back: ")
                                      + qt_error_string(undone)));
        if (readError != 0) {
            discard();
            return fail(readError);
        }
        return failChanged();
    }
    if (exchanged && ::unlink(temporary.constData()) != 0)
        WRITE_LOG(1, QStringLiteral("AtomicFile: the file replaced is left as %1: %2")
                         .arg(m_temporaryPath, qt_error_string(errno)));
    m_temporaryPath.clear();
    closeHandle();
    return true;
}

void AtomicFile::discard()
{
    if (!isOpen())
        return;
    // Whatever another program put at the temporary name is its own and stays.
    if (leadsTo(m_temporaryPath, m_handle))
        ::unlink(encoded(m_temporaryPath).constData());
    else
        othersNames().insert(m_temporaryPath);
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
    *readError = 0;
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

bool AtomicFile::failChanged()
{
    discard();
    m_failed = true;
    m_errorString = tr("文件在保存时被其他程序修改了");
    return false;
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
