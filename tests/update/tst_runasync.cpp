/*
 * Runs members of a small worker object through Utils::runAsync and checks, from the GUI thread,
 * what a QFutureWatcher reports back. The worker records its calls and threads, and its semaphore
 * decides when a blocking call may return, so a test can hold one job in progress while it
 * examines another. Spies are attached before setFuture, and the waits run the event loop that
 * delivers the watcher's signals. Most tests pass a null pool; the last fills a one-thread pool to
 * keep a job from starting.
 */
#include "TestSupport.h"

#include "update/AsyncJob.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>

namespace {

// The object whose blocking members the tests run off the GUI thread.
class Worker : public QObject
{
    Q_OBJECT
public:
    // Waits until released, then answers with its argument and the thread it ran on.
    QByteArray* blockingEcho(QString p_text)
    {
        // Counted before the gate, so a test that sees 1 knows the job has left the queue and
        // cannot return until the gate opens.
        ++calls;
        noteThread();
        // Each release admits one call. A permit released before the job starts is kept, so that
        // call passes without waiting.
        gate.acquire();
        // QFuture stores only the raw pointer and doesn't free what it points to, so the test that
        // takes the result must delete it.
        return new QByteArray(p_text.toUtf8() + " from worker");
    }

    void plain(QString p_text)
    {
        ++calls;
        noteThread();
        // Written without the mutex, as is the priority; the test reads both only after finished
        // has arrived.
        seenText = p_text;
        priority = QThread::currentThread()->priority();
    }

    // Hands a note to the GUI thread through a queued call before it returns.
    void announce(QObject* p_receiver)
    {
        // The receiver is the lambda's context, so the append runs in the receiver's thread, not
        // in the job's. That keeps the unguarded list in one thread.
        QMetaObject::invokeMethod(p_receiver, [this] { order << QStringLiteral("queued call"); }, Qt::QueuedConnection);
    }

    void noteThread()
    {
        QMutexLocker locker(&mutex);
        threads << QPointer<QThread>(QThread::currentThread());
    }

    // Returns a copy made under the lock, so the caller can read it while a job adds to the
    // original.
    QList<QPointer<QThread>> seenThreads()
    {
        QMutexLocker locker(&mutex);
        return threads;
    }

    // Atomic because tests poll it while the job is running.
    std::atomic<int> calls{0};
    QSemaphore gate;
    QString seenText;
    // Starts at a value other than the LowPriority the test expects, so a job that never stored
    // its priority would fail the comparison.
    QThread::Priority priority = QThread::InheritPriority;
    QStringList order;

private:
    QMutex mutex;
    // A QPointer turns null when its QThread is destroyed, which is how a test can tell that the
    // thread is gone.
    QList<QPointer<QThread>> threads;
};

} // namespace

class TestRunAsync : public QObject
{
    Q_OBJECT
private slots:
    void callRunsOffTheGuiThreadAndReportsItsResult()
    {
        Worker worker;
        worker.gate.release();
        QFutureWatcher<QByteArray*> watcher;
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(Utils::runAsync(nullptr, QThread::InheritPriority, &Worker::blockingEcho, &worker,
                                          QStringLiteral("query")));
        // Checked before the event loop runs: the future must already count as started when
        // runAsync returns.
        QVERIFY(watcher.future().isStarted());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);

        QByteArray* result = watcher.result();
        QCOMPARE(*result, QByteArray("query from worker"));
        delete result;
        QCOMPARE(worker.calls.load(), 1);
        QCOMPARE(worker.seenThreads().size(), 1);
        QVERIFY(worker.seenThreads().first() != QThread::currentThread());
    }

    void voidCallWithPriority()
    {
        Worker worker;
        QFutureWatcher<void> watcher;
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(Utils::runAsync(nullptr, QThread::LowPriority, &Worker::plain, &worker, QStringLiteral("")));
        QVERIFY(finished.wait(10000));
        QCOMPARE(worker.calls.load(), 1);
        QCOMPARE(worker.seenText, QString());
        QCOMPARE(worker.priority, QThread::LowPriority);
    }

    void secondRequestGetsItsOwnThreadAndFinishesFirst()
    {
        Worker first;
        Worker second;
        second.gate.release();
        QFutureWatcher<QByteArray*> firstWatcher;
        QFutureWatcher<QByteArray*> secondWatcher;
        QSignalSpy firstFinished(&firstWatcher, &QFutureWatcherBase::finished);
        QSignalSpy secondFinished(&secondWatcher, &QFutureWatcherBase::finished);

        firstWatcher.setFuture(Utils::runAsync(nullptr, QThread::InheritPriority, &Worker::blockingEcho, &first,
                                               QStringLiteral("one")));
        // Makes sure the first job is running before the second is requested, so the two really
        // overlap.
        QTRY_COMPARE_WITH_TIMEOUT(first.calls.load(), 1, 10000);
        secondWatcher.setFuture(Utils::runAsync(nullptr, QThread::InheritPriority, &Worker::blockingEcho, &second,
                                                QStringLiteral("two")));
        QVERIFY(secondFinished.wait(10000));
        // The first gate is still closed, so the second result cannot have waited for the first
        // job.
        QCOMPARE(firstFinished.count(), 0);
        QVERIFY(!firstWatcher.isFinished());
        QVERIFY(first.seenThreads().first() != second.seenThreads().first());

        first.gate.release();
        QVERIFY(firstFinished.wait(10000));
        // Owning the results here frees them even when a failed comparison below returns early.
        std::unique_ptr<QByteArray> one(firstWatcher.result());
        std::unique_ptr<QByteArray> two(secondWatcher.result());
        QCOMPARE(*one, QByteArray("one from worker"));
        QCOMPARE(*two, QByteArray("two from worker"));
    }

    void workerThreadIsGoneAfterTheRequest()
    {
        Worker worker;
        worker.gate.release();
        QFutureWatcher<QByteArray*> watcher;
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(Utils::runAsync(nullptr, QThread::InheritPriority, &Worker::blockingEcho, &worker,
                                          QStringLiteral("x")));
        QVERIFY(finished.wait(10000));
        delete watcher.result();
        const QPointer<QThread> thread = worker.seenThreads().first();
        // The thread may outlive the finished signal for a moment, so this polls, running the
        // event loop meanwhile, instead of checking once.
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
    }

    void queuedCallsArriveBeforeFinished()
    {
        Worker worker;
        QFutureWatcher<void> watcher;
        // Both notes are appended in the GUI thread, so the list's order is the order in which the
        // events were delivered there.
        connect(&watcher, &QFutureWatcherBase::finished, &worker, [&worker] { worker.order << QStringLiteral("finished"); });
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(Utils::runAsync(nullptr, QThread::InheritPriority, &Worker::announce, &worker, &worker));
        QVERIFY(finished.wait(10000));
        QCOMPARE(worker.order, QStringList({"queued call", "finished"}));
    }

    // A pool whose only thread is busy keeps the next job queued, so it can be cancelled, or
    // dropped, before it starts.
    void jobThatNeverStartsStillFinishes()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);

        Worker busy;
        const QFuture<QByteArray*> busyFuture = occupy(pool, busy);
        Worker cancelled;
        QFutureWatcher<void> cancelledWatcher;
        QSignalSpy cancelledFinished(&cancelledWatcher, &QFutureWatcherBase::finished);
        cancelledWatcher.setFuture(Utils::runAsync(&pool, QThread::InheritPriority, &Worker::plain, &cancelled,
                                                   QStringLiteral("never")));
        // Cancelled while the only thread is still held. Opening the gate first would let the job
        // start before the cancel.
        cancelledWatcher.cancel();
        busy.gate.release();
        QVERIFY(cancelledFinished.wait(10000));
        QCOMPARE(cancelled.calls.load(), 0);
        // Blocks until the busy job has returned its result, then frees it.
        delete busyFuture.result();

        // Taken off the pool's queue unrun: the job's destruction ends its future.
        Worker blocker;
        const QFuture<QByteArray*> blockerFuture = occupy(pool, blocker);
        Worker dropped;
        QFutureWatcher<void> droppedWatcher;
        QSignalSpy droppedFinished(&droppedWatcher, &QFutureWatcherBase::finished);
        droppedWatcher.setFuture(Utils::runAsync(&pool, QThread::InheritPriority, &Worker::plain, &dropped,
                                                 QStringLiteral("dropped")));
        // Removes only jobs that haven't started; the blocker goes on holding the thread. The
        // finish awaited next therefore comes with the gate still closed, not from a run of the
        // dropped job.
        pool.clear();
        QVERIFY(droppedFinished.wait(10000));
        QCOMPARE(dropped.calls.load(), 0);
        blocker.gate.release();
        delete blockerFuture.result();
    }

private:
    // Starts a job that holds the pool's only thread until the worker's gate opens.
    static QFuture<QByteArray*> occupy(QThreadPool& pool, Worker& worker)
    {
        QFuture<QByteArray*> future = Utils::runAsync(&pool, QThread::InheritPriority, &Worker::blockingEcho, &worker,
                                                      QStringLiteral("busy"));
        // Returns once the job occupies the thread, so whatever the caller submits next must
        // queue. After 10 seconds without a start it only warns and still returns the future.
        if (!QTest::qWaitFor([&worker] { return worker.calls.load() == 1; }, 10000))
            qWarning("the blocking job did not start");
        return future;
    }
};

QUORIN_TEST_MAIN(TestRunAsync)
#include "tst_runasync.moc"
