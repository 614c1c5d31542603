#pragma once

#include <QString>

#include <memory>

class Block;
class Specs;

namespace QuorinTest {

// The block tables as start-up builds them: specifications, argument menus, input limits.
class BlockTables
{
public:
    BlockTables();
    ~BlockTables();

private:
    std::unique_ptr<Specs> m_specs;
};

// A JSON spec text; a null part is left out.
QString jsonSpec(const QString& labels, const QString& args);

// The stack from a block down as "A B C[D] E": the selectors, a C block's substacks in brackets.
QString stackChain(Block* first);

} // namespace QuorinTest
