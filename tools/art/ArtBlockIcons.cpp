// Block icons: 24×24 white line pictures that stand at the start of a robot block's label row.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <QtMath>

namespace {

// The drawings below use fixed coordinates within this 24 x 24 square and ignore the size they are
// handed, so changing it alone would not rescale them.
const QSize kIconSize(24, 24);
const QColor kIconInk(255, 255, 255);

// Round caps reach half the pen width past each end point, 0.9 at the default width, which matters
// for lines near the edge.
QPen line(qreal width = 1.8)
{
    return QPen(kIconInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Clears the brush as well as setting the pen, so closed shapes drawn next stay hollow. The
// setting lasts until the next stroke or fill.
void stroke(QPainter& p, qreal width = 1.8)
{
    p.setPen(line(width));
    p.setBrush(Qt::NoBrush);
}

// Without a pen the shape keeps its exact outline instead of growing by half a line width.
void fill(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kIconInk);
}

// An arc of a circle around `c` from `startDeg` sweeping `spanDeg` (counter-clockwise positive),
// with an arrow head at its end.
void arcArrow(QPainter& p, QPointF c, qreal r, qreal startDeg, qreal spanDeg)
{
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath arc;
    // Moves to the start of the arc first. Otherwise arcTo would draw a line to it from the path's
    // origin.
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, spanDeg);
    stroke(p);
    p.drawPath(arc);

    const qreal end = qDegreesToRadians(startDeg + spanDeg);
    // The sine is subtracted because angles run counter-clockwise while y grows downwards.
    const QPointF tip(c.x() + r * qCos(end), c.y() - r * qSin(end));
    // Direction of travel at the end of the arc (screen y points down).
    const qreal sign = spanDeg >= 0 ? 1 : -1;
    // The tangent at the arc's end. A sweep from 60 by 300 ends at 360 degrees, the rightmost
    // point, and the direction is (0, -1), straight up. A negative sweep reverses it.
    const QPointF dir(-qSin(end) * sign, -qCos(end) * sign);
    const QPointF normal(-dir.y(), dir.x());
    QPolygonF head;
    // The base lies across the end of the arc and the point runs 3.2 ahead. For centre (12, 12),
    // radius 9 and an end at 360 degrees, the corners are (21, 8.8), (23.8, 12) and (18.2, 12).
    head << tip + dir * 3.2 << tip + normal * 2.8 << tip - normal * 2.8;
    // The painter is left without a pen, so a caller that goes on with lines must call stroke
    // again.
    fill(p);
    p.drawPolygon(head);
}

// Draws a hollow housing centred on (9, 12) with a shaft at its right. The motor icons place their
// symbol inside it.
void motorBody(QPainter& p)
{
    stroke(p);
    p.drawRoundedRect(QRectF(2.5, 6.5, 13, 11), 2.5, 2.5);
    p.drawLine(QPointF(15.5, 12), QPointF(21.5, 12));
    p.drawLine(QPointF(21.5, 9.5), QPointF(21.5, 14.5));
}

void clockFace(QPainter& p, QPointF c, qreal r)
{
    stroke(p);
    p.drawEllipse(c, r, r);
    // Hand lengths are fractions of the radius, so the face scales as a whole. At radius 9 this
    // hand rises 5.4.
    p.drawLine(c, c + QPointF(0, -r * 0.6));
    p.drawLine(c, c + QPointF(r * 0.45, r * 0.2));
}

void bulb(QPainter& p, QPointF c, qreal r)
{
    stroke(p);
    QPainterPath glass;
    glass.moveTo(c.x() - r * 0.55, c.y() + r * 0.9);
    // Sweeps clockwise over the top from 236 to -56 degrees, leaving a gap of 68 degrees at the
    // bottom for the neck. arcTo joins the short line from the starting point by itself.
    glass.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 236, -292);
    glass.lineTo(c.x() + r * 0.55, c.y() + r * 0.9);
    p.drawPath(glass);
    p.drawLine(QPointF(c.x() - r * 0.55, c.y() + r * 1.25), QPointF(c.x() + r * 0.55, c.y() + r * 1.25));
    // The lowest part of the bulb, 1.6 radii below the centre: with centre y 9.5 and radius 6 it
    // lies at 19.1.
    p.drawLine(QPointF(c.x() - r * 0.35, c.y() + r * 1.6), QPointF(c.x() + r * 0.35, c.y() + r * 1.6));
}

// The two halves share a base through the centre. One is filled and the other outlined, so the
// ends can be told apart in a single colour.
void compassNeedle(QPainter& p, QPointF c, qreal len)
{
    QPolygonF north;
    north << c + QPointF(0, -len) << c + QPointF(len * 0.35, 0) << c + QPointF(-len * 0.35, 0);
    QPolygonF south;
    south << c + QPointF(0, len) << c + QPointF(len * 0.35, 0) << c + QPointF(-len * 0.35, 0);
    fill(p);
    p.drawPolygon(north);
    stroke(p, 1.2);
    p.drawPolygon(south);
}

void horseshoe(QPainter& p, QRectF r)
{
    QPainterPath u;
    const qreal w = r.width();
    u.moveTo(r.left(), r.top());
    // The legs stop half a width above the bottom, where the half circle takes over. For a
    // rectangle 14 wide with its bottom at 21 that is y 14. The height must be at least half the
    // width.
    u.lineTo(r.left(), r.bottom() - w / 2);
    u.arcTo(QRectF(r.left(), r.bottom() - w, w, w), 180, 180);
    u.lineTo(r.right(), r.top());
    stroke(p, 3.2);
    // Replaces the round caps from stroke with flat ones, so the legs end squarely at the top. The
    // empty brush set by stroke is still needed to keep the shape open.
    p.setPen(QPen(kIconInk, 3.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(u);
}

// The constant exists so that the call can stand at namespace scope and run during static
// initialisation. The same pattern registers each icon below.
const bool s_openMotor = registerArt("images/block_icon/icon-openmotor.png", kIconSize, [](QPainter& p, const QSize&) {
    motorBody(p);
    QPolygonF play;
    play << QPointF(7, 9) << QPointF(12, 12) << QPointF(7, 15);
    fill(p);
    p.drawPolygon(play);
});

const bool s_closeMotor = registerArt("images/block_icon/icon-closemotor.png", kIconSize, [](QPainter& p, const QSize&) {
    motorBody(p);
    fill(p);
    p.drawRect(QRectF(6.5, 9.5, 5, 5));
});

const bool s_speaker = registerArt("images/block_icon/icon-speaker.png", kIconSize, [](QPainter& p, const QSize&) {
    QPolygonF cone;
    cone << QPointF(3, 9) << QPointF(7, 9) << QPointF(12, 4.5) << QPointF(12, 19.5) << QPointF(7, 15) << QPointF(3, 15);
    fill(p);
    p.drawPolygon(cone);
    stroke(p);
    // drawArc counts in sixteenths of a degree. From -50 over 100 degrees the wave opens to the
    // right, away from the cone.
    p.drawArc(QRectF(10, 8, 8, 8), -50 * 16, 100 * 16);
    p.drawArc(QRectF(9, 4.5, 13, 15), -50 * 16, 100 * 16);
});

const bool s_supersonic = registerArt("images/block_icon/icon-supersonic.png", kIconSize, [](QPainter& p, const QSize&) {
    stroke(p);
    p.drawRoundedRect(QRectF(1.5, 6.5, 21, 11), 3, 3);
    p.drawEllipse(QPointF(7, 12), 3.2, 3.2);
    p.drawEllipse(QPointF(17, 12), 3.2, 3.2);
    fill(p);
    p.drawEllipse(QPointF(7, 12), 1.2, 1.2);
    p.drawEllipse(QPointF(17, 12), 1.2, 1.2);
});

const bool s_touch = registerArt("images/block_icon/icon-touch.png", kIconSize, [](QPainter& p, const QSize&) {
    stroke(p);
    p.drawRoundedRect(QRectF(3.5, 15.5, 17, 5), 1.5, 1.5);
    p.drawRect(QRectF(8.5, 10.5, 7, 5));
    p.drawLine(QPointF(12, 3), QPointF(12, 7.5));
    p.drawLine(QPointF(6, 5), QPointF(8, 8));
    p.drawLine(QPointF(18, 5), QPointF(16, 8));
});

const bool s_color = registerArt("images/block_icon/icon-color.png", kIconSize, [](QPainter& p, const QSize&) {
    p.setPen(Qt::NoPen);
    // Shades are made with alpha alone, as the ink is white. Where discs overlap the alphas build
    // up: 110 over 170 gives 110 + 170 * 145 / 255, about 207.
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(QPointF(12, 8.5), 5.5, 5.5);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QPointF(8, 15), 5.5, 5.5);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QPointF(16, 15), 5.5, 5.5);
});

const bool s_grayscale = registerArt("images/block_icon/icon-grayscale.png", kIconSize, [](QPainter& p, const QSize&) {
    const int alphas[] = {255, 190, 125, 60};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor(255, 255, 255, alphas[i]));
        // The bars touch, starting at 3, 7.5, 12 and 16.5 and ending at 21, just inside the frame.
        p.drawRect(QRectF(3 + i * 4.5, 5, 4.5, 14));
    }
    // Also clears the brush, without which the frame would be filled with the last shade.
    stroke(p, 1.2);
    p.drawRect(QRectF(2.5, 4.5, 19, 15));
});

const bool s_led = registerArt("images/block_icon/icon-led.png", kIconSize, [](QPainter& p, const QSize&) {
    bulb(p, QPointF(12, 9.5), 6);
});

const bool s_display = registerArt("images/block_icon/icon-display.png", kIconSize, [](QPainter& p, const QSize&) {
    stroke(p);
    p.drawRoundedRect(QRectF(2.5, 4.5, 19, 12), 1.5, 1.5);
    p.drawLine(QPointF(12, 16.5), QPointF(12, 20));
    p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
    stroke(p, 1.4);
    p.drawLine(QPointF(6, 8.5), QPointF(15, 8.5));
    p.drawLine(QPointF(6, 12), QPointF(12, 12));
});

const bool s_micphone = registerArt("images/block_icon/icon-micphone.png", kIconSize, [](QPainter& p, const QSize&) {
    fill(p);
    p.drawRoundedRect(QRectF(9, 2.5, 6, 11), 3, 3);
    stroke(p);
    // The lower half of an ellipse whose lowest point is y 17, where the stand begins.
    p.drawArc(QRectF(5.5, 5, 13, 12), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 17), QPointF(12, 20.5));
    p.drawLine(QPointF(8.5, 21), QPointF(15.5, 21));
});

const bool s_camera = registerArt("images/block_icon/icon-camera.png", kIconSize, [](QPainter& p, const QSize&) {
    stroke(p);
    QPainterPath body;
    body.addRoundedRect(QRectF(2.5, 7.5, 19, 12), 2, 2);
    p.drawPath(body);
    // Three sides are enough for the hump, since the top edge of the body closes it at y 7.5.
    p.drawLine(QPointF(8, 7.5), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(14.5, 4.5));
    p.drawLine(QPointF(14.5, 4.5), QPointF(16, 7.5));
    p.drawEllipse(QPointF(12, 13.5), 3.6, 3.6);
    fill(p);
    p.drawEllipse(QPointF(18.5, 10), 1, 1);
});

const bool s_compass = registerArt("images/block_icon/icon-compass.png", kIconSize, [](QPainter& p, const QSize&) {
    stroke(p);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    compassNeedle(p, QPointF(12, 12), 6.5);
});

const bool s_adjectCompass = registerArt("images/block_icon/icon-adjectCompass.png", kIconSize, [](QPainter& p, const QSize&) {
    // Ends at 400 degrees, the same as 40, which leaves a gap of 70 degrees before the start at
    // 110.
    arcArrow(p, QPointF(12, 12), 9, 110, 290);
    compassNeedle(p, QPointF(12, 12), 5.5);
});

const bool s_gyro = registerArt("images/block_icon/icon-gyro.png", kIconSize, [](QPainter& p, const QSize&) {
    stroke(p);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.save();
    // Moving the origin to the centre before turning makes the ellipse tilt about the icon's
    // middle. The restore below is needed so that the dot, given in icon coordinates, lands in the
    // centre.
    p.translate(12, 12);
    p.rotate(-30);
    p.drawEllipse(QPointF(0, 0), 9, 3.5);
    p.restore();
    fill(p);
    p.drawEllipse(QPointF(12, 12), 2, 2);
});

const bool s_sysTime = registerArt("images/block_icon/icon-systime.png", kIconSize, [](QPainter& p, const QSize&) {
    clockFace(p, QPointF(12, 12), 9);
});

const bool s_timeReset = registerArt("images/block_icon/icon-timereset.png", kIconSize, [](QPainter& p, const QSize&) {
    arcArrow(p, QPointF(12, 12), 9, 60, 300);
    // Needed after arcArrow, which leaves no pen: the two hands would not show.
    stroke(p);
    p.drawLine(QPointF(12, 12), QPointF(12, 7.5));
    p.drawLine(QPointF(12, 12), QPointF(15, 13.5));
});

const bool s_flame = registerArt("images/block_icon/icon-flame.png", kIconSize, [](QPainter& p, const QSize&) {
    QPainterPath outer;
    outer.moveTo(12, 2);
    outer.cubicTo(14, 7, 19.5, 9, 19, 15);
    outer.cubicTo(18.5, 19.5, 15.5, 22, 12, 22);
    outer.cubicTo(8.5, 22, 5.5, 19.5, 5, 15.5);
    outer.cubicTo(4.8, 12, 7, 10, 8.5, 8);
    outer.cubicTo(9, 10, 10, 11, 11, 11.5);
    outer.cubicTo(11, 8, 11, 5, 12, 2);
    fill(p);
    p.drawPath(outer);
    QPainterPath inner;
    inner.moveTo(12, 12);
    inner.cubicTo(13.5, 14.5, 15.5, 16, 15, 18.5);
    inner.cubicTo(14.5, 20.5, 9.5, 20.5, 9, 18.5);
    inner.cubicTo(8.8, 16.5, 11, 15, 12, 12);
    // Takes alpha away from the flame instead of painting on it, so only the brush's alpha counts.
    // With 150, a solid pixel keeps 105 of 255. The mode stays set, so anything drawn after this
    // would erase too.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawPath(inner);
});

const bool s_lighteness = registerArt("images/block_icon/icon-lighteness.png", kIconSize, [](QPainter& p, const QSize&) {
    fill(p);
    p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
    stroke(p);
    for (int i = 0; i < 8; ++i) {
        // Eight rays 45 degrees apart, running from radius 7 to 10 and so clear of the disc of
        // radius 4.5.
        const qreal a = qDegreesToRadians(i * 45.0);
        p.drawLine(QPointF(12 + 7 * qCos(a), 12 + 7 * qSin(a)), QPointF(12 + 10 * qCos(a), 12 + 10 * qSin(a)));
    }
});

const bool s_magneticPlug = registerArt("images/block_icon/icon-magnetic_plug.png", kIconSize, [](QPainter& p, const QSize&) {
    // An iron core wound with a coil, its two leads below.
    p.setPen(Qt::NoPen);
    // A translucent core lets the solid windings stand out across it.
    p.setBrush(QColor(255, 255, 255, 140));
    p.drawRoundedRect(QRectF(2.5, 8.5, 19, 6), 1.5, 1.5);
    stroke(p, 1.6);
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(7 + i * 2.5, 6.5), QPointF(7 + i * 2.5, 16.5));
    // The leads continue the first and last of the five windings, at x 7 and 7 + 4 * 2.5 = 17.
    p.drawLine(QPointF(7, 16.5), QPointF(7, 21));
    p.drawLine(QPointF(17, 16.5), QPointF(17, 21));
});

const bool s_magneticSensor = registerArt("images/block_icon/icon-magnetic_sensor.png", kIconSize, [](QPainter& p, const QSize&) {
    horseshoe(p, QRectF(5, 9, 14, 12));
    stroke(p, 1.4);
    p.drawArc(QRectF(6, 1.5, 12, 8), 20 * 16, 140 * 16);
    p.drawArc(QRectF(9, 4.5, 6, 4), 20 * 16, 140 * 16);
});

const bool s_smartLight = registerArt("images/block_icon/icon-smart_light.png", kIconSize, [](QPainter& p, const QSize&) {
    bulb(p, QPointF(12, 11), 5);
    stroke(p, 1.5);
    // No ray points downwards, where the bulb's base is. At 90 degrees the ray runs from (12, 3.5)
    // up to (12, 1).
    const qreal angles[] = {90, 30, 150, 0, 180};
    for (qreal deg : angles) {
        const qreal a = qDegreesToRadians(deg);
        p.drawLine(QPointF(12 + 7.5 * qCos(a), 11 - 7.5 * qSin(a)), QPointF(12 + 10 * qCos(a), 11 - 10 * qSin(a)));
    }
});

const bool s_temperature = registerArt("images/block_icon/icon-temperature.png", kIconSize, [](QPainter& p, const QSize&) {
    stroke(p);
    QPainterPath tube;
    tube.moveTo(9.5, 14.5);
    tube.lineTo(9.5, 4.5);
    // The negative sweep goes clockwise over the top, from the left wall to the right one.
    tube.arcTo(QRectF(9.5, 2, 5, 5), 180, -180);
    tube.lineTo(14.5, 14.5);
    // Goes clockwise round the bottom from 54 to -234 degrees, the same as 126, so the bulb stays
    // open at the top where the tube enters.
    tube.arcTo(QRectF(7, 12.5, 10, 10), 54, -288);
    p.drawPath(tube);
    fill(p);
    p.drawEllipse(QPointF(12, 17.5), 2.8, 2.8);
    p.drawRect(QRectF(11, 9, 2, 8));
    stroke(p, 1.2);
    p.drawLine(QPointF(16.5, 6), QPointF(19, 6));
    p.drawLine(QPointF(16.5, 9), QPointF(19, 9));
    p.drawLine(QPointF(16.5, 12), QPointF(19, 12));
});

} // namespace
