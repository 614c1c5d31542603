#pragma once

#include "blocks/BlockLayout.h"
#include "blocks/RowPart.h"

#include <QGraphicsItem>
#include <QList>
#include <QMap>
#include <QCoreApplication>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class Block;
class BlockArg;
class QPainter;
class ScriptCanvas;

// One row of a block: the labels, icons and argument slots of one spec part, in spec order, and
// the reporters dropped into its slots. The row is no graphics item: its slots and reporters are
// child items of the block; its labels and icons are records (RowPart), placed in the block's
// coordinates and drawn by the block's outline, since a block has several of them and each item
// costs memory and time whenever the scene is built, painted or emptied. The row keeps the lists
// and the offset that the layout adds to the positions. Its block owns it (a
// block has two or more rows, so the row is no QObject either).
class ArgGroup
{
    Q_DECLARE_TR_FUNCTIONS(ArgGroup)
    Q_DISABLE_COPY(ArgGroup)
public:
    struct spec_t
    {
        int color;    // for new slots, 0xRRGGBB
        QString part; // the spec part to build the row from
    };

    explicit ArgGroup(Block* block);
    ~ArgGroup();

    void setSpec(QString part, QString selector, QStringList defaultArgs);
    // Replaces the row's parts by ready-made ones, whose items become children of the block.
    void setItems(const QVector<RowPart>& items, const QStringList& kinds);
    void addLabelsAndArgs(QString part, QString selector, int color);
    QVector<RowPart> createLabelsAndArgs(QString part, int color);
    RowPart argOrLabelFor(QString token, int color);

    void collectArgs();
    void setDefaultArgs(QStringList& defaultArgs);
    void UpdateLang(const spec_t& spec);
    static QList<int> getArgsIndex(const QVector<RowPart>& items);
    // The position of the item among the row's parts, or -1.
    int indexOfItem(const QGraphicsItem* item) const;

    QString argType(QGraphicsItem* item);
    BlockArg* blockArg(int index);
    void setArg(int index, Block* reporter);
    void setArg(int index, QVariant value);
    void linkageMenuHandle(BlockArg* slot);

    void removeBlock(Block* reporter);
    void replaceArgWithBlockBegin(QGraphicsItem* item, Block* reporter, ScriptCanvas* pane);
    void replaceArgWithBlockEnd(QGraphicsItem* item, ScriptCanvas* pane, int index);
    Block* owningBlock();

    void removeArgs();
    void appendArgs();
    void unsetArgsCursor();
    void allBlocksDo(const std::function<void(Block*)>& function);

    // Layout of the row's items inside its block.
    void setPos(QPointF pos);
    int width();
    int height();
    void fixArgLayout();
    int indentAjustmentFor(const RowPart& part);
    // The two halves of fixArgLayout, for a block that lays out all its rows: the items as the
    // layout sees them (each bounding rectangle read once), and their placement from the row's
    // offset. Measures do not depend on the offset, so one measure serves every placement.
    QVector<BlockLayout::Item> measureItems();
    BlockLayout::Row rowLayout(const QVector<BlockLayout::Item>& measures);
    void placeItems(const QVector<BlockLayout::Item>& measures);

    // The shown text of a special default value ("_mouse_" and the like); empty for any other.
    static QString defaultValueLabel(const QString& value);

    // Draws the row's labels and icons; the offset takes the block's coordinates to the painter's.
    void paintDrawnItems(QPainter* painter, const QPointF& offset) const;

    QList<QGraphicsItem*> m_args;
    QStringList m_kinds;
    QVector<RowPart> m_items;
    QMap<int, QGraphicsItem*> m_setAside;
    Block* m_block;
    qreal m_x = 0;
    qreal m_y = 0;

private:
    int outlineColor() const;
    void adopt(const RowPart& part);
    void deleteItems();
};

// The block or the argument slot that an item is, or null.
Block* asBlock(QGraphicsItem* item);
BlockArg* asBlockArg(QGraphicsItem* item);
