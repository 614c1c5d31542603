#pragma once

#include <QStringList>
#include <QWidget>

class MainWidget;
class QTabWidget;
class ScriptsPane;

// The open documents, as tabs; each shows its script canvas. Always holds one document at least.
class DocContainer : public QWidget
{
    Q_OBJECT
public:
    DocContainer(MainWidget* mainWidget, QWidget* parent);

    void tryOpenDocument(QString path);
    bool closeAllFile();

    QStringList openPaths() const { return m_paths; }
    int currentIndex() const;
    ScriptsPane* currentScriptPane() const;

private:
    ScriptsPane* addCanvas(const QString& title);

    MainWidget* m_pMainWidget;
    QTabWidget* m_pTabWidget;
    QStringList m_paths;
};
