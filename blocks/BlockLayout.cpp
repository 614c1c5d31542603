/*
 * Turns measured item sizes into whole-pixel block geometry through free functions that share no
 * state, so each result depends on its arguments alone. The work runs from the inside out:
 * firstItemAdjustment gives the shift that placeRow takes, the row sizes go into arrangeBlock, and
 * its topHeight, together with a height from substackHeight, feeds secondSubstackY and
 * elseLabelPos. Running sums are cut to int at each step, so reordering or merging the additions
 * can move results by a pixel.
 */
#include "blocks/BlockLayout.h"

#include "blocks/BaseShape.h"

#include <QtGlobal>

namespace BlockLayout {

Row placeRow(const QVector<Item>& items, QPointF offset, int indentLeft, int indentTop, int firstAdjustment)
{
    Row row;
    if (items.isEmpty())
        return row;

    int x = indentLeft - firstAdjustment;
    int maxH = 0;
    QVector<qreal> xs;
    xs.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const Item& item = items.at(i);
        // With indent 4 and a first label 10 wide, x is 4 + 10 + 4 = 18 here and becomes 30; from
        // 30 on it stays.
        if (i == 1 && item.kind != QLatin1String("label") && x <= 29)
            x = 30;
        xs.append(offset.x() + x);
        maxH = qMax(maxH, static_cast<int>(item.height));
        x = static_cast<int>(x + item.width + 4.0);
        if (item.kind == QLatin1String("icon"))
            x += 3;
    }

    row.positions.reserve(items.size());
    for (int i = 0; i < items.size(); ++i)
        row.positions.append(QPointF(xs.at(i), indentTop + (maxH - items.at(i).height) * 0.5 + offset.y()));
    // The offset is taken off again because xs already holds it; the left indent stays in the
    // width.
    row.width = static_cast<int>(xs.last() - offset.x() + items.last().width);
    row.height = maxH;
    return row;
}

int firstItemAdjustment(const QString& blockType, const QString& itemLetter)
{
    if (blockType == QLatin1String("b") && itemLetter == QLatin1String("b"))
        return 4;
    if (blockType == QLatin1String("r")
        && (itemLetter == QLatin1String("r") || itemLetter == QLatin1String("d") || itemLetter == QLatin1String("n")))
        return 2;
    return 0;
}

BlockResult arrangeBlock(const BlockInput& input)
{
    BlockResult result;
    const int labelW = input.labelRow.width();

    int maxW = 0;
    int y = 0;
    for (int j = 0; j < input.argRows.size(); ++j) {
        const QSize& rowSize = input.argRows.at(j);
        int h = rowSize.height();
        // The label row shares the first argument row, so the taller of the two sets the height
        // and the other is centred in it.
        if (j == 0) {
            h = qMax(h, input.labelRow.height());
            result.labelOffset = QPointF(0, (h - input.labelRow.height()) * 0.5 + y);
        }
        result.rowOffsets.append(QPointF(labelW, (h - rowSize.height()) * 0.5 + y));
        maxW = qMax(maxW, rowSize.width() + labelW);
        y += h;
    }
    const int height = y;

    if (input.buttonCount > 0 && !input.argRows.isEmpty()) {
        const int count = qMin(input.buttonCount, input.argRows.size());
        int rowsAbove = 0;
        for (int j = 0; j < count; ++j) {
            result.buttonPositions.append(QPointF(maxW + 5, rowsAbove + 5));
            rowsAbove += input.argRows.at(j).height();
        }
        // Widened only after the loop, so that all buttons stand at the same x.
        maxW = static_cast<int>(maxW + input.lastButtonWidth);
    }

    // Minimums apply before the right indent and 4 are added: by default, a command with 20 of
    // content gets 36 + 3 + 4 = 43. Other types have no minimum.
    const QString& type = input.type;
    if (type == QLatin1String(" ") || type.isEmpty() || type == QLatin1String("o"))
        maxW = qMax(maxW, input.minCommandWidth);
    else if (type == QLatin1String("c") || type == QLatin1String("cf") || type == QLatin1String("e"))
        maxW = qMax(maxW, input.minLoopWidth);
    else if (type == QLatin1String("h"))
        maxW = qMax(maxW, input.minHatWidth);

    if (input.elseLabelWidth >= 0)
        maxW = qMax(maxW, input.indentLeft + static_cast<int>(input.elseLabelWidth) + 2);

    result.outlineWidth = maxW + input.indentRight + 4;
    result.topHeight = height + input.indentTop + input.indentBottom;
    return result;
}

int stackHeight(const QVector<qreal>& blockHeights)
{
    int total = 0;
    // Heights 20 and 30.5 give 17, then 44.5 cut to 44.
    for (qreal height : blockHeights)
        total = static_cast<int>(total + (height - 3.0));
    return total + BaseShape::EmptySubstackH;
}

int substackHeight(const QVector<qreal>& blockHeights, bool endsInTerminal)
{
    if (blockHeights.isEmpty())
        return BaseShape::EmptySubstackH;
    // The 3 gives back the overlap that stackHeight took off the last block.
    return stackHeight(blockHeights) + (endsInTerminal ? 3 : 0);
}

int secondSubstackY(int topHeight, int substack1Height, int dividerHeight)
{
    return substack1Height + topHeight + dividerHeight - BaseShape::NotchDepth;
}

QPointF elseLabelPos(int topHeight, int substack1Height, int dividerHeight, qreal labelHeight)
{
    // Starts from the same sum as secondSubstackY, then goes up by 11 and half the label's height.
    return QPointF(4, topHeight + substack1Height + dividerHeight - BaseShape::NotchDepth - 11
                          - static_cast<int>(labelHeight * 0.5));
}

} // namespace BlockLayout
