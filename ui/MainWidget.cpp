#include "ui/MainWidget.h"

#include "editor/DocContainer.h"

#include <QVBoxLayout>

MainWidget::MainWidget(Scratch* scratch, QWidget* parent)
    : QWidget(parent)
    , m_pDocContainer(new DocContainer(this, this))
    , m_pScratch(scratch)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pDocContainer);
}
