#pragma once

#include "core/FolderWriters.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// The folder a file is to be written in, reached as the system reaches it: one name at a time,
// each folder opened through the handle of the one before, ".." going up from the folder actually
// reached, and a link's target walked from the folder the link stands in. One rule holds at every
// link, on the way and at the file's own name: it is followed only where its owner is this process's
// user, or the owner of the folder it stands in. Any other stops the walk, naming the link, its
// owner and where it leads, and nothing is written.
class PathWalk
{
    Q_DECLARE_TR_FUNCTIONS(PathWalk)

public:
    // Links followed from the start of the path to the file, at most, as the system allows.
    static constexpr int kMaxLinks = 40;

    enum class Target {
        FileFolder, // the folder of the file the path names, the file's own name followed where it
                    // is a link the rule lets through
        Folder,     // the folder the path names
        MadeFolder, // the same, its missing folders made, the user's alone (0700)
    };
    // What else the way must be.
    enum class Way {
        AnyFolders, // the rule for links alone
        // No other user can change it: every folder reached, from the first, is this process's
        // user's or root's, and nobody else may write in it (FolderWriters: a group of its owner's
        // alone is its owner) unless it is sticky (where nobody may rename or remove what another
        // owns). With the rule for links, no link of another user is followed either.
        Closed,
        // The same but for the folder walked to, which its caller looks at itself.
        ClosedAbove,
    };
    // Why a way was refused without an error of the system (error() 0).
    enum class Refusal {
        None,
        Link,         // a link the rule does not follow: errorString() names it
        OthersFolder, // a closed way: a folder of another user, refusedOwner()
        OpenFolder,   // a closed way: a folder others may change, refusedMode()
    };
    explicit PathWalk(const QString& p_Path, Target p_Target = Target::FileFolder, Way p_Way = Way::AnyFolders);
    // Walks the relative path p_Path from the folder open at p_From (which stays the caller's),
    // named p_FromPath in messages; with Way::Closed that folder is looked at first.
    PathWalk(int p_From, const QString& p_FromPath, const QString& p_Path, Target p_Target, Way p_Way);
    ~PathWalk();
    PathWalk(const PathWalk&) = delete;
    PathWalk& operator=(const PathWalk&) = delete;

    bool ok() const { return m_folder >= 0; }
    // A handle on the file's folder (or the folder walked to) for acting on names in it (O_PATH
    // where the system has it), and the file's name there. The handle stays the walk's unless taken.
    int folder() const { return m_folder; }
    int takeFolder();
    QByteArray name() const { return m_name; }
    // Where the file is: the path given where no link was followed, else the folders walked.
    QString filePath() const { return m_filePath; }
    QString folderPath() const { return m_folderPath; }
    // The error the walk stopped on (0 where it refused the way), where it stopped, and the reason
    // in words that name the folder or the link (empty for a folder that Way::Closed refused: its
    // caller words that, from refusal()).
    int error() const { return m_error; }
    QString failedPath() const { return m_failedPath; }
    QString errorString() const { return m_errorString; }
    Refusal refusal() const { return m_refusal; }
    // The owner of a folder refused as another user's, and the mode of one refused as open and
    // who else may write in it.
    quint32 refusedOwner() const { return m_refusedOwner; }
    quint32 refusedMode() const { return m_refusedMode; }
    const FolderWriters& refusedWriters() const { return m_refusedWriters; }
    // Why the walk stopped, in English for the log: the folder refused and its owner or mode, else
    // the reason in the system's or the walk's words.
    QString failureForLog() const;

private:
    bool walk(const QString& p_Path, int p_From = -1, const QString& p_FromPath = QString());
    // Way::Closed: whether the current folder may be on the way; else the walk fails there (with
    // ClosedAbove, once it goes on from there).
    bool closedToOthers();
    bool refuseHere();
    // Follows the link open at the handle, standing at p_Name in the current folder: its target's
    // names go before those left. False where it may not be followed or cannot be read.
    bool follow(int p_Link, const QByteArray& p_Name, QList<QByteArray>* p_pLeft);
    // Makes the folder of that name in the current one: a handle on it, or -1 with the failure.
    int makeFolder(const QByteArray& p_Name);
    bool failAt(int p_Error, const QByteArray& p_Name);
    QString currentPath() const;
    QString pathOf(const QByteArray& p_Name) const;

    Target m_target;
    Way m_way = Way::AnyFolders;
    int m_folder = -1;
    QByteArray m_name;
    QList<QByteArray> m_folderNames;
    int m_links = 0;
    QString m_filePath;
    QString m_folderPath;
    int m_error = 0;
    QString m_failedPath;
    QString m_errorString;
    Refusal m_refusal = Refusal::None;
    // Why the current folder may be on no way closed to others.
    Refusal m_openHere = Refusal::None;
    quint32 m_refusedOwner = 0;
    quint32 m_refusedMode = 0;
    FolderWriters m_refusedWriters;
};
