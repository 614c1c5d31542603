#include "core/AtomicFile.h"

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

// The process a temporary file names, when it names one: prefix, process id, "-", random part.
pid_t ownerOf(const QString& name, int prefixLength)
{
    const int dash = name.indexOf(QLatin1Char('-'), prefixLength);
    bool ok = false;
    const qint64 pid = name.mid(prefixLength, dash - prefixLength).toLongLong(&ok);
    return ok && dash > prefixLength && pid > 0 && pid == pid_t(pid) ? pid_t(pid) : 0;
}

// A temporary file named after this process and not locked by it is an earlier process's.
bool ownerEnded(pid_t pid)
{
    return pid == getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

} // namespace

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
    if (exists && !destination.isWritable())
        return fail(EACCES);

    removeLeftovers();
    const QString start = destination.absolutePath() + QLatin1Char('/') + temporaryPrefix(destination.fileName())
        + QString::number(getpid()) + QLatin1Char('-');
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QString candidate = start + randomLetters();
        const int handle = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        m_handle = handle;
        m_temporaryPath = candidate;
        // Held while the file is in use: a save of the same file by another process takes a
        // temporary file it can lock for a leftover.
        ::flock(m_handle, LOCK_EX | LOCK_NB);
        // The new file has the old one's permissions, as it takes its place.
        if (exists)
            ::fchmod(m_handle, existing.st_mode & 07777);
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
        data += written;
        size -= written;
    }
    return true;
}

bool AtomicFile::sync()
{
    if (m_failed || !isOpen())
        return false;
    int result;
    do {
        result = ::fsync(m_handle);
    } while (result != 0 && errno == EINTR);
    // A file system that cannot sync (EINVAL, EROFS) leaves it to the system.
    if (result != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    m_synced = true;
    return true;
}

QDateTime AtomicFile::lastModified() const
{
    struct stat status;
    if (!isOpen() || ::fstat(m_handle, &status) != 0)
        return QDateTime();
#ifdef __APPLE__
    const timespec& time = status.st_mtimespec;
#else
    const timespec& time = status.st_mtim;
#endif
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

bool AtomicFile::commit()
{
    if (!isOpen())
        return false;
    if (m_failed || (!m_synced && !sync())) {
        discard();
        return false;
    }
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
    closeHandle();
    ::unlink(encoded(m_temporaryPath).constData());
    m_temporaryPath.clear();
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
    const QStringList names =
        folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const pid_t owner = ownerOf(name, prefix.size());
        if (owner == 0)
            continue;
        const QString path = folder.filePath(name);
        const int handle = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0)
            continue;
        struct stat status;
        const bool leftover = ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode)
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
