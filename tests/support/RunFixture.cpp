/*
 * Turns JSON arrays into block stacks or single nested blocks, and runs stacks on a real executor.
 * The fixture creates the shared executor over its own project object, pumps events until a run is
 * idle, and destroys the executor when it goes. The recorder puts its own functions into the
 * interpreter's table, so what a script does lands in lists a test can read.
 */
#include "RunFixture.h"

#include "blocks/Block.h"
#include "blocks/Specs.h"
#include "blocks/BlockIO.h"
#include "runtime/Interpreter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace QuorinTest {

Block* stackFromJson(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray()) {
        qWarning() << "not a JSON array:" << json;
        return nullptr;
    }
    QJsonArray stack = document.array();
    return BlockIO::arrayToStack(stack, 1, false);
}

namespace {

Block* expressionFromArray(const QJsonArray& array)
{
    QStringList slotTokens;
    // One text slot per argument: ["+", 1, 2] gives "%s %s".
    for (int i = 1; i < array.size(); ++i)
        slotTokens.append(QStringLiteral("%s"));
    auto* block = new Block(jsonSpec(QString(), slotTokens.join(QLatin1Char(' '))), QStringLiteral("r"), 0x5CB712,
                            array.at(0).toString(), {});
    // Element 0 is the selector, so element i fills slot i - 1.
    for (int i = 1; i < array.size(); ++i) {
        const QJsonValue value = array.at(i);
        if (value.isArray())
            block->setArg(i - 1, 0, expressionFromArray(value.toArray()));
        else
            block->setArg(i - 1, 0, value.toVariant());
    }
    return block;
}

} // namespace

Block* expressionFromJson(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray()) {
        qWarning() << "not a JSON array:" << json;
        return nullptr;
    }
    return expressionFromArray(document.array());
}

RunFixture::RunFixture(bool programTiming)
{
    // Has to come first: the timing below is set on the instance made here.
    Executor::createInstance(&scratch);
    if (!programTiming) {
        Executor::Timing fast;
        fast.feedbackMs = 1;
        fast.pollMs = 1;
        fast.replyTimeoutMs = 300;
        fast.idleMs = 1;
        Executor::getInstance()->setTiming(fast);
    }
}

RunFixture::~RunFixture()
{
    Executor::destroyInstance();
}

void RunFixture::replyTimeoutBeyondReach()
{
    // Starts from the timing in force so that the other waits keep their values.
    Executor::Timing timing = executor()->timing();
    timing.replyTimeoutMs = 600000;
    executor()->setTiming(timing);
}

bool RunFixture::runToEnd(Block* top, int timeoutMs)
{
    Executor* runner = executor();
    runner->run(top);
    QElapsedTimer clock;
    clock.start();
    // qWait runs the event loop, so timers and posted events are still handled while this waits.
    while (runner->m_status != Executor::Idle && clock.elapsed() < timeoutMs)
        QTest::qWait(2);
    // The status events posted by the end of the run.
    QCoreApplication::processEvents();
    return runner->m_status == Executor::Idle;
}

ScriptRecorder::ScriptRecorder(Interpreter::Interpreter* interpreter)
{
    const QString say = QStringLiteral("test:say");
    // The table outlives a recorder, so the row is added only when it is not there yet.
    if (Specs::getSpec(say).isEmpty())
        Specs::commands.append({jsonSpec(QStringLiteral("say"), QStringLiteral("%s")), QStringLiteral(" "), QStringLiteral("99"), say});
    m_clock.start();
    // Both functions hold `this`, so the recorder has to live as long as scripts may call them.
    interpreter->m_primTable.insert(say, [this, interpreter](Block* block) {
        const QVariant value = interpreter->arg(block, 0, 0);
        values.append(value);
        log.append(value.toString());
        times.append(m_clock.elapsed());
        return QVariant();
    });
    interpreter->m_primTable.insert(QStringLiteral("COUNT"), [this](Block*) {
        log.append(QStringLiteral("?"));
        times.append(m_clock.elapsed());
        if (answers.isEmpty())
            return QVariant();
        // With two answers, successive calls read index 0, 1, 1 and so on.
        return answers.at(qMin(m_next++, answers.size() - 1));
    });
}

} // namespace QuorinTest
