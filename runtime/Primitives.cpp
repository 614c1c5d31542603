/*
 * Supplies operator functions to the interpreter, each stored under the selector text of its
 * block. Construction fills the global math table; addPrimsTo() then adds the operators to the
 * interpreter's own table, where "computeFunction:of:" leads through primMathFunction() into the
 * math table. When a block runs, its function pulls operands from argument group 0 through the
 * interpreter, which may run nested reporters, and returns the result as a QVariant. The stored
 * functions hold raw pointers to the interpreter or to this object, so both must outlive the
 * tables.
 */
#include "runtime/Primitives.h"

#include "core/LogCategories.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <utility>

// Shared by the whole process. A later Primitives overwrites the same names, so the entries read
// operands through the interpreter of the one made last.
QMap<QString, std::function<QVariant(Block*)>> g_mathFunctions;

namespace Interpreter {

namespace {

// Turns degrees into radians and back: sin of 30 computes sin(30 * pi / 180), about 0.5.
const double s_pi = 3.141592653589793;
// Divides a natural logarithm to give base 10: for 100, 4.605 / 2.303 is 2.
const double s_ln10 = 2.302585092994046;

QVariant none(Block*)
{
    return QVariant();
}

// A text as a comparison reads it: its single-precision value, 0 when it is no number or beyond
// the single-precision range.
double textNumber(const QString& text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? static_cast<double>(value) : 0.0;
}

} // namespace

Primitives::Primitives(Scratch* p_pScratch, Interpreter* p_pInterpreter, QObject* p_pParent)
    : QObject(p_pParent)
    , m_pScratch(p_pScratch)
    , m_pInterpreter(p_pInterpreter)
{
    // Must follow the initialisation of m_pInterpreter, because the math functions copy that
    // pointer when they are made.
    initMathFuncPrims();
}

void Primitives::addPrimsTo(Interpreter::PrimitiveTable& table)
{
    Interpreter* in = m_pInterpreter;
    // The two-operand rows store the first operand in a local before reading the second, because
    // C++ leaves the order within a + b open and a nested reporter may have side effects. Division
    // follows floating-point rules: 1 / 0 gives infinity and 0 / 0 not a number, without an error.
    const auto num = [in](Block* b, int i) { return in->numarg(b, i, 0); };
    const auto val = [in](Block* b, int i) { return in->arg(b, i, 0); };
    const auto text = [in](Block* b, int i) { return in->arg(b, i, 0).toString(); };
    const auto truth = [in](Block* b, int i) { return in->boolarg(b, i, 0); };

    // Operands are evaluated in the order written; "&" and "|" skip the second when the first
    // decides.
    // clang-format off
    const std::pair<QString, Interpreter::Primitive> rows[] = {
        {QStringLiteral("+"),                 [num](Block* b) { const double a = num(b, 0); return QVariant(a + num(b, 1)); }},
        {QStringLiteral("-"),                 [num](Block* b) { const double a = num(b, 0); return QVariant(a - num(b, 1)); }},
        {QStringLiteral("*"),                 [num](Block* b) { const double a = num(b, 0); return QVariant(a * num(b, 1)); }},
        {QStringLiteral("/"),                 [num](Block* b) { const double a = num(b, 0); return QVariant(a / num(b, 1)); }},
        {QStringLiteral("randomFrom:to:"),    [this](Block* b) { return primRandom(b); }},
        {QStringLiteral("<"),                 [val](Block* b) { const QVariant a = val(b, 0); return QVariant(compare(a, val(b, 1)) < 0); }},
        {QStringLiteral("="),                 [val](Block* b) { const QVariant a = val(b, 0); return QVariant(compare(a, val(b, 1)) == 0); }},
        {QStringLiteral(">"),                 [val](Block* b) { const QVariant a = val(b, 0); return QVariant(compare(a, val(b, 1)) > 0); }},
        {QStringLiteral("&"),                 [truth](Block* b) { return QVariant(truth(b, 0) && truth(b, 1)); }},
        {QStringLiteral("|"),                 [truth](Block* b) { return QVariant(truth(b, 0) || truth(b, 1)); }},
        {QStringLiteral("not"),               [truth](Block* b) { return QVariant(!truth(b, 0)); }},
        {QStringLiteral("abs"),               [num](Block* b) { return QVariant(std::fabs(num(b, 0))); }},
        {QStringLiteral("sqrt"),              [num](Block* b) { return QVariant(std::sqrt(num(b, 0))); }},
        {QStringLiteral("concatenate:with:"), [text](Block* b) { const QString a = text(b, 0); return QVariant(a + text(b, 1)); }},
        {QStringLiteral("letter:of:"),        [this](Block* b) { return primLetterOf(b); }},
        {QStringLiteral("stringLength:"),     [text](Block* b) { return QVariant(text(b, 0).size()); }},
        {QStringLiteral("%"),                 [this](Block* b) { return primModulo(b); }},
        {QStringLiteral("rounded"),           [num](Block* b) { return QVariant(rounded(num(b, 0))); }},
        {QStringLiteral("computeFunction:of:"), [this](Block* b) { return primMathFunction(b); }},
        {QStringLiteral("createCloneOf"),     [this](Block* b) { return primCreateCloneOf(b); }},
        {QStringLiteral("deleteClone"),       [this](Block* b) { return primDeleteClone(b); }},
        {QStringLiteral("whenCloned"),        none},
        {QStringLiteral("NOOP"),              none},
        {QStringLiteral("COUNT"),             [this](Block*) { return QVariant(m_counter); }},
        {QStringLiteral("INCR_COUNT"),        [this](Block*) { ++m_counter; return QVariant(); }},
        {QStringLiteral("CLR_COUNT"),         [this](Block*) { m_counter = 0; return QVariant(); }},
    };
    // clang-format on
    for (const auto& row : rows)
        table.insert(row.first, row.second);
}

void Primitives::initMathFuncPrims()
{
    Interpreter* in = m_pInterpreter;
    // Each function reads its operand x from argument 1; argument 0 is the name. Angles are in
    // degrees.
    const auto unary = [in](double (*function)(double)) {
        // The operand is read when the block runs, not when the table is filled. Input outside a
        // function's domain gives the library's result: sqrt of -1 is not a number, ln of 0 is
        // minus infinity.
        return [in, function](Block* b) { return QVariant(function(in->numarg(b, 1, 0))); };
    };
    // Same as unary, but the result is an int rather than a double. For -2.5, floor gives -3,
    // while ceiling and int both give -2.
    const auto whole = [in](double (*function)(double)) {
        return [in, function](Block* b) { return QVariant(Interpreter::truncateToInt(function(in->numarg(b, 1, 0)))); };
    };

    // clang-format off
    const std::pair<QString, std::function<QVariant(Block*)>> rows[] = {
        {QStringLiteral("abs"),     unary([](double x) { return std::fabs(x); })},
        {QStringLiteral("floor"),   whole([](double x) { return std::floor(x); })},
        {QStringLiteral("ceiling"), whole([](double x) { return std::ceil(x); })},
        {QStringLiteral("int"),     whole([](double x) { return std::trunc(x); })},
        {QStringLiteral("sqrt"),    unary([](double x) { return std::sqrt(x); })},
        {QStringLiteral("sin"),     unary([](double x) { return std::sin(x * s_pi / 180); })},
        {QStringLiteral("cos"),     unary([](double x) { return std::cos(x * s_pi / 180); })},
        {QStringLiteral("tan"),     unary([](double x) { return std::tan(x * s_pi / 180); })},
        {QStringLiteral("asin"),    unary([](double x) { return std::asin(x) * 180 / s_pi; })},
        {QStringLiteral("acos"),    unary([](double x) { return std::acos(x) * 180 / s_pi; })},
        {QStringLiteral("atan"),    unary([](double x) { return std::atan(x) * 180 / s_pi; })},
        {QStringLiteral("ln"),      unary([](double x) { return std::log(x); })},
        {QStringLiteral("log"),     unary([](double x) { return std::log(x) / s_ln10; })},
        {QStringLiteral("e ^"),     unary([](double x) { return std::exp(x); })},
        {QStringLiteral("10 ^"),    unary([](double x) { return std::pow(10.0, x); })},
    };
    // clang-format on
    for (const auto& row : rows)
        g_mathFunctions.insert(row.first, row.second);
}

QVariant Primitives::primLetterOf(Block* block)
{
    // The text is argument 1 and the position argument 0, so the text is evaluated before the
    // position although it stands second in the block.
    const QString text = m_pInterpreter->arg(block, 1, 0).toString();
    // Positions count from 1 and drop their fraction after the subtraction: 2.7 becomes 1.7, then
    // 1, the second letter. Position 0 gives -1 and so an empty text, but 0.5 gives -0.0, which
    // passes the check below and selects the first letter.
    const double index = std::trunc(m_pInterpreter->numarg(block, 0, 0) - 1);
    // Also false for a position that is not a number.
    if (!(index >= 0 && index < text.size()))
        return QString();
    // The cast is in range only because of the check above. A character outside the 16-bit range
    // takes two positions, as QString counts UTF-16 units.
    return QString(text.at(static_cast<int>(index)));
}

QVariant Primitives::primMathFunction(Block* block)
{
    const QString name = m_pInterpreter->arg(block, 0, 0).toString();
    const auto function = g_mathFunctions.constFind(name);
    // An unknown name yields 0, and its operand is then not evaluated, since only the function
    // found reads argument 1.
    if (function == g_mathFunctions.constEnd())
        return 0;
    return function.value()(block);
}

QVariant Primitives::primRandom(Block* block)
{
    const double a = m_pInterpreter->numarg(block, 0, 0);
    const double b = m_pInterpreter->numarg(block, 1, 0);
    // The bounds may come in either order: 6 to 1 draws from the same range as 1 to 6.
    const double low = a <= b ? a : b;
    const double high = a <= b ? b : a;
    // Equal bounds need no draw, and fractional ones such as 2.5 come back unchanged.
    if (low == high)
        return low;
    QRandomGenerator* random = QRandomGenerator::global();
    // Whole bounds draw a whole number, as a child picking 1 to 6 expects; others a real.
    const double span = high - low;
    // The draw lies in 0 up to but not including 1, so span + 1 gives both bounds a share: for 1
    // to 6, a draw of 0.5 gives 1 + floor(3.0) = 4, and 0.99 gives 1 + 5 = 6. The limit is 2^53,
    // from which adding 1 to a double is no longer exact; wider spans take the real-number path.
    // The min() keeps rounding from passing the upper bound.
    if (std::floor(low) == low && std::floor(high) == high && span < 9007199254740992.0)
        return std::min(high, low + std::floor(random->generateDouble() * (span + 1)));
    return low + random->generateDouble() * span;
}

QVariant Primitives::primModulo(Block* block)
{
    // Read into a local first so that the dividend's reporter runs before the divisor's.
    const double a = m_pInterpreter->numarg(block, 0, 0);
    return modulo(a, m_pInterpreter->numarg(block, 1, 0));
}

QVariant Primitives::primCreateCloneOf(Block*)
{
    return QVariant();
}

QVariant Primitives::primDeleteClone(Block*)
{
    return QVariant();
}

void Primitives::addOtherPrims(Interpreter::PrimitiveTable&)
{
}

int Primitives::compare(const QVariant& a, const QVariant& b)
{
    qCDebug(lcRuntimeTrace) << "compare " << a << b;
    // Stands for operands that are not text, such as numbers and booleans (true counts as 1); a
    // text operand has its value replaced below.
    double x = a.toDouble();
    double y = b.toDouble();
    // Texts are never compared by their letters: "10" is above "9", and "apple" equals "pear"
    // because both count as 0.
    if (a.userType() == QMetaType::QString)
        x = textNumber(a.toString());
    if (b.userType() == QMetaType::QString)
        y = textNumber(b.toString());
    if (x < y)
        return -1;
    if (x == y)
        return 0;
    // Also reached when either side is not a number, as both tests above are then false; such a
    // pair counts as greater whichever way round it stands.
    return 1;
}

double Primitives::modulo(double a, double b)
{
    const double x = Interpreter::truncateToInt(a);
    const double y = Interpreter::truncateToInt(b);
    // Tested after truncation, so a divisor of 0.5 also ends here.
    if (y == 0)
        return std::nan("");
    // Exact for whole numbers of int size, and free of the overflow of INT_MIN % -1.
    const double r = std::fmod(x, y);
    if (r == 0)
        return 0.0; // not -0.0, which an integer remainder never is
    // fmod() takes the sign of the dividend; adding the divisor moves the result to the divisor's
    // side. For -7 and 3, r is -1 and the result 2; for 7 and -3, r is 1 and the result -2.
    return r / y < 0 ? r + y : r;
}

int Primitives::rounded(double a)
{
    // For 2.5 the floor is 3, for -2.5 it is -2, and for -2.6 it is -3.
    return Interpreter::truncateToInt(std::floor(a + 0.5));
}

} // namespace Interpreter
