#pragma once

#include <QByteArray>
#include <QList>

namespace Net {

// Cuts robot frames out of the serial link's byte stream. Bytes are kept until they make a whole
// frame: the reader looks for the start bytes 0xAA 0x55, waits for the length the header declares,
// checks the sum byte and hands the frame out. A header with an impossible length or a frame with
// a wrong sum is no frame start: one byte is skipped and the search goes on, so the stream finds
// its footing again after garbage or a lost byte.
class SerialFrameStream
{
public:
    // Header and sum byte; the length field counts the frame less 4.
    static constexpr int MinFrameSize = 12;
    // Longest frame the robot sends on this link; a longer declared length marks no frame start.
    static constexpr int MaxFrameSize = 10000;

    // Takes the bytes of one read and returns the frames they complete, in stream order. The robot
    // may repeat a frame: one byte-identical to a frame already returned for the same read is left
    // out.
    QList<QByteArray> feed(const QByteArray& bytes);
    // Forgets the bytes kept for a frame not yet whole.
    void clear() { m_buffer.clear(); }
    // Bytes kept for a frame not yet whole (never more than MaxFrameSize).
    const QByteArray& pending() const { return m_buffer; }

    // Whether the frame's last byte is the sum of the bytes before it, modulo 256.
    static bool sumMatches(const QByteArray& frame);

private:
    QByteArray m_buffer;
};

} // namespace Net
