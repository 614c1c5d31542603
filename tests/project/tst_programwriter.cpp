// The program file: records byte for byte, checksums, jump targets of the control nodes, the
// name field, the 16-bit limit and failed writes.
#include "ProgramDump.h"
#include "TestSupport.h"

#include "project/BinWriter.h"

#include <QBuffer>

#include <memory>

using import::BinWriter;
using QuorinTest::programRecord;
using QuorinTest::programRecords;

namespace {

using NodeList = QList<BinWriter::Node_t*>;

// A record with up to two arguments and a result variable.
BinWriter::NodeCommand* rec(int opcode, std::initializer_list<std::pair<int, float>> args = {}, int result = 0)
{
    // A pair is (type, value), and a call may pass at most four, the length of both arrays. {{0,
    // 2.0f}, {1, 3.0f}} gives types 0 and 1, values 2 and 3, count 2; the other slots stay zero.
    float values[4] = {};
    int types[4] = {};
    int count = 0;
    for (const auto& arg : args) {
        types[count] = arg.first;
        values[count] = arg.second;
        ++count;
    }
    return BinWriter::Node_t::createNode(opcode, count, values, types, result);
}

// The nodes go to the writer as raw pointers and are not freed here. A failed write gives a
// warning, because QVERIFY cannot stand in a function that returns a value; the caller then
// compares whatever bytes arrived.
QByteArray writeProgram(const NodeList& nodes, const QString& name = QStringLiteral("p"))
{
    BinWriter writer;
    writer.m_nodes = nodes;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writer.write(name, buffer))
        qWarning("write failed");
    return buffer.data();
}

// Takes over the node and frees it on return, so a row can pass a factory's result straight in and
// look at one record at any index without building a program around it.
QByteArray writeAt(BinWriter::NodeCommand* node, int index)
{
    const std::unique_ptr<BinWriter::NodeCommand> owned(node);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    owned->write(buffer, index);
    return buffer.data();
}

// A device that takes only the first `limit` bytes and then refuses every write.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }
    qint64 taken = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        // A write that would cross the limit is refused whole, not cut to fit. With a limit of 60
        // and 40 bytes taken, another 40 are refused and taken stays 40.
        if (taken + size > m_limit)
            return -1;
        taken += size;
        return size;
    }

private:
    qint64 m_limit;
};

} // namespace

class TestProgramWriter : public QObject
{
    Q_OBJECT
private slots:
    void recordsByteForByte_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");

        // A record is 40 bytes long. The second argument of programRecord is one more than the
        // index at which the row writes the record: 3 for the jump written at 2, 2 for the end
        // record at 1. The header and the name record both have 1.
        const QByteArray header = programRecord("55AA920000004150", 1);
        QTest::newRow("program p without nodes")
            << writeProgram({})
            << header + programRecord("55AA5F0200004344000070 2E62696E", 1) + programRecord("55AAA100010045441700", 2);
        QTest::newRow("wait as the first node")
            << writeProgram({rec(3, {{0, 1.0f}})}).mid(80, 40) << programRecord("55AA4A0101004344030000 0000803F", 2);
        QTest::newRow("conditional jump at 2")
            << writeAt(BinWriter::Node_t::createJumpNode(1, 5, 3, 7, 0), 2)
            << programRecord("55AA1F0302004344160001 0000A040 00 00004040 00 0000E040", 3);
        const QByteArray always = programRecord("55AA1C0204004344160000 0000803F 00 0000803F", 5);
        // With one argument the jump has no condition: it is written as the constant 1 and the
        // target 1. The next row must reach the same bytes through the five-argument form.
        QTest::newRow("jump that always goes, to 1, at 4")
            << writeAt(BinWriter::Node_t::createJumpNode(1), 4) << always;
        QTest::newRow("the same jump in its conditional form")
            << writeAt(BinWriter::Node_t::createJumpNode(0, 1, 1, 0, 0), 4) << always;
        QTest::newRow("text record hi at 1")
            << writeAt(BinWriter::Node_t::createNodeString(253, QStringLiteral("hi")), 1)
            << programRecord("55AA560201004344FD0000 6869", 2);
        std::unique_ptr<BinWriter::NodeCommand> head(BinWriter::Node_t::createHeadNode());
        QTest::newRow("header factory") << head->bytes() << header;
        std::unique_ptr<BinWriter::NodeCommand> end(BinWriter::Node_t::createEndNode());
        QTest::newRow("end factory") << end->bytes() << programRecord("55AAA100000045441700", 1);
    }
    void recordsByteForByte()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written.toHex(' '), expected.toHex(' '));
    }

    void checksumLeavesOutTheNumbers()
    {
        const QByteArray at1 = writeAt(rec(250, {{0, 2.0f}, {1, 3.0f}}, 4), 1);
        const QByteArray at1000 = writeAt(rec(250, {{0, 2.0f}, {1, 3.0f}}, 4), 1000);
        // Bytes 2 and 3 hold the checksum. The two records differ in their index, 1 against 1000,
        // and in the number that follows from it, so equal checksums show that neither is summed.
        QCOMPARE(at1.mid(2, 2), at1000.mid(2, 2));
        QCOMPARE(programRecords(at1), QStringList{"1 250 (0,2) (1,3) =4"});
        QCOMPARE(programRecords(at1000), QStringList{"1000 250 (0,2) (1,3) =4"});
    }

    void controlNodes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("records");

        {
            // Record 2 tests variable 1 and goes to the body at 3 or past the loop to 6. Record 4
            // changes the variable, and record 5 returns to 2, not 1, because running record 1
            // again would set the counter anew.
            auto* repeat = new BinWriter::NodeRepeat();
            repeat->m_count = {rec(21, {}, 1)};
            repeat->m_body = {rec(3, {{0, 1.0f}})};
            repeat->m_countVar = 1;
            QTest::newRow("repeat") << writeProgram({repeat})
                                    << QStringList{"AP", "0 name \"p.bin\"", "1 21 =1", "2 22 (1,1) (0,3) (0,6)",
                                                   "3 3 (0,1)", "4 21 (1,1) (0,1) (0,45) =1", "5 22 (0,1) (0,2)",
                                                   "6 ED"};
        }
        {
            // Else begins at 5, after the jump at 4 that takes the then branch over it to 6. The
            // second target in record 2 must count that extra jump.
            auto* ifElse = new BinWriter::NodeIfelse();
            ifElse->m_condition = {rec(257, {}, 1)};
            ifElse->m_then = {rec(252)};
            ifElse->m_else = {rec(254)};
            ifElse->m_conditionVar = 1;
            QTest::newRow("if-else") << writeProgram({ifElse})
                                     << QStringList{"AP", "0 name \"p.bin\"", "1 257 =1", "2 22 (1,1) (0,3) (0,5)",
                                                    "3 252", "4 22 (0,1) (0,6)", "5 254", "6 ED"};
        }
        {
            auto* loop = new BinWriter::NodeForever();
            loop->m_body = {rec(3, {{0, 1.0f}})};
            QTest::newRow("forever as the last node")
                << writeProgram({loop})
                << QStringList{"AP", "0 name \"p.bin\"", "1 3 (0,1)", "2 22 (0,1) (0,1)", "3 ED"};
        }
        {
            auto* doIf = new BinWriter::NodeIf();
            doIf->m_condition = {rec(21, {}, 1)};
            doIf->m_body = {rec(250), rec(252)};
            doIf->m_conditionVar = 1;
            // Without a body both targets of the jump at 6 are 7, the record after it. The first
            // if takes 1 to 4, so the second one's targets depend on what stands before it.
            auto* emptyIf = new BinWriter::NodeIf();
            emptyIf->m_condition = {rec(21, {}, 2)};
            emptyIf->m_conditionVar = 2;
            QTest::newRow("if, then an if with an empty body")
                << writeProgram({doIf, emptyIf})
                << QStringList{"AP",    "0 name \"p.bin\"", "1 21 =1", "2 22 (1,1) (0,3) (0,5)", "3 250", "4 252",
                               "5 21 =2", "6 22 (1,2) (0,7) (0,7)", "7 ED"};
        }
        {
            // The targets are the other way round from an if: a true condition leaves for 5, a
            // false one enters the body at 3. The jump at 4 returns to 1 so that the condition is
            // computed again.
            auto* until = new BinWriter::NodeUntil();
            until->m_condition = {rec(255, {}, 1)};
            until->m_body = {rec(254)};
            until->m_conditionVar = 1;
            QTest::newRow("until") << writeProgram({until})
                                   << QStringList{"AP", "0 name \"p.bin\"", "1 255 =1", "2 22 (1,1) (0,5) (0,3)",
                                                  "3 254", "4 22 (0,1) (0,1)", "5 ED"};
        }
        {
            // A false condition returns to 2, the first condition record, not to 3, so that both
            // are computed again. The record in front shifts each index by one.
            auto* waitUntil = new BinWriter::NodeWaitUntil();
            waitUntil->m_condition = {rec(257, {}, 1), rec(21, {{1, 1.0f}}, 2)};
            waitUntil->m_conditionVar = 2;
            QTest::newRow("wait until after a record")
                << writeProgram({rec(261), waitUntil})
                << QStringList{"AP", "0 name \"p.bin\"", "1 261", "2 257 =1", "3 21 (1,1) =2",
                               "4 22 (1,2) (0,5) (0,2)", "5 ED"};
        }
    }
    void controlNodes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, records);
        QCOMPARE(programRecords(file), records);
    }

    void nameAndTextFields_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("expected");

        // Skips the 40-byte header and 10 bytes of the name record and takes the 20-byte field: at
        // most 19 bytes for the name and .bin, then a zero. After 17 letters there is room for .b,
        // after 15 for the whole ending.
        const auto nameField = [](const QString& name) { return writeProgram({}, name).mid(40 + 10, 20); };
        QTest::newRow("17 letters") << nameField("abcdefghijklmnopq") << QByteArray("abcdefghijklmnopq.b\0", 20);
        QTest::newRow("15 bytes fit with .bin") << nameField("abcdefghijklmno") << QByteArray("abcdefghijklmno.bin\0", 20);
        QTest::newRow("empty name") << nameField("") << QByteArray(".bin").append(QByteArray(16, '\0'));
        // Cut at 19 bytes even inside a character: the field is what the robot reads.
        QTest::newRow("cut inside a character")
            << nameField(QStringLiteral("ab程序程序程序")) << QStringLiteral("ab程序程序程序").toUtf8().left(19).append('\0');
        // The text of this record starts at byte 11, one later than a name, so the slice from 10
        // has a zero byte, 19 letters and the closing zero.
        QTest::newRow("text record of 25 bytes")
            << writeAt(BinWriter::Node_t::createNodeString(253, QStringLiteral("abcdefghijklmnopqrstuvwxy")), 1).mid(10, 21)
            << QByteArray("\0abcdefghijklmnopqrs\0", 21);
    }
    void nameAndTextFields()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, expected);
        QCOMPARE(field.toHex(' '), expected.toHex(' '));
    }

    void largestProgramFitsAndOneMoreIsRefused()
    {
        // The nodes take indexes 1 to 65533 and the end record 65534. Its number, low byte first
        // in bytes 34 and 35, is then 65535, the largest that 16 bits hold.
        NodeList nodes;
        for (int i = 0; i < BinWriter::MaxNodeRecords; ++i)
            nodes.append(rec(261));
        const QByteArray largest = writeProgram(nodes);
        QCOMPARE(largest.size(), (BinWriter::MaxNodeRecords + 3) * 40);
        QCOMPARE(programRecords(largest.right(80)), QStringList({"65533 261", "65534 ED"}));
        QCOMPARE(quint8(largest.at(largest.size() - 6)) | quint8(largest.at(largest.size() - 5)) << 8, 65535);

        BinWriter writer;
        // Adds one node more than fits. The refusal has to come before the first byte, hence the
        // empty buffer, and ignoreMessage() fails the case if the warning does not arrive.
        for (int i = 0; i <= BinWriter::MaxNodeRecords; ++i)
            writer.m_nodes.append(rec(261));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not fit")));
        QVERIFY(!writer.write(QStringLiteral("p"), buffer));
        QCOMPARE(buffer.size(), 0);
    }

    void failedWrite_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("header") << 0;
        QTest::newRow("name record") << 60;
        // The program has 9 records, 360 bytes: header, name, five for the repeat, 261 and the
        // end. Byte 170 lies in the fifth record, the loop body; the last row's 359 is one byte
        // short of the whole.
        QTest::newRow("inside a repeat") << 40 * 4 + 10;
        QTest::newRow("end record") << 40 * 8 + 39;
    }
    void failedWrite()
    {
        QFETCH(int, limit);
        BinWriter writer;
        auto* repeat = new BinWriter::NodeRepeat();
        repeat->m_count = {rec(21, {}, 1)};
        repeat->m_body = {rec(3, {{0, 1.0f}})};
        repeat->m_countVar = 1;
        writer.m_nodes = {repeat, rec(261)};
        FullDevice device(limit);
        QVERIFY(!writer.write(QStringLiteral("p"), device));
        QVERIFY(device.taken <= limit);

        FullDevice roomy(40 * 9);
        QVERIFY(writer.write(QStringLiteral("p"), roomy));
        QCOMPARE(roomy.taken, 40 * 9);
    }
};

QUORIN_TEST_MAIN(TestProgramWriter)
#include "tst_programwriter.moc"
