/*
 * Redo inserts the row into its block at the index given at construction; undo takes that same row
 * object out again.
 */
#include "blocks/AddArgGroupCommand.h"

#include "blocks/Block.h"

AddArgGroupCommand::AddArgGroupCommand(Block* block, ArgGroup* row, int index, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_block(block)
    , m_row(row)
    , m_index(index)
{
}

AddArgGroupCommand::~AddArgGroupCommand() = default;

void AddArgGroupCommand::undo()
{
    m_block->removeArgGroup(m_row);
}

void AddArgGroupCommand::redo()
{
    m_block->insertArgGroup(m_index, m_row);
}
