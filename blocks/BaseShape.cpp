/*
 * Builds the outline of a block or argument slot as a painter path, together with the pen and
 * brush it is drawn with. The setters only store measures and tell the scene that the geometry
 * changes; the path is built on demand in outlinePath, which compares the current measures with
 * those of the last build. The stacking shapes are drawn clockwise from shared pieces, each
 * starting where the previous one left the path's current point, so the order of the calls
 * matters. Colours, brushes, pens and paths are shared between outlines through static containers
 * without locks, so outlines must be used from one thread.
 */
#include "blocks/BaseShape.h"

#include "core/CommonHelper.h"

#include <QCache>
#include <QHash>
#include <QLinearGradient>
#include <QPair>

#include <iterator>

#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"

namespace {

// Where the rounded cap of a procedure hat meets its sides.
const int s_procHatCapY = 15;

} // namespace

BaseShape::BaseShape(SHAPE_TYPE type, int color)
    : BaseShape(type, color, true)
{
}

BaseShape::BaseShape(SHAPE_TYPE type, int color, bool shadow)
    : QGraphicsItem(nullptr)
    , m_shapeType(type)
{
    // The notch is 14 wide at the edge and 8 at its floor, with slanted sides 3 wide: a m_notchX1
    // of 10 would give 13, 21 and 24. m_notchX1 must have its value before this point.
    m_notchX2 = m_notchX1 + 3;
    m_notchX3 = m_notchX1 + 11;
    m_notchX4 = m_notchX1 + 14;

    // Outlines of a colour are many: its fill and line colours are worked out once.
    static QHash<int, QPair<QColor, QColor>> s_colours;
    auto known = s_colours.constFind(color);
    if (known == s_colours.constEnd()) {
        const QColor base(static_cast<QRgb>(color));
        // The iterator is taken anew from insert, since the failed lookup left it at the end and
        // the values are read through it below.
        known = s_colours.insert(color, {CommonHelper::colorWithBrightness(base, 235),
                                         CommonHelper::colorWithBrightness(base, 255)});
    }
    m_color = known.value().first;
    m_lineColor = known.value().second;
    m_pen = outlinePen(m_lineColor);
    m_brush = gradientBrush(m_color);

    m_castsShadow = shadow;
}

QBrush BaseShape::gradientBrush(const QColor& fill)
{
    // Shared by all outlines of a colour: a gradient is made once per colour, not per outline.
    static QHash<QRgb, QBrush> s_brushes;
    const auto known = s_brushes.constFind(fill.rgba());
    if (known != s_brushes.constEnd())
        return known.value();
    // The gradient is fixed in item coordinates, not scaled to the shape: brightness 220 is
    // reached at y 25 and the plain fill returns at y 50. Below that, the default pad spread
    // continues the plain fill, so tall blocks show no second band.
    QLinearGradient gradient(0, 0, 0, 50);
    gradient.setColorAt(0, fill);
    gradient.setColorAt(0.5, CommonHelper::colorWithBrightness(fill, 220));
    gradient.setColorAt(1, fill);
    const QBrush brush(gradient);
    s_brushes.insert(fill.rgba(), brush);
    return brush;
}

QPen BaseShape::outlinePen(const QColor& line)
{
    // Shared by all outlines of a line colour, as the brushes are.
    static QHash<QRgb, QPen> s_pens;
    const auto known = s_pens.constFind(line.rgba());
    if (known != s_pens.constEnd())
        return known.value();
    const QPen pen(QBrush(line), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    s_pens.insert(line.rgba(), pen);
    return pen;
}

void BaseShape::setWidthAndTopHeight(int width, int topHeight, bool repaint)
{
    if (width == m_width && topHeight == m_topHeight)
        return;
    // Must come before the members change, because the scene still has the item filed under its
    // old bounding rectangle.
    prepareGeometryChange();
    m_width = (m_shapeType == HatShape && width < MinHatWidth) ? MinHatWidth : width;
    m_topHeight = topHeight;
    if (repaint)
        update();
}

// Stores the width as given, for hats too; the MinHatWidth limit is applied only in
// setWidthAndTopHeight.
void BaseShape::setWidth(int width)
{
    if (width == m_width)
        return;
    prepareGeometryChange();
    m_width = width;
    update();
}

// Takes the colour as it is, without the brightness step of the constructor, and leaves the line
// colour and pen alone.
void BaseShape::setColor(int color)
{
    m_color = QColor(static_cast<QRgb>(color));
    m_brush = gradientBrush(m_color);
    update();
}

void BaseShape::setLineColor(QColor color)
{
    m_lineColor = color;
    m_pen = outlinePen(m_lineColor);
    update();
}

void BaseShape::setSubstack1Height(int height)
{
    // Raising the height before the comparison makes 0, or any height below EmptySubstackH, count
    // as the empty height, so repeated calls for an empty mouth change nothing.
    height = qMax(height, static_cast<int>(EmptySubstackH));
    if (height == m_substack1Height)
        return;
    prepareGeometryChange();
    m_substack1Height = height;
}

void BaseShape::setSubstack2Height(int height)
{
    height = qMax(height, static_cast<int>(EmptySubstackH));
    if (height == m_substack2Height)
        return;
    prepareGeometryChange();
    m_substack2Height = height;
}

// The number is cast unchecked and must be a SHAPE_TYPE value: drawFunction has no default case,
// so any other would give an empty path.
void BaseShape::setShape(int type)
{
    prepareGeometryChange();
    m_shapeType = static_cast<SHAPE_TYPE>(type);
}

int BaseShape::nextBlockY() const
{
    if (m_shapeType == ProcHatShape)
        return m_topHeight;
    // Taking off NotchDepth leaves out the tab that hangs below the bottom edge, so the next
    // block's notch lies over it.
    return static_cast<int>(boundingRect().height() - NotchDepth);
}

// Adds a quadratic curve whose control point lies off the middle of the chord, at roundness times
// the chord's length, to the left of the direction of travel; on a clockwise outline that is
// outward. The path must already stand at (x1, y1), which serves only for the calculation.
void BaseShape::curve(QPainterPath& path, int x1, int y1, int x2, int y2, double roundness)
{
    const double midX = (x1 + x2) * 0.5;
    const double midY = (y1 + y2) * 0.5;
    const double controlX = (y2 - y1) * roundness + midX;
    const double controlY = midY - (x2 - x1) * roundness;
    path.quadTo(controlX, controlY, x2, y2);
}

void BaseShape::copyFeedbackShapeFrom(Block* block, bool reporter, bool insertion, int targetHeight)
{
    if (block && block->m_shape)
        copyFeedbackGeometry(block->m_shape, block->boundingRect().height(), block->m_isHat, reporter, insertion,
                             targetHeight);
}

void BaseShape::copyFeedbackShapeFrom(BlockArg* arg, bool reporter, bool insertion, int targetHeight)
{
    if (arg && arg->m_shape)
        copyFeedbackGeometry(arg->m_shape, arg->boundingRect().height(), false, reporter, insertion, targetHeight);
}

void BaseShape::copyFeedbackGeometry(const BaseShape* source, qreal sourceHeight, bool sourceIsHat, bool reporter,
                                     bool insertion, int targetHeight)
{
    // One announcement covers the changes below, which write the members directly and so bypass
    // the minimum heights and widths of the setters.
    prepareGeometryChange();
    m_shapeType = source->m_shapeType;
    m_width = source->m_width;
    m_topHeight = source->m_topHeight;
    m_substack1Height = source->m_substack1Height;
    m_substack2Height = source->m_substack2Height;

    if (!reporter) {
        if (insertion) {
            // A thin bar marking where the stack goes in.
            m_shapeType = CmdShape;
            m_topHeight = 6;
        } else {
            // Relies on the order of the SHAPE_TYPE values. The shape covers the source's full
            // height instead of its own top height; hat blocks keep the copied one.
            if (m_shapeType <= ProcHatShape && !sourceIsHat)
                m_topHeight = static_cast<int>(sourceHeight);
            // A target height of 43 opens the mouth to 40; zero keeps the height copied from the
            // source.
            if (targetHeight != 0)
                m_substack1Height = targetHeight - 3;
        }
    }
    update();
}

void BaseShape::drawFunction(SHAPE_TYPE type, QPainterPath& path) const
{
    switch (type) {
    case RectShape: drawRectShape(path); break;
    case BooleanShape: drawBooleanShape(path); break;
    case NumberShape: drawNumberShape(path); break;
    case CmdShape: drawCmdShape(path, true); break;
    case FinalCmdShape: drawCmdShape(path, false); break;
    case CmdOutlineShape: drawCmdOutlineShape(path); break;
    case HatShape: drawHatShape(path); break;
    case ProcHatShape: drawProcHatShape(path); break;
    case LoopShape: drawLoopShape(path, true); break;
    case FinalLoopShape: drawLoopShape(path, false); break;
    case IfElseShape: drawIfElseShape(path); break;
    }
}

// A member that a drawing function starts to read must be added here, to qHash and to outlineKey.
// Otherwise two different geometries compare equal and an outline keeps or picks up the wrong
// path.
bool BaseShape::OutlineKey::operator==(const OutlineKey& other) const
{
    return type == other.type && width == other.width && topHeight == other.topHeight
           && substack1Height == other.substack1Height && substack2Height == other.substack2Height
           && cornerCut == other.cornerCut && innerCornerCut == other.innerCornerCut
           && bottomBarHeight == other.bottomBarHeight && dividerHeight == other.dividerHeight
           && notchX1 == other.notchX1 && notchX2 == other.notchX2 && notchX3 == other.notchX3
           && notchX4 == other.notchX4;
}

uint qHash(const BaseShape::OutlineKey& key, uint seed)
{
    const int fields[] = {key.type,           key.width,           key.topHeight,     key.substack1Height,
                          key.substack2Height, key.cornerCut,      key.innerCornerCut, key.bottomBarHeight,
                          key.dividerHeight,   key.notchX1,        key.notchX2,        key.notchX3,
                          key.notchX4};
    return qHashRange(std::begin(fields), std::end(fields), seed);
}

BaseShape::OutlineKey BaseShape::outlineKey() const
{
    // The values are matched to the key's fields by position, so their order must follow the
    // declaration.
    return {m_shapeType, m_width,          m_topHeight,       m_substack1Height, m_substack2Height,
            m_cornerCut, m_innerCornerCut, m_bottomBarHeight, m_dividerHeight,   m_notchX1,
            m_notchX2,   m_notchX3,        m_notchX4};
}

const QPainterPath& BaseShape::outlinePath() const
{
    // Outlines of the same geometry share one path: most slots and many blocks are alike. The
    // cache only finds them; a path stays with its outlines after the cache lets it go.
    static QCache<OutlineKey, QPainterPath> s_paths(4096);
    const OutlineKey key = outlineKey();
    // The flag is needed for the first call, when m_pathKey does not yet describe a built path.
    if (!m_pathBuilt || !(key == m_pathKey)) {
        if (const QPainterPath* known = s_paths.object(key)) {
            m_path = *known;
        } else {
            QPainterPath path;
            drawFunction(m_shapeType, path);
            // The own copy is taken before the cache gets its object: the cache owns and may
            // delete what is inserted. Each entry costs 1, so up to 4096 paths are held, and the
            // copies share their data.
            m_path = path;
            s_paths.insert(key, new QPainterPath(path));
        }
        m_pathRect = m_path.boundingRect();
        m_pathKey = key;
        m_pathBuilt = true;
    }
    return m_path;
}

QRectF BaseShape::outlineRect() const
{
    // Called for its effect: it refreshes m_pathRect if the measures have changed since the last
    // build.
    outlinePath();
    return m_pathRect;
}

void BaseShape::drawRectShape(QPainterPath& path) const
{
    path.moveTo(0, 0);
    path.lineTo(m_width, 0);
    path.lineTo(m_width, m_topHeight);
    path.lineTo(0, m_topHeight);
    path.lineTo(0, 0);
}

void BaseShape::drawBooleanShape(QPainterPath& path) const
{
    const int w = m_width;
    const int h = m_topHeight;
    // Integer halving puts the tip of an odd height slightly above the middle: h 17 gives r 8, so
    // the upper slant is 8 high and the lower 9. The width should be at least 2 * r, or the slants
    // overlap.
    const int r = h / 2;
    path.moveTo(r, h);
    path.lineTo(0, r);
    path.lineTo(r, 0);
    path.lineTo(w - r, 0);
    path.lineTo(w, r);
    path.lineTo(w - r, h);
    path.lineTo(r, h);
}

void BaseShape::drawNumberShape(QPainterPath& path) const
{
    const int w = m_width;
    const int h = m_topHeight;
    const int r = h / 2;
    path.moveTo(r, h);
    // With roundness 0.42 each curve comes close to a quarter circle. For h 20, the curve from
    // (10, 20) to (0, 10) has its control point at (0.8, 19.2), near the corner.
    curve(path, r, h, 0, r, 0.42);
    curve(path, 0, r, r, 0, 0.42);
    path.lineTo(w - r, 0);
    curve(path, w - r, 0, w, r, 0.42);
    curve(path, w, r, w - r, h, 0.42);
    path.lineTo(r, h);
}

void BaseShape::drawCmdShape(QPainterPath& path, bool hasTab) const
{
    drawTop(path);
    drawRightAndBottom(path, m_topHeight, hasTab, 0);
    path.lineTo(0, m_cornerCut);
}

void BaseShape::drawCmdOutlineShape(QPainterPath& path) const
{
    path.setFillRule(Qt::OddEvenFill);
    drawCmdShape(path, true);
}

void BaseShape::drawHatShape(QPainterPath& path) const
{
    path.moveTo(0, 12);
    // The dome spans x 0 to 80 whatever the width, peaking at (40, 0), where both curves run
    // level. The width must therefore exceed 80 plus m_cornerCut for the shoulder to run
    // rightwards.
    path.quadTo(18.2, 0, 40, 0);
    path.quadTo(61.8, 0, 80, 12);
    path.lineTo(m_width - m_cornerCut, 12);
    path.lineTo(m_width, 12 + m_cornerCut);
    drawRightAndBottom(path, m_topHeight, true, 0);
    path.lineTo(0, 12);
}

void BaseShape::drawProcHatShape(QPainterPath& path) const
{
    // One rounded cap across the whole width, meeting the sides at y 15 and rising a tenth of
    // the width above that (17.5 at most, for hats wider than 175).
    const int w = m_width;
    // A width of 100 gives 0.2 and a top at y 5; 350 gives 0.1 and a top at y -2.5. Hats wider
    // than 150 thus reach above y 0, which the outline's rectangle includes. The test for 0 avoids
    // a division by zero.
    const double roundness = w > 0 ? qMin(0.2, 35.0 / w) : 0.2;
    path.moveTo(0, s_procHatCapY);
    curve(path, 0, s_procHatCapY, w, s_procHatCapY, roundness);
    drawRightAndBottom(path, m_topHeight, true, 0);
    path.lineTo(0, s_procHatCapY);
}

void BaseShape::drawLoopShape(QPainterPath& path, bool hasTab) const
{
    // The mouth is m_substack1Height less NotchDepth high: a top height of 20 and a substack of 40
    // put the arm at 60 - NotchDepth.
    const int armY = m_topHeight + m_substack1Height - NotchDepth;
    drawTop(path);
    // The tab here sits inside the mouth, for the first nested block, and is drawn even when
    // hasTab is false; hasTab decides only about the tab under the bottom bar.
    drawRightAndBottom(path, m_topHeight, true, SubstackInset);
    drawArm(path, armY);
    drawRightAndBottom(path, armY + m_bottomBarHeight, hasTab, 0);
    // m_loopArrow marks the repeating blocks; no arrow is drawn into the outline, since a second
    // figure would split the outline and change its stroke.
    path.lineTo(0, m_cornerCut);
}

void BaseShape::drawIfElseShape(QPainterPath& path) const
{
    const int arm1 = m_topHeight + m_substack1Height - NotchDepth;
    // Both mouths lose NotchDepth: top height 20, substacks 40 and 30 and a divider of 18 give
    // arms at 60 - NotchDepth and 108 - 2 * NotchDepth.
    const int arm2 = arm1 + m_dividerHeight + m_substack2Height - NotchDepth;
    drawTop(path);
    drawRightAndBottom(path, m_topHeight, true, SubstackInset);
    drawArm(path, arm1);
    drawRightAndBottom(path, arm1 + m_dividerHeight, true, SubstackInset);
    drawArm(path, arm2);
    drawRightAndBottom(path, arm2 + m_bottomBarHeight, true, 0);
    path.lineTo(0, m_cornerCut);
}

// Starts the figure with moveTo, so it has to come first, and ends on the right side at (m_width,
// m_cornerCut), where drawRightAndBottom goes on.
void BaseShape::drawTop(QPainterPath& path) const
{
    const int c = m_cornerCut;
    path.moveTo(0, c);
    path.lineTo(c, 0);
    path.lineTo(m_notchX1, 0);
    path.lineTo(m_notchX2, NotchDepth);
    path.lineTo(m_notchX3, NotchDepth);
    path.lineTo(m_notchX4, 0);
    path.lineTo(m_width - c, 0);
    path.lineTo(m_width, c);
}

// Goes down the right side and back left along the bottom edge. With inset 0 it ends on the left
// side, ready for the closing line; with a positive inset it ends on the inner wall of a mouth,
// and drawArm must follow.
void BaseShape::drawRightAndBottom(QPainterPath& path, int bottomY, bool tab, int inset) const
{
    const int c = m_cornerCut;
    path.lineTo(m_width, bottomY - c);
    path.lineTo(m_width - c, bottomY);
    if (tab) {
        // The edge runs from right to left, so the notch positions are taken in reverse. Adding
        // the inset lines the tab up with the notch of a block placed at that x.
        path.lineTo(inset + m_notchX4, bottomY);
        path.lineTo(inset + m_notchX3, bottomY + NotchDepth);
        path.lineTo(inset + m_notchX2, bottomY + NotchDepth);
        path.lineTo(inset + m_notchX1, bottomY);
    }
    if (inset > 0) {
        path.lineTo(inset + m_innerCornerCut, bottomY);
        // The inner corner turns down into the mouth, hence the plus, where the outer corner below
        // turns up the left side.
        path.lineTo(inset, bottomY + m_innerCornerCut);
    } else {
        path.lineTo(inset + c, bottomY);
        path.lineTo(0, bottomY - c);
    }
}

// Continues down the inner wall to armY, then right along the top of the bar, ending on the right
// side below the cut corner so that drawRightAndBottom can draw the bar's end and underside.
void BaseShape::drawArm(QPainterPath& path, int armY) const
{
    path.lineTo(SubstackInset, armY - m_innerCornerCut);
    path.lineTo(SubstackInset + m_innerCornerCut, armY);
    path.lineTo(m_width - m_cornerCut, armY);
    path.lineTo(m_width, armY + m_cornerCut);
}
