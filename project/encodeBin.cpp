/*
 * Turns a script, held as nested JSON arrays, into a tree of program records and saves that tree
 * as a program file. compile() sends each block through a table of handlers keyed by its selector;
 * handlers append nodes, and reporters in argument slots append theirs first and hand back a
 * variable number. A shared path, m_path, tracks the place in the script, so blocks that cannot be
 * compiled are noted by position and the rest still compiles. write() saves what the last
 * compile() left in m_program, so compile() has to run first.
 */
#include "project/encodeBin.h"

#include "blocks/BlockMenus.h"
#include "blocks/Specs.h"
#include "core/AtomicFile.h"
#include "core/LogCategories.h"
#include "net/Motor.h"

#include <QBuffer>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace import {

namespace {

// Opcodes of the records made here: OpcodeWait carries the one argument of a wait block,
// OpcodeCalc two operands and an operator symbol.
constexpr int OpcodeWait = 3;
constexpr int OpcodeCalc = 21;
constexpr int MotorCount = 4;

// A substack element: an array of blocks, or null for none.
bool isStack(const QJsonValue& element)
{
    // A missing element reads as undefined, which is neither, so a block too short for its
    // substack does not pass.
    return element.isArray() || element.isNull();
}

// An element that holds nothing: null or an empty array.
bool holdsNothing(const QJsonValue& element)
{
    return element.isNull() || (element.isArray() && element.toArray().isEmpty());
}

// The low 8 bits of the value truncated toward zero; 0 for a value that is no number.
quint8 lowByte(float value)
{
    // Infinity and NaN have to be caught here: fmod would give NaN for them, and converting that
    // to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    // fmod comes before the integer conversion so that a float beyond the range of qint64 is
    // already reduced to between -255 and 255. 300.7 gives 300, then 44; -50 stays -50 and the
    // mask makes it 206, the byte that reads as -50 when signed.
    return quint8(qint64(std::fmod(std::trunc(double(value)), 256.0)) & 0xFF);
}

} // namespace

// The handler tables are filled once, for the life of the object; compile() resets the state of a
// script but leaves them alone.
encodeBin::encodeBin()
{
    installHandler();
}

void encodeBin::installCommands(std::initializer_list<CommandRow> rows)
{
    using namespace std::placeholders;
    // The bound handler holds this object's address: tables copied into another object would go on
    // calling this one.
    for (const CommandRow& row : rows)
        m_funcHandle.insert(QString::fromUtf8(row.selector), std::bind(row.handler, this, _1, _2));
}

// Reporters have a table of their own because their handlers return a variable number, with 0 for
// a refusal, where command handlers return a bool.
void encodeBin::installReporters(std::initializer_list<ReporterRow> rows)
{
    using namespace std::placeholders;
    for (const ReporterRow& row : rows)
        m_funcCalcHandle.insert(QString::fromUtf8(row.selector), std::bind(row.handler, this, _1, _2));
}

void encodeBin::installHandler()
{
    m_funcHandle.insert(Specs::MAIN, std::bind(&encodeBin::funcMain, this, std::placeholders::_1, std::placeholders::_2));
    installControlHandler();
    installT5Handler();
    installT0Handler();
}

void encodeBin::installControlHandler()
{
    // clang-format off
    installCommands({
        {"doIf",               &encodeBin::funcBoolIf},
        {"doIfElse",           &encodeBin::funcBoolIfElse},
        {"doRepeat",           &encodeBin::funcCalcRepeat},
        {"doWaitUntil",        &encodeBin::funcBoolWaitUntil},
        {"doUntil",            &encodeBin::funcBoolUntil},
        {"doForever",          &encodeBin::funcForever},
        {"wait:elapsed:from:", &encodeBin::funcCalcWait},
    });
    // clang-format on
}

// Compiling

bool encodeBin::compile(const QJsonArray& blocks)
{
    // The list holds plain pointers, so the nodes are deleted before it is cleared. Everything
    // read from the previous compile, the left-out list included, is gone from here on.
    qDeleteAll(m_program.m_nodes);
    m_program.m_nodes.clear();
    // Numbering starts at 1 because 0 is what a reporter returns when it is refused.
    m_varIndex = 1;
    m_errorString.clear();
    m_path.clear();
    m_leftOutPaths.clear();
    m_compiledValues.clear();
    m_leftOut.clear();
    m_holdsBlock = false;
    for (int i = 0; i < blocks.size(); ++i) {
        // Stays alive to the end of the loop body, since the test after ProcessFunc() looks up
        // m_path and needs it to name this block still.
        const PathStep step(*this, {i});
        const QJsonArray block = blocks.at(i).toArray();
        ProcessFunc(block, m_program.m_nodes);
        // Asks whether a top-level block was kept, not whether it made records: a lone main hat
        // counts, though its handler appends no node. Substacks do not matter here, as a kept
        // block may hold blocks that were left out.
        m_holdsBlock = m_holdsBlock || (!block.isEmpty() && !m_leftOutPaths.contains(m_path));
    }
    // Listed by a walk of the script: blocks are compiled in the order their handlers read them,
    // and reporters read as text are noted after the block that holds them.
    if (!m_leftOutPaths.isEmpty())
        listLeftOut(blocks);
    // Left-out blocks alone are no failure: a script with one kept block and five left out returns
    // true, and the five are found in m_leftOut.
    if (!m_holdsBlock)
        m_errorString = tr("没有可下载的程序");
    return m_holdsBlock;
}

bool encodeBin::write(const QString& name, const QString& path)
{
    // AtomicFile lives for this one save; its error text and kept file name are copied into
    // members by writeTo() before it goes.
    AtomicFile file(path);
    return writeTo(name, file);
}

bool encodeBin::write(const QString& name, int folder, const QString& folderPath, const QString& fileName)
{
    AtomicFile file(folder, folderPath, fileName);
    // Set before writeTo() opens the file, so the restriction is known when the file is opened.
    file.setOwnerOnly(true);
    return writeTo(name, file);
}

// Checks run from the cheapest to the disk: the name, whether there is a program at all, its
// record count, then the bytes in memory. The destination is not opened until all of these have
// passed, so a refusal leaves it untouched.
bool encodeBin::writeTo(const QString& name, AtomicFile& file)
{
    m_errorString.clear();
    m_keptFile.clear();
    if (!isSafeName(name))
        return fail(tr("程序名不能包含“/”或“\\”，也不能是“.”或“..”"));
    // Without the blocks it leaves out the script is empty: refused as an empty script is.
    if (!m_holdsBlock)
        return fail(tr("没有可下载的程序"));
    // Counted over the whole tree before anything is serialized, so that a program beyond the
    // limit is refused with both numbers in the message.
    const int records = NodeListSize(m_program.m_nodes);
    if (records > BinWriter::MaxNodeRecords)
        return fail(tr("程序太大：%1 条指令，最多 %2 条").arg(records).arg(BinWriter::MaxNodeRecords));

    // The program is built in memory and written whole or not at all, so nothing half-written is
    // ever sent.
    QByteArray program;
    QBuffer buffer(&program);
    buffer.open(QIODevice::WriteOnly);
    if (!m_program.write(name, buffer))
        return fail(tr("程序文件写入失败：%1").arg(buffer.errorString()));
    // The first step that fails stops the chain, so errorString() below gives the reason of that
    // step.
    const bool written = file.open() && file.write(program) && file.commit();
    // Read on success and on failure alike: a failed save may also have put a file aside that the
    // user should hear of.
    m_keptFile = file.keptFile();
    if (!written)
        return fail(tr("程序文件写入失败：%1").arg(file.errorString()));
    qCDebug(lcRuntime) << "compileDownload2: wrote" << records << "records to" << file.fileName();
    return true;
}

bool encodeBin::compileDownload2(const QJsonArray& blocks, const QString& name, const QString& path)
{
    // The result can be ignored: when no block was kept, write() refuses with the same message
    // through m_holdsBlock.
    compile(blocks);
    return write(name, path);
}

// Rebuilds the paths that compiling pushed, step for step. The second block in the first substack
// of the first block is {0, 2, 1} in both walks; a change to the steps in compileStack() or
// valueArg() has to be made here too, or the lookups miss.
void encodeBin::listLeftOut(const QJsonArray& stack)
{
    for (int i = 0; i < stack.size(); ++i) {
        const PathStep step(*this, {i});
        listLeftOutIn(stack.at(i).toArray());
    }
}

void encodeBin::listLeftOutIn(const QJsonArray& block)
{
    // A left-out block is listed once and not entered: paths noted inside it before it was refused
    // stay in the set, but are not reported separately.
    if (m_leftOutPaths.contains(m_path)) {
        m_leftOut.append({m_path, block.at(0).toString()});
        return;
    }
    // Arguments are walked before substacks, which gives the reading order of the block: its slots
    // first, then the blocks inside it.
    const QJsonArray groups = block.at(1).toArray();
    for (int group = 0; group < groups.size(); ++group) {
        const QJsonArray args = groups.at(group).toArray();
        for (int index = 0; index < args.size(); ++index) {
            if (args.at(index).isArray()) {
                const PathStep step(*this, {1, group, index});
                listLeftOutIn(args.at(index).toArray());
            }
        }
    }
    // Substacks start at element 2, after the selector and the argument rows. An element that is
    // no array converts to an empty one and lists nothing.
    for (int element = 2; element < block.size(); ++element) {
        const PathStep step(*this, {element});
        listLeftOut(block.at(element).toArray());
    }
}

// Pushes steps onto m_path for the life of the object, so each early return restores the path. It
// needs a named local variable: a temporary would take its steps off again at the end of its own
// statement.
encodeBin::PathStep::PathStep(encodeBin& compiler, std::initializer_list<int> steps)
    : m_compiler(compiler)
    , m_count(int(steps.size()))
{
    for (int step : steps)
        m_compiler.m_path.append(step);
}

encodeBin::PathStep::~PathStep()
{
    // Removes as many steps as were pushed, from the end, which is right only while steps are
    // destroyed in the reverse order of their creation, as nested scopes do.
    m_compiler.m_path.resize(m_compiler.m_path.size() - m_count);
}

// The noted path is m_path plus the steps in below, so a block can note one of its own arguments
// without moving m_path.
void encodeBin::leaveOut(const QJsonArray& block, std::initializer_list<int> below)
{
    // An empty array is no block (a text where a block stands reads as one). Any other array is,
    // whatever its name: a number or an array there names no handler, and the canvas shows it.
    if (block.isEmpty())
        return;
    QVector<int> path = m_path;
    for (int step : below)
        path.append(step);
    m_leftOutPaths.insert(path);
}

// Catches reporters that a handler accepted its block without compiling, such as one dropped on a
// menu slot read as text. Runs after the handler, with m_path at the block, and compares each
// argument that is an array with the paths ProcessFuncCalc() has recorded.
void encodeBin::leaveOutUnread(const QJsonArray& block)
{
    const QJsonValue rows = block.at(1);
    if (!rows.isArray())
        return;
    const QJsonArray groups = rows.toArray();
    for (int group = 0; group < groups.size(); ++group) {
        const QJsonArray args = groups.at(group).toArray();
        for (int index = 0; index < args.size(); ++index) {
            if (!args.at(index).isArray())
                continue;
            // Has to match the path valueArg() and controlValue() push, {1, group, index} below
            // the block; otherwise a compiled reporter would be listed as left out.
            QVector<int> path = m_path;
            path << 1 << group << index;
            if (!m_compiledValues.contains(path))
                leaveOut(args.at(index).toArray(), {1, group, index});
        }
    }
}

bool encodeBin::isSafeName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// Returns false in every case, so that callers can record the message and leave in one statement.
bool encodeBin::fail(const QString& message)
{
    m_errorString = message;
    qCWarning(lcRuntime).noquote() << "compileDownload2:" << message;
    return false;
}

// Compiles one command block at m_path into the list. False means its handler refused it; a
// selector without a handler gives true, though the block is left out too. compile() and
// compileStack() ignore the result, so one bad block does not stop those after it.
bool encodeBin::ProcessFunc(const QJsonArray& block, NodeList& out)
{
    const QString selector = block.at(0).toString();
    const auto handler = m_funcHandle.constFind(selector);
    if (handler == m_funcHandle.constEnd()) {
        leaveOut(block);
        return true;
    }
    // A handler may refuse a block after compiling part of it: the program is then that of the
    // script without the block.
    const int nodes = out.size();
    const qint32 firstVariable = m_varIndex;
    const bool accepted = handler.value()(block, out);
    if (accepted) {
        leaveOutUnread(block);
    } else {
        leaveOut(block);
        dropSince(out, nodes, firstVariable);
    }
    return accepted;
}

// Compiles a reporter at m_path and returns the number of the variable that receives its value, or
// 0 when it is left out. Selectors missing from the reporter table are tried as operators by
// commonCalc(), which also refuses unknown ones.
int encodeBin::ProcessFuncCalc(const QJsonArray& block, NodeList& out)
{
    // Recorded whether or not the reporter compiles: the set says that the slot was read as a
    // value, which is what leaveOutUnread() asks.
    m_compiledValues.insert(m_path);
    const QString selector = block.at(0).toString();
    const auto handler = m_funcCalcHandle.constFind(selector);
    const int nodes = out.size();
    const qint32 firstVariable = m_varIndex;
    const int variable = handler == m_funcCalcHandle.constEnd() ? commonCalc(block, out) : handler.value()(block, out);
    if (variable == 0) {
        leaveOut(block);
        dropSince(out, nodes, firstVariable);
    } else {
        leaveOutUnread(block);
    }
    return variable;
}

// Undoes a partly compiled block: deletes the nodes appended since the mark and gives their
// variable numbers back. With 5 nodes at the mark and 8 now, the last three go. Resetting the
// numbers is sound because the nodes that used them go at the same time.
void encodeBin::dropSince(NodeList& out, int nodes, qint32 firstVariable)
{
    // The nodes own the nodes inside them.
    qDeleteAll(out.begin() + nodes, out.end());
    out.erase(out.begin() + nodes, out.end());
    m_varIndex = firstVariable;
}

int encodeBin::commonCalc(const QJsonArray& block, NodeList& out)
{
    const QString op = block.at(0).toString();
    const QJsonArray groups = block.at(1).toArray();
    const QJsonArray args = groups.at(0).toArray();
    // A third element is an empty substack at most: an operator holds no blocks.
    const bool operatorShape = (block.size() == 2 || (block.size() == 3 && holdsNothing(block.at(2))))
                               && groups.size() == 1;
    // "not" takes one operand, every other operator two.
    const int operands = op == QLatin1String("not") ? 1 : 2;
    // Tested before any operand is compiled. An unknown operator has symbol 0, which makes the
    // reporter refused rather than stored with an operator that means nothing.
    if (!operatorShape || getCalcSymbol(op) == 0 || args.size() != operands)
        return 0;
    // Operands first, so that the variable of an expression is numbered after its operands'.
    const Param a = valueArg(args, 0, 0, out);
    // The missing operand of "not" is stored as the literal 0, so each calculation record has the
    // same three arguments.
    const Param b = operands == 2 ? valueArg(args, 0, 1, out) : Param{0, 0.0f};
    return commonCalc(a, b, op, out);
}

// Stores one calculation as three arguments, left, right and operator symbol, with the result
// going to a fresh variable. The symbol is given as a literal, type 0, whatever the operands are.
int encodeBin::commonCalc(Param a, Param b, const QString& op, NodeList& out)
{
    const int result = nextVariable();
    const float values[] = {a.value, b.value, float(getCalcSymbol(op))};
    const int types[] = {a.type, b.type, 0};
    out.append(BinWriter::Node_t::createNode(OpcodeCalc, 3, values, types, result));
    return result;
}

BinWriter::NodeCommand* encodeBin::createNode(int opcode, int argc, const float* values, const int* types, int result)
{
    return BinWriter::Node_t::createNode(opcode, argc, values, types, result);
}

BinWriter::NodeCommand* encodeBin::createNodeString(int opcode, const QString& text)
{
    return BinWriter::Node_t::createNodeString(opcode, text);
}

// Arguments

QString encodeBin::textArg(const QJsonValue& arg)
{
    // Other JSON types, such as true, null or an array, give an empty text. For numbers the
    // shortest form that reads back the same is used, so 2.0 becomes "2" and can match a menu item
    // or pass wholeArg().
    if (arg.isString())
        return arg.toString();
    // Number slots and Scratch 2.0 files store typed numbers as JSON numbers.
    if (arg.isDouble())
        return QString::number(arg.toDouble(), 'g', QLocale::FloatingPointShortest);
    return QString();
}

// Text that is no number reads as 0, since toFloat() returns 0 when it fails.
float encodeBin::numberArg(const QJsonValue& arg)
{
    return textArg(arg).toFloat();
}

// Whole numbers only: " 7 " gives 7, but "3.5" gives 0 rather than 3, because toInt() rejects the
// whole text.
int encodeBin::wholeArg(const QJsonValue& arg)
{
    bool ok = false;
    const int value = textArg(arg).trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

int encodeBin::menuIndex(const QString& menu, const QJsonValue& arg)
{
    return scratch::BlockMenus::menuItemIndex(menu, textArg(arg));
}

// Reads one slot as a record argument: type 0 with the literal's value, or type 1 with the number
// of the variable holding the reporter's result. The row passed in args must be the one that group
// names, since group serves only to build the path.
encodeBin::Param encodeBin::valueArg(const QJsonArray& args, int group, int index, NodeList& out)
{
    const QJsonValue arg = args.at(index);
    if (!arg.isArray())
        return {0, numberArg(arg)};
    const PathStep step(*this, {1, group, index});
    const int variable = ProcessFuncCalc(arg.toArray(), out);
    // A reporter left out leaves its slot empty.
    if (variable == 0)
        return {0, numberArg(QString())};
    return {1, float(variable)};
}

BinWriter::NodeCommand* encodeBin::record(int opcode, std::initializer_list<Param> args, int result)
{
    // Unused places stay 0, and a fifth argument or later is dropped to stay within the arrays.
    float values[4] = {};
    int types[4] = {};
    int count = 0;
    for (const Param& arg : args) {
        if (count == 4)
            break;
        values[count] = arg.value;
        types[count] = arg.type;
        ++count;
    }
    return BinWriter::Node_t::createNode(opcode, count, values, types, result);
}

void encodeBin::appendRecord(NodeList& out, int opcode, std::initializer_list<Param> args)
{
    out.append(record(opcode, args, 0));
}

// The arguments are evaluated by the caller before this runs, so records of nested reporters
// already stand in the list ahead of this one and have taken their variables.
int encodeBin::appendReporter(NodeList& out, int opcode, std::initializer_list<Param> args)
{
    const int result = nextVariable();
    out.append(record(opcode, args, result));
    return result;
}

// True for a block of just a selector and argument rows, where each row has exactly argCount
// arguments. A block with a substack element fails, even when that element is empty.
bool encodeBin::hasRows(const QJsonArray& block, int argCount)
{
    if (block.size() != 2 || !block.at(1).isArray())
        return false;
    const QJsonArray groups = block.at(1).toArray();
    // The canvas keeps at least one row.
    if (groups.isEmpty())
        return false;
    return std::all_of(groups.begin(), groups.end(), [argCount](const QJsonValue& group) {
        return group.isArray() && group.toArray().size() == argCount;
    });
}

// Both [] and [[]] pass, the first because all_of is true for an empty range; null or a missing
// element does not.
bool encodeBin::emptyRows(const QJsonValue& rows)
{
    if (!rows.isArray())
        return false;
    const QJsonArray groups = rows.toArray();
    return std::all_of(groups.begin(), groups.end(),
                       [](const QJsonValue& group) { return group.isArray() && group.toArray().isEmpty(); });
}

bool encodeBin::withoutArguments(const QJsonArray& block)
{
    return block.size() == 2 && emptyRows(block.at(1));
}

// The callback cannot refuse a row, as it returns nothing: once the shape has passed, the block is
// accepted. It gets the group index so that it can hand it on to valueArg() for the path.
bool encodeBin::forEachGroup(const QJsonArray& block, int argCount,
                             const std::function<void(const QJsonArray&, int)>& compile)
{
    // Every row is checked before any is compiled.
    if (!hasRows(block, argCount))
        return false;
    const QJsonArray groups = block.at(1).toArray();
    for (int group = 0; group < groups.size(); ++group)
        compile(groups.at(group).toArray(), group);
    return true;
}

// Leaves arg untouched when it returns false. Does not look at the block's length, so that control
// blocks with substacks can use it; reporterArgument() adds that test.
bool encodeBin::onlyArgument(const QJsonArray& block, QJsonValue& arg)
{
    const QJsonArray groups = block.at(1).toArray();
    if (groups.size() != 1)
        return false;
    const QJsonArray args = groups.at(0).toArray();
    if (args.size() != 1)
        return false;
    arg = args.at(0);
    return true;
}

bool encodeBin::reporterArgument(const QJsonArray& block, QJsonValue& arg)
{
    return block.size() == 2 && onlyArgument(block, arg);
}

// The slot is read as a literal by the given function. A reporter placed there is not compiled,
// and leaveOutUnread() then notes it as left out while this sensor is kept.
int encodeBin::sensorReporter(const QJsonArray& block, NodeList& out, int opcode, float (*read)(const QJsonValue&))
{
    QJsonValue arg;
    return reporterArgument(block, arg) ? appendReporter(out, opcode, {{0, read(arg)}}) : 0;
}

// Gathers rows of port and speed into one record for all four motors. With the rows (port 0, 50)
// and (port 0, 30), motor 0 gets 30 and the other three are not enabled by this block.
bool encodeBin::fourMotor(const QJsonArray& block, NodeList& out, int opcode, const QString& portMenu)
{
    if (!hasRows(block, 2))
        return false;
    // Motor index -> speed; a later group naming the same port replaces the earlier one.
    std::array<std::optional<Param>, MotorCount> speeds;
    const QJsonArray groups = block.at(1).toArray();
    for (int group = 0; group < groups.size(); ++group) {
        const QJsonArray args = groups.at(group).toArray();
        const int motor = menuIndex(portMenu, args.at(0));
        // Compiled before the port is tested, so a reporter beside an unknown port still counts as
        // read and its records stay in the list.
        const Param speed = valueArg(args, group, 1, out);
        if (motor >= 0 && motor < MotorCount)
            speeds[size_t(motor)] = speed;
    }

    quint8 packed[MotorCount] = {};
    quint8 speedBytes[MotorCount] = {};
    for (int i = 0; i < MotorCount; ++i) {
        Motor::MotorPorperty_t motor;
        if (speeds[size_t(i)]) {
            motor.enable = 1;
            // With isVariable set, the speed byte carries the variable's number instead of a
            // speed.
            motor.isVariable = speeds[size_t(i)]->type == 1 ? 1 : 0;
            motor.speed = qint8(lowByte(speeds[size_t(i)]->value));
        }
        packed[i] = Motor::motorPorpertyPack(motor);
        speedBytes[i] = quint8(motor.speed);
    }
    // Arguments 1 and 4 carry bytes, not floats.
    BinWriter::NodeCommand* motors = record(opcode, {{0, 0.0f}, {0, 0.0f}, {0, 0.0f}, {0, 0.0f}}, 0);
    // Argument indexes start at 0 here, so these are arguments 1 and 4. Each holds four bytes,
    // with byte i belonging to motor i.
    motors->setArgBytes(0, packed);
    motors->setArgBytes(3, speedBytes);
    out.append(motors);
    return true;
}

// The main hat and the control blocks

bool encodeBin::funcMain(const QJsonArray& block, NodeList&)
{
    // A hat holds no stack: one read with a stack of its own or with arguments keeps them where
    // the canvas does not show them, and the program could not hold them. Only the first block
    // starts the program: a hat further down starts nothing there.
    return m_path == QVector<int>{0} && withoutArguments(block);
}

// Returns a variable for any input, so that control nodes can refer to their condition or count in
// one way. A literal 10 becomes the calculation 0 + 10, whose result variable is returned. The
// records go into the list passed in, the node's own, not the one around the node.
int encodeBin::controlValue(const QJsonValue& arg, bool isCount, NodeList& list)
{
    if (arg.isArray()) {
        // The fixed path fits only blocks checked by onlyArgument(), where the one argument is at
        // row 0, slot 0.
        const PathStep step(*this, {1, 0, 0});
        const int variable = ProcessFuncCalc(arg.toArray(), list);
        if (variable != 0)
            return variable;
    }
    // A literal; a reporter left out reads as the empty slot, which is 0 and false.
    const float literal = isCount ? numberArg(arg) : (arg.isBool() && arg.toBool() ? 1.0f : 0.0f);
    return commonCalc(Param{0, 0.0f}, Param{0, literal}, QStringLiteral("+"), list);
}

// A refused inner block is left out of the stack without refusing the block around it. A missing
// or null element converts to an empty array and adds nothing.
void encodeBin::compileStack(const QJsonArray& block, int element, NodeList& out)
{
    const QJsonArray stack = block.at(element).toArray();
    for (int i = 0; i < stack.size(); ++i) {
        const PathStep step(*this, {element, i});
        ProcessFunc(stack.at(i).toArray(), out);
    }
}

// The pattern of the control blocks: check the whole shape first, then append the node, then fill
// it. Once appended, the node belongs to the list, and nothing after that point refuses, so no
// half-filled node remains.
bool encodeBin::funcBoolIf(const QJsonArray& block, NodeList& out)
{
    QJsonValue condition;
    if (block.size() != 3 || !isStack(block.at(2)) || !onlyArgument(block, condition))
        return false;
    auto* node = new BinWriter::NodeIf();
    out.append(node);
    node->m_conditionVar = controlValue(condition, false, node->m_condition);
    compileStack(block, 2, node->m_body);
    return true;
}

bool encodeBin::funcBoolIfElse(const QJsonArray& block, NodeList& out)
{
    QJsonValue condition;
    if (block.size() != 4 || !isStack(block.at(2)) || !isStack(block.at(3)) || !onlyArgument(block, condition))
        return false;
    auto* node = new BinWriter::NodeIfelse();
    out.append(node);
    node->m_conditionVar = controlValue(condition, false, node->m_condition);
    // The then branch is compiled before the else branch, so its variables are numbered first.
    compileStack(block, 2, node->m_then);
    compileStack(block, 3, node->m_else);
    return true;
}

bool encodeBin::funcCalcRepeat(const QJsonArray& block, NodeList& out)
{
    QJsonValue count;
    if (block.size() != 3 || !isStack(block.at(2)) || !onlyArgument(block, count))
        return false;
    auto* node = new BinWriter::NodeRepeat();
    out.append(node);
    node->m_countVar = controlValue(count, true, node->m_count);
    compileStack(block, 2, node->m_body);
    return true;
}

bool encodeBin::funcBoolWaitUntil(const QJsonArray& block, NodeList& out)
{
    QJsonValue condition;
    if (block.size() != 2 || !onlyArgument(block, condition))
        return false;
    auto* node = new BinWriter::NodeWaitUntil();
    out.append(node);
    node->m_conditionVar = controlValue(condition, false, node->m_condition);
    return true;
}

bool encodeBin::funcBoolUntil(const QJsonArray& block, NodeList& out)
{
    QJsonValue condition;
    // Without its substack element it is an empty loop.
    const bool shaped = block.size() == 2 || (block.size() == 3 && isStack(block.at(2)));
    if (!shaped || !onlyArgument(block, condition))
        return false;
    auto* node = new BinWriter::NodeUntil();
    out.append(node);
    node->m_conditionVar = controlValue(condition, false, node->m_condition);
    // For a block of two elements this finds no element 2 and leaves the body empty.
    compileStack(block, 2, node->m_body);
    return true;
}

bool encodeBin::funcForever(const QJsonArray& block, NodeList& out)
{
    // A forever loop has no condition, so its rows must be empty; an argument there gets the block
    // refused instead of being dropped unseen.
    if (block.size() != 3 || !emptyRows(block.at(1)) || !isStack(block.at(2)))
        return false;
    auto* node = new BinWriter::NodeForever();
    out.append(node);
    compileStack(block, 2, node->m_body);
    return true;
}

bool encodeBin::funcCalcWait(const QJsonArray& block, NodeList& out)
{
    QJsonValue seconds;
    if (block.size() != 2 || !onlyArgument(block, seconds))
        return false;
    // valueArg() runs while the argument list is built, so the records of a reporter giving the
    // seconds are appended before the wait record that uses their variable.
    appendRecord(out, OpcodeWait, {valueArg(block.at(1).toArray().at(0).toArray(), 0, 0, out)});
    return true;
}

} // namespace import
