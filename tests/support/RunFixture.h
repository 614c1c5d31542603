#pragma once

#include "BlockTestSupport.h"
#include "TestSupport.h"

#include "runtime/Scratch.h"
#include "runtime/Executor.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtTest>

class Block;
namespace Interpreter {
class Interpreter;
}

namespace QuorinTest {

// A block stack read from a block array in the flat form of Scratch 2.0 files, for example
// [["doRepeat","3",[["broadcast:","a"]]]]. Needs the block tables.
Block* stackFromJson(const QString& json);
// A block built from [selector, argument, …] with one text slot per argument, whatever the
// selector; an argument that is an array is a nested block of the same kind. The slots keep the
// JSON values as they are (numbers as reals, texts, truth values).
Block* expressionFromJson(const QString& json);

// The project object with its interpreter and the executor, as the main window makes them, with
// the executor's own waits shortened (1 ms steps and polls, reply time-out 300 ms, idle after
// 1 ms) unless the program's timing is asked for. Destroys the executor when it goes.
class RunFixture
{
public:
    explicit RunFixture(bool programTiming = false);
    ~RunFixture();
    RunFixture(const RunFixture&) = delete;
    RunFixture& operator=(const RunFixture&) = delete;

    Interpreter::Interpreter* interpreter() const { return scratch.m_pInterp; }
    Executor* executor() const { return Executor::getInstance(); }

    // Starts a run and waits until it is idle again; false when it is still running after the
    // time-out.
    bool runToEnd(Block* top, int timeoutMs = 10000);
    // Gives the robot's replies longer than any runToEnd waits: a run that ends within it did not
    // wait for a reply time-out, however slowly the machine ran it.
    void replyTimeoutBeyondReach();

    Scratch scratch;
};

// Records what a script does: the command "test:say" (a block row with one text slot, added to
// the block tables) writes its text and the time since the recorder was made; the reporter
// "COUNT" writes "?" and reports the next of `answers` (the last one again when they run out;
// null when there are none). The values "test:say" was given are kept as they are in `values`.
class ScriptRecorder
{
public:
    explicit ScriptRecorder(Interpreter::Interpreter* interpreter);

    QString joined() const { return log.join(QLatin1Char(' ')); }

    QStringList log;
    QList<qint64> times;
    QVariantList values;
    QVariantList answers;

private:
    QElapsedTimer m_clock;
    int m_next = 0;
};

} // namespace QuorinTest
