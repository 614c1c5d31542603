/*
 * Assembles palette, canvas and drag overlay in one widget and drives them with synthetic mouse
 * events, so that a drag runs through the widgets' own handlers. The input helpers all end in
 * send, while paletteBlock, palettePoint and canvasPointOf supply the viewport points they take.
 * Call showAndWait before sending input, since it activates the window and sets the scroll
 * positions.
 */
#include "EditorFixture.h"
#include "BlockTestSupport.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "editor/BlockPalette.h"
#include "editor/DragBlock.h"
#include "editor/ScriptsPane.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest>

namespace QuorinTest {

EditorFixture::EditorFixture()
    : m_pDragBlock(new DragBlock(this))
    , m_pPalette(new BlockPalette(this))
    , m_pCanvas(new ScriptsPane(nullptr, nullptr))
{
    resize(1000, 600);
    // From here the fixture owns the canvas and shows it along with itself.
    m_pCanvas->setParent(this);
    m_pPalette->setGeometry(0, 0, 300, 600);
    m_pCanvas->setGeometry(300, 0, 700, 600);
    m_stack.setUndoLimit(100);
    // The stack takes ownership of a pushed command and runs its redo at once. With m_stack as
    // context the connection ends when the stack is destroyed, which is before the base class
    // deletes the canvas.
    QObject::connect(m_pCanvas, &ScriptsPane::addUndoCommand, &m_stack,
                     [this](QUndoCommand* command) { m_stack.push(command); });
}

void EditorFixture::showAndWait()
{
    show();
    QApplication::setActiveWindow(this);
    // On a failure QVERIFY leaves this function only, and the caller goes on.
    QVERIFY(QTest::qWaitForWindowActive(this));
    m_pCanvas->horizontalScrollBar()->setValue(0);
    m_pCanvas->verticalScrollBar()->setValue(0);
}

void EditorFixture::send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPoint global = widget->mapToGlobal(at);
    // The cursor moves first, so a handler that reads QCursor::pos() finds the event's own point.
    QCursor::setPos(global);
    QMouseEvent event(type, at, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void EditorFixture::sendToPalette(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    send(m_pPalette->viewport(), type, at, button, buttons);
}

void EditorFixture::sendToCanvas(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    send(m_pCanvas->viewport(), type, at, button, buttons);
}

Block* EditorFixture::placeOnCanvas(const QString& op, QPointF scenePos)
{
    Block* block = blockFromRow(op);
    m_pCanvas->addChild(block);
    block->setPos(scenePos);
    return block;
}

void EditorFixture::dragOnCanvas(QPoint from, const QList<QPoint>& moves)
{
    sendToCanvas(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move names no button of its own; the held one stands in the buttons mask, as Qt reports
    // real drags.
    for (const QPoint& step : moves)
        sendToCanvas(QEvent::MouseMove, step, Qt::NoButton, Qt::LeftButton);
}

Block* EditorFixture::paletteBlock(const QString& op)
{
    for (QGraphicsItem* item : m_pPalette->scene()->items()) {
        Block* block = asBlock(item);
        // A block nested in another has a parent item and is passed over, even if its selector
        // matches.
        if (block && !block->parentItem() && block->m_op == op) {
            // Scrolling changes the mapping from scene to viewport, so palettePoint is to be
            // called after this.
            m_pPalette->ensureVisible(block, 0, 0);
            return block;
        }
    }
    return nullptr;
}

QPoint EditorFixture::palettePoint(Block* block) const
{
    return m_pPalette->mapFromScene(block->scenePos());
}

QPoint EditorFixture::canvasPointOf(QPoint palettePoint) const
{
    // The two views have separate viewports, so the point goes by way of the screen: x 350 in the
    // palette becomes 50 on the canvas, 300 pixels further right, if both viewports sit equally
    // far inside their views.
    return m_pCanvas->viewport()->mapFromGlobal(m_pPalette->viewport()->mapToGlobal(palettePoint));
}

QList<Block*> EditorFixture::canvasStacks() const
{
    QList<Block*> stacks;
    for (QGraphicsItem* item : m_pCanvas->rootItem()->childItems()) {
        Block* block = asBlock(item);
        if (block && block != m_pCanvas->mainBlock() && block->isVisible())
            stacks.append(block);
    }
    return stacks;
}

} // namespace QuorinTest
