#pragma once

#include "blocks/ScriptCanvas.h"

#include <QGraphicsObject>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

class BaseShape;
class BlockArg;
class Block;
class CanvasScene;
class EditorHost;
class MainWidget;
class QMouseEvent;
class QPushButton;
class Scratch;
class ScratchObj;
class TrashPane;
class ZoomToolBar;
class naviview;

// The invisible item under which the stacks of a canvas hang. It takes hover events, and does
// nothing with them, so that the view leaves finding the items under the pointer to the canvas's
// scene.
class RootItem : public QGraphicsObject
{
    Q_OBJECT
public:
    RootItem();

    void setSize(QSizeF size);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QSizeF m_size;
};

// The script canvas of one document: a view over a scene of its own, in which the stacks of one
// sprite and the fixed main hat hang under one invisible root item. It turns presses into clicks
// on argument slots and drags of stacks, snaps a dragged stack to the place it will attach to,
// and hands every edit out through addUndoCommand, which the document connects to its undo stack.
//
// The shown object owns the stacks only while they are written back into it (saveScripts); when
// the canvas goes first, it hands them over to the object instead of deleting them.
class ScriptsPane : public ScriptCanvas
{
    Q_OBJECT
public:
    static constexpr int SceneSize = 4500;
    // Nearest a dropped stack's top-left corner comes to the scene's top and left edges.
    static constexpr qreal DropMargin = 5;

    // The state of the current mouse gesture.
    enum Gesture { GESTURE_PENDING = 0, GESTURE_DONE = 1, GESTURE_DRAG = 3, GESTURE_IGNORE = 5, GESTURE_CLICK = 6 };

    // The input of the gesture steps. The palette fills it for a block dragged out of it: the
    // event's position in this canvas's coordinates, the block's copy as target, fromPalette set.
    struct MouseEvent
    {
        QMouseEvent* event = nullptr;
        // The item under the cursor at a press; null for moves and releases of the canvas itself.
        QGraphicsItem* target = nullptr;
        bool reserved = false;
        bool buttonDown = true;
        bool fromPalette = false;
    };

    // One place where a dragged stack may attach. INSERT_TYPE: 0 after the target block, 1 above
    // the stack the target heads, 2 into its first substack, 3 into its second, 4 a C block
    // around the target's stack. A reporter's target is the argument slot or the reporter in a
    // slot that it replaces (INSERT_TYPE 0). The point is where the dragged block's top-left
    // corner would be, in scene coordinates.
    struct possibleTarget_t
    {
        QPointF point;
        QGraphicsItem* target = nullptr;
        int INSERT_TYPE = 0;
    };

    ScriptsPane(Scratch* app, MainWidget* mainWidget);
    ~ScriptsPane() override;

    // The widget's picture; the canvas's own grab() takes an item into a drag.
    using QWidget::grab;

    void addChild(QGraphicsItem* item) override;
    void addBlock(Block* block) override;
    void deleteBlock(Block* block) override;

    // Puts an object's stacks and comments on the canvas, after writing back those of the object
    // shown so far; stored "main:" stacks hang their blocks under the fixed main hat.
    void viewScriptsFor(ScratchObj* obj);
    // Writes the stacks and comments of the canvas into the shown object. The flag has no effect.
    void saveScripts(bool);
    ScratchObj* viewedObject() const;

    // The gesture steps, fed by the canvas's own mouse handlers and by the palette.
    void mouseDown(MouseEvent& ev);
    void mouseMove(MouseEvent& ev);
    void mouseUp(MouseEvent& ev);

    // Snap targets of a dragged stack: collected once at the grab, chosen at every move.
    void findTargetsFor(Block* block);
    possibleTarget_t nearestTargetForBlockIn(Block* block, QList<possibleTarget_t>& targets);
    bool dropCompatible(Block* block, QGraphicsItem* item);
    // Moves a stack of the canvas whose top-left corner lies nearer the scene's top or left edge
    // than DropMargin, or beyond it, in to that margin, every block of it by the same amount.
    static void moveWithinEdges(Block* top);
    void updateFeedbackFor(Block* block);
    void updateFeedbackShape(Block* block);
    void addFeedbackShape();

    QPoint pressPoint() const override { return m_pressPoint; }
    bool showsStage() const override { return m_showsStage; }
    void setShowsStage(bool stage) { m_showsStage = stage; }

    RootItem* rootItem() const { return m_pRoot; }
    CanvasScene* canvasScene() const;
    Block* mainBlock() const { return m_pMainBlock; }
    BaseShape* feedbackShape() const { return m_pFeedbackShape; }
    QGraphicsItem* carriedItem() const { return carriedObj; }
    int gesture() const { return m_gesture; }

    // The executor hides the run-feedback outline when the script ends.
    BaseShape* runFeedbackItem() const override { return m_pRunFeedback; }
    void updateRunFeedback(Block* block) override;

    // Zoom: each step multiplies the scale, kept within MinScale … MaxScale, about the view's
    // centre. The factor is taken as given; the anchor is always the view's centre.
    static constexpr double MinScale = 0.4;
    static constexpr double MaxScale = 2.5;
    static constexpr float ZoomInFactor = 1.1f;
    static constexpr float ZoomOutFactor = 0.9f;
    static constexpr float WheelInFactor = 1.05f;
    static constexpr float WheelOutFactor = 0.95f;
    void setSceneScale(float factor, QGraphicsView::ViewportAnchor anchor = QGraphicsView::AnchorViewCenter);
    // Scale 1.0 without scrolling.
    void resetSceneScale();
    double sceneScale() const { return m_sceneScale; }

    // Sizes of the floating buttons for a screen's available size.
    static QSize eyeButtonSize(QSize screen);
    static QSize zoomToolBarSize(QSize screen);
    // The mini-map's place for the canvas's current size; stores the mini-map's scale.
    QRect navigationViewGeometry();
    double navigationScale() const { return m_naviScale; }

    ZoomToolBar* zoomToolBar() const { return m_pZoomToolBar; }
    QPushButton* eyeButton() const { return m_pEye; }
    naviview* navigationView() const { return m_pNaviView; }

    QList<possibleTarget_t> possibleTargets;
    possibleTarget_t nearestTarget;

public slots:
    void onZoomIn();
    void onZoomOut();
    void onZoomNormal();
    void onMiniMap(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The content moves under a still pointer: its cursor follows.
    void scrollContentsBy(int dx, int dy) override;
    // Ctrl with the wheel zooms; the plain wheel scrolls.
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The first time the canvas shows, it shows the scene's top-left corner, where the main
    // hat and the stacks of a project are.
    void showEvent(QShowEvent* event) override;

    // Whether a release at this screen position is over the block palette, where a dragged
    // stack is deleted. The palette belongs to the main content widget; without one, never.
    virtual bool overPalette(QPoint globalPos) const;

private:
    void InitMain();
    void initZoomAndMiniMap();
    void placeFloatingWidgets();
    Block* findMouseTarget(QGraphicsItem* item) const;
    // The topmost item under the viewport pixel, found by the canvas's scene.
    QGraphicsItem* canvasItemAt(QPoint pixel) const;
    // Whether the pixel meets the menu arrow of the slot whose outline the item is; pointing: only
    // an arrow that shows a pointing hand.
    bool menuArrowAt(QGraphicsItem* item, QPoint pixel, bool pointing) const;
    // The slot whose own drawn text (a slot without a field) lies under the pixel where its field
    // would be the topmost item: the item is that slot, its outline, or the block that holds it
    // or that block's outline.
    BlockArg* slotTextAt(QGraphicsItem* item, QPoint pixel) const;
    // The viewport's cursor: that of the topmost enabled item under the pixel with one (a slot's
    // own text shows what its field would), else the arrow.
    void updateCursor(QPoint pixel);
    void handleDrag(MouseEvent& ev);
    void grab(QGraphicsItem* item, MouseEvent* ev);
    void drop(MouseEvent& ev);
    bool dropHandled(QGraphicsItem* item, MouseEvent& ev);
    bool handleDrop(QGraphicsItem* item, MouseEvent& ev);
    void handleClick(MouseEvent& ev);
    void runStack(Block* block);
    static void closeMenus(QGraphicsView* view);

    void findCommandTargetsIn(Block* top, bool onlyEnds);
    void findReporterTargetsIn(Block* top);
    void prepareToDrag(Block* block);
    void draggingDone();
    void hideFeedbackShape();
    void updateHeight(Block* block);

    // The main content widget among the canvas's parents, with the palette and the drag overlay.
    EditorHost* host() const;
    TrashPane* trashPane() const;

    // The drag image: the block that follows the cursor between the drag's start and its end.
    // The drag overlay carries it where the canvas has a host; without one the carried block
    // stays in the scene and is moved here. The palette moves its own copy.
    void startDragImage(Block* block, QPoint globalTopLeft);
    void moveDragImage(QPoint globalTopLeft);
    void endDragImage(bool hideBlock);

    Scratch* m_pApp;
    QPointer<ScratchObj> m_pViewedObj;
    BaseShape* m_pFeedbackShape = nullptr;
    bool m_overPalette = false;
    // Where the cursor grabbed the dragged block, in viewport pixels from its top-left corner.
    QPoint m_offset;
    MainWidget* m_MainWidget;
    QPoint m_pressPoint;
    QPointF m_formerPosition;
    double m_formerScale = 1.0;
    QGraphicsItem* m_pFormerParent = nullptr;
    QGraphicsItem* carriedObj = nullptr;
    Block* mouseTarget = nullptr;
    bool m_mouseDown = false;
    int m_gesture = GESTURE_DONE;
    RootItem* m_pRoot;
    Block* m_pMainBlock = nullptr;
    Block* m_pDragImageBlock = nullptr;
    bool m_showsStage = false;
    BaseShape* m_pRunFeedback = nullptr;
    double m_sceneScale = 1.0;
    ZoomToolBar* m_pZoomToolBar = nullptr;
    QPushButton* m_pEye = nullptr;
    naviview* m_pNaviView = nullptr;
    double m_naviScale = 0.1;
    bool m_shownBefore = false;
};
