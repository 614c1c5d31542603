#pragma once

#include "core/FileIdentity.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The folder a save works in, beside the file: made by the saver, open to nobody else and held open
// by handle while the save goes on, locked, and marked with a file that names it and tells which
// folder it is on the disk, so that a later save tells a folder left by a save that did not end for
// its own. Such a leftover is removed by the next save of the same file by the same user.
class SaveFolder
{
public:
    SaveFolder() = default;
    ~SaveFolder();
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    // The start of the name of every folder (or temporary file) of a save of the file so named.
    static QString prefix(const QString& fileName);
    // A new name of a save of the file so named: the prefix, this process's id and a random part.
    static QString newName(const QString& fileName);

    enum class Outcome {
        Made,      // made and open
        NotHere,   // the file system makes no folders: the file's folder stands in for one
        Changed,   // something else stood at the name made (another program's act)
        Failed,    // the file system's error
    };
    // Makes the folder in the file's folder open at `fileFolder` (whose path is `folderPath`), for a
    // save of the file of that name, and opens it; the error where Failed.
    Outcome make(int fileFolder, const QString& folderPath, const QString& fileName, int* error);

    bool isOpen() const { return m_handle >= 0; }
    int handle() const { return m_handle; }
    QByteArray name() const { return m_name; }
    QString path() const { return m_path; }
    const FileIdentity& mark() const { return m_mark; }

    // Whether a hard link made on this file system shows the file it names by that file's own number
    // (not so on a FUSE mount without inode numbers of its own), asked once of a link to the mark.
    // Where it does not, or cannot be told, no save's link can be told from another program's file.
    bool linksKeepNumbers();

    // Leaves the folder readable by its owner alone, holding what the save could not move out of it:
    // no later save takes it for a leftover.
    void hold();

    // What remove() handed to `keepAside`, by where it is kept: another program's files, and those
    // that could not be looked at, with the first error met.
    struct Kept
    {
        QStringList strays;
        QStringList unread;
        int error = 0;
    };
    // Removes the folder where its name still leads to it. What the save left in it (the file
    // `own`) goes first, then its mark; anything else is another program's, and anything that
    // cannot be looked at may be, both handed to `keepAside`, which moves it out of the folder
    // and returns where it is kept.
    void remove(const FileIdentity& own, const std::function<QString(const QByteArray&)>& keepAside, Kept* kept);

    // Removes the folders of this file's saves by this user that no process holds (their lock is
    // free, the process they name has ended): each holding the mark its save wrote, with what a save
    // puts there; and any that holds nothing, which loses nothing. Anything else stays, and the log
    // names what it holds.
    static void removeLeftovers(int fileFolder, const QString& folderPath, const QString& fileName);

private:
    // Writes the mark: 0, or the error.
    int writeMark();
    void close();

    int m_fileFolder = -1;
    int m_handle = -1;
    QByteArray m_name;
    QString m_path;
    FileIdentity m_mark;
    // -1 until asked, then 0 or 1.
    int m_linksKeepNumbers = -1;
    // Why the link made to ask could not be read, where it could not: it stays, kept aside at the
    // end as a file that could not be looked at.
    int m_probeUnread = 0;
    // That link, known as the save's own, where it could not be removed when asked.
    FileIdentity m_probe;
};
