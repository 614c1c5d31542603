#pragma once

#include "core/FileFingerprint.h"
#include "core/FileIdentity.h"
#include "core/FileRights.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <zip.h>

#include <functional>
#include <memory>
#include <optional>

class AtomicFile;
class FileFingerprint;
struct ZipMemoryStream;

// The one place that touches zip archives: writes an archive entry by entry into memory and
// saves it in one piece, and reads a whole archive (a file or a built-in resource) into named
// byte arrays.
class ZipIO : public QObject
{
    Q_OBJECT
public:
    struct FileEntry
    {
        QString name; // the stored name bytes as UTF-8
        QByteArray data;
    };

    // Reading refuses an archive larger than this, and one whose entries cost more than this to
    // hold (entryCost()); writing fails rather than save an archive that reading would refuse.
    static constexpr qint64 MaxArchiveBytes = 256 * 1024 * 1024;
    // What holding one more entry costs beyond its data and its name: its record, and opening its
    // data. With it, the number of entries an archive may hold follows from the limit (65,536 of
    // them at most), so that no archive takes much longer to read than one entry of the limit's
    // size.
    static constexpr qint64 EntryRecordBytes = 4096;
    // What an entry costs to hold once read, counted against the limit: its data, its name as a
    // text (up to two bytes for each byte of the stored name) and EntryRecordBytes.
    static qint64 entryCost(qint64 p_NameBytes, qint64 p_DataBytes)
    {
        return p_DataBytes + 2 * p_NameBytes + EntryRecordBytes;
    }
    // The limit in force for reading and writing: MaxArchiveBytes unless set otherwise, as tests
    // do to try it on small archives; 0 or less sets MaxArchiveBytes again.
    static qint64 archiveLimit();
    static void setArchiveLimit(qint64 p_Bytes);

    // Asked by Close() once the finished archive is on the disk in the temporary file beside the
    // destination, right before it takes the destination's place, with the archive's bytes and
    // the temporary file as it will be in place. False keeps the destination as it is: Close() discards the
    // temporary file and fails, declined() set and errorString() empty. When the destination is
    // renamed over or written while the check runs, the check is asked again, up to
    // MaxReplaceChecks times; after that Close() fails, saying that the file keeps changing.
    using ReplaceCheck = std::function<bool(const QByteArray& p_Archive, const FileIdentity& p_Written)>;
    static constexpr int MaxReplaceChecks = 8;

    // The moments at which another program writing the file could go unseen by what this program
    // read or is about to replace; tests write the file at each, standing in for one. Read comes
    // after the file's bytes are read and before their fingerprint is taken; Checked, once the
    // destination was last found as the replace check saw it, right before the replace, which
    // puts the archive in place only over the file found then; Replaced, right after.
    enum class FileStep { Read, ArchiveWritten, Checked, Replaced };
    using FileStepHook = std::function<void(FileStep p_Step, const QString& p_Path)>;
    static void setFileStepHook(FileStepHook p_Hook);

    // Without a path the archive is kept in memory (archiveData()).
    ZipIO();
    explicit ZipIO(const QString& p_Path);
    ~ZipIO() override;

    // Writing: Open(), any number of WriteData/WriteFile, then Close(), which saves the file and
    // reports whether every step succeeded. The destination stays as it was until Close()
    // succeeds. The trailing flags have no effect.
    bool Open();
    bool WriteData(const QByteArray& p_Data, const QString& p_Name, bool = true);
    bool WriteFile(const QString& p_FilePath, const QString& p_Name, bool = true);
    bool Close();
    void setReplaceCheck(ReplaceCheck p_Check) { m_replaceCheck = std::move(p_Check); }
    // The file at the path that the caller last read or wrote (absent for none): the file saved
    // gives no more than both it and the file it replaces gave (AtomicFile::open). Unset, it
    // takes the rights of whatever file is there when Open() is called.
    void setOwnFile(const FileFingerprint& p_Own);
    // What the user should know of the last Close() that succeeded, or that the replace check
    // declined (AtomicFile::notice()).
    QString notice() const { return m_notice; }
    // A file the last Close() kept aside under a name of its own, which the notice or the error
    // gives (AtomicFile::keptFile()); empty for none.
    QString keptFile() const { return m_kept; }
    // The rights the file saved by the last Close() that succeeded holds.
    FileRights writtenRights() const { return m_writtenRights; }
    // Whether the last Close() kept the destination because the replace check said so.
    bool declined() const { return m_declined; }
    // WriteData in steps, for data made while it is stored: BeginData, any number of
    // AppendData, EndData. The entry comes out as WriteData with all the pieces in one. Each full
    // piece is deflated on a worker thread while the caller makes the next one.
    bool BeginData(const QString& p_Name);
    bool AppendData(const char* p_Data, int p_Size);
    bool EndData();

    // The finished archive of a ZipIO made without a path, after Close().
    QByteArray archiveData() const;
    // Why the file could not be opened or saved: in the system's words, or that the archive
    // would be too large to be read again; empty when it could, or when writing failed inside
    // the archive.
    QString errorString() const { return m_errorString; }

    // Sets a minizip time stamp from a local date and time.
    static void ZipInfo(zip_fileinfo& p_Info, const QDateTime& p_Time);

    // Why reading gave no archive.
    struct ReadFailure
    {
        enum Kind {
            None,
            CannotRead,   // the file could not be opened or read
            NotAFile,     // a named pipe, a device or a socket
            EmptyFile,    // it holds no byte
            TooLarge,     // the file beyond archiveLimit()
            ContentsTooLarge, // its entries cost more than archiveLimit() (entryCost())
            NotAnArchive, // its bytes are no zip archive
            Damaged       // a zip archive that cannot be read whole
        };
        Kind kind = None;
        // CannotRead: why, in the system's words.
        QString systemWords;
    };

    // Appends every entry of the archive to the list. False on an archive that cannot be read
    // or is damaged, p_pFailure (if given) then saying why: the entries before the damaged one
    // stay in the list, the damaged one is not added. A path of the built-in resources (":/...")
    // reads like a disk file. p_pRead (if given) receives the fingerprint of the bytes read, when
    // the whole file was read.
    static bool read(const QString& p_Path, QList<FileEntry>& p_Entries, ReadFailure* p_pFailure = nullptr,
                     FileFingerprint* p_pRead = nullptr);
    static bool readArchive(const QByteArray& p_Archive, QList<FileEntry>& p_Entries,
                            ReadFailure* p_pFailure = nullptr);

private:
    bool addEntry(const QString& p_Name, const QDateTime& p_Time);
    bool deflatePiece(const char* p_Data, int p_Size);
    bool handOverPending();
    void failEntry();
    // Counts what the entries stored so far cost to read (entryCost()); false, the archive
    // failed, once that goes beyond the limit.
    bool countCost(qint64 p_Bytes);
    void failTooLarge();
    // The replace check's answer, asked again while the destination changes under it;
    // p_Checked is the destination as it last found it, which alone may be replaced.
    bool replaceAllowed(const QByteArray& p_Archive, FileIdentity& p_Checked);
    // The temporary file could not be written or put in place: its reason becomes errorString().
    void failSave();
    bool awaitDeflate();

    QString m_path;
    zipFile m_zip = nullptr;
    std::unique_ptr<ZipMemoryStream> m_memory;
    std::unique_ptr<AtomicFile> m_file;
    // Set by the first failed step of writing; Close() then reports failure and saves nothing.
    bool m_failed = false;
    bool m_declined = false;
    QString m_errorString;
    QString m_notice;
    ReplaceCheck m_replaceCheck;
    std::optional<FileFingerprint> m_own;
    QString m_kept;
    FileRights m_writtenRights;
    // What the entries so far cost, as reading totals it.
    qint64 m_entryCost = 0;
    // The entry being written by AppendData, its bytes not deflated yet, and the piece being
    // deflated on the worker thread (untouched here until awaitDeflate()).
    QString m_entryName;
    QByteArray m_pending;
    QByteArray m_handed;
    QFuture<bool> m_deflating;
    bool m_deflateRunning = false;
};
