/*
 * Converts a chain of blocks to a JSON array and back, recursively. Each block becomes an array of
 * its selector, its argument groups and, for loop and if-else shapes, one or two nested stacks; a
 * reporter in an argument slot is nested in the same form. The static functions work through a
 * temporary BlockIO. Reading goes from _arrayToStack to arrayToBlock, which finds the selector's
 * spec row, builds the block, fills its arguments and attaches its substacks, themselves read by
 * _arrayToStack.
 */
#include "project/BlockIO.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"

#include <QJsonDocument>

BlockIO::BlockIO(QObject* parent)
    : QObject(parent)
{
}

QString BlockIO::stackToString(Block* top, int version)
{
    QJsonArray stack;
    stackToArray(top, stack, version);
    return QString::fromUtf8(QJsonDocument(stack).toJson(QJsonDocument::Indented));
}

void BlockIO::stackToArray(Block* top, QJsonArray& out, int version)
{
    BlockIO io;
    io.m_version = version;
    io._stackToArray(top, out);
}

Block* BlockIO::stringToStack(const QString& text, int version, bool stage)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that does not parse, or whose top level is not an array, becomes an empty array, and
    // the result is then a null block.
    QJsonArray stack = document.isArray() ? document.array() : QJsonArray();
    return arrayToStack(stack, version, stage);
}

Block* BlockIO::arrayToStack(QJsonArray& stack, int version, bool stage)
{
    BlockIO io;
    io.m_version = version;
    return io._arrayToStack(stack, stage);
}

void BlockIO::_stackToArray(Block* top, QJsonArray& out)
{
    for (Block* block = top; block; block = block->m_nextBlock) {
        QJsonArray cmd;
        blockToArray(block, cmd);
        out.append(cmd);
    }
}

void BlockIO::blockToArray(Block* block, QJsonArray& out)
{
    out.append(block->m_op);
    QJsonArray groups;
    for (ArgGroup* group : qAsConst(block->m_argGroups)) {
        group->collectArgs();
        QJsonArray values;
        for (QGraphicsItem* item : qAsConst(group->m_args)) {
            if (BlockArg* slot = asBlockArg(item)) {
                values.append(QJsonValue::fromVariant(slot->m_value));
            } else if (Block* reporter = asBlock(item)) {
                QJsonArray nested;
                blockToArray(reporter, nested);
                values.append(nested);
            }
        }
        groups.append(values);
    }
    out.append(groups);

    // A block without a shape ends after its groups. An empty substack is still written, as an
    // empty array, so positions stay fixed: selector 0, groups 1, first stack 2, second stack 3.
    if (!block->m_shape)
        return;
    const SHAPE_TYPE outline = block->m_shape->m_shapeType;
    if (outline == LoopShape || outline == FinalLoopShape || outline == IfElseShape) {
        QJsonArray first;
        _stackToArray(block->m_subStack1, first);
        out.append(first);
    }
    if (outline == IfElseShape) {
        QJsonArray second;
        _stackToArray(block->m_subStack2, second);
        out.append(second);
    }
}

Block* BlockIO::_arrayToStack(const QJsonArray& stack, bool stage)
{
    Block* top = nullptr;
    Block* last = nullptr;
    for (const QJsonValue& element : stack) {
        Block* block = arrayToBlock(element.toArray(), QString(), stage);
        // Later blocks are attached to the one before them, which keeps the array order; an empty
        // array leaves top null.
        if (!top)
            top = block;
        else
            last->insertBlock(block);
        last = block;
    }
    return top;
}

Block* BlockIO::arrayToBlock(QJsonArray cmd, const QString& undefinedBlockType, bool stage)
{
    const QStringList row = specForCmd(cmd, undefinedBlockType);
    QString label = row.at(Specs::spec_index);
    // Substacks and reporters are read with stage false, so this label is given only to blocks at
    // the top level of a stage's stack.
    if (stage && row.at(Specs::opcode_index) == QLatin1String("whenClicked"))
        label = QStringLiteral("when Stage clicked");
    auto* block = new Block(label, row.at(Specs::type_index), Specs::blockColor(row.at(Specs::cat_index).toInt()),
                            row.at(Specs::opcode_index), row.mid(Specs::defargs_index));
    const int count = block->ArgsLength();

    const QList<Block*> substacks = substacksForCmd(cmd, 1);
    const QJsonArray groups = cmd.at(1).toArray();
    for (int g = 0; g < groups.size(); ++g) {
        const QList<CmdArg> args = argsForCmd(groups.at(g).toArray(), count, block->m_rightToLeft, 0);
        // A new block is taken to have its first group already, so three groups need two calls.
        if (g > 0)
            block->addArgGroup();
        for (int i = 0; i < args.size(); ++i) {
            if (args.at(i).block)
                block->setArg(i, g, args.at(i).block);
            else
                block->setArg(i, g, args.at(i).value);
        }
    }

    // A substack goes to the block only when its shape can hold one; otherwise it is deleted here,
    // as nothing else would own it. Null entries also reach delete, which ignores them.
    if (!substacks.isEmpty() && substacks.at(0) && block->isCShaped())
        block->insertBlockSub1(substacks.at(0));
    else if (!substacks.isEmpty())
        delete substacks.at(0);
    if (substacks.size() > 1 && substacks.at(1) && block->m_shape && block->m_shape->m_shapeType == IfElseShape)
        block->insertBlockSub2(substacks.at(1));
    else if (substacks.size() > 1)
        delete substacks.at(1);
    for (int i = 2; i < substacks.size(); ++i)
        delete substacks.at(i);

    block->fixArgLayout();
    return block;
}

QStringList BlockIO::specForCmd(const QJsonArray& cmd, const QString& undefinedBlockType)
{
    QString selector = cmd.at(0).toString();
    if (selector == QLatin1String("\\\\"))
        selector = QStringLiteral("%");
    for (const QStringList& row : qAsConst(Specs::commands)) {
        if (row.size() >= 4 && row.at(Specs::opcode_index) == selector)
            return row;
    }
    // An unknown selector still yields a row, with one %n for each element after the selector: a
    // command of three elements gets the label "undefined %n %n".
    QString spec = QStringLiteral("undefined");
    for (int i = 1; i < cmd.size(); ++i)
        spec += QLatin1String(" %n");
    return {spec, undefinedBlockType, QString(), selector};
}

QList<BlockIO::CmdArg> BlockIO::argsForCmd(const QJsonArray& cmd, int count, bool reverse, int first)
{
    QList<CmdArg> args;
    // Past the end of a short array at() gives an undefined value, which convertArg turns into an
    // invalid QVariant; values beyond count are dropped.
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
        // A JSON null keeps its place as a null pointer, so a second stack stays at index 1 when
        // the first is missing.
        stacks.append(element.isNull() ? nullptr : _arrayToStack(element.toArray(), false));
    }
    return stacks;
}

BlockIO::CmdArg BlockIO::convertArg(const QJsonValue& value)
{
    CmdArg arg;
    if (value.isArray())
        arg.block = arrayToBlock(value.toArray(), QStringLiteral("r"), false);
    else
        arg.value = value.toVariant();
    return arg;
}

QJsonArray stringListToJsonArray(const QStringList& list)
{
    QJsonArray array;
    for (const QString& item : list)
        array.append(item);
    return array;
}
