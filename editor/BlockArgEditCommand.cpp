/*
 * Undo and redo write the old or the new text into the slot and then open it for editing again.
 */
#include "editor/BlockArgEditCommand.h"

#include "blocks/BlockArg.h"

BlockArgEditCommand::BlockArgEditCommand(BlockArg* arg, QString oldText, QString newText, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_arg(arg)
    , m_oldText(std::move(oldText))
    , m_newText(std::move(newText))
{
}

BlockArgEditCommand::~BlockArgEditCommand() = default;

void BlockArgEditCommand::undo()
{
    m_arg->setArgValue(QVariant(m_oldText), QString());
    m_arg->beginEdit();
}

// QUndoStack::push() calls this at once, so the new text is also set on the first push.
void BlockArgEditCommand::redo()
{
    m_arg->setArgValue(QVariant(m_newText), QString());
    m_arg->beginEdit();
}
