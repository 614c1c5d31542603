#pragma once

#include "core/FolderWriters.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

struct stat;

// Why a file that the program reads back from its data folders is not the user's to trust:
// another account owns it, or may write it (FolderWriters, asked of the file: its group where that
// group holds somebody else, a named entry of its ACL, others). Root's files count as the user's,
// as root's folders on the way to the data do, unless others may write them.
class ForeignFile
{
    Q_DECLARE_TR_FUNCTIONS(ForeignFile)

public:
    // None: the user's own.
    ForeignFile() = default;

    // Of the file open at the handle, of that status.
    static ForeignFile of(int p_File, const struct stat& p_Status);

    bool isForeign() const { return m_ownedByOther || !m_writers.none(); }
    quint32 owner() const { return m_writers.owner(); }
    // Who owns it or may write it, in English for the log.
    QString forLog() const;
    // The same for the user, in the interface's language: a sentence of its own.
    QString shown() const;

private:
    bool m_ownedByOther = false;
    FolderWriters m_writers;
};
