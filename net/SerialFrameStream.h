#pragma once

#include "net/FrameCutter.h"

#include <QByteArray>
#include <QList>

namespace Net {

// Cuts robot frames out of the serial link's byte stream. A frame counts only when its sum byte
// matches: line noise spoils bytes. Headers with an impossible length, frames with a wrong sum and
// stray bytes are skipped, so the stream finds its footing again after garbage or a lost byte;
// a spoiled header costs at most its own frame (the rule is told at FrameCutter).
class SerialFrameStream
{
public:
    // Header and sum byte; the length field counts the frame less 4.
    static constexpr int MinFrameSize = FrameCutter::SmallestFrame;
    // Longest frame the robot sends on this link; a longer declared length marks no frame start.
    static constexpr int MaxFrameSize = 10000;

    // Repeats of frames with one of the command words kept are not left out (see feed).
    explicit SerialFrameStream(QList<quint16> keptWords = {});

    // Takes the bytes of one read and returns the frames they complete, in stream order. The robot
    // may repeat a frame: one byte-identical to a frame already returned for the same read is left
    // out, unless its command word is kept.
    QList<QByteArray> feed(const QByteArray& bytes);
    // Forgets the bytes kept for a frame not yet whole.
    void clear() { m_cutter.clear(); }
    // Bytes kept for a frame not yet whole (never more than MaxFrameSize).
    const QByteArray& pending() const { return m_cutter.pending(); }

    // The repeats that the last feed left out, in stream order.
    const QList<QByteArray>& repeats() const { return m_repeats; }
    // Bytes skipped since the last call.
    int takeSkippedBytes() { return m_cutter.takeSkippedBytes(); }
    // Frame headers given up since the last call (FrameCutter::takeRejectedHeaders).
    int takeRejectedHeaders() { return m_cutter.takeRejectedHeaders(); }

    // Whether the frame's last byte is the sum of the bytes before it, modulo 256.
    static bool sumMatches(const QByteArray& frame);

private:
    FrameCutter m_cutter;
    const QList<quint16> m_keptWords;
    QList<QByteArray> m_repeats;
};

} // namespace Net
