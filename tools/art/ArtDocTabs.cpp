// Pictures of the document tabs: the tab faces, their close button and the tab bar's scroll arrows.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <utility>

namespace {

// Paints the faces, close buttons and scroll arrows of the document tabs. The two tab faces are
// registered one by one, while the close buttons and arrows come from loops over kLights, which
// ties a state's name in the file path to the state that picks its colours. The loops sit in
// functions returning bool so that initialising a constant runs them during static initialisation.
// Each lambda keeps its own copy of the state and paints from it when called.
enum class Light { Normal, Hover, Pressed };

// A tab with rounded upper corners, open at the bottom where it meets the editor frame.
void tabFace(QPainter& p, const QSize& s, const QColor& top, const QColor& bottom, const QColor& border)
{
    // The bottom is not inset, so the face runs right down to the picture's lower edge.
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, 0);
    const qreal radius = 8;
    QPainterPath path;
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + radius);
    // The control point is the square corner itself, which bends the edge smoothly over 8 pixels.
    path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    path.lineTo(r.bottomRight());
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    // The path is left open. Filling closes it implicitly, but the stroke does not, so no border
    // is drawn along the bottom. Calling closeSubpath would add that line.
    p.drawPath(path);
}

const bool s_selected = registerArt("images/edit_area/tab_selected.png", QSize(125, 30), [](QPainter& p, const QSize& s) {
    tabFace(p, s, QColor(255, 255, 255, 235), QColor(232, 242, 250, 235), QColor(255, 255, 255, 200));
    // A blue line along the top marks the current tab.
    p.setPen(QPen(art::kBlue, 3, Qt::SolidLine, Qt::RoundCap));
    // With a pen 3 wide centred on 2.5, the line covers y 1 to 4, starting at the tab's top edge.
    p.drawLine(QPointF(10, 2.5), QPointF(s.width() - 10, 2.5));
});

const bool s_unselected = registerArt("images/edit_area/tab_unselected.png", QSize(125, 30), [](QPainter& p, const QSize& s) {
    tabFace(p, s, QColor(255, 255, 255, 110), QColor(255, 255, 255, 70), QColor(255, 255, 255, 120));
});

QColor lightColor(Light light, const QColor& normal)
{
    switch (light) {
    case Light::Hover: return normal.lighter(125);
    case Light::Pressed: return normal.darker(130);
    case Light::Normal: break;
    }
    return normal;
}

// A round button with a white cross.
void closeButton(QPainter& p, const QSize& s, Light light)
{
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    // Normal is a neutral grey; the other two states are shades of red, brighter on hover and
    // darker when pressed.
    p.setBrush(light == Light::Normal ? QColor(120, 132, 148) : lightColor(light, QColor(226, 82, 72)));
    p.drawEllipse(r);
    // The face is 14 wide in a 16 pixel picture, so each arm reaches about 3 pixels from the
    // centre.
    const qreal arm = r.width() * 0.22;
    const QPointF c = r.center();
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    p.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
}

// The names become part of the file paths, so renaming one changes the path its picture is
// registered under.
const std::pair<const char*, Light> kLights[] = {{"normal", Light::Normal}, {"hover", Light::Hover}, {"pressed", Light::Pressed}};

bool registerCloseButtons()
{
    for (const auto& light : kLights) {
        // A local copy that the lambda captures by value, so painting does not depend on the loop
        // variable.
        const Light kind = light.second;
        // The normal state has no suffix: delete_btn.png, but delete_btn_hover.png and
        // delete_btn_pressed.png.
        const QString suffix = kind == Light::Normal ? QString() : QLatin1Char('_') + QLatin1String(light.first);
        registerArt(QStringLiteral("images/edit_area/delete_btn%1.png").arg(suffix), QSize(16, 16),
                    [kind](QPainter& p, const QSize& s) { closeButton(p, s, kind); });
    }
    // The value carries no result; it exists to initialise the constant below.
    return true;
}

const bool s_closeButtons = registerCloseButtons();

// A rounded square with a chevron pointing left or right.
void arrowButton(QPainter& p, const QSize& s, Light light, bool right)
{
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(1, 3, -1, -3);
    art::roundedPanel(p, r, 4, lightColor(light, QColor(255, 255, 255, 150)), QColor(255, 255, 255, 200));
    const QPointF c = r.center();
    const qreal w = r.width() * 0.18;
    const qreal h = r.height() * 0.22;
    // Mirrors the chevron: its tip lies at +w from the centre for right and at -w for left, while
    // the two tails take the other side.
    const qreal dir = right ? 1 : -1;
    p.setPen(QPen(light == Light::Pressed ? art::kDarkBlue : art::kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(art::polyline({c + QPointF(-dir * w, -h), c + QPointF(dir * w, 0), c + QPointF(-dir * w, h)}, false));
}

// Two directions times three states register six pictures, from arrow_right_normal.png to
// arrow_left_pressed.png.
bool registerArrows()
{
    for (const bool right : {true, false}) {
        for (const auto& light : kLights) {
            const Light kind = light.second;
            registerArt(QStringLiteral("images/edit_area/arrow_%1_%2.png")
                            .arg(QLatin1String(right ? "right" : "left"), QLatin1String(light.first)),
                        QSize(18, 30), [kind, right](QPainter& p, const QSize& s) { arrowButton(p, s, kind, right); });
        }
    }
    return true;
}

const bool s_arrows = registerArrows();

} // namespace
