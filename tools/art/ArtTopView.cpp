// Pictures of the top bar: its background band, logo, round buttons and tool-bar icons.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <QFont>
#include <QtMath>

#include <algorithm>

namespace {

// The band is seen down to 118/169 of its height; the document tabs cover the rest.
const QColor kBandTop(34, 156, 232);
const QColor kBandBottom(16, 96, 178);
const QColor kAmber(245, 160, 40);
const QColor kLinkGreen(70, 186, 110);

// Paints the band that the background, control and logo pictures share. Its colours depend on the
// height alone, and all three are 169 high, so they join without a visible step when placed side
// by side.
void band(QPainter& p, const QSize& s)
{
    const QRectF r(QPointF(0, 0), s);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kBandTop);
    // 0.7 of 169 is about 118, so the main gradient is complete where the visible part ends, and
    // the darker tail lies below it.
    g.setColorAt(0.7, kBandBottom);
    g.setColorAt(1, kBandBottom.darker(115));
    p.fillRect(r, g);
    // A faint highlight along the top edge.
    p.fillRect(QRectF(0, 0, s.width(), 2), QColor(255, 255, 255, 60));
}

const bool s_background = registerArt("images/topview/background.png", QSize(64, 169), [](QPainter& p, const QSize& s) {
    band(p, s);
});

// The panel spans y 8 to 114 and so stays within the visible 118 rows of the band.
const bool s_ctrl = registerArt("images/topview/bg_ctrl.png", QSize(501, 169), [](QPainter& p, const QSize& s) {
    band(p, s);
    // A soft panel behind the robot, switch and link controls.
    const QRectF panel(14, 8, s.width() - 28, 106);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawRoundedRect(panel, 16, 16);
    // A thin light line down the left edge, separating this part from what stands beside it.
    p.fillRect(QRectF(0, 14, 1.5, 94), QColor(255, 255, 255, 70));
});

const bool s_logo = registerArt("images/topview/bg_logo.png", QSize(267, 169), [](QPainter& p, const QSize& s) {
    band(p, s);
    // The application's mark: two stacked blocks on a white tile.
    const QRectF tile(22, 30, 58, 58);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(tile.translated(0, 2), 14, 14);
    p.setBrush(Qt::white);
    p.drawRoundedRect(tile, 14, 14);
    p.setBrush(kBandTop);
    p.drawRoundedRect(QRectF(tile.left() + 12, tile.top() + 14, 34, 12), 3, 3);
    p.setBrush(kAmber);
    p.drawRoundedRect(QRectF(tile.left() + 12, tile.top() + 31, 34, 12), 3, 3);
    p.setBrush(Qt::white);
    // Drawn after both blocks so that it overlaps each by a pixel: it spans y 55 to 62, while the
    // upper block ends at 56 and the lower one starts at 61.
    p.drawRoundedRect(QRectF(tile.left() + 18, tile.top() + 25, 8, 7), 2, 2);

    QFont title(QStringLiteral("DejaVu Sans"));
    // Pixel sizes keep the lettering independent of the screen's resolution, so it fits its fixed
    // boxes in the picture.
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(92, 26, 170, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorin"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(17);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(subtitle);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QRectF(94, 62, 170, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SCRATCH"));
});

// --- round buttons of the control strip ---

enum class Light { Normal, Hover, Pressed };

// A translucent white disc, brighter on hover and sunk when pressed.
QRectF disc(QPainter& p, const QSize& s, Light light, const QColor& tint)
{
    // A 100 by 100 picture gets a disc of 90, a 107 by 97 one a disc of 87. The margin of 5 at the
    // short side holds the shadow, which falls at most 3 lower.
    const qreal d = std::min(s.width(), s.height()) - 10.0;
    QRectF c((s.width() - d) / 2, (s.height() - d) / 2, d, d);
    if (light == Light::Pressed)
        c.translate(0, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 20, 45));
    // Pressed brings the shadow closer, 1 instead of 3 below the disc, as if the button had moved
    // towards the surface.
    p.drawEllipse(c.translated(0, light == Light::Pressed ? 1 : 3));
    QColor top = tint;
    QColor bottom = tint.darker(125);
    if (light == Light::Hover) {
        // lighter() and darker() keep the alpha, so a translucent tint stays translucent. White
        // cannot get lighter at the top; with the neutral tint, hover shows in the bottom colour,
        // about 204 raised to 245, and in the stronger ring.
        top = top.lighter(125);
        bottom = bottom.lighter(120);
    } else if (light == Light::Pressed) {
        top = top.darker(115);
        bottom = bottom.darker(115);
    }
    QLinearGradient g(c.topLeft(), c.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.drawEllipse(c);
    p.setPen(QPen(QColor(255, 255, 255, light == Light::Hover ? 220 : 150), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c.adjusted(3, 3, -3, -3));
    return c;
}

QPen glyphPen(qreal width)
{
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws a filled triangle with its point at tip. The angle follows the painter's axes, y
// downwards, so 0 points right and 90 points down. It leaves the painter with a white brush and no
// pen, which callers must replace before drawing lines again.
void arrowHead(QPainter& p, const QPointF& tip, qreal angleDegrees, qreal size)
{
    const qreal a = qDegreesToRadians(angleDegrees);
    const QPointF back(tip.x() - size * std::cos(a), tip.y() - size * std::sin(a));
    // The direction turned by a right angle, 0.6 of the size to each side. With angle 90, size 10
    // and the tip at (0, 0), the back corners are (-6, -10) and (6, -10).
    const QPointF side(-std::sin(a) * size * 0.6, std::cos(a) * size * 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(art::polyline({tip, back + side, back - side}, true));
}

// Two arcs chasing each other: switch to another robot.
void switchGlyph(QPainter& p, const QRectF& c)
{
    const QRectF ring = c.adjusted(c.width() * 0.27, c.height() * 0.27, -c.width() * 0.27, -c.height() * 0.27);
    const qreal w = c.width() * 0.07;
    p.setPen(glyphPen(w));
    p.setBrush(Qt::NoBrush);
    // The arcs cover 20 to 160 and 200 to 340 degrees, which leaves two gaps of 40 degrees for the
    // heads.
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    const qreal r = ring.width() / 2;
    const QPointF centre = ring.center();
    // Finds the point on the ring at an angle counted as drawArc() does, counter-clockwise from
    // the right; hence the minus before the sine, as y grows downwards.
    auto at = [&](qreal degrees) {
        const qreal a = qDegreesToRadians(degrees);
        return QPointF(centre.x() + r * std::cos(a), centre.y() - r * std::sin(a));
    };
    // Each arc ends in a head pointing along its counter-clockwise run.
    auto along = [](qreal degrees) {
        const qreal a = qDegreesToRadians(degrees);
        // The tangent of the ring in the painter's axes, as arrowHead() expects it. At 90 degrees,
        // the top of the ring, it gives atan2(0, -1) = 180, which points left and so
        // counter-clockwise.
        return qRadiansToDegrees(std::atan2(-std::cos(a), -std::sin(a)));
    };
    // The tips lie 6 degrees beyond the arc ends at 160 and 340, so each head takes over from its
    // line.
    arrowHead(p, at(166), along(166), w * 2.6);
    arrowHead(p, at(346), along(346), w * 2.6);
}

// Two chain links; broken apart with a gap when not linked.
void chainGlyph(QPainter& p, const QRectF& c, bool linked)
{
    const qreal w = c.width() * 0.07;
    const qreal lw = c.width() * 0.30;
    const qreal lh = c.height() * 0.17;
    p.save();
    p.translate(c.center());
    // Turns the chain so that it runs from the lower left to the upper right; the links below are
    // laid out along the x axis.
    p.rotate(-45);
    p.setPen(glyphPen(w));
    p.setBrush(Qt::NoBrush);
    // Moves each link outwards. On a disc of 90 a link is 27 long and linked ones overlap by 16.2;
    // the gap of 8.1 on each side takes up exactly that, so the broken links end at the centre.
    const qreal gap = linked ? 0 : c.width() * 0.09;
    p.drawRoundedRect(QRectF(-lw + lw * 0.3 - gap, -lh / 2, lw, lh), lh / 2, lh / 2);
    p.drawRoundedRect(QRectF(-lw * 0.3 + gap, -lh / 2, lw, lh), lh / 2, lh / 2);
    // The sparks are placed in the coordinates of the disc, so the turn has to be undone first.
    p.restore();
    if (!linked) {
        // Sparks of the break.
        p.setPen(glyphPen(w * 0.6));
        const QPointF m = c.center();
        const qreal u = c.width() * 0.05;
        // The sparks lie on the other diagonal, upper left and lower right, at right angles to the
        // chain.
        p.drawLine(QPointF(m.x() - 3.4 * u, m.y() - 3.4 * u), QPointF(m.x() - 2.2 * u, m.y() - 2.2 * u));
        p.drawLine(QPointF(m.x() + 3.4 * u, m.y() + 3.4 * u), QPointF(m.x() + 2.2 * u, m.y() + 2.2 * u));
    }
}

// An arrow down into a tray.
void downloadGlyph(QPainter& p, const QRectF& c)
{
    const qreal u = c.width() / 12.0;
    const QPointF m = c.center();
    p.setPen(glyphPen(u * 0.9));
    p.setBrush(Qt::NoBrush);
    // The shaft stops at 0.8 units, inside the head, which reaches from 0 to its tip at 1.9. No
    // round line end can stick out below the tip.
    p.drawLine(QPointF(m.x(), m.y() - 3 * u), QPointF(m.x(), m.y() + 0.8 * u));
    arrowHead(p, QPointF(m.x(), m.y() + 1.9 * u), 90, 1.9 * u);
    // arrowHead() has removed the pen and set a white brush. Without these two lines the tray
    // would be filled and have no outline.
    p.setPen(glyphPen(u * 0.9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(art::polyline({{m.x() - 3 * u, m.y() + 0.8 * u}, {m.x() - 3 * u, m.y() + 2.8 * u},
                              {m.x() + 3 * u, m.y() + 2.8 * u}, {m.x() + 3 * u, m.y() + 0.8 * u}},
                             false));
}

struct LightName
{
    Light light;
    const char* suffix;
};
const LightName kLights[] = {{Light::Normal, "normal"}, {Light::Hover, "hover"}, {Light::Pressed, "pressed"}};

// Registers each button in the three light states. In every drawing disc() runs as an argument of
// the glyph function, so the disc is painted first and the glyph goes on top, inside the rectangle
// it returned.
bool registerButtons()
{
    const QColor neutral(255, 255, 255, 60);
    for (const LightName& l : kLights) {
        const Light light = l.light;
        const QString suffix = QLatin1String(l.suffix);
        registerArt(QStringLiteral("images/topview/switch_%1.png").arg(suffix), QSize(100, 100),
                    [light, neutral](QPainter& p, const QSize& s) { switchGlyph(p, disc(p, s, light, neutral)); });
        registerArt(QStringLiteral("images/topview/link_%1.png").arg(suffix), QSize(100, 100),
                    [light](QPainter& p, const QSize& s) { chainGlyph(p, disc(p, s, light, kLinkGreen), true); });
        registerArt(QStringLiteral("images/topview/unlink_%1.png").arg(suffix), QSize(100, 100),
                    [light, neutral](QPainter& p, const QSize& s) { chainGlyph(p, disc(p, s, light, neutral), false); });
        registerArt(QStringLiteral("images/topview/download_%1.png").arg(suffix), QSize(107, 97),
                    [light](QPainter& p, const QSize& s) { downloadGlyph(p, disc(p, s, light, kAmber)); });
    }
    return true;
}
const bool s_buttons = registerButtons();

// --- tool-bar icons, white on the band ---

const int kIcon = 64;

// The tool-bar glyphs draw on a 64-unit grid and rely on icon() for a white pen and an empty
// brush. One that changes the brush or the pen does so for its own shapes.
void newGlyph(QPainter& p)
{
    p.drawPath(art::polyline({{16, 8}, {38, 8}, {50, 20}, {50, 56}, {16, 56}}, true));
    p.drawLine(QPointF(38, 8), QPointF(38, 20));
    p.drawLine(QPointF(38, 20), QPointF(50, 20));
    p.drawLine(QPointF(33, 29), QPointF(33, 47));
    p.drawLine(QPointF(24, 38), QPointF(42, 38));
}

void openGlyph(QPainter& p)
{
    // The back of the folder stays open at (50, 28), where it meets the top edge of the front
    // flap.
    p.drawPath(art::polyline({{8, 50}, {8, 14}, {24, 14}, {29, 20}, {50, 20}, {50, 28}}, false));
    p.drawPath(art::polyline({{8, 50}, {16, 28}, {58, 28}, {50, 50}}, true));
}

void floppy(QPainter& p)
{
    p.drawPath(art::polyline({{10, 10}, {46, 10}, {54, 18}, {54, 54}, {10, 54}}, true));
    p.drawRect(QRectF(20, 10, 22, 13));
    p.drawRect(QRectF(18, 34, 28, 20));
}

void saveGlyph(QPainter& p)
{
    floppy(p);
}

void saveAsGlyph(QPainter& p)
{
    p.save();
    p.translate(-4, -2);
    // The scale also thins the pen, from 4.5 to about 4. The disk then ends near (43.5, 45.5) and
    // leaves room for the pencil at the lower right.
    p.scale(0.88, 0.88);
    floppy(p);
    p.restore();
    // A pencil over the corner.
    p.save();
    p.translate(48, 48);
    p.rotate(-45);
    // Fills with the pen's colour, alpha included, so the solid parts match the lines.
    p.setBrush(p.pen().color());
    p.drawRect(QRectF(-3, -16, 6, 22));
    // The point of the pencil: after the turn it lies near (56.5, 56.5), and the blunt end near
    // (36.7, 36.7), on the disk.
    p.drawPath(art::polyline({{-3, 6}, {3, 6}, {0, 12}}, true));
    p.restore();
}

void curvedArrow(QPainter& p, bool redo)
{
    p.save();
    if (redo) {
        // Mirrors the undo arrow for redo: x becomes 64 - x, so the tip moves from 8 to 56. The
        // move has to come before the flip, otherwise the arrow would land left of the picture.
        p.translate(kIcon, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(22, 22);
    path.lineTo(38, 22);
    path.cubicTo(60, 22, 60, 52, 38, 52);
    path.lineTo(22, 52);
    // The hook is an open path, and a brush would fill its bow; only the head below is solid.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // Taken from the pen so that the head of a disabled icon is as faint as its line.
    p.setBrush(p.pen().color());
    p.drawPath(art::polyline({{8, 22}, {24, 11}, {24, 33}}, true));
    p.restore();
}

void languageGlyph(QPainter& p)
{
    const QRectF globe(10, 10, 44, 44);
    p.drawEllipse(globe);
    p.drawEllipse(QRectF(22, 10, 20, 44));
    p.drawLine(QPointF(32, 10), QPointF(32, 54));
    p.drawLine(QPointF(11, 32), QPointF(53, 32));
    // The globe is about 38 wide at this height, from x 13 to 51, so the line stops 2 short of the
    // rim on both sides and its round ends do not poke out.
    p.drawLine(QPointF(15, 21), QPointF(49, 21));
    p.drawLine(QPointF(15, 43), QPointF(49, 43));
}

void helpGlyph(QPainter& p)
{
    p.drawEllipse(QRectF(8, 8, 48, 48));
    QPainterPath hook;
    hook.moveTo(24, 25);
    hook.cubicTo(24, 14, 41, 14, 41, 25);
    hook.cubicTo(41, 32, 32, 32, 32, 40);
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    // The dot is plain white and does not follow the icon's alpha; the picture is registered at
    // full strength only.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 47), 3.5, 3.5);
}

// Wraps a glyph into a registered picture. The glyph is a plain function pointer, so a lambda
// passed here must not capture anything; the alpha sets how strong the white appears.
void icon(const char* path, void (*glyph)(QPainter&), int alpha)
{
    registerArt(QLatin1String(path), QSize(kIcon, kIcon), [glyph, alpha](QPainter& p, const QSize& s) {
        // Lets the glyphs keep their 64-unit coordinates whatever size the picture is drawn at.
        p.scale(s.width() / double(kIcon), s.height() / double(kIcon));
        p.setPen(QPen(QColor(255, 255, 255, alpha), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    });
}

bool registerIcons()
{
    const int on = 255;
    // Disabled icons are the same glyphs in a fainter white, 110 of 255, so a change to a glyph
    // reaches both pictures.
    const int off = 110;
    icon("images/topview/new.png", newGlyph, on);
    icon("images/topview/open.png", openGlyph, on);
    icon("images/topview/save.png", saveGlyph, on);
    icon("images/topview/save-disable.png", saveGlyph, off);
    icon("images/topview/save_as.png", saveAsGlyph, on);
    // The lambda fixes the direction, because icon() takes functions of the painter alone.
    icon("images/topview/undo.png", [](QPainter& p) { curvedArrow(p, false); }, on);
    icon("images/topview/undo-disable.png", [](QPainter& p) { curvedArrow(p, false); }, off);
    icon("images/topview/redo.png", [](QPainter& p) { curvedArrow(p, true); }, on);
    icon("images/topview/redo-disable.png", [](QPainter& p) { curvedArrow(p, true); }, off);
    icon("images/topview/language.png", languageGlyph, on);
    icon("images/topview/help.png", helpGlyph, on);
    return true;
}
const bool s_icons = registerIcons();

// --- tool-bar separator and button states ---

const bool s_separator = registerArt("images/topview/item_separator.png", QSize(2, 40), [](QPainter& p, const QSize& s) {
    // The line fades out towards both ends and is strongest halfway down.
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(255, 255, 255, 0));
    g.setColorAt(0.5, QColor(255, 255, 255, 150));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
});

const bool s_itemHover = registerArt("images/topview/menu_item_hover.png", QSize(48, 56), [](QPainter& p, const QSize& s) {
    art::roundedPanel(p, QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1), 8, QColor(255, 255, 255, 45),
                      QColor(255, 255, 255, 90));
});

// Pressed lays a dark veil over the band where hover lays a light one, so the two states stay
// distinct.
const bool s_itemPressed = registerArt("images/topview/menu_item_pressed.png", QSize(48, 56), [](QPainter& p, const QSize& s) {
    art::roundedPanel(p, QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1), 8, QColor(0, 30, 80, 70),
                      QColor(255, 255, 255, 70));
});

// The arrow of the buttons that carry a menu: a white triangle pointing down that fills its
// picture, drawn at the size it is shown.
const bool s_menuArrow = registerArt("images/topview/menu_arrow.png", QSize(7, 4), [](QPainter& p, const QSize& s) {
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(s.width(), 0);
    arrow.lineTo(s.width() / 2.0, s.height());
    arrow.closeSubpath();
    // Without a pen nothing spills over the edges; in a picture of 7 by 4 an outline would blur
    // the shape.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
});

} // namespace
