#pragma once

#include "editor/EditorHost.h"

#include <QEvent>
#include <QList>
#include <QPointF>
#include <QString>
#include <QPoint>
#include <QUndoStack>
#include <QWidget>

class Block;
class BlockPalette;
class DragBlock;
class ScriptsPane;

namespace QuorinTest {

// The editing surface as the main content widget builds it: the drag overlay, the palette at the
// left (300 x 600) and one canvas beside it, wired to an undo stack the way a document wires it.
// The input helpers send real mouse events to the palette's or the canvas's viewport, the screen
// cursor following them; points are that viewport's pixels.
class EditorFixture : public QWidget, public EditorHost
{
public:
    EditorFixture();

    ScriptsPane* currentScriptPane() override { return m_pCanvas; }
    BlockPalette* blockPalette() override { return m_pPalette; }
    DragBlock& dragBlock() override { return *m_pDragBlock; }

    // Shows the surface at 1000 x 600 and waits until it is active.
    void showAndWait();

    // A mouse event at the widget's point, the screen cursor moved there.
    static void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons);
    void sendToPalette(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons);
    void sendToCanvas(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons);

    // A new block of the selector's row on the canvas at the scene point.
    Block* placeOnCanvas(const QString& op, QPointF scenePos);
    // A press on the canvas and moves with the left button held, not released.
    void dragOnCanvas(QPoint from, const QList<QPoint>& moves);

    // The palette block whose selector is `op`, scrolled into view; null when the palette has none.
    Block* paletteBlock(const QString& op);
    // Its top-left corner in the palette's viewport.
    QPoint palettePoint(Block* block) const;
    // A palette point in the canvas's viewport.
    QPoint canvasPointOf(QPoint palettePoint) const;

    // The stacks on the canvas, visible ones only, the fixed main hat left out.
    QList<Block*> canvasStacks() const;

    DragBlock* m_pDragBlock;
    BlockPalette* m_pPalette;
    ScriptsPane* m_pCanvas;
    QUndoStack m_stack;
};

} // namespace QuorinTest
