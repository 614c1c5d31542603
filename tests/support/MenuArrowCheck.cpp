/*
 * Finds a tool button's menu arrow by drawing the button with and without it and comparing pixels,
 * then checks the arrow's size and its distance from the label. All measures are in device pixels.
 */
#include "MenuArrowCheck.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QToolButton>

namespace QuorinTest {

namespace {

QImage drawn(QToolButton* button)
{
    const qreal ratio = qApp->devicePixelRatio();
    QImage image(button->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // render() is asked for no window background, so this fill shows through wherever the button
    // paints nothing, and both drawings share it.
    image.fill(QColor(25, 105, 190));
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_RGB32);
}

bool white(QRgb c)
{
    return qMin(qMin(qRed(c), qGreen(c)), qBlue(c)) >= 190;
}

} // namespace

QString menuArrowProblem(QToolButton* button)
{
    const QImage withArrow = drawn(button);
    // The same button without its arrow: the arrow is what differs.
    const QString sheet = button->styleSheet();
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    const QImage bare = drawn(button);
    // The button gets its own style sheet back before anything is judged.
    button->setStyleSheet(sheet);

    // Both grow into bounding boxes; "solid" takes in white pixels only, so faint smoothed edges
    // do not make the arrow count as larger.
    QRect arrow;
    QRect solid;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (withArrow.pixel(x, y) == bare.pixel(x, y))
                continue;
            arrow |= QRect(x, y, 1, 1);
            if (white(withArrow.pixel(x, y)))
                solid |= QRect(x, y, 1, 1);
        }
    }
    // The label: white ink in the lower half.
    int labelRight = -1;
    for (int y = bare.height() / 2; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (white(bare.pixel(x, y)))
                labelRight = qMax(labelRight, x);
        }
    }
    const qreal ratio = qApp->devicePixelRatio();
    const QString where = QStringLiteral("arrow %1,%2 %3x%4, solid %5x%6, label ends at %7 (device pixels)")
                              .arg(arrow.x()).arg(arrow.y()).arg(arrow.width()).arg(arrow.height())
                              .arg(solid.width()).arg(solid.height()).arg(labelRight);
    if (arrow.isEmpty() || labelRight < 0)
        return QStringLiteral("no arrow or no label: ") + where;
    // At a ratio of 2 the white part must measure at least 8 by 6.
    if (solid.width() < 4 * ratio || solid.height() < 3 * ratio)
        return QStringLiteral("the arrow is a dot: ") + where;
    // A label ending at 40 and an arrow starting at 42 leave one free column: enough at ratio 1,
    // too little at 2.
    if (arrow.left() - labelRight - 1 < ratio)
        return QStringLiteral("the arrow meets the label: ") + where;
    return QString();
}

} // namespace QuorinTest
