/*
 * Searches the style sheets of a widget and its descendants for image paths and reports those that
 * do not exist, with the widget's object name.
 */
#include "ResourceCheck.h"

#include "widgets/DeferredStyleSheet.h"

#include <QFile>
#include <QRegularExpression>
#include <QWidget>

namespace QuorinTest {

QStringList missingImages(const QWidget* root)
{
    // Captures the path without surrounding spaces: "url( :/a.png )" gives ":/a.png".
    static const QRegularExpression url(QStringLiteral("url\\(\\s*([^)\\s]+)\\s*\\)"));
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);

    QStringList missing;
    for (const QWidget* widget : widgets) {
        auto it = url.globalMatch(DeferredStyleSheet::wholeSheet(widget));
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            if (!QFile::exists(path))
                missing.append(widget->objectName() + QStringLiteral(": ") + path);
        }
    }
    return missing;
}

} // namespace QuorinTest
