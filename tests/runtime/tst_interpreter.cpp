/*
 * Checks the interpreter on two levels: single blocks evaluated directly on a Scratch without a
 * run, and whole scripts run through the executor. For the latter, recordedRun() builds a fixture,
 * hands the reporter its answers and returns everything the recorder wrote as one line, which the
 * data rows compare. Since "COUNT" leaves a "?" each time it is evaluated, the log shows not only
 * which branch ran but also how often a condition was read. The remaining tests cover the
 * primitive table, the variable record and the outline steps.
 */
#include "BlockTestSupport.h"
#include "CanvasFixture.h"
#include "LoggingRules.h"
#include "MessageCapture.h"
#include "RunFixture.h"
#include "TestSupport.h"

#include "blocks/BaseShape.h"
#include "blocks/Block.h"
#include "blocks/Specs.h"
#include "runtime/Scratch.h"
#include "runtime/Executor.h"
#include "runtime/Interpreter.h"
#include "project/Variable.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <memory>

using QuorinTest::RunFixture;
using QuorinTest::ScriptRecorder;
using QuorinTest::stackFromJson;

namespace {

// What the recorder wrote during a run of the script, with the reporter's answers.
QString recordedRun(Block* top, const QVariantList& answers)
{
    // A new fixture for each call, so no answers, log or run state pass from one row to the next.
    // The caller keeps the ownership of the script.
    RunFixture fixture;
    ScriptRecorder recorder(fixture.interpreter());
    recorder.answers = answers;
    // The text returned here matches no expected log, so a script that hangs fails its row with a
    // readable difference.
    if (!fixture.runToEnd(top))
        return QStringLiteral("<still running>");
    return recorder.joined();
}

} // namespace

// The slots come in pairs where a _data slot supplies the rows. Tests that build only a Scratch
// never start a run; the others go through a RunFixture.
class TestInterpreter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    // Argument readers, outside a run.

    void argumentReaders_data()
    {
        // One block is read by three readers, and each column holds the result of one of them. The
        // rows show where they disagree about the same argument.
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("intValue");
        QTest::addColumn<bool>("boolValue");
        QTest::addColumn<double>("numValue");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("text 3") << R"(["x", "3"])" << 3 << true << 3.0;
        // Text has to be a whole number for the integer reader, so "3.7" gives 0 and not 3, while
        // the number reader still gets 3.7.
        QTest::newRow("text 3.7") << R"(["x", "3.7"])" << 0 << true << 3.7;
        QTest::newRow("text abc") << R"(["x", "abc"])" << 0 << true << 0.0;
        QTest::newRow("empty text") << R"(["x", ""])" << 0 << false << 0.0;
        QTest::newRow("text 0") << R"(["x", "0"])" << 0 << false << 0.0;
        // As a truth value, text is false when it is empty, "0" or "false" in these spellings.
        // Other text such as "no" or "abc" is true, even though it reads as the number 0.
        QTest::newRow("text false") << R"(["x", "false"])" << 0 << false << 0.0;
        QTest::newRow("text FALSE") << R"(["x", "FALSE"])" << 0 << false << 0.0;
        QTest::newRow("text False") << R"(["x", "False"])" << 0 << false << 0.0;
        QTest::newRow("text no") << R"(["x", "no"])" << 0 << true << 0.0;
        QTest::newRow("text 1") << R"(["x", "1"])" << 1 << true << 1.0;
        QTest::newRow("number 0") << R"(["x", 0])" << 0 << false << 0.0;
        // The integer is 0 but the truth value is true: a number is tested against zero itself,
        // not after conversion to int.
        QTest::newRow("number 0.4") << R"(["x", 0.4])" << 0 << true << 0.4;
        QTest::newRow("number -2") << R"(["x", -2])" << -2 << true << -2.0;
        QTest::newRow("boolean reporter") << R"(["x", ["=", 1, 1]])" << 1 << true << 1.0;
        // NaN and infinity have no integer value and give 0, yet both count as true.
        QTest::newRow("not a number") << R"(["x", ["/", 0, 0]])" << 0 << true << nan;
        QTest::newRow("infinity") << R"(["x", ["/", 1, 0]])" << 0 << true << std::numeric_limits<double>::infinity();
        // A finite number outside the int range stops at the nearest limit, unlike infinity above,
        // which gives 0.
        QTest::newRow("beyond int") << R"(["x", 1e30])" << std::numeric_limits<int>::max() << true << 1e30;
        QTest::newRow("beyond int, negative") << R"(["x", -1e30])" << std::numeric_limits<int>::min() << true << -1e30;
        QTest::newRow("no argument") << R"(["x"])" << 0 << false << 0.0;
    }

    void argumentReaders()
    {
        QFETCH(QString, block);
        QFETCH(int, intValue);
        QFETCH(bool, boolValue);
        QFETCH(double, numValue);
        Scratch scratch;
        Interpreter::Interpreter* interpreter = scratch.m_pInterp;
        std::unique_ptr<Block> b(QuorinTest::expressionFromJson(block));
        // The second parameter is the argument's index and the third the group it is looked up in;
        // these blocks have group 0 only.
        QCOMPARE(interpreter->intarg(b.get(), 0, 0), intValue);
        QCOMPARE(interpreter->boolarg(b.get(), 0, 0), boolValue);
        const double number = interpreter->numarg(b.get(), 0, 0);
        // NaN is not equal to itself, so it needs its own check and can't be left to a comparison.
        if (std::isnan(numValue))
            QVERIFY(std::isnan(number));
        else
            QCOMPARE(number, numValue);
    }

    void missingGroupEvaluatesNothing()
    {
        Scratch scratch;
        ScriptRecorder recorder(scratch.m_pInterp);
        // Argument 0 is a reporter that leaves a trace when evaluated. A lookup in a missing group
        // must not fall back to group 0, as that would run it.
        std::unique_ptr<Block> block(QuorinTest::expressionFromJson(R"(["x", ["COUNT"], "2"])"));
        Interpreter::Interpreter* interpreter = scratch.m_pInterp;
        // Groups beyond the last and below zero both give an invalid value. The typed readers turn
        // that into 0, false and 0.0.
        QVERIFY(!interpreter->arg(block.get(), 0, 5).isValid());
        QVERIFY(!interpreter->arg(block.get(), 0, -1).isValid());
        QCOMPARE(interpreter->intarg(block.get(), 0, 1), 0);
        QCOMPARE(interpreter->boolarg(block.get(), 0, 1), false);
        QCOMPARE(interpreter->floatArg(block.get(), 1, 1), 0.0f);
        QVERIFY(!interpreter->arg(block.get(), 7, 0).isValid());
        // The empty log proves that "COUNT" was not evaluated by any of the calls above.
        QCOMPARE(recorder.joined(), QString());
        // The same argument is found in group 0, so the zero read from group 1 came from the
        // missing group and not from the slot.
        QCOMPARE(interpreter->floatArg(block.get(), 1, 0), 2.0f);
    }

    void stepReportsOnlyALoneBlocksValue()
    {
        Scratch scratch;
        Interpreter::Interpreter* interpreter = scratch.m_pInterp;
        std::unique_ptr<Block> lone(QuorinTest::expressionFromJson(R"(["+", 2, 3])"));
        QCOMPARE(interpreter->step(lone.get()), QVariant(5.0));
        // The second block would report 5, but the value is dropped because the script has more
        // than one block.
        std::unique_ptr<Block> two(stackFromJson(R"([["CLR_COUNT"], ["+", "2", "3"]])"));
        QVERIFY(!interpreter->step(two.get()).isValid());
        // A null block is allowed in both calls and gives an invalid value, so an empty body needs
        // no check by the caller.
        QVERIFY(!interpreter->step(nullptr).isValid());
        QVERIFY(!interpreter->evalCmd(nullptr).isValid());
    }

    void primitiveIsCachedInTheBlock()
    {
        Scratch scratch;
        Interpreter::Interpreter* interpreter = scratch.m_pInterp;
        std::unique_ptr<Block> block(QuorinTest::expressionFromJson(R"(["+", 2, 3])"));
        // The cache is empty until the first evaluation fills it, so creating a block costs no
        // table lookup.
        QVERIFY(!block->m_primitive);
        interpreter->evalCmd(block.get());
        QVERIFY(block->m_primitive);
        // A changed selector is looked up again.
        block->changeOperator(QStringLiteral("*"));
        // 2 * 3 gives 6. A 5 here would mean that the cached primitive of "+" had survived the
        // change of selector.
        QCOMPARE(interpreter->evalCmd(block.get()), QVariant(6.0));
        // An unknown selector does nothing and reports null.
        block->changeOperator(QStringLiteral("noSuchBlock:"));
        QVERIFY(!interpreter->evalCmd(block.get()).isValid());
        // Something callable is cached for an unknown selector as well, so the block counts as
        // looked up.
        QVERIFY(block->m_primitive);
    }

    void tableAndConsistencyReport()
    {
        Scratch scratch;
        Interpreter::Interpreter* interpreter = scratch.m_pInterp;
        QVERIFY(interpreter->isImplemented(QStringLiteral("doRepeat")));
        QVERIFY(interpreter->isImplemented(QStringLiteral("|")));
        QVERIFY(!interpreter->isImplemented(QStringLiteral("noSuchBlock:")));
        // An exact count, so adding or removing a primitive means changing this number too. It
        // catches an entry that was lost or added by accident.
        QCOMPARE(interpreter->m_primTable.size(), 115);

        // Every control and operator row of the palette has its primitive.
        MessageCapture capture;
        // Turns on the debug category that the report is written to. Without it the capture would
        // stay empty and the checks for absent messages would pass without showing anything.
        LoggingRules rules(QStringLiteral("quorin.runtime.debug=true"));
        interpreter->checkPrims();
        for (const QStringList& row : qAsConst(Specs::commands)) {
            const int category = row.value(Specs::cat_index).toInt();
            // Rows with three fields or fewer are skipped. Only control and operator rows must be
            // complete, since other palette rows may lack a primitive here, as "forward:" does.
            if (row.size() > 3 && (category == Specs::controlCategory || category == Specs::operatorsCategory))
                QVERIFY2(!capture.contains(QStringLiteral("Unimplemented:  \"%1\"").arg(row.at(Specs::opcode_index))),
                         qPrintable(row.at(Specs::opcode_index)));
        }
        // These two lines must be present, which proves that the report was captured in both
        // directions: a palette row without a primitive, and a primitive without a palette row.
        // "NOOP" is left out of the report.
        QVERIFY(capture.contains(QStringLiteral("Unimplemented:  \"forward:\"")));
        QVERIFY(capture.contains(QStringLiteral("Not in specs:  \"%\"")));
        QVERIFY(!capture.contains(QStringLiteral("Not in specs:  \"NOOP\"")));
    }

    void variableRecord()
    {
        Interpreter::Variable speed(QStringLiteral("speed"), 3);
        QJsonObject json;
        speed.writeJSON(json);
        // The keys come out in alphabetical order because QJsonObject sorts them, so the text can
        // be compared as a whole.
        QCOMPARE(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)),
                 QStringLiteral(R"({"isPersistent":false,"name":"speed","value":3})"));

        // Declared before the variable that has it as parent. The variable is then destroyed first
        // and leaves the owner's child list; the other way round the owner would delete an object
        // on the stack.
        QObject owner;
        Interpreter::Variable kept(&owner);
        QVERIFY(kept.name.isEmpty() && !kept.value.isValid() && !kept.isPersistent);
        // Set to differ from the source, whose flag is false. The assignment below must copy name
        // and value but leave the flag and the parent alone.
        kept.isPersistent = true;
        kept = speed;
        QCOMPARE(kept.name, QStringLiteral("speed"));
        QCOMPARE(kept.value, QVariant(3));
        QVERIFY(kept.isPersistent);
        QCOMPARE(kept.parent(), &owner);

        const Interpreter::Variable copy(kept);
        QCOMPARE(copy.name, QStringLiteral("speed"));
        // Copy construction follows the same rule: the flag starts as false although the source
        // has it set, and the copy has no parent.
        QVERIFY(!copy.isPersistent);
        QVERIFY(!copy.parent());
    }

    // Control and data blocks in runs; "test:say" writes its text, "COUNT" writes "?" and
    // reports the recorder's next answer.

    void loopsAndConditions_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("log");

        const QVariantList none;
        QTest::newRow("repeat 3") << R"([["doRepeat", "3", [["test:say", "a"], ["test:say", "b"]]], ["test:say", "end"]])"
                                  << none << "a b a b a b end";
        QTest::newRow("repeat 0") << R"([["doRepeat", "0", [["test:say", "a"]]], ["test:say", "end"]])" << none << "end";
        QTest::newRow("repeat -2") << R"([["doRepeat", -2, [["test:say", "a"]]], ["test:say", "end"]])" << none << "end";
        QTest::newRow("repeat abc") << R"([["doRepeat", "abc", [["test:say", "a"]]], ["test:say", "end"]])" << none << "end";
        QTest::newRow("repeat, empty body") << R"([["doRepeat", "2", null], ["test:say", "end"]])" << none << "end";
        // The count is read once, giving 2, and the loop makes two passes. The second answer is
        // there to show that it stays unread: the log has a single "?".
        QTest::newRow("repeat, count read once") << R"([["doRepeat", ["COUNT"], [["test:say", "a"]]]])"
                                                 << QVariantList{2, 5} << "? a a";
        QTest::newRow("if true") << R"([["doIf", "yes", [["test:say", "then"]]], ["test:say", "end"]])" << none << "then end";
        QTest::newRow("if, condition read once") << R"([["doIf", ["COUNT"], [["test:say", "then"]]]])"
                                                 << QVariantList{true, false} << "? then";
        QTest::newRow("if-else, false") << R"([["doIfElse", "false", [["test:say", "then"]], [["test:say", "else"]]]])" << none << "else";
        QTest::newRow("if-else, FALSE") << R"([["doIfElse", "FALSE", [["test:say", "then"]], [["test:say", "else"]]]])" << none << "else";
        QTest::newRow("if-else, 0") << R"([["doIfElse", "0", [["test:say", "then"]], [["test:say", "else"]]]])" << none << "else";
        QTest::newRow("if-else, yes") << R"([["doIfElse", "yes", [["test:say", "then"]], [["test:say", "else"]]]])" << none << "then";
        QTest::newRow("if-else, empty condition") << R"([["doIfElse", null, [["test:say", "then"]], [["test:say", "else"]]]])" << none << "else";
        QTest::newRow("if-else, reporter") << R"([["doIfElse", ["COUNT"], [["test:say", "then"]], [["test:say", "else"]]]])"
                                           << QVariantList{false} << "? else";
        // Three reads: false and the text "0" both keep the block waiting, and true lets it go on.
        QTest::newRow("wait until") << R"([["doWaitUntil", ["COUNT"]], ["test:say", "end"]])"
                                    << QVariantList{false, "0", true} << "? ? ? end";
        QTest::newRow("wait until, already true") << R"([["doWaitUntil", ["COUNT"]], ["test:say", "end"]])"
                                                  << QVariantList{1} << "? end";
        // The condition is read before each pass, so three answers give two passes: "? a", "? a",
        // then the "?" that ends the loop.
        QTest::newRow("repeat until") << R"([["doUntil", ["COUNT"], [["test:say", "a"]]], ["test:say", "end"]])"
                                      << QVariantList{false, false, true} << "? a ? a ? end";
        QTest::newRow("repeat until, already true") << R"([["doUntil", ["COUNT"], [["test:say", "a"]]], ["test:say", "end"]])"
                                                    << QVariantList{true} << "? end";
        // With an empty body the loop still polls its condition until it turns true, and does not
        // skip the block.
        QTest::newRow("repeat until, empty body") << R"([["doUntil", ["COUNT"], null], ["test:say", "end"]])"
                                                  << QVariantList{false, false, true} << "? ? ? end";
        QTest::newRow("all at once") << R"([["warpSpeed", [["test:say", "a"]]], ["test:say", "end"]])" << none << "a end";
        // The stop and return blocks have no effect on the run: the block after them is still
        // carried out, and so "end" is expected.
        QTest::newRow("stop all goes on") << R"([["stopAll"], ["test:say", "end"]])" << none << "end";
        QTest::newRow("stop this script goes on") << R"([["stopScripts", "this script"], ["test:say", "end"]])" << none << "end";
        QTest::newRow("stop all scripts goes on") << R"([["stopScripts", "all"], ["test:say", "end"]])" << none << "end";
        QTest::newRow("return goes on") << R"([["doReturn"], ["test:say", "end"]])" << none << "end";
        QTest::newRow("hats let the run go on") << R"([["whenGreenFlag"], ["whenTiltIs", "x"], ["whenIReceive", "m"], ["test:say", "end"]])"
                                                << none << "end";
        QTest::newRow("broadcast reaches nobody") << R"([["broadcast:", "m"], ["doBroadcastAndWait", "m"], ["test:say", "end"]])" << none << "end";
        QTest::newRow("unknown block") << R"([["noSuchBlock:", 1], ["test:say", "end"]])" << none << "end";
        // There is no target to hold the variable, so setting and changing it do nothing and
        // reading it gives 0 instead of 6.
        QTest::newRow("variables without a target") << R"([["setVar:to:", "x", 5], ["changeVar:by:", "x", 1], ["test:say", ["readVariable", "x"]]])"
                                                    << none << "0";
        QTest::newRow("parameter without a call") << R"([["test:say", ["getParam", "p", "r"]]])" << none << "0";
        QTest::newRow("call without a procedure") << R"([["call", "jump %n", 3], ["test:say", "end"]])" << none << "end";
    }

    void loopsAndConditions()
    {
        QFETCH(QString, script);
        QFETCH(QVariantList, answers);
        QFETCH(QString, log);
        std::unique_ptr<Block> top(stackFromJson(script));
        // Text that doesn't parse into a script would give null; the check ends the row here with
        // a clear message.
        QVERIFY(top);
        QCOMPARE(recordedRun(top.get(), answers), log);
    }

    // Blocks that only files made elsewhere hold: built here with their slots and substack.
    void blocksFromOtherFiles_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("log");
        // A second true is on offer but the log has one "?", so the condition is read once and the
        // body is not repeated. These blocks act like a plain "if".
        QTest::newRow("while, true: body once") << R"(["doWhile", ["COUNT"]])" << QVariantList{true, true} << "? a end";
        QTest::newRow("while, false") << R"(["doWhile", ["COUNT"]])" << QVariantList{false} << "? end";
        QTest::newRow("forever if, true: body once") << R"(["doForeverIf", "1"])" << QVariantList() << "a end";
        QTest::newRow("forever if, false") << R"(["doForeverIf", "0"])" << QVariantList() << "end";
        // Both arguments would leave a "?" if they were evaluated. The log has none, and the body
        // runs once.
        QTest::newRow("for each: body once, arguments unread") << R"(["doForLoop", ["COUNT"], ["COUNT"]])" << QVariantList() << "a end";
    }

    void blocksFromOtherFiles()
    {
        QFETCH(QString, block);
        QFETCH(QVariantList, answers);
        QFETCH(QString, log);
        std::unique_ptr<Block> top(QuorinTest::expressionFromJson(block));
        // The body and the following block are attached by hand, because the JSON row describes
        // the C block alone. Each log therefore ends with "end", and "a" shows whether the body
        // ran.
        top->insertBlockSub1(stackFromJson(R"([["test:say", "a"]])"));
        top->linkNext(stackFromJson(R"([["test:say", "end"]])"));
        QCOMPARE(recordedRun(top.get(), answers), log);
    }

    // Each block is outlined before it runs; a loop block also after each pass.
    void runFeedbackSteps()
    {
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        // Both answers go to the middle loop: false makes it poll once more and true ends it. The
        // first and last blocks take their values from text.
        recorder.answers = {false, true};
        QuorinTest::CanvasFixture canvas;
        // The expected log follows from this: three times "a", two reads by the polling loop, and
        // no "b", because the condition "1" is true before the first pass.
        Block* top = stackFromJson(R"([["doRepeat", "3", [["test:say", "a"]]], ["doUntil", ["COUNT"], null], ["doUntil", "1", [["test:say", "b"]]]])");
        canvas.pane.addChild(top);
        Block* repeat = top;
        Block* pollingUntil = repeat->m_nextBlock;
        Block* doneUntil = pollingUntil->m_nextBlock;

        QList<Block*> evaluated;
        // Called with the blocks that are evaluated, in order. It counts evaluations separately
        // from the outlines, which are counted from the log.
        fixture.interpreter()->m_stepHook = [&evaluated](Block* block) {
            evaluated.append(block);
            return QVariant();
        };
        MessageCapture capture;
        // The outline messages are debug output of this category, so the rule must be in force
        // before the run for the counts below to mean anything.
        LoggingRules rules(QStringLiteral("quorin.editor.debug=true"));
        QVERIFY(fixture.runToEnd(top));
        QCOMPARE(recorder.joined(), QStringLiteral("a a a ? ?"));

        const auto outlines = [&capture](Block* block) {
            QString text;
            // Prints the block just as the log does, so its text can be searched for in the
            // messages. The temporary QDebug ends with this statement, and only then is the text
            // complete.
            QDebug(&text) << block;
            return capture.messages().filter(QStringLiteral("updateRunFeedback")).filter(text.trimmed()).size();
        };
        QCOMPARE(evaluated.count(repeat), 1);
        // One outline before the block runs and one after each of its three passes, 4 in all,
        // while the block itself is evaluated once.
        QCOMPARE(outlines(repeat), 1 + 3);
        // Polling with an empty body: no outline beyond the block's own.
        QCOMPARE(outlines(pollingUntil), 1);
        // The body is not empty here, but the condition is already true, so there is no pass that
        // could add an outline.
        QCOMPARE(outlines(doneUntil), 1);
        // The first block of the body is evaluated once for each pass of the repeat.
        QCOMPARE(evaluated.count(repeat->m_subStack1), 3);
        QVERIFY(!canvas.pane.runFeedbackItem()->isVisible());
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN(TestInterpreter)
#include "tst_interpreter.moc"
