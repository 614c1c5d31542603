/*
 * Turns a tree of program nodes into a stream of fixed-size, little-endian records. The header
 * record goes out first, then a name record numbered 0, the nodes from 1 on, and an end record.
 * One counter is passed by reference through the nested writes, and each record takes its number
 * from it and advances it. Control nodes become conditional jumps whose targets are worked out
 * from node sizes before the skipped records exist, so each size() must equal the number of
 * records its write() puts out.
 */
#include "project/BinWriter.h"

#include "core/LogCategories.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

namespace import {

namespace {

// Byte offsets of the record fields.
constexpr int StartAt = 0;
constexpr int ChecksumAt = 2;
constexpr int IndexAt = 4;
constexpr int KindAt = 6;
constexpr int OpcodeAt = 8;
constexpr int FirstArgAt = 10; // each argument: type byte, then the float
// Four arguments of five bytes from offset 10 fill bytes 10 to 29, right up to the result field at
// 30.
constexpr int ArgWidth = 5;
constexpr int MaxArgs = 4;
constexpr int ResultAt = 30;
constexpr int NextIndexAt = 34;
// A text placed at offset 11 fills bytes 11 to 29 at most, so it never reaches the result field.
constexpr int TextLength = 19;

constexpr int OpcodeCalc = 21;
constexpr int OpcodeJump = 22;
constexpr int OpcodeEnd = 23;

void putU16(char* record, int at, int value)
{
    // Only the low 16 bits are kept; BinWriter::write() limits the program's size before any
    // record is numbered.
    qToLittleEndian<quint16>(quint16(value), record + at);
}

quint16 getU16(const char* record, int at)
{
    return qFromLittleEndian<quint16>(record + at);
}

void putArg(char* record, int position, int type, float value)
{
    char* at = record + FirstArgAt + position * ArgWidth;
    at[0] = char(type);
    quint32 bits;
    // The float's bit pattern is copied, not converted to an integer, and then stored low byte
    // first whatever the host's byte order.
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint32>(bits, at + 1);
}

float getArgValue(const char* record, int position)
{
    const quint32 bits = qFromLittleEndian<quint32>(record + FirstArgAt + position * ArgWidth + 1);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void setKind(char* record, const char (&kind)[3])
{
    record[KindAt] = kind[0];
    record[KindAt + 1] = kind[1];
}

// 1 plus the bytes that do not number the record: the sum it has with index 0 and next index 1.
void sealChecksum(char* record)
{
    // The record's own number and the next one are left out of the sum, so a record can be sealed
    // when it is built and numbered later without sealing it again. A change to any other byte
    // from the kind field on needs a new seal.
    putU16(record, ChecksumAt, 1 + getMask(record, KindAt, NextIndexAt) + getMask(record, NextIndexAt + 2, BinWriter::RecordSize));
}

BinWriter::NodeCommand* textRecord(int opcode, const QString& text, int at)
{
    auto* node = new BinWriter::NodeCommand();
    setKind(node->m_record, "CD");
    putU16(node->m_record, OpcodeAt, opcode);
    // Cut at 19 bytes, also inside a character: the field is what the robot reads.
    const QByteArray utf8 = text.toUtf8();
    // The constructor has zeroed the record, so a shorter text is followed by zeros.
    std::memcpy(node->m_record + at, utf8.constData(), size_t(std::min(TextLength, int(utf8.size()))));
    sealChecksum(node->m_record);
    return node;
}

// Writes a record built for this place and lets it go.
bool writeOnce(QIODevice& file, int& index, BinWriter::NodeCommand* record)
{
    // The record is freed on a failed write as well.
    const std::unique_ptr<BinWriter::NodeCommand> owned(record);
    return owned->write(file, index);
}

BinWriter::NodeCommand* backJump(int target)
{
    // An unconditional jump is a conditional one on the constant 1; the false target 0 is only a
    // filler. Targets travel as floats, which hold every 16-bit number exactly.
    const float values[] = {1.0f, float(target), 0.0f};
    const int types[] = {0, 0, 0};
    return BinWriter::Node_t::createNode(OpcodeJump, 3, values, types, 0);
}

BinWriter::NodeCommand* conditionJump(int variable, int trueTarget, int falseTarget)
{
    // Type 1 marks the first argument as the number of a variable, where type 0 passes the value
    // itself.
    return BinWriter::Node_t::createJumpNode(1, variable, trueTarget, falseTarget, 0);
}

void deleteNodes(QList<BinWriter::Node_t*>& list)
{
    qDeleteAll(list);
    list.clear();
}

} // namespace

int getCalcSymbol(const QString& op)
{
    static const QHash<QString, int> s_codes = {
        {"+",   43},
        {"-",   45},
        {"*",   42},
        {"/",   47},
        {">",   62},
        {"<",   60},
        {">=",  123},
        {"<=",  121},
        {"=",   122},
        {"!=",  94},
        {"&",   76},
        {"|",   248},
        {"not", 33},
    };
    // An operator not in the table gives 0.
    return s_codes.value(op, 0);
}

int getMask(const char* data, int from, int to)
{
    int sum = 0;
    for (int i = from; i < to; ++i)
        sum += static_cast<unsigned char>(data[i]);
    return sum;
}

int NodeListSize(const QList<BinWriter::Node_t*>& list)
{
    int size = 0;
    for (const BinWriter::Node_t* node : list)
        size += node->size();
    return size;
}

bool NodeListWrite(QIODevice& file, int& index, const QList<BinWriter::Node_t*>& list)
{
    // Stops at the first failure; what was written before it stays in the device.
    for (BinWriter::Node_t* node : list) {
        if (!node->write(file, index))
            return false;
    }
    return true;
}

// Writer

BinWriter::~BinWriter()
{
    // Nodes own the nodes in their lists, so this frees the whole tree.
    deleteNodes(m_nodes);
}

bool BinWriter::write(QString name, QIODevice& file)
{
    // Checked before the first byte goes out, so a program that is too long leaves the device
    // untouched.
    const int records = NodeListSize(m_nodes);
    if (records > MaxNodeRecords) {
        qCWarning(lcRuntime) << "BinWriter: a program of" << records << "records does not fit the 16-bit record numbers";
        return false;
    }
    const std::unique_ptr<NodeCommand> header(Node_t::createHeadNode());
    // Written directly, not through NodeCommand::write(), so the header does not use up a number:
    // it keeps index 0 and next index 1 from the constructor.
    if (file.write(header->m_record, RecordSize) != RecordSize)
        return false;
    int counter = 0;
    name.append(QStringLiteral(".bin"));
    return writeOnce(file, counter, Node_t::createNameNode(name)) && NodeListWrite(file, counter, m_nodes)
        && writeOnce(file, counter, Node_t::createEndNode());
}

// Record factories

BinWriter::Node_t::~Node_t() = default;

BinWriter::NodeCommand* BinWriter::Node_t::createNode(int opcode, int argc, const float* values, const int* types,
                                                      int result)
{
    auto* node = new NodeCommand();
    char* record = node->m_record;
    setKind(record, "CD");
    putU16(record, OpcodeAt, opcode);
    // Arguments past the fourth are dropped, and unused ones stay zero. Both arrays must hold at
    // least as many entries as are read.
    for (int i = 0; i < std::min(argc, MaxArgs); ++i)
        putArg(record, i, types[i], values[i]);
    putU16(record, ResultAt, result);
    sealChecksum(record);
    return node;
}

BinWriter::NodeCommand* BinWriter::Node_t::createNodeString(int opcode, const QString& text)
{
    return textRecord(opcode, text, FirstArgAt + 1);
}

BinWriter::NodeCommand* BinWriter::Node_t::createNameNode(const QString& name)
{
    return textRecord(0, name, FirstArgAt);
}

BinWriter::NodeCommand* BinWriter::Node_t::createJumpNode(int conditionType, int condition, int trueTarget,
                                                          int falseTarget, int result)
{
    const float values[] = {float(condition), float(trueTarget), float(falseTarget)};
    const int types[] = {conditionType, 0, 0};
    return createNode(OpcodeJump, 3, values, types, result);
}

BinWriter::NodeCommand* BinWriter::Node_t::createJumpNode(int target)
{
    return backJump(target);
}

BinWriter::NodeCommand* BinWriter::Node_t::createHeadNode()
{
    auto* node = new NodeCommand();
    setKind(node->m_record, "AP");
    sealChecksum(node->m_record);
    return node;
}

BinWriter::NodeCommand* BinWriter::Node_t::createEndNode()
{
    auto* node = new NodeCommand();
    setKind(node->m_record, "ED");
    putU16(node->m_record, OpcodeAt, OpcodeEnd);
    sealChecksum(node->m_record);
    return node;
}

// One record

BinWriter::NodeCommand::NodeCommand()
    : Node_t(1)
{
    std::memset(m_record, 0, sizeof m_record);
    m_record[StartAt] = char(0x55);
    m_record[StartAt + 1] = char(0xAA);
    putU16(m_record, NextIndexAt, 1);
}

bool BinWriter::NodeCommand::write(QIODevice& file, int& index)
{
    // Numbering happens at write time because a record's place is known only then.
    setIndex(index);
    ++index;
    return file.write(m_record, RecordSize) == RecordSize;
}

void BinWriter::NodeCommand::setIndex(int index)
{
    putU16(m_record, IndexAt, index);
    putU16(m_record, NextIndexAt, index + 1);
}

void BinWriter::NodeCommand::printNode() const
{
    QString line = QStringLiteral("索引:%1| 函数名:%2| type:%3 value:%4| type:%5 value:%6| type:%7 value:%8| "
                                  "type:%9 value:%10| row:%11")
                       .arg(getU16(m_record, IndexAt), 4)
                       .arg(getU16(m_record, OpcodeAt), 4);
    // Each arg() call fills the lowest marker left, so the loop fills %3 to %10 in pairs and the
    // last call fills %11.
    for (int i = 0; i < MaxArgs; ++i) {
        line = line.arg(int(qint8(m_record[FirstArgAt + i * ArgWidth])), 1)
                   .arg(double(getArgValue(m_record, i)), 4, 'g');
    }
    qCDebug(lcRuntime).noquote() << line.arg(getU16(m_record, NextIndexAt), 4);
}

void BinWriter::NodeCommand::setArgBytes(int position, const quint8 (&bytes)[4])
{
    std::memcpy(m_record + FirstArgAt + position * ArgWidth + 1, bytes, sizeof bytes);
    // The argument bytes count in the checksum, so it is made anew; the argument's type byte stays
    // as it was.
    sealChecksum(m_record);
}

QByteArray BinWriter::NodeCommand::bytes() const
{
    return QByteArray(m_record, RecordSize);
}

// Control nodes. c is the number of the node's own conditional jump, s the number of its first
// record; every target is computed from the sizes of what it skips before that is written.

BinWriter::NodeIf::~NodeIf()
{
    deleteNodes(m_condition);
    deleteNodes(m_body);
}

int BinWriter::NodeIf::size() const
{
    return NodeListSize(m_condition) + NodeListSize(m_body) + 1;
}

bool BinWriter::NodeIf::write(QIODevice& file, int& index)
{
    if (!NodeListWrite(file, index, m_condition))
        return false;
    // With two condition records from 5 on and a body of three, c is 7: true goes to 8, false to
    // 11, the first record after the node.
    const int c = index;
    return writeOnce(file, index, conditionJump(m_conditionVar, c + 1, c + 1 + NodeListSize(m_body)))
        && NodeListWrite(file, index, m_body);
}

BinWriter::NodeIfelse::~NodeIfelse()
{
    deleteNodes(m_condition);
    deleteNodes(m_then);
    deleteNodes(m_else);
}

int BinWriter::NodeIfelse::size() const
{
    return NodeListSize(m_condition) + NodeListSize(m_then) + NodeListSize(m_else) + 2;
}

bool BinWriter::NodeIfelse::write(QIODevice& file, int& index)
{
    if (!NodeListWrite(file, index, m_condition))
        return false;
    const int c = index;
    const int thenSize = NodeListSize(m_then);
    // d is the number of the jump that ends the then branch and skips the else branch. With c =
    // 11, two then records and three else records, d is 14, false goes to 15 and the jump at 14
    // goes to 18.
    const int d = c + 1 + thenSize;
    return writeOnce(file, index, conditionJump(m_conditionVar, c + 1, c + 2 + thenSize))
        && NodeListWrite(file, index, m_then)
        && writeOnce(file, index, createJumpNode(0, 1, d + 1 + NodeListSize(m_else), 0, 0))
        && NodeListWrite(file, index, m_else);
}

BinWriter::NodeUntil::~NodeUntil()
{
    deleteNodes(m_condition);
    deleteNodes(m_body);
}

int BinWriter::NodeUntil::size() const
{
    return NodeListSize(m_condition) + NodeListSize(m_body) + 2;
}

bool BinWriter::NodeUntil::write(QIODevice& file, int& index)
{
    // The loop returns here so that the condition is worked out again on each pass.
    const int s = index;
    if (!NodeListWrite(file, index, m_condition))
        return false;
    const int c = index;
    // True leaves the loop and false enters the body, the reverse of NodeIf. With s = 4, one
    // condition record and a body of two, c is 5: true goes to 9, false to 6, and the jump at 8
    // returns to 4.
    return writeOnce(file, index, conditionJump(m_conditionVar, c + 2 + NodeListSize(m_body), c + 1))
        && NodeListWrite(file, index, m_body) && writeOnce(file, index, backJump(s));
}

BinWriter::NodeWaitUntil::~NodeWaitUntil()
{
    deleteNodes(m_condition);
}

int BinWriter::NodeWaitUntil::size() const
{
    return NodeListSize(m_condition) + 1;
}

bool BinWriter::NodeWaitUntil::write(QIODevice& file, int& index)
{
    const int s = index;
    if (!NodeListWrite(file, index, m_condition))
        return false;
    const int c = index;
    // There is no body: false goes straight back to the first condition record, and true goes on
    // to the next record.
    return writeOnce(file, index, conditionJump(m_conditionVar, c + 1, s));
}

BinWriter::NodeRepeat::~NodeRepeat()
{
    deleteNodes(m_count);
    deleteNodes(m_body);
}

int BinWriter::NodeRepeat::size() const
{
    return NodeListSize(m_count) + NodeListSize(m_body) + 3;
}

bool BinWriter::NodeRepeat::write(QIODevice& file, int& index)
{
    if (!NodeListWrite(file, index, m_count))
        return false;
    // The loop returns to c, past the count records; going back to them would set the count again
    // on every pass.
    const int c = index;
    // The count is taken once, then counted down in its own variable.
    const float countDown[] = {float(m_countVar), 1.0f, float(getCalcSymbol(QStringLiteral("-")))};
    const int countDownTypes[] = {1, 0, 0};
    // With c = 3 and a body of two, the body is 4 and 5, the countdown 6 and the jump back 7, so
    // the exit target is 8.
    return writeOnce(file, index, conditionJump(m_countVar, c + 1, c + 3 + NodeListSize(m_body)))
        && NodeListWrite(file, index, m_body)
        && writeOnce(file, index, createNode(OpcodeCalc, 3, countDown, countDownTypes, m_countVar))
        && writeOnce(file, index, backJump(c));
}

BinWriter::NodeForever::~NodeForever()
{
    deleteNodes(m_body);
}

int BinWriter::NodeForever::size() const
{
    return NodeListSize(m_body) + 1;
}

bool BinWriter::NodeForever::write(QIODevice& file, int& index)
{
    const int s = index;
    // With an empty body the jump targets itself.
    return NodeListWrite(file, index, m_body) && writeOnce(file, index, backJump(s));
}

} // namespace import
