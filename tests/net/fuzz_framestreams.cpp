// libFuzzer target for the frame streams of the serial link and of the TCP connections. The first
// input byte chooses how the rest is read and where it is cut into reads.
// - Raw bytes: whatever comes, both streams hand out only frames that begin with the start bytes
//   and are as long as they declare, the serial stream only frames whose sum byte matches, and
//   both keep fewer bytes than their largest frame.
// - Good frames built from the input, sent back to back: both streams hand out exactly these.
#include "net/FrameCutter.h"
#include "net/SerialFrameStream.h"
#include "net/TcpFrameReassembler.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "frame streams: %s\n", what);
    std::abort();
}

int declaredSize(const QByteArray& frame)
{
    return ((quint8(frame.at(2)) << 8) | quint8(frame.at(3))) + 4;
}

void checkFrames(const QList<QByteArray>& frames, int largest, bool sumChecked)
{
    for (const QByteArray& frame : frames) {
        check(frame.size() >= Net::FrameCutter::SmallestFrame, "a frame shorter than a header");
        check(frame.size() <= largest, "a frame longer than the largest");
        check(quint8(frame.at(0)) == 0xAA && quint8(frame.at(1)) == 0x55, "a frame without start bytes");
        check(declaredSize(frame) == frame.size(), "a frame of another length than it declares");
        if (sumChecked)
            check(Net::FrameCutter::sumMatches(frame.constData(), frame.size()), "a frame with a wrong sum");
    }
}

// Cuts the bytes into reads of 1 to 64 bytes, as a small generator seeded from the input says.
QList<QByteArray> reads(const QByteArray& bytes, quint32 seed)
{
    QList<QByteArray> pieces;
    quint32 state = seed * 2654435761u + 1;
    for (int at = 0; at < bytes.size();) {
        state = state * 1664525u + 1013904223u;
        const int length = int((state >> 24) % 64) + 1;
        pieces << bytes.mid(at, length);
        at += length;
    }
    return pieces;
}

// Good frames: each takes a length byte and that many payload bytes from the input. Payloads carry
// the frame's number first and no 0xAA, so that no frame holds a start of its own.
QList<QByteArray> goodFrames(const QByteArray& input)
{
    QList<QByteArray> frames;
    for (int at = 0, number = 0; at < input.size(); ++number) {
        const int length = quint8(input.at(at++)) % 200;
        QByteArray payload;
        payload += char(number % 170);
        payload += char(number / 170 % 170);
        payload += input.mid(at, length);
        at += length;
        for (char& byte : payload) {
            if (quint8(byte) == 0xAA)
                byte = char(0xAB);
        }
        QByteArray frame = QByteArray::fromHex("AA 55 00 00 01 A1 00 00 00 00 00") + payload;
        const int size = frame.size() + 1;
        frame[2] = char((size - 4) >> 8);
        frame[3] = char((size - 4) & 0xFF);
        quint8 sum = 0;
        for (char byte : qAsConst(frame))
            sum += quint8(byte);
        frames << frame + char(sum);
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("quorin.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 mode = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));
    Net::SerialFrameStream serial;
    Net::TcpFrameReassembler tcp;
    const int tcpLargest = 0xFFFF + 4;
    if ((mode & 1) == 0) {
        for (const QByteArray& read : reads(input, mode)) {
            checkFrames(serial.feed(read), Net::SerialFrameStream::MaxFrameSize, true);
            check(serial.pending().size() < Net::SerialFrameStream::MaxFrameSize, "the serial stream keeps too much");
            checkFrames(tcp.feed(read), tcpLargest, false);
            check(tcp.bufferedBytes() < tcpLargest, "the TCP stream keeps too much");
        }
        return 0;
    }
    const QList<QByteArray> sent = goodFrames(input);
    QByteArray stream;
    for (const QByteArray& frame : sent)
        stream += frame;
    QList<QByteArray> fromSerial;
    QList<QByteArray> fromTcp;
    for (const QByteArray& read : reads(stream, mode)) {
        fromSerial += serial.feed(read);
        fromTcp += tcp.feed(read);
    }
    check(fromSerial == sent, "the serial stream lost, changed or added good frames");
    check(fromTcp == sent, "the TCP stream lost, changed or added good frames");
    check(serial.pending().isEmpty() && tcp.bufferedBytes() == 0, "bytes of good frames left over");
    return 0;
}
