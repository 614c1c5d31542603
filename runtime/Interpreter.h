#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class Block;
class Scratch;
class ScratchObj;

namespace Interpreter {

class Variable;

// Evaluates blocks inside the executor's coroutine: looks each block's primitive up in the
// primitive table (selector → function) and caches it in the block, gives the executor a
// run-feedback step before each block, and offers the primitives their arguments with fixed
// conversions. Made once by the project object.
class Interpreter : public QObject
{
    Q_OBJECT
public:
    // Carries a block out and gives its value: null for a command, the value for a reporter.
    using Primitive = std::function<QVariant(Block*)>;
    using PrimitiveTable = QMap<QString, Primitive>;

    // Deepest nesting of evaluations (a block in a C block's substack, a reporter in an
    // argument) that a run carries out. Far beyond what fits on the canvas; a deeper script
    // stops its run with a message instead of overflowing the coroutine's stack.
    static constexpr int MaxNesting = 1000;

    explicit Interpreter(Scratch* p_pApp);

    void initPrims();
    // The operator primitives, then the robot primitive sets.
    void addOtherPrims(PrimitiveTable& table);

    // One block: null without a block.
    QVariant evalCmd(Block* block);
    // A block and the blocks below it; the block's value when it stands alone, else null.
    QVariant step(Block* block);
    // Every block of a list along the next-block links, values discarded.
    void runBlockList(Block* first);

    // Argument argIndex of argument group groupIndex: a slot's value, or the value of the
    // reporter in its place (evaluated now); null when the group or the argument is missing.
    QVariant arg(Block* block, int argIndex, int groupIndex);
    double numarg(Block* block, int argIndex, int groupIndex);
    float floatArg(Block* block, int argIndex, int groupIndex);
    int intarg(Block* block, int argIndex, int groupIndex);
    bool boolarg(Block* block, int argIndex, int groupIndex);

    // The truth of a value: a bool itself; a text false when empty, "0" or "false" in any
    // letter case; a number true unless 0; anything else as QVariant::toBool (null false).
    static bool truth(const QVariant& value);
    // QVariant::toInt, but 0 for a real that is not a number or infinite, and a real beyond the
    // int range gives the nearest int.
    static int toInt(const QVariant& value);
    // A real truncated toward zero: 0 when it is not a number or infinite, the nearest int when
    // beyond the int range.
    static int truncateToInt(double value);

    bool isImplemented(const QString& selector) const;
    // A copy of the selector's primitive; an unknown selector is entered with an empty one.
    Primitive getPrim(const QString& selector);
    static double asNumber(const QString& text);
    // Writes to the debug output the selectors of the block rows that the table lacks, and the
    // table's selectors that no block row has.
    void checkPrims() const;

    // Control and data primitives.
    QVariant primWait(Block* block);
    QVariant primForever(Block* block);
    QVariant primRepeat(Block* block);
    QVariant primWaitUntil(Block* block);
    QVariant primRepeatUntil(Block* block);
    QVariant primForLoop(Block* block);
    QVariant primOldWarpSpeed(Block* block);
    QVariant primStop(Block* block);
    QVariant primReturn(Block* block);
    QVariant primCall(Block* block);
    QVariant primVarGet(Block* block);
    QVariant primVarSet(Block* block);
    QVariant primVarChange(Block* block);
    QVariant primGetParam(Block* block);
    void broadcast(const QString& message, bool wait);
    void startScene(const QString& scene, bool wait);

    // The object whose variables and procedures the data blocks use. None exists here: the
    // project object has no runtime and scripts run without threads.
    ScratchObj* targetObj() const;

    PrimitiveTable m_primTable;
    Scratch* m_pApp;
    // Called with every block before its run-feedback step, when set; nothing in the program
    // sets it.
    Primitive m_stepHook;

private:
    // The run-feedback step of the executor, when there is one.
    static void feedbackStep(Block* block);
    // A pause of the script: the executor's timer with so many milliseconds.
    static void pause(int ms);
    // Reports a script nested beyond MaxNesting and stops the run.
    void refuseNesting(Block* block);
    // A variable of the target object by name, from its cache or looked up; null when none.
    Variable* variableOf(ScratchObj* target, const QString& name);
    // The variable named by argument 0 of a set or change block, of the target object.
    Variable* namedVariable(Block* block);

    int m_nesting = 0;
};

} // namespace Interpreter
