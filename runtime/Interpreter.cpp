/*
 * Walks a script's blocks recursively: a list goes block by block through evalCmd, which calls the
 * block's primitive, and the primitive comes back in through arg for its arguments and through
 * runBlockList for its substacks. The whole recursion shares one nesting counter. An evaluation
 * can suspend at the feedback step or in a pause, so event-loop code may run between two blocks.
 * The table has to be filled before the first evaluation, because a block keeps the function it
 * finds first; the constructor sees to that.
 */
#include "runtime/Interpreter.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/Specs.h"
#include "core/LogCategories.h"
#include "runtime/Executor.h"
#include "runtime/Primitives.h"
#include "runtime/T0_Prims.h"
#include "runtime/T5_Prims.h"
#include "runtime/T9_Prims.h"
#include "widgets/MessageDialog.h"

#include <QSet>

#include <climits>
#include <cmath>

namespace Interpreter {

namespace {

// Counts a nesting level for as long as it lives; a stop of the run unwinds it too.
class NestingScope
{
public:
    explicit NestingScope(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~NestingScope() { --m_depth; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int& m_depth;
};

// Cached for a selector that has no primitive, so an unknown block yields null and its list goes
// on with the next block.
QVariant nothing(Block*)
{
    return QVariant();
}

} // namespace

Interpreter::Interpreter(Scratch* p_pApp)
    : QObject(nullptr)
    , m_pApp(p_pApp)
{
    initPrims();
}

void Interpreter::addOtherPrims(PrimitiveTable& table)
{
    // The primitive sets live as long as the interpreter; the table's functions point to them.
    auto* operators = new Primitives(m_pApp, this, this);
    operators->addPrimsTo(table);
    auto* t5 = new T5_Prims(m_pApp, this, this);
    t5->addPrimsTo(table);
    auto* t0 = new T0_Prims(m_pApp, this, this);
    t0->addPrimsTo(table);
    auto* t9 = new T9_Prims(m_pApp, this, this);
    t9->addPrimsTo(table);
}

QVariant Interpreter::evalCmd(Block* block)
{
    if (!block)
        return QVariant();
    // value() leaves the table unchanged on a miss. Once cached, the function stays with the
    // block, so a later change to the table does not reach it.
    if (!block->m_primitive) {
        const Primitive found = m_primTable.value(block->m_op);
        block->m_primitive = found ? found : Primitive(nothing);
    }
    // Tested before the level is counted: with MaxNesting 1000, depths 0 to 999 are carried out
    // and the next evaluation is refused.
    if (m_nesting >= MaxNesting) {
        refuseNesting(block);
        return QVariant();
    }
    // Held until the primitive returns, so reporters and substacks evaluated inside it count one
    // level deeper, while blocks in the same list share a level.
    const NestingScope level(m_nesting);
    if (m_stepHook)
        m_stepHook(block);
    // Suspends the script before the block acts. If the run is stopped meanwhile, control does not
    // come back here; the stack unwinds and the level is released.
    feedbackStep(block);
    // A copy: the call does not depend on the block's member staying in place.
    const Primitive primitive = block->m_primitive;
    return primitive(block);
}

QVariant Interpreter::step(Block* block)
{
    if (!block)
        return QVariant();
    if (!block->m_nextBlock)
        return evalCmd(block);
    runBlockList(block);
    return QVariant();
}

void Interpreter::runBlockList(Block* first)
{
    // The next link is read only after the block has finished. A null first block, such as an
    // empty substack, runs nothing.
    for (Block* block = first; block; block = block->m_nextBlock)
        evalCmd(block);
}

QVariant Interpreter::arg(Block* block, int argIndex, int groupIndex)
{
    if (!block || groupIndex < 0 || groupIndex >= block->m_argGroups.size())
        return QVariant();
    QGraphicsItem* item = block->arg(makeArgsIndex(groupIndex, argIndex));
    if (BlockArg* slot = asBlockArg(item))
        return slot->m_value;
    // A reporter is evaluated anew on each call and may suspend the script, so a primitive that
    // needs one value twice should keep it rather than ask again.
    if (Block* reporter = asBlock(item))
        return evalCmd(reporter);
    return QVariant();
}

double Interpreter::numarg(Block* block, int argIndex, int groupIndex)
{
    return arg(block, argIndex, groupIndex).toDouble();
}

float Interpreter::floatArg(Block* block, int argIndex, int groupIndex)
{
    return arg(block, argIndex, groupIndex).toFloat();
}

int Interpreter::intarg(Block* block, int argIndex, int groupIndex)
{
    return toInt(arg(block, argIndex, groupIndex));
}

bool Interpreter::boolarg(Block* block, int argIndex, int groupIndex)
{
    return truth(arg(block, argIndex, groupIndex));
}

bool Interpreter::truth(const QVariant& value)
{
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString();
        // Only these exact texts are false: "FALSE" is false, but "0.0" and " 0" are true.
        return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    // QVariant::toBool rounds a real first (0.4 would be false) and is undefined beyond the
    // 64-bit range.
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return value.toDouble() != 0;
    return value.toBool();
}

int Interpreter::toInt(const QVariant& value)
{
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float) {
        const double real = value.toDouble();
        // Comes before the range tests, which would otherwise turn infinity into INT_MAX or
        // INT_MIN.
        if (!std::isfinite(real))
            return 0;
        if (real >= static_cast<double>(INT_MAX))
            return INT_MAX;
        if (real <= static_cast<double>(INT_MIN))
            return INT_MIN;
    }
    // QVariant rounds a real to the nearest integer, so 2.6 gives 3 where truncateToInt gives 2.
    // Text that is no integer gives 0.
    return value.toInt();
}

int Interpreter::truncateToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double whole = std::trunc(value);
    // The limits are applied before the cast, which is undefined for a real outside the int range.
    // 3e9 gives INT_MAX, and -2.7 becomes -2.
    if (whole >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(whole);
}

bool Interpreter::isImplemented(const QString& selector) const
{
    return m_primTable.contains(selector);
}

Interpreter::Primitive Interpreter::getPrim(const QString& selector)
{
    // operator[] inserts a missing key, so isImplemented() answers true for that selector
    // afterwards. evalCmd still treats the empty function as missing.
    return m_primTable[selector];
}

double Interpreter::asNumber(const QString& text)
{
    return text.toDouble();
}

void Interpreter::checkPrims() const
{
    // Selectors accepted without a block row, so that the second loop does not report them.
    QSet<QString> rowSelectors{QStringLiteral("CALL"), QStringLiteral("GET_VAR"), QStringLiteral("NOOP")};
    for (const QStringList& row : qAsConst(Specs::commands)) {
        if (row.size() <= Specs::opcode_index)
            continue;
        const QString& selector = row.at(Specs::opcode_index);
        rowSelectors.insert(selector);
        if (!m_primTable.contains(selector))
            qCDebug(lcRuntime) << "Unimplemented: " << selector;
    }
    for (auto it = m_primTable.constBegin(); it != m_primTable.constEnd(); ++it) {
        if (!rowSelectors.contains(it.key()))
            qCDebug(lcRuntime) << "Not in specs: " << it.key();
    }
}

void Interpreter::feedbackStep(Block* block)
{
    if (Executor* executor = Executor::getInstance())
        executor->yieldForRunFeedback(block);
}

void Interpreter::pause(int ms)
{
    // The action runs after the script has been suspended, hence the copy of ms. Without an
    // executor the pause is skipped.
    if (Executor* executor = Executor::getInstance())
        executor->yield([ms] { Executor::getInstance()->resumeWait(ms); });
}

void Interpreter::refuseNesting(Block* block)
{
    qCWarning(lcRuntime) << "blocks nested deeper than" << MaxNesting << "at" << block->m_op << "; the run stops";
    Executor* executor = Executor::getInstance();
    if (!executor)
        return;
    // Shown from outside the script's stack, which is nearly used up here; the stop unwinds
    // the script, so the yield does not return inside a run.
    executor->yield([executor] {
        MessageDialog::warning(tr("脚本嵌套太深，无法运行"), nullptr);
        // Unwinding destroys each open NestingScope, which brings m_nesting back to 0 for the next
        // run.
        executor->stop();
    });
}

} // namespace Interpreter
