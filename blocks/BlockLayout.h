#pragma once

#include <QPointF>
#include <QSize>
#include <QString>
#include <QVector>

// The arithmetic of block layout, apart from the items: sizes go in, positions and outline sizes
// come out. Block and ArgGroup measure their items, call these and apply the result; painting
// only reads what they applied.
namespace BlockLayout {

// One item of a row as the layout sees it: its kind ("label", "icon" or a slot token) and the
// size of its bounding rectangle.
struct Item
{
    QString kind;
    qreal width;
    qreal height;
};

struct Row
{
    QVector<QPointF> positions; // of the items, in the block's coordinates
    int width = 0;              // from the row's left offset to the right edge of its last item
    int height = 0;             // of its tallest item
};

// Places a row's items from left to right, centred on one middle line. The first item starts at
// the block's left indent less `firstAdjustment`; a second item that is no label starts at least
// 30 from the row's left edge.
Row placeRow(const QVector<Item>& items, QPointF offset, int indentLeft, int indentTop, int firstAdjustment);

// How far the first item of a row moves into the left indent: a boolean opening a boolean block
// and a rounded item opening a reporter sit closer to the outline's end. `itemLetter` is the slot
// letter or the reporter's type letter; empty for labels and icons.
int firstItemAdjustment(const QString& blockType, const QString& itemLetter);

struct BlockInput
{
    QString type; // stored type letter
    int indentTop = 2;
    int indentBottom = 3;
    int indentLeft = 4;
    int indentRight = 3;
    int minCommandWidth = 36;
    int minHatWidth = 80;
    int minLoopWidth = 80;
    QSize labelRow;            // width and height of the label row
    QVector<QSize> argRows;    // of every argument row
    int buttonCount = 0;
    qreal lastButtonWidth = 0; // width of the last plus or minus button
    qreal elseLabelWidth = -1; // negative: no else label
};

struct BlockResult
{
    QPointF labelOffset;
    QVector<QPointF> rowOffsets;
    QVector<QPointF> buttonPositions; // button j beside argument row j
    int outlineWidth = 0;
    int topHeight = 0;
};

// Arranges the rows of a block: the label row at the left, the argument rows beside it one under
// the other, the buttons to the right of the widest row, and the outline around them.
BlockResult arrangeBlock(const BlockInput& input);

// Height of a nested stack of blocks with these bounding heights: each overlaps the next by the
// notch depth, with the empty-substack height below the last. A stack that ends in a block
// without bottom tab takes 3 more.
int substackHeight(const QVector<qreal>& blockHeights, bool endsInTerminal);

// The plain sum behind substackHeight: the empty-substack height for no blocks.
int stackHeight(const QVector<qreal>& blockHeights);

// Where the second substack of an if-else outline starts.
int secondSubstackY(int topHeight, int substack1Height, int dividerHeight);

// Position of the "else" label in an if-else outline.
QPointF elseLabelPos(int topHeight, int substack1Height, int dividerHeight, qreal labelHeight);

} // namespace BlockLayout
