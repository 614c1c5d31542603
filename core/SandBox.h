#pragma once

#include <QCoreApplication>
#include <QString>

// The application's folder: where the adb tool is found, and the root of the data folders
// (config/, log/, temp/, firmware/) while those stay beside the program. Empty until start-up
// sets it; tests point it at a temporary folder.
extern QString SandBoxPath;

// Where the program keeps what it writes. Beside the program where no other user may change the
// program's folder (the user's or root's, written by neither its group nor others) and the user
// may write there: the data folders there the user's own, or missing. Otherwise, as on an install
// that root made for every user, in the user's own folders: the settings in the configuration
// folder, the program and firmware files in the cache, the log in the state folder.
class SandBox
{
    Q_DECLARE_TR_FUNCTIONS(SandBox)

public:
    enum class Folder { Config, Log, Temp, Firmware };

    // Sets SandBoxPath to the program's folder and decides, once for the run, where the data goes.
    static void settle(const QString& p_ProgramFolder);
    // Whether the data goes to the user's own folders rather than beside the program.
    static bool inUserFolders();
    // The folder's path, without a separator at the end.
    static QString path(Folder p_Folder);
    // Makes the folder, or p_Below inside it, with what is missing above it (0700 where made).
    // False when it cannot be made or written: the log names the folder that failed and why, and
    // so does p_pWhy, in the interface's language. The log folder is made by the log itself.
    static bool make(Folder p_Folder, QString* p_pWhy = nullptr);
    static bool make(Folder p_Folder, const QString& p_Below, QString* p_pWhy);
    // What the user is told of a folder that cannot be made or written, and why.
    static QString folderProblem(const QString& p_Folder, const QString& p_Reason);
    // The user's cache folder under the application's name, by the same rules as the data
    // folders there (XDG_CACHE_HOME where it is absolute, else ~/.cache).
    static QString userCacheFolder();

private:
    // Why the data cannot stay beside the program; empty when it can.
    static QString besideProblem(const QString& p_ProgramFolder);
};
