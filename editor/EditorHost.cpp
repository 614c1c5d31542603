/*
 * Finds the host by climbing the parent widgets and cross-casting each until one fits.
 */
#include "editor/EditorHost.h"

#include <QWidget>

EditorHost* EditorHost::of(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* host = dynamic_cast<EditorHost*>(widget))
            return host;
    }
    return nullptr;
}
