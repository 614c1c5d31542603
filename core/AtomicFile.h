#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSaveFile>
#include <QString>

// A file written whole or not at all: the bytes go to a temporary file beside it, which takes the
// file's place only once every byte has been written and flushed. Whatever fails (a full disk, a
// removed folder, a short write), the file that was there stays byte for byte and errorString()
// says why. Every file the program writes for the user goes through here.
class AtomicFile
{
public:
    explicit AtomicFile(const QString& path);
    // An uncommitted file is discarded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    // False once any write has failed; later writes are refused.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts every byte written so far into the temporary file; false, with the reason, when that
    // fails (a full disk). The file itself is not touched yet.
    bool flush();
    // Flushes and puts the temporary file's bytes on the disk, so that commit() has nothing left
    // to do but the rename. False, with the reason, when the disk refuses them.
    bool sync();
    // The time of the temporary file's last modification, which the file keeps when it takes
    // the file's place; read after flush(), it is the time of the bytes commit() puts in place.
    QDateTime lastModified() const;
    // Flushes, checks and puts the new file in place. False, with the old file kept, when any
    // step since open() failed.
    bool commit();
    // Drops what was written; the old file stays.
    void discard();

    bool isOpen() const { return m_file.isOpen(); }
    bool failed() const { return m_failed; }
    QString fileName() const { return m_file.fileName(); }
    QString errorString() const { return m_errorString; }

    // open(), write() and commit() in one call; the reason of a failure goes to errorString.
    static bool writeWhole(const QString& path, const QByteArray& bytes, QString* errorString = nullptr);

private:
    bool fail(const QString& fallbackReason);

    QSaveFile m_file;
    bool m_failed = false;
    QString m_errorString;
};
