/*
 * Plays a user's mouse on a script canvas and reads the resulting stacks back as text. The
 * canvas's undo signals are tied to a real undo stack in the constructor; show() must come before
 * drags to the palette, because it sets the palette's rectangle. Clicks and canvas drags pass
 * through send() to the viewport, while drags out of the palette call the canvas's gesture steps
 * directly through paletteStep().
 */
#include "CanvasFixture.h"

#include "blocks/ArgGroup.h"
#include "scene/QGraphicsImage.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockIO.h"

#include <QApplication>
#include <QCursor>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest>

namespace QuorinTest {

TestCanvas::TestCanvas()
    : ScriptsPane(nullptr, nullptr)
{
}

bool TestCanvas::overPalette(QPoint globalPos) const
{
    return paletteArea.contains(globalPos);
}

CanvasFixture::CanvasFixture()
{
    // QUndoStack takes a limit only while it is empty, so this comes before the first command.
    stack.setUndoLimit(100);
    // push() runs the command's redo() at once and takes ownership of it.
    QObject::connect(&pane, &ScriptsPane::addUndoCommand, &stack, [this](QUndoCommand* command) { stack.push(command); });
    QObject::connect(&pane, &ScriptsPane::undo, &stack, &QUndoStack::undo);
    QObject::connect(&pane, &ScriptsPane::redo, &stack, &QUndoStack::redo);
}

void CanvasFixture::show(QSize size)
{
    pane.resize(size);
    pane.show();
    QApplication::setActiveWindow(&pane);
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    pane.horizontalScrollBar()->setValue(0);
    pane.verticalScrollBar()->setValue(0);
    const QPoint origin = pane.viewport()->mapToGlobal(QPoint(0, 0));
    // Ends right at the viewport's edge: with the origin at (500, 200) it covers x from 200 to 499
    // and y from -800 to 2199, so no point within the viewport's width counts as palette.
    pane.paletteArea = QRect(origin.x() - 300, origin.y() - 1000, 300, 3000);
}

Block* CanvasFixture::place(Block* block, qreal x, qreal y)
{
    pane.addChild(block);
    block->setPos(x, y);
    return block;
}

void CanvasFixture::send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* viewport = pane.viewport();
    const QPoint global = viewport->mapToGlobal(at);
    // The real cursor moves along, for code that asks QCursor rather than the event.
    QCursor::setPos(global);
    QMouseEvent event(type, at, global, button, buttons, Qt::NoModifier);
    // sendEvent handles the event before it returns, so the event may live on the stack and a test
    // can check the result straight away.
    QApplication::sendEvent(viewport, &event);
}

void CanvasFixture::press(QPoint at, Qt::MouseButton button)
{
    send(QEvent::MouseButtonPress, at, button, button);
}

void CanvasFixture::move(QPoint to)
{
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
}

void CanvasFixture::release(QPoint at, Qt::MouseButton button)
{
    // Qt reports the buttons still down after the event, hence none here, while a press includes
    // its own button.
    send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void CanvasFixture::click(QPoint at, Qt::MouseButton button)
{
    press(at, button);
    release(at, button);
}

void CanvasFixture::doubleClick(QPoint at)
{
    click(at);
    // Qt puts the double-click event in place of the second press, so the order is press, release,
    // double click, release.
    send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    release(at);
}

void CanvasFixture::clickItem(const QGraphicsItem* item, Qt::MouseButton button)
{
    click(viewPoint(item->sceneBoundingRect().center()), button);
}

// The offset is half the scaled icon: 14 x 0.7 / 2 = 4.9 and 8 x 0.7 / 2 = 2.8.
QPointF CanvasFixture::menuArrowCentre(const BlockArg* slot)
{
    // The arrow is the 14 x 8 menu icon at 0.7.
    return slot->mapToScene(slot->menuArrowPos() + QPointF(4.9, 2.8));
}

void CanvasFixture::openSlotMenu(const BlockArg* slot)
{
    if (slot->m_type == ArgNumberMenu && slot->hasMenuArrow())
        click(viewPoint(menuArrowCentre(slot)));
    else
        clickItem(slot);
}

void CanvasFixture::dragBlockTo(Block* block, QPointF sceneTopLeft, QPointF grip)
{
    // Both points are worked out before the press, while the block is still in its place. With the
    // grip at (4, 4) and a goal of (100, 50), the button is released at scene point (104, 54).
    const QPoint from = viewPoint(block->mapToScene(grip));
    const QPoint to = viewPoint(sceneTopLeft + grip);
    press(from);
    move(from + QPoint(1, 0));
    move((from + to) / 2);
    move(to);
    move(to);
    release(to);
}

void CanvasFixture::dragBlockToPalette(Block* block, QPointF grip)
{
    const QPoint from = viewPoint(block->mapToScene(grip));
    // 100 pixels left of the viewport, inside the 300 pixel wide palette that show() sets; before
    // show() the palette is empty and nothing lies over it.
    const QPoint to(-100, from.y());
    press(from);
    move(from + QPoint(1, 0));
    move(to);
    move(to);
    release(to);
}

void CanvasFixture::paletteStep(void (ScriptsPane::*step)(ScriptsPane::MouseEvent&), QEvent::Type type, Block* copy,
                                QPoint at, Qt::MouseButtons buttons)
{
    const QPoint global = pane.viewport()->mapToGlobal(at);
    QCursor::setPos(global);
    QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
    ScriptsPane::MouseEvent ev;
    // Points to the local event, so it is valid only during the step.
    ev.event = &event;
    ev.target = copy;
    ev.fromPalette = true;
    (pane.*step)(ev);
}

void CanvasFixture::dragFromPalette(Block* copy, const QList<QPointF>& sceneTopLefts, bool overPalette)
{
    const QPointF grip(4, 4);
    pane.addChild(copy);
    // The list needs at least one point; with exactly one, the press is followed directly by the
    // release.
    copy->setPos(sceneTopLefts.first());
    paletteStep(&ScriptsPane::mouseDown, QEvent::MouseButtonPress, copy, viewPoint(sceneTopLefts.first() + grip),
                Qt::LeftButton);
    QPoint last = viewPoint(sceneTopLefts.first() + grip);
    for (int i = 1; i < sceneTopLefts.size(); ++i) {
        // The copy moves before the step is called, so the canvas finds it already at the new
        // place.
        copy->setPos(sceneTopLefts.at(i));
        last = viewPoint(sceneTopLefts.at(i) + grip);
        paletteStep(&ScriptsPane::mouseMove, QEvent::MouseMove, copy, last, Qt::LeftButton);
    }
    // Only the pointer goes to the palette; the copy stays at its last scene point.
    if (overPalette)
        last = pane.viewport()->mapFromGlobal(pane.paletteArea.center());
    paletteStep(&ScriptsPane::mouseUp, QEvent::MouseButtonRelease, copy, last, Qt::NoButton);
}

QPoint CanvasFixture::viewPoint(QPointF scenePoint) const
{
    return pane.mapFromScene(scenePoint);
}

QStringList CanvasFixture::stacks() const
{
    return stacksOf(pane);
}

QStringList stacksOf(const ScriptsPane& pane)
{
    QStringList stacks;
    for (QGraphicsItem* item : pane.rootItem()->childItems()) {
        Block* top = asBlock(item);
        // Children that are not blocks, and hidden blocks, are left out.
        if (!top || !top->isVisible())
            continue;
        QJsonArray blocks;
        BlockIO::stackToArray(top, blocks, g_currentFileVer);
        stacks.append(QStringLiteral("%1,%2: %3")
                          .arg(top->x())
                          .arg(top->y())
                          .arg(QString::fromUtf8(QJsonDocument(blocks).toJson(QJsonDocument::Compact))));
    }
    // The children come in stacking order, which may differ between canvases that look the same;
    // sorting takes that out of the comparison.
    stacks.sort();
    return stacks;
}

Block* freeStack(const ScriptsPane& pane)
{
    Block* found = nullptr;
    for (QGraphicsItem* item : pane.rootItem()->childItems()) {
        Block* top = asBlock(item);
        // Goes on after a match, so the last one in stacking order wins. Unlike stacksOf, it
        // accepts hidden blocks.
        if (top && top != pane.mainBlock())
            found = top;
    }
    return found;
}

} // namespace QuorinTest
