#pragma once

#include <QStringList>
#include <QWidget>

class MainWidget;
class QTabWidget;

// The open documents, as tabs.
class DocContainer : public QWidget
{
    Q_OBJECT
public:
    DocContainer(MainWidget* mainWidget, QWidget* parent);

    void tryOpenDocument(QString path);
    bool closeAllFile();

    QStringList openPaths() const { return m_paths; }
    int currentIndex() const;

private:
    MainWidget* m_pMainWidget;
    QTabWidget* m_pTabWidget;
    QStringList m_paths;
};
