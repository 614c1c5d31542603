#pragma once

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>

// Texts laid out once per text, font and kind of item, and shared by every item that shows them:
// the labels and argument fields of blocks repeat a few hundred texts thousands of times, and
// shaping a text costs more than the rest of such an item together. An item keeps the layout of
// its text while it shows it; the cache drops layouts that no item holds any more as it grows.
class TextLayoutCache
{
public:
    // How the item lays its text out.
    enum Kind {
        // As a simple text item: every line as wide as its text, the lines one below the other.
        Lines,
        // As a text document with one unwrapped line: leading included, tabs and spaces as typed.
        SingleLine,
    };

    struct Layout
    {
        Layout(const QString& p_Text, const QFont& p_Font, Kind p_Kind);

        QString text;
        QFont font;
        Kind kind;
        // Laid out, its glyphs kept for drawing.
        QTextLayout layout;
        // The lines' extent: from (0, 0), as wide as the widest line, as high as all lines; empty
        // for an empty text of the kind Lines.
        QRectF rect;
    };
    using Handle = std::shared_ptr<const Layout>;

    // The shared layout of the text in the font.
    static Handle layout(const QString& p_Text, const QFont& p_Font, Kind p_Kind);
    // Layouts kept now, those no item holds included.
    static int size();
    // Lays the text of the layout out as the kind Lines does; its extent.
    static QRectF layOutLines(QTextLayout& p_Layout, const QString& p_Text);
    // The text as the kind Lines shows it: line breaks become line separators.
    static QString linesText(const QString& p_Text);

private:
    struct Key
    {
        QString text;
        QFont font;
        Kind kind;
        bool operator==(const Key& p_Other) const
        {
            return kind == p_Other.kind && text == p_Other.text && font == p_Other.font;
        }
    };
    friend uint qHash(const Key& p_Key, uint p_Seed);

    // Never destroyed: fonts and their engines must not be released after the application.
    static QHash<Key, Handle>& layouts();
    static void dropUnused();

    // Size at which the layouts that no item holds are dropped next.
    static int s_dropAt;
};
