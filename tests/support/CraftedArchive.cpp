/*
 * Builds a zip archive in memory, field by field in little-endian order, so that few bytes can
 * declare a great many entries. The local entry comes first, then a central directory whose
 * records all give offset 0, then the end records. The order and width of the put calls are the
 * file format itself, so a field added, dropped or given another type shifts everything behind it.
 */
#include "CraftedArchive.h"

#include <QtEndian>

namespace QuorinTest {

namespace {

// The width written is that of T, which is why callers name the type: a bare literal would go out
// as a four-byte int.
template <typename T>
void put(QByteArray& p_Bytes, T p_Value)
{
    char l_Raw[sizeof(T)];
    qToLittleEndian(p_Value, l_Raw);
    p_Bytes.append(l_Raw, int(sizeof(T)));
}

// A short number is padded with 'n' and a long one keeps its last digits: at 4 bytes, 7 gives
// "7nnn" and 12345 gives "2345".
QByteArray recordName(qint64 p_Index, int p_Bytes)
{
    // Of the length asked for, as the reader wants every name as long as the local entry's.
    const QByteArray l_Number = QByteArray::number(p_Index);
    return l_Number.size() >= p_Bytes ? l_Number.right(p_Bytes) : l_Number + QByteArray(p_Bytes - l_Number.size(), 'n');
}

} // namespace

QByteArray sharedEntryArchive(qint64 p_Records, int p_NameBytes)
{
    // The local entry's name has the records' length, as the reader checks.
    const QByteArray l_LocalName = recordName(0, p_NameBytes);
    QByteArray l_Archive;
    put<quint32>(l_Archive, 0x04034b50);
    put<quint16>(l_Archive, 20); // version needed
    put<quint16>(l_Archive, 0);  // flags
    put<quint16>(l_Archive, 0);  // stored
    put<quint16>(l_Archive, 0);  // time
    put<quint16>(l_Archive, 0x21); // date: 1980-01-01
    put<quint32>(l_Archive, 0);  // CRC of no bytes
    // The compressed and the uncompressed size, both zero as the entry holds nothing.
    put<quint32>(l_Archive, 0);
    put<quint32>(l_Archive, 0);
    put<quint16>(l_Archive, quint16(l_LocalName.size()));
    put<quint16>(l_Archive, 0);
    l_Archive += l_LocalName;

    // The local header takes 30 bytes, so with 8-byte names the directory begins at 38.
    const qint64 l_DirectoryAt = l_Archive.size();
    // The end records take at most 56 + 20 + 22 = 98 bytes, which the 120 cover.
    l_Archive.reserve(int(l_DirectoryAt + p_Records * (46 + p_NameBytes + 10) + 120));
    for (qint64 i = 0; i < p_Records; ++i) {
        const QByteArray l_Name = recordName(i, p_NameBytes);
        put<quint32>(l_Archive, 0x02014b50);
        put<quint16>(l_Archive, 20); // made by
        put<quint16>(l_Archive, 20); // needed
        put<quint16>(l_Archive, 0);
        put<quint16>(l_Archive, 0);
        put<quint16>(l_Archive, 0);
        put<quint16>(l_Archive, 0x21);
        put<quint32>(l_Archive, 0);
        put<quint32>(l_Archive, 0);
        put<quint32>(l_Archive, 0);
        put<quint16>(l_Archive, quint16(l_Name.size()));
        put<quint16>(l_Archive, 0); // extra
        put<quint16>(l_Archive, 0); // comment
        put<quint16>(l_Archive, 0); // disk
        put<quint16>(l_Archive, 0); // internal attributes
        put<quint32>(l_Archive, 0); // external attributes
        put<quint32>(l_Archive, 0); // the shared local entry
        l_Archive += l_Name;
    }
    const qint64 l_DirectoryBytes = l_Archive.size() - l_DirectoryAt;
    // The plain end record counts in 16 bits, where 65,536 records would wrap to 0.
    const bool l_Zip64 = p_Records > 0xFFFF;
    if (l_Zip64) {
        // Taken before the signature goes in, as the locator has to give the record's first byte.
        const qint64 l_EndAt = l_Archive.size();
        put<quint32>(l_Archive, 0x06064b50);
        // The record's size without its signature and this field: 56 - 12 = 44.
        put<quint64>(l_Archive, 44);
        put<quint16>(l_Archive, 45);
        put<quint16>(l_Archive, 45);
        put<quint32>(l_Archive, 0);
        put<quint32>(l_Archive, 0);
        put<quint64>(l_Archive, quint64(p_Records));
        put<quint64>(l_Archive, quint64(p_Records));
        put<quint64>(l_Archive, quint64(l_DirectoryBytes));
        put<quint64>(l_Archive, quint64(l_DirectoryAt));
        put<quint32>(l_Archive, 0x07064b50);
        put<quint32>(l_Archive, 0);
        put<quint64>(l_Archive, quint64(l_EndAt));
        put<quint32>(l_Archive, 1);
    }
    put<quint32>(l_Archive, 0x06054b50);
    put<quint16>(l_Archive, 0);
    put<quint16>(l_Archive, 0);
    // All ones send a reader to the ZIP64 record for the real value. The count stands twice, for
    // this disk and for the whole archive.
    put<quint16>(l_Archive, l_Zip64 ? 0xFFFF : quint16(p_Records));
    put<quint16>(l_Archive, l_Zip64 ? 0xFFFF : quint16(p_Records));
    put<quint32>(l_Archive, l_Zip64 ? 0xFFFFFFFF : quint32(l_DirectoryBytes));
    put<quint32>(l_Archive, l_Zip64 ? 0xFFFFFFFF : quint32(l_DirectoryAt));
    put<quint16>(l_Archive, 0);
    return l_Archive;
}

} // namespace QuorinTest
