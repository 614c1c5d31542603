// Pictures of the block palette and the category selector: backgrounds, scroll arrows, the open
// bin of the trash overlay, the category icons with their checked faces, arrows and separator.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <QtMath>

namespace {

// Paints the palette's background, scroll arrows and bin, and the category selector's icons,
// checked faces, chevrons and separator. The five category colours are shared between an icon's
// disc and the matching checked face, so changing one recolours both. Helpers draw the repeated
// shapes, and the lambdas registered by the bools' initialisers add what is special to a picture.
// The icons follow one order: the disc first, then a pen and brush for the white sign, since the
// disc leaves its own behind.
const QColor kMotion(61, 147, 232);
const QColor kSound(217, 107, 220);
const QColor kSense(243, 183, 0);
const QColor kControl(251, 96, 91);
const QColor kMath(65, 196, 105);
const QColor kArrowInk(150, 160, 172);

// --- the palette ---

const bool s_paletteBg = registerArt("images/block_palette/bg.png", QSize(64, 64), [](QPainter& p, const QSize& s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(236, 241, 247));
    // A faint grid of dots, one every 16 pixels.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(205, 214, 226));
    // Dots fall at 8, 24, 40 and 56. Starting at half a step, with a size of 64 that is a multiple
    // of 16, keeps the spacing even across the seams when the picture is tiled.
    for (int y = 8; y < s.height(); y += 16) {
        for (int x = 8; x < s.width(); x += 16)
            p.drawEllipse(QPointF(x, y), 1.1, 1.1);
    }
});

// A small filled triangle pointing in the given direction (degrees, 0 = right).
void scrollArrow(QPainter& p, const QSize& s, qreal degrees)
{
    // The origin moves to the centre first, so the rotation turns the triangle in place. The
    // transform is not restored here, so later drawing with this painter would be turned as well.
    p.translate(s.width() / 2.0, s.height() / 2.0);
    // With y pointing down, positive angles turn clockwise: 90 points down and 270 up.
    p.rotate(degrees);
    p.setPen(Qt::NoPen);
    p.setBrush(kArrowInk);
    p.drawPath(art::polyline({QPointF(3.5, 0), QPointF(-2.5, -3.8), QPointF(-2.5, 3.8)}, true));
}

const bool s_scrollRight = registerArt("images/block_palette/ScrollBar/scroll_right.png", QSize(10, 10),
                                       [](QPainter& p, const QSize& s) { scrollArrow(p, s, 0); });
const bool s_scrollDown = registerArt("images/block_palette/ScrollBar/scroll_down.png", QSize(10, 10),
                                      [](QPainter& p, const QSize& s) { scrollArrow(p, s, 90); });
const bool s_scrollLeft = registerArt("images/block_palette/ScrollBar/scroll_left.png", QSize(10, 10),
                                      [](QPainter& p, const QSize& s) { scrollArrow(p, s, 180); });
const bool s_scrollUp = registerArt("images/block_palette/ScrollBar/scroll_up.png", QSize(10, 10),
                                    [](QPainter& p, const QSize& s) { scrollArrow(p, s, 270); });

// An open bin: the tilted lid above a ribbed tapering can, white on the dark sheet.
const bool s_trash = registerArt("images/block_palette/trash_open.png", QSize(92, 120), [](QPainter& p, const QSize&) {
    // The bin uses fixed coordinates for a 92 by 120 picture and ignores the size passed in; a new
    // size needs new numbers.
    const QColor body(255, 255, 255, 235);
    const QColor rib(120, 130, 145);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // The can.
    QPainterPath can = art::polyline({QPointF(14, 44), QPointF(78, 44), QPointF(71, 114), QPointF(21, 114)}, true);
    p.drawPath(can);
    p.setPen(QPen(rib, 3, Qt::SolidLine, Qt::RoundCap));
    for (const qreal x : {32.0, 46.0, 60.0})
        p.drawLine(QPointF(x, 54), QPointF(x + (x - 46) * 0.1, 104));
    // The lid, lifted and tilted open.
    p.save();
    // The origin becomes the hinge, the lid's left end, 8 above the can's left rim at (14, 44).
    p.translate(14, 36);
    // A negative angle turns anticlockwise, which lifts the right end by about 28 pixels over the
    // lid's length of 68.
    p.rotate(-24);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0, -6, 68, 8), 3, 3);
    // The handle reaches from -13 to -5 and the lid starts at -6, so the two join without a gap.
    p.drawRoundedRect(QRectF(24, -13, 20, 8), 3, 3);
    p.restore();
});

// --- the category selector ---

const bool s_selectorBg = registerArt("images/block_catalog/bg.png", QSize(160, 640), [](QPainter& p, const QSize& s) {
    const QRectF r(QPointF(0, 0), s);
    // From left to right, unlike the vertical gradients of the shared helpers.
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor(250, 251, 253));
    g.setColorAt(1, QColor(236, 240, 246));
    p.fillRect(r, g);
    // A thin edge towards the palette.
    p.fillRect(QRectF(s.width() - 1.5, 0, 1.5, s.height()), QColor(208, 216, 228));
});

// The checked face of a button: a soft tint of the category colour with a bar at the left edge.
void checkedFace(QPainter& p, const QSize& s, const QColor& colour)
{
    const QRectF r(QPointF(0, 0), s);
    // The tint is a copy, so the bar below still gets the full opaque colour.
    QColor tint = colour;
    tint.setAlpha(60);
    // Alpha 60 of 255 is just under a quarter, so the background keeps showing through.
    p.fillRect(r, tint);
    p.fillRect(QRectF(0, 0, 8, s.height()), colour);
}

const QSize kFace(257, 100);
// The paths name colours while the constants name categories; this list ties them together, blue
// to motion, purple to sound and so on.
const bool s_bgBlue = registerArt("images/block_catalog/item_bg_blue.png", kFace,
                                  [](QPainter& p, const QSize& s) { checkedFace(p, s, kMotion); });
const bool s_bgPurple = registerArt("images/block_catalog/item_bg_purple.png", kFace,
                                    [](QPainter& p, const QSize& s) { checkedFace(p, s, kSound); });
const bool s_bgYellow = registerArt("images/block_catalog/item_bg_yellow.png", kFace,
                                    [](QPainter& p, const QSize& s) { checkedFace(p, s, kSense); });
const bool s_bgRed = registerArt("images/block_catalog/item_bg_red.png", kFace,
                                 [](QPainter& p, const QSize& s) { checkedFace(p, s, kControl); });
const bool s_bgGreen = registerArt("images/block_catalog/item_bg_green.png", kFace,
                                   [](QPainter& p, const QSize& s) { checkedFace(p, s, kMath); });

const bool s_separator = registerArt("images/block_catalog/item_separater.png", QSize(257, 2),
                                     [](QPainter& p, const QSize& s) {
    // The end stops have the same colour with alpha 0, so the line fades at both ends without
    // changing its hue.
    QLinearGradient g(0, 0, s.width(), 0);
    g.setColorAt(0, QColor(200, 208, 220, 0));
    g.setColorAt(0.5, QColor(200, 208, 220));
    g.setColorAt(1, QColor(200, 208, 220, 0));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
});

// A chevron pointing right.
void chevron(QPainter& p, const QSize& s, const QColor& colour)
{
    p.setPen(QPen(colour, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal w = s.width();
    const qreal h = s.height();
    // Fractions of the size keep the shape when it changes. At 18 by 27 the tip is at about (13,
    // 13.5) and the tails are at x 5.4.
    p.drawPath(art::polyline({QPointF(w * 0.3, h * 0.22), QPointF(w * 0.72, h * 0.5), QPointF(w * 0.3, h * 0.78)}, false));
}

const bool s_arrowNormal = registerArt("images/block_catalog/arrow_normal.png", QSize(18, 27),
                                       [](QPainter& p, const QSize& s) { chevron(p, s, QColor(190, 198, 210)); });
const bool s_arrowSelected = registerArt("images/block_catalog/arrow_selected.png", QSize(18, 27),
                                         [](QPainter& p, const QSize& s) { chevron(p, s, art::kDarkBlue); });

// --- category icons: a coloured disc with a white sign ---

const QSize kIcon(51, 51);

// Two stacked ellipses give a raised look: the darker one ends at y 51, the lighter one at 48.5,
// leaving a rim of 2.5 at the bottom. Pen and brush stay changed afterwards, so an icon must set
// its own.
void disc(QPainter& p, const QSize& s, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(118));
    p.drawEllipse(QRectF(1, 2, s.width() - 2, s.height() - 2));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 0.5, s.width() - 2, s.height() - 3));
}

// Round caps and joins keep the short strokes of the signs soft at their ends and corners.
QPen whitePen(qreal width)
{
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Motion: a wheel with a forward arrow.
const bool s_motion = registerArt("images/block_catalog/item_motion.png", kIcon, [](QPainter& p, const QSize& s) {
    disc(p, s, kMotion);
    p.setPen(whitePen(3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(19, 31), 8, 8);
    // A point drawn with a round pen 3 wide becomes the hub, a dot 3 across.
    p.drawPoint(QPointF(19, 31));
    p.drawPath(art::polyline({QPointF(24, 17), QPointF(38, 17)}, false));
    // The head's tip is the end of the shaft at (38, 17); move both together.
    p.drawPath(art::polyline({QPointF(33, 12), QPointF(38, 17), QPointF(33, 22)}, false));
});

// Light and sound: a bulb beside sound waves.
const bool s_acoustoOptic = registerArt("images/block_catalog/item_acousto-optic.png", kIcon,
                                        [](QPainter& p, const QSize& s) {
    disc(p, s, kSound);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(19, 22), 7.5, 7.5);
    // The bulb ends at y 29.5 and its base starts at 28, so they merge into one shape.
    p.drawRoundedRect(QRectF(15, 28, 8, 8), 2, 2);
    p.setPen(whitePen(2.5));
    p.setBrush(Qt::NoBrush);
    // From -50 over 100 degrees the arc is centred on three o'clock and opens away from the bulb.
    // The next arc has the same middle height and reaches 6 further right.
    p.drawArc(QRectF(25, 14, 12, 18), -50 * 16, 100 * 16);
    p.drawArc(QRectF(23, 9, 20, 28), -50 * 16, 100 * 16);
});

// Sensing: an eye.
const bool s_sensor = registerArt("images/block_catalog/item_sensor.png", kIcon, [](QPainter& p, const QSize& s) {
    disc(p, s, kSense);
    QPainterPath eye;
    eye.moveTo(11, 25);
    // The control point at y 11 lifts the lid halfway there from 25, to 18. The lower curve
    // mirrors it down to 32, so the white is 14 high.
    eye.quadTo(25.5, 11, 40, 25);
    eye.quadTo(25.5, 39, 11, 25);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setBrush(kSense.darker(140));
    // A radius of 5.5 fits inside the half height of 7, leaving white above and below the iris.
    p.drawEllipse(QPointF(25.5, 25), 5.5, 5.5);
});

// Control: a loop arrow.
const bool s_control = registerArt("images/block_catalog/item_control.png", kIcon, [](QPainter& p, const QSize& s) {
    disc(p, s, kControl);
    p.setPen(whitePen(3.2));
    p.setBrush(Qt::NoBrush);
    // Anticlockwise from 60 over 290 degrees, the stroke ends at 350 and leaves a gap of 70 for
    // the arrow head.
    p.drawArc(QRectF(14, 14, 23, 23), 60 * 16, 290 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The arc's starting point: centre 25.5, radius 11.5, 60 degrees, or about (31.3, 15.5). The
    // sine is subtracted because y grows downwards while arc angles turn anticlockwise. A change
    // to the arc's box or start angle has to be repeated here.
    const QPointF tip(25.5 + 11.5 * qCos(qDegreesToRadians(60.0)), 25.5 - 11.5 * qSin(qDegreesToRadians(60.0)));
    // The corners are offsets from that point, so the head follows when it moves.
    p.drawPath(art::polyline({tip + QPointF(-6, -4), tip + QPointF(3, -1), tip + QPointF(-3, 6)}, true));
});

// Math: plus, minus, times and equals in four quarters.
const bool s_math = registerArt("images/block_catalog/item_math.png", kIcon, [](QPainter& p, const QSize& s) {
    disc(p, s, kMath);
    p.setPen(whitePen(2.8));
    p.drawLine(QPointF(13, 19), QPointF(22, 19));
    // Crosses the bar above at its middle, (17.5, 19), to make the plus.
    p.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 23.5));
    p.drawLine(QPointF(29, 19), QPointF(38, 19));
    // The times sign is centred on (17.5, 31.5), straight under the plus.
    p.drawLine(QPointF(14, 28), QPointF(21, 35));
    p.drawLine(QPointF(21, 28), QPointF(14, 35));
    // The two bars lie at 29 and 34, so their middle of 31.5 matches the times sign beside them.
    p.drawLine(QPointF(29, 29), QPointF(38, 29));
    p.drawLine(QPointF(29, 34), QPointF(38, 34));
});

} // namespace
