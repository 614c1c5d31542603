#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class Block;

// Rows whose spec text is Scratch 2.0's own notation ("say %s for %n secs") instead of the
// labels-and-args form: such a block shows its words and the values its array stores, read
// only. Its argument rows stay empty, so the array it was read from is what gets written back.
class NotationRow
{
public:
    // Plain notation: any spec text that is not a JSON object.
    static bool isNotation(const QString& spec);
    static int slotCount(const QString& spec);
    // Builds the block's label row from its notation; the n-th slot shows the value at
    // first + n.
    static void layOut(Block* block, const QJsonArray& values, int first);
    // Builds a procedure definition's declaration row from its notation: each slot shows the
    // name of its parameter in the parameter's shape.
    static void layOutParameters(Block* declaration, const QStringList& names);
    // Whether a stored block array holds its values, from index `first` on, in the argument rows
    // of this program's own form (file version 2 and later: an array of arrays, where a value
    // would be a plain value or a block array) rather than in Scratch's flat form, which rows in
    // Scratch's notation keep in every version.
    static bool holdsRows(const QJsonArray& cmd, int version, int first);
    // The slot values a stored block array holds from index `first` on: its first argument row,
    // or its plain values.
    static QJsonArray storedValues(const QJsonArray& cmd, int version, int first);
    // layOut with the values of a stored block array.
    static void layOutStored(Block* block, const QJsonArray& cmd, int version, int first);
    // The row (spec text, type, category, selector) of a stored block whose selector no table of
    // Specs knows: Scratch 2.0's own words and shape where this class knows them, else the
    // selector ("undefined" for none) followed by one slot per stored value, of the given type,
    // without category.
    static QStringList rowForUnknown(const QString& selector, const QJsonArray& cmd, int version, const QString& type);
    // A stored value as words: a text or number as written, a nested block array as its row's
    // words with its own values, in parentheses (angle brackets for a boolean reporter).
    static QString text(const QJsonValue& value);

private:
    enum class Values { Stored, ParameterNames };
    static void layOut(Block* block, const QJsonArray& values, int first, Values meaning);
};
