#pragma once

#include <QBrush>
#include <QColor>
#include <QGraphicsItem>
#include <QPainterPath>
#include <QPen>

class Block;
class BlockArg;

// The outline kinds of blocks and argument slots.
enum SHAPE_TYPE {
    RectShape = 1,
    BooleanShape = 2,
    NumberShape = 3,
    CmdShape = 4,
    FinalCmdShape = 5,
    CmdOutlineShape = 6,
    HatShape = 7,
    ProcHatShape = 8,
    LoopShape = 9,
    FinalLoopShape = 10,
    IfElseShape = 11,
};

// The outline of a block or argument slot: a shape type and its sizes, from which the path is
// built when they change. Subclasses decide how the outline is painted. Every block and most
// slots have one: it is a plain item, no QObject.
class BaseShape : public QGraphicsItem
{
public:
    static const int NotchDepth = 3;
    static const int EmptySubstackH = 12;
    static const int SubstackInset = 15;
    // Least width of a hat (type 7) given through setWidthAndTopHeight.
    static const int MinHatWidth = 100;

    BaseShape(SHAPE_TYPE type, int color);

    void setWidthAndTopHeight(int width, int topHeight, bool repaint);
    void setWidth(int width);
    void setColor(int color);
    void setLineColor(QColor color);
    void setSubstack1Height(int height);
    void setSubstack2Height(int height);
    void setShape(int type);

    int nextBlockY() const;

    // Quadratic curve from the path's current point (x1, y1) to (x2, y2), its control point moved
    // sideways from the chord's middle by roundness times the chord.
    static void curve(QPainterPath& path, int x1, int y1, int x2, int y2, double roundness);

    // Turns this (feedback) shape into the silhouette of a block or slot.
    void copyFeedbackShapeFrom(Block* block, bool reporter, bool insertion, int targetHeight);
    void copyFeedbackShapeFrom(BlockArg* arg, bool reporter, bool insertion, int targetHeight);
    // The rule behind both: source is the block's or slot's outline, sourceHeight the height of
    // its item; a hat source keeps its own top height.
    void copyFeedbackGeometry(const BaseShape* source, qreal sourceHeight, bool sourceIsHat, bool reporter,
                              bool insertion, int targetHeight);

    // Appends the outline of the given type to the path.
    void drawFunction(SHAPE_TYPE type, QPainterPath& path) const;
    // The outline alone, as paint() draws it: what the drop shadow is cast by.
    virtual void paintOutline(QPainter* painter) = 0;
    // Whether paint() draws the outline's drop shadow under it.
    bool castsShadow() const { return m_castsShadow; }
    void setCastsShadow(bool shadow) { m_castsShadow = shadow; }

    // Everything the outline's path depends on, in one comparable value.
    struct OutlineKey
    {
        int type, width, topHeight, substack1Height, substack2Height, cornerCut, innerCornerCut, bottomBarHeight,
            dividerHeight, notchX1, notchX2, notchX3, notchX4;
        bool operator==(const OutlineKey& other) const;
    };
    OutlineKey outlineKey() const;
    // The path of the current shape type and sizes, and its extent; built again only when one of
    // them changed since the last call (the size fields are public and set directly in places).
    const QPainterPath& outlinePath() const;
    QRectF outlineRect() const;

    QColor m_color;
    bool m_loopArrow = false;
    int m_cornerCut = 3;
    int m_innerCornerCut = 2;
    int m_bottomBarHeight = 16;
    int m_dividerHeight = 18;
    int m_notchX1 = 13;
    int m_notchX2;
    int m_notchX3;
    int m_notchX4;
    SHAPE_TYPE m_shapeType;
    int m_width = 14;
    int m_topHeight = 18;
    int m_substack1Height = EmptySubstackH;
    int m_substack2Height = EmptySubstackH;
    QColor m_lineColor;
    QBrush m_brush;
    QPen m_pen;

protected:
    // shadow: whether the outline casts a drop shadow.
    BaseShape(SHAPE_TYPE type, int color, bool shadow);

    static QBrush gradientBrush(const QColor& fill);
    static QPen outlinePen(const QColor& line);

    void drawRectShape(QPainterPath& path) const;
    void drawBooleanShape(QPainterPath& path) const;
    void drawNumberShape(QPainterPath& path) const;
    void drawCmdShape(QPainterPath& path, bool hasTab) const;
    void drawCmdOutlineShape(QPainterPath& path) const;
    void drawLoopShape(QPainterPath& path, bool hasTab) const;
    void drawIfElseShape(QPainterPath& path) const;
    void drawHatShape(QPainterPath& path) const;
    void drawProcHatShape(QPainterPath& path) const;

    void drawTop(QPainterPath& path) const;
    void drawRightAndBottom(QPainterPath& path, int bottomY, bool tab, int inset) const;
    void drawArm(QPainterPath& path, int armY) const;

private:
    bool m_castsShadow;
    mutable OutlineKey m_pathKey{};
    mutable QPainterPath m_path;
    mutable QRectF m_pathRect;
    mutable bool m_pathBuilt = false;
};

uint qHash(const BaseShape::OutlineKey& key, uint seed = 0);
