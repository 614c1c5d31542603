#pragma once

#include <QByteArray>

#include <string>

namespace Net {

// A robot frame with a cursor: builders write device commands through it, readers take replies
// apart with it. Values are big-endian. Every access checks the frame's bounds: one that falls
// outside reads as zero, writes nothing, is logged and clears ok() for good.
class CByteBuffer
{
public:
    // The 11 header bytes come before the payload, where cursor-based access starts.
    static constexpr int HeaderSize = 11;
    // 16-bit length field = frame length - 4; header and checksum byte take 12 of the frame.
    static constexpr int MaxFrameSize = 0xFFFF + 4;
    static constexpr int MaxPayloadSize = MaxFrameSize - HeaderSize - 1;

    explicit CByteBuffer(int size);
    // Takes the bytes over; *source is left empty.
    explicit CByteBuffer(QByteArray* source);
    ~CByteBuffer();
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    // A new frame of length bytes with the start bytes, the type byte and the length field
    // written; the caller owns it.
    static CByteBuffer* allocate(unsigned char type, int length);
    static CByteBuffer* allocateWithDataByte(unsigned char type, int payloadLength);

    // Sum of the bytes before the checksum byte, as the length field places it; stores nothing.
    unsigned char ComputeChecksum() const;
    void print() const;

    // False once any access fell outside the frame.
    bool ok() const { return m_ok; }

    void putInt8(unsigned char value);
    void putInt8(int index, unsigned char value);
    unsigned char getInt8();
    unsigned char getInt8(int index) const;

    void putInt16(unsigned short value);
    void putInt16(int index, unsigned short value);
    unsigned short getInt16();
    unsigned short getInt16(int index) const;

    void putInt32(unsigned int value);
    void putInt32(int index, unsigned int value);
    unsigned int getInt32();
    unsigned int getInt32(int index) const;

    void putInt64(unsigned long long value);
    void putInt64(int index, unsigned long long value);
    unsigned long long getInt64();
    unsigned long long getInt64(int index) const;

    void putFloat(float value);
    void putFloat(int index, float value);
    float getFloat();
    float getFloat(int index) const;

    void putDouble(double value);
    void putDouble(int index, double value);
    double getDouble();
    double getDouble(int index) const;

    // Raw bytes at the cursor: no length prefix, no terminator.
    void putString(const std::string& text);
    // The next length bytes; empty when they are not all in the frame.
    std::string getString(int length);

    void put(const signed char* src, int n);
    void get(signed char* dst, int n);
    // src[first] .. src[first + n - 1], or into dst[first] ..; nothing when n <= 0. A get
    // outside the frame zero-fills dst's range.
    void put(const signed char* src, int first, int n);
    void get(signed char* dst, int first, int n);

    int cursor;
    QByteArray bytes;

private:
    bool fits(int index, int width) const;
    template <typename T> void putAt(int index, T value);
    template <typename T> T getAt(int index) const;

    mutable bool m_ok = true;
};

} // namespace Net
