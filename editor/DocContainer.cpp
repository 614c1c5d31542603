#include "editor/DocContainer.h"

#include "editor/ScriptsPane.h"
#include "project/Scratch.h"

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
    addCanvas(QStringLiteral("scratch_1.sb2"));
}

ScriptsPane* DocContainer::addCanvas(const QString& title)
{
    auto* canvas = new ScriptsPane(Scratch::app, m_pMainWidget);
    m_pTabWidget->setCurrentIndex(m_pTabWidget->addTab(canvas, title));
    return canvas;
}

void DocContainer::tryOpenDocument(QString path)
{
    const int existing = m_paths.indexOf(path);
    if (existing >= 0) {
        m_pTabWidget->setCurrentIndex(existing + 1);
        return;
    }
    m_paths.append(path);
    addCanvas(QFileInfo(path).fileName());
}

bool DocContainer::closeAllFile()
{
    while (m_pTabWidget->count() > 1) {
        QWidget* page = m_pTabWidget->widget(1);
        m_pTabWidget->removeTab(1);
        delete page;
        m_paths.removeFirst();
    }
    return true;
}

int DocContainer::currentIndex() const
{
    return m_pTabWidget->currentIndex();
}

ScriptsPane* DocContainer::currentScriptPane() const
{
    return qobject_cast<ScriptsPane*>(m_pTabWidget->currentWidget());
}
