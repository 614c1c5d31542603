#pragma once

#include "blocks/Block.h"

#include <QPointF>
#include <QUndoCommand>

class QGraphicsScene;

// A stack added to the canvas or deleted from it, with undo. Made after the moved block recorded
// its place (Block::saveOriginalState). Attaching at a drop target comes with the canvas's drag
// and drop; so far the command places the stack on the canvas as a stack of its own.
class MoveCommand : public QUndoCommand
{
public:
    enum op_type { Move = 0, Add = 1, Delete = 2 };

    MoveCommand(Block* target, int insertType, Block* block, op_type op, QUndoCommand* parent);
    ~MoveCommand() override;

    void undo() override;
    void redo() override;
    int id() const override;

    static int m_MoveCommandID;

private:
    QGraphicsScene* m_scene;
    // The drop target and how the block attaches there; read once dropping onto stacks exists.
    [[maybe_unused]] Block* m_target;
    [[maybe_unused]] int m_insertType;
    Block::originalState m_blockState;
    Block* m_block;
    QPointF m_pos;
    int m_id;
    op_type m_op;
};
