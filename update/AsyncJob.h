#pragma once

#include "update/RunnableThread.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureInterface>
#include <QObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Utils {
namespace Internal {

// One blocking member-function call, run off the GUI thread, whose completion and result reach
// the caller through a QFuture. The future runs from the job's creation; it finishes when the
// call returns, at once when it was cancelled before the call began, or when the job is
// destroyed without running.
template <typename ResultType, typename Function, typename Object, typename... Args>
class AsyncJob : public QRunnable
{
public:
    AsyncJob(Function function, Object object, Args... args)
        : m_function(function)
        , m_object(object)
        , m_args(std::move(args)...)
    {
        m_futureInterface.setRunnable(this);
        m_futureInterface.reportStarted();
    }

    ~AsyncJob() override { m_futureInterface.reportFinished(); }

    AsyncJob(const AsyncJob&) = delete;
    AsyncJob& operator=(const AsyncJob&) = delete;

    QFuture<ResultType> future() { return m_futureInterface.future(); }
    void setThreadPool(QThreadPool* pool) { m_futureInterface.setThreadPool(pool); }
    void setThreadPriority(QThread::Priority priority) { m_priority = priority; }

    void run() override
    {
        if (m_priority != QThread::InheritPriority && QThread::currentThread() != QCoreApplication::instance()->thread())
            QThread::currentThread()->setPriority(m_priority);
        if (m_futureInterface.isCanceled()) {
            m_futureInterface.reportFinished();
            return;
        }
        if constexpr (std::is_void_v<ResultType>) {
            call();
        } else {
            m_futureInterface.reportResult(call());
        }
        if (m_futureInterface.isPaused())
            m_futureInterface.waitForResume();
        m_futureInterface.reportFinished();
    }

private:
    ResultType call()
    {
        return std::apply([this](Args&... args) { return std::invoke(m_function, m_object, args...); }, m_args);
    }

    Function m_function;
    Object m_object;
    std::tuple<Args...> m_args;
    QFutureInterface<ResultType> m_futureInterface;
    QThread::Priority m_priority = QThread::InheritPriority;
};

} // namespace Internal

// Calls (object->*function)(args...) off the GUI thread and returns the future of its result; a
// QFutureWatcher in the GUI thread learns of its end. Without a pool every call gets a new
// thread, which deletes itself in the GUI thread once the call is done. The object must outlive
// the call; the call may touch only what the GUI thread leaves alone meanwhile.
template <typename Function, typename Object, typename... Args,
          typename ResultType = std::invoke_result_t<Function, std::decay_t<Object>&, std::decay_t<Args>&...>>
QFuture<ResultType> runAsync(QThreadPool* pool, QThread::Priority priority, Function function, Object&& object,
                             Args&&... args)
{
    using Job = Internal::AsyncJob<ResultType, Function, std::decay_t<Object>, std::decay_t<Args>...>;
    auto* job = new Job(function, std::forward<Object>(object), std::forward<Args>(args)...);
    job->setThreadPriority(priority);
    QFuture<ResultType> future = job->future();
    if (pool) {
        job->setThreadPool(pool);
        pool->start(job);
    } else {
        auto* thread = new Internal::RunnableThread(job);
        thread->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start(priority);
    }
    return future;
}

} // namespace Utils
