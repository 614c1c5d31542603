#pragma once

#include <QVariant>

#include <functional>

class Block;

namespace Interpreter {

// The script interpreter. So far only the type of its primitives, which blocks cache.
class Interpreter
{
public:
    // Runs one block and gives its value; looked up by selector and kept in Block::m_primitive.
    using Primitive = std::function<QVariant(Block*)>;
};

} // namespace Interpreter
