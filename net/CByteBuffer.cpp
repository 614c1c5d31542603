/*
 * Holds one frame of bytes and reads and writes big-endian numbers, text and raw bytes in it.
 * Calls with an index leave the cursor alone; those without one work at the cursor, which starts
 * at HeaderSize, and move it on. Each access is checked by fits(): one that falls outside the
 * frame changes no byte of it, yields zeros or empty text, logs a warning and clears m_ok. Since
 * zero can also be real data, m_ok is what tells the two apart.
 */
#include "net/CByteBuffer.h"

#include "core/LogCategories.h"

#include <QtEndian>

#include <cstring>
#include <utility>

namespace Net {

CByteBuffer::CByteBuffer(int size)
    : cursor(HeaderSize)
    , bytes(qMax(size, 0), '\0')
{
}

// Takes the bytes over and leaves the source array empty; the array object itself stays the
// caller's. A null source gives an empty frame.
CByteBuffer::CByteBuffer(QByteArray* source)
    : cursor(HeaderSize)
{
    if (source)
        bytes = std::exchange(*source, QByteArray());
}

CByteBuffer::~CByteBuffer() = default;

// The caller owns the returned buffer. The length counts the whole frame and must be at least 11,
// as the last header write covers bytes 7 to 10, and at most 65539, for length - 4 to fit its 16
// bits. Bytes 5 and 6 keep the zeros of the constructor.
CByteBuffer* CByteBuffer::allocate(unsigned char type, int length)
{
    auto* buffer = new CByteBuffer(length);
    buffer->putInt8(0, 0xAA);
    buffer->putInt8(1, 0x55);
    buffer->putInt16(2, static_cast<unsigned short>(length - 4));
    buffer->putInt8(4, type);
    buffer->putInt32(7, 0);
    return buffer;
}

CByteBuffer* CByteBuffer::allocateWithDataByte(unsigned char type, int payloadLength)
{
    return allocate(type, payloadLength + HeaderSize + 1);
}

// Adds up the bytes modulo 256, up to but without the frame's last one: a frame allocated with
// length 12 holds 8 in its size field, so bytes 0 to 10 are summed and byte 11 is left out. A size
// field that claims more than is there is cut to the bytes present, and an empty frame gives 0.
unsigned char CByteBuffer::ComputeChecksum() const
{
    const int last = qMin(int(getInt16(2)) + 2, bytes.size() - 1);
    unsigned char sum = 0;
    for (int i = 0; i <= last; ++i)
        sum += static_cast<unsigned char>(bytes.at(i));
    return sum;
}

void CByteBuffer::print() const
{
    qCDebug(lcLink) << bytes;
}

bool CByteBuffer::fits(int index, int width) const
{
    // Subtracting the width keeps a huge index from overflowing a sum. In a frame of 12 bytes, 4
    // bytes fit at index 8 but not at 9.
    if (index >= 0 && width >= 0 && index <= bytes.size() - width)
        return true;
    m_ok = false;
    qCWarning(lcLink) << "CByteBuffer: access of" << width << "bytes at" << index << "outside a frame of"
                      << bytes.size() << "bytes";
    return false;
}

template <typename T> void CByteBuffer::putAt(int index, T value)
{
    // The highest byte goes first, whatever the machine's own order: the 16-bit value 0x1234 at
    // index 2 puts 0x12 in byte 2 and 0x34 in byte 3.
    if (fits(index, sizeof(T)))
        qToBigEndian(value, bytes.data() + index);
}

template <typename T> T CByteBuffer::getAt(int index) const
{
    return fits(index, sizeof(T)) ? qFromBigEndian<T>(bytes.constData() + index) : T(0);
}

namespace {
template <typename Bits, typename Real> Bits bitsOf(Real value)
{
    static_assert(sizeof(Bits) == sizeof(Real), "same width");
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Bits is deduced from the argument, so callers cast to quint32 or quint64 to make its width match
// that of Real.
template <typename Real, typename Bits> Real realOf(Bits bits)
{
    Real value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

// The cursor moves even when the access is refused, so later fields keep their places and an
// overrun is not hidden by a shorter field that would still have fitted.
void CByteBuffer::putInt8(unsigned char value) { putAt<quint8>(cursor, value); cursor += 1; }
void CByteBuffer::putInt8(int index, unsigned char value) { putAt<quint8>(index, value); }
unsigned char CByteBuffer::getInt8() { cursor += 1; return getAt<quint8>(cursor - 1); }
unsigned char CByteBuffer::getInt8(int index) const { return getAt<quint8>(index); }

void CByteBuffer::putInt16(unsigned short value) { putAt<quint16>(cursor, value); cursor += 2; }
void CByteBuffer::putInt16(int index, unsigned short value) { putAt<quint16>(index, value); }
unsigned short CByteBuffer::getInt16() { cursor += 2; return getAt<quint16>(cursor - 2); }
unsigned short CByteBuffer::getInt16(int index) const { return getAt<quint16>(index); }

void CByteBuffer::putInt32(unsigned int value) { putAt<quint32>(cursor, value); cursor += 4; }
void CByteBuffer::putInt32(int index, unsigned int value) { putAt<quint32>(index, value); }
unsigned int CByteBuffer::getInt32() { cursor += 4; return getAt<quint32>(cursor - 4); }
unsigned int CByteBuffer::getInt32(int index) const { return getAt<quint32>(index); }

void CByteBuffer::putInt64(unsigned long long value) { putAt<quint64>(cursor, value); cursor += 8; }
void CByteBuffer::putInt64(int index, unsigned long long value) { putAt<quint64>(index, value); }
unsigned long long CByteBuffer::getInt64() { cursor += 8; return getAt<quint64>(cursor - 8); }
unsigned long long CByteBuffer::getInt64(int index) const { return getAt<quint64>(index); }

void CByteBuffer::putFloat(float value) { putInt32(bitsOf<quint32>(value)); }
void CByteBuffer::putFloat(int index, float value) { putInt32(index, bitsOf<quint32>(value)); }
float CByteBuffer::getFloat() { return realOf<float>(quint32(getInt32())); }
float CByteBuffer::getFloat(int index) const { return realOf<float>(quint32(getInt32(index))); }

void CByteBuffer::putDouble(double value) { putInt64(bitsOf<quint64>(value)); }
void CByteBuffer::putDouble(int index, double value) { putInt64(index, bitsOf<quint64>(value)); }
double CByteBuffer::getDouble() { return realOf<double>(quint64(getInt64())); }
double CByteBuffer::getDouble(int index) const { return realOf<double>(quint64(getInt64(index))); }

// Writes neither a length nor an end mark, so the reader must know the length to pass to
// getString().
void CByteBuffer::putString(const std::string& text)
{
    put(reinterpret_cast<const signed char*>(text.data()), 0, int(text.size()));
}

// A length of zero or less gives empty text and leaves the cursor where it is; text that runs past
// the end also comes back empty, never in part, but the cursor still moves by the length.
std::string CByteBuffer::getString(int length)
{
    const int at = cursor;
    cursor += qMax(length, 0);
    if (length <= 0 || !fits(at, length))
        return std::string();
    return std::string(bytes.constData() + at, size_t(length));
}

void CByteBuffer::put(const signed char* src, int n)
{
    put(src, 0, n);
}

void CByteBuffer::get(signed char* dst, int n)
{
    get(dst, 0, n);
}

// The offset first applies to src, not to the frame. A null src skips n bytes, leaving them as
// they were and m_ok untouched.
void CByteBuffer::put(const signed char* src, int first, int n)
{
    if (n <= 0)
        return;
    if (src && fits(cursor, n))
        std::memcpy(bytes.data() + cursor, src + first, size_t(n));
    cursor += n;
}

// Unlike put(), a null pointer here leaves the cursor unmoved. When the bytes do not fit, the
// destination is filled with zeros, so the caller never reads uninitialised memory.
void CByteBuffer::get(signed char* dst, int first, int n)
{
    if (n <= 0 || !dst)
        return;
    if (fits(cursor, n))
        std::memcpy(dst + first, bytes.constData() + cursor, size_t(n));
    else
        std::memset(dst + first, 0, size_t(n));
    cursor += n;
}

} // namespace Net
