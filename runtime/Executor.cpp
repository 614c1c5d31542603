#include "runtime/Executor.h"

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
