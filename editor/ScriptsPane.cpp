#include "editor/ScriptsPane.h"

#include "blocks/Block.h"
#include "core/LogCategories.h"
#include "editor/MoveCommand.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPen>

namespace {

const QColor s_runFeedbackColor(0x2E, 0xC8, 0x3C);
const qreal s_runFeedbackWidth = 3;
// Above every stack and comment of the canvas.
const qreal s_runFeedbackZ = 1e6;

} // namespace

RootItem::RootItem()
    : m_size(-1, -1)
{
}

void RootItem::setSize(QSizeF size)
{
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

ScriptsPane::ScriptsPane(Scratch* app, MainWidget* mainWidget)
    : m_pApp(app)
    , m_MainWidget(mainWidget)
    , m_pRoot(new RootItem())
    , m_pRunFeedback(new QGraphicsPathItem())
{
    auto* scene = new QGraphicsScene(this);
    scene->setSceneRect(0, 0, SceneSize, SceneSize);
    setScene(scene);
    setDragMode(QGraphicsView::ScrollHandDrag);
    viewport()->setCursor(Qt::ArrowCursor);
    scene->addItem(m_pRoot);
    m_pRoot->setPos(0, 0);
    m_pRoot->setSize(QSizeF(SceneSize, SceneSize));

    m_pRunFeedback->setPen(QPen(s_runFeedbackColor, s_runFeedbackWidth));
    m_pRunFeedback->setBrush(Qt::NoBrush);
    m_pRunFeedback->setZValue(s_runFeedbackZ);
    m_pRunFeedback->setAcceptedMouseButtons(Qt::NoButton);
    m_pRunFeedback->setVisible(false);
    scene->addItem(m_pRunFeedback);
}

void ScriptsPane::updateRunFeedback(Block* block)
{
    const QPointF position = block->scenePos();
    qCDebug(lcEditor) << "updateRunFeedback " << block << position;
    m_pRunFeedback->setPos(position);
    m_pRunFeedback->setPath(block->shape());
    m_pRunFeedback->setVisible(true);
}

void ScriptsPane::addChild(QGraphicsItem* item)
{
    item->setParentItem(m_pRoot);
}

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

void ScriptsPane::mousePressEvent(QMouseEvent* event)
{
    m_pressPoint = event->localPos().toPoint();
    QGraphicsView::mousePressEvent(event);
}

ScriptsPane* ScriptsPane::of(const QGraphicsItem* item)
{
    if (!item || !item->scene())
        return nullptr;
    const QList<QGraphicsView*> views = item->scene()->views();
    for (QGraphicsView* view : views) {
        if (auto* pane = qobject_cast<ScriptsPane*>(view))
            return pane;
    }
    return nullptr;
}
