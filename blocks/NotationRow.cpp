/*
 * Turns a block's spec text and its stored JSON command into the labels and slots of one row.
 * tokensOf() splits the spec into words and slots, and a running index hands each slot the next
 * value. layOut() builds the row's parts from this, while text() writes a nested command as words,
 * calling itself again, directly or through rowWords(), for commands inside commands.
 * rowForUnknown() makes up a spec for a selector that has none, with a slot for each stored value.
 */
#include "blocks/NotationRow.h"

#include "blocks/ArgGroup.h"
#include "blocks/BaseShape.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Only the first two characters decide: "%m.spriteOnly" is a slot, "%x" and a lone "%" are words.
bool isSlot(const QString& token)
{
    return token.size() >= 2 && token.at(0) == QLatin1Char('%') && QStringLiteral("bcdlmns").contains(token.at(1));
}

// The notation's words and slots; a slot may touch its words ("x:%n").
QStringList tokensOf(const QString& spec)
{
    // The optional suffix, as in "%m.spriteOnly", stays part of the slot's token.
    static const QRegularExpression s_slot(QStringLiteral("%[bcdlmns](?:\\.[A-Za-z0-9_-]+)?"));
    QStringList tokens;
    for (const QString& word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        int from = 0;
        for (QRegularExpressionMatchIterator it = s_slot.globalMatch(word); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // In "x:%n" the match starts at 2, so "x:" goes out before "%n"; from then stands at 4
            // and no rest follows.
            if (match.capturedStart() > from)
                tokens.append(word.mid(from, match.capturedStart() - from));
            tokens.append(match.captured());
            from = match.capturedEnd();
        }
        if (from < word.size())
            tokens.append(word.mid(from));
    }
    return tokens;
}

// Scratch 2.0's pictures in its notation, shown as words.
const QMap<QString, QString> s_pictureWords = {
    {QStringLiteral("@turnRight"), QStringLiteral("right")},
    {QStringLiteral("@turnLeft"), QStringLiteral("left")},
    {QStringLiteral("@greenFlag"), QStringLiteral("green flag")},
};

// The words of a row as one text, slots filled with the values.
QString rowWords(const QString& spec, const QJsonArray& values, int first)
{
    QString parts = spec;
    // An object spec keeps labels and slots apart; here they are joined with the labels in front.
    if (!NotationRow::isNotation(spec)) {
        const Specs::SpecInfo info = Specs::parseSpecInfo(spec);
        parts = (info.labels + QLatin1Char(' ') + info.args).trimmed();
    }
    QStringList words;
    // Values go to slots by position, and words use none up. A slot beyond the last value gets an
    // undefined value, as QJsonArray::at() allows. Picture tokens without a word, and "%x", are
    // left out of the text.
    int next = first;
    for (const QString& token : tokensOf(parts)) {
        if (isSlot(token))
            words.append(NotationRow::text(values.at(next++)));
        else if (s_pictureWords.contains(token))
            words.append(s_pictureWords.value(token));
        else if (!token.startsWith(QLatin1Char('@')) && token != QLatin1String("%x"))
            words.append(token);
    }
    return words.join(QLatin1Char(' '));
}

// A fallback row; rowForUnknown() returns it as spec, type, category and selector, in that order.
struct ScratchWords
{
    const char* selector;
    const char* spec;
    const char* type;
};

// Scratch 2.0 blocks that no table of Specs holds, in Scratch's own words, with the category of
// the control rows.
// clang-format off
const ScratchWords s_scratchWords[] = {
    { "createCloneOf", "create clone of %m.spriteOnly", " " },
    { "deleteClone",   "delete this clone",             "f" },
    { "whenCloned",    "when I start as a clone",       "h" },
};
// clang-format on
const char* const s_scratchWordsCategory = "6";

QString plainValue(const QJsonValue& value)
{
    // Special menu values ("_mouse_") show as the menus name them.
    const QString special = ArgGroup::defaultValueLabel(value.toString());
    if (!special.isEmpty())
        return special;
    // Fifteen significant digits show 0.1 as "0.1" and 10.0 as "10"; from 1e15 on, exponent form
    // is used.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, undefined and object values end up here as an empty text.
    return value.toString();
}

} // namespace

bool NotationRow::isNotation(const QString& spec)
{
    return !spec.isEmpty() && !Specs::isObjectSpec(spec);
}

int NotationRow::slotCount(const QString& spec)
{
    const QStringList tokens = tokensOf(spec);
    return static_cast<int>(std::count_if(tokens.begin(), tokens.end(), isSlot));
}

bool NotationRow::holdsRows(const QJsonArray& cmd, int version, int first)
{
    const QJsonValue value = cmd.at(first);
    if (version < 2 || !value.isArray())
        return false;
    const QJsonArray rows = value.toArray();
    // [[1, 2], [3, 4]] is a list of rows, but a nested command is not, since it starts with its
    // selector, a string. An empty array passes too.
    return std::all_of(rows.begin(), rows.end(), [](const QJsonValue& row) { return row.isArray(); });
}

QJsonArray NotationRow::storedValues(const QJsonArray& cmd, int version, int first)
{
    // Only the first row is taken. With an empty list, at(0) is undefined and the result is an
    // empty array.
    if (holdsRows(cmd, version, first))
        return cmd.at(first).toArray().at(0).toArray();
    QJsonArray values;
    for (int i = first; i < cmd.size(); ++i)
        values.append(cmd.at(i));
    return values;
}

void NotationRow::layOutStored(Block* block, const QJsonArray& cmd, int version, int first)
{
    // storedValues() has already dropped what stands before first, so counting starts at 0.
    layOut(block, storedValues(cmd, version, first), 0);
}

QStringList NotationRow::rowForUnknown(const QString& selector, const QJsonArray& cmd, int version, const QString& type)
{
    for (const ScratchWords& words : s_scratchWords) {
        if (selector == QLatin1String(words.selector))
            return {QString::fromUtf8(words.spec), QString::fromUtf8(words.type),
                    QString::fromLatin1(s_scratchWordsCategory), selector};
    }
    // An extension's selector joins its name and its block with a unit separator.
    QString spec = selector.isEmpty() ? QStringLiteral("undefined") : selector;
    spec.replace(QChar(0x1f), QLatin1Char(' '));
    // The selector "foo" with two stored values becomes "foo %s %s".
    for (int i = storedValues(cmd, version, 1).size(); i > 0; --i)
        spec += QLatin1String(" %s");
    return {spec, type, QString(), selector};
}

QString NotationRow::text(const QJsonValue& value)
{
    if (!value.isArray())
        return plainValue(value);
    const QJsonArray cmd = value.toArray();
    // A stack held in a slot (the body of a block no table knows) stands for itself.
    if (cmd.at(0).isArray())
        return QStringLiteral("[…]");
    const QString selector = cmd.at(0).toString();
    const QStringList row = Specs::getSpec(selector);
    QString words;
    // value() gives an empty text for a missing row, so an unknown selector is not taken for a
    // predicate.
    bool predicate = row.value(Specs::type_index) == QLatin1String("b");
    if (selector == Specs::GET_VAR || selector == Specs::GET_LIST) {
        words = plainValue(cmd.at(1));
    } else if (selector == Specs::GET_PARAM) {
        // [getParam, name, type letter]
        words = plainValue(cmd.at(1));
        // A parameter's type stands only in the command itself, so it overrides what the table row
        // says.
        predicate = cmd.at(2).toString() == QLatin1String("b");
    } else if (row.isEmpty()) {
        // A selector without a row: itself and its values.
        QStringList parts{selector};
        // Values that are commands come back bracketed: ["foo", 1, ["bar", 2]], with neither
        // selector in the tables, gives "(foo 1 (bar 2))".
        for (int i = 1; i < cmd.size(); ++i)
            parts.append(text(cmd.at(i)));
        words = parts.join(QLatin1Char(' '));
    } else {
        // The whole command is passed, so reading starts at 1, after the selector.
        words = rowWords(row.at(Specs::spec_index), cmd, 1);
    }
    return predicate ? QStringLiteral("<%1>").arg(words) : QStringLiteral("(%1)").arg(words);
}

void NotationRow::layOut(Block* block, const QJsonArray& values, int first)
{
    layOut(block, values, first, Values::Stored);
}

void NotationRow::layOutParameters(Block* declaration, const QStringList& names)
{
    layOut(declaration, QJsonArray::fromStringList(names), 0, Values::ParameterNames);
}

void NotationRow::layOut(Block* block, const QJsonArray& values, int first, Values meaning)
{
    // Without a label group or an outline the block is left as it is.
    if (!block->m_labelGroup || !block->m_shape)
        return;
    // rgb() carries the alpha in its top byte; the mask takes it off, so opaque red 0xFFFF0000
    // becomes 0xFF0000.
    const int color = block->m_shape->m_color.rgb() & 0xFFFFFF;
    QVector<RowPart> items;
    QStringList kinds;
    int next = first;
    for (const QString& token : tokensOf(block->m_spec)) {
        if (!isSlot(token)) {
            // Unlike in rowWords(), a picture token without a word is passed on as it stands.
            items.append(block->m_labelGroup->argOrLabelFor(s_pictureWords.value(token, token), color));
            kinds.append(QStringLiteral("label"));
            continue;
        }
        // Taken before the kinds are told apart, so each slot uses up exactly one value and later
        // slots stay aligned.
        const QJsonValue value = values.at(next++);
        const QChar kind = token.at(1);
        if (value.isArray()) {
            // A nested command becomes a label with its words; no slot is made for it.
            items.append(RowPart::label(text(value)));
        } else if (kind == QLatin1Char('b')) {
            auto* slot = new BlockArg(QStringLiteral("b"), color, false, QString(), nullptr);
            // A stored plain value is not set on a boolean slot; only a declaration's parameter
            // names are shown in one.
            if (meaning == Values::ParameterNames) {
                slot->setShowsText();
                slot->setArgValue(QVariant(value.toString()), QString());
            }
            items.append(RowPart(slot));
        } else if (kind == QLatin1Char('c')) {
            auto* slot = new BlockArg(QStringLiteral("c"), color, false, QString(), nullptr);
            // The value keeps its type here, a number staying a number, where the slots below are
            // given text.
            slot->setArgValue(value.toVariant(), QString());
            items.append(RowPart(slot));
        } else {
            // A number slot that is not editable shows its text; texts and menus keep a
            // rectangular outline.
            auto* slot = new BlockArg(QStringLiteral("n"), color, false, QString(), nullptr);
            // With b and c handled above, this leaves l, m and s for the rectangle.
            if (kind != QLatin1Char('n') && kind != QLatin1Char('d'))
                slot->m_shape->setShape(RectShape);
            slot->setArgValue(QVariant(plainValue(value)), QString());
            items.append(RowPart(slot));
        }
        // Slots are listed as "label" too, which keeps both lists equally long for setItems().
        kinds.append(QStringLiteral("label"));
    }
    block->m_labelGroup->setItems(items, kinds);
}
