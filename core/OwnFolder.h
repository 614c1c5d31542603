#pragma once

#include <QString>

// Folders of the user's own that the program keeps its data, its log and its single-instance
// guard in. What these report goes to the caller, never to the log: the log's own folder is made
// here too.
class OwnFolder
{
public:
    // The folder that could not be made or written, which may be a parent of the one asked for,
    // and why in the system's words.
    struct Failure
    {
        QString folder;
        QString reason;
    };

    // Makes the folder where it is missing, with its missing parents, each open to the user alone
    // (0700), walking to it one name at a time by a way no other user can change (PathWalk,
    // Way::Closed); an existing one is kept as it is. True when it is then a folder the user may
    // write in.
    static bool make(const QString& p_Path, Failure* p_pFailure = nullptr);
    // Closes a folder of the user's own to everybody else (its group and others lose their
    // rights), through a handle of the folder reached through PathWalk. False when it cannot be opened or changed; another
    // user's folder is left as it is.
    static bool closeToOthers(const QString& p_Path);
    // The same for the folder open at the handle (a PathWalk handle will do): 0 where it is then
    // the user's alone; EPERM where it is another user's, whose owner p_pOwner receives; else the
    // error that kept it from being looked at or closed.
    static int closeToOthers(int p_Folder, unsigned* p_pOwner = nullptr);
    // Whether the folder is the user's alone: owned by the user, with no rights for its group or
    // others. Reached through PathWalk by a way no other user can change (no link of another user
    // on the way or at the name, no folder of theirs or one they may change), and looked at through
    // its handle. p_pWhy says why not, in English for the log.
    static bool isPrivate(const QString& p_Path, QString* p_pWhy = nullptr);
};
