// Pictures of the top bar's run/stop button and current-robot area.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <algorithm>

namespace {

const QColor kRunGreen(76, 191, 86);
const QColor kStopRed(236, 88, 78);
const QColor kDisabled(176, 184, 194);

enum class Face { Run, Stop };

// A round button with a white play triangle or stop square, lit from above.
void faceButton(QPainter& p, const QSize& s, Face face, const QColor& base, qreal light)
{
    // For 144 by 124 the diameter is 116, which leaves 4 pixels above and below, enough for the
    // shadow that is shifted down by 2.
    const qreal d = std::min(s.width(), s.height()) - 8.0;
    const QRectF circle((s.width() - d) / 2, (s.height() - d) / 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(circle.translated(0, 2));
    QLinearGradient g(circle.topLeft(), circle.bottomLeft());
    // The light goes from 0 to 1 and brightens the top while it lessens the darkening of the
    // bottom. At 0.5 the factors are 112 and 107 after truncation, at 1 they are 125 and 100, at 0
    // they are 100 and 115.
    g.setColorAt(0, base.lighter(static_cast<int>(100 + 25 * light)));
    g.setColorAt(1, base.darker(static_cast<int>(100 + 15 * (1 - light))));
    p.setBrush(g);
    p.drawEllipse(circle);
    p.setPen(QPen(QColor(255, 255, 255, 150), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(3, 3, -3, -3));

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPointF c = circle.center();
    // The symbols are measured in sixths of the diameter, about 19.3 pixels here, and so scale
    // with the button.
    const qreal u = d / 6.0;
    if (face == Face::Run) {
        QPainterPath triangle;
        // The triangle reaches further right than left, 1.4 against 0.8 units, which puts its
        // centre of mass almost on the middle of the button.
        triangle.moveTo(c.x() - 0.8 * u, c.y() - 1.3 * u);
        triangle.lineTo(c.x() + 1.4 * u, c.y());
        triangle.lineTo(c.x() - 0.8 * u, c.y() + 1.3 * u);
        triangle.closeSubpath();
        p.drawPath(triangle);
    } else {
        p.drawRoundedRect(QRectF(c.x() - 1.1 * u, c.y() - 1.1 * u, 2.2 * u, 2.2 * u), u / 4, u / 4);
    }
}

// The face, colour and light expressions are pasted into a lambda without captures and evaluated
// when the picture is drawn. They may therefore use constants of this namespace, but not local
// variables.
#define FACE(path, face, colour, light)                                                     \
    registerArt(path, QSize(144, 124), [](QPainter& p, const QSize& s) { faceButton(p, s, face, colour, light); })

const bool s_runNormal = FACE("images/topview/run_normal.png", Face::Run, kRunGreen, 0.5);
const bool s_runHover = FACE("images/topview/run_hover.png", Face::Run, kRunGreen, 1.0);
// Pressed darkens twice: the base colour itself, and through light 0 the lower end of the gradient
// again.
const bool s_runPressed = FACE("images/topview/run_pressed.png", Face::Run, kRunGreen.darker(115), 0.0);
const bool s_runDisabled = FACE("images/topview/run_disable.png", Face::Run, kDisabled, 0.5);
const bool s_stopNormal = FACE("images/topview/stop_normal.png", Face::Stop, kStopRed, 0.5);
const bool s_stopHover = FACE("images/topview/stop_hover.png", Face::Stop, kStopRed, 1.0);
const bool s_stopPressed = FACE("images/topview/stop_pressed.png", Face::Stop, kStopRed.darker(115), 0.0);
const bool s_stopDisabled = FACE("images/topview/stop_disabled.png", Face::Stop, kDisabled, 0.5);

#undef FACE

const bool s_robotFrame = registerArt("images/topview/robot_select.png", QSize(100, 107), [](QPainter& p, const QSize& s) {
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(2, 2, -2, -2);
    art::roundedPanel(p, r, 14, QColor(255, 255, 255, 235), art::kLine);
    p.setPen(QPen(QColor(37, 189, 252, 120), 2));
    p.setBrush(Qt::NoBrush);
    // Inset 4 and radius 10 against the panel's 14 keep the two corner curves concentric.
    p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 10, 10);
});

const bool s_robotTitle = registerArt("images/topview/robot_title.png", QSize(88, 19), [](QPainter& p, const QSize& s) {
    // A radius of half the height of 19 rounds the ends completely.
    art::verticalGradient(p, QRectF(QPointF(0, 0), s), art::kBlue, art::kDarkBlue, 9.5);
});

const bool s_robotInfoBackground = registerArt("images/topview/robot_info_bg.png", QSize(170, 170), [](QPainter& p, const QSize& s) {
    // Fill and outline are translucent, so whatever lies behind the picture shows through.
    art::roundedPanel(p, QRectF(QPointF(0, 0), s).adjusted(2, 2, -2, -2), 18, QColor(255, 255, 255, 40),
                      QColor(255, 255, 255, 90));
});

} // namespace
