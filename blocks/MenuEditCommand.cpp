/*
 * Switches a slot between two pairs of menu name and value. The slot is held by a plain pointer
 * and not owned, so it must outlive the command's use.
 */
#include "blocks/MenuEditCommand.h"

#include "blocks/BlockArg.h"

MenuEditCommand::MenuEditCommand(BlockArg* arg, QString oldMenu, QVariant oldValue, QString newMenu,
                                 QVariant newValue, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_arg(arg)
    , m_oldMenu(std::move(oldMenu))
    , m_oldValue(std::move(oldValue))
    , m_newMenu(std::move(newMenu))
    , m_newValue(std::move(newValue))
{
}

MenuEditCommand::~MenuEditCommand() = default;

void MenuEditCommand::undo()
{
    // The menu name first: it decides how the value is shown.
    m_arg->m_menuName = m_oldMenu;
    m_arg->setArgValue(m_oldValue, QString());
}

// QUndoStack::push() calls this at once, so it also makes the first change.
void MenuEditCommand::redo()
{
    m_arg->m_menuName = m_newMenu;
    m_arg->setArgValue(m_newValue, QString());
}
