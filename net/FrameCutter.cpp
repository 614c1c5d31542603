/*
 * Turns a byte stream that arrives in arbitrary pieces into whole frames. Each feed appends to one
 * buffer and moves a position along it, past noise, refused headers and finished frames; what lies
 * before the final position is then dropped, and the rest waits for the next feed. The prefix sums
 * and the remembered next whole frame are buffer positions, so they hold within a single feed and
 * are reset at its start. The two counters run on across feeds until they are taken.
 */
#include "net/FrameCutter.h"

#include "core/LogCategories.h"

#include <limits>
#include <utility>

namespace Net {

namespace {
const QByteArray kStart = QByteArray::fromRawData("\xAA\x55", 2);
// Larger than any position, so the first lookup of a feed always searches.
constexpr int kNotSearched = std::numeric_limits<int>::max();
} // namespace

FrameCutter::FrameCutter(int largest, bool sumChecked)
    : m_largest(largest)
    , m_bSumChecked(sumChecked)
{
}

bool FrameCutter::sumMatches(const char* bytes, int size)
{
    if (size <= 0)
        return false;
    // The eight-bit sum wraps by itself: F0 and 20 add up to 110 hex, so a last byte of 10
    // matches.
    quint8 sum = 0;
    for (int i = 0; i < size - 1; ++i)
        sum += quint8(bytes[i]);
    return sum == quint8(bytes[size - 1]);
}

int FrameCutter::takeSkippedBytes()
{
    return std::exchange(m_skipped, 0);
}

int FrameCutter::takeRejectedHeaders()
{
    return std::exchange(m_rejected, 0);
}

void FrameCutter::skip(int count)
{
    m_skipped += count;
}

void FrameCutter::reject(int count)
{
    ++m_rejected;
    skip(count);
}

// The length is big-endian and excludes the first four bytes: 00 08 declares 12 bytes. The caller
// must have checked that four bytes are present from this position.
int FrameCutter::declaredSize(int at) const
{
    return ((quint8(m_buffer.at(at + 2)) << 8) | quint8(m_buffer.at(at + 3))) + 4;
}

bool FrameCutter::wholeFrameAt(int at)
{
    if (m_buffer.size() - at < 4)
        return false;
    const int size = declaredSize(at);
    if (size < SmallestFrame || size > m_largest || at + size > m_buffer.size())
        return false;
    // Checked last, since the sum byte can be read only once the whole frame is known to lie in
    // the buffer. This applies even when the cutter was made without sum checking.
    return sumMatchesAt(at, size);
}

bool FrameCutter::sumMatchesAt(int at, int size)
{
    // Empty means not yet built for this feed. The table has one entry more than the buffer, so
    // entry i is the sum of the bytes before position i.
    if (m_prefixSums.empty()) {
        m_prefixSums.resize(size_t(m_buffer.size()) + 1);
        m_prefixSums[0] = 0;
        for (int i = 0; i < m_buffer.size(); ++i)
            m_prefixSums[size_t(i) + 1] = quint8(m_prefixSums[size_t(i)] + quint8(m_buffer.at(i)));
    }
    const int last = at + size - 1;
    // The difference of two prefixes is the sum between them, modulo 256: 10 less F0 gives 20 hex.
    return quint8(m_prefixSums[size_t(last)] - m_prefixSums[size_t(at)]) == quint8(m_buffer.at(last));
}

int FrameCutter::wholeFrameAfter(int at, int limit)
{
    // Positions only grow within a feed: an answer found earlier holds until the search passes it.
    const bool known = m_wholeSearchedFrom <= at + 1 && (m_nextWhole < 0 || m_nextWhole > at);
    // If a search from 1 found a frame at 40, the answer serves position 20 but not 40, where a
    // new search starts at 41. A result of -1 stays good for the rest of the feed.
    if (!known) {
        m_wholeSearchedFrom = at + 1;
        m_nextWhole = -1;
        for (int from = at + 1;;) {
            const int start = m_buffer.indexOf(kStart, from);
            if (start < 0)
                break;
            if (wholeFrameAt(start)) {
                m_nextWhole = start;
                break;
            }
            from = start + 1;
        }
    }
    // The limit is applied only here, not in the search, so that the stored answer can serve later
    // calls with other limits.
    return m_nextWhole >= 0 && m_nextWhole < limit ? m_nextWhole : -1;
}

QList<QByteArray> FrameCutter::feed(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    m_prefixSums.clear();
    m_wholeSearchedFrom = kNotSearched;
    m_nextWhole = -1;
    QList<QByteArray> frames;
    const int size = m_buffer.size();
    int at = 0;
    while (at < size) {
        const int start = m_buffer.indexOf(kStart, at);
        if (start < 0) {
            // A last 0xAA may be the first half of a start.
            const int kept = quint8(m_buffer.at(size - 1)) == 0xAA ? size - 1 : size;
            skip(qMax(0, kept - at));
            at = qMax(at, kept);
            break;
        }
        skip(start - at);
        at = start;
        // The length has not arrived yet; the start stays in the buffer for the next feed.
        if (size - at < 4)
            break;
        const int frameSize = declaredSize(at);
        if (frameSize < SmallestFrame || frameSize > m_largest) {
            qCDebug(lcLinkTrace) << "no frame declares" << frameSize << "bytes; looking further";
            reject(1);
            ++at;
            continue;
        }
        const int end = at + frameSize;
        // Must come before the wait for missing bytes: a header declaring 200 bytes is dropped at
        // once when a whole frame starts 30 bytes on. A frame starting exactly at the end is a
        // neighbour, not a rival.
        const int later = wholeFrameAfter(at, qMin(end, size));
        if (later >= 0) {
            qCDebug(lcLinkTrace) << "a header declaring" << frameSize << "bytes gives way to a whole frame"
                                 << later - at << "bytes on";
            reject(later - at);
            at = later;
            continue;
        }
        if (end > size)
            break;
        if (m_bSumChecked && !sumMatchesAt(at, frameSize)) {
            qCDebug(lcLinkTrace) << "checksum failed = " << quint8(m_buffer.at(end - 1)) << "for a frame of"
                                 << frameSize << "bytes; looking further";
            // Gives up one byte only, so that a start inside the refused frame is still found.
            reject(1);
            ++at;
            continue;
        }
        frames.append(m_buffer.mid(at, frameSize));
        at = end;
    }
    m_buffer.remove(0, at);
    m_prefixSums.clear();
    return frames;
}

} // namespace Net
