#pragma once

#include <QString>
#include <QStringList>

// Creates a folder that the user may lack the rights to create: on macOS through the system's
// administrator authorization (the user is asked for a password), elsewhere with the user's own
// rights. The platform parts live in app/platform/.
class MacosProxy
{
public:
    // Creates dir with its missing parents. True only when, afterwards, dir is a folder that the
    // user can write into.
    static bool mkDir(const QString& dir);

    // Runs the tool with the arguments and waits until it has finished: with administrator
    // rights on macOS, with the user's own rights elsewhere. False when it could not be run (or,
    // where the exit status can be read, when it failed).
    static bool ElevatedPrivilegesCall(const QString& tool, const QStringList& args);

    // Whether path is a folder in which the user can create files.
    static bool isWritableFolder(const QString& path);
};
