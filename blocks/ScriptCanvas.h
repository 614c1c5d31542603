#pragma once

#include <QGraphicsView>
#include <QPoint>

class BaseShape;
class Block;
class QGraphicsItem;
class QUndoCommand;

// The script canvas as the blocks, their menus and the executor see it: the view that shows a
// block, the undoable additions and deletions of whole stacks, the run-feedback outline, and the
// signals through which every edit and the undo keys reach the document. The editor's canvas
// implements it; a block finds it among the views of its scene.
class ScriptCanvas : public QGraphicsView
{
    Q_OBJECT
public:
    using QGraphicsView::QGraphicsView;

    // Makes the item a child of the stacks' root item; its pos() becomes its scene position.
    virtual void addChild(QGraphicsItem* item) = 0;
    // Undoable addition and deletion of a whole stack (duplicate, context-menu delete).
    virtual void addBlock(Block* block) = 0;
    virtual void deleteBlock(Block* block) = 0;

    // The cursor position of the last press, in viewport pixels.
    virtual QPoint pressPoint() const = 0;
    // Whether the scripts shown belong to the stage; copies of stacks are read with it.
    virtual bool showsStage() const = 0;

    // The green outline on the block that a running script carries out; hidden while no block
    // runs.
    virtual BaseShape* runFeedbackItem() const = 0;
    // Moves the outline onto the block, shaped like it, and shows it.
    virtual void updateRunFeedback(Block* block) = 0;

    // The canvas of an item: the first view of its scene that is a canvas, or null.
    static ScriptCanvas* of(const QGraphicsItem* item);

signals:
    void addUndoCommand(QUndoCommand* p_pUndoCommand);
    void undo();
    void redo();
};
