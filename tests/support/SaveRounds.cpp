/*
 * Drives the main window through rounds of open, save as and close, and compares the texts of JSON
 * values. Each round triggers the real actions while a presser answers the file dialogs with the
 * name waiting in a shared list, then checks the document before going on. The file saved in one
 * round is the one opened in the next, so losses that build up over saves can show.
 */
#include "SaveRounds.h"

#include "DialogPresser.h"

#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "project/ZipIO.h"
#include "ui/MainWidget.h"
#include "ui/TopView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Types the next name into a file dialog and accepts it once the dialog takes the name typed as
// its one choice (while it still fills its list, another entry may stay selected: the next poll
// types the name again). False for any other modal widget.
bool typeFileName(QWidget* p_pModal, QStringList& p_Names)
{
    auto* l_pDialog = qobject_cast<QFileDialog*>(p_pModal);
    auto* l_pName = l_pDialog ? l_pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    // An empty list means the name was already used, so a further file dialog is left alone.
    if (!l_pName || p_Names.isEmpty())
        return false;
    // As a user, into the field of the dialog in front: the dialog lets go of the entries selected
    // before (the name it proposed) only while the field has the focus.
    if (QApplication::activeWindow() != l_pDialog)
        QApplication::setActiveWindow(l_pDialog);
    l_pName->setFocus(Qt::MouseFocusReason);
    if (!l_pName->hasFocus())
        return false;
    l_pName->clear();
    QTest::keyClicks(l_pName, p_Names.first());
    // The check runs again from a timer, when the dialog may be closed or gone; the guarded
    // pointer then gives no choice instead of a dangling one.
    const QPointer<QFileDialog> l_pGuard(l_pDialog);
    const QFileInfo l_Typed(l_pDialog->directory().absoluteFilePath(p_Names.first()));
    const auto l_TypedIsTheChoice = [l_pGuard, l_Typed] {
        const QStringList l_Chosen = l_pGuard && l_pGuard->isVisible() ? l_pGuard->selectedFiles() : QStringList();
        return l_Chosen.size() == 1 && QFileInfo(l_Chosen.first()) == l_Typed;
    };
    if (!l_TypedIsTheChoice())
        return false;
    // Later: a question asked by the dialog runs a modal loop of its own.
    QTimer::singleShot(0, l_pDialog, [l_pGuard, l_TypedIsTheChoice, &p_Names] {
        // The selection can change between the poll and this call; the name then stays in the list
        // for the next poll.
        if (!l_TypedIsTheChoice())
            return;
        // Removed before accepting, because accept() may open a question and polling goes on
        // meanwhile: the name must not be typed twice.
        p_Names.removeFirst();
        // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs
        // the file dialog's own version.
        static_cast<QDialog*>(l_pGuard.data())->accept();
    });
    return true;
}

// Compares canonical paths, so links and relative parts do not matter. A file that does not exist
// has an empty canonical path and so differs from any existing one.
bool samePath(const QString& p_A, const QString& p_B)
{
    return QFileInfo(p_A).canonicalFilePath() == QFileInfo(p_B).canonicalFilePath();
}

// Object keys are collected as well as string values; numbers, truth values and null are passed
// over.
void collectTexts(const QJsonValue& p_Value, QSet<QString>& p_Texts)
{
    if (p_Value.isString()) {
        p_Texts.insert(p_Value.toString());
    } else if (p_Value.isArray()) {
        for (const QJsonValue& l_Element : p_Value.toArray())
            collectTexts(l_Element, p_Texts);
    } else if (p_Value.isObject()) {
        const QJsonObject l_Object = p_Value.toObject();
        for (auto l_It = l_Object.begin(); l_It != l_Object.end(); ++l_It) {
            p_Texts.insert(l_It.key());
            collectTexts(l_It.value(), p_Texts);
        }
    }
}

} // namespace

namespace QuorinTest {

// Stops at the first step that goes wrong and says so in `failure`; `saved` then still lists the
// files saved up to that point.
SaveRounds openAndSaveAs(MainWidget* p_pMain, const QString& p_Path, int p_Rounds)
{
    SaveRounds l_Rounds;
    DocContainer* l_pDocs = p_pMain->m_pDocContainer;
    TopView* l_pTop = p_pMain->topView();
    const QFileInfo l_Given(p_Path);
    QStringList l_Names;
    // Holds the name list by reference, so the list is declared first and outlives it.
    DialogPresser l_Presser([&l_Names](QWidget* p_pModal) { return typeFileName(p_pModal, l_Names); });
    QString l_Open = l_Given.absoluteFilePath();
    for (int l_Round = 1; l_Round <= p_Rounds; ++l_Round) {
        l_Names = QStringList{l_Open};
        l_pTop->m_pOpenAction->trigger();
        // Delivers the posted change of document now; currentDocument() could otherwise still give
        // the earlier one.
        QCoreApplication::sendPostedEvents(l_pDocs, SetCurrentDocument::EventType);
        DocumentView* l_pView = l_pDocs->currentDocument();
        if (!l_pView || !samePath(l_pView->m_path, l_Open)) {
            l_Rounds.failure = QStringLiteral("round %1: %2 did not open").arg(l_Round).arg(l_Open);
            break;
        }
        // Built from the given file and not from the last one saved: "a.sb2" leads to "a save
        // 1.sb2", then "a save 2.sb2", all in the same folder.
        const QString l_Saved = l_Given.absoluteDir().filePath(
            QStringLiteral("%1 save %2.sb2").arg(l_Given.completeBaseName()).arg(l_Round));
        l_Names = QStringList{l_Saved};
        l_pTop->m_pSaveAsAction->trigger();
        // The view must both have taken the new path and count as unmodified.
        if (!samePath(l_pView->m_path, l_Saved) || l_pView->IsModified()) {
            l_Rounds.failure = QStringLiteral("round %1: not saved as %2").arg(l_Round).arg(l_Saved);
            break;
        }
        l_Rounds.saved.append(l_Saved);
        l_pDocs->closeActionTriggered();
        QCoreApplication::sendPostedEvents(l_pDocs, SetCurrentDocument::EventType);
        if (l_pDocs->getDocument(l_Saved)) {
            l_Rounds.failure = QStringLiteral("round %1: the tab of %2 stayed open").arg(l_Round).arg(l_Saved);
            break;
        }
        l_Open = l_Saved;
    }
    return l_Rounds;
}

// A list of pairs keeps the order of the entries and any repeated name, which a map would lose.
QList<QPair<QString, QByteArray>> archiveEntries(const QString& p_Path)
{
    QList<ZipIO::FileEntry> l_Entries;
    ZipIO::read(p_Path, l_Entries);
    QList<QPair<QString, QByteArray>> l_Named;
    for (const ZipIO::FileEntry& l_Entry : qAsConst(l_Entries))
        l_Named.append({l_Entry.name, l_Entry.data});
    return l_Named;
}

QStringList textsOf(const QJsonValue& p_Value)
{
    QSet<QString> l_Texts;
    collectTexts(p_Value, l_Texts);
    QStringList l_Sorted(l_Texts.begin(), l_Texts.end());
    // A set has no fixed order; sorting makes results comparable between runs.
    l_Sorted.sort();
    return l_Sorted;
}

// Only presence counts, unlike in missingLeaves(): ["a","a"] against ["a"] misses nothing. The
// result is in sorted order.
QStringList textsMissing(const QJsonValue& p_Before, const QJsonValue& p_After)
{
    QSet<QString> l_After;
    collectTexts(p_After, l_After);
    QStringList l_Missing;
    for (const QString& l_Text : textsOf(p_Before)) {
        if (!l_After.contains(l_Text))
            l_Missing.append(l_Text);
    }
    return l_Missing;
}

} // namespace QuorinTest
