// The control and data primitives of the interpreter: hats, pauses, loops and conditions, stop,
// broadcast, procedure and variable blocks.
#include "runtime/Interpreter.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/Specs.h"
#include "core/LogCategories.h"
#include "runtime/Scratch.h"
#include "project/ScratchObj.h"
#include "project/ScratchRuntime.h"
#include "runtime/Executor.h"
#include "project/Variable.h"

#include <utility>

namespace Interpreter {

namespace {

// A hat only marks where a script begins: evaluating it does nothing, and runBlockList moves on to
// the block below.
QVariant hat(Block*)
{
    return QVariant();
}

} // namespace

void Interpreter::initPrims()
{
    // Wraps a member primitive as a table function bound to this interpreter, so the table's
    // functions must not be called after the interpreter is gone.
    const auto forward = [this](QVariant (Interpreter::*primitive)(Block*)) {
        return [this, primitive](Block* block) { return (this->*primitive)(block); };
    };

    // clang-format off
    const std::pair<QString, Primitive> rows[] = {
        {QStringLiteral("main:"),                 hat},
        {QStringLiteral("whenGreenFlag"),         hat},
        {QStringLiteral("whenKeyPressed"),        hat},
        {QStringLiteral("whenClicked"),           hat},
        {QStringLiteral("whenSceneStarts"),       hat},
        {QStringLiteral("wait:elapsed:from:"),    forward(&Interpreter::primWait)},
        {QStringLiteral("doForever"),             forward(&Interpreter::primForever)},
        {QStringLiteral("doRepeat"),              forward(&Interpreter::primRepeat)},
        {QStringLiteral("broadcast:"),            [this](Block* b) { broadcast(arg(b, 0, 0).toString(), false); return QVariant(); }},
        {QStringLiteral("doBroadcastAndWait"),    [this](Block* b) { broadcast(arg(b, 0, 0).toString(), false); return QVariant(); }},
        {QStringLiteral("whenIReceive"),          hat},
        {QStringLiteral("doForeverIf"),           [this](Block* b) { if (truth(arg(b, 0, 0))) runBlockList(b->m_subStack1); return QVariant(); }},
        {QStringLiteral("doForLoop"),             forward(&Interpreter::primForLoop)},
        {QStringLiteral("doIf"),                  [this](Block* b) {
                                                      qCDebug(lcRuntime) << "doIf ";
                                                      if (truth(arg(b, 0, 0)))
                                                          runBlockList(b->m_subStack1);
                                                      return QVariant(); }},
        {QStringLiteral("doIfElse"),              [this](Block* b) {
                                                      // The condition is evaluated once, before either
                                                      // branch runs. A branch without blocks is a null
                                                      // list, which does nothing.
                                                      runBlockList(truth(arg(b, 0, 0)) ? b->m_subStack1 : b->m_subStack2);
                                                      return QVariant(); }},
        {QStringLiteral("doWaitUntil"),           forward(&Interpreter::primWaitUntil)},
        {QStringLiteral("doWhile"),               [this](Block* b) { if (truth(arg(b, 0, 0))) runBlockList(b->m_subStack1); return QVariant(); }},
        {QStringLiteral("doUntil"),               forward(&Interpreter::primRepeatUntil)},
        {QStringLiteral("doReturn"),              forward(&Interpreter::primReturn)},
        {QStringLiteral("stopAll"),               [this](Block*) {
                                                      // Without a runtime object the block has no effect,
                                                      // and the blocks after it still run.
                                                      if (m_pApp && m_pApp->m_pRuntime)
                                                          m_pApp->m_pRuntime->stopAll();
                                                      return QVariant(); }},
        {QStringLiteral("stopScripts"),           forward(&Interpreter::primStop)},
        {QStringLiteral("warpSpeed"),             forward(&Interpreter::primOldWarpSpeed)},
        {Specs::CALL,                             forward(&Interpreter::primCall)},
        {Specs::GET_VAR,                          forward(&Interpreter::primVarGet)},
        {Specs::SET_VAR,                          forward(&Interpreter::primVarSet)},
        {Specs::CHANGE_VAR,                       forward(&Interpreter::primVarChange)},
        {Specs::GET_PARAM,                        forward(&Interpreter::primGetParam)},
        {QStringLiteral("whenDistanceLessThan"),  hat},
        {QStringLiteral("whenSensorConnected"),   hat},
        {QStringLiteral("whenSensorGreaterThan"), hat},
        {QStringLiteral("whenTiltIs"),            hat},
    };
    // clang-format on
    for (const auto& row : rows)
        m_primTable.insert(row.first, row.second);

    // Fills the same table, so evalCmd finds control, operator and robot primitives with one
    // lookup.
    addOtherPrims(m_primTable);
}

QVariant Interpreter::primWait(Block* block)
{
    // Evaluated before the timer starts, so time spent in a reporter here adds to the pause.
    const double seconds = numarg(block, 0, 0);
    qCDebug(lcRuntime) << " primWait " << seconds;
    // 1.5 seconds become 1500 ms; a negative number or NaN becomes 0.
    pause(Executor::pauseMs(seconds));
    return QVariant();
}

QVariant Interpreter::primForever(Block* block)
{
    // Ends only when the run is stopped, which unwinds it; without an executor it cannot wait.
    while (Executor::getInstance()) {
        runBlockList(block->m_subStack1);
        // Yields on each pass. With an empty substack this is the loop's only suspension, and
        // without it the GUI thread would never get back to its event loop.
        feedbackStep(block);
    }
    return QVariant();
}

QVariant Interpreter::primRepeat(Block* block)
{
    // Read once, before the first pass, so a reporter that changes during the loop does not alter
    // the number of passes. A real is rounded: 2.6 gives three passes, while 0.4, -3 or the text
    // "abc" gives none.
    const int n = intarg(block, 0, 0);
    const int count = n > 0 ? n : 0;
    qCDebug(lcRuntime) << "primRepeat " << count;
    for (int i = 0; i < count; ++i) {
        qCDebug(lcRuntimeTrace) << "Repeat times " << i;
        runBlockList(block->m_subStack1);
        // Gives the event loop a turn after each pass even when the substack is empty; otherwise a
        // large count would block the GUI thread.
        feedbackStep(block);
    }
    return QVariant();
}

QVariant Interpreter::primWaitUntil(Block* block)
{
    // The condition is evaluated afresh on each pass, with a pause of pollMs (20 ms by default)
    // between checks. A missing condition reads as null and therefore false, so the script waits
    // here until the run is stopped.
    while (!boolarg(block, 0, 0))
        pause(Executor::getInstance() ? Executor::getInstance()->timing().pollMs : 0);
    return QVariant();
}

QVariant Interpreter::primRepeatUntil(Block* block)
{
    // Tested before each pass, so a condition that is true at the start skips the substack
    // altogether.
    while (!boolarg(block, 0, 0)) {
        // An empty loop amounts to waiting for the condition, so it polls on the timer as
        // primWaitUntil does. With a substack, the feedback step after each pass does the
        // yielding.
        if (!block->m_subStack1) {
            pause(Executor::getInstance() ? Executor::getInstance()->timing().pollMs : 0);
        } else {
            runBlockList(block->m_subStack1);
            feedbackStep(block);
        }
    }
    return QVariant();
}

QVariant Interpreter::primForLoop(Block* block)
{
    runBlockList(block->m_subStack1);
    return QVariant();
}

QVariant Interpreter::primOldWarpSpeed(Block* block)
{
    // The body takes the same path as any other list, feedback steps included.
    runBlockList(block->m_subStack1);
    return QVariant();
}

QVariant Interpreter::primStop(Block* block)
{
    // The option may come from a reporter, which is evaluated even when the option then matches
    // nothing. The comparison with "all" is case-sensitive.
    const QString option = arg(block, 0, 0).toString();
    if (option == QLatin1String("all")) {
        if (m_pApp && m_pApp->m_pRuntime)
            m_pApp->m_pRuntime->stopAll();
    }
    // "this script" would return from the running procedure and "other scripts in …" stop the
    // target's other threads: a run has neither, so the script goes on.
    return QVariant();
}

QVariant Interpreter::primReturn(Block*)
{
    return QVariant();
}

QVariant Interpreter::primCall(Block* block)
{
    // Without a target the call ends here with null, before its arguments are evaluated.
    ScratchObj* target = targetObj();
    if (!target)
        return QVariant();
    // The cache is keyed by the block's spec. A failed lookup is stored as null, which reads the
    // same as no entry, so the next call searches again.
    Block* procedure = target->m_procCache.value(block->m_spec, nullptr);
    if (!procedure) {
        procedure = target->lookupProcedure(block->m_spec);
        target->m_procCache.insert(block->m_spec, procedure);
    }
    if (!procedure)
        return QVariant();
    // The argument values go to a call frame, which a run without threads does not keep.
    const int count = block->m_argGroups.isEmpty() ? 0 : block->m_argGroups.first()->m_args.size();
    // Evaluated for their effects alone: a reporter in an argument still gets its feedback step
    // and may wait for the robot.
    for (int i = 0; i < count; ++i)
        arg(block, i, 0);
    // Runs inside the call block's own evaluation, so each recursive call adds at least one
    // nesting level and endless recursion ends at MaxNesting.
    runBlockList(procedure);
    return QVariant();
}

Variable* Interpreter::variableOf(ScratchObj* target, const QString& name)
{
    Variable* variable = target->m_varCache.value(name, nullptr);
    // A cached variable whose value is null counts as not cached and is looked up again.
    if (!variable || variable->value.isNull()) {
        variable = target->lookupOrCreateVar(name);
        target->m_varCache.insert(name, variable);
    }
    // Callers thus get either a null pointer or a variable whose value is not null.
    if (!variable || variable->value.isNull())
        return nullptr;
    return variable;
}

QVariant Interpreter::primVarGet(Block* block)
{
    ScratchObj* target = targetObj();
    if (!target)
        return 0;
    Variable* variable = variableOf(target, block->m_spec);
    // A variable that cannot be found reads as the number 0 rather than null, so the block around
    // it still gets a number.
    return variable ? variable->value : QVariant(0);
}

Variable* Interpreter::namedVariable(Block* block)
{
    // Read before the target is checked, so a reporter in the name slot is evaluated even when
    // there is no target.
    const QString name = arg(block, 0, 0).toString();
    ScratchObj* target = targetObj();
    return target ? variableOf(target, name) : nullptr;
}

QVariant Interpreter::primVarSet(Block* block)
{
    Variable* variable = namedVariable(block);
    if (!variable)
        return QVariant();
    // The new value is evaluated only once the variable is known, and doing so may suspend the
    // script while the pointer is held. Storing null makes variableOf look the variable up again
    // next time.
    variable->value = arg(block, 1, 0);
    // Returns the stored value although this is a command. runBlockList discards it, but step()
    // passes it on when the block stands alone.
    return variable->value;
}

QVariant Interpreter::primVarChange(Block* block)
{
    Variable* variable = namedVariable(block);
    if (!variable)
        return QVariant();
    // The sum is a double whatever type the old value had. Text that is no number counts as 0, so
    // changing "abc" by 2 stores 2.
    variable->value = toInt(variable->value) + numarg(block, 1, 0);
    return variable->value;
}

QVariant Interpreter::primGetParam(Block* block)
{
    // A negative index means not found yet. The position is looked up among the parameter names of
    // the script's top block and kept in the block; an unknown name gives -1 again, so the search
    // is repeated at the next evaluation.
    if (block->m_paramIndex < 0)
        block->m_paramIndex = block->topBlock()->m_paramNames.indexOf(block->m_spec);
    // A parameter's value comes from the running procedure call, and a run has none.
    return 0;
}

void Interpreter::broadcast(const QString&, bool)
{
    // No script receives messages: only threads of a stepping runtime would.
}

void Interpreter::startScene(const QString&, bool)
{
}

// The data primitives all depend on this result. With null, a call, set or change block returns
// null without touching anything, and reading a variable gives 0. Callers must keep their null
// checks, since they use the target's caches directly.
ScratchObj* Interpreter::targetObj() const
{
    return nullptr;
}

} // namespace Interpreter
