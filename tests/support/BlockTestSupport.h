#pragma once

#include <QJsonArray>
#include <QString>

#include <memory>

class Block;
class BlockIO;
class Specs;

namespace QuorinTest {

// The tables that block items are built from, as start-up builds them: the specification rows,
// the block-array converter, the argument menus and the input limits. Keep one alive while blocks
// are made or read.
class BlockTables
{
public:
    BlockTables();
    ~BlockTables();

private:
    std::unique_ptr<Specs> m_specs;
    std::unique_ptr<BlockIO> m_blockIO;
};

// A new block of the specification row of the selector, with the row's default arguments.
Block* blockFromRow(const QString& selector);

// A JSON array from its text; an empty one, with a warning, when the text is no array.
QJsonArray parseArray(const QString& json);

// A JSON spec text; a null part is left out.
QString jsonSpec(const QString& labels, const QString& args);

// A block named after itself: its label and its selector are the name, so stacks read back as
// the names (stackChain) and as block arrays. args: the spec's argument part, if any.
Block* namedBlock(const QString& name, const QString& type = QStringLiteral(" "), const QString& args = QString());
// The named command blocks one below the other.
Block* namedStack(const QStringList& names);

// The stack from a block down as "A B C[D] E": the selectors, a C block's substacks in brackets.
QString stackChain(Block* first);

} // namespace QuorinTest
