#include "runtime/Executor.h"

#include "core/LogCategories.h"

Executor* Executor::s_pInstance = nullptr;

Executor::Executor(Scratch* scratch)
    : QObject(nullptr)
    , m_pScratch(scratch)
{
}

void Executor::createInstance(Scratch* scratch)
{
    if (!s_pInstance)
        s_pInstance = new Executor(scratch);
}

Executor* Executor::getInstance()
{
    return s_pInstance;
}

void Executor::destroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

// The blocks themselves are run by the interpreter's coroutine, which comes with the script
// runtime; until then a run only takes the status.
void Executor::run(Block* block)
{
    if (m_status != Idle)
        return;
    qCDebug(lcRuntime) << "Executor::run" << block;
    setStatus(Running);
}

void Executor::stop()
{
    setStatus(Idle);
}

void Executor::setStatus(Status status)
{
    m_status = status;
    QMetaObject::invokeMethod(
        this, [this]() { emit statusChanged(m_status); }, Qt::QueuedConnection);
}
