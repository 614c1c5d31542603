#include "editor/MoveCommand.h"

#include "core/LogCategories.h"
#include "blocks/ArgGroup.h"
#include "editor/ScriptsPane.h"

#include <QGraphicsScene>

int MoveCommand::m_MoveCommandID = 0;

MoveCommand::MoveCommand(Block* target, int insertType, Block* block, op_type op, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_scene(block->scene())
    , m_target(target)
    , m_insertType(insertType)
    , m_blockState(block->m_originalState)
    , m_block(block)
    , m_pos(block->pos())
    , m_id(++m_MoveCommandID)
    , m_op(op)
{
    setText(QStringLiteral("MoveCommand"));
}

// Blocks are never freed by a command.
MoveCommand::~MoveCommand() = default;

int MoveCommand::id() const
{
    return m_id;
}

void MoveCommand::redo()
{
    qCDebug(lcEditor) << "MoveCommand::redo " << this;
    if (Block* parent = asBlock(m_block->parentItem()))
        parent->removeBlock(m_block);
    m_block->setPos(m_pos);

    if (m_op == Add) {
        m_block->setVisible(true);
        if (m_scene && m_block->scene() != m_scene)
            m_scene->addItem(m_block);
    } else if (m_op == Delete) {
        m_block->setVisible(false);
        if (m_scene && m_block->scene() == m_scene)
            m_scene->removeItem(m_block);
    }

    if (m_op != Delete && !m_block->parentItem()) {
        if (ScriptsPane* pane = m_block->getScriptsPane()) {
            pane->addChild(m_block);
            m_block->setPos(m_pos);
        }
    }
}

void MoveCommand::undo()
{
    qCDebug(lcEditor) << "MoveCommand::undo " << this;
    if (Block* parent = asBlock(m_block->parentItem()))
        parent->removeBlock(m_block);
    m_block->restoreStateHandle(m_blockState);

    if (m_op == Add) {
        m_block->setVisible(false);
        if (m_scene && m_block->scene() == m_scene)
            m_scene->removeItem(m_block);
    } else if (m_op == Delete) {
        m_block->setVisible(true);
        if (m_scene && m_block->scene() != m_scene)
            m_scene->addItem(m_block);
    }
}
