/*
 * Takes an argument row off its block on redo() and puts the same row back at the stored index on
 * undo(), without copying it.
 */
#include "blocks/RemoveArgGroupCommand.h"

#include "blocks/Block.h"

RemoveArgGroupCommand::RemoveArgGroupCommand(Block* block, ArgGroup* row, int index, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_block(block)
    , m_row(row)
    , m_index(index)
{
}

RemoveArgGroupCommand::~RemoveArgGroupCommand() = default;

void RemoveArgGroupCommand::undo()
{
    m_block->insertArgGroup(m_index, m_row);
}

void RemoveArgGroupCommand::redo()
{
    m_block->removeArgGroup(m_row);
}
