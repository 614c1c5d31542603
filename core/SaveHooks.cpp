/*
 * Holds one process-wide callback of each kind, looked up at each call; while one is empty, steps
 * pass silently, nothing is refused and sync is a real fsync.
 */
#include "core/SaveHooks.h"

#include <cerrno>

#include <unistd.h>

namespace {

// Built on first use, so it is ready even during static initialisation.
SaveHooks::SyncHook& syncHook()
{
    static SaveHooks::SyncHook s_hook;
    return s_hook;
}

SaveHooks::StepHook& stepHook()
{
    static SaveHooks::StepHook s_hook;
    return s_hook;
}

SaveHooks::RefusalHook& refusalHook()
{
    static SaveHooks::RefusalHook s_hook;
    return s_hook;
}

} // namespace

void SaveHooks::setSyncHook(SyncHook hook)
{
    syncHook() = std::move(hook);
}

void SaveHooks::setStepHook(StepHook hook)
{
    stepHook() = std::move(hook);
}

void SaveHooks::setRefusalHook(RefusalHook hook)
{
    refusalHook() = std::move(hook);
}

void SaveHooks::reach(Step step, const QString& path)
{
    // Calling an empty std::function would throw.
    if (stepHook())
        stepHook()(step, path);
}

int SaveHooks::refused(Operation operation)
{
    return refusalHook() ? refusalHook()(operation) : 0;
}

int SaveHooks::sync(int handle)
{
    if (syncHook())
        return syncHook()(handle);
    int result;
    // Only an interruption by a signal is retried; EIO, say, is returned at once.
    do {
        result = ::fsync(handle);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}
