/*
 * Lays two child widgets over the whole overlay, a sheet that fills it and a bin centred on it, at
 * construction and again at every resize.
 */
#include "editor/TrashPane.h"

#include <QResizeEvent>

TrashPane::TrashPane(QWidget* parent)
    : QWidget(parent)
    , m_pTrashIcon(nullptr)
    , m_pTrashBackground(new QWidget(this))
{
    // The sheet first, so that the bin lies above it.
    m_pTrashIcon = new QWidget(this);
    m_pTrashBackground->setObjectName(QStringLiteral("TrashPane-bg"));
    m_pTrashBackground->setStyleSheet(QStringLiteral("QWidget#TrashPane-bg{background-color:rgba(0,0,0,50%);}"));
    m_pTrashIcon->setObjectName(QStringLiteral("TrashPane-icon"));
    layoutChildren();
}

void TrashPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // An empty style sheet marks the first show, so later shows leave the picture alone.
    if (m_pTrashIcon->styleSheet().isEmpty()) {
        m_pTrashIcon->setStyleSheet(QStringLiteral(
            "QWidget#TrashPane-icon{border-image: url(:/block_palette/res/images/block_palette/trash_open.png);}"));
    }
}

QRect TrashPane::iconGeometry(QSize size)
{
    // The bin keeps a 92 by 120 shape, cut to whole pixels: an overlay of 200 by 600 gives w 60, h
    // 78 and the corner (70, 261).
    const int w = static_cast<int>(0.3 * size.width());
    const int h = static_cast<int>(120.0 * w / 92.0);
    return QRect(static_cast<int>(0.5 * size.width() - 0.5 * w), static_cast<int>(0.5 * size.height() - 0.5 * h), w, h);
}

void TrashPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void TrashPane::layoutChildren()
{
    m_pTrashBackground->setGeometry(0, 0, width(), height());
    m_pTrashIcon->setGeometry(iconGeometry(size()));
}
