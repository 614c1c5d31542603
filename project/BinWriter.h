#pragma once

#include <QList>
#include <QtGlobal>
#include <QString>

class QByteArray;
class QIODevice;

namespace import {

// Writes a compiled program as the robot's program file: a header record, a name record, the
// records of the program nodes in tree order and an end record, 40 bytes each, little-endian.
// Records are numbered from the name record (0) on; the control nodes resolve their jump targets
// from the sizes of what they skip as they are written.
class BinWriter
{
public:
    class Node_t;
    class NodeCommand;
    class NodeIf;
    class NodeIfelse;
    class NodeUntil;
    class NodeWaitUntil;
    class NodeRepeat;
    class NodeForever;

    static constexpr int RecordSize = 40;
    // Node records that leave every index, next index and jump target within the 16-bit fields:
    // the end record takes number N + 1 and names N + 2 as its next.
    static constexpr int MaxNodeRecords = 65533;

    BinWriter() = default;
    virtual ~BinWriter();
    BinWriter(const BinWriter&) = delete;
    BinWriter& operator=(const BinWriter&) = delete;

    // Writes the whole file into the open device: header, name record (name + ".bin"), the nodes,
    // end record. False when a write fails; nothing at all is written when the nodes give more than
    // MaxNodeRecords records.
    bool write(QString name, QIODevice& file);

    // The top-level nodes, owned.
    QList<Node_t*> m_nodes;
};

// A program node: one record, or a control block with the lists of nodes it runs.
class BinWriter::Node_t
{
public:
    explicit Node_t(int kind) : m_kind(kind) {}
    virtual ~Node_t();
    Node_t(const Node_t&) = delete;
    Node_t& operator=(const Node_t&) = delete;

    // Appends the node's records, numbered from index on, and leaves index at the number after
    // them. False when the device refused a write.
    virtual bool write(QIODevice& file, int& index) = 0;
    // The number of records write() appends.
    virtual int size() const = 0;

    // Records with index 0, next index 1 and their checksum; the caller owns them.
    // The first min(argc, 4) arguments: type from types[i] (low 8 bits), value values[i].
    static NodeCommand* createNode(int opcode, int argc, const float* values, const int* types, int result);
    // A record carrying a text (its first 19 UTF-8 bytes) at bytes 11-29 instead of arguments.
    static NodeCommand* createNodeString(int opcode, const QString& text);
    // The name record: opcode 0, the text at bytes 10-28.
    static NodeCommand* createNameNode(const QString& name);
    static NodeCommand* createJumpNode(int conditionType, int condition, int trueTarget, int falseTarget, int result);
    // The jump that always goes.
    static NodeCommand* createJumpNode(int target);
    static NodeCommand* createHeadNode();
    static NodeCommand* createEndNode();

    // 1 command, 2 if, 3 if-else, 4 until, 5 wait until, 6 repeat, 7 forever.
    const int m_kind;
};

class BinWriter::NodeCommand : public Node_t
{
public:
    NodeCommand();
    bool write(QIODevice& file, int& index) override;
    int size() const override { return 1; }
    // Numbers the record as write() does, without writing; the checksum stays as built.
    void setIndex(int index);
    // Puts four raw bytes in place of argument position's float value and seals the checksum anew.
    void setArgBytes(int position, const quint8 (&bytes)[4]);
    // One debug line with the record's number, opcode, arguments and next number.
    void printNode() const;
    QByteArray bytes() const;

    char m_record[RecordSize];
};

// Condition records, a jump on the condition variable, the body.
class BinWriter::NodeIf : public Node_t
{
public:
    NodeIf() : Node_t(2) {}
    ~NodeIf() override;
    bool write(QIODevice& file, int& index) override;
    int size() const override;

    QList<Node_t*> m_condition;
    QList<Node_t*> m_body;
    int m_conditionVar = 0;
};

// Condition records, a jump to the else list when false, the then list, a jump past the else
// list, the else list.
class BinWriter::NodeIfelse : public Node_t
{
public:
    NodeIfelse() : Node_t(3) {}
    ~NodeIfelse() override;
    bool write(QIODevice& file, int& index) override;
    int size() const override;

    QList<Node_t*> m_condition;
    QList<Node_t*> m_then;
    QList<Node_t*> m_else;
    int m_conditionVar = 0;
};

// Condition records, a jump out of the loop when true, the body, a jump back to the condition.
class BinWriter::NodeUntil : public Node_t
{
public:
    NodeUntil() : Node_t(4) {}
    ~NodeUntil() override;
    bool write(QIODevice& file, int& index) override;
    int size() const override;

    QList<Node_t*> m_condition;
    QList<Node_t*> m_body;
    int m_conditionVar = 0;
};

// Condition records and a jump back to them while false.
class BinWriter::NodeWaitUntil : public Node_t
{
public:
    NodeWaitUntil() : Node_t(5) {}
    ~NodeWaitUntil() override;
    bool write(QIODevice& file, int& index) override;
    int size() const override;

    QList<Node_t*> m_condition;
    int m_conditionVar = 0;
};

// Count records (run once), a jump out when the count is 0, the body, the count-down, a jump back.
class BinWriter::NodeRepeat : public Node_t
{
public:
    NodeRepeat() : Node_t(6) {}
    ~NodeRepeat() override;
    bool write(QIODevice& file, int& index) override;
    int size() const override;

    QList<Node_t*> m_count;
    QList<Node_t*> m_body;
    int m_countVar = 0;
};

// The body and a jump back to its start.
class BinWriter::NodeForever : public Node_t
{
public:
    NodeForever() : Node_t(7) {}
    ~NodeForever() override;
    bool write(QIODevice& file, int& index) override;
    int size() const override;

    QList<Node_t*> m_body;
};

// The operator code of an operator selector in a calc record (opcode 21); 0 for any other text.
int getCalcSymbol(const QString& op);

// The sum of size() over the list.
int NodeListSize(const QList<BinWriter::Node_t*>& list);
// Writes every node of the list, first to last; false at the first failed write.
bool NodeListWrite(QIODevice& file, int& index, const QList<BinWriter::Node_t*>& list);
// The sum of the unsigned bytes data[from] .. data[to - 1]; 0 when from >= to.
int getMask(const char* data, int from, int to);

} // namespace import
