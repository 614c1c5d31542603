/*
 * Holds two escapes of the same text against each other: each data row gives a text, what
 * escapeControls makes of it and what the stricter escapeUnseen makes of it. Both spell out
 * control characters, line and paragraph separators and the marks that steer text direction; the
 * rows where the two results differ are joiners, zero-width and no-break spaces, a lone surrogate
 * and a tag character. An escaped UTF-16 unit becomes a backslash, the letter u and four
 * lower-case hex digits.
 */
#include "TestSupport.h"

#include "core/VisibleText.h"

namespace {

// The text of the code points (QString::fromUcs4 would drop a leading U+FEFF).
QString fromUcs4(std::initializer_list<uint> p_Codes)
{
    QString text;
    for (const uint code : p_Codes) {
        // A code point above U+FFFF takes two UTF-16 units, high surrogate first: 0x1F469 becomes
        // D83D DC69. Appended as a single QChar it would not fit.
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(code);
        }
    }
    return text;
}

} // namespace

class TestVisibleText : public QObject
{
    Q_OBJECT
private slots:
    // What a name in a message, a log record or a terminal line shows; the same text through
    // the stricter escape, which spells out every character that shows nothing of itself.
    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("controls");
        QTest::addColumn<QString>("unseen");
        QTest::newRow("plain") << QStringLiteral("课程 lesson 1.sb2") << QStringLiteral("课程 lesson 1.sb2")
                               << QStringLiteral("课程 lesson 1.sb2");
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("line breaks, tab, DEL")
            << QStringLiteral("a\r\nb\tc\x7f") << QStringLiteral("a\\u000d\\u000ab\\u0009c\\u007f")
            << QStringLiteral("a\\u000d\\u000ab\\u0009c\\u007f");
        QTest::newRow("C1 next line") << fromUcs4({'a', 0x85, 'b'}) << QStringLiteral("a\\u0085b")
                                      << QStringLiteral("a\\u0085b");
        QTest::newRow("line and paragraph separators")
            << fromUcs4({'a', 0x2028, 'b', 0x2029}) << QStringLiteral("a\\u2028b\\u2029") << QStringLiteral("a\\u2028b\\u2029");
        QTest::newRow("right-to-left override")
            << fromUcs4({'e', 'v', 'i', 'l', 0x202E, 'g', 'p', 'j', '.', 's', 'b', '2'})
            << QStringLiteral("evil\\u202egpj.sb2") << QStringLiteral("evil\\u202egpj.sb2");
        QTest::newRow("embeddings, isolates, marks")
            << fromUcs4({0x202A, 0x202B, 0x202C, 0x202D, 0x2066, 0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C})
            << QStringLiteral("\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c")
            << QStringLiteral("\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c");
        // Scripts need the joiners: a name of emoji or of an Indic script keeps them.
        const QString technologist = fromUcs4({0x1F469, 0x200D, 0x1F4BB});
        // The strict escape takes out the joiner alone. The surrogate pairs on either side are
        // whole characters and stay as they are, unlike the lone surrogate further down.
        QTest::newRow("zero-width joiner in an emoji")
            << technologist << technologist << fromUcs4({0x1F469}) + QStringLiteral("\\u200d") + fromUcs4({0x1F4BB});
        const QString kshi = fromUcs4({0x0915, 0x094D, 0x200C, 0x0937});
        QTest::newRow("zero-width non-joiner in Devanagari")
            << kshi << kshi << fromUcs4({0x0915, 0x094D}) + QStringLiteral("\\u200c") + fromUcs4({0x0937});
        QTest::newRow("byte order mark, zero-width space, no-break space")
            << fromUcs4({0xFEFF, 'a', 0x200B, 'b', 0xA0}) << fromUcs4({0xFEFF, 'a', 0x200B, 'b', 0xA0})
            << QStringLiteral("\\ufeffa\\u200bb\\u00a0");
        // The text here is a real backslash followed by u202e, not the character U+202E.
        // Backslashes are not doubled, so this text and an escaped override come out alike, and
        // the result cannot be turned back into the original with certainty.
        QTest::newRow("a backslash stays") << QStringLiteral("a\\u202e") << QStringLiteral("a\\u202e")
                                           << QStringLiteral("a\\u202e");
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD800)) + QStringLiteral("x") << QString(QChar(0xD800)) + QStringLiteral("x")
            << QStringLiteral("\\ud800x");
        // The escape works on UTF-16 units, so one code point gives two escapes: 0xE0001 less
        // 0x10000 is 0xD0001, whose upper ten bits give DB40 and lower ten DC01.
        QTest::newRow("tag character above U+FFFF")
            << fromUcs4({0xE0001, 'x'}) << fromUcs4({0xE0001, 'x'}) << QStringLiteral("\\udb40\\udc01x");
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, controls);
        QFETCH(QString, unseen);
        QCOMPARE(VisibleText::escapeControls(text), controls);
        QCOMPARE(VisibleText::escapeUnseen(text), unseen);
    }
};

QUORIN_TEST_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
