#include "CanvasFixture.h"

namespace QuorinTest {

CanvasFixture::CanvasFixture()
    : pane(nullptr, nullptr)
{
    stack.setUndoLimit(100);
    QObject::connect(&pane, &ScriptsPane::addUndoCommand, &stack, [this](QUndoCommand* command) { stack.push(command); });
    QObject::connect(&pane, &ScriptsPane::undo, &stack, &QUndoStack::undo);
    QObject::connect(&pane, &ScriptsPane::redo, &stack, &QUndoStack::redo);
}

} // namespace QuorinTest
