#pragma once

#include <QRect>
#include <QString>

class QMessageBox;

namespace QuorinTest {

// What keeps a shown question box from showing its whole text inside the area: the box out of
// the area, a label out of the box, lower than its lines, or a line wider than the label. Empty
// when nothing.
QString wholeQuestionProblem(const QMessageBox& box, const QRect& area);

// The questions the documents ask about a file, asked of one whose name has 240 characters and no
// space: "replace" (Save As onto it), "close" (closing it with unsaved edits), "changed" (saving
// it after another program changed it), "unreadable" (saving it when it cannot be read to tell);
// the columns "language" (LanguageChanger::eLanguage) and "question".
void addLongNameQuestionTable();

// For a row: asks the question through the window's own flow in the row's language, shows it and
// checks that it stands in the screen's available area with its whole text, the name in it.
void checkLongNameQuestionShowsWhole();

} // namespace QuorinTest
