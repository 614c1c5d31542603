// Pictures of the robot models: one figure per series in the series colour, the model number in
// a badge. Drawn on a 200-unit grid.
#include "ArtCommon.h"
#include "ArtRegistry.h"

#include <QFont>

namespace {

// The values index kLooks, so both must keep the same order.
enum class Series { Tarsel, Vona, Ferrow, Brannic, Orvo };

struct SeriesLook
{
    // Becomes the first part of the picture's file name, so changing it changes the resource path.
    const char* name;
    QColor colour;
};

// One entry per Series value, in the order of the enum; a series without its entry here would read
// past the end.
const SeriesLook kLooks[] = {
    {"Tarsel", QColor(38, 142, 232)},
    {"Vona", QColor(142, 92, 214)},
    {"Ferrow", QColor(240, 136, 36)},
    {"Brannic", QColor(52, 168, 96)},
    {"Orvo", QColor(226, 68, 84)},
};

const QColor kMetal(70, 78, 92);
const QColor kEyeWhite(250, 252, 255);

// The index is the number in the badge and in the file name, and it also picks the shade and the
// small variations of the figure.
struct Model
{
    Series series;
    int index;
};

// The models that have a picture.
const Model kModels[] = {
    {Series::Tarsel, 0}, {Series::Tarsel, 1}, {Series::Tarsel, 2}, {Series::Tarsel, 3},  {Series::Tarsel, 4},
    {Series::Tarsel, 5}, {Series::Tarsel, 6}, {Series::Tarsel, 7}, {Series::Tarsel, 8},  {Series::Tarsel, 9},
    {Series::Vona, 1},   {Series::Vona, 3},   {Series::Vona, 4},   {Series::Vona, 5},    {Series::Vona, 6},
    {Series::Vona, 7},   {Series::Vona, 8},
    {Series::Ferrow, 1}, {Series::Ferrow, 2}, {Series::Ferrow, 3}, {Series::Ferrow, 4},  {Series::Ferrow, 5},
    {Series::Ferrow, 6},
    {Series::Brannic, 0}, {Series::Brannic, 1}, {Series::Brannic, 2}, {Series::Brannic, 3}, {Series::Brannic, 4},
    {Series::Brannic, 5}, {Series::Brannic, 6},
    {Series::Orvo, 1},   {Series::Orvo, 2},
};

// Models of one series differ in shade as well as in number.
QColor shade(const QColor& base, int index)
{
    // Percentages of the base brightness, where values below 100 are turned into a darker()
    // factor: index 1 gives lighter(112), index 2 has step 90 and gives darker(110). The ten steps
    // all differ, so shades repeat only from index 10 on. The index must not be negative, as the
    // remainder would then be negative too.
    static const int kSteps[] = {100, 112, 90, 120, 84, 106, 94, 116, 88, 124};
    const int step = kSteps[index % 10];
    return step >= 100 ? base.lighter(step) : base.darker(200 - step);
}

// Sets the brush and a darker outline of the same colour for the shapes that follow. Both stay on
// the painter until the next change.
void fill(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(140), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
}

// Draws a white disc with a pupil half its size, shifted a little right and down: for r 10 the
// pupil has radius 5 and sits at (2, 1) from the centre. Leaves the painter without a pen, so
// callers set it again before outlined shapes.
void eye(QPainter& p, const QPointF& centre, qreal r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kEyeWhite);
    p.drawEllipse(centre, r, r);
    p.setBrush(kMetal.darker(150));
    p.drawEllipse(centre + QPointF(r * 0.2, r * 0.1), r * 0.5, r * 0.5);
}

void antenna(QPainter& p, const QPointF& base, qreal height, const QColor& tip)
{
    p.setPen(QPen(kMetal, 4, Qt::SolidLine, Qt::RoundCap));
    // The base is the lower end; y grows downwards, so the height is subtracted.
    p.drawLine(base, base - QPointF(0, height));
    p.setPen(Qt::NoPen);
    p.setBrush(tip);
    p.drawEllipse(base - QPointF(0, height), 7, 7);
}

// A wheeled rover with a square head.
void tarsel(QPainter& p, const QColor& c, int index)
{
    fill(p, kMetal);
    p.drawEllipse(QPointF(66, 148), 22, 22);
    p.drawEllipse(QPointF(134, 148), 22, 22);
    p.setBrush(QColor(200, 206, 214));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(66, 148), 8, 8);
    p.drawEllipse(QPointF(134, 148), 8, 8);
    // The body comes after the wheels and covers their tops: they begin at y 126, the body ends at
    // 142.
    fill(p, c);
    p.drawRoundedRect(QRectF(40, 92, 120, 50), 16, 16);
    fill(p, c.lighter(115));
    p.drawRoundedRect(QRectF(64, 44, 72, 50), 14, 14);
    eye(p, QPointF(86, 68), 10);
    eye(p, QPointF(114, 68), 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRoundedRect(QRectF(62, 108, 76, 10), 5, 5);
    // Antennas, one to three.
    for (int i = 0; i <= index % 3; ++i)
        antenna(p, QPointF(100 + (i - (index % 3) / 2.0) * 16, 45), 16 + 4 * i, c.lighter(150));
}

// A small humanoid with a round head and a visor.
void vona(QPainter& p, const QColor& c, int index)
{
    fill(p, c.darker(120));
    p.drawRoundedRect(QRectF(76, 140, 18, 34), 6, 6);
    p.drawRoundedRect(QRectF(106, 140, 18, 34), 6, 6);
    // The arms are drawn before the torso, which then hides their shoulder ends.
    p.setPen(QPen(c.darker(130), 12, Qt::SolidLine, Qt::RoundCap));
    // Moves the hand on the left only: odd models lift it to y 96, just above the shoulder at 100,
    // even ones let it hang at 130.
    const qreal raise = (index % 2) ? -22 : 12;
    p.drawLine(QPointF(68, 100), QPointF(44, 118 + raise));
    p.drawLine(QPointF(132, 100), QPointF(156, 118));
    fill(p, c);
    p.drawRoundedRect(QRectF(64, 86, 72, 60), 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawEllipse(QPointF(100, 116), 11, 11);
    fill(p, c.lighter(118));
    p.drawEllipse(QPointF(100, 58), 34, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(kMetal.darker(130));
    p.drawRoundedRect(QRectF(74, 48, 52, 22), 11, 11);
    p.setBrush(QColor(120, 230, 255));
    p.drawEllipse(QPointF(88, 59), 6, 6);
    p.drawEllipse(QPointF(112, 59), 6, 6);
}

// A tracked vehicle with a sloped hull and a sensor head.
void ferrow(QPainter& p, const QColor& c, int index)
{
    fill(p, kMetal);
    // The radius is half the height of 44, so the track has fully round ends.
    p.drawRoundedRect(QRectF(30, 126, 140, 44), 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 196, 206));
    // The wheels sit at x 54, 85, 116 and 147, along the middle of the track.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(54 + i * 31, 148), 11, 11);
    fill(p, c);
    p.drawPath(art::polyline({{44, 128}, {60, 86}, {146, 86}, {160, 128}}, true));
    fill(p, c.lighter(118));
    p.drawRoundedRect(QRectF(78, 50, 56, 38), 10, 10);
    eye(p, QPointF(118, 69), 11);
    // A sensor mast on every other model, a lamp on the rest.
    if (index % 2) {
        // The base at y 52 lies just inside the head, whose top is at 50, so the mast has no gap
        // below it.
        antenna(p, QPointF(88, 52), 20, QColor(255, 230, 120));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 236, 140));
        p.drawEllipse(QPointF(150, 112), 7, 7);
    }
}

// An arm on a turntable with a gripper.
void brannic(QPainter& p, const QColor& c, int index)
{
    fill(p, kMetal);
    p.drawRoundedRect(QRectF(50, 150, 100, 24), 8, 8);
    fill(p, c.darker(115));
    p.drawRoundedRect(QRectF(72, 130, 56, 24), 10, 10);
    // Three poses that differ in the elbow alone: index 0, 1 and 2 put it at y 62, 70 and 78, and
    // then they repeat. Shoulder and wrist stay in place.
    const qreal elbowY = 62 + (index % 3) * 8;
    const QPointF shoulder(100, 128);
    const QPointF elbow(62, elbowY);
    const QPointF wrist(132, 52);
    // The arm is drawn twice, 24 wide in the dark shade and then 16 wide in the colour, which
    // leaves a border of 4 on either side. Both dark segments must come before the coloured ones,
    // or a dark edge would cut across the elbow.
    p.setPen(QPen(c.darker(130), 24, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(shoulder, elbow);
    p.drawLine(elbow, wrist);
    p.setPen(QPen(c, 16, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(shoulder, elbow);
    p.drawLine(elbow, wrist);
    fill(p, kMetal);
    for (const QPointF& joint : {shoulder, elbow, wrist})
        p.drawEllipse(joint, 9, 9);
    p.setPen(QPen(kMetal, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(wrist, wrist + QPointF(22, -12));
    p.drawLine(wrist, wrist + QPointF(22, 12));
}

// A ball robot with a face band and an antenna.
void orvo(QPainter& p, const QColor& c, int index)
{
    // Drawn before the ball, which covers its foot: the ball's top is at y 54, the antenna's base
    // at 56.
    antenna(p, QPointF(100, 56), 26, c.lighter(150));
    fill(p, c);
    p.drawEllipse(QPointF(100, 112), 58, 58);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QPointF(80, 90), 20, 14);
    p.setBrush(kMetal.darker(120));
    p.drawRoundedRect(QRectF(56, 96, 88, 30), 15, 15);
    eye(p, QPointF(82, 111), 9);
    eye(p, QPointF(118, 111), 9);
    if (index == 2) {
        p.setPen(QPen(c.darker(140), 4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from the right. From
        // 200 over 140 degrees is the lower part of the ellipse, a smile below the face band.
        p.drawArc(QRectF(76, 130, 48, 24), 200 * 16, 140 * 16);
    }
}

void badge(QPainter& p, const QColor& c, int index)
{
    const QPointF centre(166, 34);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(c.darker(135));
    p.drawEllipse(centre, 24, 24);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(centre.x() - 24, centre.y() - 24, 48, 48), Qt::AlignCenter, QString::number(index));
}

void drawModel(QPainter& p, const QSize& s, const Model& model)
{
    // Maps the 200-unit grid to the picture, so the figures and the badge use grid coordinates
    // whatever the size.
    p.scale(s.width() / 200.0, s.height() / 200.0);
    const QColor base = kLooks[static_cast<int>(model.series)].colour;
    const QColor c = shade(base, model.index);
    // The ground.
    p.setPen(Qt::NoPen);
    // The ground shadow goes first so that the figure stands on top of it.
    p.setBrush(QColor(20, 40, 70, 40));
    p.drawEllipse(QPointF(100, 178), 72, 10);
    switch (model.series) {
    case Series::Tarsel: tarsel(p, c, model.index); break;
    case Series::Vona: vona(p, c, model.index); break;
    case Series::Ferrow: ferrow(p, c, model.index); break;
    case Series::Brannic: brannic(p, c, model.index); break;
    case Series::Orvo: orvo(p, c, model.index); break;
    }
    // The badge comes last, over the figure, and takes the series colour instead of the shade, so
    // it looks alike across a series.
    badge(p, base, model.index);
}

bool registerModels()
{
    for (const Model& model : kModels) {
        // Index 3 of the second series gives images/robotSelect/Vona_3.png.
        const QString path = QStringLiteral("images/robotSelect/%1_%2.png")
                                 .arg(QLatin1String(kLooks[static_cast<int>(model.series)].name))
                                 .arg(model.index);
        // The lambda keeps its own copy of the model, because the drawing is stored here and runs
        // later.
        registerArt(path, QSize(200, 200), [model](QPainter& p, const QSize& s) { drawModel(p, s, model); });
    }
    return true;
}
// Its initialiser does the registration. It has to stay below kLooks, since objects in one file
// are initialised in order of definition and registerModels() reads the names.
const bool s_models = registerModels();

} // namespace
