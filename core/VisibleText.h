#pragma once

#include <QString>

// Outside text (file names and paths, keys of a settings file) as a message, a log record or a
// terminal line shows it: a character that would show nothing of itself, break the line or turn
// the text around it is written as the JSON escape of its UTF-16 units (U+202E as \u202e), so that
// the text reads as what it holds and cannot change the sentence it stands in.
class VisibleText
{
public:
    // For names in the interface, log records and terminal lines: controls (C0, DEL, C1), the line
    // and paragraph separators and the direction controls (U+061C, U+200E, U+200F, U+202A to
    // U+202E, U+2066 to U+2069) are escaped. Other format characters stay, the zero-width joiner
    // that emoji and many scripts need among them.
    static QString escapeControls(const QString& p_Text);
    // Where every character must be seen: also every other format character (U+FEFF, U+200B),
    // lone surrogates, unassigned and private-use code points, and spaces other than U+0020.
    static QString escapeUnseen(const QString& p_Text);

private:
    static QString escaped(const QString& p_Text, bool (*p_Hidden)(uint p_Code));
};
