// Frames cut out of the serial link's byte stream: pieces, joins, wrong sums, garbage, repeats,
// the size cap, and a long random stream cut at random places.
#include "TestSupport.h"

#include "RobotSimulator.h"
#include "net/SerialFrameStream.h"

#include <QRandomGenerator>

using Net::SerialFrameStream;

namespace {

using Reads = QList<QByteArray>;
using Frames = QList<QByteArray>;

QByteArray frame(quint16 word, const QByteArray& payload = QByteArray(), quint8 type = 0)
{
    return RobotSimulator::frame(type, word, payload);
}

QByteArray withWrongSum(QByteArray bytes)
{
    bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) + 1);
    return bytes;
}

Frames feedAll(SerialFrameStream& stream, const Reads& reads)
{
    Frames frames;
    for (const QByteArray& read : reads)
        frames += stream.feed(read);
    return frames;
}

// Garbage: stray bytes without 0xAA, a lone 0xAA, start bytes with an impossible length (too
// short, or above the cap), start bytes whose length reaches into what follows, or a frame with a
// wrong sum whose bytes hold no 0xAA after its start. (A false start could by chance meet a
// matching sum byte; the seeds below make none that does.)
QByteArray garbage(QRandomGenerator& random)
{
    switch (random.bounded(6)) {
    case 0: {
        QByteArray bytes(random.bounded(1, 30), '\0');
        for (char& byte : bytes) {
            do
                byte = char(random.bounded(256));
            while (quint8(byte) == 0xAA);
        }
        return bytes;
    }
    case 1:
        return QByteArray::fromHex("AA 01");
    case 2:
        return QByteArray::fromHex("AA 55 00 07");
    case 3:
        return QByteArray::fromHex("AA 55 27 0D 00 00"); // 10001 bytes
    case 4:
        return QByteArray::fromHex("AA 55 00 0C"); // 16 bytes
    default: {
        QByteArray payload(random.bounded(0, 20), '\x11');
        return withWrongSum(frame(0xF122, payload));
    }
    }
}

} // namespace

class TestSerialStream : public QObject
{
    Q_OBJECT
private slots:
    void reassembly_data()
    {
        QTest::addColumn<Reads>("reads");
        QTest::addColumn<Frames>("expected");
        QTest::addColumn<QByteArray>("pending");

        const QByteArray twelve = frame(0xA004); // AA 55 00 08 …, 12 bytes
        const QByteArray heartbeat = frame(0xA006, QByteArray::fromHex("0408010A 0000 0003 00 0004"), 8);
        const QByteArray twenty = frame(0xA100, QByteArray::fromHex("00000001 00000002"));
        const QByteArray next = frame(0xF126, QByteArray::fromHex("01000302"));
        QByteArray sameTag = twenty; // equal length and byte 10, other contents
        sameTag[14] = char(0x09);
        sameTag = frame(0xA100, sameTag.mid(11, 8));

        QTest::newRow("one frame") << Reads{twelve} << Frames{twelve} << QByteArray();
        QTest::newRow("cut after 5 bytes") << Reads{twelve.left(5), twelve.mid(5)} << Frames{twelve} << QByteArray();
        QTest::newRow("cut after 14 bytes") << Reads{heartbeat.left(14), heartbeat.mid(14)} << Frames{heartbeat}
                                            << QByteArray();
        QTest::newRow("cut inside the start bytes") << Reads{twelve.left(1), twelve.mid(1)} << Frames{twelve}
                                                    << QByteArray();
        Reads bytes;
        for (char byte : heartbeat)
            bytes << QByteArray(1, byte);
        QTest::newRow("byte by byte") << bytes << Frames{heartbeat} << QByteArray();
        QTest::newRow("half a frame waits") << Reads{heartbeat.left(9)} << Frames{} << heartbeat.left(9);
        QTest::newRow("frame and the start of the next") << Reads{twenty + next.left(5)} << Frames{twenty}
                                                         << next.left(5);
        QTest::newRow("… and its rest") << Reads{twenty + next.left(5), next.mid(5)} << Frames{twenty, next}
                                        << QByteArray();
        QTest::newRow("joined frames of different lengths")
            << Reads{twelve + heartbeat + twenty} << Frames{twelve, heartbeat, twenty} << QByteArray();
        QTest::newRow("equal length and byte 10, other bytes") << Reads{twenty + sameTag} << Frames{twenty, sameTag}
                                                               << QByteArray();
        QTest::newRow("a repeat in one read") << Reads{twelve + twelve} << Frames{twelve} << QByteArray();
        QTest::newRow("a repeat around another frame") << Reads{twelve + next + twelve} << Frames{twelve, next}
                                                       << QByteArray();
        QTest::newRow("equal frames in two reads") << Reads{twelve, twelve} << Frames{twelve, twelve} << QByteArray();
        QTest::newRow("a repeat completed in a later read")
            << Reads{twelve.left(6), twelve.mid(6) + twelve} << Frames{twelve} << QByteArray();
        QTest::newRow("wrong sum") << Reads{withWrongSum(twelve)} << Frames{} << QByteArray();
        QTest::newRow("wrong sum, then a frame in the same read")
            << Reads{withWrongSum(heartbeat) + twenty} << Frames{twenty} << QByteArray();
        QTest::newRow("wrong sum, then a frame in the next read")
            << Reads{withWrongSum(heartbeat), twenty} << Frames{twenty} << QByteArray();
        QTest::newRow("garbage around frames") << Reads{"\x01\x02\x55" + twelve + "\x13\x37" + next + "\x00\xFF"}
                                               << Frames{twelve, next} << QByteArray();
        QTest::newRow("garbage only") << Reads{QByteArray::fromHex("01 02 03 55 00 FF")} << Frames{} << QByteArray();
        QTest::newRow("a last 0xAA is kept") << Reads{QByteArray::fromHex("01 02 AA")} << Frames{}
                                             << QByteArray::fromHex("AA");
        QTest::newRow("a frame's last 0xAA is not kept")
            << Reads{frame(0x0001, QByteArray::fromHex("A3"))} << Frames{frame(0x0001, QByteArray::fromHex("A3"))}
            << QByteArray();
        // Start bytes whose length reaches into the frame behind them: the stream waits for the
        // declared length, finds the sum wrong and finds the real frame one byte on.
        QTest::newRow("false start before a frame")
            << Reads{QByteArray::fromHex("AA 55 00 0C") + twenty} << Frames{twenty} << QByteArray();
        QTest::newRow("declared length too short")
            << Reads{QByteArray::fromHex("AA 55 00 07") + twelve} << Frames{twelve} << QByteArray();
        QTest::newRow("declared length above the cap")
            << Reads{QByteArray::fromHex("AA 55 27 0D") + twelve} << Frames{twelve} << QByteArray();
        // A length spoiled upward: the header gives way as soon as a good frame behind it is
        // whole, instead of waiting for the thousands of bytes it declares.
        QByteArray longer = heartbeat;
        longer[2] = char(0x26);
        QTest::newRow("length spoiled upward") << Reads{longer + twelve + twenty} << Frames{twelve, twenty}
                                               << QByteArray();
        QTest::newRow("length spoiled upward, frames in later reads")
            << Reads{longer, twelve, twenty.left(9), twenty.mid(9)} << Frames{twelve, twenty} << QByteArray();
        QTest::newRow("length spoiled upward, nothing behind it yet") << Reads{longer} << Frames{}
                                                                      << longer;
        // A header declaring 20 bytes whose window, reaching into the good frame behind it, happens
        // to sum right: the whole good frame inside the window wins.
        QByteArray falseWindow = QByteArray::fromHex("AA 55 00 10 01 A0 04 00 00 00 00");
        falseWindow += twelve;
        quint8 sum = 0;
        for (int i = 0; i < 19; ++i)
            sum += quint8(falseWindow.at(i));
        falseWindow[10] = char(quint8(falseWindow.at(10)) + quint8(falseWindow.at(19)) - sum);
        QVERIFY(SerialFrameStream::sumMatches(falseWindow.left(20)));
        QTest::newRow("spoiled length whose window sums right") << Reads{falseWindow} << Frames{twelve}
                                                                << QByteArray();
        const QByteArray largest = frame(0xA00A, QByteArray(SerialFrameStream::MaxFrameSize - 12, '\x01'));
        QTest::newRow("frame at the cap") << Reads{largest.left(4000), largest.mid(4000)} << Frames{largest}
                                          << QByteArray();
        QByteArray many;
        Frames manyFrames;
        for (int i = 0; many.size() <= SerialFrameStream::MaxFrameSize; ++i) {
            manyFrames << frame(0xF122, QByteArray::number(i));
            many += manyFrames.last();
        }
        QTest::newRow("a read above 10000 bytes") << Reads{many} << manyFrames << QByteArray();
    }
    void reassembly()
    {
        QFETCH(Reads, reads);
        QFETCH(Frames, expected);
        QFETCH(QByteArray, pending);
        SerialFrameStream stream;
        QCOMPARE(feedAll(stream, reads), expected);
        QCOMPARE(stream.pending().toHex(' '), pending.toHex(' '));
        QVERIFY(stream.pending().size() <= SerialFrameStream::MaxFrameSize);
    }

    // What a read left out as repeats is told until the next read.
    void repeatsLeftOut()
    {
        const QByteArray rejection = frame(0xA002);
        const QByteArray next = frame(0xF126, QByteArray::fromHex("01000302"));
        SerialFrameStream stream;
        QCOMPARE(stream.feed(rejection + next + rejection + rejection), (Frames{rejection, next}));
        QCOMPARE(stream.repeats(), (Frames{rejection, rejection}));
        QCOMPARE(stream.feed(next), Frames{next});
        QVERIFY(stream.repeats().isEmpty());
    }

    // Repeats of a kept command word stay in their place among the frames; others are left out.
    void keptRepeatsInPlace()
    {
        const QByteArray rejection = frame(0xA002);
        const QByteArray acknowledgement = frame(0xA004);
        SerialFrameStream stream({0xA002});
        QCOMPARE(stream.feed(rejection + acknowledgement + rejection + acknowledgement + rejection),
                 (Frames{rejection, acknowledgement, rejection, rejection}));
        QCOMPARE(stream.repeats(), Frames{acknowledgement});
    }

    void rejectedHeadersAreCounted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("rejected");
        const QByteArray twelve = frame(0xA004);
        const QByteArray twenty = frame(0xA100, QByteArray::fromHex("00000001 00000002"));
        QByteArray longer = frame(0xA006, QByteArray::fromHex("0408010A 0000 0003 00 0004"), 8);
        longer[2] = char(0x26);
        QTest::newRow("frames only") << twelve + twenty << 0 << 0;
        QTest::newRow("stray bytes") << QByteArray::fromHex("01 02 03 55 00 FF") + twelve << 6 << 0;
        QTest::newRow("length too short") << QByteArray::fromHex("AA 55 00 07") + twelve << 4 << 1;
        QTest::newRow("length above the cap") << QByteArray::fromHex("AA 55 27 0D") + twelve << 4 << 1;
        QTest::newRow("four short headers") << QByteArray::fromHex("AA550000").repeated(4) + twelve << 16 << 4;
        QTest::newRow("wrong sum") << withWrongSum(twelve) + twenty << 12 << 1;
        QTest::newRow("a whole frame inside the declared one") << QByteArray::fromHex("AA 55 00 0C") + twenty << 4 << 1;
        QTest::newRow("length spoiled upward") << longer + twelve << int(longer.size()) << 1;
    }
    // What the stream throws away is counted for the link's report: the bytes, and the headers
    // given up among them.
    void rejectedHeadersAreCounted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, skipped);
        QFETCH(int, rejected);
        SerialFrameStream stream;
        QVERIFY(!stream.feed(bytes).isEmpty());
        QCOMPARE(stream.takeSkippedBytes(), skipped);
        QCOMPARE(stream.takeRejectedHeaders(), rejected);
        QCOMPARE(stream.takeSkippedBytes(), 0);
        QCOMPARE(stream.takeRejectedHeaders(), 0);
    }

    // Whatever arrives, what is kept for later stays under the cap.
    void pendingBytesStayUnderTheCap()
    {
        SerialFrameStream stream;
        QByteArray noise(3000, '\xAA');
        for (int i = 0; i < 10; ++i) {
            stream.feed(noise);
            stream.feed(QByteArray::fromHex("AA 55 27 0C"));
            QVERIFY(stream.pending().size() <= SerialFrameStream::MaxFrameSize);
        }
        stream.clear();
        QVERIFY(stream.pending().isEmpty());
    }

    // Valid frames of many lengths mixed with garbage, cut into reads at random places: every
    // frame comes out once, in order.
    void randomCuts()
    {
        for (const quint32 seed : {20240611u, 7u, 99991u}) {
            QRandomGenerator random(seed);
            QByteArray stream;
            Frames sent;
            for (int i = 0; i < 400; ++i) {
                if (random.bounded(3) == 0)
                    stream += garbage(random);
                QByteArray payload = QByteArray::number(i).rightJustified(5, '0');
                payload += QByteArray(random.bounded(0, 60), char(random.bounded(0x10, 0x7F)));
                sent << frame(quint16(random.bounded(0x10000)), payload, quint8(random.bounded(256)));
                stream += sent.last();
            }
            Reads reads;
            for (int at = 0; at < stream.size();) {
                const int length = qMin(stream.size() - at, int(random.bounded(1, 80)));
                reads << stream.mid(at, length);
                at += length;
            }
            SerialFrameStream reader;
            const Frames received = feedAll(reader, reads);
            QVERIFY2(received == sent, qPrintable(QStringLiteral("seed %1: %2 of %3 frames").arg(seed).arg(received.size()).arg(sent.size())));
            QVERIFY(reader.pending().isEmpty());
        }
    }
};

QUORIN_TEST_MAIN(TestSerialStream)
#include "tst_serialstream.moc"
