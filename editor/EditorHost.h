#pragma once

class BlockPalette;
class DragBlock;
class QWidget;
class ScriptsPane;

// What the editor's widgets reach through the main content widget: the current document's
// canvas, the block palette and the drag overlay. The main content widget implements it; the
// palette, the drag overlay and the canvas find it among their parent widgets.
class EditorHost
{
public:
    virtual ~EditorHost() = default;

    virtual ScriptsPane* currentScriptPane() = 0;
    virtual BlockPalette* blockPalette() = 0;
    virtual DragBlock& dragBlock() = 0;

    // The first of the widget and its ancestors that is a host; null when none is.
    static EditorHost* of(QWidget* widget);
};
