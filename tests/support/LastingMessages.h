#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class MessageDialog;

namespace QuorinTest {

// A main window over the screen's available area, the parent toasts take while it lives.
class ToastWindow : public QWidget
{
public:
    ToastWindow();
    ~ToastWindow() override;
    // The screen's available area, which the window covers.
    static QRect area();
};

// The messages of a save that stay on the screen until they are clicked, worded as the editor
// words them (the project named by its path), for a long project name: the columns "language"
// (LanguageChanger::eLanguage), "message" ("kept file", "other program's file", "kept folder",
// "fewer rights", "kept file and folder") and "project" (a name with spaces, and one without a
// place to break a line).
void addLastingMessageTable();

// For a row of that table: shows its message as a lasting warning over a main window filling the
// screen's available area, in the row's language, and checks that the box holds every line of it
// inside the window (nothing cut, elided or below the box) and that each name shows whole.
void checkLastingMessageShowsWhole();

// What keeps a shown toast from showing its whole text inside the room (in screen coordinates):
// empty when nothing. The text is laid out again, apart from the label, in the label's font and
// width.
QString wholeTextProblem(const MessageDialog* toast, const QRect& room);

// The text a toast's labels show (a scrolling text's parts so far, one after the other), without
// the line ends it adds.
QString shownText(const MessageDialog* toast);

} // namespace QuorinTest
