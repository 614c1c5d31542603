/*
 * Holds one part of a block's row, either as a pointer to a graphics item, which keeps its own
 * place, or as a light record of a text layout or picture. Position and bounds come from whichever
 * is present, so callers can treat both alike, while paint() draws just the records.
 */
#include "blocks/RowPart.h"

#include "core/CSS.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QTransform>

RowPart RowPart::label(const QString& p_Text)
{
    RowPart part;
    // Set before the text, since setText() ignores a part that is not a label.
    part.m_kind = Label;
    part.setText(p_Text);
    return part;
}

RowPart RowPart::icon(const QPixmap* p_Picture)
{
    RowPart part;
    part.m_kind = Icon;
    part.m_picture = p_Picture;
    return part;
}

RowPart::RowPart(QGraphicsItem* p_Item)
    : m_item(p_Item)
{
}

QString RowPart::text() const
{
    return m_layout ? m_layout->text : QString();
}

void RowPart::setText(const QString& p_Text)
{
    // Unchanged text keeps its layout; a label without a layout counts as holding the empty text.
    if (m_kind != Label || (m_layout ? m_layout->text == p_Text : p_Text.isEmpty()))
        return;
    // The font lives in the layout, so a label that was emptied starts again with the interface
    // font.
    const QFont font = m_layout ? m_layout->font : CSS::font();
    m_layout = p_Text.isEmpty() ? nullptr : TextLayoutCache::layout(p_Text, font, TextLayoutCache::Lines);
}

QPointF RowPart::pos() const
{
    return m_item ? m_item->pos() : m_pos;
}

void RowPart::setPos(const QPointF& p_Pos)
{
    if (m_item)
        m_item->setPos(p_Pos);
    else
        m_pos = p_Pos;
}

void RowPart::setX(qreal p_X)
{
    setPos(QPointF(p_X, pos().y()));
}

QRectF RowPart::boundingRect() const
{
    switch (m_kind) {
    case Item: return m_item ? m_item->boundingRect() : QRectF();
    case Label: return m_layout ? m_layout->rect : QRectF();
    // A picture of 40 x 40 pixels with device pixel ratio 2 measures 20 x 20 here.
    case Icon: return m_picture ? QRectF(QPointF(0, 0), m_picture->size() / m_picture->devicePixelRatio()) : QRectF();
    }
    return QRectF();
}

void RowPart::paint(QPainter* p_Painter, const QPointF& p_Offset, const QTransform& p_Base) const
{
    if (m_kind == Item)
        return;
    const QPointF at = p_Offset + m_pos;
    // The shift applies before the base, so the base also scales the part's position.
    p_Painter->setWorldTransform(QTransform::fromTranslate(at.x(), at.y()) * p_Base);
    if (m_kind == Label && m_layout) {
        // Drawn as the label items draw a solid text: its glyphs filled, never outlined.
        static const QPen s_textPen = [] {
            QPen pen;
            pen.setBrush(QBrush(Qt::white, Qt::SolidPattern));
            return pen;
        }();
        p_Painter->setFont(m_layout->font);
        p_Painter->setPen(s_textPen);
        m_layout->layout.draw(p_Painter, QPointF(0, 0));
    } else if (m_kind == Icon && m_picture) {
        p_Painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        p_Painter->drawPixmap(QPointF(0, 0), *m_picture);
    }
}
