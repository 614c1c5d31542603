/*
 * Fills a scrollable scene with one section per known category of the project type, a header and
 * its blocks, laid out downwards by the running position m_nextY. The section offsets in
 * m_catAnchors tie the scroll value to a category index in both directions. A reload clears the
 * scene, lays out the sections and only then sizes the scene, because the size comes from the
 * layout. A press on a block puts a copy on the current canvas; from then on the palette moves the
 * shared overlay and forwards its own mouse events as canvas gesture steps.
 */
#include "editor/BlockPalette.h"

#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/Specs.h"
#include "editor/BlockCatalog.h"
#include "editor/DragBlock.h"
#include "editor/EditorHost.h"
#include "editor/QWidgetUtils.h"
#include "editor/TrashPane.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <iterator>

QSet<QString> g_obsoletedSpecs = {
    QStringLiteral("t0_startSmallMotor:"),
    QStringLiteral("t5_startMotor:"),
};

namespace {

// One row maps several project types to the same categories. categoriesOf() takes the first row
// that holds the type, and the order of the categories is their order down the palette.
struct CategoryList
{
    std::initializer_list<int> projectTypes;
    std::initializer_list<int> categories;
};

// clang-format off
const CategoryList s_categoryLists[] = {
    { { 8, 73, 75 },                 { 201, 202, 203, 6, 8 } },
    { { 25, 26, 27, 28, 29, 30 },    { 211, 212, 213, 6, 8 } },
    { { 10 },                        { 221, 222, 223, 6, 8 } },
};
// clang-format on

// Every other model (the other series, Tarsel codes without a model number) has no robot blocks
// here: it gets the categories any model runs, the same whatever was shown before.
const std::initializer_list<int> s_commonCategories = {6, 8};

// Headers and blocks start this far down; an anchor's offset is its header's y less this.
const int s_topY = 55;
// Serves as the right margin too: contentWidth() adds it to the widest block's right edge.
const int s_leftX = 20;
// Room left above the first header where something covers the palette's top.
const int s_headerClearance = 10;
// Below a header before its first block, and below every block.
const int s_headerSpace = 20;
const int s_blockSpace = 24;
// A separator row adds this much per character.
const int s_separatorSpace = 24;
// Offsets within this distance of a scroll value count as that category.
const int s_anchorTolerance = 9;
// A hover image scrolled above this line in the view goes away.
const int s_hoverTopLine = 65;

} // namespace

BlockPalette::BlockPalette(QWidget* parent)
    : QGraphicsView(parent)
    , m_pMainWidget(parent)
{
    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    // Holds only until loadAllBlocks() below sets a rectangle from the real content.
    scene->setSceneRect(0, 50, 100, 1000);

    // The style sheet set below selects this widget by name, as QWidget#BlockPalette.
    setObjectName(QStringLiteral("BlockPalette"));
    // Block outlines draw their shadows beyond their extents: the palette is repainted whole, as
    // the canvas is.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // ScrollHandDrag gives the viewport an open hand, so the arrow has to be set after it.
    viewport()->setCursor(Qt::ArrowCursor);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    setStyleSheet(scrollBarStyleSheet());
    viewport()->setStyleSheet(
        QStringLiteral("QWidget {background-image: url(:/block_palette/res/images/block_palette/bg.png);}"));
    // A palette held narrower than its widest block scrolls sideways to it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &BlockPalette::onVerticalScrollBarValueChanged);
    connect(CommonHelper::getInstance(), &CommonHelper::projectTypeChanged, this, &BlockPalette::onProjectTypeChanged);

    // Nothing outside can be connected yet, so the signals of this first load reach no other
    // object.
    loadAllBlocks(CommonHelper::getInstance()->getProjectType());

    m_pTrashPane = new TrashPane(this);
    m_pTrashPane->hide();
}

QString BlockPalette::scrollBarStyleSheet()
{
    return QStringLiteral(
        "QWidget#BlockPalette {background:rgba(0,0,0,30%);}"
        "QScrollBar{background:transparent;}"
        "QScrollBar:horizontal {border: none;background: rgba(0,0,0,1%); height: 15px;margin: 4px 10px 4px 10px; "
        "left:100px;right:100px}"
        "QScrollBar:vertical {border: none;background: rgba(0,0,0,1%); width: 15px;margin: 10px 4px 10px 4px;}"
        "QScrollBar::handle { background: rgb(113,216,217);min-width: 10px; max-width: 15px;} "
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical, QScrollBar::add-page:horizontal, "
        "QScrollBar::sub-page:horizontal {background:rgba(255,255,255,50%);}"
        "QScrollBar::add-line:horizontal { border: none;background: transparent;width: 10px;subcontrol-position: "
        "right;subcontrol-origin: margin;}"
        "QScrollBar::sub-line:horizontal {border: none;background: transparent;width: 10px;subcontrol-position: "
        "left; subcontrol-origin: margin;}"
        "QScrollBar::add-line:vertical { border: none;background: transparent;height: 10px;subcontrol-position: "
        "bottom;subcontrol-origin: margin;}"
        "QScrollBar::sub-line:vertical {border: none;background: transparent;height: 10px;subcontrol-position: "
        "top; subcontrol-origin: margin;}"
        "QScrollBar:left-arrow {border-image: url(:/block_palette/res/images/block_palette/ScrollBar/"
        "scroll_left.png);}"
        "QScrollBar:right-arrow {border-image: url(:/block_palette/res/images/block_palette/ScrollBar/"
        "scroll_right.png);}"
        "QScrollBar:up-arrow {border-image: url(:/block_palette/res/images/block_palette/ScrollBar/scroll_up.png);}"
        "QScrollBar:down-arrow {border-image: url(:/block_palette/res/images/block_palette/ScrollBar/"
        "scroll_down.png);}");
}

// Null when no host is found; the callers check for that and go without overlay or canvas.
EditorHost* BlockPalette::host() const
{
    return EditorHost::of(m_pMainWidget);
}

DragBlock* BlockPalette::dragBlock() const
{
    EditorHost* editor = host();
    return editor ? &editor->dragBlock() : nullptr;
}

// Loading

QVector<int> BlockPalette::categoriesOf(int projectType)
{
    // Type 26 is in the second row and gives 211, 212, 213, 6, 8. A type in no row, such as 99,
    // falls through to 6, 8.
    for (const CategoryList& list : s_categoryLists) {
        const auto& types = list.projectTypes;
        if (std::find(types.begin(), types.end(), projectType) != types.end())
            return QVector<int>(list.categories.begin(), list.categories.end());
    }
    return QVector<int>(s_commonCategories.begin(), s_commonCategories.end());
}

void BlockPalette::loadAllBlocks(int projectType)
{
    QVector<int> categories = categoriesOf(projectType);
    loadAllBlocks(categories);
}

void BlockPalette::loadAllBlocks(QVector<int>& categories)
{
    scene()->clear();
    // clear() has just deleted the palette's blocks, so the overlay must not keep pointers to
    // them. With m_pBlock null, later mouse moves and releases no longer count as a drag.
    if (DragBlock* overlay = dragBlock()) {
        overlay->m_pBlock = nullptr;
        overlay->m_pHoverBlock = nullptr;
    }
    m_catAnchors.clear();
    m_nextY = s_topY;

    for (int id : qAsConst(categories)) {
        const auto category = std::find_if(Specs::categories.cbegin(), Specs::categories.cend(),
                                           [id](const Specs::Category& c) { return c.id == id; });
        // An unknown id gets no header and no anchor, so a section index counts the sections laid
        // out, not the places in the given list.
        if (category == Specs::categories.cend())
            continue;
        // The first section starts at 55 and gets offset 0. Its header is 40 high and 20 is added
        // below, so its first block lies at 115.
        m_catAnchors.append({id, m_nextY - s_topY});
        auto* header = new BlockCatalog(id, category->name);
        header->setPos(s_leftX, m_nextY);
        scene()->addItem(header);
        m_nextY = static_cast<int>(m_nextY + header->boundingRect().height() + s_headerSpace);
        addBlocksForCategory(id, category->color);
    }
    // Measured from the last anchor's offset to the end of the layout, for sceneResize(). With a
    // last offset of 800 and m_nextY at 1200 it is 400; without sections it is the whole height.
    m_lastCatHeight = m_catAnchors.isEmpty() ? m_nextY : m_nextY - m_catAnchors.last().offset;
    sceneResize();
    // The sections changed under the scroll position, which may have stayed where it was.
    emitCurrentCatChanged(verticalScrollBar()->value());
    qCDebug(lcEditor) << "palette loaded" << m_catAnchors.size() << "categories, height" << m_nextY << "width"
                      << contentWidth();
    emit preferredWidthChanged();
}

// Goes through all the specification rows and picks this category's. The count of blocks placed
// starts again at each separator and at each row of another kind or category, so a separator makes
// a gap only behind blocks of this category, and a second one in a row adds nothing.
void BlockPalette::addBlocksForCategory(int category, int color)
{
    int placed = 0;
    for (const QStringList& row : qAsConst(Specs::commands)) {
        if (row.size() >= 4 && row.at(Specs::cat_index).toInt() == category) {
            // A skipped row leaves the count as it is, so a separator after it still makes its gap
            // if blocks came before.
            if (g_obsoletedSpecs.contains(row.at(Specs::opcode_index)))
                continue;
            Block* block = createBlock(row, color);
            block->unsetArgsCursor();
            addBlock(block);
            ++placed;
        } else if (row.size() == 1) {
            // A separator of two characters adds 48.
            if (placed > 0)
                m_nextY += s_separatorSpace * row.first().size();
            placed = 0;
        } else {
            placed = 0;
        }
    }
}

Block* BlockPalette::createBlock(QStringList row, int color)
{
    // All fields from defargs_index to the end of the row become the default arguments; a row that
    // ends before it gives an empty list.
    return new Block(row.at(Specs::spec_index), row.at(Specs::type_index), color, row.at(Specs::opcode_index),
                     row.mid(Specs::defargs_index));
}

void BlockPalette::addBlock(Block* block)
{
    block->setPos(s_leftX, m_nextY);
    // The block itself stays in its place; mousePressEvent() drags a copy.
    block->setFlag(QGraphicsItem::ItemIsMovable, false);
    scene()->addItem(block);
    // The height loses its fraction before the gap is added: 30.7 moves the next block down by 54.
    m_nextY += static_cast<int>(block->boundingRect().height()) + s_blockSpace;
    // The width here is provisional; loadAllBlocks() ends with sceneResize(), which sets the real
    // one.
    scene()->setSceneRect(0, 0, 100, m_nextY);
}

void BlockPalette::sceneResize()
{
    // The last section counts as at least one view height, or a short one could not be scrolled to
    // the top. With m_nextY at 1200, a last section of 400 and a view of 600, the scene is 800 +
    // 600 = 1400 high, which lets the view scroll down to the last offset, 800.
    scene()->setSceneRect(0, 0, std::max(width() - 20, contentWidth()),
                          (m_nextY - m_lastCatHeight) + std::max(height(), m_lastCatHeight));
}

int BlockPalette::coveredTopBand()
{
    return s_topY - s_headerClearance;
}

int BlockPalette::contentWidth() const
{
    // Headers are drawn wider than their words and may be cut; blocks may not.
    qreal right = 0;
    // Blocks nested in another block are left out, and so are the headers. A right edge at 180.2
    // gives 181 + 20 = 201; without blocks only the margin of 20 remains.
    for (QGraphicsItem* item : scene()->items()) {
        if (!item->parentItem() && asBlock(item))
            right = std::max(right, item->sceneBoundingRect().right());
    }
    return static_cast<int>(std::ceil(right)) + s_leftX;
}

int BlockPalette::preferredWidth() const
{
    // Takes the scroll bar's size hint, so its room is counted even while the bar is hidden.
    return contentWidth() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

Block* BlockPalette::findBlock(QGraphicsItem* item)
{
    // Climbs from a part of a block, such as an argument, to the nearest block around it. A header
    // or a null item gives null.
    for (; item; item = item->parentItem()) {
        if (Block* block = asBlock(item))
            return block;
    }
    return nullptr;
}

// Scroll position and category

int BlockPalette::categoryIndexAt(const QList<CatAnchor>& anchors, int scrollValue)
{
    const int n = anchors.size();
    for (int i = 0; i < n; ++i) {
        const int offset = anchors.at(i).offset;
        if (std::abs(offset - scrollValue) <= s_anchorTolerance)
            return i;
        if (offset < scrollValue && i < n - 1 && anchors.at(i + 1).offset > scrollValue)
            return i;
    }
    // Reached below the last offset and for an empty list, which gives -1. With offsets 0, 500 and
    // 900, a value of 300 gives 0, 500 gives 1, and 950 ends here with 2.
    return n - 1;
}

void BlockPalette::emitCurrentCatChanged(int scrollValue)
{
    // Emitted on every call, even if the index is the same as before; it is -1 while no section is
    // loaded.
    emit currentCatChanged(categoryIndexAt(m_catAnchors, scrollValue));
}

void BlockPalette::onSelectedCatChanged(int p_Index)
{
    // Also turns away the -1 that emitCurrentCatChanged() sends for an empty palette.
    if (p_Index < 0 || p_Index >= m_catAnchors.size())
        return;
    // centerOn() wants the middle of the view, so half the height is added to bring the offset to
    // the top edge: 600 high and offset 800 give 1100. The scroll bar then reports the move, and
    // currentCatChanged comes back from it.
    centerOn(0.5 * width() - 10, 0.5 * height() + m_catAnchors.at(p_Index).offset);
}

void BlockPalette::onVerticalScrollBarValueChanged(int value)
{
    DragBlock* overlay = dragBlock();
    // Only a hover image follows the scrolling; a drag image stays under the cursor.
    if (overlay && overlay->isVisible() && overlay->m_pHoverBlock && !overlay->m_pBlock) {
        // The view has already scrolled, so this is the block's new place. Once hidden, the image
        // stays away until hoverOver() shows one again.
        const QPoint point = mapFromScene(overlay->m_pHoverBlock->scenePos());
        if (point.y() > s_hoverTopLine)
            overlay->showHoverBlock(overlay->m_pHoverBlock, viewport()->mapToGlobal(point));
        else
            overlay->hide();
    }
    emitCurrentCatChanged(value);
}

void BlockPalette::onProjectTypeChanged(int p_type)
{
    if (DragBlock* overlay = dragBlock())
        overlay->cleanupPixmaps();
    loadAllBlocks(p_type);
}

void BlockPalette::languageChanged(LanguageChanger*)
{
    if (DragBlock* overlay = dragBlock())
        overlay->cleanupPixmaps();
    // The blocks take their new texts as listeners of their own, in no set order with this one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Only the width is measured anew; the anchors, m_nextY and the blocks' positions stay
            // as loaded.
            sceneResize();
            emit preferredWidthChanged();
        },
        Qt::QueuedConnection);
}

// Mouse and size

void BlockPalette::resizeEvent(QResizeEvent* event)
{
    m_pTrashPane->setGeometry(0, 0, width(), height());
    // The scene's size depends on the view's: a taller view needs more room below the last
    // section.
    sceneResize();
    QGraphicsView::resizeEvent(event);
}

void BlockPalette::wheelEvent(QWheelEvent* event)
{
    QGraphicsView::wheelEvent(event);
}

void BlockPalette::hoverOver(QPoint viewPoint)
{
    DragBlock* overlay = dragBlock();
    if (!overlay)
        return;
    // itemAt() gives the topmost item, often a part of a block, hence the climb to the block.
    Block* block = findBlock(itemAt(viewPoint));
    if (!block) {
        overlay->hide();
        return;
    }
    const QPoint topLeft = mapFromScene(block->scenePos());
    // The overlay is placed in global coordinates, so the block's corner goes from scene to
    // viewport to screen.
    overlay->showHoverBlock(block, viewport()->mapToGlobal(topLeft));
}

void BlockPalette::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        hoverOver(event->pos());
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    DragBlock* overlay = dragBlock();
    // The button is held but no block is carried: the base class scrolls the palette by hand.
    if (!overlay || !overlay->m_pBlock) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // The base class is left out here, so a carried block does not scroll the palette as well.
    overlay->setPos(event->globalPos() - m_dragOffset);
    forwardToCanvas(&ScriptsPane::mouseMove, event, overlay->m_pBlock);
}

void BlockPalette::mousePressEvent(QMouseEvent* event)
{
    Block* pressed = nullptr;
    // Topmost first. A press on a part of a block passes over that part and finds the block in the
    // list behind it.
    const QList<QGraphicsItem*> under = items(event->pos());
    for (QGraphicsItem* item : under) {
        if ((pressed = asBlock(item)))
            break;
    }
    EditorHost* editor = host();
    ScriptsPane* canvas = editor ? editor->currentScriptPane() : nullptr;
    // Without a block or a canvas to take it, the press starts the base class's scrolling by hand.
    if (!pressed || !canvas) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    viewport()->setCursor(Qt::ClosedHandCursor);
    // Where the block was gripped: a press at (60, 130) on a block at (20, 115) gives (40, 15).
    // Taken off the later global positions, it keeps that point under the cursor.
    m_dragOffset = event->pos() - mapFromScene(pressed->scenePos());

    Block* copy = pressed->copy();
    if (!copy) {
        qCWarning(lcEditor) << "palette block" << pressed->m_op << "could not be copied";
        return;
    }
    // Drawn with the canvas's transform, so the image has the size the block will have there.
    QPixmap* pixmap = QWidgetUtils::readBlockPixmap2(copy, canvas->transform());
    canvas->addChild(copy);
    // Has to come before the canvas gets its mouseDown, so that the overlay already carries the
    // copy when the gesture starts.
    editor->dragBlock().init(pixmap, copy, event->globalPos() - m_dragOffset);
    // The pixmap is this method's to free, so init() must not hold on to the pointer.
    delete pixmap;
    forwardToCanvas(&ScriptsPane::mouseDown, event, copy);
}

void BlockPalette::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // The base class sets the open hand again on release, so the arrow must follow it.
    viewport()->setCursor(Qt::ArrowCursor);
    DragBlock* overlay = dragBlock();
    if (!overlay || !overlay->m_pBlock)
        return;
    // The release may come from elsewhere than the last move: the copy is dropped where it is.
    overlay->setPos(event->globalPos() - m_dragOffset);
    forwardToCanvas(&ScriptsPane::mouseUp, event, overlay->m_pBlock);
}

void BlockPalette::forwardToCanvas(void (ScriptsPane::*step)(ScriptsPane::MouseEvent&), QMouseEvent* event,
                                   Block* target)
{
    EditorHost* editor = host();
    // Looked up for each step, so a step goes to the canvas current at that moment, and is dropped
    // if there is none.
    ScriptsPane* canvas = editor ? editor->currentScriptPane() : nullptr;
    if (!canvas)
        return;
    // In the canvas's viewport, where the gesture steps read positions.
    QMouseEvent forwarded(event->type(), canvas->viewport()->mapFromGlobal(event->globalPos()), event->windowPos(),
                          event->screenPos(), event->button(), event->buttons(), event->modifiers());
    ScriptsPane::MouseEvent ev;
    // Points to a local event, valid only during the call; a gesture step must not store it.
    ev.event = &forwarded;
    ev.target = target;
    ev.reserved = false;
    // Set for every step, the release included; what the buttons really do is in the forwarded
    // event.
    ev.buttonDown = true;
    ev.fromPalette = true;
    (canvas->*step)(ev);
}
