// Editor frame pieces and the canvas's zoom and mini-map buttons.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <QPainterPath>

namespace {

// Paints the editor frame's corners and strips, its title plate, the zoom buttons and the mini-map
// eye. One corner drawing is mirrored into the four corners, and the strips put their line at the
// same distance from the edge so that it continues the corners' line. Zoom buttons are built in
// two steps that share the painter's state: roundFace draws the disc and leaves a pen behind, and
// zoomSign draws with that pen. Registration happens as the bools are initialised.
const QColor kFrameLine(255, 255, 255, 200);
const QColor kFrameShade(0, 0, 0, 40);

// A corner of the frame: a rounded bend of the edge line with a short tab of accent colour.
void frameCorner(QPainter& p, const QSize& s, bool left, bool top)
{
    // The mirroring below changes the painter's transform; the matching restore undoes it.
    p.save();
    p.translate(left ? 0 : s.width(), top ? 0 : s.height());
    // After the origin has moved to the wanted corner, a negative scale flips the axes back into
    // the picture. For the bottom right of a 40 by 15 picture, point (1.5, 1.5) lands on (38.5,
    // 13.5). Scaling without that translate would draw outside the picture.
    p.scale(left ? 1 : -1, top ? 1 : -1);
    QPainterPath bend;
    bend.moveTo(1.5, s.height());
    bend.lineTo(1.5, 8);
    bend.quadTo(1.5, 1.5, 8, 1.5);
    bend.lineTo(s.width(), 1.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kFrameShade, 4, Qt::SolidLine, Qt::RoundCap));
    // The shade goes first, one pixel wider and shifted by half a pixel. It covers 0 to 4 where
    // the line covers 0 to 3, so a thin dark edge remains on the inner side, in mirrored corners
    // too.
    p.drawPath(bend.translated(0.5, 0.5));
    p.setPen(QPen(kFrameLine, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(bend);
    p.setPen(QPen(art::kBlue, 3, Qt::SolidLine, Qt::RoundCap));
    // The accent lies on the straight part of the bend, which begins at x 8.
    p.drawLine(QPointF(12, 1.5), QPointF(26, 1.5));
    p.restore();
}

void frameStrip(QPainter& p, const QSize& s, bool top)
{
    // Half the line's width of 3, so the line sits flush with the picture's edge: y 0 to 3 at the
    // top, 6 to 9 at the bottom of a 9 pixel strip.
    const qreal y = top ? 1.5 : s.height() - 1.5;
    p.setPen(QPen(kFrameShade, 4));
    p.drawLine(QPointF(0, y + 0.5), QPointF(s.width(), y + 0.5));
    p.setPen(QPen(kFrameLine, 3));
    p.drawLine(QPointF(0, y), QPointF(s.width(), y));
}

// The flags are left and top; they choose which axes frameCorner mirrors.
const bool s_topLeft = registerArt("images/edit_area/top_left.png", QSize(40, 15),
                                   [](QPainter& p, const QSize& s) { frameCorner(p, s, true, true); });
const bool s_topRight = registerArt("images/edit_area/top_right.png", QSize(40, 15),
                                    [](QPainter& p, const QSize& s) { frameCorner(p, s, false, true); });
const bool s_bottomLeft = registerArt("images/edit_area/bottom_left.png", QSize(40, 15),
                                      [](QPainter& p, const QSize& s) { frameCorner(p, s, true, false); });
const bool s_bottomRight = registerArt("images/edit_area/bottom_right.png", QSize(40, 15),
                                       [](QPainter& p, const QSize& s) { frameCorner(p, s, false, false); });
// Strokes run the full width, so the strip can be repeated or stretched sideways without a break.
const bool s_topMid = registerArt("images/edit_area/top_mid.png", QSize(60, 9),
                                  [](QPainter& p, const QSize& s) { frameStrip(p, s, true); });
const bool s_bottomMid = registerArt("images/edit_area/bottom_mid.png", QSize(60, 9),
                                     [](QPainter& p, const QSize& s) { frameStrip(p, s, false); });
const bool s_title = registerArt("images/edit_area/widget_title.png", QSize(90, 20), [](QPainter& p, const QSize& s) {
    art::verticalGradient(p, QRectF(QPointF(0, 0), s), art::kBlue, art::kDarkBlue, 6);
});

// Zoom buttons: a round face with its sign, in three states.
enum class Face { Normal, Hover, Pressed };

// Besides drawing the disc it sets the pen for the sign that follows, so it has to run before
// zoomSign.
void roundFace(QPainter& p, const QSize& s, Face face)
{
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(2, 2, -2, -2);
    // Pressed is dark blue, hover light blue and normal white; the lower colour is a darker shade
    // in each case.
    const QColor top = face == Face::Pressed ? art::kDarkBlue : (face == Face::Hover ? QColor(92, 208, 255) : Qt::white);
    const QColor bottom = face == Face::Pressed ? art::kDarkBlue.darker(115)
                                                : (face == Face::Hover ? art::kBlue : QColor(226, 236, 246));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(face == Face::Normal ? art::kLine : art::kDarkBlue, 1.5));
    p.setBrush(g);
    p.drawEllipse(r);
    // Dark blue on the white face and white on the coloured ones, to keep the sign readable. At 50
    // pixels the pen is about 4.2 wide.
    p.setPen(QPen(face == Face::Normal ? art::kDarkBlue : Qt::white, s.width() / 12.0, Qt::SolidLine, Qt::RoundCap));
}

// Uses the painter's current pen and takes its measures from the width alone, so it expects a
// square picture. A sign other than the three names draws nothing.
void zoomSign(QPainter& p, const QSize& s, const QString& sign)
{
    const qreal c = s.width() / 2.0;
    const qreal arm = s.width() / 5.0;
    // "in" and "out" share the horizontal bar; "in" adds the vertical one to make a plus.
    if (sign == QLatin1String("in") || sign == QLatin1String("out"))
        p.drawLine(QPointF(c - arm, c), QPointF(c + arm, c));
    if (sign == QLatin1String("in"))
        p.drawLine(QPointF(c, c - arm), QPointF(c, c + arm));
    if (sign == QLatin1String("normal")) {
        // Two equal bars: back to the normal size.
        p.drawLine(QPointF(c - arm, c - arm / 2.5), QPointF(c + arm, c - arm / 2.5));
        // For 50 pixels the arm is 10 and the bars lie 4 above and 4 below the centre, which
        // leaves a gap of nearly 4 between their strokes.
        p.drawLine(QPointF(c - arm, c + arm / 2.5), QPointF(c + arm, c + arm / 2.5));
    }
}

// The name goes into the path, such as zoomIn-hover.png, while the sign selects the drawing; they
// are separate because their spellings differ.
bool registerZoomButton(const QString& name, const QString& sign)
{
    const std::pair<const char*, Face> faces[] = {{"normal", Face::Normal}, {"hover", Face::Hover}, {"pressed", Face::Pressed}};
    for (const auto& face : faces) {
        const Face kind = face.second;
        // The lambda copies the state and the sign, so it stays valid after the local array is
        // gone.
        registerArt(QStringLiteral("images/zoom_tools/%1-%2.png").arg(name, QLatin1String(face.first)), QSize(50, 50),
                    [kind, sign](QPainter& p, const QSize& s) {
                        // This order matters: the face would cover the sign, and the sign needs
                        // the pen set here.
                        roundFace(p, s, kind);
                        zoomSign(p, s, sign);
                    });
    }
    return true;
}

const bool s_zoomIn = registerZoomButton(QStringLiteral("zoomIn"), QStringLiteral("in"));
const bool s_zoomOut = registerZoomButton(QStringLiteral("zoomOut"), QStringLiteral("out"));
const bool s_zoomNormal = registerZoomButton(QStringLiteral("zoom-normal"), QStringLiteral("normal"));

// The mini-map switch: an open eye shows the map, a closed one hides it again.
void eye(QPainter& p, const QSize& s, bool open, bool hover)
{
    // A 40 by 25 picture leaves a panel of 38 by 23, whose radius of half its height gives fully
    // round ends.
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1);
    art::roundedPanel(p, r, r.height() / 2, hover ? QColor(92, 208, 255) : Qt::white, hover ? art::kDarkBlue : art::kLine);
    const QPointF c = r.center();
    const qreal w = r.width() * 0.32;
    const qreal h = r.height() * 0.32;
    QPainterPath lid;
    lid.moveTo(c.x() - w, c.y());
    // A quadratic curve rises half as far as its control point, so a control 2h above the centre
    // puts the top of the lid at h.
    lid.quadTo(c.x(), c.y() - 2 * h, c.x() + w, c.y());
    QPainterPath lower;
    lower.moveTo(c.x() - w, c.y());
    lower.quadTo(c.x(), c.y() + 2 * h, c.x() + w, c.y());
    const QColor ink = hover ? Qt::white : art::kDarkBlue;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    if (open) {
        p.drawPath(lid);
        p.drawPath(lower);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        // The pupil's radius is 0.8 of the lid's height, so it stays clear of both lids.
        p.drawEllipse(c, h * 0.8, h * 0.8);
    } else {
        p.drawPath(lower);
        // Three lashes hang from the lower lid. The outer ones start at 0.55w and end at 0.7w, so
        // they fan outwards, while the middle one, with i at 0, is vertical.
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(c.x() + i * w * 0.55, c.y() + h * 0.95),
                       QPointF(c.x() + i * w * 0.7, c.y() + h * 1.6));
    }
}

const bool s_eyeOpen = registerArt("images/zoom_tools/eye-open.png", QSize(40, 25),
                                   [](QPainter& p, const QSize& s) { eye(p, s, true, false); });
// Hover keeps the shape and inverts the contrast: white ink on a light blue panel.
const bool s_eyeOpenHover = registerArt("images/zoom_tools/eye-open-hover.png", QSize(40, 25),
                                        [](QPainter& p, const QSize& s) { eye(p, s, true, true); });
const bool s_eyeClose = registerArt("images/zoom_tools/eye-close.png", QSize(40, 25),
                                    [](QPainter& p, const QSize& s) { eye(p, s, false, false); });
const bool s_eyeCloseHover = registerArt("images/zoom_tools/eye-close-hover.png", QSize(40, 25),
                                         [](QPainter& p, const QSize& s) { eye(p, s, false, true); });

} // namespace
