#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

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
    // A stored value as words: a text or number as written, a nested block array as its row's
    // words with its own values, in parentheses (angle brackets for a boolean reporter).
    static QString text(const QJsonValue& value);
};
