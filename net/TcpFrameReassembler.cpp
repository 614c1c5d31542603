#include "net/TcpFrameReassembler.h"

#include <utility>

namespace Net {

namespace {
const QByteArray kStart = QByteArray::fromRawData("\xAA\x55", 2);
}

QList<QByteArray> TcpFrameReassembler::feed(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    QList<QByteArray> frames;
    const int size = m_buffer.size();
    int position = 0;
    while (position < size) {
        const int start = m_buffer.indexOf(kStart, position);
        if (start < 0) {
            // A last 0xAA may be the first half of a start.
            const int kept = quint8(m_buffer.at(size - 1)) == 0xAA ? size - 1 : size;
            m_skipped += kept - position;
            position = kept;
            break;
        }
        m_skipped += start - position;
        position = start;
        if (size - position < 4)
            break;
        const int total = ((quint8(m_buffer.at(position + 2)) << 8) | quint8(m_buffer.at(position + 3))) + 4;
        if (total < SmallestFrame) {
            m_skipped += 2;
            position += 2;
            continue;
        }
        if (size - position < total)
            break;
        frames.append(m_buffer.mid(position, total));
        position += total;
    }
    m_buffer.remove(0, position);
    return frames;
}

void TcpFrameReassembler::clear()
{
    m_buffer.clear();
}

int TcpFrameReassembler::takeSkippedBytes()
{
    return std::exchange(m_skipped, 0);
}

} // namespace Net
