#pragma once

#include <QString>

#include <functional>

// Where tests stand in for a file system that refuses a call, or act as another program would, at
// the moments of a save they name. Unset, a save runs as it would without them.
class SaveHooks
{
public:
    // FolderMade, right after the save's folder is made, before it is opened; Created, the moment
    // the temporary file is made, before anything else is done to it; Replacing, after the last
    // check, right before the file takes its place; Renamed, right after, before anything is
    // checked; ReadBack, once the bytes in place are read back, before the file's name is checked;
    // Removing, once every check has passed, right before the file taken out of the place is
    // removed; Finishing, right before the save's folder is removed.
    enum class Step { FolderMade, Created, Replacing, Renamed, ReadBack, Removing, Finishing };
    // ReadBack is the reading back of the bytes put in place, Rename the plain rename where the
    // names cannot be exchanged, FolderMode each change of the mode of the save's folder while it
    // is checked as made.
    enum class Operation { MakeFolder, Exchange, NoReplace, HardLink, ReadBack, Rename, FolderMode };
    using SyncHook = std::function<int(int handle)>;
    using StepHook = std::function<void(Step step, const QString& path)>;
    using RefusalHook = std::function<int(Operation operation)>;

    static void setSyncHook(SyncHook hook);
    static void setStepHook(StepHook hook);
    static void setRefusalHook(RefusalHook hook);

    // Calls the step hook, where one is set, with the path the step concerns.
    static void reach(Step step, const QString& path);
    // 0 to go on, or the error the operation is to fail with.
    static int refused(Operation operation);
    // Puts the bytes of the file open at the handle on the disk (or does what the sync hook says):
    // 0, or the error.
    static int sync(int handle);
};
