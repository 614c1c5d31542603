#pragma once

#include <QRect>
#include <QString>

class MessageDialog;

namespace QuorinTest {

// Whether a line may start at the position of the text without parting a character (a letter and
// its marks, the halves of a surrogate pair, an emoji sequence, a flag's two letters); checked
// apart from the code under test, for the texts these tests use.
bool startsWholeCharacter(const QString& text, int position);

// What keeps a shown toast from showing the parts of its text laid out so far whole: the box out
// of the room, a part's line wider than the part or below it, a line that starts inside a
// character, or the parts (their line ends taken out) other than the text's start. Empty when
// nothing.
QString shownPartsProblem(const MessageDialog* toast, const QRect& room);

// Mixed scripts in long words without spaces (Thai followed by emoji, emoji before Thai, other
// scripts whose breaking Qt tailors): the columns "text".
void addMixedScriptTable();
// For a row: the text as a lasting toast over a window filling the screen's available area shows
// whole, each line within the box and starting at a whole character.
void checkMixedScriptsWrapWhole();

// Texts that the screen's available area cannot hold: the columns "text".
void addLargeTextTable();
// For a row: the lasting toast stays within the available area and scrolls; a press on its scroll
// bar scrolls and leaves it, the wheel scrolls it, and scrolled to its end it has shown its whole
// text, every line within its box; a press on the text then closes it.
void checkLargeTextScrollsWhole();

// A name just wider than the least box's line shows whole, wrapped between two of its characters
// into a taller box; the widest name that the line holds shows unbroken.
void checkNameJustWiderThanALine();

} // namespace QuorinTest
