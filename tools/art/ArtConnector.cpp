// Pictures of the connection dialog (cable and hotspot tiles, spinner, settings gear) and of the
// hotspot credentials panel.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <QtMath>

namespace {

// Paints the tiles, gear, spinner and panels of the connection and credentials dialogs.
// Initialising the namespace-level bools passes a path, a size and a painting lambda to
// registerArt, so the registrations run during static initialisation without an explicit call. A
// tile picture goes through tile() for the shadow and face, then gets its icon on top; both steps
// take the same Look, so colour, ink and press offset agree. The two large panels share
// panelWithShadow. Colours stand above the registrations and are therefore initialised before
// them.
const QColor kHotspotBlue(37, 168, 240);
const QColor kCableGreen(46, 186, 140);
const QColor kDisabledGrey(178, 186, 196);

// Disabled replaces the base colour and fades the icon; Pressed also moves face and icon down by
// 2.
enum class Look { Normal, Hover, Pressed, Disabled };

// Hover multiplies the HSV brightness by 1.12 and Pressed divides it by 1.18. Disabled ignores the
// base, so both kinds of tile end up the same grey. Normal leaves the switch for the final return.
QColor tileColour(const QColor& base, Look look)
{
    switch (look) {
    case Look::Hover: return base.lighter(112);
    case Look::Pressed: return base.darker(118);
    case Look::Disabled: return kDisabledGrey;
    case Look::Normal: break;
    }
    return base;
}

// A rounded tile lit from above, with a soft shadow; the lower part stays plain for the caption.
void tile(QPainter& p, const QSize& s, const QColor& colour, Look look)
{
    // The margins leave room for the shadow. A 160 by 160 picture gives a face from (6, 4) to
    // (154, 152), and the widest shadow layer ends at x 157 and y 156, still inside.
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(6, 4, -6, -8);
    p.setPen(Qt::NoPen);
    // Translucent layers pile up: alpha runs 10, 16, 22, 28 while each layer shrinks by one pixel
    // per side, so the shadow gets denser towards the tile.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor(20, 40, 70, 10 + 6 * i));
        p.drawRoundedRect(r.adjusted(-3 + i, 1 + i, 3 - i, 4 - i), 24, 24);
    }
    // Only the face sinks. The shadow stays where it is, so 2 pixels of it show below a pressed
    // tile instead of 4, which reads as less height.
    const QRectF face = look == Look::Pressed ? r.translated(0, 2) : r;
    art::verticalGradient(p, face, colour.lighter(115), colour.darker(108), 22);
    p.setPen(QPen(QColor(255, 255, 255, look == Look::Hover ? 170 : 90), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by 3 with radius 19, which is the face radius of 22 less 3, so the rim runs parallel
    // to the face's corners.
    p.drawRoundedRect(face.adjusted(3, 3, -3, -3), 19, 19);
}

// The faded white lets the grey tile show through the icon.
QColor iconColour(Look look)
{
    return look == Look::Disabled ? QColor(255, 255, 255, 170) : Qt::white;
}

// A hotspot: three arcs over a dot, in the tile's upper part.
void hotspotTile(QPainter& p, const QSize& s, Look look)
{
    tile(p, s, tileColour(kHotspotBlue, look), look);
    // Must equal the distance tile() moves the pressed face, or the icon would slide on its tile.
    const qreal shift = look == Look::Pressed ? 2 : 0;
    const QPointF origin(s.width() / 2.0, s.height() * 0.52 + shift);
    const QColor ink = iconColour(look);
    p.setBrush(ink);
    p.setPen(Qt::NoPen);
    // The dot's centre, 4 above the origin, is also the centre of the arcs below.
    p.drawEllipse(origin + QPointF(0, -4), 7, 7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 8, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= 3; ++i) {
        // Radii are 20, 36 and 52. With a pen 8 wide, that leaves gaps of 8 between the arcs.
        const qreal radius = 4 + 16.0 * i;
        const QRectF box(origin.x() - radius, origin.y() - 4 - radius, 2 * radius, 2 * radius);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: from
        // 45 over 90 degrees gives a fan centred straight up.
        p.drawArc(box, 45 * 16, 90 * 16);
    }
}

// A cable: a plug with two pins, its cable curling away below.
void cableTile(QPainter& p, const QSize& s, Look look)
{
    tile(p, s, tileColour(kCableGreen, look), look);
    const qreal shift = look == Look::Pressed ? 2 : 0;
    const qreal cx = s.width() / 2.0;
    const QColor ink = iconColour(look);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The parts overlap by 2 so that no seam shows: pins end at 34 and the body starts at 32, the
    // body ends at 62 and the collar starts at 60.
    p.drawRoundedRect(QRectF(cx - 9, 18 + shift, 6, 16), 2, 2);
    p.drawRoundedRect(QRectF(cx + 3, 18 + shift, 6, 16), 2, 2);
    p.drawRoundedRect(QRectF(cx - 20, 32 + shift, 40, 30), 8, 8);
    p.drawRect(QRectF(cx - 7, 60 + shift, 14, 8));
    QPainterPath cable;
    cable.moveTo(cx, 66 + shift);
    cable.cubicTo(cx, 84 + shift, cx + 34, 74 + shift, cx + 30, 92 + shift);
    // Without clearing the brush, drawPath would also fill the area enclosed by the open curve.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
}

// Builds the outline from four points per tooth, two on the outer radius and two on the inner one,
// then cuts out the hub.
void gear(QPainter& p, const QSize& s, const QColor& colour)
{
    const QPointF c(s.width() / 2.0, s.height() / 2.0);
    const qreal outer = s.width() * 0.46;
    const qreal inner = s.width() * 0.34;
    QPainterPath teeth;
    const int count = 8;
    for (int i = 0; i < count * 4; ++i) {
        // One step is 11.25 degrees, so 32 points close the circle. Points 0 and 1 lie at -16.875
        // and -5.625 degrees on the outer radius, points 2 and 3 at 5.625 and 16.875 on the inner
        // one.
        const qreal angle = (i - 1.5) * M_PI / (count * 2);
        const qreal radius = (i % 4 < 2) ? outer : inner;
        const QPointF point(c.x() + radius * qCos(angle), c.y() + radius * qSin(angle));
        if (i == 0)
            teeth.moveTo(point);
        else
            teeth.lineTo(point);
    }
    teeth.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, s.width() * 0.13, s.width() * 0.13);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Subtracting the hole leaves it unpainted, so whatever lies under the gear shows through.
    p.drawPath(teeth.subtracted(hole));
}

// A shadow of `layers` rounded rectangles that shrink towards the panel, each darker, under a
// white panel.
struct Shadow
{
    // Each layer moves one pixel inwards, so a count no larger than the spread keeps the layers
    // outside the panel's sides.
    int layers;
    // Alpha of the outermost layer; each further layer adds 2.
    int firstAlpha;
    qreal spread; // beyond the panel's sides and bottom, outermost layer
    qreal rise;   // above the panel's top, outermost layer
    // Added to top and bottom alike: the shadow reaches spread + drop below the panel and rise -
    // drop above it.
    qreal drop;   // how far the whole shadow sits below the panel
    // Corner radius of the shadow layers, separate from the panel's own radius.
    qreal radius;
};

// The panel goes on last and covers the middle of the shadow, leaving just the fringe.
void panelWithShadow(QPainter& p, const QRectF& r, const Shadow& shadow, qreal radius)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < shadow.layers; ++i) {
        p.setBrush(QColor(20, 40, 70, shadow.firstAlpha + 2 * i));
        p.drawRoundedRect(r.adjusted(-shadow.spread + i, -shadow.rise + i + shadow.drop, shadow.spread - i,
                                     shadow.spread - i + shadow.drop),
                          shadow.radius, shadow.radius);
    }
    art::roundedPanel(p, r, radius, Qt::white, art::kLine);
}

#define HOTSPOT(path, look) \
    registerArt(path, QSize(160, 160), [](QPainter& p, const QSize& s) { hotspotTile(p, s, look); })
#define CABLE(path, look) \
    registerArt(path, QSize(160, 160), [](QPainter& p, const QSize& s) { cableTile(p, s, look); })

const bool s_wirelessNormal = HOTSPOT("images/connector_dialog/wireless_normal.png", Look::Normal);
const bool s_wirelessHover = HOTSPOT("images/connector_dialog/wireless_hover.png", Look::Hover);
const bool s_wirelessPressed = HOTSPOT("images/connector_dialog/wireless_pressed.png", Look::Pressed);
const bool s_wirelessDisabled = HOTSPOT("images/connector_dialog/wireless_disable.png", Look::Disabled);
const bool s_wireNormal = CABLE("images/connector_dialog/wire_normal.png", Look::Normal);
const bool s_wireHover = CABLE("images/connector_dialog/wire_hover.png", Look::Hover);
const bool s_wirePressed = CABLE("images/connector_dialog/wire_pressed.png", Look::Pressed);
const bool s_wireDisabled = CABLE("images/connector_dialog/wire_disable.png", Look::Disabled);

#undef HOTSPOT
#undef CABLE

const bool s_settingNormal = registerArt("images/connector_dialog/setting_normal.png", QSize(30, 30),
                                         [](QPainter& p, const QSize& s) { gear(p, s, QColor(140, 150, 162)); });
const bool s_settingHover = registerArt("images/connector_dialog/setting_hover.png", QSize(30, 30),
                                        [](QPainter& p, const QSize& s) { gear(p, s, art::kBlue); });
const bool s_settingPressed = registerArt("images/connector_dialog/setting_pressed.png", QSize(30, 30),
                                          [](QPainter& p, const QSize& s) { gear(p, s, art::kDarkBlue); });

// The dialog's panel: white, rounded, with a soft shadow inside the picture's edge.
const bool s_background = registerArt("images/connector_dialog/bakground.png", QSize(575, 356), [](QPainter& p, const QSize& s) {
    // The bottom margin of 12 holds the shadow's reach of 8 + 2 = 10; the side margin of 10 holds
    // its spread of 8.
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(10, 8, -10, -12);
    // The braces fill Shadow by field order, so reordering its fields would silently change both
    // panels.
    panelWithShadow(p, r, {8, 4, 8, 6, 2, 24}, 18);
    QLinearGradient band(r.topLeft(), r.bottomLeft());
    band.setColorAt(0, QColor(234, 246, 255));
    // Past the last stop the gradient stays transparent, so the tint covers the top quarter alone:
    // 84 of the panel's 336 pixels.
    band.setColorAt(0.25, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    // One pixel inside the panel, so the border line stays visible.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 17, 17);
});

// The spinner's resting disc and the turning arc that lies on its track.
const bool s_progressBack = registerArt("images/connector_dialog/progrss_back.png", QSize(201, 201), [](QPainter& p, const QSize& s) {
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(4, 4, -4, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(222, 232, 242), 12));
    // The track's centre line lies 4 + 22 = 26 from the picture's edge. The turning arc uses the
    // same 26 and the same width of 12; change them together.
    p.drawEllipse(r.adjusted(22, 22, -22, -22));
});

const bool s_progressArc = registerArt("images/connector_dialog/progress_anima.png", QSize(201, 201), [](QPainter& p, const QSize& s) {
    const QRectF ring = QRectF(QPointF(0, 0), s).adjusted(26, 26, -26, -26);
    // A conical gradient runs anticlockwise from its start angle, here twelve o'clock, just as
    // drawArc does. Stop 0.75 thus falls on the arc's far end at three o'clock, where the colour
    // has faded out.
    QConicalGradient g(ring.center(), 90);
    g.setColorAt(0.0, QColor(37, 189, 252, 255));
    g.setColorAt(0.75, QColor(37, 189, 252, 0));
    g.setColorAt(1.0, QColor(37, 189, 252, 0));
    p.setBrush(Qt::NoBrush);
    // Flat caps keep the stroke from spilling past the head, where the gradient wraps round.
    p.setPen(QPen(QBrush(g), 12, Qt::SolidLine, Qt::FlatCap));
    // The head leads clockwise, the way the spinner turns; the tail fades behind it.
    p.drawArc(ring, 90 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(art::kBlue);
    // Radius 6 is half the stroke width, which gives the head a round end.
    p.drawEllipse(QPointF(ring.center().x(), ring.top()), 6, 6);
});

// The credentials panel and its two button faces, in design units.
const bool s_saveBackground = registerArt("images/save_dialog/save_background.png", QSize(842, 628), [](QPainter& p, const QSize& s) {
    // With spread 12 and drop 4 the shadow ends 16 below the panel, inside the margin of 20.
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(16, 12, -16, -20);
    panelWithShadow(p, r, {10, 3, 12, 8, 4, 44}, 36);
});

// The insets give a face of 170 by 77 in a picture of 186 by 105, with transparent space around
// it.
void saveButton(QPainter& p, const QSize& s, const QColor& top, const QColor& bottom, const QColor& border)
{
    art::pillButton(p, QRectF(QPointF(0, 0), s).adjusted(8, 14, -8, -14), top, bottom, border, 3);
}

const bool s_saveCancel = registerArt("images/save_dialog/save_cancel.png", QSize(186, 105), [](QPainter& p, const QSize& s) {
    saveButton(p, s, Qt::white, art::kPanel, art::kLine);
});

// Here the gradient is darker at the top, the reverse of the cancel face.
const bool s_saveSure = registerArt("images/save_dialog/save_sure.png", QSize(186, 105), [](QPainter& p, const QSize& s) {
    saveButton(p, s, QColor(200, 232, 252), QColor(214, 238, 253), art::kDarkBlue);
});

} // namespace
