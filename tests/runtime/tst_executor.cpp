/*
 * Runs small block scripts, written as JSON, through the executor and checks what they say, when
 * they say it and which statuses are reported. A test builds a RunFixture, adds primitives to the
 * interpreter's table, then either calls runToEnd or starts the script with run() and steps in
 * while it is suspended. Outgoing frames reach FrameCapture, whose frameSent signal lets a test
 * inject replies for the same session. Ids from g_session, tool tip bubbles and s_alive are shared
 * by the whole process, so tests compare those ids relative to each other and cleanup() resets the
 * rest.
 */
#include "BlockTestSupport.h"
#include "CanvasFixture.h"
#include "FrameCapture.h"
#include "RunFixture.h"
#include "TestSupport.h"
#include "ToastRecorder.h"

#include "scene/QGraphicsLabel.h"
#include "blocks/Block.h"
#include "blocks/BlockShape.h"
#include "blocks/ToolTipView.h"
#include "blocks/BlockIO.h"
#include "runtime/Executor.h"
#include "runtime/Interpreter.h"
#include "runtime/Session.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtEndian>

#include <csignal>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using QuorinTest::FrameCapture;
using QuorinTest::RunFixture;
using QuorinTest::ScriptRecorder;
using QuorinTest::stackFromJson;

namespace {

// Objects alive on the script's stack.
int s_alive = 0;

// Copying is deleted so that each increment has exactly one matching decrement. A count of 0 then
// proves that the destructors ran, not merely that the stack memory was released.
struct Alive
{
    Alive() { ++s_alive; }
    ~Alive() { --s_alive; }
    Alive(const Alive&) = delete;
    Alive& operator=(const Alive&) = delete;
};

// Primitives that stand in for the robot blocks and probe the script's stack:
// "test:sense" sends one frame and reports the value of its reply (null without one);
// "test:command" sends one frame and goes on after 50 ms or its reply;
// "test:multi" sends three frames and goes on after 50 ms;
// "test:hold" keeps an object on the stack and pauses for a minute;
// "test:probe" writes the address of a local object.
class TestPrims
{
public:
    // Writes into the table of the given interpreter, so it has to run before the script starts.
    // The probe's lambda keeps `this`, so the TestPrims object must outlive any run that reaches a
    // "test:probe".
    explicit TestPrims(Interpreter::Interpreter* interpreter)
    {
        Interpreter::Interpreter::PrimitiveTable& table = interpreter->m_primTable;
        table.insert(QStringLiteral("test:sense"), [](Block*) {
            Executor* executor = Executor::getInstance();
            QByteArray frame = FrameCapture::deviceCommand(static_cast<quint32>(g_session.next()));
            // Suspends the coroutine until the reply or the time-out. With a null callback nothing
            // sets a wait of the command's own, so without a reply the executor's time-out ends
            // the step.
            executor->yieldForNetwork(frame, nullptr);
            QByteArray reply;
            // Swapping with an empty array takes the reply and leaves m_response empty, so the
            // same bytes can't be read a second time.
            reply.swap(executor->m_response);
            // The value is a 4-byte big-endian integer at offset 15, so it fills bytes 15 to 18
            // and the frame needs at least 19 bytes. After a time-out the array is shorter and the
            // sensor reports null.
            if (reply.size() < 19)
                return QVariant();
            return QVariant(qFromBigEndian<qint32>(reply.constData() + 15));
        });
        table.insert(QStringLiteral("test:command"), [](Block*) {
            QByteArray frame = FrameCapture::deviceCommand(static_cast<quint32>(g_session.next()));
            // The callback sets the command's own 50 ms wait, so the script goes on without a
            // reply long before a time-out that a test has moved out of reach.
            Executor::getInstance()->yieldForNetwork(frame, [] { Executor::getInstance()->resumeWait(50); });
            return QVariant();
        });
        table.insert(QStringLiteral("test:multi"), [](Block*) {
            QList<QByteArray> frames;
            // The ids are drawn in sending order, which lets severalFramesInOrder check the order
            // by first, first + 1 and first + 2.
            for (int i = 0; i < 3; ++i)
                frames.append(FrameCapture::deviceCommand(static_cast<quint32>(g_session.next())));
            Executor::getInstance()->yieldForNetwork(frames, [] { Executor::getInstance()->resumeWait(50); });
            return QVariant();
        });
        table.insert(QStringLiteral("test:hold"), [](Block*) {
            // Lives on the coroutine's stack for as long as the primitive is suspended. It goes
            // away when the primitive returns or when a stop unwinds the stack.
            const Alive alive;
            // A minute is longer than the tests wait, so in practice a stop ends this pause and
            // not the timer.
            Executor::getInstance()->yield([] { Executor::getInstance()->resumeWait(60000); });
            return QVariant();
        });
        table.insert(QStringLiteral("test:probe"), [this](Block*) {
            // Volatile keeps the object in memory, so its address shows how deep the stack is at
            // this call. The address is stored as an integer because the object is gone once the
            // primitive returns.
            volatile char marker = 0;
            probes.append(reinterpret_cast<quintptr>(&marker));
            return QVariant();
        });
    }

    QList<quintptr> probes;
};

// C blocks nested `depth` deep (repeat once), the innermost holding a probe, below a probe.
Block* nestedScript(int depth)
{
    // Builds the JSON from the inside out. For depth 2, inner starts as [[probe]], becomes
    // [[doRepeat 1 [[probe]]]] and then holds that repeat inside another one. For depth 0 the
    // script is simply two probes in a row.
    QJsonArray probe;
    probe.append(QStringLiteral("test:probe"));
    QJsonArray inner;
    inner.append(probe);
    for (int i = 0; i < depth; ++i) {
        QJsonArray repeat{QStringLiteral("doRepeat"), QStringLiteral("1")};
        // Appending an array adds it as one nested element, which is the form a C block's body
        // takes: the list of blocks sits in the slot after the count.
        repeat.append(inner);
        QJsonArray stack;
        stack.append(repeat);
        inner = stack;
    }
    QJsonArray script;
    script.append(probe);
    // inner is a list with a single block, so at(0) takes the outermost repeat itself and places
    // it after the first probe. That probe runs at the top level and gives the address the deep
    // one is measured against.
    script.append(inner.at(0));
    return BlockIO::arrayToStack(script, 1, false);
}

QString bubbleText(ToolTipView* bubble)
{
    // Takes the first label among the bubble's children. Without one the result is a null string,
    // which differs from the texts expected for a bubble.
    for (QGraphicsItem* child : bubble->childItems()) {
        if (auto* label = dynamic_cast<QGraphicsLabel*>(child))
            return label->text();
    }
    return QString();
}

QList<int> statuses(const QSignalSpy& spy)
{
    // Keeps the first argument of each recorded signal, in the order of emission. In the expected
    // lists 1 stands for running and 2 for idle.
    QList<int> values;
    for (const QList<QVariant>& call : spy)
        values.append(call.at(0).toInt());
    return values;
}

// Recurses until the stack runs out, as a script nested without limit would.
int runaway(int depth)
{
    // At 256 bytes or more a level the stack fills quickly. The array is volatile and is read
    // after the inner call returns, which keeps the compiler from turning the recursion into a
    // loop that would use no stack.
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    // Gives the recursion a formal end, so that depth + 1 can't overflow an int. Getting there
    // would take about 512 GiB of stack, so the stack runs out first.
    if (depth == INT_MAX)
        return frame[0];
    return runaway(depth + 1) + frame[0];
}

} // namespace

// Qt Test calls each private slot as a test, once for each row of the slot with the same name and
// the suffix _data. initTestCase() runs once before them and cleanup() after every row.
class TestExecutor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    // Runs after failed tests too. Bubbles sit in a static list and s_alive is a global, so
    // leftovers of one row would spoil the exact counts that the next one compares.
    void cleanup()
    {
        ToolTipView::hideAll();
        s_alive = 0;
    }

    void sessionIds()
    {
        // The global counter may have been advanced by other tests, so only the step of one is
        // checked. The local Session shows the absolute start at 1 and the restart after clear().
        const qint64 first = g_session.next();
        QCOMPARE(g_session.next(), first + 1);
        Session own;
        QCOMPARE(own.next(), qint64(1));
        QCOMPARE(own.next(), qint64(2));
        own.clear();
        QCOMPARE(own.next(), qint64(1));
    }

    void pauseMilliseconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("ms");
        QTest::newRow("0.5 s") << 0.5 << 500;
        // The product is cut, not rounded: 0.0019 s is 1.9 ms and gives 1.
        QTest::newRow("0.0019 s") << 0.0019 << 1;
        QTest::newRow("0 s") << 0.0 << 0;
        QTest::newRow("negative") << -5.0 << 0;
        // NaN compares false with any number, so a plain range check would let it through to the
        // int conversion, where the result is undefined. It has to count as no pause.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << INT_MAX;
        QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << 0;
        QTest::newRow("beyond int") << 1e30 << INT_MAX;
        // 2147483.646 s is 2147483646 ms, one below INT_MAX, so the upper limit must not cut in
        // early.
        QTest::newRow("just below int") << 2147483.646 << 2147483646;
    }

    void pauseMilliseconds()
    {
        QFETCH(double, seconds);
        QFETCH(int, ms);
        QCOMPARE(Executor::pauseMs(seconds), ms);
    }

    void singletonAndReplyHandlers()
    {
        // Holds only if no earlier test left an executor behind. The inner scope below ends the
        // fixture's life and so the instance's.
        QVERIFY(!Executor::getInstance());
        QuorinTest::FrameCapture capture;
        {
            RunFixture fixture;
            Executor* executor = Executor::getInstance();
            QVERIFY(executor);
            // A second call while an instance exists must keep that instance; replacing it would
            // leave the fixture and the primitives with different executors.
            Executor::createInstance(&fixture.scratch);
            QCOMPARE(Executor::getInstance(), executor);
            QCOMPARE(executor->m_status, int(Executor::Idle));
        }
        QVERIFY(!Executor::getInstance());
        // Without an executor the reply words have no handler: nothing is called.
        FrameCapture::inject(FrameCapture::deviceReply(0xA100, 0, 1));
    }

    void statusEvents()
    {
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        // The spy has to be connected before the first run, otherwise the running status would be
        // missed.
        QSignalSpy spy(fixture.executor(), &Executor::statusChanged);

        // A run reports running once and idle (twice) at its end.
        std::unique_ptr<Block> script(stackFromJson(R"([["test:say", "a"], ["test:say", "b"]])"));
        QVERIFY(fixture.runToEnd(script.get()));
        QCOMPARE(recorder.joined(), QStringLiteral("a b"));
        QCOMPARE(statuses(spy), (QList<int>{1, 2, 2}));

        // A stop reports idle once.
        spy.clear();
        std::unique_ptr<Block> longWait(stackFromJson(R"([["wait:elapsed:from:", "5"]])"));
        fixture.executor()->run(longWait.get());
        QTRY_COMPARE(statuses(spy), QList<int>{1});
        fixture.executor()->stop();
        // The status field is compared straight after stop(), while the signal is awaited below.
        // Callers can rely on m_status as soon as stop() returns.
        QCOMPARE(fixture.executor()->m_status, int(Executor::Idle));
        QTRY_COMPARE(statuses(spy), (QList<int>{1, 2}));
        // Gives a second idle report time to arrive, since a run that ends by itself sends two.
        // The list must still be the same afterwards.
        QTest::qWait(50);
        QCOMPARE(statuses(spy), (QList<int>{1, 2}));

        // So does a stop while idle.
        spy.clear();
        fixture.executor()->stop();
        QTRY_COMPARE(statuses(spy), QList<int>{2});
    }

    // A script that stops its own run: the stop takes effect from outside the coroutine.
    void stopFromInsideTheScript()
    {
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        fixture.interpreter()->m_primTable.insert(QStringLiteral("test:stop"), [](Block*) {
            // Called on the coroutine's own stack, which can't be taken down while code is still
            // running on it. The run has to leave the coroutine first, and the script must not get
            // as far as saying "b".
            Executor::getInstance()->stop();
            return QVariant();
        });
        QSignalSpy spy(fixture.executor(), &Executor::statusChanged);
        std::unique_ptr<Block> script(stackFromJson(R"([["test:say", "a"], ["test:stop"], ["test:say", "b"]])"));
        QVERIFY(fixture.runToEnd(script.get()));
        QCOMPARE(recorder.joined(), QStringLiteral("a"));
        // One idle report, as after a stop from outside, and not the two of a script that reaches
        // its end.
        QCOMPARE(statuses(spy), (QList<int>{1, 2}));
    }

    // The program's timing: 50 ms per block, the pause itself, idle 3 s after the last block.
    void feedbackPauseAndIdleTiming()
    {
        RunFixture fixture(true);
        ScriptRecorder recorder(fixture.interpreter());
        QElapsedTimer clock;
        clock.start();
        // -1 means that no idle status has come yet. The handler records the first one only,
        // because a finished run reports idle twice and the second would move the time.
        qint64 idleAt = -1;
        connect(fixture.executor(), &Executor::statusChanged, this, [&](int status) {
            if (status == Executor::Idle && idleAt < 0)
                idleAt = clock.elapsed();
        });
        std::unique_ptr<Block> script(stackFromJson(R"([["test:say", "a"], ["wait:elapsed:from:", "0.1"], ["test:say", "b"]])"));
        // The run includes the 3 s before idle, so the limit is set well above that.
        QVERIFY(fixture.runToEnd(script.get(), 20000));
        QCOMPARE(recorder.joined(), QStringLiteral("a b"));
        // The wait block's 50 ms step, its 100 ms pause, the next block's 50 ms step.
        const qint64 between = recorder.times.at(1) - recorder.times.at(0);
        // The three parts add up to 200 ms. The lower bounds here sit 5 to 10 ms under the nominal
        // time because timers may fire slightly early, and the upper bounds are wide so that a
        // busy machine doesn't fail the test.
        QVERIFY2(between >= 195 && between < 2000, qPrintable(QString::number(between)));
        QVERIFY2(recorder.times.at(0) >= 45, qPrintable(QString::number(recorder.times.at(0))));
        const qint64 idleAfter = idleAt - recorder.times.at(1);
        QVERIFY2(idleAfter >= 2990 && idleAfter < 10000, qPrintable(QString::number(idleAfter)));
    }

    void outlineAndResult_data()
    {
        // The answers are what "COUNT" reports, in order. An empty bubble text means that no
        // bubble may appear.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("bubble");
        // 1.5 + 1.64159 is 3.14159, shown with two decimals.
        QTest::newRow("real") << R"([["+", "1.5", "1.64159"]])" << QVariantList() << "3.14";
        QTest::newRow("integer") << R"([["COUNT"]])" << QVariantList{7} << "7";
        QTest::newRow("truth value") << R"([["=", "1", "1"]])" << QVariantList() << "true";
        QTest::newRow("command") << R"([["test:say", "x"]])" << QVariantList() << QString();
        // A value is shown for a script of one reporter only, so this row expects no bubble
        // although the first block reports 7.
        QTest::newRow("two reporters") << R"([["COUNT"], ["COUNT"]])" << QVariantList{7} << QString();
    }

    void outlineAndResult()
    {
        QFETCH(QString, script);
        QFETCH(QVariantList, answers);
        QFETCH(QString, bubble);
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        recorder.answers = answers;
        QuorinTest::CanvasFixture canvas;
        Block* top = stackFromJson(script);
        canvas.pane.addChild(top);
        // Moves the script away from the origin, so an outline that was never placed can't match
        // its position by chance.
        top->setPos(120, 80);

        // While a block runs, the outline lies on it.
        BaseShape* outline = canvas.pane.runFeedbackItem();
        QList<bool> onBlock;
        // A copy of the recorder's primitive, taken before the entry is replaced. The wrapper
        // calls it after its check, so the recording goes on as before.
        const Interpreter::Interpreter::Primitive say = fixture.interpreter()->m_primTable.value(QStringLiteral("test:say"));
        fixture.interpreter()->m_primTable.insert(QStringLiteral("test:say"), [&](Block* block) {
            // Sampled while the block is being carried out, since the outline is hidden again by
            // the time runToEnd returns. Position alone would not show that the outline took the
            // block's shape and width.
            onBlock.append(outline->isVisible() && outline->scenePos() == block->scenePos()
                           && outline->m_shapeType == block->m_shape->m_shapeType
                           && outline->m_width == block->m_shape->m_width);
            return say(block);
        });
        QVERIFY(!outline->isVisible());
        QVERIFY(fixture.runToEnd(top));
        // Rows without a "test:say" leave the list empty, which passes; for them the visibility
        // checks around the run are what counts.
        QVERIFY(!onBlock.contains(false));
        QVERIFY(!outline->isVisible());

        if (bubble.isEmpty()) {
            QVERIFY(ToolTipView::m_toolTips.isEmpty());
        } else {
            QCOMPARE(ToolTipView::m_toolTips.size(), 1);
            QCOMPARE(bubbleText(ToolTipView::m_toolTips.first()), bubble);
        }
    }

    // Replies: only the one awaited, only while it is awaited.

    void awaitedReplyResumesAtOnce_data()
    {
        QTest::addColumn<int>("word");
        // Both words have to end the wait. The word 0xA101 lies between them and must not, as
        // otherRepliesWaitForTheTimeout shows.
        QTest::newRow("0xA100") << 0xA100;
        QTest::newRow("0xA10F") << 0xA10F;
    }

    void awaitedReplyResumesAtOnce()
    {
        QFETCH(int, word);
        FrameCapture capture;
        RunFixture fixture;
        // With the time-out out of the way, only the reply can resume the script. If it were
        // ignored, the run would not end and runToEnd would fail.
        fixture.replyTimeoutBeyondReach();
        ScriptRecorder recorder(fixture.interpreter());
        TestPrims prims(fixture.interpreter());
        connect(&capture, &FrameCapture::frameSent, this, [word](const QByteArray& frame) {
            const quint32 session = FrameCapture::sessionOf(frame);
            // The delay lets the script suspend before its reply arrives. The session is captured
            // by value because the frame is a reference that may be gone when the timer fires. The
            // value 300 needs two bytes, so a wrong byte order would show in the log.
            QTimer::singleShot(100, [word, session] { FrameCapture::inject(FrameCapture::deviceReply(quint16(word), session, 300)); });
        });
        std::unique_ptr<Block> script(stackFromJson(R"([["test:say", ["test:sense"]]])"));
        QVERIFY(fixture.runToEnd(script.get()));
        QCOMPARE(recorder.joined(), QStringLiteral("300"));
        QCOMPARE(capture.sent().size(), 1);
    }

    void otherRepliesWaitForTheTimeout()
    {
        FrameCapture capture;
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        TestPrims prims(fixture.interpreter());
        connect(&capture, &FrameCapture::frameSent, this, [](const QByteArray& frame) {
            const quint32 session = FrameCapture::sessionOf(frame);
            QTimer::singleShot(20, [session] {
                // Each rejected reply breaks one condition: a neighbouring session, session 0, and
                // another word with the right session. They carry the values 1, 2 and 3, so the
                // log would tell which of them got through.
                FrameCapture::inject(FrameCapture::deviceReply(0xA100, session + 1, 1));
                FrameCapture::inject(FrameCapture::deviceReply(0xA100, 0, 2));
                FrameCapture::inject(FrameCapture::deviceReply(0xA101, session, 3));
                // Too short to hold a session id.
                FrameCapture::inject(FrameCapture::frame(0xA100, QByteArray(2, '\0')));
            });
        });
        std::unique_ptr<Block> script(stackFromJson(R"([["test:say", ["test:sense"]], ["test:say", "end"]])"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(fixture.runToEnd(script.get()));
        // The sensor reports null, recorded as an empty text, and the script still goes on to its
        // next block.
        QCOMPARE(recorder.log, (QStringList{QString(), QStringLiteral("end")}));
        QVERIFY2(clock.elapsed() >= 295, qPrintable(QString::number(clock.elapsed())));
    }

    // A reply that comes within a one-frame command's wait is that command's, not the next
    // sensor's.
    void commandReplyIsNotReused()
    {
        FrameCapture capture;
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        TestPrims prims(fixture.interpreter());
        connect(&capture, &FrameCapture::frameSent, this, [&capture](const QByteArray& frame) {
            // The first frame is the command's, the second the sensor's. Only the command gets a
            // reply, so a 77 in the log could only be the command's reply handed on.
            if (capture.sent().size() == 1) {
                const quint32 session = FrameCapture::sessionOf(frame);
                QTimer::singleShot(0, [session] { FrameCapture::inject(FrameCapture::deviceReply(0xA100, session, 77)); });
            }
        });
        std::unique_ptr<Block> script(stackFromJson(R"([["test:command"], ["test:say", ["test:sense"]]])"));
        QVERIFY(fixture.runToEnd(script.get()));
        QCOMPARE(capture.sent().size(), 2);
        QCOMPARE(recorder.log, QStringList{QString()});
    }

    // A reply after its time-out neither ends the next step early nor serves the next sensor.
    void lateReplyIsStale()
    {
        FrameCapture capture;
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        TestPrims prims(fixture.interpreter());
        QElapsedTimer clock;
        clock.start();
        QList<qint64> sentAt;
        connect(&capture, &FrameCapture::frameSent, this, [&](const QByteArray&) { sentAt.append(clock.elapsed()); });
        std::unique_ptr<Block> script(stackFromJson(
            R"([["test:say", ["test:sense"]], ["wait:elapsed:from:", "0.5"], ["test:say", ["test:sense"]]])"));
        // Started with run() and not runToEnd, because the test has to inject the late reply in
        // the middle of the run.
        fixture.executor()->run(script.get());
        // The first entry appears only after the sensor has given up, so from here on its session
        // is no longer awaited and the script is at its 0.5 s pause.
        QTRY_COMPARE(recorder.log.size(), 1);
        const qint64 injectedAt = clock.elapsed();
        FrameCapture::inject(FrameCapture::deviceReply(0xA100, FrameCapture::sessionOf(capture.sent().at(0)), 55));
        QTRY_VERIFY_WITH_TIMEOUT(fixture.executor()->m_status == Executor::Idle, 10000);
        QCOMPARE(recorder.log, (QStringList{QString(), QString()}));
        QCOMPARE(sentAt.size(), 2);
        // An early resume would send the second frame almost at once. The bound is 400 and not 500
        // ms because part of the pause may have passed before the polling check above noticed the
        // first entry.
        QVERIFY2(sentAt.at(1) - injectedAt >= 400, qPrintable(QString::number(sentAt.at(1) - injectedAt)));
    }

    void severalFramesInOrder()
    {
        FrameCapture capture;
        RunFixture fixture;
        fixture.replyTimeoutBeyondReach();
        TestPrims prims(fixture.interpreter());
        std::unique_ptr<Block> script(stackFromJson(R"([["test:multi"]])"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(fixture.runToEnd(script.get()));
        // No reply is injected, so all three frames must go out without waiting for an answer to
        // the one before.
        QCOMPARE(capture.sent().size(), 3);
        const quint32 first = FrameCapture::sessionOf(capture.sent().at(0));
        QCOMPARE(FrameCapture::sessionOf(capture.sent().at(1)), first + 1);
        QCOMPARE(FrameCapture::sessionOf(capture.sent().at(2)), first + 2);
        // The command's own wait, not the reply time-out (the run ended).
        QVERIFY2(clock.elapsed() >= 45, qPrintable(QString::number(clock.elapsed())));
    }

    // Stop unwinds the script where it waits, also deep in C blocks: its locals are destroyed.
    void stopUnwindsTheScript()
    {
        RunFixture fixture;
        ScriptRecorder recorder(fixture.interpreter());
        TestPrims prims(fixture.interpreter());
        // The empty condition of "doUntil" reads as false, so its body is entered and the run gets
        // down to the hold inside four nested C blocks.
        std::unique_ptr<Block> script(stackFromJson(
            R"([["doRepeat", "2", [["doIf", "yes", [["doUntil", "", [["doForever", [["test:hold"]]]]]]]]]])"));
        Executor* executor = fixture.executor();
        executor->run(script.get());
        // The count reaches 1 when the hold has put its object on the stack, so the script is
        // known to be suspended there before the stop.
        QTRY_COMPARE(s_alive, 1);
        executor->stop();
        // Compared without waiting: the unwinding must be finished when stop() returns, since
        // callers may free the script right afterwards.
        QCOMPARE(s_alive, 0);
        QCOMPARE(executor->m_status, int(Executor::Idle));

        // A new run starts at once.
        std::unique_ptr<Block> again(stackFromJson(R"([["test:say", "again"]])"));
        QVERIFY(fixture.runToEnd(again.get()));
        QCOMPARE(recorder.joined(), QStringLiteral("again"));
    }

    void deletedScriptStopsTheRun_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole script") << true;
        QTest::newRow("block inside a C block") << false;
    }

    void deletedScriptStopsTheRun()
    {
        QFETCH(bool, whole);
        RunFixture fixture;
        TestPrims prims(fixture.interpreter());
        QuorinTest::CanvasFixture canvas;
        // A raw pointer, because the rows differ in who deletes the blocks: the first deletes the
        // whole script during the run, the second only the body and the rest at the end.
        Block* top = stackFromJson(R"([["doForever", [["test:hold"]]]])");
        canvas.pane.addChild(top);
        Executor* executor = fixture.executor();
        QSignalSpy spy(executor, &Executor::statusChanged);
        executor->run(top);
        QTRY_COMPARE(s_alive, 1);
        if (whole) {
            delete top;
        } else {
            Block* inner = top->m_subStack1;
            // Detached before the delete, so that the C block keeps no pointer to the freed body
            // when it is deleted itself below.
            top->m_subStack1 = nullptr;
            delete inner;
        }
        // The suspended script still works with the deleted blocks, so the run must have ended
        // within the delete and not at some later event.
        QCOMPARE(executor->m_status, int(Executor::Idle));
        QCOMPARE(s_alive, 0);
        QTRY_COMPARE(statuses(spy), (QList<int>{1, 2}));
        // Nothing of the old run is left to resume.
        executor->onUITimeout();
        QCOMPARE(executor->m_status, int(Executor::Idle));
        if (!whole)
            delete top;
    }

    // The deepest nesting that a run carries out fits the coroutine's stack with room to spare;
    // one level deeper stops the run with a message before the innermost block.
    void nestingAgainstTheStack_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("runs");
        // MaxNesting - 1 repeats plus the probe inside them make MaxNesting levels, which is still
        // allowed; one more repeat exceeds the limit.
        QTest::newRow("deepest that runs") << Interpreter::Interpreter::MaxNesting - 1 << true;
        QTest::newRow("one level deeper") << Interpreter::Interpreter::MaxNesting << false;
    }

    void nestingAgainstTheStack()
    {
        QFETCH(int, depth);
        QFETCH(bool, runs);
        RunFixture fixture;
        Executor::Timing timing = fixture.executor()->timing();
        // Without this the feedback delay would be spent at each of the many levels. The other
        // timings are kept by changing a copy of the current ones.
        timing.feedbackMs = 0;
        fixture.executor()->setTiming(timing);
        TestPrims prims(fixture.interpreter());
        std::unique_ptr<Block> script(nestedScript(depth));
        QuorinTest::ToastRecorder toasts;
        QVERIFY(fixture.runToEnd(script.get(), 60000));

        QCOMPARE(toasts.texts().contains(Interpreter::Interpreter::tr("脚本嵌套太深，无法运行")), !runs);
        if (!runs) {
            // The outer probe ran and the innermost did not, so the run stopped on the way down.
            QCOMPARE(prims.probes.size(), 1);
            return;
        }
        QCOMPARE(prims.probes.size(), 2);
        // The stack grows downwards, so the deeper probe has the lower address and the difference
        // is the space used between them. If the order were reversed, the unsigned result would
        // wrap to a huge number and fail the limit below.
        const quintptr used = prims.probes.at(0) - prims.probes.at(1);
        qInfo("stack used by %d nested blocks: %llu bytes of %llu", Interpreter::Interpreter::MaxNesting,
              static_cast<unsigned long long>(used), static_cast<unsigned long long>(Executor::StackSize));
        QVERIFY(used < Executor::StackSize / 2);
    }

    // A stack overflow of the script's coroutine hits the guard page and ends the process with a
    // segmentation fault; it does not write into memory past the stack. Shown in a child process
    // on a primitive that recurses without end.
    void overflowHitsTheGuardPage()
    {
        RunFixture fixture;
        fixture.interpreter()->m_primTable.insert(QStringLiteral("test:runaway"), [](Block*) { return QVariant(runaway(0)); });
        std::unique_ptr<Block> script(stackFromJson(R"([["test:runaway"]])"));
        Executor* executor = fixture.executor();
        // Suspended at the block's run-feedback step; the child resumes it without an event loop.
        executor->run(script.get());
        QCOMPARE(executor->m_status, int(Executor::Running));
        // The child gets a copy of the process, including the suspended coroutine and its stack,
        // so the overflow there leaves the parent's run untouched.
        const pid_t child = fork();
        if (child == 0) {
            // The crash is expected, so no core file is wanted from it.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // Restores the default action, so that a handler installed by the test framework can't
            // catch the signal and turn the death into an ordinary exit.
            std::signal(SIGSEGV, SIG_DFL);
            executor->onUITimeout();
            // Reached only if the recursion came back. _exit skips destructors and exit handlers
            // that belong to the parent, and the code 0 makes the WIFSIGNALED check fail.
            _exit(0);
        }
        // Done before the checks, because a failing check returns at once and would leave the
        // script suspended.
        executor->stop();
        // Has to come before waitpid: a failed fork gives -1, which waitpid takes as "any child".
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("child exited with %1").arg(WEXITSTATUS(status))));
        QCOMPARE(WTERMSIG(status), SIGSEGV);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QUORIN_TEST_MAIN(TestExecutor)
#include "tst_executor.moc"
