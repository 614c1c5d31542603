#include "core/AtomicFile.h"

#include <cerrno>

#include <unistd.h>

AtomicFile::AtomicFile(const QString& path)
    : m_file(path)
{
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open()
{
    m_failed = false;
    m_errorString.clear();
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly))
        return fail(m_file.errorString());
    return true;
}

bool AtomicFile::write(const char* data, qint64 size)
{
    if (m_failed || !m_file.isOpen())
        return false;
    // Qt gives no reason for a short write; the system leaves it in errno.
    errno = 0;
    if (size > 0 && m_file.write(data, size) != size)
        return fail(m_file.errorString());
    return true;
}

bool AtomicFile::flush()
{
    if (m_failed || !m_file.isOpen())
        return false;
    errno = 0;
    if (!m_file.flush())
        return fail(m_file.errorString());
    return true;
}

bool AtomicFile::sync()
{
    if (!flush())
        return false;
    int result;
    do {
        errno = 0;
        result = ::fsync(m_file.handle());
    } while (result != 0 && errno == EINTR);
    // A file system that cannot sync (EINVAL, EROFS) leaves it to the system, as commit() does.
    if (result != 0 && errno != EINVAL && errno != EROFS)
        return fail(m_file.errorString());
    return true;
}

QDateTime AtomicFile::lastModified() const
{
    return m_file.fileTime(QFileDevice::FileModificationTime);
}

bool AtomicFile::commit()
{
    if (!m_file.isOpen())
        return false;
    // QSaveFile::commit() of Qt 5 does not notice a failed flush of its buffer, so that a small
    // file written onto a full disk would be committed empty: flush and check first.
    if (!flush()) {
        discard();
        return false;
    }
    errno = 0;
    if (!m_file.commit())
        return fail(m_file.errorString());
    return true;
}

void AtomicFile::discard()
{
    if (!m_file.isOpen())
        return;
    // cancelWriting() only marks the file; the commit that follows removes the temporary file.
    m_file.cancelWriting();
    m_file.commit();
}

bool AtomicFile::fail(const QString& fallbackReason)
{
    m_failed = true;
    m_errorString = errno != 0 ? qt_error_string(errno) : fallbackReason;
    return false;
}

bool AtomicFile::writeWhole(const QString& path, const QByteArray& bytes, QString* errorString)
{
    AtomicFile file(path);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && errorString)
        *errorString = file.errorString();
    return written;
}
