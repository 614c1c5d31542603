#pragma once

#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class Block;
class JsonTextWriter;

// The project file version this system writes; block arrays are written in its form.
constexpr int g_currentFileVer = 2;

// Converts block stacks to and from the JSON block arrays of project.json. Written is the nested
// form: [selector, [[values of row 0], [values of row 1], ...], substack 1, substack 2], the
// substacks present for C blocks only. Read are that form (file version 2 and later) and the flat
// form of Scratch 2.0 files: [selector, values of row 0 ..., substack 1, substack 2].
// A few selectors have a form of their own or come from older formats; readers for them are
// looked up by selector before the rows of the Specs tables.
// A block array that no block holds whole is kept in the block and written back while the block
// stays as read. One read in the flat form is kept in the form that the nested reader reads back
// as the same block (keptInCurrentForm), as the file written holds the nested form.
class BlockIO : public QObject
{
    Q_OBJECT
public:
    // One argument value read from an array: a reporter, or a plain value.
    struct CmdArg
    {
        Block* block = nullptr;
        QVariant value;
    };

    // Reads a block array of a special form (array, stage flag); null when it is not special after all.
    using SpecialReader = std::function<Block*(QJsonArray&, bool)>;
    // Turns a block array of a retired selector into a current block (array, control, looks and
    // operators colours).
    using OldConverter = std::function<Block*(QJsonArray&, int, int, int)>;

    explicit BlockIO(QObject* parent = nullptr);

    static QString stackToString(Block* top, int version);
    static void stackToArray(Block* top, QJsonArray& out, int version);
    // The stack's array written straight as text, its opening bracket at the given level: the same
    // bytes as writing stackToArray's array.
    static void stackToText(Block* top, JsonTextWriter& writer, int level);
    static Block* stringToStack(const QString& text, int version, bool stage);
    // The block that stackToArray writes at the path down the arrays of the stack from `top`: the
    // block's place in the stack, then for each level below, the element of the block that holds
    // it (1 the argument rows, followed by the row and the argument; 2 or 3 a substack, followed
    // by the place in it). Null when no block stands there. A block written as it was read may
    // hold what it does not show: below it, the block found may be another.
    static Block* blockAt(Block* top, const QVector<int>& path);
    static Block* arrayToStack(QJsonArray& stack, int version, bool stage);

    Block* arrayToBlock(QJsonArray& cmd, QString undefinedBlockType, bool stage);
    QStringList specForCmd(QJsonArray& cmd, QString undefinedBlockType);
    Block* specialCmd(QJsonArray& cmd, bool stage);
    Block* convertOldCmd(QJsonArray& cmd);

    int m_version = 0;

    static QMap<QString, SpecialReader> m_specialCmdHandle;
    static QMap<QString, OldConverter> m_oldCmdHandle;

private:
    Block* _arrayToStack(const QJsonArray& stack, bool stage);
    QList<CmdArg> argsForCmd(const QJsonArray& cmd, int count, bool reverse, int first);
    QList<Block*> substacksForCmd(const QJsonArray& cmd, int count);
    CmdArg convertArg(const QJsonValue& value);
    // Whether the array holds something in a place that the block has none for, or argument rows
    // of another length than the block's.
    bool losesContent(const QJsonArray& cmd, Block* block) const;
    // Whether every argument row of the nested form has exactly `count` values (and there is one).
    static bool rowsFit(const QJsonValue& rows, int count);
    // The array of a block kept as read from the flat form, in the form that a file of the current
    // version holds and reads back as the same block: the values from firstValue on (valueCount
    // of them stand before the substacks) and the stacks held, in the current form; what the
    // block has no place for, as read. reporters and substacks are what the values and the
    // elements after them were read into.
    static QJsonArray keptInCurrentForm(const QJsonArray& cmd, Block* block, int firstValue, int valueCount,
                                        const QList<Block*>& reporters, const QList<Block*>& substacks);
    // For a block kept as read: what it holds now, so that a change of it can be told.
    static void rememberReadState(Block* block);

    void initSpecialCmdHandle();
    void initOldCmdHandle();
};

QJsonArray stringListToJsonArray(const QStringList& list);
