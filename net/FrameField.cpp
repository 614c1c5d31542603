/*
 * Builds outgoing frames from a list of typed fields. The field widths are added up first, because
 * the buffer is allocated for an exact payload size; byte fields are shortened if the total is too
 * large, then the fields are written in order and the checksum goes in last.
 */
#include "net/FrameField.h"

#include "core/LogCategories.h"

#include <cstring>
#include <vector>

namespace Net {

// Must agree with what buildFrame writes for each kind, or the payload size and the written bytes
// drift apart.
int FrameField::width() const
{
    switch (kind) {
    case Int8: return 1;
    case Int16: return 2;
    case Int32:
    case Int32LittleEndian: return 4;
    case Bytes: return bytes.size();
    case Zeros: return int(value);
    }
    return 0;
}

FrameField floatLittleEndian(float value)
{
    quint32 bits;
    // Copies the bits instead of converting the number: 1.0 is 3F800000 hex and is sent as 00 00
    // 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return i32le(bits);
}

QByteArray cutUtf8(const QByteArray& text, int limit)
{
    if (text.size() <= limit)
        return text;
    // This is the index of the first byte dropped. For 61 C3 A9 and a limit of 2, that byte is A9,
    // a continuation, so the cut moves back to 1 and only 61 is kept.
    int end = qMax(limit, 0);
    // Step back over continuation bytes (10xxxxxx) so that the cut lands before a lead byte.
    while (end > 0 && (static_cast<quint8>(text.at(end)) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

CByteBuffer* buildFrame(unsigned char type, unsigned char command, unsigned char subCommand,
                        std::initializer_list<FrameField> fields)
{
    std::vector<FrameField> parts(fields);
    int payload = 0;
    for (const FrameField& field : parts)
        payload += field.width();
    // Only byte fields can shrink, and earlier ones are cut first, down to nothing if need be,
    // before a later one is touched.
    for (FrameField& field : parts) {
        if (payload <= CByteBuffer::MaxPayloadSize)
            break;
        if (field.kind != FrameField::Bytes)
            continue;
        const int others = payload - field.width();
        qCWarning(lcLink).nospace() << "frame 0x" << Qt::hex << command << " 0x" << subCommand << Qt::dec
                                    << ": a text of " << field.bytes.size()
                                    << " bytes is cut to fit the 16-bit length field";
        field.bytes = cutUtf8(field.bytes, CByteBuffer::MaxPayloadSize - others);
        // Measured again because the cut may land a few bytes below the limit.
        payload = others + field.width();
    }

    CByteBuffer* frame = CByteBuffer::allocateWithDataByte(type, payload);
    frame->putInt8(5, command);
    frame->putInt8(6, subCommand);
    for (const FrameField& field : parts) {
        switch (field.kind) {
        case FrameField::Int8: frame->putInt8(static_cast<unsigned char>(field.value)); break;
        case FrameField::Int16: frame->putInt16(static_cast<unsigned short>(field.value)); break;
        case FrameField::Int32: frame->putInt32(field.value); break;
        case FrameField::Int32LittleEndian:
            for (int shift = 0; shift < 32; shift += 8)
                frame->putInt8(static_cast<unsigned char>(field.value >> shift));
            break;
        case FrameField::Bytes:
            frame->put(reinterpret_cast<const signed char*>(field.bytes.constData()), field.bytes.size());
            break;
        // Writes nothing and only moves the cursor, leaving these bytes as the allocation set
        // them.
        case FrameField::Zeros: frame->cursor += int(field.value); break;
        }
    }
    // The frame is four bytes longer than its length field says, so the last index is the length
    // plus 3: a length of 8 puts the checksum at 11. It must follow every other write.
    frame->putInt8(frame->getInt16(2) + 3, frame->ComputeChecksum());
    return frame;
}

QByteArray* buildFrameBytes(unsigned char type, unsigned char command, unsigned char subCommand,
                            std::initializer_list<FrameField> fields)
{
    CByteBuffer* frame = buildFrame(type, command, subCommand, fields);
    // The contents are moved out before the buffer object is deleted.
    auto* bytes = new QByteArray(std::move(frame->bytes));
    delete frame;
    return bytes;
}

} // namespace Net
