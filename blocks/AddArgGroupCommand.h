#pragma once

#include <QUndoCommand>

class ArgGroup;
class Block;

// An argument row added to a block (plus button, port menu); the row stays alive while undone.
class AddArgGroupCommand : public QUndoCommand
{
public:
    AddArgGroupCommand(Block* block, ArgGroup* row, int index, QUndoCommand* parent);
    ~AddArgGroupCommand() override;

    void undo() override;
    void redo() override;

private:
    Block* m_block;
    ArgGroup* m_row;
    int m_index;
};
