// Robot frames cut out of a TCP byte stream by their length field, however the reads fall.
#include "TestSupport.h"

#include "RobotSimulator.h"
#include "net/TcpFrameReassembler.h"

using Net::TcpFrameReassembler;

namespace {

QByteArray frame(quint16 word, const QByteArray& payload)
{
    return RobotSimulator::frame(1, word, payload);
}

// The frames of the stream fed in pieces that end at the given positions.
QList<QByteArray> feedInPieces(TcpFrameReassembler& reassembler, const QByteArray& stream, const QList<int>& cuts)
{
    QList<QByteArray> frames;
    int from = 0;
    for (int cut : cuts) {
        frames += reassembler.feed(stream.mid(from, cut - from));
        from = cut;
    }
    frames += reassembler.feed(stream.mid(from));
    return frames;
}

} // namespace

class TestFrameReassembly : public QObject
{
    Q_OBJECT
private slots:
    // Two frames and the start of a third, cut once and twice at every position.
    void everyCut()
    {
        const QByteArray first = frame(0xA004, QByteArray::fromHex("01 1234"));
        const QByteArray second = frame(0xA00A, QByteArray(300, 'j'));
        const QByteArray stream = first + second;
        for (int cut = 1; cut < stream.size(); ++cut) {
            TcpFrameReassembler reassembler;
            QCOMPARE(feedInPieces(reassembler, stream, {cut}), (QList<QByteArray>{first, second}));
            QCOMPARE(reassembler.bufferedBytes(), 0);
            QCOMPARE(reassembler.takeSkippedBytes(), 0);
        }
        for (int cut = 1; cut < first.size(); ++cut) {
            for (int next = cut + 1; next < stream.size(); next += 7) {
                TcpFrameReassembler reassembler;
                QCOMPARE(feedInPieces(reassembler, stream, {cut, next}), (QList<QByteArray>{first, second}));
            }
        }
    }

    void byteByByte()
    {
        const QByteArray one = frame(0xA001, QByteArray());
        const QByteArray two = frame(0xA100, QByteArray::fromHex("00000007 0000002A"));
        TcpFrameReassembler reassembler;
        QList<QByteArray> frames;
        for (char byte : one + two)
            frames += reassembler.feed(QByteArray(1, byte));
        QCOMPARE(frames, (QList<QByteArray>{one, two}));
    }

    void badBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("skipped");
        QTest::newRow("garbage") << QByteArray::fromHex("13 37 00 FF 55") << 5;
        QTest::newRow("a lone 0xAA") << QByteArray::fromHex("AA 01") << 2;
        QTest::newRow("0x55 without 0xAA") << QByteArray::fromHex("55 55") << 2;
        QTest::newRow("start bytes with a length too short for a frame") << QByteArray::fromHex("AA 55 00 03") << 4;
        QTest::newRow("start bytes with length 0") << QByteArray::fromHex("AA 55 00 00") << 4;
    }
    // Bytes that start no frame are skipped, also when the frame after them is cut.
    void badBytes()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, skipped);
        const QByteArray good = frame(0xA003, QByteArray());
        const QByteArray stream = before + good;
        for (int cut = 1; cut < stream.size(); ++cut) {
            TcpFrameReassembler reassembler;
            QCOMPARE(feedInPieces(reassembler, stream, {cut}), QList<QByteArray>{good});
            QCOMPARE(reassembler.takeSkippedBytes(), skipped);
        }
    }

    // A robot that declares a wrong length does not stall the connection: the header gives way
    // to the first frame behind it that is whole with a matching sum, however the reads fall.
    void spoiledLength_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("everyCut");
        // Header bytes of a frame of 20 bytes whose length field says more.
        QTest::newRow("far beyond the frames behind it") << QByteArray::fromHex("AA 55 FF F0 01 A0 04 00 00 00 00")
                                                         << true;
        QTest::newRow("the length of a large frame") << QByteArray::fromHex("AA 55 26 0C 01 A0 04 00 00 00 00")
                                                     << true;
        // Its window ends inside the good frame behind it: given up once that frame is whole.
        QTest::newRow("into the frame behind it") << QByteArray::fromHex("AA 55 00 14 01 A0 04 00 00 00 00")
                                                   << false;
    }
    void spoiledLength()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, everyCut);
        const QByteArray spoiled = header + QByteArray::fromHex("01 02 03 04 05 06 07 08 09");
        const QByteArray heartbeat = frame(0xA004, QByteArray::fromHex("01 1234"));
        const QByteArray reply = frame(0xA100, QByteArray::fromHex("00000007 0000002A"));
        const QByteArray stream = spoiled + heartbeat + reply;
        const QList<QByteArray> expected{heartbeat, reply};
        for (int cut = everyCut ? 1 : stream.size(); cut <= stream.size(); ++cut) {
            TcpFrameReassembler reassembler;
            QCOMPARE(feedInPieces(reassembler, stream, {cut}), expected);
            QCOMPARE(reassembler.bufferedBytes(), 0);
            QCOMPARE(reassembler.takeSkippedBytes(), spoiled.size());
        }
    }

    // A frame that has not come whole waits; a new connection forgets it.
    void partialFrameAndClear()
    {
        const QByteArray whole = frame(0xA004, QByteArray::fromHex("00 0001"));
        TcpFrameReassembler reassembler;
        QVERIFY(reassembler.feed(whole.left(10)).isEmpty());
        QCOMPARE(reassembler.bufferedBytes(), 10);
        reassembler.clear();
        QCOMPARE(reassembler.feed(whole), QList<QByteArray>{whole});
        // The largest frame the length field allows.
        const QByteArray largest = frame(0xA00A, QByteArray(0xFFFF - 8, 'x'));
        QCOMPARE(largest.size(), 0xFFFF + 4);
        QCOMPARE(reassembler.feed(largest + whole), (QList<QByteArray>{largest, whole}));
    }
};

QUORIN_TEST_MAIN(TestFrameReassembly)
#include "tst_framereassembly.moc"
