#pragma once

#include "project/BinWriter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>

class QJsonValue;

class AtomicFile;

namespace import {

// Compiles the main script, in the nested block-array form of the project file, into the robot's
// program file. Command blocks compile by selector through m_funcHandle, reporters through
// m_funcCalcHandle; a command without a handler is left out, any other reporter is compiled as an
// operator. A block left out leaves nothing of itself in the program, which is that of the script
// without it: a command is dropped from its stack, a reporter leaves its slot empty (""). The
// object holds the program it compiled last: leftOut() tells what it does not hold of the script,
// write() writes it. Program variables are numbered from 1 in every compile.
class encodeBin
{
    Q_DECLARE_TR_FUNCTIONS(import::encodeBin)
public:
    using NodeList = QList<BinWriter::Node_t*>;
    // Appends the block's nodes; false when the block has the wrong shape for the handler (what it
    // appended is dropped then).
    using FuncHandle = std::function<bool(const QJsonArray&, NodeList&)>;
    // Appends the reporter's nodes and gives the program variable that will hold its value; 0 when
    // the reporter has the wrong shape (what it appended is dropped then).
    using CalcHandle = std::function<int(const QJsonArray&, NodeList&)>;

    // One operand of a calc record: type 0 an immediate value, 1 a program variable's number.
    struct Param
    {
        qint32 type = 0;
        float value = 0.0f;
    };

    // A block of the script that the program does not hold as it stands: a command without a
    // handler, a reporter that is neither a robot reporter nor an operator of its number of
    // operands, a reporter in a slot that its block reads as text, a block of a shape its handler
    // drops, or a main hat anywhere but first in the script. Every array but an empty one is a
    // block where a block stands, one whose name is no text too (a number, a block wrapped in
    // another array). The path indexes the script's arrays down to the block: its place in the
    // script, then for each level below, the element of the block holding it (1 the argument
    // rows, followed by the row and the argument; 2 or 3 a substack, followed by the place in it).
    struct Omission
    {
        QVector<int> path;
        // Element 0 of the block; empty where that is no text, as the canvas has it.
        QString selector;
    };

    encodeBin();
    encodeBin(const encodeBin&) = delete;
    encodeBin& operator=(const encodeBin&) = delete;

    // Compiles the script into the program this object holds, in memory, finding on the way what
    // it leaves out (leftOut()); time linear in the script. False, with the reason in
    // errorString(), when the program holds no block of the script: the script is empty or every
    // block in it is left out (write() refuses that program).
    bool compile(const QJsonArray& blocks);
    // The blocks that the program compiled last leaves out of its script, or does not hold as
    // they stand, in script order; of a block left out whole, nothing inside it is named.
    const QList<Omission>& leftOut() const { return m_leftOut; }
    // Writes the program compiled last, named `name`, to the file at `path`, whole or not at all.
    // False, with the reason in errorString(), when nothing was written: a program of no block of
    // its script, a name that could leave the folder (a path separator, "." or ".."), a program too
    // large for the 16-bit record numbers, or a failed write. The folder must exist.
    bool write(const QString& name, const QString& path);
    // The same into the file fileName in the folder open at the handle (a data folder's, which
    // stays the caller's), named folderPath in messages; the file written is the user's alone.
    bool write(const QString& name, int folder, const QString& folderPath, const QString& fileName);
    // compile(), then write().
    bool compileDownload2(const QJsonArray& blocks, const QString& name, const QString& path);
    // Why the last compile or write refused the program, for the user.
    QString errorString() const { return m_errorString; }
    // Where the last write kept a file that stood in its way (its error or notice names it);
    // empty for none.
    QString keptFile() const { return m_keptFile; }

    // Compiles one block in command position; a block left out appends nothing.
    bool ProcessFunc(const QJsonArray& block, NodeList& out);
    // Compiles one block in value position and gives the variable that holds its value; 0, having
    // appended nothing, for a block left out.
    int ProcessFuncCalc(const QJsonArray& block, NodeList& out);
    // An operator reporter: its operands first (post-order), then its calc record. 0, having
    // appended nothing, for a reporter that is no operator, has another number of operands ("not"
    // takes one, the others two), or has a third element holding anything.
    int commonCalc(const QJsonArray& block, NodeList& out);
    // One calc record over two given operands.
    int commonCalc(Param a, Param b, const QString& op, NodeList& out);

    // Fill the handler maps: the main hat, then the control, T5 and T0 blocks (the constructor
    // does it).
    void installHandler();
    void installControlHandler();
    void installT5Handler();
    void installT0Handler();
    // The main hat: no record of its own. False for one holding anything (arguments, a stack), and
    // for one anywhere but first in the script.
    bool funcMain(const QJsonArray& block, NodeList& out);

    static BinWriter::NodeCommand* createNode(int opcode, int argc, const float* values, const int* types, int result);
    static BinWriter::NodeCommand* createNodeString(int opcode, const QString& text);

    // The next program variable to hand out.
    qint32 m_varIndex = 1;
    QMap<QString, FuncHandle> m_funcHandle;
    QMap<QString, CalcHandle> m_funcCalcHandle;

private:
    using CommandMember = bool (encodeBin::*)(const QJsonArray&, NodeList&);
    using ReporterMember = int (encodeBin::*)(const QJsonArray&, NodeList&);
    struct CommandRow
    {
        const char* selector;
        CommandMember handler;
    };
    struct ReporterRow
    {
        const char* selector;
        ReporterMember handler;
    };
    void installCommands(std::initializer_list<CommandRow> rows);
    void installReporters(std::initializer_list<ReporterRow> rows);

    // Arguments. A plain argument reads as text: a string as it stands, a number in its shortest
    // form, anything else as empty text.
    static QString textArg(const QJsonValue& arg);
    // A float from a number or a text (0.0 when the text is none).
    static float numberArg(const QJsonValue& arg);
    // A base-10 whole number from the text (0 when it is none).
    static int wholeArg(const QJsonValue& arg);
    // The argument's 0-based position in the menu's items, -1 when it is none.
    static int menuIndex(const QString& menu, const QJsonValue& arg);
    // The argument at that row and place of the block being compiled: a reporter compiled into
    // `out` gives (1, its variable); a plain value, or a reporter left out (the empty slot),
    // (0, its number).
    Param valueArg(const QJsonArray& args, int group, int index, NodeList& out);
    // A record of up to four arguments.
    static BinWriter::NodeCommand* record(int opcode, std::initializer_list<Param> args, int result);
    // A command record, result variable 0.
    static void appendRecord(NodeList& out, int opcode, std::initializer_list<Param> args);
    // A reporter's record into the next variable, which it gives.
    int appendReporter(NodeList& out, int opcode, std::initializer_list<Param> args);
    int nextVariable() { return m_varIndex++; }
    // Deletes the nodes appended to `out` after its first `nodes` and hands the variables out
    // again from `firstVariable`.
    void dropSince(NodeList& out, int nodes, qint32 firstVariable);

    // A robot block of exactly two elements whose element 1 holds one row or more, each of
    // `argCount` arguments.
    static bool hasRows(const QJsonArray& block, int argCount);
    // Argument rows that hold nothing: an array of empty rows.
    static bool emptyRows(const QJsonValue& rows);
    // A robot block of no arguments: exactly two elements, element 1 rows that are all empty.
    static bool withoutArguments(const QJsonArray& block);
    // The argument groups of a block of hasRows(), one call per group with its arguments and its
    // row. False, with nothing compiled, when the shape is wrong.
    static bool forEachGroup(const QJsonArray& block, int argCount,
                             const std::function<void(const QJsonArray&, int)>& compile);
    // The argument of a block whose element 1 is one group of one argument; false for any other.
    static bool onlyArgument(const QJsonArray& block, QJsonValue& arg);
    // The same for a robot reporter, which must have exactly two elements.
    static bool reporterArgument(const QJsonArray& block, QJsonValue& arg);
    // A robot reporter of one argument: one record with (0, the argument read by `read`), into the
    // next variable; variable 0 and no record when the block has another shape.
    int sensorReporter(const QJsonArray& block, NodeList& out, int opcode, float (*read)(const QJsonValue&));
    // Sensor ports of the two models' reporters.
    static float t5Port(const QJsonValue& arg);
    static float t0Port(const QJsonValue& arg);
    // One record naming up to four motors: their packed bytes and their speeds.
    bool fourMotor(const QJsonArray& block, NodeList& out, int opcode, const QString& portMenu);

    // The control blocks.
    bool funcBoolIf(const QJsonArray& block, NodeList& out);
    bool funcBoolIfElse(const QJsonArray& block, NodeList& out);
    bool funcCalcRepeat(const QJsonArray& block, NodeList& out);
    bool funcBoolWaitUntil(const QJsonArray& block, NodeList& out);
    bool funcBoolUntil(const QJsonArray& block, NodeList& out);
    bool funcForever(const QJsonArray& block, NodeList& out);
    bool funcCalcWait(const QJsonArray& block, NodeList& out);
    // A control block's condition or count (its only argument) into a variable of its own
    // making, its records into `list`; gives the variable. A reporter left out gives what the
    // empty slot gives.
    int controlValue(const QJsonValue& arg, bool isCount, NodeList& list);
    // The blocks of the block's substack at that element; anything but an array (null, or no
    // element at all) is an empty one.
    void compileStack(const QJsonArray& block, int element, NodeList& out);
    // The blocks of the stack at the path, in script order, into m_leftOut: each block noted as
    // left out, and inside the others those below them.
    void listLeftOut(const QJsonArray& stack);
    void listLeftOutIn(const QJsonArray& block);

    // Where the block being compiled stands (Omission::path): a step down while it lives.
    class PathStep
    {
    public:
        PathStep(encodeBin& compiler, std::initializer_list<int> steps);
        ~PathStep();
        PathStep(const PathStep&) = delete;
        PathStep& operator=(const PathStep&) = delete;

    private:
        encodeBin& m_compiler;
        int m_count;
    };
    // Notes the block at the current path (and the steps below it) as left out; a block around it
    // noted too takes its place in leftOut(). An empty array is no block.
    void leaveOut(const QJsonArray& block, std::initializer_list<int> below = {});
    // After the block's handler took it: reporters in its argument rows that it did not compile
    // as values were read as text, and are left out.
    void leaveOutUnread(const QJsonArray& block);

    // T5 commands.
    bool funcRunMove_250(const QJsonArray& block, NodeList& out);
    bool funcT5AllSmallMotor(const QJsonArray& block, NodeList& out);
    bool funcT5AllBigMotor(const QJsonArray& block, NodeList& out);
    bool funcClose_254(const QJsonArray& block, NodeList& out);
    bool funcSetSound_251(const QJsonArray& block, NodeList& out);
    bool funcSetLed_252(const QJsonArray& block, NodeList& out);
    bool funcT5DisplayString(const QJsonArray& block, NodeList& out);
    bool funcSetDisplay_253(const QJsonArray& block, NodeList& out);
    bool funcMicrophone_266(const QJsonArray& block, NodeList& out);
    bool funcCamera_260(const QJsonArray& block, NodeList& out);
    bool funcInitCompass_263(const QJsonArray& block, NodeList& out);
    bool funcResetTime_261(const QJsonArray& block, NodeList& out);
    // T5 reporters.
    int funcSupersonicObstacle_255(const QJsonArray& block, NodeList& out);
    int funcSupersonicDistance_256(const QJsonArray& block, NodeList& out);
    int funcTouch_257(const QJsonArray& block, NodeList& out);
    int funcColor_258(const QJsonArray& block, NodeList& out);
    int funcGrayScale_259(const QJsonArray& block, NodeList& out);
    int funcSystemTime_262(const QJsonArray& block, NodeList& out);
    int funcGetCompass_264(const QJsonArray& block, NodeList& out);
    int funcGyro_265(const QJsonArray& block, NodeList& out);
    // T0 commands.
    bool funcT0RunMotor(const QJsonArray& block, NodeList& out);
    bool funcT0AllSmallMotor(const QJsonArray& block, NodeList& out);
    bool funcT0CloseMotor(const QJsonArray& block, NodeList& out);
    bool funcT0Speaker(const QJsonArray& block, NodeList& out);
    // T0 reporters.
    int funcT0SupersonicObstacle(const QJsonArray& block, NodeList& out);
    int funcT0SupersonicDistance(const QJsonArray& block, NodeList& out);
    int funcT0Touch(const QJsonArray& block, NodeList& out);
    int funcT0Color(const QJsonArray& block, NodeList& out);
    int funcT0Grayscale(const QJsonArray& block, NodeList& out);

    // Whether a program name can stand in a file name without leaving its folder.
    static bool isSafeName(const QString& name);
    bool fail(const QString& message);
    // Writes the program compiled last, named `name`, through the file (write()).
    bool writeTo(const QString& name, AtomicFile& file);

    QString m_errorString;
    QString m_keptFile;
    // The program compiled last; whether it holds a block of its script.
    BinWriter m_program;
    bool m_holdsBlock = false;
    QVector<int> m_path;
    // The paths of the blocks noted as left out, of the reporters compiled as values.
    QSet<QVector<int>> m_leftOutPaths;
    QSet<QVector<int>> m_compiledValues;
    QList<Omission> m_leftOut;
};

} // namespace import
