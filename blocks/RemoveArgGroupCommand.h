#pragma once

#include <QUndoCommand>

class ArgGroup;
class Block;

// An argument row taken off a block (minus button, port menu); the row stays alive in the block.
class RemoveArgGroupCommand : public QUndoCommand
{
public:
    RemoveArgGroupCommand(Block* block, ArgGroup* row, int index, QUndoCommand* parent);
    ~RemoveArgGroupCommand() override;

    void undo() override;
    void redo() override;

private:
    Block* m_block;
    ArgGroup* m_row;
    int m_index;
};
