#pragma once

#include "editor/ScriptsPane.h"

#include <QUndoStack>

namespace QuorinTest {

// A script canvas wired to an undo stack the way a document wires them: every command the
// canvas hands out is pushed (and so applied), and its undo and redo keys reach the stack.
class CanvasFixture
{
public:
    CanvasFixture();

    ScriptsPane pane;
    QUndoStack stack;
};

} // namespace QuorinTest
