#pragma once

#include <QByteArray>
#include <QList>

namespace Net {

// Cuts robot frames out of the bytes of one TCP connection by their length field: a frame may
// come in several reads and one read may hold several frames. Bytes that do not start a frame
// (0xAA 0x55 with a length that a frame can have) are skipped. One per socket.
class TcpFrameReassembler
{
public:
    // Header, no payload, checksum byte.
    static constexpr int SmallestFrame = 12;

    // Adds the bytes of one read; the whole frames they complete, in order.
    QList<QByteArray> feed(const QByteArray& bytes);
    // Forgets a partial frame (the connection was closed or opened anew).
    void clear();

    int bufferedBytes() const { return m_buffer.size(); }
    // Bytes skipped since the last call.
    int takeSkippedBytes();

private:
    QByteArray m_buffer;
    int m_skipped = 0;
};

} // namespace Net
