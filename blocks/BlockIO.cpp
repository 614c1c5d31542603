#include "blocks/BlockIO.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "blocks/NotationRow.h"
#include "blocks/Specs.h"
#include "core/JsonTextReader.h"
#include "core/JsonTextWriter.h"

#include <QJsonObject>

#include <algorithm>
#include <vector>

QMap<QString, BlockIO::SpecialReader> BlockIO::m_specialCmdHandle;
QMap<QString, BlockIO::OldConverter> BlockIO::m_oldCmdHandle;

namespace {

// Colour of the event hats and the stop block read from special forms.
const int s_eventColor = 0x3D93E8;
const QString s_stopSelector = QStringLiteral("stopScripts");

bool carriesContent(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return false;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [](const QJsonValue& entry) { return carriesContent(entry); });
    }
    return true;
}

// Whether the array holds something besides its selector text: a selector that is no text counts.
bool carriesContentBesideSelector(const QJsonArray& cmd)
{
    if (!cmd.isEmpty() && !cmd.at(0).isString() && carriesContent(cmd.at(0)))
        return true;
    return std::any_of(cmd.begin() + std::min<int>(1, cmd.size()), cmd.end(),
                       [](const QJsonValue& element) { return carriesContent(element); });
}

// An array of arrays, such as a stack array or the argument rows (or nothing that counts).
bool isArrayOfArrays(const QJsonValue& value)
{
    if (!value.isArray())
        return !carriesContent(value);
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(),
                       [](const QJsonValue& entry) { return entry.isArray() || !carriesContent(entry); });
}

// Keeps the array in the block when an element outside `read` carries something: the block
// built from it would lose that on writing.
Block* keepUnread(Block* block, const QJsonArray& cmd, const std::vector<int>& read)
{
    for (int i = 1; i < cmd.size(); ++i) {
        if (std::find(read.begin(), read.end(), i) == read.end() && carriesContent(cmd.at(i))) {
            block->m_originalArray = cmd;
            break;
        }
    }
    return block;
}

// The stop block, its option in a menu slot: "other scripts in sprite" lets a block follow.
Block* stopBlock(const QString& option, int color)
{
    const QJsonObject spec{{QStringLiteral("labels"), BlockIO::tr("stop")}, {QStringLiteral("args"), QStringLiteral("%m.stop")}};
    const QString type = option.startsWith(QLatin1String("other scripts")) ? QStringLiteral(" ") : QStringLiteral("f");
    auto* block = new Block(QString::fromUtf8(JsonTextWriter::compact(spec)), type, color,
                            s_stopSelector, {});
    if (!option.isEmpty())
        block->setArg(0, 0, QVariant(option));
    return block;
}

// The stop option of a stop block array: element 1 as text (flat form) or the first value of its
// first argument row (nested form).
QString stopOption(const QJsonArray& cmd)
{
    const QJsonValue element = cmd.at(1);
    if (element.isArray())
        return element.toArray().at(0).toArray().at(0).toString();
    return element.toString();
}

// Whether element 1 of a stop block array is its option and nothing more: a text, or one row
// holding one text.
bool holdsStopOption(const QJsonArray& cmd)
{
    const QJsonValue element = cmd.at(1);
    if (element.isString())
        return true;
    const QJsonArray rows = element.toArray();
    return rows.size() == 1 && rows.at(0).toArray().size() == 1 && rows.at(0).toArray().at(0).isString();
}

// The element `index` as read when `read` holds, for keepUnread.
std::vector<int> readIf(int index, bool read)
{
    return read ? std::vector<int>{index} : std::vector<int>{};
}

bool isStringArray(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    return value.isArray()
           && std::all_of(array.begin(), array.end(), [](const QJsonValue& entry) { return entry.isString(); });
}

QStringList stringsOf(const QJsonValue& value)
{
    QStringList strings;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& entry : array)
        strings.append(entry.toString());
    return strings;
}

} // namespace

BlockIO::BlockIO(QObject* parent)
    : QObject(parent)
{
    if (m_specialCmdHandle.isEmpty())
        initSpecialCmdHandle();
    if (m_oldCmdHandle.isEmpty())
        initOldCmdHandle();
}

namespace {

// Takes a block stack as nested arrays and values, in document order, and builds QJsonArrays.
class ArrayBuilder
{
public:
    explicit ArrayBuilder(QJsonArray& root) : m_root(root) {}
    void begin() { m_open.emplace_back(); }
    void end()
    {
        QJsonArray done = std::move(m_open.back());
        m_open.pop_back();
        current().append(done);
    }
    void value(const QJsonValue& value) { current().append(value); }
    void value(const QString& value) { current().append(value); }

private:
    QJsonArray& current() { return m_open.empty() ? m_root : m_open.back(); }
    QJsonArray& m_root;
    std::vector<QJsonArray> m_open;
};

// The same, written straight as indented text; the stack's own array opens at the given level.
class TextEmitter
{
public:
    TextEmitter(JsonTextWriter& writer, int level) : m_writer(writer), m_level(level) {}
    void beginStack()
    {
        m_writer.beginArray();
        m_counts.push_back(0);
    }
    void endStack() { end(); }
    void begin()
    {
        m_writer.element(level(), m_counts.back());
        m_writer.beginArray();
        m_counts.push_back(0);
    }
    void end()
    {
        const int closing = level();
        const int count = m_counts.back();
        m_counts.pop_back();
        m_writer.endArray(closing, count);
    }
    void value(const QJsonValue& value)
    {
        m_writer.element(level(), m_counts.back());
        m_writer.value(value, level() + 1);
    }
    void value(const QString& value)
    {
        m_writer.element(level(), m_counts.back());
        m_writer.string(value);
    }

private:
    // Level of the innermost open array.
    int level() const { return m_level + int(m_counts.size()) - 1; }
    JsonTextWriter& m_writer;
    const int m_level;
    std::vector<int> m_counts;
};

template<typename Out>
void emitBlock(Block* block, Out& out);
template<typename Out>
void emitOwnForm(Block* block, Out& out);

// The block's array as its current state gives it, whatever it was read from.
QJsonArray currentArray(Block* block)
{
    QJsonArray array;
    ArrayBuilder builder(array);
    emitOwnForm(block, builder);
    return array;
}

// The blocks of a stack, each as an array, into the open array.
template<typename Out>
void emitStack(Block* top, Out& out)
{
    for (Block* block = top; block; block = block->m_nextBlock) {
        out.begin();
        emitBlock(block, out);
        out.end();
    }
}

// The elements of a block's array, into the open array. A block read from an array that it
// cannot hold whole gives that array back until its own state changes.
template<typename Out>
void emitBlock(Block* block, Out& out)
{
    if (!block->m_originalArray.isEmpty()) {
        const QJsonArray current = currentArray(block);
        const QJsonArray& chosen = current == block->m_readArray ? block->m_originalArray : current;
        for (const QJsonValue& element : chosen)
            out.value(element);
        return;
    }
    emitOwnForm(block, out);
}

template<typename Out>
void emitOwnForm(Block* block, Out& out)
{
    const QString& op = block->m_op;
    out.value(op);
    if (op == Specs::GET_VAR || op == Specs::GET_LIST) {
        out.value(block->m_spec);
        return;
    }
    if (op == Specs::GET_PARAM) {
        out.value(block->m_spec);
        out.value(block->m_type);
        return;
    }
    if (op == Specs::PROCEDURE_DEF) {
        out.value(block->m_spec);
        out.value(stringListToJsonArray(block->m_paramNames));
        out.value(block->m_paramDefaults);
        out.value(block->m_warp);
        return;
    }
    if (op == Specs::CALL)
        out.value(block->m_spec);

    out.begin();
    for (ArgGroup* group : qAsConst(block->m_argGroups)) {
        out.begin();
        // The row's items in order; its labels and icons hold no value.
        for (const RowPart& part : qAsConst(group->m_items)) {
            QGraphicsItem* item = part.item();
            if (BlockArg* slot = asBlockArg(item)) {
                if (slot->m_value.userType() == QMetaType::QString)
                    out.value(slot->m_value.toString());
                else
                    out.value(QJsonValue::fromVariant(slot->m_value));
            } else if (Block* reporter = asBlock(item)) {
                out.begin();
                emitBlock(reporter, out);
                out.end();
            }
        }
        out.end();
    }
    out.end();

    if (!block->isCShaped())
        return;
    out.begin();
    emitStack(block->m_subStack1, out);
    out.end();
    if (block->m_shape->m_shapeType == IfElseShape) {
        out.begin();
        emitStack(block->m_subStack2, out);
        out.end();
    }
}

// The array that writing the block gives.
QJsonArray writtenArray(Block* block)
{
    QJsonArray array;
    ArrayBuilder builder(array);
    emitBlock(block, builder);
    return array;
}

// An element of a flat array that a stack was read from, in the current form: each block array
// in it as the block read from it is written, anything else as read. The stack read has one
// block per element.
QJsonValue stackInCurrentForm(const QJsonValue& element, Block* top)
{
    if (!element.isArray())
        return element;
    QJsonArray stack;
    Block* block = top;
    for (const QJsonValue& entry : element.toArray()) {
        stack.append(entry.isArray() && block ? QJsonValue(writtenArray(block)) : entry);
        if (block)
            block = block->m_nextBlock;
    }
    return stack;
}

} // namespace

QString BlockIO::stackToString(Block* top, int version)
{
    QJsonArray stack;
    stackToArray(top, stack, version);
    return QString::fromUtf8(JsonTextWriter::indented(stack));
}

void BlockIO::stackToArray(Block* top, QJsonArray& out, int)
{
    ArrayBuilder builder(out);
    emitStack(top, builder);
}

namespace {

Block* nthOfStack(Block* first, int place)
{
    Block* block = place >= 0 ? first : nullptr;
    for (; block && place > 0; --place)
        block = block->m_nextBlock;
    return block;
}

// The reporter written as that argument of the row; null for a slot's value.
Block* reporterAt(Block* block, int group, int index)
{
    if (group < 0 || group >= block->m_argGroups.size())
        return nullptr;
    int place = 0;
    for (const RowPart& part : qAsConst(block->m_argGroups.at(group)->m_items)) {
        QGraphicsItem* item = part.item();
        if (!asBlockArg(item) && !asBlock(item))
            continue;
        if (place++ == index)
            return asBlock(item);
    }
    return nullptr;
}

} // namespace

Block* BlockIO::blockAt(Block* top, const QVector<int>& path)
{
    if (path.isEmpty())
        return nullptr;
    Block* block = nthOfStack(top, path.first());
    int step = 1;
    while (block && step < path.size()) {
        const int element = path.at(step);
        if (element == 1 && step + 2 < path.size()) {
            block = reporterAt(block, path.at(step + 1), path.at(step + 2));
            step += 3;
        } else if ((element == 2 || element == 3) && step + 1 < path.size()) {
            block = nthOfStack(element == 2 ? block->m_subStack1 : block->m_subStack2, path.at(step + 1));
            step += 2;
        } else {
            return nullptr;
        }
    }
    return block;
}

Block* BlockIO::stringToStack(const QString& text, int version, bool stage)
{
    QJsonArray stack = JsonTextReader::array(text.toUtf8());
    return arrayToStack(stack, version, stage);
}

Block* BlockIO::arrayToStack(QJsonArray& stack, int version, bool stage)
{
    // Each block would be laid out as it is built, again for every argument set and every block
    // added below it: the stack is laid out once, when it is complete.
    const Block::LayoutHold hold;
    BlockIO io;
    io.m_version = version;
    return io._arrayToStack(stack, stage);
}

// Writing

void BlockIO::stackToText(Block* top, JsonTextWriter& writer, int level)
{
    TextEmitter out(writer, level);
    out.beginStack();
    emitStack(top, out);
    out.endStack();
}

// Reading

Block* BlockIO::_arrayToStack(const QJsonArray& stack, bool stage)
{
    Block* top = nullptr;
    Block* last = nullptr;
    for (const QJsonValue& element : stack) {
        QJsonArray cmd = element.toArray();
        Block* block = nullptr;
        try {
            block = arrayToBlock(cmd, QString(), stage);
        } catch (...) {
            block = new Block(QStringLiteral("undefined"), QStringLiteral(" "), 0xD00000, QString(), {});
        }
        if (!top)
            top = block;
        else
            last->linkNext(block);
        last = block;
    }
    // The chain is laid out once, as the insertion of its last block would: inserting block by
    // block lays the whole chain out after every block. A single block stays as read.
    if (last != top)
        top->fixStackLayout();
    return top;
}

Block* BlockIO::arrayToBlock(QJsonArray& cmd, QString undefinedBlockType, bool stage)
{
    if (Block* special = specialCmd(cmd, stage)) {
        special->fixArgLayout();
        rememberReadState(special);
        return special;
    }
    if (Block* converted = convertOldCmd(cmd)) {
        converted->fixArgLayout();
        rememberReadState(converted);
        return converted;
    }

    const QString selector = cmd.at(0).toString();
    QJsonArray args = cmd;
    Block* block = nullptr;
    bool madeUp = false;
    // Defaults that the values read replace, applied once the values are in: none for the rows
    // they fill.
    QStringList laterDefaults;
    if (selector == Specs::CALL) {
        block = new Block(cmd.at(1).toString(), QString(), Specs::procedureColor, Specs::CALL, {});
        args.removeFirst();
    } else {
        const QStringList row = specForCmd(cmd, undefinedBlockType);
        madeUp = row.at(Specs::cat_index).isNull();
        QString label = row.at(Specs::spec_index);
        if (stage && row.at(Specs::opcode_index) == QLatin1String("whenClicked"))
            label = QStringLiteral("when Stage clicked");
        QStringList defaults = row.mid(Specs::defargs_index);
        // Every argument row of the array fills a row of the block, the first one at least (the
        // flat form holds one): those rows would show their defaults only to take the values.
        const bool valuesFill = !madeUp && !defaults.isEmpty()
                                && (m_version < 2 || !cmd.at(1).toArray().isEmpty());
        if (valuesFill)
            laterDefaults.swap(defaults);
        block = new Block(label, row.at(Specs::type_index), Specs::blockColor(row.at(Specs::cat_index).toInt()),
                          row.at(Specs::opcode_index), defaults);
        if (valuesFill && block->m_labelGroup)
            block->m_labelGroup->setDefaultArgs(laterDefaults);
    }

    // What the block has no place for is kept as read and written back with all it holds. The
    // block still shows what it can hold. A call without a spec text would be written with one.
    const bool keep = madeUp ? carriesContentBesideSelector(cmd)
                             : losesContent(args, block) || (selector == Specs::CALL && !cmd.at(1).isString());
    if (keep && madeUp) {
        // Its values are shown as words, in either form (see NotationRow::storedValues): the
        // flat form is kept as it is unless the current form would read it as rows.
        block->m_originalArray = m_version < 2 && NotationRow::holdsRows(cmd, g_currentFileVer, 1)
                                     ? keptInCurrentForm(cmd, block, 1, int(cmd.size()) - 1, {}, {})
                                     : cmd;
        NotationRow::layOutStored(block, cmd, m_version, 1);
        block->fixArgLayout();
        rememberReadState(block);
        return block;
    }

    const int count = block->ArgsLength();
    // A row in Scratch 2.0's notation has no argument rows: it shows its stored values itself,
    // which it may keep in Scratch's flat form in every version. A procedure call stores them
    // after its spec text.
    const bool notation = NotationRow::isNotation(block->m_spec);
    const int firstValue = selector == Specs::CALL ? 2 : 1;
    QList<Block*> substacks;
    // Of the flat form: how many values stand before the substacks, and the reporters read from
    // them, by position.
    int flatValues = -1;
    QList<Block*> flatReporters;
    if (m_version < 2 || (notation && !NotationRow::holdsRows(cmd, m_version, firstValue))) {
        const QList<CmdArg> values = argsForCmd(args, count, block->m_rightToLeft, 1);
        flatValues = notation ? NotationRow::slotCount(block->m_spec) : count;
        substacks = substacksForCmd(args, flatValues);
        for (int i = 0; i < values.size(); ++i) {
            flatReporters.append(values.at(block->m_rightToLeft ? values.size() - 1 - i : i).block);
            if (values.at(i).block)
                block->setArg(i, 0, values.at(i).block);
            else
                block->setArg(i, 0, values.at(i).value);
        }
    } else {
        substacks = substacksForCmd(args, 1);
        const QJsonArray groups = args.at(1).toArray();
        for (int g = 0; g < groups.size(); ++g) {
            const QList<CmdArg> values = argsForCmd(groups.at(g).toArray(), count, block->m_rightToLeft, 0);
            if (g > 0)
                block->addArgGroup();
            for (int i = 0; i < values.size(); ++i) {
                if (values.at(i).block)
                    block->setArg(i, g, values.at(i).block);
                else
                    block->setArg(i, g, values.at(i).value);
            }
        }
    }

    const bool ifElse = block->m_shape && block->m_shape->m_shapeType == IfElseShape;
    // A file of this program's own version reads a kept array as it is written: one read in the
    // flat form is kept in the form that reads back as the same block.
    const QJsonArray kept = keep && m_version < 2
                                ? keptInCurrentForm(cmd, block, firstValue, flatValues, flatReporters, substacks)
                                : cmd;
    for (int i = 0; i < substacks.size(); ++i) {
        Block* substack = substacks.at(i);
        if (!substack)
            continue;
        if (i == 0 && block->isCShaped())
            block->insertBlockSub1(substack);
        else if (i == 1 && ifElse)
            block->insertBlockSub2(substack);
        else
            delete substack;
    }

    if (!laterDefaults.isEmpty())
        block->m_defaultArgs = laterDefaults;
    if (notation)
        NotationRow::layOutStored(block, cmd, m_version, firstValue);
    block->fixArgLayout();
    if (keep) {
        block->m_originalArray = kept;
        rememberReadState(block);
    }
    return block;
}

QJsonArray BlockIO::keptInCurrentForm(const QJsonArray& cmd, Block* block, int firstValue, int valueCount,
                                      const QList<Block*>& reporters, const QList<Block*>& substacks)
{
    // A call without its spec text holds nothing after it.
    if (cmd.size() < firstValue)
        return cmd;
    // Values shown as words (a row in Scratch's notation) stay as read where the current form
    // reads them the same way, not as rows; other values go into one argument row, a reporter
    // as it is written.
    const bool notation = NotationRow::isNotation(block->m_spec);
    const bool rows = !notation || NotationRow::holdsRows(cmd, g_currentFileVer, firstValue);
    QJsonArray kept;
    for (int i = 0; i < firstValue; ++i)
        kept.append(cmd.at(i));
    const int valuesEnd = std::min(firstValue + valueCount, int(cmd.size()));
    if (rows) {
        QJsonArray row;
        for (int i = firstValue; i < valuesEnd; ++i) {
            Block* reporter = notation ? nullptr : reporters.value(i - firstValue);
            row.append(reporter && cmd.at(i).isArray() ? QJsonValue(writtenArray(reporter)) : cmd.at(i));
        }
        QJsonArray rowsArray;
        rowsArray.append(row);
        kept.append(rowsArray);
    } else {
        for (int i = firstValue; i < valuesEnd; ++i)
            kept.append(cmd.at(i));
    }
    // Then the substacks the block holds, each block in it as written, and what it has no place
    // for, as read.
    const int held = !block->isCShaped() ? 0 : block->m_shape->m_shapeType == IfElseShape ? 2 : 1;
    for (int i = valuesEnd; i < cmd.size(); ++i) {
        const int substack = i - (firstValue + valueCount);
        kept.append(substack >= 0 && substack < held ? stackInCurrentForm(cmd.at(i), substacks.value(substack))
                                                     : cmd.at(i));
    }
    return kept;
}

void BlockIO::rememberReadState(Block* block)
{
    if (!block->m_originalArray.isEmpty())
        block->m_readArray = currentArray(block);
}

bool BlockIO::losesContent(const QJsonArray& cmd, Block* block) const
{
    const int count = block->ArgsLength();
    const bool holdsFirst = block->isCShaped();
    const bool holdsSecond = holdsFirst && block->m_shape->m_shapeType == IfElseShape;
    // Rows of another length than the block's: values would be dropped, or made up as null.
    if (m_version < 2) {
        if (cmd.size() - 1 < count)
            return true;
    } else if (!rowsFit(cmd.at(1), count)) {
        return true;
    }
    for (int i = 1; i < cmd.size(); ++i) {
        const QJsonValue element = cmd.at(i);
        if (!carriesContent(element))
            continue;
        if (m_version < 2) {
            if (i <= count)
                continue;
            if ((i == count + 1 && holdsFirst) || (i == count + 2 && holdsSecond)) {
                if (isArrayOfArrays(element))
                    continue;
            }
            return true;
        }
        if (i == 1) {
            // The argument rows: one array per row.
            if (!element.isArray() || !isArrayOfArrays(element))
                return true;
            continue;
        }
        if (((i == 2 && holdsFirst) || (i == 3 && holdsSecond)) && isArrayOfArrays(element))
            continue;
        return true;
    }
    return false;
}

bool BlockIO::rowsFit(const QJsonValue& rows, int count)
{
    const QJsonArray array = rows.toArray();
    if (array.isEmpty())
        return count == 0;
    return std::all_of(array.begin(), array.end(),
                       [count](const QJsonValue& row) { return row.isArray() && row.toArray().size() == count; });
}

QStringList BlockIO::specForCmd(QJsonArray& cmd, QString undefinedBlockType)
{
    QString selector = cmd.at(0).toString();
    if (selector == QLatin1String("\\\\"))
        selector = QStringLiteral("%");
    const QStringList row = Specs::getSpec(selector);
    if (!row.isEmpty())
        return row;
    return NotationRow::rowForUnknown(selector, cmd, m_version, undefinedBlockType);
}

Block* BlockIO::specialCmd(QJsonArray& cmd, bool stage)
{
    const auto handler = m_specialCmdHandle.constFind(cmd.at(0).toString());
    if (handler == m_specialCmdHandle.constEnd())
        return nullptr;
    return handler.value()(cmd, stage);
}

Block* BlockIO::convertOldCmd(QJsonArray& cmd)
{
    const auto converter = m_oldCmdHandle.constFind(cmd.at(0).toString());
    if (converter == m_oldCmdHandle.constEnd())
        return nullptr;
    return converter.value()(cmd, Specs::blockColor(Specs::controlCategory), Specs::blockColor(Specs::looksCategory),
                             Specs::blockColor(Specs::operatorsCategory));
}

QList<BlockIO::CmdArg> BlockIO::argsForCmd(const QJsonArray& cmd, int count, bool reverse, int first)
{
    QList<CmdArg> args;
    for (int i = first; i < first + count; ++i)
        args.append(convertArg(cmd.at(i)));
    if (reverse)
        std::reverse(args.begin(), args.end());
    return args;
}

QList<Block*> BlockIO::substacksForCmd(const QJsonArray& cmd, int count)
{
    QList<Block*> stacks;
    for (int i = count + 1; i < cmd.size(); ++i) {
        const QJsonValue element = cmd.at(i);
        stacks.append(element.isNull() ? nullptr : _arrayToStack(element.toArray(), false));
    }
    return stacks;
}

BlockIO::CmdArg BlockIO::convertArg(const QJsonValue& value)
{
    CmdArg arg;
    if (value.isArray()) {
        QJsonArray cmd = value.toArray();
        arg.block = arrayToBlock(cmd, QStringLiteral("r"), false);
    } else {
        arg.value = value.toVariant();
    }
    return arg;
}

// Special forms and retired selectors

void BlockIO::initSpecialCmdHandle()
{
    // In these readers an element of another type than the block holds (a damaged or hand-made
    // file) is read only in part, if at all: it counts as unread.
    m_specialCmdHandle.insert(Specs::GET_VAR, [](QJsonArray& cmd, bool) {
        return keepUnread(new Block(cmd.at(1).toString(), QStringLiteral("r"), Specs::variableColor, Specs::GET_VAR, {}),
                          cmd, readIf(1, cmd.at(1).isString()));
    });
    m_specialCmdHandle.insert(Specs::GET_LIST, [](QJsonArray& cmd, bool) {
        return keepUnread(new Block(cmd.at(1).toString(), QStringLiteral("r"), Specs::listColor, Specs::GET_LIST, {}),
                          cmd, readIf(1, cmd.at(1).isString()));
    });
    m_specialCmdHandle.insert(Specs::PROCEDURE_DEF, [](QJsonArray& cmd, bool) {
        auto* block = new Block(QString(), QStringLiteral("p"), Specs::procedureColor, Specs::PROCEDURE_DEF, {});
        // [procDef, spec, parameter names, defaults, warp]; older files: [procDef, spec, names, warp].
        // The names first: the declaration that setSpec builds shows them.
        block->m_paramNames = stringsOf(cmd.at(2));
        block->setSpec(cmd.at(1).toString(), {});
        if (cmd.size() >= 5) {
            block->m_paramDefaults = cmd.at(3).toArray();
            block->m_warp = cmd.at(4).toBool();
        } else if (cmd.at(3).isBool()) {
            block->m_warp = cmd.at(3).toBool();
        } else {
            block->m_paramDefaults = cmd.at(3).toArray();
        }
        const int warp = cmd.size() >= 5 ? 4 : 3;
        std::vector<int> read;
        if (cmd.at(1).isString())
            read.push_back(1);
        if (isStringArray(cmd.at(2)))
            read.push_back(2);
        if (cmd.at(3).isArray())
            read.push_back(3);
        if (cmd.at(warp).isBool())
            read.push_back(warp);
        return keepUnread(block, cmd, read);
    });
    m_specialCmdHandle.insert(Specs::GET_PARAM, [](QJsonArray& cmd, bool) {
        // [getParam, name, type letter]; without a type letter it reports a value.
        const QString type = cmd.at(2).isString() ? cmd.at(2).toString() : QStringLiteral("r");
        std::vector<int> read = readIf(1, cmd.at(1).isString());
        if (cmd.at(2).isString())
            read.push_back(2);
        return keepUnread(new Block(cmd.at(1).toString(), type, Specs::parameterColor, Specs::GET_PARAM, {}), cmd,
                          read);
    });
    m_specialCmdHandle.insert(QStringLiteral("changeVariable"), [](QJsonArray& cmd, bool) -> Block* {
        const QString operation = cmd.at(2).toString();
        Block* block = nullptr;
        if (operation == Specs::SET_VAR)
            block = new Block(QStringLiteral("set %m.var to %s"), QStringLiteral(" "), Specs::variableColor,
                              Specs::SET_VAR, {});
        else if (operation == Specs::CHANGE_VAR)
            block = new Block(QStringLiteral("change %m.var by %n"), QStringLiteral(" "), Specs::variableColor,
                              Specs::CHANGE_VAR, {});
        return block ? keepUnread(block, cmd, {2}) : nullptr;
    });
    m_specialCmdHandle.insert(QStringLiteral("EventHatMorph"), [](QJsonArray& cmd, bool) {
        if (cmd.at(1).toString() == QLatin1String("Scratch-StartClicked"))
            return keepUnread(new Block(QStringLiteral("when @greenFlag clicked"), QStringLiteral("h"), s_eventColor,
                                        QStringLiteral("whenGreenFlag"), {}),
                              cmd, {1});
        return keepUnread(new Block(QStringLiteral("when I receive %m.broadcast"), QStringLiteral("h"), s_eventColor,
                                    QStringLiteral("whenIReceive"), {}),
                          cmd, {});
    });
    m_specialCmdHandle.insert(QStringLiteral("MouseClickEventHatMorph"), [](QJsonArray& cmd, bool) {
        return keepUnread(new Block(QStringLiteral("when I am clicked"), QStringLiteral("h"), s_eventColor,
                                    QStringLiteral("whenClicked"), {}),
                          cmd, {});
    });
    m_specialCmdHandle.insert(QStringLiteral("KeyEventHatMorph"), [](QJsonArray& cmd, bool) {
        return keepUnread(new Block(QStringLiteral("when %m.key key pressed"), QStringLiteral("h"), s_eventColor,
                                    QStringLiteral("whenKeyPressed"), {}),
                          cmd, {});
    });
    m_specialCmdHandle.insert(s_stopSelector, [](QJsonArray& cmd, bool) {
        return keepUnread(stopBlock(stopOption(cmd), s_eventColor), cmd, readIf(1, holdsStopOption(cmd)));
    });
}

void BlockIO::initOldCmdHandle()
{
    const OldConverter mathFunction = [](QJsonArray& cmd, int, int, int operators) {
        return keepUnread(new Block(QStringLiteral("%m.mathOp of %n"), QStringLiteral("r"), operators,
                                    QStringLiteral("computeFunction:of:"), {}),
                          cmd, {});
    };
    m_oldCmdHandle.insert(QStringLiteral("abs"), mathFunction);
    m_oldCmdHandle.insert(QStringLiteral("sqrt"), mathFunction);
    m_oldCmdHandle.insert(QStringLiteral("doReturn"), [](QJsonArray& cmd, int control, int, int) {
        return keepUnread(stopBlock(QStringLiteral("this script"), control), cmd, {});
    });
    m_oldCmdHandle.insert(QStringLiteral("stopAll"), [](QJsonArray& cmd, int control, int, int) {
        return keepUnread(stopBlock(QStringLiteral("all"), control), cmd, {});
    });
    m_oldCmdHandle.insert(QStringLiteral("showBackground:"), [](QJsonArray& cmd, int, int looks, int) {
        return keepUnread(new Block(QStringLiteral("switch backdrop to %m.backdrop"), QStringLiteral(" "), looks,
                                    QStringLiteral("startScene"), {}),
                          cmd, {});
    });
    m_oldCmdHandle.insert(QStringLiteral("nextBackground"), [](QJsonArray& cmd, int, int looks, int) {
        return keepUnread(new Block(QStringLiteral("next background"), QStringLiteral(" "), looks,
                                    QStringLiteral("nextScene"), {}),
                          cmd, {});
    });
    m_oldCmdHandle.insert(QStringLiteral("doForeverIf"), [](QJsonArray& cmd, int control, int, int) {
        auto* inner = new Block(QStringLiteral("if %b then"), QStringLiteral("c"), control, QStringLiteral("doIf"), {});
        auto* outer = new Block(QStringLiteral("forever"), QStringLiteral("cf"), control, QStringLiteral("doForever"), {});
        keepUnread(outer, cmd, readIf(2, isArrayOfArrays(cmd.at(2))));
        // The inner stack of this old form is flat, whatever the file's version.
        if (outer->m_originalArray.isEmpty() && cmd.at(2).isArray()) {
            BlockIO flat;
            if (Block* body = flat._arrayToStack(cmd.at(2).toArray(), false))
                inner->insertBlockSub1(body);
        }
        inner->fixArgLayout();
        outer->insertBlockSub1(inner);
        return outer;
    });
}

QJsonArray stringListToJsonArray(const QStringList& list)
{
    QJsonArray array;
    for (const QString& item : list)
        array.append(item);
    return array;
}
