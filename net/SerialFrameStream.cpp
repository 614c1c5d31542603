#include "net/SerialFrameStream.h"

#include "core/LogCategories.h"

namespace Net {

SerialFrameStream::SerialFrameStream()
    : m_cutter(MaxFrameSize, true)
{
}

bool SerialFrameStream::sumMatches(const QByteArray& frame)
{
    return FrameCutter::sumMatches(frame.constData(), frame.size());
}

QList<QByteArray> SerialFrameStream::feed(const QByteArray& bytes)
{
    QList<QByteArray> frames;
    m_repeats.clear();
    for (const QByteArray& frame : m_cutter.feed(bytes)) {
        if (frames.contains(frame)) {
            qCDebug(lcLink) << "serial stream: repeated frame dropped";
            m_repeats.append(frame);
        } else {
            frames.append(frame);
        }
    }
    return frames;
}

} // namespace Net
