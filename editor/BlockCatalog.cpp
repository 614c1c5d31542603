/*
 * Draws a category's name with a line of fixed length under it, in a box of fixed size.
 */
#include "editor/BlockCatalog.h"

#include "blocks/Specs.h"

#include <QPainter>

BlockCatalog::BlockCatalog(int id, QString name)
    : m_name(std::move(name))
    , m_id(id)
    , m_pen(QColor(15, 68, 165), 2)
{
    m_font.setPixelSize(18);
    m_font.setWeight(75);
}

QRectF BlockCatalog::boundingRect() const
{
    // The palette places a section's first block by this height, whatever the name's length.
    return QRectF(0, 0, 400, 40);
}

void BlockCatalog::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setFont(m_font);
    painter->setPen(m_pen);
    painter->drawText(QPointF(10, 20), m_name);
    painter->drawLine(QPointF(10, 30), QPointF(100, 30));
}

void BlockCatalog::languageChanged(LanguageChanger*)
{
    // Looked up by id, as the old name is no key.
    m_name = Specs::nameForCategory(m_id);
    update(boundingRect());
}
