#pragma once

#include "net/CByteBuffer.h"
#include "net/FrameCutter.h"

#include <QByteArray>
#include <QList>

namespace Net {

// Cuts robot frames out of the bytes of one TCP connection by their length field: a frame may
// come in several reads and one read may hold several frames. Bytes that do not start a frame
// (0xAA 0x55 with a length that a frame can have) are skipped. TCP spoils no bytes, so a frame's
// sum byte is not checked; but a robot that declares a wrong length does not stall the
// connection: the header gives way to the next good frame (the rule is told at FrameCutter). One
// per socket.
class TcpFrameReassembler
{
public:
    // Header, no payload, checksum byte.
    static constexpr int SmallestFrame = FrameCutter::SmallestFrame;

    TcpFrameReassembler();

    // Adds the bytes of one read; the whole frames they complete, in order.
    QList<QByteArray> feed(const QByteArray& bytes) { return m_cutter.feed(bytes); }
    // Forgets a partial frame (the connection was closed or opened anew).
    void clear() { m_cutter.clear(); }

    int bufferedBytes() const { return m_cutter.pending().size(); }
    // Bytes skipped since the last call.
    int takeSkippedBytes() { return m_cutter.takeSkippedBytes(); }
    // Frame headers given up since the last call (FrameCutter::takeRejectedHeaders).
    int takeRejectedHeaders() { return m_cutter.takeRejectedHeaders(); }

private:
    FrameCutter m_cutter;
};

} // namespace Net
