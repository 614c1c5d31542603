/*
 * The methods have empty bodies: calls return at once, and allStacksAndOwnersDo never calls the
 * function passed to it.
 */
#include "project/ScratchRuntime.h"

ScratchRuntime::ScratchRuntime(QObject* p_pParent)
    : QObject(p_pParent)
{
}

void ScratchRuntime::clearAskPrompts()
{
}

void ScratchRuntime::clearRunFeedback()
{
}

void ScratchRuntime::stopAll()
{
}

void ScratchRuntime::allStacksAndOwnersDo(const std::function<QVariant(Block*)>&, bool)
{
}
