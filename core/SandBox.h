#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

// The application's folder: where the adb tool is found, and the root of the data folders
// (config/, log/, temp/, firmware/) while those stay beside the program. Empty until start-up
// sets it; tests point it at a temporary folder.
extern QString SandBoxPath;

// Where the program keeps what it writes. Beside the program where no other user may change the
// program's folder (the user's or root's, written by nobody else: FolderWriters) and the user
// may write there: the data folders there the user's own, or missing. Otherwise, as on an install
// that root made for every user, in the user's own folders: the settings in the configuration
// folder, the program and firmware files in the cache, the log in the state folder.
// A data folder is used only where no other user can change the way to it: the folder it stands
// in (the program's folder, or the user's configuration, cache or state folder) is reached once,
// by a way on which every folder is the user's or root's and none may be changed by others, and is
// held open for the run; each use goes from that handle to the data folder, which must be the
// user's own, and looks at it through its handle, so that a folder another user put in its place
// meanwhile is caught. Every file call in a data folder goes through the handle open() gives.
class SandBox
{
    Q_DECLARE_TR_FUNCTIONS(SandBox)

public:
    enum class Folder { Config, Log, Temp, Firmware };

    // A data folder, or a folder below one, open for use; or why it is not.
    class Opened
    {
    public:
        Opened() = default;
        Opened(Opened&& p_Other) noexcept;
        ~Opened();
        Opened(const Opened&) = delete;
        Opened& operator=(const Opened&) = delete;
        Opened& operator=(Opened&&) = delete;

        bool ok() const { return m_handle >= 0; }
        // For acting on the names in the folder (O_PATH where the system has it).
        int handle() const { return m_handle; }
        QString path() const { return m_path; }
        // The folder that failed, which may be one above the one asked for; why, in English for the
        // log; and what the user is told, in the interface's language: as it is now, or made when
        // asked, for a message shown later (after a change of the language, say).
        QString failedFolder() const { return m_failedFolder; }
        QString reason() const { return m_reason; }
        QString shown() const { return m_shown ? m_shown() : QString(); }
        std::function<QString()> shownLater() const { return m_shown; }

    private:
        friend class SandBox;
        int m_handle = -1;
        QString m_path;
        QString m_failedFolder;
        QString m_reason;
        std::function<QString()> m_shown;
    };

    // Sets SandBoxPath to the program's folder and decides, once for the run, where the data goes;
    // the folders held for an earlier decision are let go.
    static void settle(const QString& p_ProgramFolder);
    // Whether the data goes to the user's own folders rather than beside the program.
    static bool inUserFolders();
    // The folder's path, without a separator at the end.
    static QString path(Folder p_Folder);
    // What open() does with a folder that is missing.
    enum class Missing { Make, Fail };

    // Opens the folder, or p_Below inside it, walking to it one name at a time (PathWalk, with a
    // way closed to other users) from the folder it stands in, held since its first use, and
    // making what is missing (0700), or failing there. Every folder from the data folder down
    // (beside the program, config/ and the like; in the user's folders, the one under the
    // application's name) must be the user's own, looked at through its handle: one of another
    // user's, or a link below the data folder, fails; one of the user's that others may open is
    // closed to them. A failure is logged, naming the folder and why, but for the log's own
    // folder, which the log reports itself.
    static Opened open(Folder p_Folder, const QString& p_Below = QString(), Missing p_Missing = Missing::Make);
    // Opens the folder (or p_Below inside it) as open() does and checks that the user may write
    // in it. False when it cannot be made, used or written: the log names the folder that failed
    // and why, and so does p_pWhy, in the interface's language.
    static bool make(Folder p_Folder, QString* p_pWhy = nullptr);
    static bool make(Folder p_Folder, const QString& p_Below, QString* p_pWhy);
    // Whether the user may make files in the folder open(); where not, the log (unless p_Log is
    // false) and p_pWhy name it with the reason, in the interface's language.
    static bool writable(const Opened& p_Opened, QString* p_pWhy, bool p_Log = true);
    // What the user is told of a folder that cannot be made or written, and why.
    static QString folderProblem(const QString& p_Folder, const QString& p_Reason);
    // What the user is told of a folder on the way to the data that is another user's, or that
    // other users may change (p_Unseen: that a group may write that may hold others, as the
    // system's accounts cannot all be seen): nothing is read from it or kept in it; and, where
    // the user may change that, the command that would close it to them.
    static QString othersFolder(const QString& p_Folder, unsigned p_Owner);
    static QString openFolder(const QString& p_Folder, const QString& p_Command = QString(), bool p_Unseen = false);
    // The user's cache folder under the application's name, by the same rules as the data
    // folders there (XDG_CACHE_HOME where it is absolute, else ~/.cache).
    static QString userCacheFolder();

private:
    // Why the data cannot stay beside the program; empty when it can.
    static QString besideProblem(const QString& p_ProgramFolder);
};
