#pragma once

#include <QGraphicsObject>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>

class Block;
class QGraphicsShape;
class QGraphicsTextItem;

// A script comment on the canvas, optionally linked to a block, and the reader and writer of its
// project.json form: [x, y, width, height, open, block number, text]. The block number is the
// linked block's position in its object's block enumeration (ScratchObj::allBlocks()).
class ScratchComment : public QGraphicsObject
{
    Q_OBJECT
public:
    ScratchComment(const QString& p_Text, bool p_Open, int p_Width, int p_BlockID, QGraphicsItem* p_pParent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* p_pPainter, const QStyleOptionGraphicsItem* p_pOption, QWidget* p_pWidget) override;

    // The item that shows the text, made when first asked for or when the comment joins a
    // scene: a comment read with a project but never shown costs no text document.
    QGraphicsTextItem* contents();

    // The size written is the current one when open, the expanded one when closed.
    QJsonArray toJsonArray() const;
    // A new comment without parent; the caller owns it. Positions and sizes are read toward
    // zero; values of the wrong JSON type read as 0, false or the empty text, and a block
    // number that is not a whole number links no block.
    static ScratchComment* fromArray(const QJsonArray& p_Array);

    // Links the comment to the block at its block number, when the list has one there.
    void updateBlockRef(const QList<QGraphicsItem*>& p_Blocks);
    // Takes the linked block's current position in the list as block number (-1 when it is not
    // in it); a comment without a linked block keeps its number.
    void updateBlockID(const QList<QGraphicsItem*>& p_Blocks);

    int m_borderColor = 0x808080;
    int m_bgColor = 0xFFFFD2;
    int m_titleBarColor = 0xFFFFA5;
    int m_blockID = -1;
    // Cleared when the block is deleted.
    QPointer<Block> m_pBlockRef;
    QGraphicsShape* m_pFrame = nullptr;
    // Null until contents() makes it.
    QGraphicsTextItem* m_pContents = nullptr;
    QGraphicsShape* m_pTitleBar = nullptr;
    double m_width = 0;
    double m_height = 0;
    bool m_isOpen = true;
    double m_expandedWidth = 0;
    double m_expandedHeight = 0;
    // The text as stored in the project.
    QString m_text;

protected:
    QVariant itemChange(GraphicsItemChange p_Change, const QVariant& p_Value) override;

private:
    // What the contents show: the text, or a placeholder for an empty one.
    QString m_shownText;
};
