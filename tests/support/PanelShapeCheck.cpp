/*
 * Checks that a window's mask follows the panel inside it, and reports faults as text, empty for
 * none. shownCutToPanelProblem() shows the window, finds the panel, compares mask and panel as
 * rectangles and areas, and only then compares them pixel by pixel with what the panel paints. The
 * mask is in window coordinates, so the panel's position is mapped to the window first.
 * CompositingScope fixes the compositing answer for as long as it lives.
 */
#include "PanelShapeCheck.h"

#include "widgets/DesktopCompositing.h"

#include <QApplication>
#include <QImage>
#include <QRegion>
#include <QTest>
#include <QtMath>
#include <QWidget>

namespace QuorinTest {

CompositingScope::CompositingScope(bool composited)
{
    DesktopCompositing::force(composited ? DesktopCompositing::Composited : DesktopCompositing::NotComposited);
}

CompositingScope::~CompositingScope()
{
    // Goes back to detection, not to an earlier forced answer, so an inner scope also ends the
    // outer one's effect.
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
    // A window without a mask gives an empty region as well.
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
    // Corners are tested even though the shape lies inside the panel, because a panel may fill the
    // whole window.
    for (const QPoint& corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()}) {
        if (shape.contains(corner))
            return QStringLiteral("the window's corner %1,%2 still shows").arg(corner.x()).arg(corner.y());
    }
    return QString();
}

QStringList pixelsCutFromPanel(const QWidget* window, QWidget* panel)
{
    const qreal ratio = qApp->devicePixelRatio();
    QImage picture(panel->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // Without the window background flag, places the panel leaves unpainted stay transparent and
    // do not count as cut.
    panel->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRegion shape = window->mask();
    const QPoint offset = panel->mapTo(window, QPoint(0, 0));
    QStringList cut;
    for (int y = 0; y < picture.height() && cut.size() < 10; ++y) {
        for (int x = 0; x < picture.width() && cut.size() < 10; ++x) {
            // Device pixels are scaled down to window units: at ratio 1.5, device pixel 4 lies in
            // unit 2 (4 / 1.5 = 2.67).
            const QPoint unit = offset + QPoint(qFloor(x / ratio), qFloor(y / ratio));
            if (qAlpha(picture.pixel(x, y)) >= 128 && !shape.contains(unit))
                cut << QStringLiteral("device pixel %1,%2 (unit %3,%4)").arg(x).arg(y).arg(unit.x()).arg(unit.y());
        }
    }
    return cut;
}

QString shownCutToPanelProblem(QWidget* window, const QString& panelName)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return QStringLiteral("the window is not shown");
    QWidget* panel = window->findChild<QWidget*>(panelName);
    if (!panel)
        return QStringLiteral("no panel %1").arg(panelName);
    const QString problem = cutToPanelProblem(window, panel);
    if (!problem.isEmpty())
        return problem;
    const QStringList cut = pixelsCutFromPanel(window, panel);
    return cut.isEmpty() ? QString() : QStringLiteral("cut away: ") + cut.join(QStringLiteral("; "));
}

} // namespace QuorinTest
