#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class Block;
class Scratch;

namespace Interpreter {

// The script interpreter of the project object.
// Least form until the interpreter itself is built: it keeps its project object and holds the
// primitive table, which stays empty; nothing evaluates blocks yet.
class Interpreter : public QObject
{
    Q_OBJECT
public:
    // Runs one block and gives its value; looked up by selector and kept in Block::m_primitive.
    using Primitive = std::function<QVariant(Block*)>;
    using PrimitiveTable = QMap<QString, Primitive>;

    explicit Interpreter(Scratch* p_pApp);

    PrimitiveTable m_primTable;
    Scratch* m_pApp;
};

} // namespace Interpreter
