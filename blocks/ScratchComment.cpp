#include "blocks/ScratchComment.h"

#include "core/LogCategories.h"
#include "scene/QGraphicsShape.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "core/JsonRead.h"

#include <QGraphicsTextItem>

#include <cmath>

namespace {
// Height that a collapsed comment stores for itself; opened, it gets the default height instead.
constexpr double CollapsedHeight = 19;
constexpr double DefaultHeight = 200;

// Positions and sizes are kept whole and within the canvas's reach: a number read toward zero,
// anything else 0.
double wholeNumber(const QJsonValue& p_Value)
{
    return std::trunc(JsonRead::coordinate(p_Value));
}
} // namespace

ScratchComment::ScratchComment(const QString& p_Text, bool p_Open, int p_Width, int p_BlockID, QGraphicsItem* p_pParent)
    : QGraphicsObject(p_pParent)
    , m_blockID(p_BlockID)
    , m_width(p_Width)
    , m_height(DefaultHeight)
    , m_isOpen(p_Open)
    , m_expandedWidth(p_Width)
    , m_expandedHeight(DefaultHeight)
{
    m_pFrame = new QGraphicsShape(this);
    m_pTitleBar = new QGraphicsShape(this);
    m_shownText = p_Text.isEmpty() ? tr("add comment here...") : p_Text;
}

QGraphicsTextItem* ScratchComment::contents()
{
    if (!m_pContents) {
        m_pContents = new QGraphicsTextItem(m_shownText, this);
        m_pContents->setPos(5, 20);
        // A text item takes hover events by default; this one has nothing to show for them.
        m_pContents->setAcceptHoverEvents(false);
    }
    return m_pContents;
}

QVariant ScratchComment::itemChange(GraphicsItemChange p_Change, const QVariant& p_Value)
{
    if (p_Change == ItemSceneHasChanged && scene())
        contents();
    return QGraphicsObject::itemChange(p_Change, p_Value);
}

QRectF ScratchComment::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

void ScratchComment::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

QJsonArray ScratchComment::toJsonArray() const
{
    const QJsonArray l_Array{pos().x(),
                             pos().y(),
                             m_isOpen ? m_width : m_expandedWidth,
                             m_isOpen ? m_height : m_expandedHeight,
                             m_isOpen,
                             m_blockID,
                             m_text};
    qCDebug(lcEditor) << this << "josn:" << l_Array;
    return l_Array;
}

ScratchComment* ScratchComment::fromArray(const QJsonArray& p_Array)
{
    auto* l_pComment = new ScratchComment(QString(), true, 150, -1, nullptr);
    l_pComment->setPos(wholeNumber(p_Array.at(0)), wholeNumber(p_Array.at(1)));
    // Anything but a whole number (null, a missing value) links the comment to no block.
    l_pComment->m_blockID = JsonRead::integer(p_Array.at(5), -1);
    l_pComment->m_text = JsonRead::string(p_Array.at(6));
    // What the user wrote is shown; the placeholder only stands in for an empty text.
    if (!l_pComment->m_text.isEmpty())
        l_pComment->m_shownText = l_pComment->m_text;
    l_pComment->m_isOpen = JsonRead::boolean(p_Array.at(4));

    const double l_Width = wholeNumber(p_Array.at(2));
    const double l_Height = wholeNumber(p_Array.at(3));
    l_pComment->prepareGeometryChange();
    if (l_pComment->m_isOpen) {
        l_pComment->m_width = l_Width;
        l_pComment->m_height = l_Height;
    } else {
        l_pComment->m_expandedWidth = l_Width;
        l_pComment->m_expandedHeight = l_Height == CollapsedHeight ? DefaultHeight : l_Height;
    }
    qCDebug(lcEditor) << l_pComment << "josn:" << p_Array;
    return l_pComment;
}

void ScratchComment::updateBlockRef(const QList<QGraphicsItem*>& p_Blocks)
{
    if (m_blockID < 0 || m_blockID >= p_Blocks.size())
        return;
    m_pBlockRef = asBlock(p_Blocks.at(m_blockID));
}

void ScratchComment::updateBlockID(const QList<QGraphicsItem*>& p_Blocks)
{
    if (!m_pBlockRef)
        return;
    m_blockID = p_Blocks.indexOf(m_pBlockRef.data());
}
