#pragma once

#include <QByteArray>
#include <QList>

#include <vector>

namespace Net {

// Cuts robot frames out of a byte stream: a frame begins with 0xAA 0x55, its length field gives
// its size, and its last byte is the sum of the bytes before it. Bytes are kept until they make
// a whole frame; bytes that begin none are skipped. The serial link and each TCP connection of
// the Wi-Fi and USB links cut their bytes with one of these.
//
// The rule that keeps one spoiled header from stalling the stream: a start gives way to any later
// start, within the bytes its own frame would cover, that already begins a whole frame with a
// matching sum; the bytes before that later start are skipped. So a header whose length was
// spoiled upward is given up as soon as the next good frame is whole, instead of being waited for
// until its declared length has arrived; and a spoiled length whose window happens to sum right
// (one time in 256) cannot swallow the good frames it covers. A spoiled header thus costs at most
// its own frame. The price: a frame that holds a whole frame with a matching sum inside it is
// taken for a spoiled one; the robot sends no such frame.
class FrameCutter
{
public:
    // Header and sum byte; the length field counts the frame less 4.
    static constexpr int SmallestFrame = 12;

    // Frames are at most `largest` bytes long; a longer declared length begins no frame. With
    // `sumChecked`, a whole frame whose sum byte is wrong begins none either; without it such a
    // frame is handed out unless a good frame starts inside it.
    FrameCutter(int largest, bool sumChecked);

    // Takes the bytes of one read and returns the frames they complete, in stream order.
    QList<QByteArray> feed(const QByteArray& bytes);
    // Forgets the bytes kept for a frame not yet whole.
    void clear() { m_buffer.clear(); }
    // Bytes kept for a frame not yet whole: fewer than the largest frame.
    const QByteArray& pending() const { return m_buffer; }
    // Bytes skipped since the last call.
    int takeSkippedBytes();
    // Headers (0xAA 0x55 and a length) given up since the last call: a length no frame has, a sum
    // that does not match, or a whole frame starting inside the one declared. Their bytes are
    // among the skipped ones.
    int takeRejectedHeaders();
    int largest() const { return m_largest; }

    // Whether the last of the bytes is the sum of the ones before it, modulo 256.
    static bool sumMatches(const char* bytes, int size);

private:
    int declaredSize(int at) const;
    // Whether a whole frame with a matching sum begins at the position of the buffer.
    bool wholeFrameAt(int at);
    // Whether the frame of that size at the position of the buffer ends in the sum of its other
    // bytes: the sums of the buffer's prefixes make it one step, so that a stream of headers
    // whose frames fail the sum costs no pass over each frame.
    bool sumMatchesAt(int at, int size);
    // The first position after `at` and before `limit` where a whole frame with a matching sum
    // begins; -1 when there is none.
    int wholeFrameAfter(int at, int limit);
    void skip(int count);
    void reject(int count);

    const int m_largest;
    const bool m_bSumChecked;
    QByteArray m_buffer;
    int m_skipped = 0;
    int m_rejected = 0;
    // Within one feed: sums of the buffer's first i bytes (filled on first need), and the first
    // whole frame found after a position (-1: none up to the end; m_wholeSearched: not looked for
    // beyond that position yet).
    std::vector<quint8> m_prefixSums;
    int m_nextWhole = -1;
    int m_wholeSearchedFrom = -1;
};

} // namespace Net
