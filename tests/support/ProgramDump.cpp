/*
 * Turns a binary program file into text lines and checks its 40-byte records on the way.
 * programRecords() cuts the file up and recordLine() picks a layout from the two kind letters and
 * the opcode. While a layout reads a record it marks the bytes it knows, so that one last check
 * can report non-zero bytes that nobody claimed. Faults are collected and put at the end of the
 * line, so a broken record still shows its contents. programRecord() goes the other way and builds
 * a record.
 */
#include "ProgramDump.h"

#include <QString>
#include <QVector>

#include <cstring>

namespace QuorinTest {

namespace {

constexpr int RecordSize = 40;

class Record
{
public:
    explicit Record(const QByteArray& bytes) : m_bytes(bytes), m_used(RecordSize, false) {}

    int u8(int at) const { return quint8(m_bytes.at(at)); }
    int u16(int at) const { return u8(at) | u8(at + 1) << 8; }
    // Puts four little-endian bytes together by shifts, so the result does not hang on the host's
    // byte order, and copies the bits into a float.
    float f32(int at) const
    {
        const quint32 bits = quint32(u8(at)) | quint32(u8(at + 1)) << 8 | quint32(u8(at + 2)) << 16
            | quint32(u8(at + 3)) << 24;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void use(int from, int to)
    {
        for (int i = from; i < to; ++i)
            m_used[i] = true;
    }
    bool zero(int from, int to) const
    {
        for (int i = from; i < to; ++i) {
            if (m_bytes.at(i) != 0)
                return false;
        }
        return true;
    }
    bool unusedAreZero() const
    {
        for (int i = 0; i < RecordSize; ++i) {
            if (!m_used.at(i) && m_bytes.at(i) != 0)
                return false;
        }
        return true;
    }
    // The text of a field up to its first zero byte; false when bytes follow that zero.
    bool text(int from, int to, QString& text)
    {
        // The whole field counts as used, so stray bytes after the text's end are reported as a
        // text fault and not as unused bytes too.
        use(from, to);
        int end = from;
        while (end < to && m_bytes.at(end) != 0)
            ++end;
        text = QString::fromUtf8(m_bytes.constData() + from, end - from);
        return zero(end, to);
    }

    // A reference, so the array must outlive the record.
    const QByteArray& m_bytes;

private:
    QVector<bool> m_used;
};

QString argument(const Record& record, int position)
{
    // An argument takes five bytes, a signed type and a float: position 2 starts at byte 20, and
    // the four end at byte 30.
    const int at = 10 + 5 * position;
    return QStringLiteral("(%1,%2)")
        .arg(qint8(record.u8(at)))
        .arg(QString::number(double(record.f32(at + 1)), 'g', 7));
}

QString recordLine(const QByteArray& bytes)
{
    Record record(bytes);
    QStringList faults;
    record.use(0, 10);
    record.use(34, 36);
    if (record.u8(0) != 0x55 || record.u8(1) != 0xAA)
        faults << QStringLiteral("start");
    // The sum starts at 1 and leaves out the start bytes, itself, the number and the next number.
    // A header record with only "AP" set gives 1 + 65 + 80 = 146.
    int sum = 1;
    for (int i = 6; i < 34; ++i)
        sum += record.u8(i);
    for (int i = 36; i < 40; ++i)
        sum += record.u8(i);
    if (record.u16(2) != (sum & 0xFFFF))
        faults << QStringLiteral("checksum");
    const int index = record.u16(4);
    if (record.u16(34) != ((index + 1) & 0xFFFF))
        faults << QStringLiteral("next");

    const QByteArray kind = bytes.mid(6, 2);
    const int opcode = record.u16(8);
    QString line;
    if (kind == "AP") {
        line = QStringLiteral("AP");
        if (index != 0 || opcode != 0)
            faults << QStringLiteral("header");
    } else if (kind == "ED") {
        line = QStringLiteral("%1 ED").arg(index);
        if (opcode != 23)
            faults << QStringLiteral("end opcode");
    } else if (kind == "CD" && index == 0 && opcode == 0) {
        QString text;
        if (!record.text(10, 29, text))
            faults << QStringLiteral("text");
        line = QStringLiteral("0 name \"%1\"").arg(text);
    } else if (kind == "CD" && (opcode == 269 || opcode == 197 || (opcode == 253 && record.u8(10) == 0))) {
        // Opcode 253 comes here only with byte 10 zero; otherwise its bytes are read as ordinary
        // arguments further down.
        QString text;
        if (!record.text(11, 30, text))
            faults << QStringLiteral("text");
        line = QStringLiteral("%1 %2 \"%3\"").arg(index).arg(opcode).arg(text);
    } else if (kind == "CD" && (opcode == 273 || opcode == 274 || opcode == 198)) {
        record.use(11, 15);
        record.use(26, 30);
        line = QStringLiteral("%1 %2 motors %3 speeds %4")
                   .arg(index)
                   .arg(opcode)
                   .arg(QString::fromLatin1(bytes.mid(11, 4).toHex().toUpper()))
                   .arg(QString::fromLatin1(bytes.mid(26, 4).toHex().toUpper()));
    } else if (kind == "CD") {
        record.use(10, 32);
        line = QStringLiteral("%1 %2").arg(index).arg(opcode);
        // Looks for the last argument that is not five zero bytes. Zero arguments before it are
        // still printed, to keep positions; with none left, last is -1 and nothing is printed.
        int last = 3;
        while (last >= 0 && record.zero(10 + 5 * last, 15 + 5 * last))
            --last;
        for (int i = 0; i <= last; ++i)
            line += QLatin1Char(' ') + argument(record, i);
        if (record.u16(30) != 0)
            line += QStringLiteral(" =%1").arg(record.u16(30));
    } else {
        line = QStringLiteral("%1 ??").arg(index);
        faults << QStringLiteral("kind");
    }
    // Must come after the layouts, which mark the bytes they use.
    if (!record.unusedAreZero())
        faults << QStringLiteral("unused bytes");
    if (!faults.isEmpty())
        line += QStringLiteral(" !") + faults.join(QLatin1Char(','));
    return line;
}

} // namespace

QStringList programRecords(const QByteArray& file)
{
    QStringList lines;
    for (int at = 0; at + RecordSize <= file.size(); at += RecordSize)
        lines.append(recordLine(file.mid(at, RecordSize)));
    if (file.size() % RecordSize != 0)
        lines.append(QStringLiteral("!size"));
    return lines;
}

// The checksum is not worked out: it has to be in the head. The head must not exceed 40 bytes, and
// the next number overwrites bytes 34 and 35, low byte first: 300 gives 2C 01.
QByteArray programRecord(const char* headHex, int nextIndex)
{
    QByteArray record = QByteArray::fromHex(headHex);
    record.append(QByteArray(RecordSize - record.size(), '\0'));
    record[34] = char(nextIndex & 0xFF);
    record[35] = char(nextIndex >> 8);
    return record;
}

} // namespace QuorinTest
