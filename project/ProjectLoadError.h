#pragma once

#include <QString>

// Why a file gave no project to open, for the message that refuses it: told by the project
// reader, and by the editor where the project holds nothing it can show.
struct ProjectLoadError
{
    enum Kind {
        None,
        NoFile,             // nothing at the path
        Folder,             // a folder at the path
        NotAFile,           // a named pipe, a device or a socket at the path
        CannotRead,         // the file could not be opened or read (systemWords says why)
        EmptyFile,          // the file holds no byte
        TooLarge,           // the file beyond ZipIO::archiveLimit()
        ContentsTooLarge,   // its entries, unpacked, cost more than ZipIO::archiveLimit()
        NotAnArchive,       // no zip archive
        DamagedArchive,     // a zip archive that cannot be read whole
        NoProject,          // an archive without a project record
        Scratch3Project,    // the record of a Scratch 3 project ("targets", no "children")
        DamagedProjectText, // project text that is no JSON
        NoSprite            // a project without a sprite, which the editor cannot show
    };
    Kind kind = None;
    // CannotRead: in the system's words.
    QString systemWords;

    // The reason as the log gives it.
    QString logText() const
    {
        switch (kind) {
        case None: return QStringLiteral("no error");
        case NoFile: return QStringLiteral("no file there");
        case Folder: return QStringLiteral("a folder, not a file");
        case NotAFile: return QStringLiteral("not a regular file");
        case CannotRead: return QStringLiteral("cannot be read: %1").arg(systemWords);
        case EmptyFile: return QStringLiteral("the file is empty");
        case TooLarge: return QStringLiteral("the file is larger than the zip reader takes");
        case ContentsTooLarge: return QStringLiteral("what the file unpacks to is larger than the zip reader takes");
        case NotAnArchive: return QStringLiteral("no zip archive");
        case DamagedArchive: return QStringLiteral("a damaged zip archive");
        case NoProject: return QStringLiteral("no project record in the archive");
        case Scratch3Project: return QStringLiteral("a Scratch 3 project");
        case DamagedProjectText: return QStringLiteral("the project text is no JSON");
        case NoSprite: return QStringLiteral("no sprite in the project");
        }
        return QString();
    }
};
