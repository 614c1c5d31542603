// Opens one dialog of the main window as the window opens it, on the display the environment
// names, and reports where it stands once it has shown and kept still: the screen's available
// area, the window's frame, the drawn panel and every button and entry field, in the toolkit's
// (logical) pixels, and the window's X id. At the next line on its standard input it closes the
// dialog and ends. The dialog is named by the only argument:
//   robot-select, connection, hotspot, program-name, progress, about, software-update,
//   firmware-update, open-file, save-file, replace-question, close-question,
//   toast (a message over a small window at the screen's top left corner, which the window
//   manager does not place, as a window reaching under a panel)
// Output, one item a line: "available R", "frame R", "panel R", "window ID", "control NAME R",
// "current R" (the robot selection's current model, cut to what its list shows), "end"; R is
// "x y w h". A dialog that does not show within 30 s ends the probe with status 1.
//
// With the arguments "panel top N" or "panel left N" it stands in for a desktop's panel instead:
// a window along that edge, N device pixels deep, that reserves its strip of the screen
// (_NET_WM_STRUT_PARTIAL, set with xprop), then "ready" on a line, until the next line of input.
#include "BlockTestSupport.h"
#include "TestSupport.h"

#include "app/MainWindow.h"
#include "core/Config.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "ui/MainWidget.h"
#include "ui/RobotTypeSelect.h"
#include "ui/TopView.h"
#include "update/FwUpDialog.h"
#include "update/UpdateSettings.h"
#include "widgets/MessageDialog.h"
#include "widgets/ProgressDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QUndoCommand>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The drawn panel of the frameless dialogs; the window itself for the others.
QRect panelOf(QWidget* dialog)
{
    for (const char* name : {"RobotTypeSelect_bg", "m_pBackground", "m_pPanel", "m_bgLabel"}) {
        if (auto* panel = dialog->findChild<QWidget*>(QString::fromLatin1(name)); panel && panel->isVisible())
            return globalRect(panel);
    }
    return dialog->frameGeometry();
}

void report(QWidget* dialog)
{
    QTextStream out(stdout);
    const QScreen* screen = dialog->screen();
    out << "available " << rectText(screen->availableGeometry()) << '\n';
    out << "frame " << rectText(dialog->frameGeometry()) << '\n';
    out << "panel " << rectText(panelOf(dialog)) << '\n';
    // The platform window's: a translucent window may have been made anew since the widget noted
    // its id (the toast's).
    dialog->winId();
    out << "window " << dialog->windowHandle()->winId() << '\n';
    const QList<QWidget*> controls = dialog->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!control->isVisible() || !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control)))
            continue;
        // Buttons inside a list or a view (the file dialog's) belong to what scrolls there.
        if (control->parentWidget() && qobject_cast<QAbstractScrollArea*>(control->parentWidget()->parentWidget()))
            continue;
        const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                             : control->objectName();
        out << "control " << QString(name).remove(QLatin1Char(' ')) << ' ' << rectText(globalRect(control)) << '\n';
    }
    if (qobject_cast<RobotTypeSelect*>(dialog)) {
        QListWidget* list = nullptr;
        for (QListWidget* candidate : dialog->findChildren<QListWidget*>()) {
            if (candidate->viewMode() == QListView::IconMode)
                list = candidate;
        }
        const QList<QListWidgetItem*> selected = list ? list->selectedItems() : QList<QListWidgetItem*>();
        if (!selected.isEmpty()) {
            const QRect entry = list->visualItemRect(selected.first()).intersected(list->viewport()->rect());
            out << "current "
                << rectText(entry.isEmpty() ? QRect() : entry.translated(list->viewport()->mapToGlobal(QPoint(0, 0))))
                << '\n';
        }
    }
    out << "end\n";
    out.flush();
}

// Waits for the dialog that `find` gives to show and keep its place for half a second (the
// window manager places it after it is mapped) and reports it; at the next line of input it
// closes the dialog and ends the program.
class Watcher : public QObject
{
public:
    explicit Watcher(std::function<QWidget*()> find)
        : m_find(std::move(find))
    {
        connect(&m_timer, &QTimer::timeout, this, &Watcher::poll);
        m_timer.start(100);
        m_clock.start();
    }

    // Once set, the first dialog found is handed to it, and the next one is reported.
    std::function<void(QWidget*)> m_before;

private:
    void poll()
    {
        if (m_clock.elapsed() > 30000) {
            std::fputs("no dialog within 30 s\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(1);
            return;
        }
        QWidget* dialog = m_find();
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        if (m_before) {
            const auto before = std::exchange(m_before, nullptr);
            m_first = dialog;
            before(dialog);
            return;
        }
        if (dialog == m_first)
            return;
        const QRect place = dialog->frameGeometry();
        if (dialog != m_last || place != m_place) {
            m_last = dialog;
            m_place = place;
            m_still.start();
            return;
        }
        if (m_still.elapsed() < 500)
            return;
        m_timer.stop();
        report(dialog);
        // The dialog stays until the reader has seen it on the server.
        std::getchar();
        dialog->close();
        QCoreApplication::exit(0);
    }

    std::function<QWidget*()> m_find;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_still;
    QWidget* m_first = nullptr;
    QWidget* m_last = nullptr;
    QRect m_place;
};

// The panel: a window along the edge that reserves its strip of the screen; status 1 when xprop
// fails.
int standInForAPanel(const QString& edge, int depth)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const bool top = edge == QLatin1String("top");
    QWidget panel;
    panel.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    panel.setGeometry(top ? QRect(0, 0, screen.width(), depth) : QRect(0, 0, depth, screen.height()));
    panel.show();
    QElapsedTimer clock;
    clock.start();
    while (!(panel.windowHandle() && panel.windowHandle()->isExposed()) && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // left, right, top, bottom, then the start and end of each along its edge.
    const QList<int> strut = top ? QList<int>{0, 0, depth, 0, 0, 0, 0, 0, 0, screen.width() - 1, 0, 0}
                                 : QList<int>{depth, 0, 0, 0, 0, screen.height() - 1, 0, 0, 0, 0, 0, 0};
    QStringList values;
    for (const int value : strut)
        values << QString::number(value);
    const int status = QProcess::execute(QStringLiteral("xprop"),
                                         {QStringLiteral("-id"), QString::number(panel.winId()), QStringLiteral("-f"),
                                          QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("32c"),
                                          QStringLiteral("-set"), QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                                          values.join(QLatin1Char(','))});
    if (status != 0)
        return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    std::getchar();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QuorinTest::prepareEnvironment();
    QApplication app(argc, argv);
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("panel"))
        return standInForAPanel(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]).toInt());
    QuorinTest::initApplication();
    RobotTypeSelect::initialize();
    QuorinTest::BlockTables tables;
    const QString dialog = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    // An address that refuses at once: the check fails without a wait.
    Config::setValue(UpdateSettings::ServiceKey, QStringLiteral("http://127.0.0.1:9"));

    MainWindow window(nullptr);
    window.showMaximized();
    MainWidget* main = window.mainWidget();
    TopView* top = main->topView();
    DocContainer* docs = main->m_pDocContainer;

    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("existing.sb2"));
    QuorinTest::writeFile(existing, QByteArray("x"));

    // Under the panel, where the window manager would not put a window of its own.
    QWidget corner;
    corner.setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    corner.setGeometry(0, 0, 200, 100);

    Watcher watcher([main, dialog, &corner]() -> QWidget* {
        if (dialog == QLatin1String("progress"))
            return main->m_pProgressDlg;
        if (dialog == QLatin1String("toast")) {
            auto* toast = corner.findChild<MessageDialog*>();
            // Held while it is measured: it would fade and go.
            if (auto* fade = toast ? toast->findChild<QPropertyAnimation*>() : nullptr)
                fade->pause();
            return toast;
        }
        return QApplication::activeModalWidget();
    });
    std::function<void()> open;
    if (dialog == QLatin1String("robot-select")) {
        open = [top] { top->m_pRobotSwitch->click(); };
    } else if (dialog == QLatin1String("connection")) {
        open = [main] { main->onLinkButtonClicked(); };
    } else if (dialog == QLatin1String("hotspot")) {
        // The hotspot dialog opens from the connection dialog's settings button.
        watcher.m_before = [](QWidget* connection) {
            if (auto* settings = connection->findChild<QPushButton*>(QStringLiteral("m_pSettingButton")))
                QTimer::singleShot(0, settings, &QPushButton::click);
        };
        open = [main] { main->onLinkButtonClicked(); };
    } else if (dialog == QLatin1String("program-name")) {
        open = [docs] { docs->downloadCurrentProgram(); };
    } else if (dialog == QLatin1String("progress")) {
        open = [main] {
            main->m_transferKind = MainWidget::ProgramTransfer;
            QMetaObject::invokeMethod(main, "onSendFileDataPackageProgress", Q_ARG(qlonglong, 1), Q_ARG(qlonglong, 10));
        };
    } else if (dialog == QLatin1String("about")) {
        open = [top] { top->m_pAboutAction->trigger(); };
    } else if (dialog == QLatin1String("software-update")) {
        open = [top] { top->m_pSWupdateAction->trigger(); };
    } else if (dialog == QLatin1String("firmware-update")) {
        // As the help menu opens it once a linked robot and the network are there.
        open = [] {
            FwUpDialog firmware(nullptr);
            firmware.exec();
        };
    } else if (dialog == QLatin1String("open-file")) {
        open = [top] { top->m_pOpenAction->trigger(); };
    } else if (dialog == QLatin1String("save-file")) {
        open = [top] { top->m_pSaveAsAction->trigger(); };
    } else if (dialog == QLatin1String("replace-question")) {
        docs->m_getSaveFileName = [existing](QWidget*, const QString&, const QString&, const QString&) {
            return existing;
        };
        open = [top] { top->m_pSaveAsAction->trigger(); };
    } else if (dialog == QLatin1String("toast")) {
        open = [&corner] {
            corner.show();
            MessageDialog::setDefaultParent(&corner);
            MessageDialog::warning(QStringLiteral("toast"), &corner);
        };
    } else if (dialog == QLatin1String("close-question")) {
        open = [docs, top] {
            docs->currentDocument()->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
            top->m_pCloseAction->trigger();
        };
    } else {
        std::fputs("unknown dialog\n", stdout);
        return 2;
    }
    QTimer::singleShot(0, &window, open);
    return app.exec();
}
