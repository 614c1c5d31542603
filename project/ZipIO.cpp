/*
 * Builds zip archives in memory with minizip and puts a finished one over its destination in one
 * step; also reads an archive whole into a list of entries. A save runs Open, then for each entry
 * either WriteData, WriteFile or the row BeginData, AppendData, EndData, and last Close, which
 * alone replaces the destination. A failure noted in m_failed on the way makes Close leave the
 * destination as it was. Saving and reading count the cost of the entries against the same limit,
 * so a save refuses what reading would refuse.
 */
#include "project/ZipIO.h"

#include "core/AtomicFile.h"
#include "core/FileFingerprint.h"
#include "core/FileIdentity.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>

#include <unzip.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <limits>

// The memory file that minizip reads and writes through the callbacks below.
struct ZipMemoryStream
{
    // The bytes outlive minizip's closing of the stream, which is how Close() and archiveData()
    // still get at the finished archive. The offset stays between 0 and the size: reads, writes
    // and seeks all keep it there.
    QByteArray bytes;
    qint64 offset = 0;
    bool failed = false;
};

namespace {

constexpr int ChunkBytes = 64 * 1024;
// QByteArray cannot hold more than this.
constexpr qint64 MaxBufferBytes = std::numeric_limits<int>::max() - 64;
// ZipIO::archiveLimit().
std::atomic<qint64> s_ArchiveLimit{ZipIO::MaxArchiveBytes};

// A static inside the function exists from the first call on, whatever the order in which other
// static objects are built. An empty hook makes reachStep() do nothing.
ZipIO::FileStepHook& fileStepHook()
{
    static ZipIO::FileStepHook s_Hook;
    return s_Hook;
}

void reachStep(ZipIO::FileStep p_Step, const QString& p_Path)
{
    if (fileStepHook())
        fileStepHook()(p_Step, p_Path);
}

// The file name and mode are ignored: the stream is the opaque pointer that memoryFunctions()
// stored.
voidpf ZCALLBACK openMemory(voidpf p_Opaque, const void*, int)
{
    return p_Opaque;
}

uLong ZCALLBACK readMemory(voidpf, voidpf p_Stream, void* p_Buffer, uLong p_Size)
{
    auto* l_Stream = static_cast<ZipMemoryStream*>(p_Stream);
    const qint64 l_Available = qMax<qint64>(0, l_Stream->bytes.size() - l_Stream->offset);
    // Cut to what is left, as a read at the end of a file is: with 100 bytes and the offset at 90,
    // a request for 16 copies 10 and returns 10. At the end it returns 0.
    const qint64 l_Count = p_Size < uLong(l_Available) ? qint64(p_Size) : l_Available;
    if (l_Count > 0)
        std::memcpy(p_Buffer, l_Stream->bytes.constData() + l_Stream->offset, size_t(l_Count));
    l_Stream->offset += l_Count;
    return uLong(l_Count);
}

uLong ZCALLBACK writeMemory(voidpf, voidpf p_Stream, const void* p_Buffer, uLong p_Size)
{
    auto* l_Stream = static_cast<ZipMemoryStream*>(p_Stream);
    // Compared by subtraction, so that a huge size cannot overflow the sum. The failed flag stays
    // set, and Close() looks at it once more after minizip has finished.
    if (p_Size > uLong(MaxBufferBytes - l_Stream->offset)) {
        l_Stream->failed = true;
        return 0;
    }
    const qint64 l_End = l_Stream->offset + qint64(p_Size);
    // Grows only when the write ends past the present end. minizip goes back to fill in an entry's
    // CRC and sizes once its data is written, and such a write replaces bytes in the middle and
    // must not cut off what follows.
    if (l_End > l_Stream->bytes.size())
        l_Stream->bytes.resize(int(l_End));
    if (p_Size > 0)
        std::memcpy(l_Stream->bytes.data() + l_Stream->offset, p_Buffer, size_t(p_Size));
    l_Stream->offset = l_End;
    return p_Size;
}

ZPOS64_T ZCALLBACK tellMemory(voidpf, voidpf p_Stream)
{
    return ZPOS64_T(static_cast<ZipMemoryStream*>(p_Stream)->offset);
}

long ZCALLBACK seekMemory(voidpf, voidpf p_Stream, ZPOS64_T p_Offset, int p_Origin)
{
    auto* l_Stream = static_cast<ZipMemoryStream*>(p_Stream);
    const qint64 l_Size = l_Stream->bytes.size();
    qint64 l_Base = 0;
    switch (p_Origin) {
    case ZLIB_FILEFUNC_SEEK_SET: l_Base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: l_Base = l_Stream->offset; break;
    case ZLIB_FILEFUNC_SEEK_END: l_Base = l_Size; break;
    default: return -1;
    }
    // Positions past the end exist only in a damaged archive.
    if (p_Offset > ZPOS64_T(l_Size - l_Base))
        return -1;
    l_Stream->offset = l_Base + qint64(p_Offset);
    return 0;
}

int ZCALLBACK closeMemory(voidpf, voidpf)
{
    // Nothing to release: the stream belongs to whoever passed it to memoryFunctions().
    return 0;
}

int ZCALLBACK errorMemory(voidpf, voidpf p_Stream)
{
    return static_cast<ZipMemoryStream*>(p_Stream)->failed ? -1 : 0;
}

// The pointer is kept, not the stream's content, so the stream must outlive the archive handle
// opened with these functions. The table itself may be a local variable, as minizip copies it.
zlib_filefunc64_def memoryFunctions(ZipMemoryStream* p_Stream)
{
    zlib_filefunc64_def l_Functions;
    l_Functions.zopen64_file = openMemory;
    l_Functions.zread_file = readMemory;
    l_Functions.zwrite_file = writeMemory;
    l_Functions.ztell64_file = tellMemory;
    l_Functions.zseek64_file = seekMemory;
    l_Functions.zclose_file = closeMemory;
    l_Functions.zerror_file = errorMemory;
    l_Functions.opaque = p_Stream;
    return l_Functions;
}

// One thread deflates the pieces of every archive, in the order they are handed over; a pool of
// its own, so that long jobs on the shared pool never hold a save back.
struct DeflatePool : QThreadPool
{
    DeflatePool() { setMaxThreadCount(1); }
};

QThreadPool& deflatePool()
{
    static DeflatePool s_Pool;
    return s_Pool;
}

// Decides whether an entry needs the UTF-8 flag: in UTF-8 every byte of a character beyond ASCII
// is 0x80 or more.
bool isAscii(const QByteArray& p_Bytes)
{
    for (const char l_Byte : p_Bytes) {
        if (static_cast<unsigned char>(l_Byte) >= 0x80)
            return false;
    }
    return true;
}

// Reads the current entry whole. The sizes and the CRC in the archive are checked here, since
// minizip returns a cut-short stream without complaint.
bool readCurrentEntry(unzFile p_Zip, const unz_file_info64& p_Info, QByteArray& p_Data, QString& p_Why)
{
    if (unzOpenCurrentFile(p_Zip) != UNZ_OK) {
        p_Why = QStringLiteral("cannot open the entry data");
        return false;
    }
    // The caller has made sure that the declared size fits into the room left; without that check
    // a false size field would decide how much memory is taken here.
    p_Data.resize(int(p_Info.uncompressed_size));
    int l_Read = 0;
    // minizip may return less than asked for, so the loop goes on until the declared size is
    // reached. An entry of no bytes skips it, and the CRC of no bytes is 0.
    while (l_Read < p_Data.size()) {
        const int l_Count = unzReadCurrentFile(p_Zip, p_Data.data() + l_Read,
                                               unsigned(qMin(ChunkBytes, p_Data.size() - l_Read)));
        if (l_Count <= 0) {
            p_Why = QStringLiteral("%1 of %2 bytes readable").arg(l_Read).arg(p_Data.size());
            return false;
        }
        l_Read += l_Count;
    }
    const uLong l_Crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(p_Data.constData()),
                              uInt(p_Data.size()));
    if (l_Crc != p_Info.crc) {
        p_Why = QStringLiteral("CRC mismatch");
        return false;
    }
    if (unzCloseCurrentFile(p_Zip) != UNZ_OK) {
        p_Why = QStringLiteral("cannot close the entry data");
        return false;
    }
    return true;
}

// Whether the current entry's data unpacks to more than p_Room bytes; it is unpacked that far at
// most, and not kept. A size field can claim anything: only the data tells a large entry from a
// damaged one.
bool unpacksBeyond(unzFile p_Zip, qint64 p_Room)
{
    if (unzOpenCurrentFile(p_Zip) != UNZ_OK)
        return false;
    QByteArray l_Chunk(ChunkBytes, '\0');
    qint64 l_Count = 0;
    // Stops with the first chunk that passes the room: for 100000 bytes, one chunk gives 65536 and
    // the second 131072, which answers true. Data that ends or breaks off earlier leaves the count
    // at or below the room and answers false, which the caller takes for damage.
    while (l_Count <= p_Room) {
        const int l_Read = unzReadCurrentFile(p_Zip, l_Chunk.data(), unsigned(l_Chunk.size()));
        if (l_Read <= 0)
            break;
        l_Count += l_Read;
    }
    unzCloseCurrentFile(p_Zip);
    return l_Count > p_Room;
}

// Reads every entry; Damaged, or ContentsTooLarge once the entries cost more than the archive
// limit to hold (ZipIO::entryCost()). The cost of an entry's name and record is counted before
// its data is opened, and its data unpacked only as far as the room left.
ZipIO::ReadFailure::Kind readEntries(unzFile p_Zip, QList<ZipIO::FileEntry>& p_Entries)
{
    using Failure = ZipIO::ReadFailure;
    // Fetched once, so that every entry is measured against the same limit even if
    // setArchiveLimit() is called meanwhile.
    const qint64 l_Limit = ZipIO::archiveLimit();
    int l_Status = unzGoToFirstFile(p_Zip);
    qint64 l_Total = 0;
    qint64 l_NameBytes = 0;
    const auto l_TooMany = [&](const QString& p_What) {
        WRITE_LOG(1, QStringLiteral("ZipIO: %1 costs more than the %2 bytes an archive may take to read: "
                                    "%3 entries read before it, with names of %4 bytes, costing %5 bytes")
                         .arg(p_What, QString::number(l_Limit), QString::number(p_Entries.size()),
                              QString::number(l_NameBytes), QString::number(l_Total)));
        return Failure::ContentsTooLarge;
    };
    while (l_Status == UNZ_OK) {
        unz_file_info64 l_Info;
        // The first call fetches only the sizes. The name is fetched by a second call, after its
        // length has been counted and a buffer of that length made.
        if (unzGetCurrentFileInfo64(p_Zip, &l_Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            WRITE_LOG(1, QStringLiteral("ZipIO: unreadable entry header after %1 entries").arg(p_Entries.size()));
            return Failure::Damaged;
        }
        const qint64 l_Record = ZipIO::entryCost(qint64(l_Info.size_filename), 0);
        if (l_Record > l_Limit - l_Total)
            return l_TooMany(QStringLiteral("the record of entry %1, its name of %2 bytes,")
                                 .arg(QString::number(p_Entries.size() + 1), QString::number(l_Info.size_filename)));
        QByteArray l_Name(int(l_Info.size_filename), '\0');
        if (unzGetCurrentFileInfo64(p_Zip, nullptr, l_Name.data(), uLong(l_Name.size()), nullptr, 0, nullptr, 0)
            != UNZ_OK) {
            WRITE_LOG(1, QStringLiteral("ZipIO: unreadable entry name after %1 entries").arg(p_Entries.size()));
            return Failure::Damaged;
        }
        ZipIO::FileEntry l_Entry;
        l_Entry.name = QString::fromUtf8(l_Name);

        // With a limit of 1000, 600 already spent and a record costing 50, the room is 350. An
        // entry declaring 350 bytes is read; one declaring 351 is only unpacked to see whether it
        // is really that large.
        const qint64 l_Room = l_Limit - l_Total - l_Record;
        if (l_Info.uncompressed_size > ZPOS64_T(l_Room)) {
            if (unpacksBeyond(p_Zip, l_Room))
                return l_TooMany(QStringLiteral("entry \"%1\", unpacking to more than the %2 bytes left,")
                                     .arg(l_Entry.name, QString::number(l_Room)));
            WRITE_LOG(1, QStringLiteral("ZipIO: damaged entry \"%1\": declares %2 bytes and holds fewer")
                             .arg(l_Entry.name, QString::number(l_Info.uncompressed_size)));
            return Failure::Damaged;
        }
        QString l_Why;
        if (!readCurrentEntry(p_Zip, l_Info, l_Entry.data, l_Why)) {
            WRITE_LOG(1, QStringLiteral("ZipIO: damaged entry \"%1\": %2").arg(l_Entry.name, l_Why));
            return Failure::Damaged;
        }
        l_Total += l_Record + l_Entry.data.size();
        l_NameBytes += l_Name.size();
        // Appended as soon as it is read, so after a failure p_Entries still holds the entries
        // before the bad one.
        p_Entries.append(l_Entry);
        l_Status = unzGoToNextFile(p_Zip);
    }
    // Only the end of the list is a proper end; another status means that the directory broke off
    // on the way to the next entry.
    if (l_Status != UNZ_END_OF_LIST_OF_FILE) {
        WRITE_LOG(1, QStringLiteral("ZipIO: damaged directory after %1 entries").arg(p_Entries.size()));
        return Failure::Damaged;
    }
    return Failure::None;
}

} // namespace

qint64 ZipIO::archiveLimit()
{
    return s_ArchiveLimit.load();
}

void ZipIO::setArchiveLimit(qint64 p_Bytes)
{
    // Zero or a negative number brings back the built-in limit.
    s_ArchiveLimit.store(p_Bytes > 0 ? p_Bytes : MaxArchiveBytes);
}

void ZipIO::setFileStepHook(FileStepHook p_Hook)
{
    fileStepHook() = std::move(p_Hook);
}

ZipIO::ZipIO()
    : QObject(nullptr)
{
}

ZipIO::ZipIO(const QString& p_Path)
    : QObject(nullptr)
    , m_path(p_Path)
{
}

ZipIO::~ZipIO()
{
    // The worker still uses m_zip and the bytes of m_handed, so it has to finish before either
    // goes. zipClose then writes the directory into m_memory, which lives until this body is done.
    if (m_deflateRunning)
        m_deflating.waitForFinished();
    if (m_zip)
        zipClose(m_zip, nullptr);
    // An uncommitted save leaves the destination as it was.
}

void ZipIO::setOwnFile(const FileFingerprint& p_Own)
{
    m_own = p_Own;
}

bool ZipIO::Open()
{
    // One save at a time: what an earlier Open() made has to be gone first. An archive without a
    // path keeps its memory after Close(), so its object cannot be opened again.
    if (m_zip || m_memory || m_file)
        return false;
    if (!m_path.isEmpty()) {
        // The destination is opened before any entry is made, so a folder that cannot be written
        // to is reported at once. With an empty path the archive only stays in memory for
        // archiveData().
        m_file = std::make_unique<AtomicFile>(m_path);
        if (!(m_own ? m_file->open(m_own->identity(), m_own->rights()) : m_file->open())) {
            qCDebug(lcProject) << "打开文件失败:" << m_path << m_file->errorString();
            m_errorString = m_file->errorString();
            m_failed = true;
            return false;
        }
    }
    m_memory = std::make_unique<ZipMemoryStream>();
    zlib_filefunc64_def l_Functions = memoryFunctions(m_memory.get());
    m_zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &l_Functions);
    if (!m_zip) {
        WRITE_LOG(1, QStringLiteral("ZipIO: cannot start an archive for %1").arg(m_path));
        m_failed = true;
        return false;
    }
    return true;
}

void ZipIO::ZipInfo(zip_fileinfo& p_Info, const QDateTime& p_Time)
{
    const QDateTime l_Local = p_Time.toLocalTime();
    p_Info.tmz_date.tm_sec = uInt(l_Local.time().second());
    p_Info.tmz_date.tm_min = uInt(l_Local.time().minute());
    p_Info.tmz_date.tm_hour = uInt(l_Local.time().hour());
    p_Info.tmz_date.tm_mday = uInt(l_Local.date().day());
    // minizip counts months from 0, so March is 2, while QDate counts from 1.
    p_Info.tmz_date.tm_mon = uInt(l_Local.date().month() - 1);
    p_Info.tmz_date.tm_year = uInt(l_Local.date().year());
    // Zero makes minizip take the time from tmz_date.
    p_Info.dosDate = 0;
    p_Info.internal_fa = 0;
    p_Info.external_fa = 0;
}

bool ZipIO::addEntry(const QString& p_Name, const QDateTime& p_Time)
{
    // minizip's handle takes one call at a time, so the last piece of the entry before must be
    // done before a new one is opened. The name's cost is counted before the entry is started.
    if (!m_zip || !awaitDeflate())
        return false;
    zip_fileinfo l_Info;
    ZipInfo(l_Info, p_Time);
    const QByteArray l_Name = p_Name.toUtf8();
    if (!countCost(entryCost(l_Name.size(), 0)))
        return false;
    // General purpose flag bit 11: the name is UTF-8.
    const uLong l_Flags = isAscii(l_Name) ? 0 : (1 << 11);
    if (zipOpenNewFileInZip4_64(m_zip, l_Name.constData(), &l_Info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, l_Flags, 0)
        != ZIP_OK) {
        WRITE_LOG(1, QStringLiteral("ZipIO: cannot add entry \"%1\"").arg(p_Name));
        m_failed = true;
        return false;
    }
    return true;
}

bool ZipIO::WriteData(const QByteArray& p_Data, const QString& p_Name, bool)
{
    // The whole size is counted before the first piece is deflated, so data too large for the
    // limit costs no work.
    if (!BeginData(p_Name) || !countCost(p_Data.size()))
        return false;
    // Data at hand has nothing to overlap with: deflated here, in the pieces AppendData makes.
    bool l_Ok = true;
    for (int l_Offset = 0; l_Ok && l_Offset < p_Data.size(); l_Offset += ChunkBytes)
        l_Ok = deflatePiece(p_Data.constData() + l_Offset, qMin(ChunkBytes, p_Data.size() - l_Offset));
    // EndData() stands first so that the entry is closed even after a piece has failed.
    return EndData() && l_Ok;
}

bool ZipIO::BeginData(const QString& p_Name)
{
    m_entryName = p_Name;
    m_pending.clear();
    // Reserved, the buffers keep their memory when emptied and swapped.
    m_pending.reserve(ChunkBytes);
    return addEntry(p_Name, QDateTime::currentDateTime());
}

bool ZipIO::AppendData(const char* p_Data, int p_Size)
{
    // Counted before a byte is buffered. Once the limit is passed, m_failed is set and later calls
    // give up here.
    if (!m_zip || m_failed || !countCost(p_Size))
        return false;
    // Deflated in whole pieces of ChunkBytes however the data arrives, so that the compressed
    // bytes never depend on how the caller cut the data.
    while (p_Size > 0) {
        const int l_Count = qMin(ChunkBytes - m_pending.size(), p_Size);
        m_pending.append(p_Data, l_Count);
        p_Data += l_Count;
        p_Size -= l_Count;
        // Of 150000 bytes, two pieces of 65536 are handed to the worker and 18928 stay pending for
        // the next call or for EndData().
        if (m_pending.size() == ChunkBytes && !handOverPending())
            return false;
    }
    return true;
}

bool ZipIO::EndData()
{
    if (!m_zip)
        return false;
    // The order keeps the data in sequence: first the piece on the worker, then the rest shorter
    // than ChunkBytes, deflated on this thread, and only then the closing of the entry.
    bool l_Ok = awaitDeflate() && (m_pending.isEmpty() || deflatePiece(m_pending.constData(), m_pending.size()));
    m_pending.clear();
    // The closing call stands on the left of the condition, so it is made whether or not the data
    // was written.
    l_Ok = zipCloseFileInZip(m_zip) == ZIP_OK && l_Ok;
    if (!l_Ok && !m_failed)
        failEntry();
    return l_Ok;
}

void ZipIO::failEntry()
{
    WRITE_LOG(1, QStringLiteral("ZipIO: cannot write entry \"%1\"").arg(m_entryName));
    m_failed = true;
}

bool ZipIO::countCost(qint64 p_Bytes)
{
    // Adds up over all entries of the save: names and records come from addEntry(), data from the
    // functions that take it. Reaching the limit exactly is still allowed.
    m_entryCost += p_Bytes;
    if (m_entryCost <= archiveLimit())
        return true;
    WRITE_LOG(1, QStringLiteral("ZipIO: entry \"%1\" makes the entries cost more than %2 bytes to read")
                     .arg(m_entryName, QString::number(archiveLimit())));
    failTooLarge();
    return false;
}

void ZipIO::failTooLarge()
{
    m_failed = true;
    // Four significant digits keep fractions readable: a limit of 1572864 bytes is shown as 1.5.
    m_errorString = tr("项目太大，保存后的文件将超过本程序能打开的 %1 MiB")
                        .arg(QString::number(double(archiveLimit()) / (1024 * 1024), 'g', 4));
}

bool ZipIO::handOverPending()
{
    // m_handed may be touched only after this wait, as the worker reads its bytes until then. So
    // at most one piece is under way while the caller fills the next.
    if (!awaitDeflate())
        return false;
    m_handed.reserve(ChunkBytes);
    // The full buffer goes to the worker without a copy, and m_pending gets the old one, emptied
    // by resize(0), which keeps its memory.
    m_handed.swap(m_pending);
    m_pending.resize(0);
    const zipFile l_Zip = m_zip;
    // Pointer and size are taken here, so the worker never touches the members. The bytes stay in
    // place until the next awaitDeflate().
    const char* l_Data = m_handed.constData();
    const unsigned l_Size = unsigned(m_handed.size());
    m_deflating = QtConcurrent::run(&deflatePool(), [l_Zip, l_Data, l_Size] {
        return zipWriteInFileInZip(l_Zip, l_Data, l_Size) == ZIP_OK;
    });
    m_deflateRunning = true;
    return true;
}

// Waits for the piece on the worker thread; false once any step of writing has failed.
bool ZipIO::awaitDeflate()
{
    if (m_deflateRunning) {
        // Cleared first, so that each piece's result is asked for once. result() blocks until the
        // worker is done; an entry already marked as failed is not logged again.
        m_deflateRunning = false;
        if (!m_deflating.result() && !m_failed)
            failEntry();
    }
    return !m_failed;
}

bool ZipIO::deflatePiece(const char* p_Data, int p_Size)
{
    if (zipWriteInFileInZip(m_zip, p_Data, unsigned(p_Size)) == ZIP_OK)
        return true;
    failEntry();
    return false;
}

bool ZipIO::WriteFile(const QString& p_FilePath, const QString& p_Name, bool)
{
    if (!m_zip || m_failed)
        return false;
    QFile l_Source(p_FilePath);
    if (!l_Source.open(QIODevice::ReadOnly)) {
        WRITE_LOG(1, QStringLiteral("ZipIO: cannot read %1: %2").arg(p_FilePath, l_Source.errorString()));
        // Returns without setting m_failed: no entry has been started yet, so the archive can go
        // on without this source.
        return false;
    }
    m_entryName = p_Name;
    if (!addEntry(p_Name, QFileInfo(l_Source).lastModified()))
        return false;
    bool l_Ok = true;
    QByteArray l_Chunk(16384, '\0');
    while (l_Ok) {
        const qint64 l_Count = l_Source.read(l_Chunk.data(), l_Chunk.size());
        if (l_Count == 0)
            break;
        // A negative count is a read error and ends the loop here, before it could be turned into
        // a huge unsigned size. Zero, the end of the source, has left the loop above.
        l_Ok = l_Count > 0 && countCost(l_Count)
            && zipWriteInFileInZip(m_zip, l_Chunk.constData(), unsigned(l_Count)) == ZIP_OK;
    }
    l_Ok = zipCloseFileInZip(m_zip) == ZIP_OK && l_Ok;
    if (!l_Ok) {
        WRITE_LOG(1, QStringLiteral("ZipIO: cannot add %1 as \"%2\"").arg(p_FilePath, p_Name));
        m_failed = true;
    }
    return l_Ok;
}

bool ZipIO::Close()
{
    // Has to come before zipClose, which writes the directory through the same handle. Its answer
    // is not needed, since a failure is kept in m_failed.
    awaitDeflate();
    if (m_zip) {
        if (zipClose(m_zip, nullptr) != ZIP_OK)
            m_failed = true;
        m_zip = nullptr;
    }
    if (m_memory && m_memory->failed)
        m_failed = true;
    // Counting the cost does not cover the archive's own size, so the finished bytes are measured
    // too; read() would refuse a larger file.
    if (!m_failed && m_memory && m_memory->bytes.size() > archiveLimit()) {
        WRITE_LOG(1, QStringLiteral("ZipIO: the archive takes %1 bytes, beyond %2")
                         .arg(m_memory->bytes.size())
                         .arg(archiveLimit()));
        failTooLarge();
    }
    // These describe the outcome of this call only, so they are emptied before the destination is
    // dealt with.
    m_declined = false;
    m_notice.clear();
    m_kept.clear();
    m_writtenRights = FileRights();
    if (m_file) {
        if (!m_failed && m_memory) {
            const QByteArray& l_Archive = m_memory->bytes;
            // The check comes after every byte is on the disk, so that nothing but the rename
            // stands between what it saw and the replacement.
            if (!m_file->write(l_Archive) || !m_file->sync()) {
                failSave();
            } else {
                reachStep(FileStep::ArchiveWritten, m_path);
                FileIdentity l_Checked;
                if (!replaceAllowed(l_Archive, l_Checked)) {
                    // The new bytes are given up and the destination stays. m_declined tells a
                    // refusal by the check from a look that failed.
                    m_file->discard();
                    m_failed = true;
                    // Declined, it may still have kept another program's file that stood in its way.
                    m_notice = m_file->notice();
                } else if (!m_file->commit(l_Checked)) {
                    failSave();
                } else {
                    m_notice = m_file->notice();
                    m_writtenRights = m_file->writtenRights();
                    reachStep(FileStep::Replaced, m_path);
                }
                m_kept = m_file->keptFile();
            }
        } else if (m_failed) {
            WRITE_LOG(1, QStringLiteral("ZipIO: %1 left as it was").arg(m_path));
        }
        // Both go only when there is a destination: the notices and rights have been copied out by
        // now. Without one m_memory stays for archiveData().
        m_file.reset();
        m_memory.reset();
    }
    return !m_failed;
}

bool ZipIO::replaceAllowed(const QByteArray& p_Archive, FileIdentity& p_Checked)
{
    // What stands at the name is looked at where the save will replace it: in the folder it
    // reached. A look that fails is told as the error it is.
    const auto l_LookedAt = [this](const FileIdentity& p_Present) {
        if (p_Present.readError() == 0)
            return true;
        m_errorString = m_file->errorText(p_Present.readError());
        WRITE_LOG(1, QStringLiteral("ZipIO: %1 left as it was: %2").arg(m_path, m_errorString));
        return false;
    };
    if (!m_replaceCheck) {
        // Without a check to ask, one look is enough, and what it saw is handed on to the commit.
        p_Checked = m_file->present();
        if (!l_LookedAt(p_Checked))
            return false;
        reachStep(FileStep::Checked, m_path);
        return true;
    }
    for (int l_Round = 0; l_Round < MaxReplaceChecks; ++l_Round) {
        // The check reads the file and may ask the user meanwhile: another program may rename a
        // new file over the path or write into it while it does. Unless the name still leads to
        // the file as it was before the check began, the check looks again.
        const FileIdentity l_Before = m_file->present();
        if (!l_LookedAt(l_Before))
            return false;
        if (!m_replaceCheck(p_Archive, m_file->written())) {
            m_declined = true;
            WRITE_LOG(1, QStringLiteral("ZipIO: %1 left as it was, as asked").arg(m_path));
            return false;
        }
        const FileIdentity l_After = m_file->present();
        if (!l_LookedAt(l_After))
            return false;
        if (l_After == l_Before) {
            // Both looks agree, so the check judged the file that p_Checked describes. When they
            // differ, the answer just given is dropped and the next round asks again, up to
            // MaxReplaceChecks times.
            p_Checked = l_Before;
            reachStep(FileStep::Checked, m_path);
            return true;
        }
        WRITE_LOG(1, QStringLiteral("ZipIO: %1 changed while it was checked; checking it again").arg(m_path));
    }
    m_errorString = tr("文件一直在被其他程序修改");
    WRITE_LOG(1, QStringLiteral("ZipIO: %1 left as it was: it changed at each of %2 checks")
                     .arg(m_path, QString::number(MaxReplaceChecks)));
    return false;
}

void ZipIO::failSave()
{
    // The text is copied now because Close() destroys m_file before it returns.
    m_errorString = m_file->errorString();
    WRITE_LOG(1, QStringLiteral("ZipIO: cannot save %1: %2").arg(m_path, m_errorString));
    m_failed = true;
}

QByteArray ZipIO::archiveData() const
{
    // Empty while the archive is still open, after a failure, and after a save to a path, whose
    // memory Close() has released.
    if (m_zip || m_failed || !m_memory)
        return QByteArray();
    return m_memory->bytes;
}

bool ZipIO::read(const QString& p_Path, QList<FileEntry>& p_Entries, ReadFailure* p_pFailure,
                 FileFingerprint* p_pRead)
{
    QFile l_File(p_Path);
    QString l_Why;
    const auto l_Fail = [&](ReadFailure::Kind p_Kind, const QString& p_Log) {
        WRITE_LOG(1, QStringLiteral("ZipIO: %1").arg(p_Log));
        if (p_pFailure) {
            p_pFailure->kind = p_Kind;
            // The system's own words go along only when reading failed; for the other kinds the
            // kind itself says it all, and l_Why reaches just the log.
            p_pFailure->systemWords = p_Kind == ReadFailure::CannotRead ? l_Why : QString();
        }
        return false;
    };
    if (p_pFailure)
        *p_pFailure = ReadFailure();
    switch (RegularFile::open(l_File, QIODevice::ReadOnly, &l_Why)) {
    case RegularFile::Result::Opened: break;
    case RegularFile::Result::NotRegular:
        return l_Fail(ReadFailure::NotAFile, QStringLiteral("%1: %2").arg(p_Path, l_Why));
    case RegularFile::Result::NotOwn: // of data folders' files only
    case RegularFile::Result::Failed:
        return l_Fail(ReadFailure::CannotRead, QStringLiteral("cannot open %1: %2").arg(p_Path, l_Why));
    }
    const QString l_TooLarge = QStringLiteral("%1 is larger than %2 bytes").arg(p_Path, QString::number(archiveLimit()));
    QByteArray l_Archive;
    // A sequential source has no size to ask for, so only the loop below can stop it. For others
    // the size is checked before any memory is reserved.
    if (!l_File.isSequential()) {
        if (l_File.size() > archiveLimit())
            return l_Fail(ReadFailure::TooLarge, l_TooLarge);
        l_Archive.reserve(int(l_File.size()));
    }
    while (!l_File.atEnd()) {
        const QByteArray l_Chunk = l_File.read(ChunkBytes);
        if (l_Chunk.isEmpty())
            break;
        l_Archive += l_Chunk;
        // Checked again on the way, since a file can grow after its size was asked for. At most
        // one chunk beyond the limit is held.
        if (l_Archive.size() > archiveLimit())
            return l_Fail(ReadFailure::TooLarge, l_TooLarge);
    }
    // An empty chunk ends the loop for an error as well as for the end, so the two are told apart
    // here; otherwise a broken read would pass for a short archive.
    if (l_File.error() != QFileDevice::NoError) {
        l_Why = l_File.errorString();
        return l_Fail(ReadFailure::CannotRead, QStringLiteral("cannot read %1: %2").arg(p_Path, l_Why));
    }
    reachStep(FileStep::Read, p_Path);
    // Taken of the bytes read, a rewrite of the file during or after the read cannot pass for them.
    // A built-in resource is no file on the disk: neither which file nor its rights are known.
    if (p_pRead && l_File.handle() >= 0)
        *p_pRead = FileFingerprint::ofBytes(l_Archive, FileIdentity::ofHandle(l_File.handle()), FileRights::of(l_File.handle()));
    else if (p_pRead)
        *p_pRead = FileFingerprint::ofBytes(l_Archive, FileIdentity());
    // Comes after the fingerprint, so the caller gets one for an empty file too.
    if (l_Archive.isEmpty())
        return l_Fail(ReadFailure::EmptyFile, QStringLiteral("%1 is empty").arg(p_Path));
    return readArchive(l_Archive, p_Entries, p_pFailure);
}

bool ZipIO::readArchive(const QByteArray& p_Archive, QList<FileEntry>& p_Entries, ReadFailure* p_pFailure)
{
    // Returns false so that it can stand in a return statement. On success p_pFailure is left
    // alone; read() has reset it before it calls here.
    const auto l_Fail = [p_pFailure](ReadFailure::Kind p_Kind) {
        if (p_pFailure)
            *p_pFailure = {p_Kind, QString()};
        return false;
    };
    if (p_Archive.size() > archiveLimit()) {
        WRITE_LOG(1, QStringLiteral("ZipIO: archive larger than %1 bytes").arg(archiveLimit()));
        return l_Fail(ReadFailure::TooLarge);
    }
    if (p_Archive.isEmpty()) {
        WRITE_LOG(1, QStringLiteral("ZipIO: no bytes"));
        return l_Fail(ReadFailure::EmptyFile);
    }
    ZipMemoryStream l_Stream;
    // Shares the bytes with p_Archive and makes no copy, since reading through readMemory() never
    // changes them.
    l_Stream.bytes = p_Archive;
    zlib_filefunc64_def l_Functions = memoryFunctions(&l_Stream);
    unzFile l_Zip = unzOpen2_64("memory", &l_Functions);
    if (!l_Zip) {
        // An archive cut short loses its directory, at the end, but still starts as one.
        if (p_Archive.startsWith("PK\x03\x04")) {
            WRITE_LOG(1, QStringLiteral("ZipIO: a zip archive without a readable directory"));
            return l_Fail(ReadFailure::Damaged);
        }
        WRITE_LOG(1, QStringLiteral("ZipIO: not a zip archive"));
        return l_Fail(ReadFailure::NotAnArchive);
    }
    const ReadFailure::Kind l_Failure = readEntries(l_Zip, p_Entries);
    // Closed before l_Stream goes out of scope, after a failure as well.
    unzClose(l_Zip);
    return l_Failure == ReadFailure::None || l_Fail(l_Failure);
}
