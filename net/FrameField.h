#pragma once

#include "net/CByteBuffer.h"

#include <QByteArray>

#include <initializer_list>
#include <string>

namespace Net {

// One payload field of a robot frame, as the builders' tables list them.
struct FrameField
{
    enum Kind { Int8, Int16, Int32, Int32LittleEndian, Bytes, Zeros };

    Kind kind;
    quint32 value = 0; // the integer, or the number of zero bytes
    QByteArray bytes;

    int width() const;
};

inline FrameField i8(int value) { return {FrameField::Int8, quint32(value), {}}; }
inline FrameField i16(int value) { return {FrameField::Int16, quint32(value), {}}; }
inline FrameField i32(int value) { return {FrameField::Int32, quint32(value), {}}; }
inline FrameField i32le(quint32 value) { return {FrameField::Int32LittleEndian, value, {}}; }
// The float's bit pattern, least significant byte first.
FrameField floatLittleEndian(float value);
inline FrameField bytesOf(const std::string& text) { return {FrameField::Bytes, 0, QByteArray::fromStdString(text)}; }
inline FrameField bytesOf(const QByteArray& bytes) { return {FrameField::Bytes, 0, bytes}; }
inline FrameField zeros(int count) { return {FrameField::Zeros, quint32(count), {}}; }

// A finished frame (header, fields in order, checksum byte) owned by the caller. A field of
// bytes too long for the 16-bit length field is cut to fit, at a UTF-8 character boundary.
CByteBuffer* buildFrame(unsigned char type, unsigned char command, unsigned char subCommand,
                        std::initializer_list<FrameField> fields);

// The same frame as a bare byte array owned by the caller.
QByteArray* buildFrameBytes(unsigned char type, unsigned char command, unsigned char subCommand,
                            std::initializer_list<FrameField> fields);

// The first bytes of text that fit in limit bytes without splitting a UTF-8 character.
QByteArray cutUtf8(const QByteArray& text, int limit);

} // namespace Net
