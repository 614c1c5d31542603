// Pictures of the shared dialog frame, the message toast and the program-name field.
#include "ArtCommon.h"
#include "ArtRegistry.h"

namespace {

// Paints the frame, buttons, close marks, toast and name field that dialogs share. Small helpers
// draw from the picture size they are given, and each bool's initialiser registers one picture
// with a lambda that calls a helper or paints directly. Shadowed boxes and pill buttons end in the
// shared shapes of the art namespace, so a change there reaches these pictures too. The states of
// a button or close mark differ in colour and not in geometry, so they can be swapped without a
// jump.
const QColor kTitleInk(37, 37, 40);

// A white panel with a soft shadow, inset so that the shadow fits inside the picture.
void shadowedPanel(QPainter& p, const QRectF& r, qreal inset, qreal radius)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        // Shrinks from the full inset to an eighth of it: 12, 10.5 and so on down to 1.5 for an
        // inset of 12. The rectangle closes in on the panel by the same steps.
        const qreal grow = inset - i * inset / 8.0;
        // Alpha climbs from 4 to 18, and the overlapping layers add up to a shadow that is darkest
        // next to the panel.
        p.setBrush(QColor(20, 40, 70, 4 + i * 2));
        // Adding grow to the radius keeps the corners of every layer concentric with the panel's.
        p.drawRoundedRect(r.adjusted(inset - grow, inset - grow + 2, grow - inset, grow - inset + 2), radius + grow,
                          radius + grow);
    }
    art::roundedPanel(p, r.adjusted(inset, inset, -inset, -inset), radius, Qt::white, art::kLine);
}

// Fits the shared pill to the whole picture. The inset of 1 leaves room for the outer half of the
// border, which is stroked along the edge.
void pillButton(QPainter& p, const QSize& s, const QColor& top, const QColor& bottom, const QColor& border)
{
    art::pillButton(p, QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1), top, bottom, border, 1);
}

void closeCircle(QPainter& p, const QSize& s, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1));
}

// A round badge with a bar and a dot: upright for information, upside down for a warning.
void badge(QPainter& p, const QSize& s, const QColor& fill, bool exclamation)
{
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(3, 3, -3, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(r);
    p.setBrush(Qt::white);
    const qreal cx = r.center().x();
    // The sign is laid out in twelfths of the disc. A 90 pixel picture has a disc of 84, so one
    // unit is 7.
    const qreal unit = r.width() / 12.0;
    // Both shapes start at y 0 and are centred on the disc; the branches below only move them
    // down.
    const QRectF dot(cx - unit, 0, 2 * unit, 2 * unit);
    const QRectF bar(cx - unit, 0, 2 * unit, 5 * unit);
    // Either way the sign spans units 2.5 to 10.5 with a gap of one unit: bar 5, gap 1, dot 2, or
    // the same in reverse.
    if (exclamation) {
        p.drawRoundedRect(bar.translated(0, r.top() + 2.5 * unit), unit, unit);
        p.drawEllipse(dot.translated(0, r.top() + 8.5 * unit));
    } else {
        p.drawEllipse(dot.translated(0, r.top() + 2.5 * unit));
        p.drawRoundedRect(bar.translated(0, r.top() + 5.5 * unit), unit, unit);
    }
}

const bool s_background = registerArt("images/base_dialog/backround.png", QSize(389, 285), [](QPainter& p, const QSize& s) {
    shadowedPanel(p, QRectF(QPointF(0, 0), s), 12, 14);
});

// A rule that fades out over the outer fifth at each end, about 17 of its 84 pixels.
const bool s_line = registerArt("images/base_dialog/line.png", QSize(84, 2), [](QPainter& p, const QSize& s) {
    QLinearGradient g(0, 0, s.width(), 0);
    g.setColorAt(0, QColor(37, 189, 252, 0));
    g.setColorAt(0.2, art::kBlue);
    g.setColorAt(0.8, art::kBlue);
    g.setColorAt(1, QColor(37, 189, 252, 0));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
});

const bool s_buttonNormal = registerArt("images/base_dialog/button_normal.png", QSize(92, 35), [](QPainter& p, const QSize& s) {
    pillButton(p, s, Qt::white, art::kPanel, art::kLine);
});

const bool s_buttonHover = registerArt("images/base_dialog/button_hover.png", QSize(92, 35), [](QPainter& p, const QSize& s) {
    pillButton(p, s, QColor(236, 248, 255), QColor(220, 241, 254), art::kBlue);
});

// The pressed face is darker at the top, opposite to the normal one, which makes it look sunk.
const bool s_buttonPressed = registerArt("images/base_dialog/button_pressed.png", QSize(92, 35), [](QPainter& p, const QSize& s) {
    pillButton(p, s, QColor(200, 232, 252), QColor(214, 238, 253), art::kDarkBlue);
});

// The cross is a picture of its own; the round hover and pressed faces hold just a disc.
const bool s_closeIcon = registerArt("images/connector_dialog/close_icon.png", QSize(12, 12), [](QPainter& p, const QSize& s) {
    p.setPen(QPen(kTitleInk, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 2), QPointF(s.width() - 2, s.height() - 2));
    p.drawLine(QPointF(s.width() - 2, 2), QPointF(2, s.height() - 2));
});

const bool s_closeHover = registerArt("images/connector_dialog/close_hover.png", QSize(28, 28), [](QPainter& p, const QSize& s) {
    closeCircle(p, s, QColor(228, 232, 238));
});

const bool s_closePressed = registerArt("images/connector_dialog/close_pressed.png", QSize(28, 28), [](QPainter& p, const QSize& s) {
    closeCircle(p, s, QColor(204, 211, 220));
});

// Fully transparent: the idle face of picture buttons.
const bool s_none = registerArt("images/none.png", QSize(8, 8), [](QPainter&, const QSize&) {});

// A smaller inset than the dialog's 12 gives the toast a tighter shadow, with layers growing from
// 0.5 to 4.
const bool s_toastBox = registerArt("images/messagedialog/mymessage_background_white.png", QSize(360, 80),
                                    [](QPainter& p, const QSize& s) {
    shadowedPanel(p, QRectF(QPointF(0, 0), s), 4, 10);
});

// Despite the file name this is the blue information badge, with the dot on top.
const bool s_toastInformation = registerArt("images/messagedialog/mymessage_failed.png", QSize(90, 90), [](QPainter& p, const QSize& s) {
    badge(p, s, art::kBlue, false);
});

// The orange warning badge; true puts the bar above the dot.
const bool s_toastWarning = registerArt("images/messagedialog/mymessage_err.png", QSize(90, 90), [](QPainter& p, const QSize& s) {
    badge(p, s, QColor(247, 140, 48), true);
});

// The program-name field at its size in the name dialog (DownloadDialog::FieldSize).
const bool s_nameField = registerArt("images/save_dialog/save_edit.png", QSize(320, 34), [](QPainter& p, const QSize& s) {
    // The pen is 1.5 wide and reaches 0.75 outside the rectangle, so an inset of 1 keeps the
    // border unclipped.
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1);
    p.setPen(QPen(art::kBlue, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 8, 8);
});

} // namespace
