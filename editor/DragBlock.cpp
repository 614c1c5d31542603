/*
 * Lets one label serve both as the picture of a block being dragged and as the picture of the
 * palette block under the mouse. A drag runs init, then setPos for each move, then cleanup; the
 * points are screen points, turned into label and scene positions here. Hover pictures are
 * rendered on first need from a copy of the block and kept in a map that owns them. Mouse and
 * wheel input is rebuilt in the coordinates of the palette's viewport and passed straight to the
 * palette's handlers.
 */
#include "editor/DragBlock.h"

#include "blocks/Block.h"
#include "editor/BlockPalette.h"
#include "editor/EditorHost.h"
#include "editor/QWidgetUtils.h"
#include "editor/ScriptsPane.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>

namespace {

// A rendered block's origin lies this far right of and below the image's top-left corner.
const QPoint s_imageMargin(5, 5);

} // namespace

DragBlock::DragBlock(QWidget* parent)
    : QLabel(parent)
    , m_pMainWidget(parent)
{
    setCursor(Qt::OpenHandCursor);
    hide();
}

DragBlock::~DragBlock()
{
    cleanupPixmaps();
}

EditorHost* DragBlock::host() const
{
    return EditorHost::of(m_pMainWidget);
}

void DragBlock::init(QPixmap* pixmap, Block* block, QPoint globalPos)
{
    // Taking off the margin puts the block's origin, not the image's corner, on the point: for a
    // local point (100, 50) the label starts at (95, 45).
    setGeometry(QRect(m_pMainWidget->mapFromGlobal(globalPos) - s_imageMargin, pixmap->size()));
    setPixmap(*pixmap);
    m_pBlock = block;
    show();
    raise();
    // Comes after m_pBlock is set, because setPos also moves the block in the scene.
    setPos(globalPos);
}

void DragBlock::setPos(QPoint globalPos)
{
    // The block in the image lies at the point, where the block item is.
    move(m_pMainWidget->mapFromGlobal(globalPos) - s_imageMargin);
    EditorHost* editor = host();
    ScriptsPane* canvas = editor ? editor->currentScriptPane() : nullptr;
    if (!m_pBlock || !canvas)
        return;
    // The position is a scene point, so it is right for a block without a parent or with a parent
    // lying at the scene's origin.
    m_pBlock->setPos(canvas->mapToScene(canvas->viewport()->mapFromGlobal(globalPos)));
}

void DragBlock::cleanup(bool hideBlock)
{
    if (hideBlock && m_pBlock)
        m_pBlock->setVisible(false);
    m_pBlock = nullptr;
    hide();
}

void DragBlock::showHoverBlock(Block* block, QPoint globalTopLeft)
{
    m_pHoverBlock = block;
    // The cache is keyed by address, so an entry must not outlive its block: a new block at the
    // same address would get the old picture.
    QPixmap* image = m_hoverPixmaps.value(block, nullptr);
    if (!image) {
        image = createPixmap(block);
        // A failure is not cached, so the next hover tries again.
        if (!image)
            return;
        m_hoverPixmaps.insert(block, image);
    }
    setPixmap(*image);
    setGeometry(QRect(m_pMainWidget->mapFromGlobal(globalTopLeft) - s_imageMargin, image->size()));
    show();
    raise();
}

void DragBlock::cleanupPixmaps()
{
    qDeleteAll(m_hoverPixmaps);
    m_hoverPixmaps.clear();
}

QPixmap* DragBlock::createPixmap(Block* block)
{
    // Rendering takes a block out of its scene, so a copy is drawn and the palette keeps its own
    // block.
    Block* copy = block->copy();
    if (!copy)
        return nullptr;
    QPixmap* image = QWidgetUtils::readBlockPixmap2(copy, QTransform());
    // After rendering the copy is in no scene, so nothing else would free it.
    delete copy;
    return image;
}

void DragBlock::mousePressEvent(QMouseEvent* event)
{
    setCursor(Qt::ClosedHandCursor);
    forwardMouse(event);
}

void DragBlock::mouseReleaseEvent(QMouseEvent* event)
{
    setCursor(Qt::OpenHandCursor);
    forwardMouse(event);
}

void DragBlock::mouseMoveEvent(QMouseEvent* event)
{
    forwardMouse(event);
}

void DragBlock::forwardMouse(QMouseEvent* event)
{
    EditorHost* editor = host();
    BlockPalette* palette = editor ? editor->blockPalette() : nullptr;
    if (!palette)
        return;
    // In the palette's viewport, where its own mouse events are.
    QMouseEvent forwarded(event->type(), palette->viewport()->mapFromGlobal(event->globalPos()), event->windowPos(),
                          event->screenPos(), event->button(), event->buttons(), event->modifiers());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        palette->mousePressEvent(&forwarded);
        break;
    case QEvent::MouseButtonRelease:
        palette->mouseReleaseEvent(&forwarded);
        break;
    default:
        palette->mouseMoveEvent(&forwarded);
        break;
    }
}

void DragBlock::wheelEvent(QWheelEvent* event)
{
    EditorHost* editor = host();
    BlockPalette* palette = editor ? editor->blockPalette() : nullptr;
    if (!palette)
        return;
    QWheelEvent forwarded(palette->viewport()->mapFromGlobal(event->globalPosition().toPoint()),
                          event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                          event->modifiers(), event->phase(), event->inverted(), event->source());
    palette->wheelEvent(&forwarded);
}

void DragBlock::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    hide();
}
