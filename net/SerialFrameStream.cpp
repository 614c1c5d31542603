#include "net/SerialFrameStream.h"

#include "core/Log.h"
#include "core/LogCategories.h"

namespace Net {

namespace {

const char kStart[] = "\xAA\x55";

int declaredSize(const QByteArray& bytes, int at)
{
    return ((quint8(bytes.at(at + 2)) << 8) | quint8(bytes.at(at + 3))) + 4;
}

} // namespace

bool SerialFrameStream::sumMatches(const QByteArray& frame)
{
    if (frame.isEmpty())
        return false;
    quint8 sum = 0;
    for (int i = 0; i < frame.size() - 1; ++i)
        sum += quint8(frame.at(i));
    return sum == quint8(frame.at(frame.size() - 1));
}

QList<QByteArray> SerialFrameStream::feed(const QByteArray& bytes)
{
    m_buffer += bytes;
    QList<QByteArray> frames;
    int at = 0;
    for (;;) {
        const int start = m_buffer.indexOf(kStart, at);
        if (start < 0) {
            // A last 0xAA not yet looked at may be the first half of the start bytes.
            const int keep = m_buffer.size() > at && m_buffer.endsWith(char(0xAA)) ? 1 : 0;
            if (m_buffer.size() - keep > at)
                qCDebug(lcLinkTrace) << "serial stream: skipped" << Log::hexText(m_buffer.mid(at, m_buffer.size() - keep - at));
            at = m_buffer.size() - keep;
            break;
        }
        if (start > at)
            qCDebug(lcLinkTrace) << "serial stream: skipped" << Log::hexText(m_buffer.mid(at, start - at));
        at = start;
        if (m_buffer.size() - at < 4)
            break;
        const int size = declaredSize(m_buffer, at);
        if (size < MinFrameSize || size > MaxFrameSize) {
            qCDebug(lcLink) << "serial stream: no frame declares" << size << "bytes; looking further";
            ++at;
            continue;
        }
        if (m_buffer.size() - at < size)
            break;
        const QByteArray frame = m_buffer.mid(at, size);
        if (!sumMatches(frame)) {
            qCDebug(lcLink) << "checksum failed = " << quint8(frame.at(size - 1)) << "for a frame of" << size
                            << "bytes; looking further";
            ++at;
            continue;
        }
        at += size;
        if (frames.contains(frame)) {
            qCDebug(lcLink) << "serial stream: repeated frame dropped";
            continue;
        }
        frames.append(frame);
    }
    m_buffer.remove(0, at);
    return frames;
}

} // namespace Net
