// Pictures of the robot selection dialog and its family chooser.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <algorithm>

namespace {

const QColor kGrey(120, 128, 140);

QRectF whole(const QSize& s)
{
    return QRectF(QPointF(0, 0), s);
}

// A white card with a soft shadow that fits inside the picture.
void card(QPainter& p, const QRectF& r, qreal shadow, qreal radius)
{
    p.setPen(Qt::NoPen);
    // Ten translucent layers, from the largest and faintest to the smallest and strongest, add up
    // to a shadow that darkens towards the card. With shadow 14, grow falls from 14 to 1.4, so the
    // inset goes from 0 to 12.6 while the alpha rises from 3 to 12.
    for (int i = 0; i < 10; ++i) {
        const qreal grow = shadow * (10 - i) / 10.0;
        p.setBrush(QColor(20, 40, 70, 3 + i));
        // The corner radius grows with the layer, which keeps its corners concentric with those of
        // the card. The shift of 3 makes the shadow fall below the card.
        p.drawRoundedRect(r.adjusted(shadow - grow, shadow - grow + 3, grow - shadow, grow - shadow + 3), radius + grow,
                          radius + grow);
    }
    // Drawn last to cover the middle of the shadow; the inset by the full shadow width leaves the
    // soft edge visible around it.
    art::roundedPanel(p, r.adjusted(shadow, shadow, -shadow, -shadow), radius, Qt::white, art::kLine);
}

const bool s_background = registerArt("images/robotSelect/background.png", QSize(1150, 700), [](QPainter& p, const QSize& s) {
    const QRectF r = whole(s);
    card(p, r, 14, 26);
    // A pale band behind the title row.
    p.save();
    QPainterPath clip;
    // One pixel further in than the card, which is inset 14 with radius 26, so the band follows
    // the rounded corners without painting over the outline.
    clip.addRoundedRect(r.adjusted(15, 15, -15, -15), 25, 25);
    p.setClipPath(clip);
    QLinearGradient g(0, 15, 0, 110);
    g.setColorAt(0, QColor(226, 242, 253));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    // The band ends at y 110, exactly where the gradient reaches alpha 0, so it shows no lower
    // edge.
    p.fillRect(QRectF(15, 15, s.width() - 30, 95), g);
    p.restore();
});

void cross(QPainter& p, const QSize& s, const QColor& colour)
{
    // For a 40-pixel picture m is 12.8 and the strokes run from 12.8 to 27.2, 4 wide.
    const qreal m = std::min(s.width(), s.height()) * 0.32;
    p.setPen(QPen(colour, s.width() / 10.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(m, m), QPointF(s.width() - m, s.height() - m));
    p.drawLine(QPointF(s.width() - m, m), QPointF(m, s.height() - m));
}

void circle(QPainter& p, const QSize& s, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(whole(s).adjusted(1, 1, -1, -1));
}

const bool s_close = registerArt("images/robotSelect/close.png", QSize(40, 40), [](QPainter& p, const QSize& s) {
    cross(p, s, kGrey);
});
// Only the disc: the cross is drawn in close.png alone, not in the hover and pressed pictures.
const bool s_closeHover = registerArt("images/robotSelect/close_hover.png", QSize(40, 40), [](QPainter& p, const QSize& s) {
    circle(p, s, QColor(232, 236, 242));
});
const bool s_closePressed = registerArt("images/robotSelect/close_pressed.png", QSize(40, 40), [](QPainter& p, const QSize& s) {
    circle(p, s, QColor(206, 213, 222));
});

// Draws a chevron that points right at rotation 0, down at 90 and left at 180. It moves and turns
// the painter without restoring it, so anything drawn afterwards would land in the turned
// coordinates.
void chevron(QPainter& p, const QSize& s, qreal rotation, const QColor& colour)
{
    p.translate(s.width() / 2.0, s.height() / 2.0);
    p.rotate(rotation);
    // An eighth of the shorter side: 5 for a 40-pixel picture, which makes the chevron 10 wide and
    // 20 high.
    const qreal u = std::min(s.width(), s.height()) / 8.0;
    p.setPen(QPen(colour, u * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(art::polyline({{-u, -2 * u}, {u, 0}, {-u, 2 * u}}, false));
}

const bool s_arrowRight = registerArt("images/robotSelect/arrow_right.png", QSize(40, 40), [](QPainter& p, const QSize& s) {
    chevron(p, s, 0, kGrey);
});
const bool s_arrowLeft = registerArt("images/robotSelect/arrow_left.png", QSize(40, 40), [](QPainter& p, const QSize& s) {
    chevron(p, s, 180, kGrey);
});
const bool s_arrowHover = registerArt("images/robotSelect/arrow_hover.png", QSize(40, 40), [](QPainter& p, const QSize& s) {
    circle(p, s, QColor(226, 242, 253));
});
const bool s_arrowPressed = registerArt("images/robotSelect/arrow_pressed.png", QSize(40, 40), [](QPainter& p, const QSize& s) {
    circle(p, s, QColor(190, 226, 250));
});

// Item frames, drawn for a 25-pixel border slice.
const bool s_itemHover = registerArt("images/robotSelect/Item_hover.png", QSize(80, 80), [](QPainter& p, const QSize& s) {
    // Inset 2 plus radius 18 ends the corner curve at 20, inside the 25-pixel slice, so the
    // stretched parts are straight.
    art::roundedPanel(p, whole(s).adjusted(2, 2, -2, -2), 18, QColor(37, 189, 252, 22), QColor(37, 189, 252, 120));
});
const bool s_itemPressed = registerArt("images/robotSelect/Item_pressed.png", QSize(80, 80), [](QPainter& p, const QSize& s) {
    // The 4-wide pen is centred on this edge, so an inset of 3 keeps its outer half inside the
    // picture with a pixel to spare.
    const QRectF r = whole(s).adjusted(3, 3, -3, -3);
    p.setPen(QPen(art::kBlue, 4));
    p.setBrush(QColor(37, 189, 252, 40));
    p.drawRoundedRect(r, 18, 18);
});

// --- family chooser ---

const bool s_familyLine = registerArt("images/robotSelect/family_line.png", QSize(2, 40), [](QPainter& p, const QSize& s) {
    p.fillRect(whole(s), QColor(180, 188, 198));
});
const bool s_familyArrow = registerArt("images/robotSelect/family_arrow.png", QSize(24, 24), [](QPainter& p, const QSize& s) {
    chevron(p, s, 90, kGrey);
});
const bool s_familyBackground = registerArt("images/robotSelect/family_bg.png", QSize(170, 172), [](QPainter& p, const QSize& s) {
    card(p, whole(s), 6, 12);
});
const bool s_confirmNormal = registerArt("images/robotSelect/confirm_normal.png", QSize(110, 30), [](QPainter& p, const QSize& s) {
    art::roundedPanel(p, whole(s), 8, QColor(226, 242, 253), QColor());
});
const bool s_confirmPressed = registerArt("images/robotSelect/confirm_pressed.png", QSize(110, 30), [](QPainter& p, const QSize& s) {
    art::roundedPanel(p, whole(s), 8, QColor(150, 214, 248), QColor());
});

} // namespace
