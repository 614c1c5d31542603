/*
 * Replays a typed edit of an argument slot both ways through one routine, which shows the text,
 * restores the held value if given and begins editing.
 */
#include "blocks/BlockArgEditCommand.h"

#include "blocks/BlockArg.h"

BlockArgEditCommand::BlockArgEditCommand(BlockArg* arg, QString oldText, QString newText, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_arg(arg)
    , m_oldText(std::move(oldText))
    , m_newText(std::move(newText))
{
}

BlockArgEditCommand::~BlockArgEditCommand() = default;

void BlockArgEditCommand::setValues(QVariant oldValue, QVariant newValue)
{
    m_hasValues = true;
    m_oldValue = std::move(oldValue);
    m_newValue = std::move(newValue);
}

void BlockArgEditCommand::undo()
{
    show(m_oldText, m_oldValue);
}

void BlockArgEditCommand::redo()
{
    show(m_newText, m_newValue);
}

void BlockArgEditCommand::show(const QString& text, const QVariant& value)
{
    m_arg->setArgValue(QVariant(text), QString());
    // Must follow setArgValue, which receives only the text: the value assigned last is the one
    // the slot keeps.
    if (m_hasValues)
        m_arg->m_value = value;
    m_arg->beginEdit();
}
