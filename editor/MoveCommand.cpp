/*
 * Carries out one drop of a block stack as an undo step. Redo takes the stack out of its parent,
 * notes the state of whatever the insertion will disturb, and then attaches the stack or sets it
 * at its own position. Undo works backwards: it detaches the stack, restores the disturbed block
 * and finally the stack itself. Adding and deleting also show or hide the stack and move it into
 * or out of the scene, which is remembered from construction.
 */
#include "editor/MoveCommand.h"

#include "core/LogCategories.h"
#include "blocks/ArgGroup.h"
#include "editor/ScriptsPane.h"

#include <QGraphicsScene>

int MoveCommand::m_MoveCommandID = 0;

// Two places are kept: m_blockState, recorded before the drag, is where undo returns the block,
// while m_pos, its position now, is where redo puts it when there is no target. The scene is
// stored because a removed block no longer knows it.
MoveCommand::MoveCommand(QGraphicsItem* target, int insertType, Block* block, op_type op, QUndoCommand* parent)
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

MoveCommand::~MoveCommand() = default;

int MoveCommand::id() const
{
    return m_id;
}

// Ids never repeat, so the undo stack never asks.
bool MoveCommand::mergeWith(const QUndoCommand* other)
{
    const auto* move = dynamic_cast<const MoveCommand*>(other);
    if (!move || m_op != Move || move->m_op != Move || move->m_block != m_block || !m_target || !move->m_target)
        return false;
    m_pos = m_block->pos();
    return true;
}

void MoveCommand::rememberDisplaced(Block* displaced)
{
    // Assigned even when null, so that undo does not restore a block noted by an earlier redo. The
    // state has to be saved before the insertion, which changes the displaced block's place.
    m_displaced = displaced;
    if (!displaced)
        return;
    displaced->saveOriginalState();
    m_displacedState = displaced->m_originalState;
}

// Used for insertions above and around, where the target itself changes its place.
void MoveCommand::rememberTarget(Block* target)
{
    target->saveOriginalState();
    m_targetState = target->m_originalState;
}

void MoveCommand::redo()
{
    qCDebug(lcEditor) << "MoveCommand::redo " << this;
    // After an undo the block may sit in its old parent again, so a redo has to take it out first.
    if (Block* parent = asBlock(m_block->parentItem()))
        parent->removeBlock(m_block);

    if (m_target && m_block->m_isReporter) {
        if (Block* owner = asBlock(m_target->parentItem())) {
            // A reporter already in the slot is pushed out beside the block; undo puts it back.
            rememberDisplaced(asBlock(m_target));
            owner->replaceArgWithBlock(m_target, m_block, owner->getScriptsPane());
        }
    } else if (Block* target = asBlock(m_target)) {
        qCDebug(lcEditor) << " nearestTarget.INSERT_TYPE " << m_insertType;
        // 0 attaches below the target, 1 above it, 2 in its first mouth, 3 in its second, and 4
        // puts the block around it.
        switch (m_insertType) {
        case 0:
            rememberDisplaced(target->m_nextBlock);
            target->insertBlock(m_block);
            break;
        case 1:
            // Read before the insertion: afterwards the target's stack hangs below this block, and
            // the end of the stack would be a different one.
            m_bottom = m_block->bottomBlock();
            rememberTarget(target);
            target->insertBlockAbove(m_block);
            ScriptsPane::moveWithinEdges(m_block);
            break;
        case 2:
            rememberDisplaced(target->m_subStack1);
            target->insertBlockSub1(m_block);
            break;
        case 3:
            rememberDisplaced(target->m_subStack2);
            target->insertBlockSub2(m_block);
            break;
        case 4:
            rememberTarget(target);
            target->insertBlockAround(m_block);
            ScriptsPane::moveWithinEdges(m_block);
            break;
        default:
            break;
        }
    } else {
        qCDebug(lcEditor) << " nearestTarget.target is null ";
        m_block->setPos(m_pos);
    }

    if (m_op == Add) {
        m_block->setVisible(true);
        // The block of a fresh drop is usually in the scene already; it has to be added again when
        // an undo had removed it.
        if (m_scene && m_block->scene() != m_scene)
            m_scene->addItem(m_block);
    } else if (m_op == Delete) {
        m_block->setVisible(false);
        if (m_scene && m_block->scene() == m_scene)
            m_scene->removeItem(m_block);
    }

    // Only the root item's children are written back into the sprite.
    if (!m_target && m_op != Delete && !m_block->parentItem()) {
        if (ScriptCanvas* pane = m_block->getScriptsPane()) {
            pane->addChild(m_block);
            m_block->setPos(m_pos);
        }
    }
}

void MoveCommand::undo()
{
    qCDebug(lcEditor) << "MoveCommand::undo " << this;
    // The stack leaves its new place first, so that the displaced block can return there.
    if (Block* parent = asBlock(m_block->parentItem()))
        parent->removeBlock(m_block);

    Block* target = asBlock(m_target);
    if (m_target && m_block->m_isReporter) {
        if (m_displaced) {
            if (Block* parent = asBlock(m_displaced->parentItem()))
                parent->removeBlock(m_displaced);
            m_displaced->restoreStateHandle(m_displacedState);
        }
    } else if (target) {
        switch (m_insertType) {
        case 0:
        case 2:
        case 3:
            if (m_displaced) {
                // The displaced block may have been given a new parent by the insertion and is
                // freed from it before its saved state is restored.
                if (Block* parent = asBlock(m_displaced->parentItem()))
                    parent->removeBlock(m_displaced);
                m_displaced->restoreStateHandle(m_displacedState);
            }
            break;
        case 1:
            // The target was hung below the stack's former last block, so it is cut off there.
            if (m_bottom)
                m_bottom->removeBlock(target);
            target->restoreStateHandle(m_targetState);
            break;
        case 4:
            m_block->removeBlock(target);
            target->restoreStateHandle(m_targetState);
            break;
        default:
            break;
        }
    }

    // Restored last, once the blocks around it are back where they were before the redo.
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
