#pragma once

#include "editor/ScriptsPane.h"

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QUndoStack>

class Block;
class BlockArg;

namespace QuorinTest {

// Every stack on a canvas as "x,y: block arrays", sorted: equal lists mean equal canvases.
QStringList stacksOf(const ScriptsPane& pane);
// The last stack on the canvas other than its main script; null when there is none.
Block* freeStack(const ScriptsPane& pane);

// A script canvas whose block palette is a screen rectangle: a drag released inside it counts
// as released over the palette.
class TestCanvas : public ScriptsPane
{
public:
    TestCanvas();

    QRect paletteArea;

protected:
    bool overPalette(QPoint globalPos) const override;
};

// A script canvas wired to an undo stack the way a document wires them: every command the
// canvas hands out is pushed (and so applied), and its undo and redo keys reach the stack.
// The input helpers send real mouse events to the canvas's viewport, the screen cursor following
// them; points are viewport pixels unless named scene points.
class CanvasFixture
{
public:
    CanvasFixture();

    // Shows the canvas at that size, scrolled to the scene's top-left corner, and makes the
    // screen left of it the palette.
    void show(QSize size = QSize(800, 600));

    // Puts the stack on the canvas at the scene point; answers it.
    Block* place(Block* block, qreal x, qreal y);

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    // A move with the left button held.
    void move(QPoint to);
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(QPoint at);
    // A click on the middle of the item's outline.
    void clickItem(const QGraphicsItem* item, Qt::MouseButton button = Qt::LeftButton);
    // The click that opens a slot's menu: on the arrow of a number slot with a menu, anywhere on
    // another menu slot.
    void openSlotMenu(const BlockArg* slot);
    // The middle of a menu slot's arrow, in the scene.
    static QPointF menuArrowCentre(const BlockArg* slot);

    // Drags the block, held at the grip (in its own coordinates), so that its top-left corner
    // ends at the scene point, and releases it there; the last move is repeated, as a hand
    // slowing down does.
    void dragBlockTo(Block* block, QPointF sceneTopLeft, QPointF grip = QPointF(4, 4));
    // Drags the block onto the palette and releases it there.
    void dragBlockToPalette(Block* block, QPointF grip = QPointF(4, 4));
    // What the palette does with a block dragged out of it: its copy on the canvas with its
    // top-left corner at the first scene point, the copy moved to each further point (as the
    // drag overlay moves it) and the press, moves and release handed to the canvas's gesture
    // steps. The release is over the palette when overPalette is set.
    void dragFromPalette(Block* copy, const QList<QPointF>& sceneTopLefts, bool overPalette = false);

    QPoint viewPoint(QPointF scenePoint) const;
    // Every stack on the canvas as "x,y: block arrays", sorted: equal lists mean equal canvases.
    QStringList stacks() const;

    TestCanvas pane;
    QUndoStack stack;

private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons);
    void paletteStep(void (ScriptsPane::*step)(ScriptsPane::MouseEvent&), QEvent::Type type, Block* copy,
                     QPoint at, Qt::MouseButtons buttons);
};

} // namespace QuorinTest
