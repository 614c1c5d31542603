#include "PanelShapeCheck.h"

#include "widgets/DesktopCompositing.h"

#include <QRegion>
#include <QWidget>

namespace QuorinTest {

CompositingScope::CompositingScope(bool composited)
{
    DesktopCompositing::force(composited ? DesktopCompositing::Composited : DesktopCompositing::NotComposited);
}

CompositingScope::~CompositingScope()
{
    DesktopCompositing::force(DesktopCompositing::Detect);
}

namespace {

qint64 area(const QRegion& region)
{
    qint64 sum = 0;
    for (const QRect& rect : region)
        sum += qint64(rect.width()) * rect.height();
    return sum;
}

QString text(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QString cutToPanelProblem(const QWidget* window, const QWidget* panel)
{
    const QRegion shape = window->mask();
    const QRect panelRect(panel->mapTo(window, QPoint(0, 0)), panel->size());
    if (shape.isEmpty())
        return QStringLiteral("the window is not cut");
    if (!panelRect.contains(shape.boundingRect()))
        return QStringLiteral("the shape %1 reaches outside the panel %2").arg(text(shape.boundingRect()), text(panelRect));
    if (!shape.contains(panelRect.center()))
        return QStringLiteral("the panel's middle is cut away");
    // Only the panel's see-through border, if any, may be cut away.
    if (area(shape) * 10 < qint64(panelRect.width()) * panelRect.height() * 8)
        return QStringLiteral("the shape %1 leaves much of the panel %2 out").arg(text(shape.boundingRect()), text(panelRect));
    const QRect all = window->rect();
    for (const QPoint& corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()}) {
        if (shape.contains(corner))
            return QStringLiteral("the window's corner %1,%2 still shows").arg(corner.x()).arg(corner.y());
    }
    return QString();
}

} // namespace QuorinTest
