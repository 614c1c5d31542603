#pragma once

#include <QMainWindow>
#include <QStringList>

class MainWidget;
class Scratch;

// The one top-level window: owns the project object and the main content widget, opens the
// projects it is asked to open and closes only when every document agrees.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void doubleClickOpenFile(QStringList files);

    // Least window size for a given available screen size.
    static QSize minimumSizeFor(const QSize& available);
    // The file name of a command-line entry: after the last backslash, else after the last "/".
    static QString entryFileName(const QString& entry);
    static bool isProjectFile(const QString& fileName);

    MainWidget* mainWidget() const { return m_pMainWidget; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showNotProjectMessage();
    // Tells the user what the settings file went through (a damaged file set aside, a save that
    // wrote nothing, a folder that cannot be used, a change that is not kept), once for each time.
    void showConfigNotices();

    Scratch* m_pScratch = nullptr;
    MainWidget* m_pMainWidget = nullptr;
};

extern MainWindow* pMainWindow;
