#include "ui/MainWidget.h"

#include "editor/DocContainer.h"
#include "ui/TopView.h"

#include <QVBoxLayout>

MainWidget::MainWidget(Scratch* scratch, QWidget* parent)
    : QWidget(parent)
    , m_pScratch(scratch)
{
    // The top bar exists before the document tabs, which connect its actions.
    m_pTopView = new TopView(this);
    m_pDocContainer = new DocContainer(this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pTopView);
    layout->addWidget(m_pDocContainer, 1);
}
