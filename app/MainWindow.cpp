/*
 * Sets up the main window and routes project files into it. The constructor's order matters:
 * project type, Scratch, Executor, main widget, then the menu wiring, because later steps are
 * handed what earlier ones made. Files arrive as FileOpen events or as a list of paths, and both
 * ways pass the same name check before the document container gets them. Notices collected by
 * Config become message dialogs once the event loop runs.
 */
#include "app/MainWindow.h"

#include "app/MenuActions.h"

#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/VisibleText.h"
#include "widgets/MessageDialog.h"
#include "editor/DocContainer.h"
#include "runtime/Scratch.h"
#include "runtime/Executor.h"
#include "ui/MainWidget.h"
#include "ui/TopView.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

// Set at the start of the constructor, so it is already valid while the child widgets are being
// built.
MainWindow* pMainWindow = nullptr;

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags())
{
    WRITE_LOG(-1, QStringLiteral(" MainWindow begin"));
    pMainWindow = this;
    // Before the children are made: set afterwards, a style sheet makes every widget below
    // work out its style again.
    setObjectName(QStringLiteral("MainWindow"));
    setStyleSheet(QStringLiteral("QWidget#MainWindow{border-image: url(:/images/res/images/frame_background.png);}"));
    MessageDialog::setDefaultParent(this);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorin Scratch"));

    // Has to come before the main widget, whose palette is built for the type in force at that
    // moment.
    CommonHelper::getInstance()->setProjectType(27);
    WRITE_LOG(-1, QStringLiteral(" MainWindow setProjectType(ROBOTCOMMTYPE_R5) end "));

    // Shared by the Executor and the main widget; the destructor deletes it by hand.
    m_pScratch = new Scratch(nullptr);
    Executor::createInstance(m_pScratch);
    WRITE_LOG(-1, QStringLiteral(" MainWindow Executor createInstance end "));

    if (QScreen* screen = QGuiApplication::primaryScreen())
        setMinimumSize(minimumSizeFor(screen->availableSize()));

    m_pMainWidget = new MainWidget(m_pScratch, this);
    setCentralWidget(m_pMainWidget);
    WRITE_LOG(-1, QStringLiteral(" MainWindow MainWidget end "));

    auto* menuActions = new MenuActions(m_pMainWidget, this);
    // The search covers the whole tree below the main widget. Without a TopView the menu actions
    // simply stay unconnected.
    if (TopView* topView = m_pMainWidget->findChild<TopView*>()) {
        menuActions->connectTopView(topView);
        // The top bar shows the type set above, before it was made. The palette was built for it
        // already: announcing the type again would build it a second time.
        topView->onProjectTypeChanged(CommonHelper::getInstance()->getProjectType());
    }


    // What the start found is shown once the window is up; later notices as they come.
    connect(Config::shared(), &Config::noticeAdded, this, &MainWindow::showConfigNotices, Qt::QueuedConnection);
    // Picks up notices recorded before the connection above existed. The zero delay holds the call
    // back until the constructor has returned and events are handled.
    QTimer::singleShot(0, this, &MainWindow::showConfigNotices);
    WRITE_LOG(-1, QStringLiteral(" MainWindow end "));
}

MainWindow::~MainWindow()
{
    // The Executor was created with m_pScratch, so it goes first and cannot meet a deleted object.
    Executor::destroyInstance();
    delete m_pScratch;
    m_pScratch = nullptr;
    // A window made later may have taken over the pointer, which is then left alone.
    if (pMainWindow == this)
        pMainWindow = nullptr;
}

QSize MainWindow::minimumSizeFor(const QSize& available)
{
    // Fractions are cut off: 1366 x 768 gives 956 x 614.
    return QSize(static_cast<int>(available.width() * 0.7), static_cast<int>(available.height() * 0.8));
}

QString MainWindow::entryFileName(const QString& entry)
{
    // A backslash decides even when a slash follows it: C:\a\b.sb2 and /a/b.sb2 both give b.sb2,
    // but a\b/c.sb2 gives b/c.sb2. A plain name comes back unchanged.
    const int backslash = entry.lastIndexOf(QLatin1Char('\\'));
    if (backslash >= 0)
        return entry.mid(backslash + 1);
    const int slash = entry.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        return entry.mid(slash + 1);
    return entry;
}

bool MainWindow::isProjectFile(const QString& fileName)
{
    // Only the text after the last dot counts, and case matters: a.b.sb2 passes, while a.SB2,
    // a.sb2.bak and a bare sb2 do not. The content is not looked at.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && fileName.mid(dot + 1) == QLatin1String("sb2");
}

void MainWindow::showNotProjectMessage()
{
    MessageDialog::information(tr("The file may be corrupted,\n or not in the correct format."), pMainWindow);
}

void MainWindow::showConfigNotices()
{
    // The loop walks a list of its own, so a notice added while a dialog is up does not disturb
    // it; that notice brings its own queued call.
    const QList<Config::Notice> notices = Config::takeNotices();
    for (const Config::Notice& notice : notices) {
        const QString path = VisibleText::escapeControls(notice.path);
        switch (notice.kind) {
        case Config::Notice::DamagedFileKept:
            MessageDialog::warning(tr("设置文件已损坏，已另存为 %1，设置已恢复为默认值").arg(path), this);
            break;
        case Config::Notice::DamagedValuesDropped:
            MessageDialog::warning(tr("设置文件中有无效的值，已另存为 %1，这些设置已恢复为默认值").arg(path), this);
            break;
        case Config::Notice::NotSaved:
            // A notice may carry a function that makes the text. It is called only here, when the
            // text is needed, and takes precedence over the ready detail.
            MessageDialog::warning(tr("设置无法保存：%1").arg(notice.detailLater ? notice.detailLater() : notice.detail), this);
            break;
        case Config::Notice::FolderRefused:
            // It stays so until the user acts: it stays on screen until it was read.
            MessageDialog::lastingWarning(tr("设置无法保存：%1").arg(notice.detailLater ? notice.detailLater() : notice.detail),
                                          this);
            break;
        case Config::Notice::ChangeNotKept:
            MessageDialog::warning(tr("此更改只保留到程序关闭：设置无法保存在文件夹 %1 中。").arg(path), this);
            break;
        case Config::Notice::ForeignFileSetAside: {
            // The settings went back to their defaults, and it names where the file went: it stays
            // on screen until it was read.
            const QString whose = notice.detailLater ? notice.detailLater() : notice.detail;
            // An empty aside means there is no new place to name, so the shorter text is used.
            // Passing all values to one arg() call matters: a "%1" inside a path is then not taken
            // for a placeholder.
            MessageDialog::lastingWarning(notice.aside.isEmpty()
                                       ? tr("程序没有使用文件 %1：%2").arg(path, whose)
                                       : tr("程序没有使用文件 %1：%2已将它移到 %3。")
                                             .arg(path, whose, VisibleText::escapeControls(notice.aside)),
                                   this);
            break;
        }
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // A close event arrives accepted, so a refusal by closeAllFile() has to be passed on with
    // ignore() to keep the window open.
    if (m_pMainWidget->m_pDocContainer->closeAllFile())
        QMainWindow::closeEvent(e);
    else
        e->ignore();
}

bool MainWindow::event(QEvent* e)
{
    // macOS hands over a document to open as this event rather than on the command line.
    if (e->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent*>(e)->file();
        if (isProjectFile(QFileInfo(path).fileName()))
            m_pMainWidget->m_pDocContainer->tryOpenDocument(path);
        else
            showNotProjectMessage();
        // A refused file counts as handled too, since the user has already been told.
        return true;
    }
    return QMainWindow::event(e);
}

void MainWindow::doubleClickOpenFile(QStringList files)
{
    for (const QString& entry : qAsConst(files)) {
        // An empty entry ends the whole run: with a.sb2, an empty entry and b.sb2, only a.sb2 is
        // opened.
        if (entry.isEmpty())
            return;
        qCDebug(lcApp) << "CustomApplication::doubleClickOpenFile = " << entry;
        WRITE_LOG(0, QStringLiteral("MainWindow::doubleClickOpenFile = ") + entry);
        // The check sees the bare name, so a dot in a folder name cannot mislead it; the container
        // gets the full entry. Each unsuitable entry brings its own message.
        if (isProjectFile(entryFileName(entry)))
            m_pMainWidget->m_pDocContainer->tryOpenDocument(entry);
        else
            showNotProjectMessage();
    }
}
