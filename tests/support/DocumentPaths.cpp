/*
 * Walks the tab widget by index and asks the container for the document at the same index, which
 * keeps the paths in tab order.
 */
#include "DocumentPaths.h"

#include "editor/DocContainer.h"
#include "editor/DocumentView.h"

#include <QTabWidget>

namespace QuorinTest {

QStringList openPaths(DocContainer* docs)
{
    QStringList paths;
    for (int i = 0; i < docs->m_pTabWidget->count(); ++i) {
        const QString path = docs->getDocument(i)->m_path;
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

} // namespace QuorinTest
