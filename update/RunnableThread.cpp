/*
 * Runs a QRunnable on a dedicated QThread, outside any QThreadPool.
 */
#include "update/RunnableThread.h"

#include <QRunnable>

namespace Utils {
namespace Internal {

RunnableThread::RunnableThread(QRunnable* runnable, QObject* parent)
    : QThread(parent)
    , m_pRunnable(runnable)
{
}

void RunnableThread::run()
{
    m_pRunnable->run();
    // Read after run() returns, so run() must not delete the runnable itself.
    if (m_pRunnable->autoDelete())
        delete m_pRunnable;
}

} // namespace Internal
} // namespace Utils
