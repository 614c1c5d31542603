/*
 * Runs the canvas on which blocks are dragged, snapped together, clicked and zoomed, and exchanges
 * the stacks with the shown object. Qt's mouse events feed mouseDown, mouseMove and mouseUp, which
 * take m_gesture from pending to a drag or a click. A drag grabs the block, collects the snap
 * targets once, picks the nearest at each move, and on release emits a MoveCommand that does the
 * attaching. While an object is shown its stacks are children of m_pRoot; saveScripts writes them
 * back. The drag overlay works with screen points, the blocks and targets with scene points.
 */
#include "editor/ScriptsPane.h"

#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "scene/Menu.h"
#include "scene/QGraphicsTextField.h"
#include "widgets/MessageDialog.h"
#include "widgets/DeferredStyleSheet.h"
#include "widgets/SoundEffect.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "blocks/MultiMenu.h"
#include "blocks/Specs.h"
#include "blocks/ToolTipView.h"
#include "project/ScratchObj.h"
#include "project/ScratchStage.h"
#include "core/Log.h"
#include "editor/BlockPalette.h"
#include "editor/CanvasScene.h"
#include "editor/DragBlock.h"
#include "editor/EditorHost.h"
#include "editor/MoveCommand.h"
#include "editor/QWidgetUtils.h"
#include "editor/TrashPane.h"
#include "blocks/ScratchComment.h"
#include "editor/ZoomToolBar.h"
#include "editor/naviview.h"
#include "runtime/Executor.h"

#include <QDateTime>
#include <QGraphicsScene>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPen>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

const int s_mainColor = 0x25BDFC; // rgb(37, 189, 252)
const QPointF s_mainPlace(200, 100);
const int s_feedbackColor = 0x61FF70; // rgb(97, 255, 112)
// Drawing order among the root's children: stacks at rest lie at 0, the snap and run outlines at 5
// and the carried block at 10.
const qreal s_carriedZ = 10;
const qreal s_feedbackZ = 5;
// Height of the bar between the two mouths of an if-else.
const int s_elseBarHeight = 18;

// The menus that a reporter may fill: those naming things of the project rather than fixed values.
const QStringList s_reporterMenus = {
    QStringLiteral("broadcast"),    QStringLiteral("costume"),       QStringLiteral("backdrop"),
    QStringLiteral("scene"),        QStringLiteral("sound"),         QStringLiteral("spriteOnly"),
    QStringLiteral("spriteOrMouse"), QStringLiteral("location"),     QStringLiteral("spriteOrStage"),
    QStringLiteral("touching"),
};

QString now()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

const QColor s_runFeedbackColor(150, 255, 0);
const qreal s_runFeedbackWidth = 4;

// The floating widgets: sizes in a 1920 x 1080 design, gaps to the canvas's edges.
const int s_designWidth = 1920;
const int s_designHeight = 1080;
const QSize s_eyeDesignSize(40, 25);
const QSize s_zoomDesignSize(50, 170);
const int s_floatRightGap = 20;
const int s_eyeTop = 10;
const int s_zoomBottomGap = 30;
const int s_miniMapGap = 10;
const double s_miniMapShare = 0.35;
const int s_miniMapPadding = 20;

} // namespace

RootItem::RootItem()
    : m_size(-1, -1)
{
    setAcceptHoverEvents(true);
}

void RootItem::setSize(QSizeF size)
{
    // The scene has to hear of the change before the size is different, or its index would keep
    // the old bounds.
    prepareGeometryChange();
    m_size = size;
}

QRectF RootItem::boundingRect() const
{
    return QRectF(pos(), m_size);
}

void RootItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

// Unlike the base class, no repaint: the root draws nothing.
void RootItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
}

void RootItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
}

ScriptsPane::ScriptsPane(Scratch* app, MainWidget* mainWidget)
    : m_pApp(app)
    , m_MainWidget(mainWidget)
    , m_pRoot(new RootItem())
{
    auto* scene = new CanvasScene(this);
    scene->setSceneRect(0, 0, SceneSize, SceneSize);
    setScene(scene);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // ScrollHandDrag gives the viewport an open hand; the arrow replaces it until updateCursor
    // finds something else under the mouse.
    viewport()->setCursor(Qt::ArrowCursor);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    scene->addItem(m_pRoot);
    scene->setInertHoverItem(m_pRoot);
    // The root has to stay at the origin: the drag overlay sets scene points as block positions,
    // and these agree with the root's coordinates only there.
    m_pRoot->setPos(0, 0);
    m_pRoot->setSize(QSizeF(SceneSize, SceneSize));

    // This and the outlines below hang their items under m_pRoot, so the root comes first.
    InitMain();
    addFeedbackShape();

    m_pRunFeedback = new BlockShape(RectShape, 0xFFFFFF);
    m_pRunFeedback->m_pen = QPen(s_runFeedbackColor, s_runFeedbackWidth);
    m_pRunFeedback->m_brush = QBrush(QColor(0, 0, 0, 0), Qt::SolidPattern);
    m_pRunFeedback->setWidthAndTopHeight(10, 10, false);
    m_pRunFeedback->setZValue(s_feedbackZ);
    m_pRunFeedback->setCastsShadow(false);
    // The outline takes no buttons, so a press on it goes to the block beneath.
    m_pRunFeedback->setAcceptedMouseButtons(Qt::NoButton);
    m_pRunFeedback->setVisible(false);
    m_pRunFeedback->setParentItem(m_pRoot);

    // Needs the scene, which the mini-map is given. placeFloatingWidgets uses the widgets made
    // here without checking them.
    initZoomAndMiniMap();
}

ScriptsPane::~ScriptsPane()
{
    // The shown object outlives the canvas: it keeps its stacks and comments instead of the
    // scene deleting them under it.
    if (!m_pViewedObj)
        return;
    // Has to run before the loop below, since it collects the stacks and comments from the root's
    // children.
    saveScripts(true);
    for (QGraphicsItem* child : m_pRoot->childItems()) {
        if (asBlock(child) || qobject_cast<ScratchComment*>(child->toGraphicsObject())) {
            child->setParentItem(nullptr);
            scene()->removeItem(child);
        }
    }
}

void ScriptsPane::InitMain()
{
    const QStringList row = Specs::getSpec(Specs::MAIN);
    // Guards the at() calls below, which need the entry to exist. mid() needs no guard: past the
    // end it gives an empty list.
    if (row.size() <= Specs::opcode_index) {
        qCWarning(lcEditor) << "no specification row for" << Specs::MAIN << "- the canvas has no main hat";
        return;
    }
    m_pMainBlock = new Block(row.at(Specs::spec_index), row.at(Specs::type_index), s_mainColor,
                             row.at(Specs::opcode_index), row.mid(Specs::defargs_index));
    m_pMainBlock->setParentItem(m_pRoot);
    m_pMainBlock->setPos(s_mainPlace);
    // Keeps Qt from moving the main hat; mouseDown separately refuses it as a drag target.
    m_pMainBlock->setFlag(QGraphicsItem::ItemIsMovable, false);
    if (m_pMainBlock->m_labelGroup && !m_pMainBlock->m_labelGroup->m_items.isEmpty()) {
        RowPart& first = m_pMainBlock->m_labelGroup->m_items.first();
        // Centres the first label part: in a block 200 wide a part 60 wide starts at 100 - 30 =
        // 70.
        first.setX(m_pMainBlock->boundingRect().width() * 0.5 - first.boundingRect().width() * 0.5);
    }
}

// The outline is a child of the root and not of the block, so it does not follow a block that
// moves later.
void ScriptsPane::updateRunFeedback(Block* block)
{
    const QPointF position = block->scenePos();
    qCDebug(lcEditor) << "updateRunFeedback " << block << position;
    m_pRunFeedback->setPos(m_pRoot->mapFromScene(position));
    m_pRunFeedback->setVisible(true);
    m_pRunFeedback->copyFeedbackShapeFrom(block, true, false, 0);
}

// Zoom and mini-map

void ScriptsPane::initZoomAndMiniMap()
{
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                          : QSize(s_designWidth, s_designHeight);
    // A child of the view rather than an item of the scene, so it neither scrolls nor zooms with
    // the blocks.
    m_pEye = new QPushButton(this);
    m_pEye->setObjectName(QStringLiteral("Eye"));
    m_pEye->setCheckable(true);
    m_pEye->setChecked(false);
    connect(m_pEye, &QPushButton::clicked, this, &ScriptsPane::onMiniMap);
    const QString eyeOpen =
        QStringLiteral("QPushButton#Eye{border-image: url(:/zoom_tools/res/images/zoom_tools/eye-open.png);} ");
    DeferredStyleSheet::apply(
        m_pEye, eyeOpen,
        eyeOpen
            + QStringLiteral("QPushButton#Eye:hover{border-image: url(:/zoom_tools/res/images/zoom_tools/eye-open-hover.png);} "
                       "QPushButton#Eye:checked{border-image: url(:/zoom_tools/res/images/zoom_tools/eye-close.png);}"
                       "QPushButton#Eye:checked:hover{border-image: "
                       "url(:/zoom_tools/res/images/zoom_tools/eye-close-hover.png);}"));
    m_pEye->resize(eyeButtonSize(screen));

    m_pZoomToolBar = new ZoomToolBar(this);
    m_pZoomToolBar->resize(zoomToolBarSize(screen));
    connect(m_pZoomToolBar, &ZoomToolBar::zoomIn, this, &ScriptsPane::onZoomIn);
    connect(m_pZoomToolBar, &ZoomToolBar::zoomOut, this, &ScriptsPane::onZoomOut);
    connect(m_pZoomToolBar, &ZoomToolBar::zoomNormal, this, &ScriptsPane::onZoomNormal);

    m_pNaviView = new naviview(scene(), this, this);
    m_pNaviView->setObjectName(QStringLiteral("NavigationView"));
    m_pNaviView->setStyleSheet(
        QStringLiteral("QWidget#NavigationView {background: rgba(0,0,0,15%); border-radius: 5px;}"));
    // The canvas may not have its final size yet; resizeEvent places the widgets again.
    placeFloatingWidgets();
    m_pNaviView->hide();
}

// Multiplying before the integer division keeps the precision: on a 1280 x 720 screen the 40 x 25
// design becomes 26 x 16, rounded down.
QSize ScriptsPane::eyeButtonSize(QSize screen)
{
    return QSize(screen.width() * s_eyeDesignSize.width() / s_designWidth,
                 screen.height() * s_eyeDesignSize.height() / s_designHeight);
}

QSize ScriptsPane::zoomToolBarSize(QSize screen)
{
    return QSize(screen.width() * s_zoomDesignSize.width() / s_designWidth,
                 screen.height() * s_zoomDesignSize.height() / s_designHeight);
}

// Also sets m_naviScale, which the caller needs for the transformation. On a canvas 1000 wide the
// scene shrinks to 350, and with the padding the mini-map is 370 wide, whatever the scene's own
// width. Its top is taken from the eye button's lower edge.
QRect ScriptsPane::navigationViewGeometry()
{
    const double sceneWidth = scene()->sceneRect().width();
    const double sceneHeight = scene()->sceneRect().height();
    m_naviScale = s_miniMapShare * width() / sceneWidth;
    const int w = static_cast<int>(sceneWidth * m_naviScale + s_miniMapPadding);
    const int h = static_cast<int>(sceneHeight * m_naviScale + s_miniMapPadding);
    return QRect(width() - w - s_floatRightGap, m_pEye->y() + m_pEye->height() + s_miniMapGap, w, h);
}

void ScriptsPane::placeFloatingWidgets()
{
    // The eye button is moved first because the mini-map is placed below it, and the scale is
    // applied last because navigationViewGeometry has just worked it out.
    m_pEye->move(width() - m_pEye->width() - s_floatRightGap, s_eyeTop);
    m_pZoomToolBar->move(width() - m_pZoomToolBar->width() - s_floatRightGap,
                         height() - m_pZoomToolBar->height() - s_zoomBottomGap);
    m_pNaviView->setGeometry(navigationViewGeometry());
    m_pNaviView->setTransform(QTransform::fromScale(m_naviScale, m_naviScale));
}

void ScriptsPane::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    placeFloatingWidgets();
}

void ScriptsPane::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    // Only the first show scrolls to the top left corner; later ones leave the canvas where the
    // user had scrolled it.
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

// The factor multiplies the present scale. The bounded result is what is stored, so after many
// steps against a limit a single step back takes effect at once. The anchor argument is not used:
// the centre of the view stays in place.
void ScriptsPane::setSceneScale(float factor, QGraphicsView::ViewportAnchor)
{
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    m_sceneScale = qBound(MinScale, m_sceneScale * factor, MaxScale);
    setTransform(QTransform::fromScale(m_sceneScale, m_sceneScale));
}

void ScriptsPane::resetSceneScale()
{
    m_sceneScale = 1.0;
    setTransform(QTransform());
}

void ScriptsPane::onZoomIn()
{
    setSceneScale(ZoomInFactor);
}

void ScriptsPane::onZoomOut()
{
    setSceneScale(ZoomOutFactor);
}

// Unlike resetSceneScale, this also scrolls back to the top left corner.
void ScriptsPane::onZoomNormal()
{
    m_sceneScale = 1.0;
    setSceneScale(1.0f);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void ScriptsPane::onMiniMap(bool checked)
{
    m_pNaviView->setVisible(checked);
}

void ScriptsPane::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const QPoint angle = event->angleDelta();
    // The turn can arrive on the x axis alone, as with Alt held down, so x is used when y is zero.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    setSceneScale(delta > 0 ? WheelInFactor : WheelOutFactor);
    event->accept();
}

void ScriptsPane::addChild(QGraphicsItem* item)
{
    item->setParentItem(m_pRoot);
}

// The state is saved before the command is made, because the command copies it on construction.
// The block is added only when a receiver of the signal runs the command's redo.
void ScriptsPane::addBlock(Block* block)
{
    block->saveOriginalState();
    emit addUndoCommand(new MoveCommand(nullptr, 0, block, MoveCommand::Add, nullptr));
}

void ScriptsPane::deleteBlock(Block* block)
{
    block->saveOriginalState();
    emit addUndoCommand(new MoveCommand(nullptr, 0, block, MoveCommand::Delete, nullptr));
}

CanvasScene* ScriptsPane::canvasScene() const
{
    // Holds because the constructor gives the view a CanvasScene.
    return static_cast<CanvasScene*>(scene());
}

// Loading and writing back

void ScriptsPane::viewScriptsFor(ScratchObj* obj)
{
    // Has to come before m_pViewedObj changes, so that the stacks go back to the object shown
    // until now.
    saveScripts(true);
    m_pViewedObj = obj;
    if (!obj)
        return;
    // Copies of the stage's stacks are read with the stage's menus and labels.
    m_showsStage = qobject_cast<ScratchStage*>(obj) != nullptr;

    // Taken while the object's stacks are still complete: the comments look up their blocks in
    // this list below, as saveScripts derived their ids from one like it.
    const QList<QGraphicsItem*> blocks = obj->allBlocks();
    const QList<Block*> stacks = obj->scripts();
    QList<Block*> storedHats;
    for (Block* top : stacks) {
        // A stored stack that begins with the same operation as the fixed hat hands over its body.
        // Its own hat is kept aside until the comments that refer to it have been redirected.
        if (m_pMainBlock && top->m_op == m_pMainBlock->m_op) {
            if (Block* body = top->m_nextBlock) {
                top->removeBlock(body);
                body->setZValue(0);
                m_pMainBlock->insertBlock(body);
            }
            storedHats.append(top);
        } else {
            top->setParentItem(m_pRoot);
        }
    }
    // While the object is shown, its stacks and comments are held by the canvas; both lists stay
    // empty until saveScripts fills them again.
    obj->scripts().clear();

    for (ScratchComment* comment : qAsConst(obj->m_comments)) {
        comment->updateBlockRef(blocks);
        // The fixed hat stands in for a stored one.
        if (storedHats.contains(comment->m_pBlockRef.data()))
            comment->m_pBlockRef = m_pMainBlock;
        comment->setParentItem(m_pRoot);
    }
    obj->m_comments.clear();
    // A stored hat gave its blocks to the fixed one; nothing else holds it.
    qDeleteAll(storedHats);
    qCDebug(lcEditor) << "viewScriptsFor" << obj << stacks.size() << "stacks";
}

ScratchObj* ScriptsPane::viewedObject() const
{
    return m_pViewedObj.data();
}

// Rebuilds both lists from the root's direct children. Blocks further down are reached through the
// top block of their stack, so they are not listed. Without a shown object nothing is written.
void ScriptsPane::saveScripts(bool)
{
    ScratchObj* obj = m_pViewedObj.data();
    if (!obj)
        return;
    QList<Block*>& scripts = obj->scripts();
    scripts.clear();
    obj->m_comments.clear();
    for (QGraphicsItem* child : m_pRoot->childItems()) {
        if (Block* block = asBlock(child))
            scripts.append(block);
        else if (auto* comment = qobject_cast<ScratchComment*>(child->toGraphicsObject()))
            obj->m_comments.append(comment);
    }
    // Read after the stacks are listed, since the comments' ids are worked out from the object's
    // blocks.
    const QList<QGraphicsItem*> blocks = obj->allBlocks();
    for (ScratchComment* comment : qAsConst(obj->m_comments))
        comment->updateBlockID(blocks);
}

// Mouse events of the canvas itself

void ScriptsPane::mousePressEvent(QMouseEvent* event)
{
    m_pNaviView->hide();
    m_pEye->setChecked(false);
    ToolTipView::hideAll();
    // A press on the text of a slot that can be edited goes to its field: made now if not yet.
    if (BlockArg* slot = slotTextAt(canvasItemAt(event->pos()), event->pos()))
        slot->textField();
    // The base class passes the press to the scene; until then there is no mouse grabber to read
    // below.
    QGraphicsView::mousePressEvent(event);
    viewport()->setCursor(Qt::ClosedHandCursor);
    MouseEvent ev;
    ev.event = event;
    // The item that took the press: the topmost one under the cursor that handles presses, or
    // its block. Looking the position up again would walk every item of the canvas once more.
    ev.target = scene()->mouseGrabberItem();
    mouseDown(ev);
}

void ScriptsPane::mouseMoveEvent(QMouseEvent* event)
{
    // While a block is dragged the base gets no moves: it would move the pressed block itself.
    if (!(event->buttons() & Qt::LeftButton) || !mouseTarget) {
        QGraphicsView::mouseMoveEvent(event);
        // Left out while a button is down, so that the cursor set by the press stays.
        if (event->buttons() == Qt::NoButton)
            updateCursor(event->pos());
        return;
    }
    ToolTipView::hideAll();
    if (TrashPane* trash = trashPane())
        trash->setVisible(true);
    // The block goes under the cursor first: the snap shown is that of the place it is drawn at.
    if (m_pDragImageBlock)
        moveDragImage(event->screenPos().toPoint() - m_offset);
    MouseEvent ev;
    ev.event = event;
    mouseMove(ev);
}

void ScriptsPane::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolling moves the items under a resting mouse without a move event, so the cursor is
    // looked up again here.
    if (QGuiApplication::mouseButtons() == Qt::NoButton && viewport()->underMouse())
        updateCursor(viewport()->mapFromGlobal(QCursor::pos()));
}

QGraphicsItem* ScriptsPane::canvasItemAt(QPoint pixel) const
{
    return canvasScene()->itemsAt(this, pixel).value(0);
}

// The item must not be null. A slot's outline is the one item that can count, and with pointing
// set the slot must also be enabled and have an arrow that points. The pixel is tested as a
// rectangle: at scale 2 and without scrolling, pixel (100, 60) becomes a square of side 0.5 at
// (50, 30).
bool ScriptsPane::menuArrowAt(QGraphicsItem* item, QPoint pixel, bool pointing) const
{
    BlockArg* slot = asBlockArg(item->parentItem());
    if (!slot || item != slot->m_shape || (pointing && !(slot->menuArrowPoints() && slot->isEnabled())))
        return false;
    const QTransform transform = viewportTransform();
    return slot->menuArrowMeets(transform.inverted().mapRect(QRectF(pixel, QSizeF(1, 1))));
}

// Handles three kinds of item: one that belongs to a slot is tested against that slot alone, a
// block or its outline against the slots directly in the block, and another item gives null, as a
// null item does.
BlockArg* ScriptsPane::slotTextAt(QGraphicsItem* item, QPoint pixel) const
{
    if (!item)
        return nullptr;
    const QRectF rect = viewportTransform().inverted().mapRect(QRectF(pixel, QSizeF(1, 1)));
    if (BlockArg* slot = findBlockArg(item))
        return slot->ownTextMeets(rect) ? slot : nullptr;
    Block* block = asBlock(item);
    if (!block) {
        block = asBlock(item->parentItem());
        if (!block || item != block->m_shape)
            return nullptr;
    }
    // A slot's text may reach beyond its outline, over its block.
    for (QGraphicsItem* child : block->childItems()) {
        BlockArg* slot = asBlockArg(child);
        if (slot && slot->ownTextMeets(rect))
            return slot;
    }
    return nullptr;
}

void ScriptsPane::updateCursor(QPoint pixel)
{
    const QList<QGraphicsItem*> under = canvasScene()->itemsAt(this, pixel);
    // A slot's own text lies above its outline and arrow, as its field would.
    if (BlockArg* slot = slotTextAt(under.value(0), pixel)) {
        if (slot->textShowsIBeam() && slot->isEnabled()) {
            viewport()->setCursor(Qt::IBeamCursor);
            return;
        }
    }
    // The items come topmost first and the first match wins; a disabled item is passed over in
    // favour of what lies below.
    for (QGraphicsItem* item : under) {
        // A slot's menu arrow is drawn by its outline, just above it.
        if (menuArrowAt(item, pixel, true)) {
            viewport()->setCursor(Qt::PointingHandCursor);
            return;
        }
        if (item->isEnabled() && item->hasCursor()) {
            viewport()->setCursor(item->cursor());
            return;
        }
    }
    viewport()->setCursor(Qt::ArrowCursor);
}

EditorHost* ScriptsPane::host() const
{
    // The search takes a non-const widget but does not change it.
    return EditorHost::of(const_cast<ScriptsPane*>(this));
}

TrashPane* ScriptsPane::trashPane() const
{
    EditorHost* editor = host();
    BlockPalette* palette = editor ? editor->blockPalette() : nullptr;
    return palette ? palette->trashPane() : nullptr;
}

void ScriptsPane::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    viewport()->setCursor(Qt::ArrowCursor);
    // The release may come from elsewhere than the last move: the block is dropped where it is.
    if (m_gesture == GESTURE_DRAG && m_pDragImageBlock)
        moveDragImage(event->screenPos().toPoint() - m_offset);
    MouseEvent ev;
    ev.event = event;
    mouseUp(ev);
    if (TrashPane* trash = trashPane())
        trash->setVisible(false);
}

// Qt sends press, release, double-click and release. This handler does not call mouseDown, so the
// last release finds no pressed block and clicks nothing.
void ScriptsPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
    const QPoint pixel = event->localPos().toPoint();
    QGraphicsItem* item = canvasItemAt(pixel);
    if (auto* field = qobject_cast<QGraphicsTextField*>(item ? item->toGraphicsObject() : nullptr)) {
        // A field that cannot be edited still ends the handling here, so a double-click on it does
        // not run the stack.
        if (field->textInteractionFlags() & Qt::TextEditable)
            field->selectAllText();
        return;
    }
    // A slot's own text takes it as its field would.
    if (BlockArg* slot = slotTextAt(item, pixel)) {
        if (slot->isEditable())
            slot->textField()->selectAllText();
        return;
    }
    if (isCoreZModel(CommonHelper::getInstance()->getProjectType()))
        return;
    if (Block* block = findMouseTarget(item))
        runStack(block);
}

void ScriptsPane::runStack(Block* block)
{
    // Each refusal ends the call, with a message for the user or, when there is no executor, a log
    // entry. Only None goes on to the code below.
    switch (Executor::runRefusal(true)) {
    case Executor::RunRefusal::NotLinked:
        MessageDialog::information(tr("运行前请先连接机器人"), nullptr);
        return;
    case Executor::RunRefusal::WiredLink:
        MessageDialog::information(tr("有线连接不支持在线运行"), nullptr);
        return;
    case Executor::RunRefusal::TransferUnderWay:
        MessageDialog::information(tr("机器人正在接收文件，接收完成前不能运行"), nullptr);
        return;
    case Executor::RunRefusal::NotProgramming:
        MessageDialog::information(tr("请开启机器人的编程状态"), nullptr);
        return;
    case Executor::RunRefusal::NoExecutor:
        qCWarning(lcEditor) << "no executor to run" << block;
        return;
    case Executor::RunRefusal::None:
        break;
    }
    Executor* executor = Executor::getInstance();
    // While something runs, a double-click on a block stops it, whichever stack the block is in.
    // Otherwise the run starts at the top block, so a double-click in the middle of a stack runs
    // the whole of it.
    if (executor->m_status == Executor::Running)
        executor->stopAndSwitchOffRobot();
    else
        executor->run(block->topBlock());
}

bool ScriptsPane::overPalette(QPoint globalPos) const
{
    EditorHost* editor = host();
    BlockPalette* palette = editor ? editor->blockPalette() : nullptr;
    if (!palette || !palette->parentWidget())
        return false;
    // geometry() is in the coordinates of the palette's parent, so the point is mapped into the
    // parent and not into the palette.
    return palette->geometry().contains(palette->parentWidget()->mapFromGlobal(globalPos));
}

// Gesture steps

void ScriptsPane::mouseDown(MouseEvent& ev)
{
    ToolTipView::hideAll();
    m_mouseDown = true;
    m_pressPoint = ev.event->localPos().toPoint();
    // Stays pending until the first move makes it a drag or the release makes it a click.
    m_gesture = GESTURE_PENDING;
    mouseTarget = nullptr;
    // A block still carried means that the release of an earlier drag did not arrive. It is
    // dropped first, while m_pDragImageBlock still names the old block, and this press then starts
    // nothing further.
    const bool leftOver = carriedObj != nullptr;
    if (leftOver)
        drop(ev);
    // The palette has put its copy into the drag image before handing over its press.
    if (ev.fromPalette)
        m_pDragImageBlock = asBlock(ev.target);
    if (leftOver)
        return;

    mouseTarget = findMouseTarget(ev.target);
    // The fixed main hat can be neither dragged nor clicked.
    if (mouseTarget == m_pMainBlock)
        mouseTarget = nullptr;
    if (!mouseTarget)
        m_gesture = GESTURE_IGNORE;
}

void ScriptsPane::mouseMove(MouseEvent& ev)
{
    m_mouseDown = ev.buttonDown;
    // The first move after the press starts the drag, whatever its length; there is no minimum
    // distance.
    if (m_gesture == GESTURE_PENDING && mouseTarget) {
        handleDrag(ev);
        return;
    }
    if (m_gesture != GESTURE_DRAG)
        return;
    if (Block* block = asBlock(carriedObj))
        updateFeedbackFor(block);
    closeMenus(this);
}

void ScriptsPane::mouseUp(MouseEvent& ev)
{
    m_mouseDown = false;
    m_overPalette = false;
    Block* dragged = m_pDragImageBlock;
    // Settled before the drop, which reads m_overPalette to choose between attaching and deleting.
    // The overlay gives up the block here, so drop finds no drag image left to end.
    if (dragged) {
        m_overPalette = overPalette(ev.event->screenPos().toPoint());
        endDragImage(m_overPalette);
    }

    if (carriedObj) {
        drop(ev);
    } else if (dragged && m_overPalette && ev.fromPalette) {
        // A palette copy that never reached the canvas.
        if (mouseTarget == dragged)
            mouseTarget = nullptr;
        delete dragged;
    }
    closeMenus(this);

    // Still pending means that no move came between press and release, which is a click.
    if (m_gesture == GESTURE_PENDING)
        handleClick(ev);
    else
        draggingDone();
    mouseTarget = nullptr;
    m_gesture = GESTURE_DONE;
}

// Climbs to the innermost block, so a press on a reporter inside a command takes the reporter. One
// embedded in a procedure hat is part of that hat, and its parent is returned instead.
Block* ScriptsPane::findMouseTarget(QGraphicsItem* item) const
{
    for (; item; item = item->parentItem()) {
        if (Block* block = asBlock(item)) {
            if (block->isEmbeddedInProcHat())
                return asBlock(block->parentItem());
            return block;
        }
    }
    return nullptr;
}

void ScriptsPane::closeMenus(QGraphicsView* view)
{
    Menu::removeMenusFrom(view);
    MultiMenu::closeAll();
}

void ScriptsPane::handleDrag(MouseEvent& ev)
{
    closeMenus(this);
    Block* block = mouseTarget;
    grab(block, &ev);
    m_gesture = GESTURE_DRAG;
    if (Block* carried = asBlock(carriedObj))
        updateFeedbackFor(carried);
    // Measured after grab has moved the block, so it is the distance in pixels from the block's
    // origin to the cursor. Held at (12, 8) with the cursor at screen point (500, 300), the block
    // is drawn at (488, 292).
    m_offset = ev.event->localPos().toPoint() - mapFromScene(block->scenePos());
    // The drag overlay already carries a palette block's copy.
    if (!(ev.fromPalette && host()))
        startDragImage(block, ev.event->screenPos().toPoint() - m_offset);
}

void ScriptsPane::grab(QGraphicsItem* item, MouseEvent* ev)
{
    if (ev)
        drop(*ev);
    // Taken while the item is still in its old parent, as detaching it changes what its position
    // means.
    const QPointF scenePoint = item->mapToScene(QPointF(0, 0));
    m_pFormerParent = item->parentItem();
    m_formerPosition = item->pos();
    m_formerScale = item->scale();

    if (Block* block = asBlock(item)) {
        // Saved before the block leaves its parent, so that undo or a refused drop can return it
        // there.
        block->saveOriginalState();
        if (Block* parent = asBlock(block->parentItem()))
            parent->removeBlock(block);
        // Targets are sought among the root's children. Taking the block out of them keeps it and
        // its own parts from being offered as targets; it joins the root again after the search.
        block->setParentItem(nullptr);
        prepareToDrag(block);
    }
    item->setParentItem(m_pRoot);
    // A palette copy is already under the cursor: the palette moved it before handing on the move.
    // The cursor's way since the press, in scene units, so the block stays where it was held at
    // any zoom.
    const QPointF moved = ev && !ev->fromPalette
                              ? mapToScene(ev->event->localPos().toPoint()) - mapToScene(m_pressPoint)
                              : QPointF();
    // At scale 2 a cursor that has moved 40 pixels since the press moves the block by 20 scene
    // units.
    item->setPos(m_pRoot->mapFromScene(scenePoint) + moved);
    carriedObj = item;
    item->setZValue(s_carriedZ);
    qCDebug(lcEditor) << "grab" << item << "targets:" << possibleTargets.size();
}

void ScriptsPane::drop(MouseEvent& ev)
{
    if (!carriedObj)
        return;
    QGraphicsItem* item = carriedObj;
    if (m_pDragImageBlock)
        endDragImage(false);
    // Rendering the drag image left the block without a scene or parent; the root gives it both
    // again, which handleDrop relies on.
    item->setParentItem(m_pRoot);
    if (!dropHandled(item, ev)) {
        if (Block* block = asBlock(item)) {
            block->restoreOriginalState();
        } else if (m_pFormerParent) {
            item->setPos(m_formerPosition);
            item->setScale(m_formerScale);
            item->setParentItem(m_pFormerParent);
        }
    }
    // Only now may the targets go: handleDrop has read nearestTarget to build its command.
    draggingDone();
    item->setZValue(0);
    carriedObj = nullptr;
    m_pFormerParent = nullptr;
    m_formerPosition = QPointF();
    if (m_overPalette && ev.fromPalette) {
        if (mouseTarget == item)
            mouseTarget = nullptr;
        delete item;
    }
}

bool ScriptsPane::dropHandled(QGraphicsItem* item, MouseEvent& ev)
{
    return handleDrop(item, ev);
}

bool ScriptsPane::handleDrop(QGraphicsItem* item, MouseEvent& ev)
{
    Block* block = asBlock(item);
    if (!block)
        return false;

    // The stack attaches where it is let go, chosen as the line of a move there would be: a
    // release past an edge may join a place beyond it (the command then moves the stack in).
    updateFeedbackFor(block);
    moveWithinEdges(block);

    // A palette copy let go over the palette was never part of a script, so no command is made and
    // there is nothing to undo.
    if (m_overPalette && ev.fromPalette) {
        SoundEffect::playDeleteEffect();
    } else {
        // A stack dropped on the palette goes away whatever it was snapped to.
        QGraphicsItem* target = m_overPalette ? nullptr : nearestTarget.target;
        const int insertType = target ? nearestTarget.INSERT_TYPE : 0;
        const MoveCommand::op_type op =
            m_overPalette ? MoveCommand::Delete : (ev.fromPalette ? MoveCommand::Add : MoveCommand::Move);
        qCDebug(lcEditor) << "drop" << block << "at" << block->pos() << "target" << target << insertType << "op" << op;
        // The command reads the block's position on construction, so the block has to be at its
        // final place by now.
        emit addUndoCommand(new MoveCommand(target, insertType, block, op, nullptr));
        if (m_overPalette)
            SoundEffect::playDeleteEffect();
        else if (target)
            SoundEffect::playConnectEffect();
        else
            SoundEffect::playDisconnectEffect();
    }
    saveScripts(true);
    return true;
}

// Works on each axis by itself and only towards the right and down: a block at x = -30 moves right
// by DropMargin + 30, and its y stays if it is already at or past the margin. Places far to the
// right or below are not limited.
void ScriptsPane::moveWithinEdges(Block* top)
{
    const QPointF place = top->scenePos();
    const QPointF shift(qMax(0.0, DropMargin - place.x()), qMax(0.0, DropMargin - place.y()));
    if (!shift.isNull())
        top->moveBy(shift.x(), shift.y());
}

void ScriptsPane::handleClick(MouseEvent& ev)
{
    if (!mouseTarget)
        return;
    m_gesture = GESTURE_CLICK;
    // Another button's click belongs to the block itself (its context menu).
    if (ev.event->button() != Qt::LeftButton)
        return;
    const QPoint pixel = ev.event->localPos().toPoint();
    QGraphicsItem* item = canvasItemAt(pixel);
    // The slot's own text lies above its outline and arrow, and may reach beyond them.
    BlockArg* textSlot = slotTextAt(item, pixel);
    BlockArg* arg = textSlot ? textSlot : findBlockArg(item);
    if (!arg)
        return;
    // A number slot with a menu opens it only when the arrow is hit and is otherwise edited like a
    // plain slot; a pure menu slot opens it wherever it is clicked.
    switch (arg->m_type) {
    case ArgNumberMenu:
        if (!textSlot && menuArrowAt(item, pixel, false)) {
            arg->invokeMenu(nullptr);
            return;
        }
        break;
    case ArgMenu:
    case ArgMultiMenu:
        arg->invokeMenu(nullptr);
        return;
    default:
        break;
    }
    // A field that already has the focus is left alone, so a click inside it does not begin the
    // edit anew.
    if (arg->isEditable() && !(arg->m_textField && arg->m_textField->hasFocus()))
        arg->beginEdit();
}

// The drag image

void ScriptsPane::startDragImage(Block* block, QPoint globalTopLeft)
{
    m_pDragImageBlock = block;
    // The pressed item would otherwise go on receiving the moves.
    if (QGraphicsItem* grabber = scene()->mouseGrabberItem())
        grabber->ungrabMouse();
    EditorHost* editor = host();
    // Without a host there is no overlay: the block stays in the scene and is itself moved under
    // the cursor.
    if (!editor) {
        moveDragImage(globalTopLeft);
        return;
    }
    // Rendering takes the block out of the scene: until the drop it is seen only as the
    // overlay's image, which keeps its position at the scene point under the image.
    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("readBlockPixmap2 begin: %1").arg(now()));
    // Rendered with the view's own transformation, so the image is as large as the block appears
    // at the present zoom.
    QPixmap* pixmap = QWidgetUtils::readBlockPixmap2(block, transform());
    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("m_MainWidget->dragBlock().init begin: %1").arg(now()));
    editor->dragBlock().init(pixmap, block, globalTopLeft);
    WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("m_MainWidget->dragBlock().init end: %1").arg(now()));
    // The label keeps its own copy of the pixmap, so the rendered one is freed here.
    delete pixmap;
}

void ScriptsPane::moveDragImage(QPoint globalTopLeft)
{
    if (!m_pDragImageBlock)
        return;
    if (EditorHost* editor = host()) {
        WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("m_MainWidget->dragBlock().setPos begin: %1").arg(now()));
        editor->dragBlock().setPos(globalTopLeft);
        WRITE_LOG_AS(lcEditorTrace, 0, QStringLiteral("m_MainWidget->dragBlock().setPos end: %1").arg(now()));
        return;
    }
    // Takes the screen point through the viewport to the scene and then to the root, whose child
    // the block still is when no overlay is used.
    const QPointF scenePoint = mapToScene(viewport()->mapFromGlobal(globalTopLeft));
    m_pDragImageBlock->setPos(m_pRoot->mapFromScene(scenePoint));
}

void ScriptsPane::endDragImage(bool hideBlock)
{
    if (EditorHost* editor = host())
        editor->dragBlock().cleanup(hideBlock);
    else if (hideBlock && m_pDragImageBlock)
        m_pDragImageBlock->setVisible(false);
    m_pDragImageBlock = nullptr;
}

// Snap targets

void ScriptsPane::findTargetsFor(Block* block)
{
    // Collected once, when the drag starts. Each entry holds the scene point where the carried
    // block's origin would lie after joining, so choosing one is a plain comparison of positions.
    possibleTargets.clear();
    // Nothing can follow a stack that ends in a terminal block, so it is not offered a place above
    // another stack, and below others only where nothing would have to come after it. An empty
    // C-shaped block is freed from that last limit, as it can take blocks in its mouth.
    const bool endsTerminal = block->bottomBlock()->m_isTerminal;
    const bool canWrap = block->isCShaped() && !block->m_subStack1;
    const int ownHeight = static_cast<int>(block->boundingRect().height());
    const int topHeight = block->m_shape ? block->m_shape->m_topHeight : 0;

    for (QGraphicsItem* child : m_pRoot->childItems()) {
        Block* top = asBlock(child);
        if (!top)
            continue;
        // Tested before loose reporters are skipped below: a reporter lying on the canvas offers
        // its slots to another reporter but nothing to a stack.
        if (block->m_isReporter) {
            findReporterTargetsIn(top);
            continue;
        }
        if (top->m_isReporter)
            continue;
        // The carried block would sit on top of the target, so its origin lies higher by its own
        // height, less the notch by which the two overlap.
        if (!endsTerminal && !top->m_isHat)
            possibleTargets.append({top->mapToScene(QPointF(0, BaseShape::NotchDepth - ownHeight)), top, 1});
        // Places the carried block so that its mouth meets the target: left by the mouth's inset
        // and up by the height of its top bar, less the notch.
        if (canWrap && !top->m_isHat)
            possibleTargets.append(
                {top->mapToScene(QPointF(-BaseShape::SubstackInset, BaseShape::NotchDepth - topHeight)), top, 4});
        if (!block->m_isHat)
            findCommandTargetsIn(top, endsTerminal && !canWrap);
    }
    for (const possibleTarget_t& target : qAsConst(possibleTargets))
        qCDebug(lcEditorTrace) << "target" << target.point << target.target << target.INSERT_TYPE;
}

// Follows the stack downwards and calls itself for the blocks in each mouth. With onlyEnds set, a
// place counts only if no block is there yet, since a terminal stack could not carry it on.
void ScriptsPane::findCommandTargetsIn(Block* top, bool onlyEnds)
{
    for (Block* b = top; b; b = b->m_nextBlock) {
        const BaseShape* outline = b->m_shape;
        if (outline && !b->m_isTerminal && (!onlyEnds || !b->m_nextBlock))
            possibleTargets.append({b->mapToScene(QPointF(0, outline->nextBlockY() - BaseShape::NotchDepth)), b, 0});
        if (outline && b->isCShaped()) {
            if (!onlyEnds || !b->m_subStack1)
                possibleTargets.append(
                    {b->mapToScene(QPointF(BaseShape::SubstackInset, outline->m_topHeight)), b, 2});
            if (outline->m_shapeType == IfElseShape && (!onlyEnds || !b->m_subStack2)) {
                // The second mouth starts below the top bar, the first mouth and the bar between
                // them: with a top of 30 and a first mouth of 40 that is 30 + 40 + 18 = 88, less
                // the notch depth.
                const int y =
                    outline->m_substack1Height + outline->m_topHeight + s_elseBarHeight - BaseShape::NotchDepth;
                possibleTargets.append({b->mapToScene(QPointF(BaseShape::SubstackInset, y)), b, 3});
            }
        }
        if (b->m_subStack1)
            findCommandTargetsIn(b->m_subStack1, onlyEnds);
        if (b->m_subStack2)
            findCommandTargetsIn(b->m_subStack2, onlyEnds);
    }
}

// Both empty slots and reporters already in a slot are targets, each at its own top left corner.
// The search goes on inside a nested reporter, so an inner slot competes with the reporter around
// it. Labels and other parts are passed over.
void ScriptsPane::findReporterTargetsIn(Block* top)
{
    for (Block* b = top; b; b = b->m_nextBlock) {
        for (ArgGroup* group : qAsConst(b->m_argGroups)) {
            for (const RowPart& part : qAsConst(group->m_items)) {
                QGraphicsItem* item = part.item();
                if (Block* reporter = asBlock(item)) {
                    possibleTargets.append({reporter->scenePos(), reporter, 0});
                    findReporterTargetsIn(reporter);
                } else if (BlockArg* slot = asBlockArg(item)) {
                    possibleTargets.append({slot->scenePos(), slot, 0});
                }
            }
        }
        if (b->m_subStack1)
            findReporterTargetsIn(b->m_subStack1);
        if (b->m_subStack2)
            findReporterTargetsIn(b->m_subStack2);
    }
}

// Horizontal distance counts half. A block 20 to the side and 12 above a target is 10 + 12 = 22
// away: near enough for a stack, whose limit is 30, but not for a reporter, whose limit is 15.
// With nothing in reach the result has a null target.
ScriptsPane::possibleTarget_t ScriptsPane::nearestTargetForBlockIn(Block* block, QList<possibleTarget_t>& targets)
{
    const int threshold = block->m_isReporter ? 15 : 30;
    // The targets are scene points, so this comparison too relies on the block's parent lying at
    // the scene's origin.
    const QPointF p = block->pos();
    possibleTarget_t best;
    // Kept whole: a later target wins only below the whole part of the distance chosen so far.
    int minimum = 100000;
    for (const possibleTarget_t& t : qAsConst(targets)) {
        const double d = qAbs((p.x() - t.point.x()) / 2) + qAbs(p.y() - t.point.y());
        if (minimum > d && d < threshold && dropCompatible(block, t.target)) {
            best = t;
            // A distance of 12.7 is kept as 12, so a later target at 12.3 does not replace it
            // while one at 11.9 does.
            minimum = static_cast<int>(d);
        }
    }
    return minimum < threshold ? best : possibleTarget_t();
}

// Command stacks pass at once, because findTargetsFor has already left out the places they cannot
// take. For a reporter the kind of the slot decides: b takes only blocks of type b, n and s only
// those of type r, and kinds not named here take any reporter.
bool ScriptsPane::dropCompatible(Block* block, QGraphicsItem* item)
{
    if (!block->m_isReporter)
        return true;
    Block* owner = asBlock(item->parentItem());
    QString kind;
    if (Block* reporter = asBlock(item)) {
        // Reporters that belong to a procedure hat or stand for its parameters cannot be replaced.
        if (reporter->isEmbeddedInProcHat() || reporter->isEmbeddedParameter())
            return false;
        // mid(1) drops the first character of the argument type, so that the rest compares with
        // the kinds below.
        kind = owner ? owner->argType(item).mid(1) : QString();
    } else if (BlockArg* slot = asBlockArg(item)) {
        kind = BlockArg::typeToString(slot->m_type);
        if (kind == QLatin1String("m")) {
            // Menus in a block of type h take no reporter at all; elsewhere the name of the menu
            // decides.
            if (owner && owner->m_type == QLatin1String("h"))
                return false;
            return s_reporterMenus.contains(slot->m_menuName);
        }
    }
    if (kind == QLatin1String("b"))
        return block->m_type == QLatin1String("b");
    if (kind == QLatin1String("n") || kind == QLatin1String("s"))
        return block->m_type == QLatin1String("r");
    return true;
}

// Sets nearestTarget, which the outline, the height preview and, on release, handleDrop all read.
void ScriptsPane::updateFeedbackFor(Block* block)
{
    nearestTarget = nearestTargetForBlockIn(block, possibleTargets);
    if (nearestTarget.target)
        updateFeedbackShape(block);
    else
        hideFeedbackShape();
    // Runs without a target too, so that a mouth stretched for an earlier target shrinks back to
    // its empty height.
    if (block->isCShaped() && !block->m_subStack1)
        updateHeight(block);
    qCDebug(lcEditorTrace) << "feedback" << block->pos() << nearestTarget.target << nearestTarget.INSERT_TYPE;
}

void ScriptsPane::updateFeedbackShape(Block* block)
{
    m_pFeedbackShape->setPos(m_pRoot->mapFromScene(nearestTarget.point));
    m_pFeedbackShape->setVisible(true);
    // For a stack the outline is taken from the carried block, for a reporter from the slot or
    // reporter that it would fill or replace.
    if (!block->m_isReporter) {
        const int type = nearestTarget.INSERT_TYPE;
        const bool commandBar = type != 1 && type != 4;
        int mouth = 0;
        // An outline around a target needs a mouth as high as what it would enclose; for the other
        // types it stays 0.
        if (type == 4) {
            if (Block* wrapped = asBlock(nearestTarget.target))
                mouth = static_cast<int>(wrapped->boundingRect().height());
        }
        m_pFeedbackShape->copyFeedbackShapeFrom(block, false, commandBar, mouth);
    } else if (Block* reporter = asBlock(nearestTarget.target)) {
        m_pFeedbackShape->copyFeedbackShapeFrom(reporter, true, false, 0);
    } else if (BlockArg* slot = asBlockArg(nearestTarget.target)) {
        m_pFeedbackShape->copyFeedbackShapeFrom(slot, true, false, 0);
    }
}

// Previews the mouth at the height of the block that would end up inside it: the block now below
// the target or in its mouth, or the target itself when wrapping. Joining above, or no target,
// gives the empty height.
void ScriptsPane::updateHeight(Block* block)
{
    Block* filler = nullptr;
    if (Block* target = asBlock(nearestTarget.target)) {
        switch (nearestTarget.INSERT_TYPE) {
        case 0: filler = target->m_nextBlock; break;
        case 2: filler = target->m_subStack1; break;
        case 3: filler = target->m_subStack2; break;
        case 4: filler = target; break;
        default: break;
        }
    }
    int height = BaseShape::EmptySubstackH;
    if (filler) {
        height = static_cast<int>(filler->boundingRect().height());
        // A stack that can be continued overlaps what follows by its notch, so a filler 50 high
        // counts as 50 less the notch depth. One that ends in a terminal block counts in full.
        if (!filler->bottomBlock()->m_isTerminal)
            height -= BaseShape::NotchDepth;
    }
    block->previewSubstack1Height(height);
}

// The outline is made once and used for each drag. The 10 x 10 size only stands until
// copyFeedbackShapeFrom gives it a real shape.
void ScriptsPane::addFeedbackShape()
{
    if (!m_pFeedbackShape) {
        m_pFeedbackShape = new BlockShape(RectShape, 0xFFFFFF);
        m_pFeedbackShape->setColor(s_feedbackColor);
    }
    m_pFeedbackShape->setWidthAndTopHeight(10, 10, false);
    m_pFeedbackShape->setZValue(s_feedbackZ);
    m_pFeedbackShape->setVisible(false);
    m_pFeedbackShape->setParentItem(m_pRoot);
}

void ScriptsPane::prepareToDrag(Block* block)
{
    findTargetsFor(block);
    // Forgets the choice of the previous drag until updateFeedbackFor makes a new one.
    nearestTarget = possibleTarget_t();
    addFeedbackShape();
}

void ScriptsPane::draggingDone()
{
    hideFeedbackShape();
    // The entries are bare pointers to items that may be removed after the drop, so they are not
    // kept between drags.
    possibleTargets.clear();
    nearestTarget = possibleTarget_t();
}

void ScriptsPane::hideFeedbackShape()
{
    m_pFeedbackShape->setVisible(false);
}
