#pragma once

#include <QFile>
#include <QString>

class ForeignFile;

// Opens a file that the program reads, or appends to, without waiting on what is not a file: a
// named pipe, a device or a socket at the path is refused at once, where open() would wait until
// another program opened its other end. Paths of the built-in resources (":/...") open as usual.
class RegularFile
{
public:
    enum class Result { Opened, Failed, NotRegular, NotOwn };

    // Opens p_File, which names the path, for reading (ReadOnly) or appending (WriteOnly | Append,
    // creating the file with the rights p_CreateMode, less the umask). Unless Opened, p_pWhy (if
    // given) says why: in the system's words when Failed (a folder among the reasons), "not a
    // regular file" when NotRegular.
    static Result open(QFile& p_File, QIODevice::OpenMode p_Mode, QString* p_pWhy = nullptr, int p_CreateMode = 0666);
    // The same for the file at p_Name in the folder open at p_Folder (a handle of PathWalk or
    // SandBox), acting on that folder's entry: a link at the name is followed where the file is
    // read, never where it is appended to. p_File names the file in messages only.
    static Result open(QFile& p_File, int p_Folder, const QByteArray& p_Name, QIODevice::OpenMode p_Mode,
                       QString* p_pWhy = nullptr, int p_CreateMode = 0666);
    // The same for a file of a data folder, which the program reads back or appends to: opened
    // only where it is the user's own, as its handle tells (ForeignFile). NotOwn otherwise, p_pWhy
    // then saying who owns it or may write it, in English, and p_pForeign (if given) receiving it.
    static Result openOwn(QFile& p_File, int p_Folder, const QByteArray& p_Name, QIODevice::OpenMode p_Mode,
                          QString* p_pWhy = nullptr, ForeignFile* p_pForeign = nullptr, int p_CreateMode = 0666);
    // Opens p_File, which names the path, for reading through the handle of its folder, reached by
    // a way that no other user can change (PathWalk::Way::Closed), as openOwn() does: for the
    // program's own files in its data folders, read to be sent to the robot.
    static Result openOnClosedWay(QFile& p_File, QString* p_pWhy = nullptr, ForeignFile* p_pForeign = nullptr);

private:
    static Result openAt(QFile& p_File, int p_Folder, const QByteArray& p_Name, QIODevice::OpenMode p_Mode,
                         QString* p_pWhy, ForeignFile* p_pForeign, int p_CreateMode);
};
