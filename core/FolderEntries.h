#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Acts on the names in a folder open at a handle, never on a path: what stands at a name, the names
// a folder holds, renames that exchange two names or replace nothing.
class FolderEntries
{
public:
    // A handle on what stands at the name itself (a link not followed), for its status and rights
    // alone: it reads nothing, so the rights of a file the saver may write but not read come
    // through it.
    static int openEntry(int folder, const QByteArray& name);
    // A handle on the folder at the name, never one a link leads to, that may be listed and locked.
    static int openFolder(int folder, const QByteArray& name);
    // The names in the folder, "." and ".." aside; none, with the error, when it cannot be listed.
    static QList<QByteArray> names(int folder, int* error = nullptr);

    // A rename that exchanges what the two names lead to in one step, or one that fails with EEXIST
    // where something stands at the new name.
    enum class Rename { Exchange, NoReplace };
    // 0, or the error; see unsupported() for a system or file system that cannot.
    static int rename(Rename how, int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to);
    // Errors of a rename with a flag that the system or the file system does not know.
    static bool unsupported(int error);
    // Errors of a hard link that the file system cannot make.
    static bool cannotLink(int error);

    // Whether this process may write the file at the name, as opening it would tell: asked with the
    // rights it writes with, which are not always those access(2) checks. Where the system cannot
    // tell (an I/O error), false with that error in `error`, which is 0 otherwise.
    static bool writable(int folder, const QByteArray& name, int* error);

    // Removes the regular file of this process's user at the name, never what a link there leads
    // to, a folder, or another user's file: 0, or the error (EPERM for what it leaves alone).
    static int removeOwnFile(int folder, const QByteArray& name);

    // Letters from the system's source of randomness at each call: no other program can tell the
    // names to come from those it saw, nor does a process started by fork() repeat its parent's.
    static QString randomLetters();
};
