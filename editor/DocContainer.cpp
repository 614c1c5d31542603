#include "editor/DocContainer.h"

#include <QFileInfo>
#include <QTabWidget>
#include <QVBoxLayout>

DocContainer::DocContainer(MainWidget* mainWidget, QWidget* parent)
    : QWidget(parent)
    , m_pMainWidget(mainWidget)
    , m_pTabWidget(new QTabWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pTabWidget);
}

void DocContainer::tryOpenDocument(QString path)
{
    const int existing = m_paths.indexOf(path);
    if (existing >= 0) {
        m_pTabWidget->setCurrentIndex(existing);
        return;
    }
    m_paths.append(path);
    m_pTabWidget->setCurrentIndex(m_pTabWidget->addTab(new QWidget(), QFileInfo(path).fileName()));
}

bool DocContainer::closeAllFile()
{
    while (m_pTabWidget->count() > 0) {
        QWidget* page = m_pTabWidget->widget(0);
        m_pTabWidget->removeTab(0);
        delete page;
        m_paths.removeFirst();
    }
    return true;
}

int DocContainer::currentIndex() const
{
    return m_pTabWidget->currentIndex();
}
