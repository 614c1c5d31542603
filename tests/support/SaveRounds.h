#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class MainWidget;

namespace QuorinTest {

// What openAndSaveAs() did.
struct SaveRounds
{
    // The files written, one per round that got that far.
    QStringList saved;
    // Why the rounds stopped before the last; empty when all of them were made.
    QString failure;
};

// A project file opened and saved again and again through the window, as a user does it: each
// round opens, through the window's Open and the real file dialog, the file that the round before
// saved (the first round: the file given), saves it through Save As and the real dialog as
// "<name> save <round>.sb2" beside the file given, and closes its tab. The window's file dialogs
// and questions must be the real ones; a question other than a file dialog ends the rounds.
SaveRounds openAndSaveAs(MainWidget* p_pMain, const QString& p_Path, int p_Rounds);

// The entries of an archive as name and bytes, in archive order: two saves of one project compare
// equal through them whatever times the archives record.
QList<QPair<QString, QByteArray>> archiveEntries(const QString& p_Path);

// The texts of a JSON value, its keys and strings at every depth, each once, sorted.
QStringList textsOf(const QJsonValue& p_Value);
// The texts of p_Before (see textsOf) that p_After lacks.
QStringList textsMissing(const QJsonValue& p_Before, const QJsonValue& p_After);

} // namespace QuorinTest
