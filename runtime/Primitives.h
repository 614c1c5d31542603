#pragma once

#include "runtime/Interpreter.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class Block;
class Scratch;

// The functions of the math-function reporter by name ("sin", "log", "e ^", …); filled by every
// Interpreter::Primitives that is made.
extern QMap<QString, std::function<QVariant(Block*)>> g_mathFunctions;

namespace Interpreter {

// The operator primitives: arithmetic, comparison, logic, text, rounding, the math functions and
// the counter. Operands are read through the interpreter, which evaluates reporters in them.
class Primitives : public QObject
{
    Q_OBJECT
public:
    Primitives(Scratch* p_pScratch, Interpreter* p_pInterpreter, QObject* p_pParent = nullptr);

    void addPrimsTo(Interpreter::PrimitiveTable& table);
    void initMathFuncPrims();

    QVariant primLetterOf(Block* block);
    QVariant primMathFunction(Block* block);
    QVariant primRandom(Block* block);
    QVariant primModulo(Block* block);
    QVariant primCreateCloneOf(Block* block);
    QVariant primDeleteClone(Block* block);
    // Nothing further to add.
    void addOtherPrims(Interpreter::PrimitiveTable& table);

    // -1, 0 or 1: a against b by their numbers; a text counts by its single-precision value.
    static int compare(const QVariant& a, const QVariant& b);
    // The remainder of x by y, truncated to ints first, with the sign of the divisor; not a
    // number when the divisor truncates to 0.
    static double modulo(double a, double b);
    // floor(a + 0.5): halves round up.
    static int rounded(double a);

    Scratch* m_pScratch;
    Interpreter* m_pInterpreter;
    int m_counter = 0;
};

} // namespace Interpreter
