/*
 * Passes the bytes of each read to the cutter and sorts the whole frames into those returned and
 * the repeats set aside until the next feed.
 */
#include "net/SerialFrameStream.h"

#include "core/LogCategories.h"

#include <utility>

namespace Net {

SerialFrameStream::SerialFrameStream(QList<quint16> keptWords)
    : m_cutter(MaxFrameSize, true)
    , m_keptWords(std::move(keptWords))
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
        // The command word is sent high byte first: 0xA0 and 0x02 give 0xA002.
        const quint16 word = quint16((quint8(frame.at(5)) << 8) | quint8(frame.at(6)));
        // Only frames of this read are compared, so a repeat completed by a later read is returned
        // again.
        if (!m_keptWords.contains(word) && frames.contains(frame)) {
            qCDebug(lcLink) << "serial stream: repeated frame dropped";
            m_repeats.append(frame);
        } else {
            frames.append(frame);
        }
    }
    return frames;
}

} // namespace Net
