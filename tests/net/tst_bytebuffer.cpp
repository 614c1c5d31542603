// The frame buffer's access and bounds, and the CRC-32 of file contents.
#include "TestSupport.h"

#include "MessageCapture.h"
#include "net/CByteBuffer.h"
#include "net/CRC32.h"

#include <cmath>
#include <memory>

using Net::CByteBuffer;

namespace {
// Callers pass the length themselves: bytesOf("1234") goes with a count of 4, which leaves the
// terminating zero out of the checksum.
const unsigned char* bytesOf(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}
} // namespace

// Qt Test runs the private slots as tests, and a slot with the suffix _data fills the table for
// the slot it is named after. The buffer tests share one layout: the payload starts at index 11,
// where a new buffer's cursor stands, and multi-byte values are stored high byte first.
class TestByteBuffer : public QObject
{
    Q_OBJECT
private slots:
    void allocateWritesTheHeader()
    {
        std::unique_ptr<CByteBuffer> frame(CByteBuffer::allocateWithDataByte(0x2B, 0));
        // The 00 08 at bytes 2-3 matches the eight bytes that follow it, from 2b to the end. The
        // checksum compared below adds up to 0x132 and is cut to its low byte, 0x32.
        QCOMPARE(frame->bytes.toHex(' '), QByteArray("aa 55 00 08 2b 00 00 00 00 00 00 00"));
        QCOMPARE(frame->cursor, 11);
        // An empty payload: the checksum covers bytes 0-10.
        QCOMPARE(int(frame->ComputeChecksum()), (0xAA + 0x55 + 0x08 + 0x2B) & 0xFF);
        QVERIFY(frame->ok());
    }

    void cursorAndIndexAccess()
    {
        CByteBuffer buffer(32);
        buffer.putInt32(0x01020304);
        // Calls that take an index leave the cursor alone. It stands at 11 + 4 = 15 after
        // putInt32, so the putInt16 further down lands right behind those four bytes.
        buffer.putInt8(0, 0xEE);
        QCOMPARE(buffer.getInt16(11), quint16(0x0102));
        QCOMPARE(buffer.cursor, 15);
        buffer.putInt16(0xBEEF);
        QCOMPARE(buffer.bytes.mid(11, 6).toHex(' '), QByteArray("01 02 03 04 be ef"));
        QCOMPARE(quint8(buffer.bytes.at(0)), quint8(0xEE));

        buffer.putInt64(0x1122334455667788ULL);
        QCOMPARE(buffer.getInt64(17), 0x1122334455667788ULL);
        QCOMPARE(buffer.bytes.mid(17, 2).toHex(), QByteArray("1122"));

        buffer.cursor = 11;
        QCOMPARE(buffer.getInt32(), 0x01020304u);
        QCOMPARE(buffer.getInt16(), quint16(0xBEEF));
        QCOMPARE(buffer.cursor, 17);
        QVERIFY(buffer.ok());
    }

    void integersReadUnsigned()
    {
        // fromHex skips the blanks. Eleven bytes come before the value, so FFFFFF9C sits at index
        // 11. A reader who wants a signed number has to cast: 0xFFFFFF9C is 2^32 - 100, which
        // becomes -100 as int.
        QByteArray bytes = QByteArray::fromHex("AA550000000000000000 00 FFFFFF9C");
        CByteBuffer reply(&bytes);
        QCOMPARE(reply.getInt32(), 0xFFFFFF9Cu);
        QCOMPARE(int(reply.getInt32(11)), -100);
    }

    void realsAreBigEndian()
    {
        CByteBuffer buffer(23);
        buffer.putFloat(1.0f);
        buffer.putDouble(-2.5);
        QCOMPARE(buffer.bytes.mid(11, 4).toHex(), QByteArray("3f800000"));
        QCOMPARE(buffer.bytes.mid(15, 8).toHex(), QByteArray("c004000000000000"));
        QCOMPARE(buffer.getFloat(11), 1.0f);
        QCOMPARE(buffer.getDouble(15), -2.5);
    }

    void rawBytesAndStrings()
    {
        CByteBuffer buffer(20);
        buffer.putString(std::string("abc"));
        const signed char src[] = {1, 2, 3, 4, 5};
        // The second argument is the offset in the source and the third the count, so src[1] to
        // src[3] are copied: 02 03 04. A count of zero adds nothing. The cursor ends at 11 + 3 + 3
        // = 17, which shows that the string is stored without a length or terminator.
        buffer.put(src, 1, 3);
        buffer.put(src, 2, 0);
        QCOMPARE(buffer.cursor, 17);
        QCOMPARE(buffer.bytes.mid(11, 6).toHex(' '), QByteArray("61 62 63 02 03 04"));

        buffer.cursor = 11;
        QCOMPARE(buffer.getString(3), std::string("abc"));
        signed char dst[5] = {9, 9, 9, 9, 9};
        buffer.get(dst, 1, 2);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(dst), 5).toHex(' '), QByteArray("09 02 03 09 09"));
    }

    void sourceIsTakenOver()
    {
        QByteArray source = QByteArray::fromHex("AA5500");
        CByteBuffer buffer(&source);
        QVERIFY(source.isEmpty());
        QCOMPARE(buffer.bytes.size(), 3);
        QCOMPARE(buffer.cursor, 11);
    }

    // Reads past the end give zeros and clear ok(); writes past the end change nothing.
    void accessOutsideFails_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("access");
        QTest::newRow("reply without value") << 17 << "session then value";
        QTest::newRow("empty reply") << 0 << "session then value";
        // The sizes sit just below what each access needs. Twelve bytes end at index 11, so the
        // 16-bit read lacks its second byte; thirteen bytes hold two of the three that the string
        // asks for.
        QTest::newRow("8-bit at the size") << 12 << "getInt8(12)";
        QTest::newRow("16-bit over the end") << 12 << "getInt16(11)";
        QTest::newRow("64-bit over the end") << 16 << "getInt64(11)";
        QTest::newRow("negative index") << 16 << "getInt32(-1)";
        QTest::newRow("string over the end") << 13 << "getString(3)";
        QTest::newRow("raw bytes over the end") << 13 << "get(3)";
        QTest::newRow("put over the end") << 13 << "putInt32";
    }
    void accessOutsideFails()
    {
        QFETCH(int, size);
        QFETCH(QString, access);
        QByteArray bytes(size, char(0x5A));
        CByteBuffer buffer(&bytes);
        MessageCapture capture;
        if (access == "session then value") {
            // 15 is 11 + 4. With 17 bytes the first read takes 11-14 and leaves ok() set, while
            // the second would need 15-18 and fails.
            const bool hasSession = size >= 15;
            const unsigned int session = buffer.getInt32();
            QCOMPARE(session, hasSession ? 0x5A5A5A5Au : 0u);
            QCOMPARE(buffer.ok(), hasSession);
            QCOMPARE(buffer.getInt32(), 0u);
        } else if (access == "getInt8(12)") {
            QCOMPARE(int(buffer.getInt8(12)), 0);
        } else if (access == "getInt16(11)") {
            QCOMPARE(int(buffer.getInt16(11)), 0);
        } else if (access == "getInt64(11)") {
            QCOMPARE(buffer.getInt64(11), 0ULL);
        } else if (access == "getInt32(-1)") {
            QCOMPARE(buffer.getInt32(-1), 0u);
        } else if (access == "getString(3)") {
            QCOMPARE(buffer.getString(3), std::string());
        } else if (access == "get(3)") {
            signed char dst[3] = {7, 7, 7};
            buffer.get(dst, 3);
            QCOMPARE(QByteArray(reinterpret_cast<char*>(dst), 3), QByteArray(3, '\0'));
        } else if (access == "putInt32") {
            buffer.putInt32(0x01020304);
            QCOMPARE(buffer.bytes, QByteArray(size, char(0x5A)));
        }
        // A row whose access text matches no branch above causes no failure and no message, so it
        // is caught here instead of passing unnoticed.
        QVERIFY(!buffer.ok());
        QVERIFY(capture.contains(QStringLiteral("outside a frame of")));
    }

    void crc_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<uint>("ether");
        QTest::addColumn<uint>("plain");
        QTest::newRow("check string") << QByteArray("123456789") << 0xCBF43926u << 0x2DFD2D88u;
        QTest::newRow("abc") << QByteArray("abc") << 0x352441C2u << 0xCA6598D0u;
        // The plain form starts from zero, so zero bytes leave it at zero. The ether form starts
        // from all ones and inverts the result, which makes even a zero byte count.
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << 0xD202EF8Du << 0x00000000u;
        QTest::newRow("empty") << QByteArray() << 0u << 0u;
    }
    void crc()
    {
        QFETCH(QByteArray, data);
        QFETCH(uint, ether);
        QFETCH(uint, plain);
        CRC32* crc = CRC32::globalInstance();
        QCOMPARE(crc, CRC32::globalInstance());
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
        QCOMPARE(crc->cyg_ether_crc32(bytes, uint(data.size())), ether);
        QCOMPARE(crc->cyg_crc32(bytes, uint(data.size())), plain);
        // Accumulating two pieces, cut anywhere, equals one call over the whole.
        for (int cut = 0; cut <= data.size(); ++cut) {
            // The cuts at 0 and at the full size make one piece empty, so these rounds also need
            // an empty piece to pass the earlier sum through.
            const uint first = crc->cyg_ether_crc32_accumulate(0, bytes, uint(cut));
            QCOMPARE(crc->cyg_ether_crc32_accumulate(first, bytes + cut, uint(data.size() - cut)), ether);
            const uint plainFirst = crc->cyg_crc32_accumulate(0, bytes, uint(cut));
            QCOMPARE(crc->cyg_crc32_accumulate(plainFirst, bytes + cut, uint(data.size() - cut)), plain);
        }
    }

    void crcEdges()
    {
        CRC32* crc = CRC32::globalInstance();
        // A null pointer gives 0 even with a count of 9, and in the accumulating form it discards
        // the sum so far. An empty piece with a real pointer keeps that sum.
        QCOMPARE(crc->cyg_ether_crc32(nullptr, 9), 0u);
        QCOMPARE(crc->cyg_ether_crc32_accumulate(0x1234u, nullptr, 9), 0u);
        QCOMPARE(crc->cyg_ether_crc32_accumulate(0x1234u, bytesOf("x"), 0), 0x1234u);
        QCOMPARE(crc->cyg_crc32_accumulate(0x1234u, bytesOf("x"), 0), 0x1234u);
        QCOMPARE(crc->cyg_ether_crc32_accumulate(crc->cyg_ether_crc32(bytesOf("1234"), 4), bytesOf("56789"), 5),
                 0xCBF43926u);
    }
};

QUORIN_TEST_MAIN(TestByteBuffer)
#include "tst_bytebuffer.moc"
