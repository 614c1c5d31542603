#pragma once

#include "blocks/Block.h"

#include <QPointF>
#include <QUndoCommand>

class QGraphicsScene;

// A block stack dropped at a place on the canvas, added to it or deleted from it. Made after the
// moved block recorded its place (Block::saveOriginalState); redo attaches the stack to its
// target (or leaves it on its own at its position), undo puts back everything the attaching
// displaced and the stack itself where it was. A stack joined above or around another whose top
// would then lie beyond the canvas's top or left edge is moved in, whole. Blocks are never freed
// by the command.
class MoveCommand : public QUndoCommand
{
public:
    enum op_type { Move = 0, Add = 1, Delete = 2 };

    // target: the block the stack attaches to, or for a reporter the argument slot or the
    // reporter in a slot that it replaces; null for a free place. insertType as the canvas's
    // snap targets give it.
    MoveCommand(QGraphicsItem* target, int insertType, Block* block, op_type op, QUndoCommand* parent);
    ~MoveCommand() override;

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

    static int m_MoveCommandID;

private:
    // Records the block that an insertion pushes out of its place (none when it was empty).
    void rememberDisplaced(Block* displaced);
    void rememberTarget(Block* target);

    QGraphicsScene* m_scene;
    Block::originalState m_targetState;
    QGraphicsItem* m_target;
    int m_insertType;
    Block::originalState m_displacedState;
    Block* m_displaced = nullptr;
    Block::originalState m_blockState;
    Block* m_block;
    Block* m_bottom = nullptr;
    QPointF m_pos;
    int m_id;
    op_type m_op;
};
