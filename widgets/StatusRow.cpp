/*
 * Builds the whole row in its constructor, where the animation also starts, so a caller only has
 * to place the widget.
 */
#include "widgets/StatusRow.h"

#include "core/CSS.h"
#include "widgets/GifWidget.h"
#include "widgets/QSizePolicyWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

StatusRow::StatusRow(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);

    m_pLabel = new QLabel(text, this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pLabel->setFont(CSS::font());

    auto* gifHolder = new QSizePolicyWidget(this, QSizePolicyWidget::Square, 1.0);
    m_pGifWidget = new GifWidget(gifHolder);
    m_pGifWidget->m_pMovie->start();
    gifHolder->m_pChild = m_pGifWidget;

    // The stretches add up to six: 600 pixels split as 200 empty, 200 text, 100 animation, 100
    // empty, before spacing and size limits.
    layout->addStretch(2);
    layout->addWidget(m_pLabel, 2);
    layout->addWidget(gifHolder, 1);
    layout->addStretch(1);
}
