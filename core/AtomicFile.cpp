#include "core/AtomicFile.h"

#include "core/FileIdentity.h"
#include "core/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

AtomicFile::CreatedHook& createdHook()
{
    static AtomicFile::CreatedHook s_hook;
    return s_hook;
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

void AtomicFile::setCreatedHook(CreatedHook hook)
{
    createdHook() = std::move(hook);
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
    // The old file's permission bits come at commit(): until then nobody else reads the new bytes.
    m_mode = exists ? int(existing.st_mode & 0777) : -1;

    removeLeftovers();
    const QString start = destination.absolutePath() + QLatin1Char('/') + temporaryPrefix(destination.fileName())
        + QString::number(getpid()) + QLatin1Char('-');
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QString candidate = start + randomLetters();
        const int handle =
            ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        if (createdHook())
            createdHook()(candidate);
        m_handle = handle;
        m_temporaryPath = candidate;
        // Held while the file is in use: a save of the same file by another process takes a
        // temporary file it can lock for a leftover.
        ::flock(m_handle, LOCK_EX | LOCK_NB);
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
        m_written += written;
        data += written;
        size -= written;
    }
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
    m_syncedIdentity = FileIdentity::ofHandle(m_handle);
    if (!m_syncedIdentity.exists())
        return fail(errno);
    m_synced = true;
    return true;
}

QDateTime AtomicFile::lastModified() const
{
    return isOpen() ? FileIdentity::ofHandle(m_handle).lastModified() : QDateTime();
}

bool AtomicFile::commit()
{
    if (!isOpen())
        return false;
    if (m_failed || (!m_synced && !sync())) {
        discard();
        return false;
    }
    if (!unchangedSinceSync()) {
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 was changed by another program since it was written; %2 is left "
                                    "as it was")
                         .arg(m_temporaryPath, m_finalPath));
        discard();
        m_failed = true;
        m_errorString = tr("保存用的临时文件被其他程序修改了");
        return false;
    }
    if (m_mode >= 0 && ::fchmod(m_handle, mode_t(m_mode)) != 0)
        WRITE_LOG(1, QStringLiteral("AtomicFile: %1 keeps the permissions of a new file, not those of %2: %3")
                         .arg(m_temporaryPath, m_finalPath, qt_error_string(errno)));
    if (::rename(encoded(m_temporaryPath).constData(), encoded(m_finalPath).constData()) != 0) {
        const int error = errno;
        discard();
        return fail(error);
    }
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
    closeHandle();
    m_temporaryPath.clear();
}

bool AtomicFile::unchangedSinceSync() const
{
    // A change of the permissions changes the time of the last status change too.
    const FileIdentity named = FileIdentity::ofEntry(m_temporaryPath);
    return named.isRegular() && named == m_syncedIdentity && named.size() == m_written;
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
