#include "BlockTestSupport.h"
#include "CanvasFixture.h"
#include "EditorFixture.h"
#include "FakeConnector.h"
#include "DialogPresser.h"
#include "FrameCapture.h"
#include "LinkTestSupport.h"
#include "MessageCapture.h"
#include "ProgramDump.h"
#include "RunFixture.h"
#include "SampleProject.h"
#include "SaveTestSupport.h"
#include "TestSupport.h"
#include "ToastRecorder.h"

#include "core/AtomicFile.h"
#include "core/PathWalk.h"
#include "core/CommonHelper.h"
#include "core/FileFingerprint.h"
#include "core/FileRights.h"
#include "core/ProjectType.h"
#include "core/SandBox.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockIO.h"
#include "editor/BlockPalette.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "editor/DragBlock.h"
#include "blocks/ScratchComment.h"
#include "editor/ScriptsPane.h"
#include "net/ConnectorInstance.h"
#include "net/Protocol.h"
#include "project/ScratchCostume.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"
#include "runtime/Executor.h"
#include "project/encodeBin.h"
#include "ui/MainWidget.h"
#include "ui/TopView.h"
#include "widgets/DownloadDialog.h"
#include "widgets/MessageDialog.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSemaphore>
#include <QStyleOptionTab>
#include <QThread>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include <atomic>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using QuorinTest::blockFromRow;
using QuorinTest::parseArray;
using QuorinTest::programRecords;

namespace {

constexpr int kTypeT5 = 27;
constexpr int kOtherType = 28;
const QString kEmptyProjectFile = QStringLiteral(":/res/empty_project.sb2");

// What the user answers in the close prompt, and what the prompt showed.
struct PromptRecord
{
    QString text;
    QString informativeText;
    QString title;
    QStringList buttons;
    bool saveIsDefault = false;
    bool hasParent = false;
    QString defaultButton;
    Qt::TextFormat textFormat = Qt::AutoText;
};

// What the question showed.
PromptRecord promptOf(const QMessageBox& box)
{
    PromptRecord record;
    record.text = box.text();
    record.informativeText = box.informativeText();
    record.title = box.windowTitle();
    for (QAbstractButton* button : box.buttons())
        record.buttons.append(button->text());
    record.hasParent = box.parentWidget() != nullptr;
    if (box.defaultButton())
        record.defaultButton = box.defaultButton()->text();
    record.textFormat = box.textFormat();
    return record;
}

// Answers the real file dialogs and questions as a user does, in turn: a file dialog gets the next
// name typed and is accepted, or is cancelled when no name is left; a question gets the button of
// the next answer pressed. Keeps what each showed.
class User
{
public:
    QStringList names;
    QStringList answers;
    QList<PromptRecord> questions;
    // Per file dialog: the folder it showed and the name it proposed.
    QList<QStringList> fileDialogs;

    std::function<bool(QWidget*)> handler()
    {
        return [this](QWidget* modal) { return answer(modal); };
    }

private:
    bool answer(QWidget* modal)
    {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return false;
            if (dialog != m_lastDialog) {
                m_lastDialog = dialog;
                fileDialogs.append({dialog->directory().absolutePath(), name->text()});
            }
            if (names.isEmpty()) {
                QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
                return true;
            }
            // As a user, type into the field of the dialog in front: the dialog lets go of the
            // entries selected before (the name it proposed) only while the field has the focus.
            if (QApplication::activeWindow() != dialog)
                QApplication::setActiveWindow(dialog);
            name->setFocus(Qt::MouseFocusReason);
            if (!name->hasFocus())
                return false;
            name->clear();
            QTest::keyClicks(name, names.first());
            // While the dialog still fills its list, another entry may stay selected beside the name
            // typed: as a user, wait until the name is the one choice (the next poll types it again).
            const QFileInfo typed(dialog->directory().absoluteFilePath(names.first()));
            auto typedIsTheChoice = [dialog, typed] {
                const QStringList chosen = dialog->isVisible() ? dialog->selectedFiles() : QStringList();
                return chosen.size() == 1 && QFileInfo(chosen.first()) == typed;
            };
            if (!typedIsTheChoice())
                return false;
            // Later: a question asked by the dialog runs a modal loop of its own.
            QTimer::singleShot(0, dialog, [this, dialog, typedIsTheChoice] {
                if (!typedIsTheChoice())
                    return;
                names.removeFirst();
                static_cast<QDialog*>(dialog)->accept();
            });
            return true;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || answers.isEmpty())
            return false;
        questions.append(promptOf(*box));
        const QString text = answers.takeFirst();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                return true;
            }
        }
        qWarning("no button %s in the question %s", qPrintable(text), qPrintable(box->text()));
        box->reject();
        return true;
    }

    QPointer<QFileDialog> m_lastDialog;
};

// A second window of the program in a process of its own (tests/editor/window_instance.cpp),
// driven one command at a time.
class SecondWindow
{
public:
    SecondWindow()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(qEnvironmentVariable("QUORIN_WINDOW_INSTANCE"), QStringList());
    }
    ~SecondWindow()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

    bool started() { return m_process.waitForStarted(); }

    // Its answer to the command; empty when it gave none in time.
    QString command(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < 30000)
            m_process.waitForReadyRead(100);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
};

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24)).toImage();
}

// What a document's canvas holds, sorted: every stack as "x,y: block arrays", and every comment
// as its record with the selector of its block.
QStringList canvasContent(DocumentView* view)
{
    view->m_pScriptPane->saveScripts(true);
    QStringList content = QuorinTest::stacksOf(*view->m_pScriptPane);
    ScratchSprite* sprite = view->m_pStage->m_sprites.first();
    const QList<QGraphicsItem*> blocks = sprite->allBlocks();
    for (ScratchComment* comment : qAsConst(sprite->m_comments)) {
        const int id = comment->m_blockID;
        content.append(QStringLiteral("comment %1 on %2")
                           .arg(QString::fromUtf8(QJsonDocument(comment->toJsonArray()).toJson(QJsonDocument::Compact)),
                                id >= 0 && id < blocks.size() ? asBlock(blocks.at(id))->m_op : QStringLiteral("-")));
    }
    content.sort();
    return content;
}

} // namespace

class TestDocContainer : public QObject
{
    Q_OBJECT
private:
    DocumentView* doc(int index) const { return m_docs->getDocument(index); }
    QTabWidget* tabs() const { return m_docs->m_pTabWidget; }
    TopView* top() const { return m_main->topView(); }

    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs()->count(); ++i)
            texts.append(tabs()->tabText(i));
        return texts;
    }

    // What the tab shows, as the tab bar tells assistive tools: its text with the shortcut marks
    // taken out.
    QString tabShows(int index) const
    {
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs()->tabBar());
        QAccessibleInterface* tab = bar ? bar->child(index) : nullptr;
        return tab ? tab->text(QAccessible::Name) : QString();
    }

    // The toasts shown over the window since the test began or last cleared them.
    QStringList toasts() const { return m_toasts->texts(); }
    // Those that stay until clicked: the ones that say where a file is kept.
    QStringList lastingToasts() const { return m_toasts->lastingTexts(); }

    void clearToasts() { m_toasts->clear(); }

    // Delivers the posted selection of added tabs.
    void deliver() { QCoreApplication::sendPostedEvents(m_docs, SetCurrentDocument::EventType); }

    static void edit(DocumentView* view) { view->addUndoCommand(new QUndoCommand(QStringLiteral("edit"))); }

    // An edit that changes what a save writes: a stack beside the main script (made at the first
    // call) placed at the point.
    static void placeStack(DocumentView* view, qreal x, qreal y)
    {
        Block* stack = QuorinTest::freeStack(*view->m_pScriptPane);
        if (!stack) {
            stack = blockFromRow(QStringLiteral("t5_resetTime:"));
            view->m_pScriptPane->addChild(stack);
        }
        stack->setPos(x, y);
        edit(view);
    }

    // Where that stack stands in the project of the file; (-1, -1) without one.
    QPointF stackAt(const QString& path)
    {
        DocumentView view(m_main.get(), nullptr);
        Block* stack = view.load(path) ? QuorinTest::freeStack(*view.m_pScriptPane) : nullptr;
        return stack ? stack->pos() : QPointF(-1, -1);
    }

    // Every file under the test's folder, by its path there, with its bytes.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> all;
        QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            all.insert(QDir(m_dir->path()).relativeFilePath(path), QuorinTest::fileContents(path));
        }
        return all;
    }

    // Opens the file of that name through the open dialog, answered by the user; the document
    // that is current then.
    DocumentView* openThroughDialog(User& user, const QString& name)
    {
        user.names << name;
        top()->m_pOpenAction->trigger();
        deliver();
        return m_docs->currentDocument();
    }

    // Opens the file through the open dialog, answered with its path; the document that is
    // current then.
    DocumentView* openChosen(const QString& path)
    {
        m_saveAnswers << path;
        top()->m_pOpenAction->trigger();
        deliver();
        return m_docs->currentDocument();
    }

    // The file dialogs and questions of the window as the user meets them.
    void useRealDialogs()
    {
        m_docs->m_getOpenFileName = m_realOpenDialog;
        m_docs->m_getSaveFileName = m_realSaveDialog;
        m_docs->m_execReplacePrompt = m_realReplacePrompt;
        m_docs->m_execOverwritePrompt = m_realOverwritePrompt;
        m_docs->m_execClosePrompt = m_realClosePrompt;
    }

    // A project file of that robot type, written through a document that is closed again.
    QString projectFile(const QString& name, int robotType)
    {
        const QString path = m_dir->filePath(name);
        DocumentView* view = m_docs->newDocument();
        view->m_pStage->m_quorin.robotType = robotType;
        if (!m_docs->saveAsDocument(view, path))
            return QString();
        m_docs->removeDocument(view);
        deliver();
        clearToasts();
        return path;
    }

    // A project file like projectFile()'s whose sprite carries a costume of that many random
    // bytes, so that reading the file takes many pieces.
    QString largeProjectFile(const QString& name, int bytes)
    {
        const QString path = m_dir->filePath(name);
        DocumentView* view = m_docs->newDocument();
        view->m_pStage->m_quorin.robotType = kTypeT5;
        ScratchCostume costume;
        costume.costumeName = QStringLiteral("large");
        costume.baseLayerData = QuorinTest::randomBytes(bytes, 7);
        costume.baseLayerMD5 = QStringLiteral("large.png");
        view->m_pStage->m_sprites.first()->m_costumes.append(costume);
        if (!m_docs->saveAsDocument(view, path))
            return QString();
        m_docs->removeDocument(view);
        deliver();
        clearToasts();
        return path;
    }

    // Another program's save of the file, by renaming a new file over it or by writing into it.
    static bool otherSave(const QString& path, const QByteArray& bytes, bool byRename)
    {
        return byRename ? QuorinTest::renameOver(path, bytes) : QuorinTest::writeFile(path, bytes);
    }

    bool actionShows(QAction* action, bool enabled, const QString& icon) const
    {
        const QString file = QStringLiteral(":/topview/res/images/topview/") + icon + QStringLiteral(".png");
        return action->isEnabled() == enabled && iconImage(action->icon()) == iconImage(QIcon(file));
    }

private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        CommonHelper::getInstance()->setProjectType(kTypeT5);
        g_lastFileDir = m_dir->path();
        m_main = std::make_unique<MainWidget>(nullptr, nullptr);
        m_toasts = std::make_unique<QuorinTest::ToastRecorder>(m_main.get());
        MessageDialog::setDefaultParent(m_main.get());
        m_docs = m_main->m_pDocContainer;
        m_realOpenDialog = m_docs->m_getOpenFileName;
        m_realSaveDialog = m_docs->m_getSaveFileName;
        m_realReplacePrompt = m_docs->m_execReplacePrompt;
        m_realOverwritePrompt = m_docs->m_execOverwritePrompt;
        m_realClosePrompt = m_docs->m_execClosePrompt;
        deliver();

        m_saveAnswers.clear();
        m_fileDialogCalls.clear();
        m_promptAnswers.clear();
        m_prompts.clear();
        m_docs->m_getSaveFileName = [this](QWidget*, const QString& caption, const QString& dir, const QString& filter) {
            m_fileDialogCalls.append({QStringLiteral("save"), caption, dir, filter});
            return m_saveAnswers.isEmpty() ? QString() : m_saveAnswers.takeFirst();
        };
        m_docs->m_getOpenFileName = [this](QWidget*, const QString& caption, const QString& dir, const QString& filter) {
            m_fileDialogCalls.append({QStringLiteral("open"), caption, dir, filter});
            return m_saveAnswers.isEmpty() ? QString() : m_saveAnswers.takeFirst();
        };
        // Nothing is expected to exist where a test saves, unless it answers the question itself.
        m_docs->m_execReplacePrompt = [](QMessageBox& box) {
            qWarning("unexpected question: %s", qPrintable(box.text()));
            return int(QMessageBox::No);
        };
        m_docs->m_execOverwritePrompt = [](QMessageBox& box) {
            qWarning("unexpected question: %s", qPrintable(box.text()));
            return int(QMessageBox::Cancel);
        };
        m_docs->m_execDownloadPrompt = [](QMessageBox& box) {
            qWarning("unexpected question: %s", qPrintable(box.text()));
            return int(QMessageBox::Cancel);
        };
        m_docs->m_execClosePrompt = [this](QMessageBox& box) {
            PromptRecord record = promptOf(box);
            record.saveIsDefault = box.defaultButton() == box.button(QMessageBox::Save);
            m_prompts.append(record);
            return m_promptAnswers.isEmpty() ? int(QMessageBox::Cancel) : m_promptAnswers.takeFirst();
        };
    }

    void cleanup()
    {
        Net::ConnectorInstance::getInstance()->unlink();
        m_main.reset();
        m_toasts.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sandbox.reset();
        m_dir.reset();
    }

    void newDocumentsTakeTheSmallestFreeNumber()
    {
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2"});
        m_docs->newDocument();
        m_docs->newDocument();
        deliver();
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2", "scratch_2.sb2", "scratch_3.sb2"}));
        QCOMPARE(tabs()->currentIndex(), 2);
        QCOMPARE(tabs()->tabToolTip(1), QStringLiteral("scratch_2.sb2"));
        QVERIFY(doc(1)->m_path.isEmpty());
        QCOMPARE(doc(1)->m_pStage->m_quorin.robotType, kTypeT5);
        QCOMPARE(doc(1)->m_hash.size(), 32);

        QVERIFY(m_docs->closeDocument(1));
        m_docs->newDocument();
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2", "scratch_3.sb2", "scratch_2.sb2"}));
    }

    // Which numbers the next two new documents get after the first document (scratch_1) was
    // saved under a name (Save binds it, Save As moves it there), or a file of that name was
    // opened beside it.
    void numbersFollowFileNames_data()
    {
        QTest::addColumn<QString>("how"); // "save", "save as" or "open"
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("next");
        QTest::newRow("saved under another name") << "save" << "other.sb2" << QStringList{"scratch_2.sb2", "scratch_3.sb2"};
        QTest::newRow("saved under a default name") << "save" << "scratch_7.sb2" << QStringList{"scratch_1.sb2", "scratch_2.sb2"};
        QTest::newRow("saved as another name") << "save as" << "other.sb2" << QStringList{"scratch_1.sb2", "scratch_2.sb2"};
        QTest::newRow("saved as a default name") << "save as" << "scratch_2.sb2" << QStringList{"scratch_1.sb2", "scratch_3.sb2"};
        QTest::newRow("opened default name") << "open" << "scratch_2.sb2" << QStringList{"scratch_3.sb2", "scratch_4.sb2"};
        QTest::newRow("any last four characters") << "open" << "scratch_3.SB2" << QStringList{"scratch_2.sb2", "scratch_4.sb2"};
        QTest::newRow("leading zero") << "open" << "scratch_02.sb2" << QStringList{"scratch_3.sb2", "scratch_4.sb2"};
        QTest::newRow("prefix is case-sensitive") << "open" << "Scratch_2.sb2" << QStringList{"scratch_2.sb2", "scratch_3.sb2"};
        QTest::newRow("no number") << "open" << "scratch_ab.sb2" << QStringList{"scratch_2.sb2", "scratch_3.sb2"};
    }
    void numbersFollowFileNames()
    {
        QFETCH(QString, how);
        QFETCH(QString, fileName);
        QFETCH(QStringList, next);
        if (how == QLatin1String("open")) {
            m_docs->openDocument(projectFile(fileName, kTypeT5));
        } else {
            edit(doc(0));
            m_saveAnswers << m_dir->filePath(fileName);
            if (how == QLatin1String("save"))
                QVERIFY(m_docs->saveDocument(doc(0)));
            else
                top()->m_pSaveAsAction->trigger();
            QCOMPARE(tabs()->tabText(0), fileName);
        }
        const int before = tabs()->count();
        m_docs->newDocument();
        m_docs->newDocument();
        QCOMPARE(tabTexts().mid(before), next);
    }

    void openingFiles()
    {
        const QString path = projectFile(QStringLiteral("robot.sb2"), kTypeT5);
        m_saveAnswers << path;
        m_docs->openActionTriggered(false);
        QCOMPARE(m_fileDialogCalls.last(), (QStringList{"open", "Open File", m_dir->path(), "sb2 (*.sb2)"}));
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2", "robot.sb2"}));
        QCOMPARE(tabs()->tabToolTip(1), path);
        // The new tab becomes current when the posted selection arrives.
        QCOMPARE(tabs()->currentIndex(), 0);
        deliver();
        QCOMPARE(tabs()->currentIndex(), 1);
        QVERIFY(doc(1)->m_pStage);
        QVERIFY(toasts().isEmpty());

        // Open again: its tab is made current; another spelling is another file.
        m_docs->setCurrentDocument(doc(0));
        QVERIFY(m_docs->tryOpenDocument(path));
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->currentIndex(), 1);
        const QString otherSpelling = m_dir->filePath(QStringLiteral("ROBOT.sb2"));
        QVERIFY(QFile::copy(path, otherSpelling));
        QVERIFY(m_docs->tryOpenDocument(otherSpelling));
        QCOMPARE(tabs()->count(), 3);

        // Cancelling the dialog opens nothing and keeps the folder.
        g_lastFileDir = QStringLiteral("/elsewhere");
        m_docs->openActionTriggered(false);
        QCOMPARE(tabs()->count(), 3);
        QCOMPARE(g_lastFileDir, QStringLiteral("/elsewhere"));
    }

    // A file that holds no readable project is named in a warning that says why, and opens no
    // tab, so that no edits are made that no save could keep; the window keeps a document all the
    // same. Each file is chosen in the real open dialog; a missing one is named as the command
    // line names it.
    void unreadableFileOpensNoTab_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged"); // the reason the log line gives
        const auto refusal = [](const char* reason) {
            return DocContainer::tr(reason).arg(QStringLiteral("broken.sb2"));
        };
        QTest::newRow("empty file") << "empty" << refusal("无法打开文件 %1：文件是空的") << "the file is empty";
        QTest::newRow("not a zip archive")
            << "not a zip" << refusal("无法打开文件 %1：它不是 Scratch 2.0 项目文件") << "no zip archive";
        QTest::newRow("truncated project") << "truncated" << refusal("无法打开文件 %1：文件已损坏")
                                           << "a damaged zip archive";
        QTest::newRow("archive without a project")
            << "no project" << refusal("无法打开文件 %1：文件中没有项目") << "no project record in the archive";
        QTest::newRow("a sprite on its own")
            << "sprite only" << refusal("无法打开文件 %1：文件中没有项目") << "no project record in the archive";
        QTest::newRow("Scratch 3 project")
            << "scratch 3" << refusal("无法打开文件 %1：这是 Scratch 3 项目，本程序只能打开 Scratch 2.0 项目")
            << "a Scratch 3 project";
        QTest::newRow("damaged project text")
            << "damaged text" << refusal("无法打开文件 %1：项目内容已损坏") << "the project text is no JSON";
        QTest::newRow("stage without sprites")
            << "stage only" << refusal("无法打开文件 %1：项目中没有角色") << "no sprite in the project";
        QTest::newRow("missing file") << "missing" << refusal("无法打开文件 %1：文件不存在") << "no file there";
        QTest::newRow("a folder") << "folder" << refusal("无法打开文件 %1：这是一个文件夹") << "a folder, not a file";
        // Opened, a named pipe would wait for a writer.
        QTest::newRow("a named pipe") << "pipe" << refusal("无法打开文件 %1：这不是一个普通文件") << "not a regular file";
        QTest::newRow("a socket") << "socket" << refusal("无法打开文件 %1：这不是一个普通文件") << "not a regular file";
        // A small file whose entries unpack to more than the limit (lowered to 1 MiB here).
        QTest::newRow("entries beyond the limit")
            << "bomb"
            << DocContainer::tr("无法打开文件 %1：文件解压后的内容超过本程序能打开的 %2 MiB").arg("broken.sb2", "1")
            << "what the file unpacks to is larger than the zip reader takes";
    }
    void unreadableFileOpensNoTab()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        const QString good = projectFile(QStringLiteral("good.sb2"), kTypeT5);
        const QString path = m_dir->filePath(QStringLiteral("broken.sb2"));
        const auto zipOf = [&path](const char* name, const QByteArray& text) {
            ZipIO zip(path);
            return zip.Open() && zip.WriteData(text, QString::fromLatin1(name)) && zip.Close();
        };
        if (damage == QLatin1String("empty")) {
            QVERIFY(QuorinTest::writeFile(path, QByteArray()));
        } else if (damage == QLatin1String("not a zip")) {
            QVERIFY(QuorinTest::writeFile(path, "not a zip"));
        } else if (damage == QLatin1String("truncated")) {
            const QByteArray whole = QuorinTest::fileContents(good);
            QVERIFY(QuorinTest::writeFile(path, whole.left(whole.size() / 2)));
        } else if (damage == QLatin1String("no project")) {
            QVERIFY(zipOf("notes.txt", "text"));
        } else if (damage == QLatin1String("sprite only")) {
            QVERIFY(zipOf("sprite.json", R"({"objName": "Sprite1", "scripts": [], "costumes": []})"));
        } else if (damage == QLatin1String("scratch 3")) {
            QVERIFY(zipOf("project.json",
                          R"({"targets": [{"isStage": true, "name": "Stage"}], "meta": {"semver": "3.0.0"}})"));
        } else if (damage == QLatin1String("damaged text")) {
            QVERIFY(zipOf("project.json", R"({"children": [{"objName": "Sprite1", )"));
        } else if (damage == QLatin1String("stage only")) {
            QVERIFY(zipOf("project.json", R"({"children": [], "scripts": [[0, 0, [["whenGreenFlag"]]]]})"));
        } else if (damage == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (damage == QLatin1String("pipe") || damage == QLatin1String("socket")) {
            QVERIFY(QuorinTest::makeSpecialFile(path, damage));
        } else if (damage == QLatin1String("bomb")) {
            QVERIFY(zipOf("0.wav", QByteArray(2 * 1024 * 1024, '\0')));
            QVERIFY(QFileInfo(path).size() < 64 * 1024);
        }
        const QuorinTest::ArchiveLimit limit(damage == QLatin1String("bomb") ? 1024 * 1024 : 0);
        DocumentView* before = doc(0);

        MessageCapture log;
        // Where the command line names them: the open dialog offers no folder as a file.
        if (damage == QLatin1String("missing") || damage == QLatin1String("folder") || damage == QLatin1String("pipe")
            || damage == QLatin1String("socket")) {
            QVERIFY(!m_docs->tryOpenDocument(path));
        } else {
            useRealDialogs();
            User user;
            DialogPresser presser(user.handler());
            QCOMPARE(openThroughDialog(user, QStringLiteral("broken.sb2")), before);
            QVERIFY(user.names.isEmpty());
        }
        deliver();
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2"});
        QCOMPARE(m_docs->currentDocument(), before);
        QCOMPARE(toasts(), QStringList{message});
        const QStringList refusals = log.messages().filter(QStringLiteral("cannot open"));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().endsWith(QStringLiteral(" - ") + logged), qPrintable(refusals.first()));
        QVERIFY2(!log.contains(QStringLiteral("no project with a sprite")), qPrintable(log.messages().join('\n')));
        QVERIFY(!m_docs->tryOpenDocument(path));

        // Even a container left empty by closing every document gets one back.
        QVERIFY(m_docs->closeAllFile());
        QVERIFY(!m_docs->openDocument(path));
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2"});
        QVERIFY(m_docs->currentDocument()->m_pStage);
    }

    // A name typed without the project suffix gets it, in Save (the first save of a new document)
    // and in Save As; a name that has it, in any case, is kept as typed.
    void savedNamesGetTheProjectSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "blink" << "blink.sb2";
        QTest::newRow("a dot in the name") << "v1.2" << "v1.2.sb2";
        QTest::newRow("another suffix") << "notes.txt" << "notes.txt.sb2";
        QTest::newRow("suffix") << "blink.sb2" << "blink.sb2";
        QTest::newRow("suffix in capitals") << "BLINK.SB2" << "BLINK.SB2";
        QTest::newRow("suffix in mixed case") << "blink.Sb2" << "blink.Sb2";
    }
    void savedNamesGetTheProjectSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QDir folder(m_dir->path());
        QVERIFY(folder.mkdir(QStringLiteral("save")) && folder.mkdir(QStringLiteral("as")));

        DocumentView* view = doc(0);
        edit(view);
        m_saveAnswers << m_dir->filePath(QStringLiteral("save/") + typed);
        top()->m_pSaveAction->trigger();
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("save"))).entryList(QDir::Files), QStringList{written});
        QCOMPARE(view->m_path, m_dir->filePath(QStringLiteral("save/") + written));
        QCOMPARE(tabTexts(), QStringList{written});

        edit(view);
        m_saveAnswers << m_dir->filePath(QStringLiteral("as/") + typed);
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("as"))).entryList(QDir::Files), QStringList{written});
        QCOMPARE(toasts().last(), DocContainer::tr("文件 %1 保存成功！").arg(written));

        // What was written opens again.
        QVERIFY(m_docs->openDocument(m_dir->filePath(QStringLiteral("as/") + written)));
    }

    // A typed name gets the project suffix; when a file of the name written exists, the user is
    // asked about that file before anything is written, and only Replace writes: in Save of a new
    // document and in Save As.
    void replacingAFileIsAskedFirst_data()
    {
        QTest::addColumn<QString>("how"); // "save" or "save as"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer"); // 0: no question is expected
        QTest::newRow("save, a dot in the name, cancel") << "save" << "lesson.v2" << int(QMessageBox::No);
        QTest::newRow("save, a dot in the name, replace") << "save" << "lesson.v2" << int(QMessageBox::Yes);
        QTest::newRow("save as, a dot in the name, cancel") << "save as" << "lesson.v2" << int(QMessageBox::No);
        QTest::newRow("save as, a dot in the name, replace") << "save as" << "lesson.v2" << int(QMessageBox::Yes);
        QTest::newRow("save as, the full name, cancel") << "save as" << "lesson.v2.sb2" << int(QMessageBox::No);
        QTest::newRow("save as, question closed otherwise") << "save as" << "lesson.v2" << int(QMessageBox::Escape);
        QTest::newRow("save as, a new name") << "save as" << "lesson.v3" << 0;
    }
    void replacingAFileIsAskedFirst()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        const QString existing = m_dir->filePath(QStringLiteral("lesson.v2.sb2"));
        const QByteArray old = "a project of the same name";
        QVERIFY(QuorinTest::writeFile(existing, old));
        QByteArray atQuestion;
        m_docs->m_execReplacePrompt = [&](QMessageBox& box) {
            PromptRecord record = promptOf(box);
            record.saveIsDefault = box.defaultButton() == box.button(QMessageBox::Yes);
            m_prompts.append(record);
            atQuestion = QuorinTest::fileContents(existing);
            return answer;
        };
        DocumentView* view = doc(0);
        edit(view);
        m_saveAnswers << m_dir->filePath(typed);
        (how == QLatin1String("save") ? top()->m_pSaveAction : top()->m_pSaveAsAction)->trigger();

        const bool asked = answer != 0;
        const bool replaced = answer == int(QMessageBox::Yes);
        QCOMPARE(m_prompts.size(), asked ? 1 : 0);
        if (asked) {
            const PromptRecord& prompt = m_prompts.first();
            QCOMPARE(prompt.text, DocContainer::tr("文件 %1 已经存在。").arg("lesson.v2.sb2"));
            QCOMPARE(prompt.informativeText, DocContainer::tr("要替换它吗？"));
            QCOMPARE(prompt.title, DocContainer::tr("Save File"));
            QCOMPARE(prompt.buttons.size(), 2);
            QVERIFY(prompt.buttons.contains(DocContainer::tr("替换")));
            QVERIFY(prompt.buttons.contains(DocContainer::tr("取消")));
            QVERIFY(!prompt.saveIsDefault);
            QCOMPARE(atQuestion, old);
        }
        const QString written = asked ? existing : m_dir->filePath(QStringLiteral("lesson.v3.sb2"));
        if (asked && !replaced) {
            QCOMPARE(QuorinTest::fileContents(existing), old);
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lesson.v2.sb2"});
            QVERIFY(view->m_path.isEmpty());
            QVERIFY(view->IsModified());
            QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2*"});
            QVERIFY(toasts().isEmpty());
        } else {
            QCOMPARE(QuorinTest::fileContents(existing) == old, !replaced);
            QVERIFY(m_docs->openDocument(written));
            QCOMPARE(view->m_path, written);
            QVERIFY(!view->IsModified());
        }
    }

    // Save As onto a named pipe or a socket says that it is no regular file, not that a file of
    // that name exists; Cancel keeps it and the edits, Replace puts the project in its place.
    void saveAsOntoNoRegularFileSaysSo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("answer");
        QTest::newRow("a named pipe, cancel") << "pipe" << int(QMessageBox::No);
        QTest::newRow("a socket, cancel") << "socket" << int(QMessageBox::No);
        QTest::newRow("a socket, replace") << "socket" << int(QMessageBox::Yes);
    }
    void saveAsOntoNoRegularFileSaysSo()
    {
        QFETCH(QString, kind);
        QFETCH(int, answer);
        const QString path = m_dir->filePath(QStringLiteral("lesson.sb2"));
        QVERIFY(QuorinTest::makeSpecialFile(path, kind));
        QStringList asked;
        m_docs->m_execReplacePrompt = [&](QMessageBox& box) {
            asked << box.text() + QLatin1Char('|') + box.informativeText();
            return answer;
        };
        DocumentView* view = doc(0);
        edit(view);
        m_saveAnswers << path;
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(asked, QStringList{DocContainer::tr("%1 不是一个普通文件。").arg("lesson.sb2") + QLatin1Char('|')
                                    + DocContainer::tr("要替换它吗？")});
        if (answer != int(QMessageBox::Yes)) {
            QVERIFY(QFileInfo::exists(path) && !QFileInfo(path).isFile());
            QVERIFY(view->m_path.isEmpty());
            QVERIFY(view->IsModified());
            QVERIFY(toasts().isEmpty());
            return;
        }
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!view->IsModified());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{"lesson.sb2"});
    }

    // The same through the real save dialog and question, with "lesson.v2.sb2" there: whether the
    // name is typed with the suffix or without, one question is asked, of lesson.v2.sb2, and its
    // Cancel leaves that file byte for byte.
    void replacingAFileIsAskedThroughTheRealDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a dot in the name") << "lesson.v2";
        QTest::newRow("the full name") << "lesson.v2.sb2";
    }
    void replacingAFileIsAskedThroughTheRealDialog()
    {
        QFETCH(QString, typed);
        const QString existing = m_dir->filePath(QStringLiteral("lesson.v2.sb2"));
        const QByteArray old = "a project of the same name";
        QVERIFY(QuorinTest::writeFile(existing, old));
        m_docs->m_getSaveFileName = m_realSaveDialog;
        m_docs->m_execReplacePrompt = m_realReplacePrompt;
        User user;
        user.names << typed;
        user.answers << DocContainer::tr("取消");
        DialogPresser presser(user.handler());
        edit(doc(0));
        top()->m_pSaveAsAction->trigger();
        QVERIFY(user.names.isEmpty());
        QCOMPARE(user.questions.size(), 1);
        QCOMPARE(user.questions.first().text, DocContainer::tr("文件 %1 已经存在。").arg("lesson.v2.sb2"));
        QCOMPARE(QuorinTest::fileContents(existing), old);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lesson.v2.sb2"});
        QVERIFY(doc(0)->m_path.isEmpty());
        QVERIFY(doc(0)->IsModified());
    }

    // A save onto a full disk says so and leaves the file it would have replaced byte for byte,
    // with the document still modified: a small project, which fails only when its bytes are
    // flushed, and a large one, which fails while they are written.
    void saveOntoAFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("mediaBytes"); // a costume of random bytes, which do not deflate
        QTest::newRow("small project") << 0;
        QTest::newRow("large project") << 400000;
    }
    void saveOntoAFullDiskKeepsTheOldFile()
    {
        QFETCH(int, mediaBytes);
        DocumentView* view = doc(0);
        if (mediaBytes > 0) {
            ScratchCostume costume;
            costume.baseLayerData = QuorinTest::randomBytes(mediaBytes, 7);
            costume.baseLayerMD5 = QStringLiteral("noise.dat");
            view->m_pStage->m_sprites.first()->m_costumes.append(costume);
        }
        const QString path = m_dir->filePath(QStringLiteral("kept.sb2"));
        m_saveAnswers << path;
        QVERIFY(m_docs->saveDocument(view));
        const QByteArray old = QuorinTest::fileContents(path);
        QVERIFY(old.size() > mediaBytes);

        view->m_pScriptPane->mainBlock()->insertBlock(blockFromRow(QStringLiteral("t5_resetTime:")));
        edit(view);
        clearToasts();
        {
            QuorinTest::FileSizeLimit full(0);
            top()->m_pSaveAction->trigger();
        }
        QCOMPARE(toasts(), QStringList{DocContainer::tr("保存文件失败：%1").arg(QuorinTest::errorText("kept.sb2", EFBIG))});
        QCOMPARE(QuorinTest::fileContents(path), old);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"kept.sb2"});
        QVERIFY(view->IsModified());
        QCOMPARE(tabTexts(), QStringList{"kept.sb2*"});

        // With room again the same save goes through.
        clearToasts();
        top()->m_pSaveAction->trigger();
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("kept.sb2")});
        QVERIFY(QuorinTest::fileContents(path) != old);
        QVERIFY(!view->IsModified());
    }

    // A save that the program could not open again (beyond the reader's limit, lowered here to
    // one byte under what this project saves to) says why, keeps the file it would have replaced
    // byte for byte and the document modified; within the limit the same save goes through.
    void saveBeyondTheReadLimitKeepsTheOldFile()
    {
        QByteArray stack = R"([["forward:", [["10"]]]])";
        for (int i = 0; i < 40; ++i)
            stack = R"([["doRepeat", [["10"]], )" + stack + "]]";
        const QString path = m_dir->filePath(QStringLiteral("deep.sb2"));
        {
            ZipIO zip(path);
            QVERIFY(zip.Open()
                    && zip.WriteData(QByteArray(R"({"children": [{"objName": "A", "costumes": [{}],
                                                     "scripts": [[0, 0, STACK]]}],
                                                     "quorin": {"fileVersion": 2, "robotType": 27}})")
                                         .replace("STACK", stack),
                                     QStringLiteral("project.json"))
                    && zip.Close());
        }
        m_saveAnswers << path;
        m_docs->openActionTriggered(false);
        deliver();
        DocumentView* view = m_docs->currentDocument();
        QCOMPARE(view->m_path, path);
        edit(view);
        top()->m_pSaveAction->trigger();
        QVERIFY(!view->IsModified());
        const QByteArray old = QuorinTest::fileContents(path);
        const qint64 size = QuorinTest::archiveReadSize(path);

        edit(view);
        clearToasts();
        {
            const QuorinTest::ArchiveLimit limit(size - 1);
            top()->m_pSaveAction->trigger();
            QCOMPARE(toasts(), QStringList{DocContainer::tr("保存文件失败：%1").arg(QuorinTest::tooLargeReason())});
        }
        QCOMPARE(QuorinTest::fileContents(path), old);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"deep.sb2"});
        QVERIFY(view->IsModified());
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2", "deep.sb2*"}));

        clearToasts();
        {
            const QuorinTest::ArchiveLimit limit(size);
            top()->m_pSaveAction->trigger();
        }
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("deep.sb2")});
        QVERIFY(!view->IsModified());
        QCOMPARE(QuorinTest::fileContents(path).size(), old.size());
    }

    // Save binds a new document to the file it writes; Save As moves any document to the file it
    // writes: its path, tab and tool tip name that file and it is no longer modified.
    void saveAndSaveAsBindTheDocument()
    {
        DocumentView* view = doc(0);
        edit(view);
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2*"});
        const QString first = m_dir->filePath(QStringLiteral("first.sb2"));
        m_saveAnswers << first;
        m_docs->saveActionTriggered(false);
        QCOMPARE(m_fileDialogCalls.last(),
                 (QStringList{"save", "Save File", m_dir->path() + "/scratch_1.sb2", "sb2 (*.sb2)"}));
        QVERIFY(QFileInfo(first).size() > 0);
        QCOMPARE(view->m_path, first);
        QCOMPARE(tabTexts(), QStringList{"first.sb2"});
        QCOMPARE(tabs()->tabToolTip(0), first);
        QVERIFY(!view->IsModified());
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("first.sb2")});

        // Bound: Save asks nothing.
        clearToasts();
        edit(view);
        m_docs->saveActionTriggered(false);
        QCOMPARE(m_fileDialogCalls.size(), 1);
        QCOMPARE(tabTexts(), QStringList{"first.sb2"});

        // Save As writes the other file and moves the document there.
        edit(view);
        QDir(m_dir->path()).mkdir(QStringLiteral("sub"));
        const QString copy = m_dir->filePath(QStringLiteral("sub/copy.sb2"));
        m_saveAnswers << copy;
        m_docs->saveAsActionTriggered(false);
        QCOMPARE(m_fileDialogCalls.last().at(2), m_dir->path());
        QVERIFY(QFile::exists(copy));
        QCOMPARE(g_lastFileDir, m_dir->filePath(QStringLiteral("sub")));
        QCOMPARE(view->m_path, copy);
        QCOMPARE(tabTexts(), QStringList{"copy.sb2"});
        QCOMPARE(tabs()->tabToolTip(0), copy);
        QVERIFY(!view->IsModified());
        QVERIFY(actionShows(top()->m_pSaveAction, false, "save-disable"));
        QCOMPARE(m_docs->getDocument(copy), view);
        QVERIFY(!m_docs->getDocument(first));

        // Save As of a new document binds it as well.
        DocumentView* fresh = m_docs->newDocument();
        deliver();
        m_saveAnswers << m_dir->filePath(QStringLiteral("fresh"));
        m_docs->saveAsActionTriggered(false);
        const QString freshPath = m_dir->filePath(QStringLiteral("fresh.sb2"));
        QCOMPARE(fresh->m_path, freshPath);
        QCOMPARE(tabs()->tabText(1), QStringLiteral("fresh.sb2"));
        QCOMPARE(tabs()->tabToolTip(1), freshPath);
    }

    // The way the fault was met: a Scratch 2.0 project opened, saved as a copy, a script moved,
    // then Save. The copy takes the change; the original stays as it was.
    void saveAfterSaveAsWritesTheCopy()
    {
        const QString original = m_dir->filePath(QStringLiteral("lesson.sb2"));
        const QByteArray originalBytes = QuorinTest::fileContents(QuorinTest::fixturesDir() + "/sb2/comments.sb2");
        QVERIFY(QuorinTest::writeFile(original, originalBytes));
        DocumentView* view = openChosen(original);
        QCOMPARE(view->m_path, original);

        const QString copy = m_dir->filePath(QStringLiteral("lesson copy.sb2"));
        m_saveAnswers << m_dir->filePath(QStringLiteral("lesson copy"));
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(view->m_path, copy);
        QCOMPARE(tabs()->tabText(tabs()->currentIndex()), QStringLiteral("lesson copy.sb2"));
        QCOMPARE(tabs()->tabToolTip(tabs()->currentIndex()), copy);
        const QByteArray copyBytes = QuorinTest::fileContents(copy);

        Block* script = nullptr;
        for (QGraphicsItem* item : view->m_pScriptPane->rootItem()->childItems()) {
            Block* block = asBlock(item);
            if (!script && block && block != view->m_pScriptPane->mainBlock())
                script = block;
        }
        QVERIFY(script);
        script->setPos(script->pos() + QPointF(40, 30));
        edit(view);
        const QStringList moved = QuorinTest::stacksOf(*view->m_pScriptPane);
        clearToasts();
        top()->m_pSaveAction->trigger();
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson copy.sb2")});
        QCOMPARE(m_fileDialogCalls.size(), 2); // open and save as
        QCOMPARE(QuorinTest::fileContents(original), originalBytes);
        QVERIFY(QuorinTest::fileContents(copy) != copyBytes);

        m_docs->closeActionTriggered(false);
        QVERIFY(m_prompts.isEmpty());
        QCOMPARE(openChosen(copy)->m_path, copy);
        QCOMPARE(QuorinTest::stacksOf(*m_docs->currentDocument()->m_pScriptPane), moved);
    }

    // A failed save gives the system's reason with its message, keeps the file it would have
    // replaced and the edits; a failed Save As also leaves the document bound where it was.
    void failedSaveSaysWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("disk full") << "disk full" << EFBIG;
        QTest::newRow("read-only folder") << "read-only folder" << EACCES;
        QTest::newRow("folder gone") << "folder gone" << ENOENT;
    }
    void failedSaveSaysWhy()
    {
        QFETCH(QString, fault);
        QFETCH(int, error);
        const QString folder = m_dir->filePath(QStringLiteral("work"));
        const QString path = folder + QStringLiteral("/kept.sb2");
        QVERIFY(QDir().mkpath(folder));
        DocumentView* view = doc(0);
        edit(view);
        m_saveAnswers << path;
        QVERIFY(m_docs->saveDocument(view));
        const QByteArray old = QuorinTest::fileContents(path);

        edit(view);
        clearToasts();
        {
            std::unique_ptr<QuorinTest::FileSizeLimit> full;
            std::unique_ptr<QuorinTest::ReadOnlyFolder> readOnly;
            if (fault == QLatin1String("disk full"))
                full = std::make_unique<QuorinTest::FileSizeLimit>(0);
            else if (fault == QLatin1String("read-only folder"))
                readOnly = std::make_unique<QuorinTest::ReadOnlyFolder>(folder);
            else
                QVERIFY(QDir(folder).removeRecursively());
            top()->m_pSaveAction->trigger();
            m_saveAnswers << folder + QStringLiteral("/other");
            top()->m_pSaveAsAction->trigger();
        }
        // Each names the file, and where the folder is gone, that folder.
        const auto message = [&](const QString& file) {
            const QString reason = error == ENOENT
                ? PathWalk::tr("要写入 %1 的文件夹 %2 不存在。").arg(folder + QLatin1Char('/') + file, folder)
                : QuorinTest::errorText(file, error);
            return DocContainer::tr("保存文件失败：%1").arg(reason);
        };
        QCOMPARE(toasts(), (QStringList{message("kept.sb2"), message("other.sb2")}));
        QVERIFY(view->IsModified());
        QCOMPARE(view->m_path, path);
        QCOMPARE(tabTexts(), QStringList{"kept.sb2*"});
        if (fault == QLatin1String("folder gone")) {
            QVERIFY(!QFileInfo::exists(folder));
        } else {
            QCOMPARE(QuorinTest::fileContents(path), old);
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.sb2"});
        }
    }

    // Another program acting on the temporary file of a save while it is synced, or right before it
    // takes the file's place (a link or a hard link to another file, a folder, bytes written into
    // it), fails the save on every road that saves: Save, Save As onto the same file and the save
    // asked for on closing. The message says that another program changed the file while it was
    // saved, and the document stays modified and open. Caught before the rename, the file keeps its
    // bytes; caught after it, what the other program put at the temporary name stays in the file's
    // place and the project as it was is kept under the name the message gives. The other file
    // keeps its bytes. Left alone, each road saves.
    void changedWhileSavedOnEveryRoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("duringSync");
        for (const char* road : {"save", "save as", "close"}) {
            for (const char* action : {"nothing", "link", "hard link", "folder", "overwrite"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(road, action))) << road << action << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, overwrite during the sync").arg(road)))
                << road << "overwrite" << true;
        }
    }
    void changedWhileSavedOnEveryRoad()
    {
        QFETCH(QString, road);
        QFETCH(QString, action);
        QFETCH(bool, duringSync);
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        const QString other = m_dir->filePath(QStringLiteral("other.bin"));
        QVERIFY(QuorinTest::writeFile(other, "another file"));
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        placeStack(view, 40, 50);
        QMap<QString, QByteArray> before = files();

        QString temporary;
        bool acted = false;
        const auto act = [&] {
            acted = action == QLatin1String("nothing") || QuorinTest::actOnTemporaryFile(temporary, action, other);
        };
        AtomicFile::setSyncHook([&](int handle) {
            if (duringSync && !temporary.isEmpty())
                act();
            return ::fsync(handle) == 0 ? 0 : errno;
        });
        AtomicFile::setStepHook([&](AtomicFile::Step step, const QString& temporaryPath) {
            if (step == AtomicFile::Step::Created && temporaryPath.contains(AtomicFile::temporaryPrefix("lesson.sb2")))
                temporary = temporaryPath;
            if (step == AtomicFile::Step::Replacing && !duringSync && temporaryPath == temporary)
                act();
        });
        const auto unhook = qScopeGuard([] {
            AtomicFile::setSyncHook(nullptr);
            AtomicFile::setStepHook(nullptr);
        });
        m_docs->m_execReplacePrompt = [](QMessageBox&) { return int(QMessageBox::Yes); };
        clearToasts();
        if (road == QLatin1String("save")) {
            top()->m_pSaveAction->trigger();
        } else if (road == QLatin1String("save as")) {
            m_saveAnswers << path;
            top()->m_pSaveAsAction->trigger();
        } else {
            m_promptAnswers << int(QMessageBox::Save);
            m_docs->documentCloseRequested(tabs()->indexOf(view));
        }
        QVERIFY(acted);
        QCOMPARE(QuorinTest::fileContents(other), QByteArray("another file"));
        if (action == QLatin1String("nothing")) {
            QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
            QCOMPARE(stackAt(path), QPointF(40, 50));
            const QStringList open = road == QLatin1String("close") ? QStringList{"scratch_1.sb2"}
                                                                     : QStringList{"scratch_1.sb2", "lesson.sb2"};
            QCOMPARE(tabTexts(), open);
            return;
        }
        QVERIFY(view->IsModified());
        QCOMPARE(view->m_path, path);
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2", "lesson.sb2*"}));
        QMap<QString, QByteArray> after = files();
        if (duringSync) {
            QCOMPARE(toasts(), QStringList{DocContainer::tr("保存文件失败：%1").arg(AtomicFile::tr("文件在保存时被其他程序修改了"))});
            QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            QCOMPARE(after, before);
            QVERIFY(!QFileInfo::exists(temporary));
            return;
        }
        const QStringList kept = QDir(m_dir->path()).entryList({QStringLiteral("lesson.kept-*.sb2")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(toasts(), QStringList{DocContainer::tr("保存文件 %1 失败：%2")
                                           .arg(path, AtomicFile::tr("文件在保存时被其他程序修改了。原来的文件保留为 %1。").arg(kept.first()))});
        QCOMPARE(after.take(kept.first()), before.value(QStringLiteral("lesson.sb2")));
        if (action == QLatin1String("link"))
            QCOMPARE(QFileInfo(path).symLinkTarget(), other);
        else if (action == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
        else
            QVERIFY(after.value(QStringLiteral("lesson.sb2")) != before.value(QStringLiteral("lesson.sb2")));
        after.remove(QStringLiteral("lesson.sb2"));
        before.remove(QStringLiteral("lesson.sb2"));
        QCOMPARE(after, before);
        QVERIFY(!QFileInfo::exists(temporary));
    }

    // The file saved gives no more than the document's own file and the file it replaces: another
    // program's file renamed over it, overwritten when asked, lends the saved file none of its
    // wider rights, and the save says that the file gives fewer, in a message that stays until
    // clicked; a copy of the same bytes and rights, as a sync tool puts back, asks nothing and
    // keeps its rights exactly.
    void rightsComeFromTheFileRead_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("another program's file, overwritten") << false;
        QTest::newRow("a copy of the same bytes and rights") << true;
    }
    void rightsComeFromTheFileRead()
    {
        QFETCH(bool, copy);
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        placeStack(view, 40, 50);
        const QString theirs = m_dir->filePath(QStringLiteral("theirs.sb2"));
        QVERIFY(QuorinTest::writeFile(theirs, copy ? QuorinTest::fileContents(path) : QByteArray("another user's")));
        QVERIFY(::chmod(QFile::encodeName(theirs).constData(), copy ? 0640 : 0644) == 0);
        QVERIFY(std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()) == 0);
        int questions = 0;
        m_docs->m_execOverwritePrompt = [&questions](QMessageBox&) {
            ++questions;
            return int(QMessageBox::Yes);
        };
        clearToasts();
        top()->m_pSaveAction->trigger();
        QCOMPARE(questions, copy ? 0 : 1);
        // The message that stays names the file by its path.
        const QString saved = DocContainer::tr("文件 %1 保存成功！");
        QCOMPARE(toasts(), QStringList{copy ? saved.arg("lesson.sb2")
                                            : saved.arg(path) + QLatin1Char('\n')
                                                  + AtomicFile::tr("无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。")});
        QCOMPARE(lastingToasts(), copy ? QStringList() : toasts());
        QCOMPARE(stackAt(path), QPointF(40, 50));
        struct stat status;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
        QCOMPARE(int(status.st_mode & 07777), 0640);
    }

    // New documents of one name saved into two folders whose default ACL gives others rights, on a
    // file system that cannot give the file that ACL: each file is its saver's alone, and the message
    // that it was saved says that it gives fewer rights and stays until clicked, as for a save over a
    // file. Each names its file by its path: the second is never taken for the first.
    void newFileWithoutItsFolderDefaultSaysFewerRights()
    {
        FileRights::setRefusalHook([] { return int(ENOTSUP); });
        const auto unhook = qScopeGuard([] { FileRights::setRefusalHook(nullptr); });
        QStringList expected;
        for (const char* name : {"class A", "class B"}) {
            const QString folder = m_dir->filePath(QLatin1String(name));
            QVERIFY(QDir().mkpath(folder));
            if (!QuorinTest::setAcl(folder, "u::rwx,u:daemon:rwx,g::r-x,m::rwx,o::---", ACL_TYPE_DEFAULT))
                QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
            DocumentView* view = m_docs->newDocument();
            edit(view);
            const QString path = folder + QStringLiteral("/lesson.sb2");
            m_saveAnswers << path;
            QVERIFY(m_docs->saveDocument(view));
            QCOMPARE(QuorinTest::modeOf(path), 0600);
            expected << DocContainer::tr("文件 %1 保存成功！").arg(path) + QLatin1Char('\n') + QuorinTest::fewerRightsText();
        }
        QCOMPARE(toasts(), expected);
        QCOMPARE(lastingToasts(), expected);
    }

    // A folder put in the file's place while the project is written, and overwritten when asked
    // about, is not replaced: the save fails as the name holds a folder, which stays where it is,
    // and nothing of the save is left beside it.
    void overwriteOntoAFolderReplacesNothing()
    {
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        DocumentView* view = openChosen(path);
        placeStack(view, 40, 50);
        ZipIO::setFileStepHook([&](ZipIO::FileStep step, const QString& at) {
            if (step == ZipIO::FileStep::ArchiveWritten && at == path)
                QVERIFY(QFile::remove(path) && QuorinTest::writeFile(path + QStringLiteral("/inner"), "inner"));
        });
        const auto unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });
        m_docs->m_execOverwritePrompt = [](QMessageBox&) { return int(QMessageBox::Yes); };
        clearToasts();
        top()->m_pSaveAction->trigger();
        QCOMPARE(toasts(), QStringList{DocContainer::tr("保存文件失败：%1").arg(QuorinTest::errorText("lesson.sb2", EISDIR))});
        QVERIFY(view->IsModified());
        QCOMPARE(files().keys(), QStringList{"lesson.sb2/inner"});
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"lesson.sb2"});
    }

    // A save that succeeded with something to tell says so with its success: here another
    // program's file found where the old file stood once the save was done, kept under a name of
    // its own.
    void savedWithANotice()
    {
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        DocumentView* view = openChosen(path);
        placeStack(view, 40, 50);
        AtomicFile::setStepHook([&](AtomicFile::Step step, const QString& temporaryPath) {
            if (step == AtomicFile::Step::Removing)
                QVERIFY(QuorinTest::renameOver(temporaryPath, "another program's"));
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        clearToasts();
        top()->m_pSaveAction->trigger();
        QVERIFY(!view->IsModified());
        const QStringList kept = QDir(m_dir->path()).entryList({QStringLiteral("lesson.kept-*.sb2")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(QuorinTest::fileContents(m_dir->filePath(kept.first())), QByteArray("another program's"));
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg(path) + QLatin1Char('\n')
                                       + AtomicFile::tr("保存时发现其他程序的文件，已保留为 %1。").arg(kept.first())});
        // It names where the file is: it stays until clicked.
        QCOMPARE(lastingToasts(), toasts());
        QCOMPARE(stackAt(path), QPointF(40, 50));
    }

    // A save declined at the question that found another program's file where its temporary file
    // stood keeps that file aside and says where, beside the file it names by its path as not
    // saved; so does one that fails.
    void declinedSaveSaysWhereItKeptAFile()
    {
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        DocumentView* view = openChosen(path);
        placeStack(view, 40, 50);
        const QByteArray before = QuorinTest::fileContents(path);
        QString temporary;
        AtomicFile::setStepHook([&](AtomicFile::Step step, const QString& temporaryPath) {
            if (step == AtomicFile::Step::Created)
                temporary = temporaryPath;
        });
        // Once the project is written, another program puts its own file where the temporary
        // file stands, and saves the project's file, so that the save asks.
        ZipIO::setFileStepHook([&](ZipIO::FileStep step, const QString& at) {
            if (step == ZipIO::FileStep::ArchiveWritten && at == path)
                QVERIFY(QuorinTest::renameOver(temporary, "another program's") && otherSave(path, "their save", true));
        });
        const auto unhook = qScopeGuard([] {
            AtomicFile::setStepHook(nullptr);
            ZipIO::setFileStepHook(ZipIO::FileStepHook());
        });
        m_docs->m_execOverwritePrompt = [](QMessageBox&) { return int(QMessageBox::Cancel); };
        clearToasts();
        top()->m_pSaveAction->trigger();
        QVERIFY(view->IsModified());
        QCOMPARE(QuorinTest::fileContents(path), QByteArray("their save"));
        QVERIFY(before != "their save");
        const QStringList kept = QDir(m_dir->path()).entryList({QStringLiteral("lesson.kept-*.sb2")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(QuorinTest::fileContents(m_dir->filePath(kept.first())), QByteArray("another program's"));
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 没有保存。").arg(path) + QLatin1Char('\n')
                                       + AtomicFile::tr("保存时发现其他程序的文件，已保留为 %1。").arg(kept.first())});
        QCOMPARE(lastingToasts(), toasts());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{kept.first(), "lesson.sb2"}));
    }

    void failedSaveKeepsTheEditsAndBinds()
    {
        DocumentView* view = doc(0);
        edit(view);
        const QString path = m_dir->filePath(QStringLiteral("missing/x.sb2"));
        m_saveAnswers << path;
        QVERIFY(!m_docs->saveDocument(view));
        QCOMPARE(toasts(), QStringList{DocContainer::tr("保存文件失败：%1")
                                           .arg(PathWalk::tr("要写入 %1 的文件夹 %2 不存在。")
                                                    .arg(path, m_dir->filePath(QStringLiteral("missing"))))});
        QVERIFY(view->IsModified());
        QCOMPARE(view->m_path, path);
        QCOMPARE(tabTexts(), QStringList{"x.sb2*"});
        QVERIFY(top()->m_pSaveAction->isEnabled());

        // Cancelling the dialog of a new document writes and changes nothing.
        DocumentView* fresh = m_docs->newDocument();
        edit(fresh);
        clearToasts();
        QVERIFY(!m_docs->saveDocument(fresh));
        QVERIFY(toasts().isEmpty());
        QVERIFY(fresh->m_path.isEmpty());
    }

    // Names up to about 30 characters show whole in their tabs; longer ones are cut in a tab of
    // the widest size.
    void tabsShowWholeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << "a.sb2" << true;
        QTest::newRow("default") << "scratch_12.sb2" << true;
        QTest::newRow("robot demo") << "robot-line-follower-demo.sb2" << true;
        QTest::newRow("30 characters") << "robot-demo-maze-runner-v12.sb2" << true;
        QTest::newRow("60 characters") << "a-very-long-project-name-that-nobody-would-type-in-v2-xx.sb2" << false;
    }
    void tabsShowWholeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        m_main->resize(1600, 900);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        const QString path = projectFile(name, kTypeT5);
        QVERIFY(m_docs->tryOpenDocument(path));
        deliver();
        QTabBar* bar = tabs()->tabBar();
        const int index = tabs()->currentIndex();
        QCOMPARE(bar->tabText(index), name);

        // The text room the tab bar elides the name to, as its own painting computes it.
        QStyleOptionTab option;
        option.initFrom(bar);
        option.shape = bar->shape();
        option.rect = bar->tabRect(index);
        option.text = name;
        if (QWidget* close = bar->tabButton(index, QTabBar::RightSide))
            option.rightButtonSize = close->size();
        const int room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar).width();
        QCOMPARE(bar->fontMetrics().horizontalAdvance(name) <= room, whole);
        QVERIFY(bar->tabRect(index).width() <= DocContainer::tabMaxWidth(bar->fontMetrics()) + 40);
    }

    void closePrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveTo"); // "" cancels the file dialog
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << "" << false;
        QTest::newRow("discard") << int(QMessageBox::Discard) << "" << true;
        QTest::newRow("save") << int(QMessageBox::Save) << "kept.sb2" << true;
        QTest::newRow("save, file dialog cancelled") << int(QMessageBox::Save) << "" << false;
        QTest::newRow("save, write fails") << int(QMessageBox::Save) << "missing/kept.sb2" << false;
        QTest::newRow("prompt closed otherwise") << int(QMessageBox::Escape) << "" << false;
    }
    void closePrompt()
    {
        QFETCH(int, answer);
        QFETCH(QString, saveTo);
        QFETCH(bool, closed);
        DocumentView* view = m_docs->newDocument();
        deliver();
        edit(view);
        m_promptAnswers << answer;
        if (!saveTo.isEmpty())
            m_saveAnswers << m_dir->filePath(saveTo);

        m_docs->documentCloseRequested(1);
        QCOMPARE(m_prompts.size(), 1);
        const PromptRecord& prompt = m_prompts.first();
        QCOMPARE(prompt.text, DocContainer::tr("文件 %1 已经修改.").arg("scratch_2.sb2"));
        QCOMPARE(prompt.informativeText, DocContainer::tr("需要保存文件吗?"));
        QVERIFY(prompt.title.isEmpty());
        QVERIFY(!prompt.hasParent);
        QVERIFY(prompt.saveIsDefault);
        QCOMPARE(prompt.buttons.size(), 3);
        for (const char* text : {"保存", "放弃", "取消"})
            QVERIFY(prompt.buttons.contains(DocContainer::tr(text)));

        QCOMPARE(tabs()->count(), closed ? 1 : 2);
        if (!closed)
            QCOMPARE(doc(1), view);
        QCOMPARE(QFile::exists(m_dir->filePath(QStringLiteral("kept.sb2"))), saveTo == QLatin1String("kept.sb2"));
    }

    void unmodifiedClosesWithoutPrompt()
    {
        m_docs->newDocument();
        QVERIFY(m_docs->closeDocument(1));
        QVERIFY(m_prompts.isEmpty());
        QCOMPARE(tabs()->count(), 1);
    }

    void lastTabIsReplacedNotClosed()
    {
        QPointer<DocumentView> only = doc(0);
        m_docs->documentCloseRequested(0);
        QCOMPARE(doc(0), only.data());

        edit(only);
        m_promptAnswers << int(QMessageBox::Discard);
        m_docs->closeActionTriggered(false);
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(tabs()->count(), 1);
        // The new document may take the old one's memory: whether the old one is gone tells.
        QVERIFY(!only);
        QVERIFY(doc(0));
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2"});
    }

    // Each document becomes current before its prompt and brings its robot model along; every
    // question comes before any tab closes, so Cancel leaves all of them open.
    void closeAllStopsAtCancel()
    {
        FakeConnectorFactory factory;
        DocumentView* first = doc(0);
        edit(first);
        DocumentView* second = m_docs->newDocument();
        deliver();
        second->m_pStage->m_quorin.robotType = kOtherType;
        edit(second);
        DocumentView* third = m_docs->newDocument();
        deliver();
        auto* facade = Net::ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        QVERIFY(facade->getConnector());

        m_promptAnswers << int(QMessageBox::Discard) << int(QMessageBox::Cancel);
        QVERIFY(!m_docs->closeAllFile());
        QCOMPARE(m_prompts.size(), 2);
        QCOMPARE(m_prompts.at(0).text, DocContainer::tr("文件 %1 已经修改.").arg("scratch_1.sb2"));
        QCOMPARE(m_prompts.at(1).text, DocContainer::tr("文件 %1 已经修改.").arg("scratch_2.sb2"));
        QCOMPARE(tabs()->count(), 3);
        QCOMPARE(doc(0), first);
        QCOMPARE(doc(1), second);
        QCOMPARE(doc(2), third);
        QVERIFY(first->IsModified() && second->IsModified());
        QCOMPARE(m_docs->currentDocument(), second);
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), kOtherType);
        QVERIFY(!facade->getConnector());

        m_promptAnswers << int(QMessageBox::Discard) << int(QMessageBox::Discard);
        QVERIFY(m_docs->closeAllFile());
        QCOMPARE(m_prompts.size(), 4);
        QCOMPARE(tabs()->count(), 0);
        QVERIFY(!m_docs->currentDocument());
    }

    // A save asked for in a question of the closing writes nothing (its file dialog cancelled):
    // the closing stops there, and no tab has closed, not even the clean one before it.
    void closeAllKeepsEveryTabWhenASaveWritesNothing()
    {
        DocumentView* clean = doc(0);
        DocumentView* edited = m_docs->newDocument();
        deliver();
        edit(edited);
        m_promptAnswers << int(QMessageBox::Save);
        QVERIFY(!m_docs->closeAllFile());
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_fileDialogCalls.size(), 1);
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(doc(0), clean);
        QCOMPARE(doc(1), edited);
        QVERIFY(edited->IsModified());
    }

    void tabSwitchAppliesTheRobotModel_data()
    {
        QTest::addColumn<int>("otherType");
        QTest::addColumn<bool>("switches");
        QTest::newRow("another model") << kOtherType << true;
        QTest::newRow("same model") << kTypeT5 << false;
        QTest::newRow("no model") << 0 << false;
    }
    void tabSwitchAppliesTheRobotModel()
    {
        QFETCH(int, otherType);
        QFETCH(bool, switches);
        FakeConnectorFactory factory;
        DocumentView* other = m_docs->newDocument();
        other->m_pStage->m_quorin.robotType = otherType;
        auto* facade = Net::ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        QSignalSpy typeChanges(CommonHelper::getInstance(), &CommonHelper::projectTypeChanged);

        deliver();
        QCOMPARE(m_docs->currentDocument(), other);
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), switches ? otherType : kTypeT5);
        QCOMPARE(typeChanges.size(), switches ? 1 : 0);
        QCOMPARE(facade->getConnector() == nullptr, switches);
        QCOMPARE(m_docs->getDocumentByType(otherType), otherType == kTypeT5 ? doc(0) : other);

        // Back to the first document: its model again.
        m_docs->setCurrentDocument(doc(0));
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), kTypeT5);
        QCOMPARE(m_docs->getPreviousDocument(), other);
    }

    void openedProjectAppliesItsModelWhenSelected()
    {
        FakeConnectorFactory factory;
        const QString path = projectFile(QStringLiteral("other.sb2"), kOtherType);
        auto* facade = Net::ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        m_docs->tryOpenDocument(path);
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), kTypeT5);
        QVERIFY(facade->getConnector());
        deliver();
        QCOMPARE(m_docs->currentRobotType(), kOtherType);
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), kOtherType);
        QVERIFY(!facade->getConnector());

        // A new document carries the current model, whatever the built-in project says.
        m_docs->newDocument();
        deliver();
        QCOMPARE(m_docs->currentRobotType(), kOtherType);
    }

    void actionsFollowTheCurrentDocument()
    {
        QVERIFY(actionShows(top()->m_pSaveAction, false, "save-disable"));
        QVERIFY(actionShows(top()->m_pUndoAction, false, "undo-disable"));
        QVERIFY(actionShows(top()->m_pRedoAction, false, "redo-disable"));
        QVERIFY(top()->m_pSaveAsAction->isEnabled());

        edit(doc(0));
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2*"});
        QVERIFY(actionShows(top()->m_pSaveAction, true, "save"));
        QVERIFY(actionShows(top()->m_pUndoAction, true, "undo"));
        QVERIFY(actionShows(top()->m_pRedoAction, false, "redo-disable"));

        // The top bar's actions reach the container.
        top()->m_pUndoAction->trigger();
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2"});
        QVERIFY(actionShows(top()->m_pSaveAction, false, "save-disable"));
        QVERIFY(actionShows(top()->m_pUndoAction, false, "undo-disable"));
        QVERIFY(actionShows(top()->m_pRedoAction, true, "redo"));
        top()->m_pRedoAction->trigger();
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2*"});

        // Another tab shows its own state; the marker of the first stays.
        top()->m_pNewAction->trigger();
        deliver();
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2*", "scratch_2.sb2"}));
        QVERIFY(actionShows(top()->m_pSaveAction, false, "save-disable"));
        QVERIFY(actionShows(top()->m_pUndoAction, false, "undo-disable"));
        m_docs->setCurrentDocument(doc(0));
        QVERIFY(actionShows(top()->m_pSaveAction, true, "save"));
    }

    // Closing documents whose scripts do not run leaves the run alone; closing the one that runs
    // stops it first as the stop button does, with the frames that switch the robot's devices off.
    void closingStopsTheRunFirst()
    {
        QuorinTest::RunFixture run(true);
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        FakeConnector* robot = factory.last();
        DocumentView* view = m_docs->newDocument();
        m_docs->newDocument();
        deliver();
        Block* main = view->m_pScriptPane->mainBlock();
        main->insertBlock(QuorinTest::stackFromJson(R"([["wait:elapsed:from:", "5"]])"));
        run.executor()->run(main);
        QCOMPARE(run.executor()->m_status, int(Executor::Running));

        QVERIFY(m_docs->closeDocument(2));
        QVERIFY(m_docs->closeDocument(0));
        QCOMPARE(run.executor()->m_status, int(Executor::Running));
        QVERIFY(robot->packets.isEmpty());

        QCOMPARE(doc(0), view);
        QVERIFY(m_docs->closeDocument(0));
        QCOMPARE(run.executor()->m_status, int(Executor::Idle));
        QCOMPARE(tabs()->count(), 0);
        QCOMPARE(robot->packets.size(), 4);
        const quint32 first = QuorinTest::FrameCapture::sessionOf(robot->packets.at(0).first);
        for (int kind = 0; kind < 4; ++kind)
            QCOMPARE(robot->packets.at(kind).first, QuorinTest::takeFrame(Net::Protocol::CloseDevice(int(first) + kind, kind)));
    }

    void downloadCompilesTheMainScriptOnly_data()
    {
        QTest::addColumn<QString>("below"); // selector attached under the main hat; "" none
        QTest::addColumn<QString>("program");
        QTest::newRow("main script and a loose stack") << "t5_resetTime:" << R"([["main:",[[]]],["t5_resetTime:",[[]]]])";
        QTest::newRow("main hat alone") << "" << R"([["main:",[[]]]])";
    }
    void downloadCompilesTheMainScriptOnly()
    {
        QFETCH(QString, below);
        QFETCH(QString, program);
        FakeConnectorFactory factory;
        auto* facade = Net::ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        ScriptsPane* canvas = doc(0)->m_pScriptPane;
        if (!below.isEmpty())
            canvas->mainBlock()->insertBlock(blockFromRow(below));
        Block* loose = blockFromRow(QStringLiteral("t5_adject-compass:"));
        loose->setPos(600, 400);
        canvas->addChild(loose);

        m_docs->downloadProgram(QStringLiteral("prog"));
        const QString path = SandBoxPath + QStringLiteral("/temp/prog.bin");
        QTemporaryDir expectedDir;
        const QString expectedPath = expectedDir.filePath(QStringLiteral("prog.bin"));
        import::encodeBin compiler;
        QVERIFY(compiler.compileDownload2(parseArray(program), QStringLiteral("prog"), expectedPath));
        QCOMPARE(programRecords(QuorinTest::fileContents(path)), programRecords(QuorinTest::fileContents(expectedPath)));

        FakeConnector* link = factory.last();
        QCOMPARE(link->sentFiles.size(), 1);
        QCOMPARE(link->sentFiles.first().path, path);
        QCOMPARE(link->sentFiles.first().type, 4);
        QCOMPARE(link->sentFiles.first().name, QStringLiteral("prog"));
        QVERIFY(!link->sentFiles.first().progress);
        QCOMPARE(doc(0)->m_programName, QStringLiteral("prog"));
        QVERIFY(toasts().isEmpty());
    }

    // A program folder that is not the user's to use is named in a notice that stays until it is
    // clicked, as nothing can be downloaded until the user acts; nothing is written or sent.
    void downloadIntoAFolderOfAnotherUser()
    {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        const QString folder = SandBoxPath + QStringLiteral("/temp");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chown(QFile::encodeName(folder).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        m_docs->downloadProgram(QStringLiteral("prog"));
        QCOMPARE(lastingToasts(), QStringList{SandBox::othersFolder(folder, QuorinTest::kNobody)});
        QCOMPARE(toasts(), lastingToasts());
        QVERIFY(factory.last()->sentFiles.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The link went while the name was asked for: the name is kept for the next download, the
    // user is asked to link first, nothing is written or sent.
    void downloadWithoutALink()
    {
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        m_docs->downloadProgram(QStringLiteral("prog"));
        QCOMPARE(toasts(), QStringList{DocContainer::tr("请先连接机器人")});
        QVERIFY(factory.last()->sentFiles.isEmpty());
        QVERIFY(!QFileInfo::exists(SandBoxPath + QStringLiteral("/temp/prog.bin")));
        QCOMPARE(doc(0)->m_programName, QStringLiteral("prog"));
    }

    void documentGoesWhileTheDownloadIsAsked_data()
    {
        QTest::addColumn<bool>("leftOut"); // it goes during the question about blocks left out, else during the name's
        QTest::newRow("while the name is asked") << false;
        QTest::newRow("while blocks left out are asked about") << true;
    }
    // The document whose download is asked about goes while a question is up: the download
    // stops there, with nothing written or sent, and the document left is untouched.
    void documentGoesWhileTheDownloadIsAsked()
    {
        QFETCH(bool, leftOut);
        FakeConnectorFactory factory;
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        DocumentView* staying = doc(0);
        QPointer<DocumentView> closing = m_docs->newDocument();
        deliver();
        QCOMPARE(m_docs->currentDocument(), closing.data());
        const QString below = leftOut ? R"([["say:",[["hi"]]],["t5_led:",[["红"]]]])" : R"([["t5_led:",[["红"]]]])";
        QJsonArray stack = parseArray(below);
        closing->m_pScriptPane->mainBlock()->insertBlock(BlockIO::arrayToStack(stack, g_currentFileVer, false));
        const auto closeIt = [this, &closing] { m_docs->closeDocument(m_docs->m_pTabWidget->indexOf(closing)); };

        int questions = 0;
        m_docs->m_execDownloadPrompt = [&](QMessageBox&) {
            ++questions;
            closeIt();
            return int(QMessageBox::Yes);
        };
        int namesAsked = 0;
        const auto name = DialogPresser::namingTheProgram(QStringLiteral("prog"));
        DialogPresser namer([&](QWidget* modal) {
            if (!qobject_cast<DownloadDialog*>(modal))
                return false;
            ++namesAsked;
            closeIt();
            return name(modal);
        });
        m_docs->downloadCurrentProgram();
        QVERIFY(!closing);
        QCOMPARE(questions, leftOut ? 1 : 0);
        QCOMPARE(namesAsked, leftOut ? 0 : 1);
        QVERIFY(factory.last()->sentFiles.isEmpty());
        QVERIFY(!facade->transferUnderWay());
        QVERIFY(!QFileInfo::exists(SandBoxPath + QStringLiteral("/temp/prog.bin")));
        QCOMPARE(m_docs->m_pTabWidget->count(), 1);
        QVERIFY(staying->m_programName.isEmpty());
        QVERIFY(toasts().isEmpty());
    }

    // The window's close asks about every modified document before the download of one of them
    // ends: Cancel keeps the window and the download with it, which nothing cancels; closing
    // after all cancels it, and says so.
    void closeAllCancelledKeepsTheDownload()
    {
        FakeConnectorFactory factory;
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        FakeConnector* link = factory.last();
        link->m_bConnected = true;
        edit(doc(0));
        QSignalSpy cancelled(m_docs, &DocContainer::downloadCancelled);
        DialogPresser namer(DialogPresser::namingTheProgram(QStringLiteral("prog")));
        m_docs->downloadCurrentProgram();
        QCOMPARE(namer.handled(), 1);
        QCOMPARE(link->sentFiles.size(), 1);
        QVERIFY(facade->transferUnderWay());

        m_promptAnswers << int(QMessageBox::Cancel);
        QVERIFY(!m_docs->closeAllFile());
        QCOMPARE(m_prompts.size(), 1);
        QVERIFY(facade->transferUnderWay());
        QVERIFY(!link->m_bCanceled);
        QVERIFY(cancelled.isEmpty());
        QVERIFY(toasts().isEmpty());

        m_promptAnswers << int(QMessageBox::Discard);
        QVERIFY(m_docs->closeAllFile());
        QVERIFY(link->m_bCanceled);
        QVERIFY(!facade->transferUnderWay());
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(toasts(), QStringList{MainWidget::tr("下载已取消")});
    }

    void closingLeavesATransferItDidNotStart_data()
    {
        QTest::addColumn<QString>("download"); // how the document's own download went
        QTest::newRow("arrived") << QStringLiteral("arrived");
        QTest::newRow("failed") << QStringLiteral("failed");
        QTest::newRow("refused while the update went") << QStringLiteral("refused");
    }
    // A document whose download has ended, or was refused while another file went to the robot,
    // owns no transfer: closing it leaves the file under way (a robot update) alone.
    void closingLeavesATransferItDidNotStart()
    {
        QFETCH(QString, download);
        FakeConnectorFactory factory;
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        FakeConnector* link = factory.last();
        link->m_bConnected = true;
        QPointer<DocumentView> closing = doc(0);
        m_docs->newDocument();
        deliver();
        m_docs->setCurrentDocument(closing);
        QCOMPARE(m_docs->currentDocument(), closing.data());
        QSignalSpy cancelled(m_docs, &DocContainer::downloadCancelled);
        const auto update = [facade] { return facade->sendFile(QStringLiteral("/robot/update.bin"), 3, QStringLiteral("update"), false); };
        if (download == QLatin1String("refused"))
            QVERIFY(update());

        DialogPresser namer(DialogPresser::namingTheProgram(QStringLiteral("prog")));
        m_docs->downloadCurrentProgram();
        QCOMPARE(namer.handled(), 1);
        if (download == QLatin1String("arrived"))
            emit link->onSendFileSuccess();
        else if (download == QLatin1String("failed"))
            emit link->onSendFileErrorMessage(1, QStringLiteral("发送文件失败"));
        if (download != QLatin1String("refused")) {
            QVERIFY(!facade->transferUnderWay());
            QVERIFY(update());
        }
        QCOMPARE(link->sentFiles.last().name, QStringLiteral("update"));
        QCOMPARE(link->sentFiles.size(), download == QLatin1String("refused") ? 1 : 2);

        QVERIFY(m_docs->closeDocument(m_docs->m_pTabWidget->indexOf(closing)));
        QVERIFY(!closing);
        QVERIFY(facade->transferUnderWay());
        QVERIFY(!link->m_bCanceled);
        QVERIFY(cancelled.isEmpty());
        QVERIFY(!toasts().contains(MainWidget::tr("下载已取消")));
    }

    // A main script that the program does not hold whole is downloaded only when the user agrees,
    // after the blocks left out were named as the canvas shows them: Cancel, the default, compiles
    // and sends nothing; going on sends what the compiler writes of the script. A script held
    // whole is downloaded without a question.
    void downloadNamesWhatTheProgramLeavesOut_data()
    {
        QTest::addColumn<QString>("below"); // the stack under the main hat, in the nested form
        QTest::addColumn<QStringList>("named"); // the question's lines after its first; none: no question
        QTest::addColumn<bool>("onlineOnly");
        QTest::addColumn<bool>("goOn");
        const QString scratch = QStringLiteral(
            R"([["say:",[["Hello!"]]],["forward:",[[10]]],["turnRight:",[[15]]],
                ["doForever",[[]],[["doIf",[[["touchingColor:",[[-16711936]]]]],[["t5_led:",[["红"]]]]]]]])");
        const QStringList scratchNamed = {"• say Hello!", "• move 10 steps", "• turn right 15 degrees", "• touching color ?"};
        QTest::newRow("whole script") << R"([["doForever",[[]],[["doIf",[[["t5_touch:",[["1"]]]]],[["t5_led:",[["红"]]]]]]]])"
                                      << QStringList() << false << true;
        QTest::newRow("Scratch blocks, cancelled") << scratch << scratchNamed << false << false;
        QTest::newRow("Scratch blocks, downloaded without them") << scratch << scratchNamed << false << true;
        QTest::newRow("more than five, counted")
            << R"([["say:",[["1"]]],["say:",[["2"]]],["say:",[["3"]]],["t5_led:",[["红"]]],["say:",[["4"]]],
                  ["say:",[["5"]]],["say:",[["6"]]],["say:",[["7"]]]])"
            << QStringList{"• say 1", "• say 2", "• say 3", "• say 4", "• say 5",
                           DocContainer::tr("……还有 %1 个").arg(2)}
            << false << false;
        QTest::newRow("robot blocks that run online only")
            << R"([["t9_led:",[["红"]]],["wait:elapsed:from:",[[["randomFrom:to:",[["1","10"]]]]]]])"
            << QStringList{"• 启动LED 红", "• randomFrom:to: 1 10"} << true << true;
        QTest::newRow("a robot block that runs online only, counted")
            << R"([["say:",[["1"]]],["say:",[["2"]]],["say:",[["3"]]],["say:",[["4"]]],["say:",[["5"]]],
                  ["t9_led:",[["红"]]]])"
            << QStringList{"• say 1", "• say 2", "• say 3", "• say 4", "• say 5", DocContainer::tr("……还有 %1 个").arg(1)}
            << true << false;
        // Captions are cut to 60 units with the ellipsis: "say " and 52 letters, then a thumbs-up
        // with a skin tone, one character of four units (two surrogate pairs) across the cut.
        const QString letters(52, QLatin1Char('a'));
        QTest::newRow("a long caption, cut between characters")
            << QStringLiteral(R"([["say:",[["%1👍🏽 and more"]]]])").arg(letters)
            << QStringList{QStringLiteral("• say %1…").arg(letters)} << false << false;
        // Qt's finder parts a surrogate pair after a Devanagari letter: "say ", 53 letters and
        // that letter, then a thumbs-up of two units across the cut, which goes before it.
        const QString fewer(53, QLatin1Char('a'));
        QTest::newRow("a caption never cut inside a surrogate pair")
            << QStringLiteral(R"([["say:",[["%1क👍 and more"]]]])").arg(fewer)
            << QStringList{QStringLiteral("• say %1क…").arg(fewer)} << false << false;
        // What a file may hold that the program cannot: a main hat with a stack of its own, blocks
        // whose name is a number or another array.
        QTest::newRow("blocks of a file that the program cannot hold")
            << R"([["doIf",[[true]],[["main:",[[]],[["t5_led:",[["红"]]]]]]],[5,[["1"]]],
                  ["wait:elapsed:from:",[[[["t5_compass:",[[]]]]]]]])"
            << QStringList{"• main", "• undefined 1", "• undefined"} << false << true;
        QTest::newRow("main hats below the first, at the top and inside a forever")
            << R"([["main:",[[]]],["doForever",[[]],[["t5_led:",[["红"]]],["main:",[[]]]]]])"
            << QStringList{"• main", "• main"} << false << true;
        // Thousands named, four in the slots of each wait (a long stack costs the canvas time in
        // the square of its length): five of them, and the others counted.
        QStringList thousands{R"(["say:",[["hi"]]])"};
        for (int i = 0; i < 750; ++i) {
            const auto pick = [i](int low) { return QStringLiteral(R"(["randomFrom:to:",[["%1","%2"]]])").arg(low).arg(i); };
            thousands << QStringLiteral(R"(["wait:elapsed:from:",[[["+",[[["*",[[%1,%2]]],["*",[[%3,%4]]]]]]]]])")
                             .arg(pick(1), pick(2), pick(3), pick(4));
        }
        QTest::newRow("thousands named")
            << QLatin1Char('[') + thousands.join(QLatin1Char(',')) + QLatin1Char(']')
            << QStringList{"• say hi", "• randomFrom:to: 1 0", "• randomFrom:to: 2 0", "• randomFrom:to: 3 0",
                           "• randomFrom:to: 4 0", DocContainer::tr("……还有 %1 个").arg(2996)}
            << false << true;
        QTest::newRow("a caption with markup, shown as written")
            << R"([["say:",[["<b>bold</b>"]]]])" << QStringList{"• say <b>bold</b>"} << false << false;
    }
    void downloadNamesWhatTheProgramLeavesOut()
    {
        QFETCH(QString, below);
        QFETCH(QStringList, named);
        QFETCH(bool, onlineOnly);
        QFETCH(bool, goOn);
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        ScriptsPane* canvas = doc(0)->m_pScriptPane;
        QJsonArray stack = parseArray(below);
        canvas->mainBlock()->insertBlock(BlockIO::arrayToStack(stack, g_currentFileVer, false));
        QJsonArray script;
        BlockIO::stackToArray(canvas->mainBlock(), script, g_currentFileVer);

        QList<PromptRecord> asked;
        m_docs->m_execDownloadPrompt = [&asked, goOn](QMessageBox& box) {
            asked.append(promptOf(box));
            return int(goOn ? QMessageBox::Yes : QMessageBox::Cancel);
        };
        int namesAsked = 0;
        DialogPresser namer([&namesAsked](QWidget* modal) {
            auto* dialog = qobject_cast<DownloadDialog*>(modal);
            if (!dialog)
                return false;
            ++namesAsked;
            dialog->m_pNameEdit->setText(QStringLiteral("prog"));
            dialog->onButtonClicked(0);
            return true;
        });
        m_docs->downloadCurrentProgram();

        const QString path = SandBoxPath + QStringLiteral("/temp/prog.bin");
        FakeConnector* link = factory.last();
        if (named.isEmpty()) {
            QVERIFY(asked.isEmpty());
        } else {
            QCOMPARE(asked.size(), 1);
            const PromptRecord& question = asked.first();
            QCOMPARE(question.title, DocContainer::tr("下载程序"));
            QCOMPARE(question.text.split(QLatin1Char('\n')),
                     QStringList{DocContainer::tr("下载到机器人的程序中将没有以下积木：")} + named);
            QCOMPARE(question.textFormat, Qt::PlainText);
            QCOMPARE(question.informativeText.contains(
                         DocContainer::tr("%1 的机器人积木只能在线运行。").arg(mapProjectTypeName(10))),
                     onlineOnly);
            QVERIFY(question.informativeText.endsWith(DocContainer::tr("是否下载不含这些积木的程序？")));
            QCOMPARE(question.buttons.size(), 2);
            QCOMPARE(question.defaultButton, DocContainer::tr("取消"));
        }
        if (!goOn) {
            QCOMPARE(namesAsked, 0);
            QVERIFY(link->sentFiles.isEmpty());
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(doc(0)->m_programName.isEmpty());
            return;
        }
        QCOMPARE(namesAsked, 1);
        QCOMPARE(link->sentFiles.size(), 1);
        QCOMPARE(link->sentFiles.first().path, path);
        // What the compiler writes of the script, byte for byte.
        QTemporaryDir expectedDir;
        const QString expectedPath = expectedDir.filePath(QStringLiteral("prog.bin"));
        import::encodeBin compiler;
        QVERIFY(compiler.compileDownload2(script, QStringLiteral("prog"), expectedPath));
        QCOMPARE(QuorinTest::fileContents(path), QuorinTest::fileContents(expectedPath));
    }

    // A main script of which the program would hold no block, as a hat holding a stack of its own
    // (which a file may give it): refused as an empty script is, naming the blocks; no question,
    // no name asked for, nothing written or sent.
    void downloadRefusesAProgramOfNoBlock()
    {
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        ScriptsPane* canvas = doc(0)->m_pScriptPane;
        Block* main = canvas->mainBlock();
        QJsonArray asRead;
        BlockIO::stackToArray(main, asRead, g_currentFileVer);
        main->m_readArray = asRead.at(0).toArray();
        main->m_originalArray = parseArray(R"(["main:",[[]],[["t5_led:",[["红"]]]]])");
        QJsonArray below = parseArray(R"([["say:",[["hi"]]],["t9_led:",[["红"]]]])");
        main->insertBlock(BlockIO::arrayToStack(below, g_currentFileVer, false));

        QList<PromptRecord> shown;
        m_docs->m_execDownloadPrompt = [&shown](QMessageBox& box) {
            shown.append(promptOf(box));
            return int(QMessageBox::Ok);
        };
        DialogPresser namer([](QWidget* modal) {
            auto* dialog = qobject_cast<DownloadDialog*>(modal);
            if (!dialog)
                return false;
            dialog->onButtonClicked(0);
            return true;
        });
        m_docs->downloadCurrentProgram();

        QCOMPARE(namer.handled(), 0);
        QCOMPARE(shown.size(), 1);
        const PromptRecord& refusal = shown.first();
        QCOMPARE(refusal.title, DocContainer::tr("下载程序"));
        QCOMPARE(refusal.text.split(QLatin1Char('\n')),
                 (QStringList{import::encodeBin::tr("没有可下载的程序"), DocContainer::tr("机器人的程序不能含有以下积木："),
                              "• main", "• say hi", "• 启动LED 红"}));
        QCOMPARE(refusal.textFormat, Qt::PlainText);
        QCOMPARE(refusal.buttons, QStringList{DocContainer::tr("确定")});
        QVERIFY(factory.last()->sentFiles.isEmpty());
        QVERIFY(!QFileInfo::exists(SandBoxPath + QStringLiteral("/temp")) || QDir(SandBoxPath + QStringLiteral("/temp")).isEmpty());
        QVERIFY(doc(0)->m_programName.isEmpty());
        QVERIFY(toasts().isEmpty());
    }

    void downloadRefusesWhatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tempIsAFile");
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("slash") << "../evil" << false << false;
        QTest::newRow("backslash") << "a\\b" << false << false;
        QTest::newRow("dot") << "." << false << false;
        QTest::newRow("dot dot") << ".." << false << false;
        QTest::newRow("temporary folder unusable") << "prog" << true << false;
        QTest::newRow("disk full") << "prog" << false << true;
    }
    void downloadRefusesWhatCannotBeWritten()
    {
        QFETCH(QString, name);
        QFETCH(bool, tempIsAFile);
        QFETCH(bool, diskFull);
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        if (tempIsAFile)
            QVERIFY(QuorinTest::writeFile(SandBoxPath + QStringLiteral("/temp"), "in the way"));

        // A folder that cannot be made is named before anything is compiled.
        if (!tempIsAFile)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^compileDownload2: ")));
        {
            std::unique_ptr<QuorinTest::FileSizeLimit> full;
            if (diskFull)
                full = std::make_unique<QuorinTest::FileSizeLimit>(0);
            m_docs->downloadProgram(name);
        }
        QCOMPARE(toasts().size(), 1);
        QVERIFY(!toasts().first().isEmpty());
        if (tempIsAFile)
            QVERIFY2(toasts().first().contains(SandBoxPath + QStringLiteral("/temp")), qPrintable(toasts().first()));
        QVERIFY(factory.last()->sentFiles.isEmpty());
        QCOMPARE(QDir(SandBoxPath).entryList(QDir::Files | QDir::NoDotAndDotDot), tempIsAFile ? QStringList{"temp"} : QStringList());
        QCOMPARE(QDir(SandBoxPath + QStringLiteral("/temp")).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QFileInfo(SandBoxPath + QStringLiteral("/evil.bin")).exists(), false);
    }

    // On an install the user may not write, the program file is written in the user's cache,
    // and sent from there.
    void downloadOnASharedInstallGoesToTheUsersCache()
    {
        QuorinTest::UserFoldersScope users;
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        m_docs->downloadProgram(QStringLiteral("prog"));
        const QString path = users.home() + QStringLiteral("/cache/") + QCoreApplication::applicationName()
                             + QStringLiteral("/temp/prog.bin");
        QVERIFY(toasts().isEmpty());
        QVERIFY(!QuorinTest::fileContents(path).isEmpty());
        QCOMPARE(factory.last()->sentFiles.size(), 1);
        QCOMPARE(factory.last()->sentFiles.first().path, path);
        QCOMPARE(QDir(users.programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"config"});
    }

    // A program file write that keeps a file in its way (another program renames its own over the
    // program's name right as it is put in place) says where, in a message that stays until it
    // is clicked; nothing is sent.
    void downloadWriteThatKeepsAFileSaysWhereLasting()
    {
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        const QString path = SandBoxPath + QStringLiteral("/temp/prog.bin");
        QVERIFY(QuorinTest::writeFile(path, "an earlier program"));
        AtomicFile::setStepHook([&path](AtomicFile::Step at, const QString&) {
            if (at == AtomicFile::Step::Renamed)
                QuorinTest::renameOver(path, "another program's");
        });
        const auto unhook = qScopeGuard([] { AtomicFile::setStepHook(nullptr); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^compileDownload2: ")));
        m_docs->downloadProgram(QStringLiteral("prog"));
        AtomicFile::setStepHook(nullptr);
        QCOMPARE(toasts().size(), 1);
        QCOMPARE(lastingToasts(), toasts());
        const QStringList kept = QDir(SandBoxPath + QStringLiteral("/temp")).entryList({QStringLiteral("prog.kept-*.bin")});
        QCOMPARE(kept.size(), 1);
        QVERIFY2(toasts().first().contains(kept.first()), qPrintable(toasts().first()));
        QCOMPARE(QuorinTest::fileContents(SandBoxPath + QStringLiteral("/temp/") + kept.first()), QByteArray("an earlier program"));
        QVERIFY(factory.last()->sentFiles.isEmpty());
    }

    // The name proposed in the dialog, and the dialog's name reaching the download.
    void downloadProposesAName()
    {
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        QStringList proposals;
        const auto answer = [&proposals](const QString& name) {
            return [&proposals, name](QWidget* modal) {
                auto* dialog = qobject_cast<DownloadDialog*>(modal);
                if (!dialog)
                    return false;
                proposals.append(dialog->m_pNameEdit->text());
                if (name.isEmpty()) {
                    dialog->onButtonClicked(1);
                } else {
                    dialog->m_pNameEdit->setText(name);
                    dialog->onButtonClicked(0);
                }
                return true;
            };
        };

        edit(doc(0));
        {
            DialogPresser presser(answer(QString()));
            m_docs->downloadCurrentProgram();
        }
        QVERIFY(doc(0)->m_programName.isEmpty());
        {
            DialogPresser presser(answer(QStringLiteral("robo")));
            m_docs->downloadCurrentProgram();
        }
        QCOMPARE(factory.last()->sentFiles.size(), 1);
        QCOMPARE(factory.last()->sentFiles.first().name, QStringLiteral("robo"));

        // The remembered name wins over the file name, also after a save under another name.
        m_saveAnswers << m_dir->filePath(QStringLiteral("renamed.sb2.sb2"));
        m_docs->saveDocument(doc(0));
        {
            DialogPresser presser(answer(QString()));
            m_docs->downloadCurrentProgram();
        }
        DocumentView* other = m_docs->newDocument();
        deliver();
        m_saveAnswers << m_dir->filePath(QStringLiteral("two.sb2.sb2"));
        m_docs->saveDocument(other);
        edit(other);
        {
            DialogPresser presser(answer(QString()));
            m_docs->downloadCurrentProgram();
        }
        QCOMPARE(proposals, (QStringList{"scratch_1", "scratch_1", "robo", "two"}));
    }

    // The user's way through the program-name dialog: the proposed name is selected and typed
    // over at once, and Return downloads under the typed name.
    void downloadNameTypedAndConfirmedWithReturn()
    {
        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        QString selected;
        bool nameFieldFocused = false;
        DialogPresser presser([&](QWidget* modal) {
            auto* dialog = qobject_cast<DownloadDialog*>(modal);
            if (!dialog || !QTest::qWaitForWindowActive(dialog))
                return false;
            QWidget* focused = QApplication::focusWidget();
            nameFieldFocused = focused == dialog->m_pNameEdit;
            selected = dialog->m_pNameEdit->selectedText();
            if (!focused) {
                dialog->reject();
                return true;
            }
            QTest::keyClicks(focused, QStringLiteral("blink"));
            QTest::keyClick(focused, Qt::Key_Return);
            return true;
        });
        m_docs->downloadCurrentProgram();
        QCOMPARE(presser.handled(), 1);
        QVERIFY(nameFieldFocused);
        QCOMPARE(selected, QStringLiteral("scratch_1"));
        QCOMPARE(factory.last()->sentFiles.size(), 1);
        QCOMPARE(factory.last()->sentFiles.first().name, QStringLiteral("blink"));
    }

    // A user's work kept through its file: blocks dragged from the palette onto the canvas of a
    // project that brought a comment, a reporter dropped into a slot and values typed into it;
    // saved, closed and opened again, the canvas holds the same blocks, values and comment.
    void realEditsSurviveSaveCloseAndOpen()
    {
        const QString path = m_dir->filePath(QStringLiteral("work.sb2"));
        QVERIFY(QuorinTest::writeFile(path, QuorinTest::fileContents(QuorinTest::fixturesDir() + "/sb2/comments.sb2")));
        m_main->resize(1200, 800);
        m_main->show();
        QApplication::setActiveWindow(m_main.get());
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        m_saveAnswers << path;
        m_docs->openActionTriggered(false);
        deliver();
        DocumentView* view = m_docs->currentDocument();
        QCOMPARE(view->m_path, path);
        const QStringList opened = canvasContent(view);
        QVERIFY(!opened.filter(QRegularExpression(QStringLiteral("^comment .* on [^-]"))).isEmpty());

        ScriptsPane* canvas = view->m_pScriptPane;
        const QRectF free = canvas->mapToScene(canvas->viewport()->rect()).boundingRect();
        Block* repeat = dragFromPalette(QStringLiteral("doRepeat"), free.bottomRight() - QPointF(300, 200));
        QVERIFY(repeat);
        Block* robot = dragFromPalette(QStringLiteral("t5_resetTime:"), free.bottomRight() - QPointF(300, 80));
        QVERIFY(robot);
        Block* plus = dragFromPalette(QStringLiteral("+"), repeat->blockArg(0, 0)->scenePos());
        QVERIFY(plus);
        QVERIFY(repeat->isAncestorOf(plus));
        for (const QString& value : {QStringLiteral("3"), QStringLiteral("4.5")}) {
            BlockArg* slot = plus->blockArg(value == QLatin1String("3") ? 0 : 1, 0);
            const QPoint at = canvas->mapFromScene(slot->sceneBoundingRect().center());
            QuorinTest::EditorFixture::send(canvas->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            QuorinTest::EditorFixture::send(canvas->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            QTest::keyClicks(canvas, value);
            QTest::keyClick(canvas, Qt::Key_Return);
        }
        QVERIFY(view->IsModified());
        const QStringList edited = canvasContent(view);
        const QString all = edited.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral(": [[\"doRepeat\",[[[\"+\",[[3,4.5]]]]],[]]]")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral(": [[\"t5_resetTime:\",[[]]]]")), qPrintable(all));
        QCOMPARE(edited.size(), opened.size() + 2);

        clearToasts();
        top()->m_pSaveAction->trigger();
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("work.sb2")});
        m_docs->closeActionTriggered(false);
        QVERIFY(m_prompts.isEmpty());
        QVERIFY(!m_docs->getDocument(path));

        m_saveAnswers << path;
        m_docs->openActionTriggered(false);
        deliver();
        QCOMPARE(m_docs->currentDocument()->m_path, path);
        QCOMPARE(canvasContent(m_docs->currentDocument()), edited);
    }

    // The way it was met: lesson.sb2 in one tab, lesson.v2.sb2 with unsaved edits in another.
    // Save As of the first onto "lesson.v2" is refused with a message before the question about
    // replacing the file, and so is the first Save of a new document onto it: no file changes and
    // each tab keeps its file and its edits. Once the other tab is closed (its edits asked about),
    // the same Save As asks about replacing the file and writes it.
    void twoTabsNeverHoldOneFile()
    {
        const QString lesson = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        const QString v2 = projectFile(QStringLiteral("lesson.v2.sb2"), kTypeT5);
        QMap<QString, QByteArray> expected = files();
        QCOMPARE(expected.keys(), (QStringList{"lesson.sb2", "lesson.v2.sb2"}));
        useRealDialogs();
        User user;
        DialogPresser presser(user.handler());
        DocumentView* first = openThroughDialog(user, "lesson.sb2");
        DocumentView* second = openThroughDialog(user, "lesson.v2.sb2");
        QCOMPARE(doc(1), first);
        QCOMPARE(doc(2), second);
        QCOMPARE(first->m_path, lesson);
        QCOMPARE(second->m_path, v2);
        placeStack(second, 120, 80);
        m_docs->setCurrentDocument(first);
        placeStack(first, 40, 40);
        const QString refused = DocContainer::tr("文件 %1 已在另一个标签页中打开，请先关闭它。").arg("lesson.v2.sb2");

        user.names << "lesson.v2";
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(toasts(), QStringList{refused});
        QVERIFY(user.questions.isEmpty());
        QCOMPARE(files(), expected);
        QCOMPARE(first->m_path, lesson);
        QCOMPARE(second->m_path, v2);
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2", "lesson.sb2*", "lesson.v2.sb2*"}));

        clearToasts();
        m_docs->setCurrentDocument(doc(0));
        placeStack(doc(0), 10, 10);
        user.names << "lesson.v2.sb2";
        top()->m_pSaveAction->trigger();
        QCOMPARE(toasts(), QStringList{refused});
        QVERIFY(user.questions.isEmpty());
        QCOMPARE(files(), expected);
        QVERIFY(doc(0)->m_path.isEmpty());
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2*", "lesson.sb2*", "lesson.v2.sb2*"}));
        QCOMPARE(user.fileDialogs.size(), 4);

        user.answers << "放弃";
        m_docs->documentCloseRequested(2);
        QCOMPARE(user.questions.size(), 1);
        QCOMPARE(user.questions.last().text, DocContainer::tr("文件 %1 已经修改.").arg("lesson.v2.sb2"));
        QCOMPARE(files(), expected);

        m_docs->setCurrentDocument(first);
        user.names << "lesson.v2";
        user.answers << "替换";
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(user.questions.size(), 2);
        QCOMPARE(user.questions.last().text, DocContainer::tr("文件 %1 已经存在。").arg("lesson.v2.sb2"));
        const QMap<QString, QByteArray> now = files();
        QCOMPARE(now.keys(), expected.keys());
        QCOMPARE(now.value("lesson.sb2"), expected.value("lesson.sb2"));
        QVERIFY(now.value("lesson.v2.sb2") != expected.value("lesson.v2.sb2"));
        QCOMPARE(stackAt(v2), QPointF(40, 40));
        QCOMPARE(first->m_path, v2);
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2*", "lesson.v2.sb2"}));
    }

    // One file however its path is spelled: saving another document onto it is refused without
    // the question about replacing it, and opening it again makes its tab current. A name in
    // other letters is another file here: replacing it is asked about, and it opens a tab.
    void oneFileUnderAnyPath_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("sameFile");
        QTest::newRow("through ..") << "sub/../lesson.sb2" << true;
        QTest::newRow("through a link to the folder") << "folder-link/lesson.sb2" << true;
        QTest::newRow("a link to the file") << "file-link.sb2" << true;
        QTest::newRow("other letters") << "LESSON.sb2" << false;
    }
    void oneFileUnderAnyPath()
    {
        QFETCH(QString, spelling);
        QFETCH(bool, sameFile);
        const QString lesson = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        QDir folder(m_dir->path());
        QVERIFY(folder.mkdir(QStringLiteral("sub")));
        QVERIFY(QFile::link(m_dir->path(), m_dir->filePath(QStringLiteral("folder-link"))));
        QVERIFY(QFile::link(lesson, m_dir->filePath(QStringLiteral("file-link.sb2"))));
        QVERIFY(QFile::copy(lesson, m_dir->filePath(QStringLiteral("LESSON.sb2"))));
        const QMap<QString, QByteArray> expected = files();
        DocumentView* open = openChosen(lesson);
        QCOMPARE(open->m_path, lesson);

        int replaceQuestions = 0;
        m_docs->m_execReplacePrompt = [&](QMessageBox&) {
            ++replaceQuestions;
            return int(QMessageBox::No);
        };
        m_docs->setCurrentDocument(doc(0));
        edit(doc(0));
        clearToasts();
        m_saveAnswers << m_dir->filePath(spelling);
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(toasts(), sameFile ? QStringList{DocContainer::tr("文件 %1 已在另一个标签页中打开，请先关闭它。")
                                                      .arg(QFileInfo(spelling).fileName())}
                                    : QStringList());
        QCOMPARE(replaceQuestions, sameFile ? 0 : 1);
        QCOMPARE(files(), expected);
        QVERIFY(doc(0)->m_path.isEmpty());

        m_saveAnswers << m_dir->filePath(spelling);
        top()->m_pOpenAction->trigger();
        deliver();
        QCOMPARE(tabs()->count(), sameFile ? 2 : 3);
        if (sameFile)
            QCOMPARE(m_docs->currentDocument(), open);
        QCOMPARE(files(), expected);
    }

    // Another program rewrote the file after the document read it: Save asks first, and Cancel
    // writes nothing, keeping the other program's bytes and the document's edits; Overwrite writes.
    // Only other bytes count: a file touched with its bytes kept asks nothing, nor does one that
    // was removed, which is written again. After its own write, the document asks nothing.
    void changedFileIsAskedAbout_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asked");
        QTest::newRow("none") << "none" << false;
        QTest::newRow("rewritten") << "rewritten" << true;
        QTest::newRow("rewritten in the same size and time") << "same size and time" << true;
        QTest::newRow("touched") << "touched" << false;
        QTest::newRow("removed") << "removed" << false;
    }
    void changedFileIsAskedAbout()
    {
        QFETCH(QString, change);
        QFETCH(bool, asked);
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        const QByteArray read = QuorinTest::fileContents(path);
        useRealDialogs();
        User user;
        DialogPresser presser(user.handler());
        DocumentView* view = openThroughDialog(user, "lesson.sb2");
        QCOMPARE(view->m_path, path);
        placeStack(view, 200, 150);

        const QDateTime readTime = QFileInfo(path).lastModified();
        if (change == QLatin1String("rewritten")) {
            QVERIFY(QuorinTest::writeFile(path, "another program's project"));
        } else if (change == QLatin1String("same size and time")) {
            QByteArray other = read;
            other[other.size() / 2] = char(~other.at(other.size() / 2));
            QVERIFY(QuorinTest::writeFile(path, other));
        } else if (change == QLatin1String("touched")) {
            QVERIFY(QuorinTest::writeFile(path, read));
        } else if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(path));
        }
        if (change != QLatin1String("none") && change != QLatin1String("removed")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(change == QLatin1String("touched") ? readTime.addSecs(10) : readTime,
                                     QFileDevice::FileModificationTime));
        }
        const QMap<QString, QByteArray> changed = files();
        clearToasts();

        if (asked) {
            user.answers << "取消";
            top()->m_pSaveAction->trigger();
            QCOMPARE(user.questions.size(), 1);
            const PromptRecord& question = user.questions.first();
            QCOMPARE(question.text, DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg("lesson.sb2"));
            QCOMPARE(question.title, DocContainer::tr("Save File"));
            QCOMPARE(question.buttons.size(), 2);
            QVERIFY(question.buttons.contains(DocContainer::tr("覆盖")));
            QVERIFY(question.buttons.contains(DocContainer::tr("取消")));
            QCOMPARE(question.defaultButton, DocContainer::tr("取消"));
            QCOMPARE(files(), changed);
            QVERIFY(view->IsModified());
            QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2", "lesson.sb2*"}));
            QVERIFY(toasts().isEmpty());
            user.answers << "覆盖";
        }
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.questions.size(), asked ? 2 : 0);
        // Written anew where the file was removed: the saver's alone, which the message says.
        const QString saved = DocContainer::tr("文件 %1 保存成功！");
        QCOMPARE(toasts(), QStringList{change == QLatin1String("removed")
                                           ? saved.arg(path) + QLatin1Char('\n') + QuorinTest::writtenAnewText("lesson.sb2")
                                           : saved.arg("lesson.sb2")});
        if (change == QLatin1String("removed"))
            QCOMPARE(QuorinTest::modeOf(path), 0600);
        QVERIFY(!view->IsModified());
        const QByteArray written = QuorinTest::fileContents(path);
        QVERIFY(written != changed.value("lesson.sb2") && written != read);
        QCOMPARE(files().keys(), QStringList{"lesson.sb2"});
        QCOMPARE(stackAt(path), QPointF(200, 150));

        placeStack(view, 220, 170);
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.questions.size(), asked ? 2 : 0);
        QVERIFY(QuorinTest::fileContents(path) != written);
        QCOMPARE(stackAt(path), QPointF(220, 170));
    }

    // The other ways onto a file another program changed: Save from the close prompt asks the
    // same, and its Cancel keeps the tab open and the file as the other program left it; Save As
    // onto that file asks only whether to replace it.
    void otherSavesOfAChangedFile()
    {
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        useRealDialogs();
        User user;
        DialogPresser presser(user.handler());
        DocumentView* view = openThroughDialog(user, "lesson.sb2");
        placeStack(view, 60, 90);
        QVERIFY(QuorinTest::writeFile(path, "another program's project"));
        const QMap<QString, QByteArray> changed = files();

        user.answers << "保存" << "取消";
        m_docs->documentCloseRequested(1);
        QCOMPARE(user.questions.size(), 2);
        QCOMPARE(user.questions.at(1).text, DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg("lesson.sb2"));
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(doc(1), view);
        QVERIFY(view->IsModified());
        QCOMPARE(files(), changed);

        user.names << "lesson";
        user.answers << "替换";
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(user.questions.size(), 3);
        QCOMPARE(user.questions.at(2).text, DocContainer::tr("文件 %1 已经存在。").arg("lesson.sb2"));
        QVERIFY(!view->IsModified());
        QCOMPARE(stackAt(path), QPointF(60, 90));
    }

    // A second window of the program, in a process of its own with its own temporary folder,
    // opens the file this window has open. Whoever saves second after the other saved is asked;
    // Cancel keeps the other's file byte for byte; Overwrite writes.
    void secondWindowSavesTheSameFile()
    {
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        QByteArray expected = QuorinTest::fileContents(path);
        useRealDialogs();
        User user;
        DialogPresser presser(user.handler());
        DocumentView* view = openThroughDialog(user, "lesson.sb2");
        QCOMPARE(view->m_path, path);

        SecondWindow other;
        QVERIFY(other.started());
        QCOMPARE(other.command(QStringLiteral("open ") + path), QStringLiteral("tabs=2 current=") + path);
        QCOMPARE(QuorinTest::fileContents(path), expected);

        // The other window saves first: nobody wrote the file since it read it.
        QCOMPARE(other.command(QStringLiteral("place 300 200")), QStringLiteral("modified=1"));
        QCOMPARE(other.command(QStringLiteral("save -")), QStringLiteral("question= saved=1 modified=0"));
        QVERIFY(QuorinTest::fileContents(path) != expected);
        expected = QuorinTest::fileContents(path);
        QCOMPARE(stackAt(path), QPointF(300, 200));

        // This window is asked; Cancel keeps the other's file.
        const QString question = DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg("lesson.sb2");
        placeStack(view, 50, 60);
        user.answers << "取消";
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.questions.size(), 1);
        QCOMPARE(user.questions.last().text, question);
        QCOMPARE(QuorinTest::fileContents(path), expected);
        QVERIFY(view->IsModified());

        user.answers << "覆盖";
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.questions.size(), 2);
        QVERIFY(QuorinTest::fileContents(path) != expected);
        expected = QuorinTest::fileContents(path);
        QCOMPARE(stackAt(path), QPointF(50, 60));
        QVERIFY(!view->IsModified());

        // Now the other window is asked, and its Cancel keeps this window's file.
        QCOMPARE(other.command(QStringLiteral("place 10 20")), QStringLiteral("modified=1"));
        QCOMPARE(other.command(QStringLiteral("save 取消")),
                 QStringLiteral("question=%1 saved=0 modified=1").arg(question));
        QCOMPARE(QuorinTest::fileContents(path), expected);

        // This window wrote the file last and nobody since: it asks nothing.
        placeStack(view, 70, 80);
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.questions.size(), 2);
        QCOMPARE(stackAt(path), QPointF(70, 80));
        expected = QuorinTest::fileContents(path);

        // The other window overwrites it when it says so.
        QCOMPARE(other.command(QStringLiteral("save 覆盖")),
                 QStringLiteral("question=%1 saved=1 modified=0").arg(question));
        QCOMPARE(stackAt(path), QPointF(10, 20));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lesson.sb2"});
    }

    // A second window of the program, in a process of its own, saves the file at the moments
    // where this window could miss that save or take it for its own: while this window reads the
    // file, once this window's project is in the temporary file but before that replaces the file,
    // and right after it replaced the file. Each time this window's next write asks first; Cancel
    // keeps the other's file byte for byte, leaves no temporary file and keeps the edits;
    // Overwrite writes, asking once. When the other window also saved before this window's Save,
    // the answer to that question covers only that save.
    void anotherSaveAtEachMomentIsAskedAbout_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("savedBefore");
        QTest::newRow("while the file is read") << int(ZipIO::FileStep::Read) << false;
        QTest::newRow("before the written file replaces it") << int(ZipIO::FileStep::ArchiveWritten) << false;
        QTest::newRow("again after the question") << int(ZipIO::FileStep::ArchiveWritten) << true;
        QTest::newRow("right after it replaced the file") << int(ZipIO::FileStep::Replaced) << false;
    }
    void anotherSaveAtEachMomentIsAskedAbout()
    {
        QFETCH(int, step);
        QFETCH(bool, savedBefore);
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        const QString question = DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg("lesson.sb2");
        useRealDialogs();
        User user;
        DialogPresser presser(user.handler());
        SecondWindow other;
        QVERIFY(other.started());
        QCOMPARE(other.command(QStringLiteral("open ") + path), QStringLiteral("tabs=2 current=") + path);

        // The other window's save, and the files as it left them.
        QStringList otherSaid;
        QMap<QString, QByteArray> otherLeft;
        auto otherSaves = [&](int x) {
            otherSaid << other.command(QStringLiteral("place %1 200").arg(x)) << other.command(QStringLiteral("save 覆盖"));
            // Without the temporary file of this window's save, when it is being made.
            otherLeft = files();
            for (const QString& name : otherLeft.keys()) {
                if (name.startsWith(AtomicFile::temporaryPrefix(QStringLiteral("lesson.sb2"))))
                    otherLeft.remove(name);
            }
        };
        bool reached = false;
        ZipIO::setFileStepHook([&](ZipIO::FileStep at, const QString& file) {
            if (int(at) == step && file == path && !reached) {
                reached = true;
                otherSaves(300);
            }
        });
        const auto unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });

        DocumentView* view = openThroughDialog(user, "lesson.sb2");
        QCOMPARE(view->m_path, path);
        placeStack(view, 50, 60);
        if (savedBefore) {
            otherSaves(250);
            user.answers << "覆盖";
        }
        clearToasts();
        if (step == int(ZipIO::FileStep::Replaced)) {
            // This save is this window's own; the other window's, right after it, is asked about
            // over there, and overwrites it.
            top()->m_pSaveAction->trigger();
            QVERIFY(reached);
            QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
            QCOMPARE(otherSaid, (QStringList{"modified=1", QStringLiteral("question=%1 saved=1 modified=0").arg(question)}));
            QCOMPARE(files(), otherLeft);
            QCOMPARE(stackAt(path), QPointF(300, 200));
            QVERIFY(user.questions.isEmpty());
            placeStack(view, 70, 80);
            clearToasts();
        }
        const int asked = user.questions.size();
        user.answers << "取消";
        top()->m_pSaveAction->trigger();
        QVERIFY(reached);
        if (step != int(ZipIO::FileStep::Replaced))
            QCOMPARE(otherSaid.mid(otherSaid.size() - 2), (QStringList{"modified=1", "question= saved=1 modified=0"}));
        QCOMPARE(user.questions.size(), asked + (savedBefore ? 2 : 1));
        for (const PromptRecord& record : qAsConst(user.questions)) {
            QCOMPARE(record.text, question);
            QCOMPARE(record.defaultButton, DocContainer::tr("取消"));
        }
        QCOMPARE(files(), otherLeft);
        QCOMPARE(stackAt(path), QPointF(300, 200));
        QVERIFY(view->IsModified());
        QCOMPARE(tabTexts(), (QStringList{"scratch_1.sb2", "lesson.sb2*"}));
        QVERIFY(toasts().isEmpty());

        user.answers << "覆盖";
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.questions.size(), asked + (savedBefore ? 3 : 2));
        QCOMPARE(user.questions.last().text, question);
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
        QVERIFY(!view->IsModified());
        QCOMPARE(files().keys(), QStringList{"lesson.sb2"});
        QVERIFY(files() != otherLeft);
        const QPointF ours = step == int(ZipIO::FileStep::Replaced) ? QPointF(70, 80) : QPointF(50, 60);
        QCOMPARE(stackAt(path), ours);

        // Nobody wrote the file since: the next save asks nothing.
        const QMap<QString, QByteArray> written = files();
        placeStack(view, 90, 100);
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.questions.size(), asked + (savedBefore ? 3 : 2));
        QVERIFY(files() != written);
        QCOMPARE(stackAt(path), QPointF(90, 100));
    }

    // Another program saves the file in the middle of a read that the save makes of it: the
    // comparison before the project is written, or the one right before the written file
    // replaces it. Whether it renames a new file over the path (the read goes on in the file it
    // opened) or writes into the file, the save asks; Cancel leaves the other program's bytes.
    void anotherSaveDuringEachReadOfTheSaveIsAskedAbout_data()
    {
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("byRename");
        QTest::newRow("renamed over, first comparison") << 1 << true;
        QTest::newRow("renamed over, comparison before the replace") << 2 << true;
        QTest::newRow("written into, first comparison") << 1 << false;
        QTest::newRow("written into, comparison before the replace") << 2 << false;
    }
    void anotherSaveDuringEachReadOfTheSaveIsAskedAbout()
    {
        QFETCH(int, read);
        QFETCH(bool, byRename);
        const QString path = largeProjectFile(QStringLiteral("lesson.sb2"), 2 * 1024 * 1024);
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        placeStack(view, 50, 60);

        const QByteArray other = QuorinTest::randomBytes(600 * 1024, 11);
        int reads = 0;
        FileFingerprint::setReadHook([&](const QString& file) {
            if (file == path && ++reads == read)
                QVERIFY(otherSave(path, other, byRename));
        });
        const auto unhook = qScopeGuard([] { FileFingerprint::setReadHook(FileFingerprint::ReadHook()); });
        QStringList questions;
        int answer = QMessageBox::Cancel;
        m_docs->m_execOverwritePrompt = [&](QMessageBox& box) {
            questions << box.text();
            return answer;
        };
        const QString question = DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg("lesson.sb2");

        top()->m_pSaveAction->trigger();
        QCOMPARE(questions, QStringList{question});
        QCOMPARE(files(), (QMap<QString, QByteArray>{{"lesson.sb2", other}}));
        QVERIFY(view->IsModified());
        QVERIFY(toasts().isEmpty());

        answer = QMessageBox::Yes;
        top()->m_pSaveAction->trigger();
        QCOMPARE(questions, (QStringList{question, question}));
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
        QVERIFY(!view->IsModified());
        QCOMPARE(stackAt(path), QPointF(50, 60));
    }

    // Another program saves the file again while the question about its first save is on the
    // screen. Overwrite covers only the file the user was asked about: the save asks again, and
    // Cancel then leaves the newer bytes; Overwrite at both questions writes.
    void anotherSaveWhileAskedIsAskedAgain_data()
    {
        QTest::addColumn<bool>("beforeWriting");
        QTest::addColumn<bool>("byRename");
        QTest::newRow("asked before writing, renamed over") << true << true;
        QTest::newRow("asked before the replace, renamed over") << false << true;
        QTest::newRow("asked before writing, written into") << true << false;
        QTest::newRow("asked before the replace, written into") << false << false;
    }
    void anotherSaveWhileAskedIsAskedAgain()
    {
        QFETCH(bool, beforeWriting);
        QFETCH(bool, byRename);
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);

        int saves = 0;
        auto saveOnce = [&] {
            ++saves;
            QVERIFY(otherSave(path, "another program's save " + QByteArray::number(saves), byRename));
        };
        ZipIO::setFileStepHook([&](ZipIO::FileStep step, const QString& file) {
            if (!beforeWriting && step == ZipIO::FileStep::ArchiveWritten && file == path)
                saveOnce();
        });
        const auto unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });
        QStringList questions;
        QList<int> answers;
        m_docs->m_execOverwritePrompt = [&](QMessageBox& box) {
            questions << box.text();
            // The first question of each save is answered after the other program saved again.
            if (answers.size() == 2)
                saveOnce();
            return answers.takeFirst();
        };
        const QString question = DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg("lesson.sb2");

        for (const bool overwrite : {false, true}) {
            placeStack(view, overwrite ? 70 : 50, 60);
            if (beforeWriting)
                saveOnce();
            questions.clear();
            answers = {QMessageBox::Yes, overwrite ? QMessageBox::Yes : QMessageBox::Cancel};
            const int savesBefore = saves;
            top()->m_pSaveAction->trigger();
            QCOMPARE(questions, (QStringList{question, question}));
            QCOMPARE(saves, savesBefore + (beforeWriting ? 1 : 2));
            if (!overwrite) {
                QCOMPARE(files(), (QMap<QString, QByteArray>{{"lesson.sb2", "another program's save " + QByteArray::number(saves)}}));
                QVERIFY(view->IsModified());
                QVERIFY(toasts().isEmpty());
            }
        }
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
        QVERIFY(!view->IsModified());
        QCOMPARE(files().keys(), QStringList{"lesson.sb2"});
        QCOMPARE(stackAt(path), QPointF(70, 60));
    }

    // Another program, in a thread standing in for it, renames its save over the file at moments
    // spread over a large save, from before it starts to after it ends. However the two meet, no
    // bytes are lost and the window tells what happened: asked about before the replace (and
    // cancelled), the save failed with the other program's file in place (a file kept aside when
    // the two met there), or the save done and the other program's rename landed after it.
    void anotherSaveAtMomentsSpreadOverALargeSave()
    {
        const QString path = largeProjectFile(QStringLiteral("lesson.sb2"), 16 * 1024 * 1024);
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        int questions = 0;
        m_docs->m_execOverwritePrompt = [&](QMessageBox&) {
            ++questions;
            return int(QMessageBox::Cancel);
        };
        // A save as it goes without another program: how long it takes, and when its last
        // comparison runs (between the archive written and the file replaced).
        QElapsedTimer timer;
        qint64 writtenMs = 0;
        qint64 replacedMs = 0;
        ZipIO::setFileStepHook([&](ZipIO::FileStep step, const QString&) {
            if (step == ZipIO::FileStep::ArchiveWritten)
                writtenMs = timer.elapsed();
            else if (step == ZipIO::FileStep::Replaced)
                replacedMs = timer.elapsed();
        });
        timer.start();
        placeStack(view, 10, 10);
        top()->m_pSaveAction->trigger();
        const qint64 saveMs = timer.elapsed();
        ZipIO::setFileStepHook(ZipIO::FileStepHook());
        QVERIFY(!view->IsModified());
        // Moments from the start of the save, and moments from its archive written, over its last
        // comparison (whose place in a save varies more than its length).
        struct Moment
        {
            qint64 delayMs;
            bool fromArchiveWritten;
        };
        QList<Moment> moments;
        for (int k = 0; k <= 10; ++k)
            moments << Moment{saveMs * k / 8, false} << Moment{(replacedMs - writtenMs) * k / 10, true};

        int asked = 0;
        int landedAfter = 0;
        int landedWhileChecked = 0;
        int undone = 0;
        for (int k = 0; k < moments.size(); ++k) {
            const QByteArray other = "another program's save " + QByteArray::number(k);
            const QByteArray previous = QuorinTest::fileContents(path);
            QVERIFY(QuorinTest::renameOver(path, previous));
            view->bindTo(path);
            placeStack(view, 20 + k, 10);
            clearToasts();
            questions = 0;
            const Moment moment = moments.at(k);
            // When the other program's rename was done, and when the save last found the file as
            // it checked it, right before its own rename.
            std::atomic<qint64> renamedNs{-1};
            qint64 checkedNs = -1;
            QSemaphore archiveWritten;
            ZipIO::setFileStepHook([&](ZipIO::FileStep step, const QString&) {
                if (step == ZipIO::FileStep::ArchiveWritten)
                    archiveWritten.release();
                else if (step == ZipIO::FileStep::Checked)
                    checkedNs = timer.nsecsElapsed();
            });
            std::unique_ptr<QThread> otherProgram(QThread::create([&, moment] {
                if (moment.fromArchiveWritten && !archiveWritten.tryAcquire(1, 60000))
                    return;
                QThread::msleep(quint64(moment.delayMs));
                if (QuorinTest::renameOver(path, other))
                    renamedNs = timer.nsecsElapsed();
            }));
            timer.start();
            otherProgram->start();
            top()->m_pSaveAction->trigger();
            QVERIFY(otherProgram->wait(60000));
            ZipIO::setFileStepHook(ZipIO::FileStepHook());
            QVERIFY(renamedNs >= 0);
            const QString when = QStringLiteral("moment %1 (%2 ms): renamed at %3 us, last checked at %4 us")
                                     .arg(k).arg(moment.delayMs).arg(renamedNs / 1000).arg(checkedNs / 1000);
            // Beside the file, nothing but what a failed save keeps aside.
            QStringList kept;
            QStringList left;
            const QStringList names = files().keys();
            for (const QString& name : names) {
                if (name != QLatin1String("lesson.sb2"))
                    (QFileInfo(name).fileName().startsWith(QLatin1String("lesson.kept-")) ? kept : left) << name;
            }
            QVERIFY2(left.isEmpty(), qPrintable(when + QStringLiteral(": left ") + left.join(QStringLiteral(", "))));
            const QByteArray holds = QuorinTest::fileContents(path);
            const QString failed = DocContainer::tr("保存文件失败：%1");
            const QString failedKeeping = DocContainer::tr("保存文件 %1 失败：%2");
            if (!kept.isEmpty()) {
                // The other program's file and the save's own met in the file's place while the save
                // checked it there: the save failed, and whichever file lost the place is kept aside.
                // Renamed over the save's file: the other program's stays, the project as it was is
                // kept. Renamed in right before the save's own rename: the save's file stays, the
                // other program's is kept.
                ++landedWhileChecked;
                QCOMPARE(kept.size(), 1);
                const QByteArray keptBytes = QuorinTest::fileContents(m_dir->filePath(kept.first()));
                const QString keptName = QFileInfo(kept.first()).fileName();
                QVERIFY(view->IsModified());
                if (keptBytes == previous) {
                    QVERIFY2(holds == other, qPrintable(when));
                    QCOMPARE(toasts(), QStringList{failedKeeping.arg(path, AtomicFile::tr("文件在保存时被其他程序修改了。原来的文件保留为 %1。")
                                                                                 .arg(keptName))});
                } else {
                    QVERIFY2(keptBytes == other, qPrintable(when));
                    QCOMPARE(stackAt(path), QPointF(20 + k, 10));
                    QCOMPARE(toasts(), QStringList{failedKeeping.arg(path, AtomicFile::tr("文件在保存时被其他程序修改了。其他程序的文件保留为 %1。")
                                                                                 .arg(keptName))});
                }
                QVERIFY(QFile::remove(m_dir->filePath(kept.first())));
            } else if (questions > 0) {
                ++asked;
                QCOMPARE(questions, 1);
                QVERIFY2(holds == other, qPrintable(when));
                QVERIFY(view->IsModified());
                QVERIFY(toasts().isEmpty());
            } else if (view->IsModified()) {
                // Renamed over the file after the last check, before the save's own file took the
                // place or before the save checked what it took out of it: the save put the other
                // program's file back and failed, keeping nothing.
                ++undone;
                QVERIFY2(holds == other, qPrintable(when));
                QCOMPARE(toasts(), QStringList{failed.arg(AtomicFile::tr("文件在保存时被其他程序修改了"))});
            } else {
                // Not asked: the other program renamed after the last check, during the save's
                // own replace (which then replaced it) or after it.
                ++landedAfter;
                QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
                if (holds != other) {
                    QVERIFY2(renamedNs >= checkedNs, qPrintable(when));
                    QCOMPARE(stackAt(path), QPointF(20 + k, 10));
                }
            }
        }
        qInfo("a save took %lld ms, its last comparison from %lld to %lld ms; %d moments asked about, %d while the "
              "file was checked in place, %d undone by the save, %d after the last check",
              saveMs, writtenMs, replacedMs, asked, landedWhileChecked, undone, landedAfter);
    }

    // Save As binds the document to the bytes it wrote, not to what the file holds afterwards:
    // another program's save right after it is asked about at the next Save.
    void anotherSaveRightAfterSaveAsIsAskedAbout_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("renamed over") << true;
        QTest::newRow("written into") << false;
    }
    void anotherSaveRightAfterSaveAsIsAskedAbout()
    {
        QFETCH(bool, byRename);
        DocumentView* view = doc(0);
        placeStack(view, 30, 40);
        const QString path = m_dir->filePath(QStringLiteral("copy.sb2"));
        ZipIO::setFileStepHook([&](ZipIO::FileStep step, const QString& file) {
            if (step == ZipIO::FileStep::Replaced && file == path)
                QVERIFY(otherSave(path, "another program's save", byRename));
        });
        auto unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });
        m_saveAnswers << path;
        top()->m_pSaveAsAction->trigger();
        unhook.dismiss();
        ZipIO::setFileStepHook(ZipIO::FileStepHook());
        QCOMPARE(view->m_path, path);
        QCOMPARE(QuorinTest::fileContents(path), QByteArray("another program's save"));

        QStringList questions;
        m_docs->m_execOverwritePrompt = [&](QMessageBox& box) {
            questions << box.text();
            return int(QMessageBox::Cancel);
        };
        placeStack(view, 35, 45);
        top()->m_pSaveAction->trigger();
        QCOMPARE(questions, QStringList{DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg("copy.sb2")});
        QCOMPARE(QuorinTest::fileContents(path), QByteArray("another program's save"));
        QVERIFY(view->IsModified());
    }

    // Save As, or the first Save of a new document, onto a file: the answer to the question about
    // replacing it covers the file as it was when asked, and a name that nothing held when chosen
    // covers that absence. Another program that saves that file while the question shows or
    // while the project is written is asked about, as at Save; Cancel keeps its bytes and the
    // edits and binds a Save As nowhere; Overwrite writes.
    void chosenFileChangedMeanwhileIsAskedAbout_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<bool>("existed");
        QTest::addColumn<bool>("whileAsked"); // else while the project is written
        QTest::addColumn<bool>("byRename");
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("save as, replaced, renamed over while asked") << true << true << true << true << false;
        QTest::newRow("save as, replaced, written into while asked") << true << true << true << false << false;
        QTest::newRow("save as, replaced, renamed over while written") << true << true << false << true << false;
        QTest::newRow("save as, replaced, written into while written, overwrite")
            << true << true << false << false << true;
        QTest::newRow("save as, new name, made while written") << true << false << false << true << false;
        QTest::newRow("first save, replaced, renamed over while asked") << false << true << true << true << false;
        QTest::newRow("first save, replaced, renamed over while written") << false << true << false << true << false;
        QTest::newRow("first save, new name, made while written, overwrite")
            << false << false << false << true << true;
    }
    void chosenFileChangedMeanwhileIsAskedAbout()
    {
        QFETCH(bool, saveAs);
        QFETCH(bool, existed);
        QFETCH(bool, whileAsked);
        QFETCH(bool, byRename);
        QFETCH(bool, overwrite);
        const QString path = m_dir->filePath(QStringLiteral("lesson.sb2"));
        if (existed)
            QVERIFY(QuorinTest::writeFile(path, "a project of the same name"));
        const QByteArray other = "another program's save";
        bool saved = false;
        auto otherSaves = [&] {
            if (!saved)
                saved = otherSave(path, other, byRename);
        };
        int replaceQuestions = 0;
        m_docs->m_execReplacePrompt = [&](QMessageBox&) {
            ++replaceQuestions;
            if (whileAsked)
                otherSaves();
            return int(QMessageBox::Yes);
        };
        ZipIO::setFileStepHook([&](ZipIO::FileStep step, const QString& file) {
            if (!whileAsked && step == ZipIO::FileStep::ArchiveWritten && file == path)
                otherSaves();
        });
        const auto unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });
        QStringList questions;
        m_docs->m_execOverwritePrompt = [&](QMessageBox& box) {
            questions << box.text();
            return int(overwrite ? QMessageBox::Yes : QMessageBox::Cancel);
        };

        DocumentView* view = doc(0);
        placeStack(view, 50, 60);
        clearToasts();
        m_saveAnswers << path;
        (saveAs ? top()->m_pSaveAsAction : top()->m_pSaveAction)->trigger();
        QVERIFY(saved);
        QCOMPARE(replaceQuestions, existed ? 1 : 0);
        QCOMPARE(questions, QStringList{DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg("lesson.sb2")});
        if (overwrite) {
            QCOMPARE(files().keys(), QStringList{"lesson.sb2"});
            QCOMPARE(stackAt(path), QPointF(50, 60));
            QVERIFY(!view->IsModified());
            QCOMPARE(view->m_path, path);
            QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
        } else {
            QCOMPARE(files(), (QMap<QString, QByteArray>{{"lesson.sb2", other}}));
            QVERIFY(view->IsModified());
            QVERIFY(toasts().isEmpty());
            QCOMPARE(view->m_path, saveAs ? QString() : path);
            QCOMPARE(tabTexts(), QStringList{saveAs ? "scratch_1.sb2*" : "lesson.sb2*"});
        }
    }

    // A file that cannot be read is not said to be changed: the question says that it cannot be
    // read, and why, whether it is found so before the project is written or only right before
    // the written file replaces it. Cancel writes nothing and keeps the edits; Overwrite writes
    // (asking once) where the file can still be written.
    void unreadableFileIsSaidSo_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("whileWritten");
        QTest::addColumn<bool>("overwrite");
        const int writeOnly = int(QFileDevice::WriteOwner);
        QTest::newRow("write-only") << writeOnly << false << true;
        QTest::newRow("no rights") << 0 << false << false;
        QTest::newRow("made write-only while written") << writeOnly << true << true;
    }
    void unreadableFileIsSaidSo()
    {
        QFETCH(int, permissions);
        QFETCH(bool, whileWritten);
        QFETCH(bool, overwrite);
        const QFileDevice::Permissions rights(permissions);
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        {
            QuorinTest::RestrictedFile probe(path, rights);
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                QSKIP("this process reads files whatever their permissions");
        }
        const QString question =
            DocContainer::tr("无法读取文件 %1：%2。无法确定它是否已被其他程序修改，是否覆盖？")
                .arg("lesson.sb2", qt_error_string(EACCES));
        useRealDialogs();
        User user;
        DialogPresser presser(user.handler());
        DocumentView* view = openThroughDialog(user, "lesson.sb2");
        placeStack(view, 40, 50);
        const QMap<QString, QByteArray> before = files();
        clearToasts();

        std::unique_ptr<QuorinTest::RestrictedFile> restricted;
        ZipIO::setFileStepHook([&](ZipIO::FileStep at, const QString& file) {
            if (at == ZipIO::FileStep::ArchiveWritten && file == path && !restricted)
                restricted = std::make_unique<QuorinTest::RestrictedFile>(path, rights);
        });
        const auto unhook = qScopeGuard([] { ZipIO::setFileStepHook(ZipIO::FileStepHook()); });
        if (!whileWritten)
            restricted = std::make_unique<QuorinTest::RestrictedFile>(path, rights);
        user.answers << "取消";
        top()->m_pSaveAction->trigger();
        QVERIFY(restricted);
        restricted.reset();
        QCOMPARE(user.questions.size(), 1);
        QCOMPARE(user.questions.first().text, question);
        QCOMPARE(user.questions.first().defaultButton, DocContainer::tr("取消"));
        QVERIFY(user.questions.first().buttons.contains(DocContainer::tr("覆盖")));
        QCOMPARE(files(), before);
        QVERIFY(view->IsModified());
        QVERIFY(toasts().isEmpty());
        if (!overwrite)
            return;

        ZipIO::setFileStepHook(ZipIO::FileStepHook());
        restricted = std::make_unique<QuorinTest::RestrictedFile>(path, rights);
        user.answers << "覆盖";
        top()->m_pSaveAction->trigger();
        restricted.reset();
        QCOMPARE(user.questions.size(), 2);
        QCOMPARE(user.questions.last().text, question);
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
        QVERIFY(!view->IsModified());
        QCOMPARE(files().keys(), QStringList{"lesson.sb2"});
        QCOMPARE(stackAt(path), QPointF(40, 50));
    }

    // Something that is no regular file put in the document's place by another program is asked
    // about as a change, never taken for a file removed and written again without a question, nor
    // opened to be waited on. Cancel keeps it there and the edits; Overwrite replaces it.
    void notAFileInTheFilesPlaceIsAskedAbout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("a named pipe") << "pipe" << false;
        QTest::newRow("a socket") << "socket" << false;
        QTest::newRow("a named pipe, overwritten") << "pipe" << true;
    }
    void notAFileInTheFilesPlaceIsAskedAbout()
    {
        QFETCH(QString, kind);
        QFETCH(bool, overwrite);
        const QString path = projectFile(QStringLiteral("lesson.sb2"), kTypeT5);
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        placeStack(view, 40, 50);
        QVERIFY(QFile::remove(path));
        QVERIFY(QuorinTest::makeSpecialFile(path, kind));
        QStringList questions;
        m_docs->m_execOverwritePrompt = [&](QMessageBox& box) {
            questions << box.text();
            return int(overwrite ? QMessageBox::Yes : QMessageBox::Cancel);
        };
        clearToasts();
        top()->m_pSaveAction->trigger();
        QVERIFY(!questions.isEmpty());
        QCOMPARE(questions.first(), DocContainer::tr("无法读取文件 %1：%2。无法确定它是否已被其他程序修改，是否覆盖？")
                                        .arg("lesson.sb2", FileFingerprint::tr("这不是一个普通文件")));
        if (!overwrite) {
            QCOMPARE(questions.size(), 1);
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
            // No regular file beside it: no temporary file was left.
            QVERIFY(files().isEmpty());
            QVERIFY(view->IsModified());
            QVERIFY(toasts().isEmpty());
            return;
        }
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg("lesson.sb2")});
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!view->IsModified());
        QCOMPARE(stackAt(path), QPointF(40, 50));
    }

    // Another user puts a link of theirs in place of a folder on the way to the document's file:
    // before Save, while the save writes its file, or on the way Save As is given. The first word
    // the user gets names that link and its owner: no question is asked about the file it leads
    // to, which is never read, and nothing is written.
    void anotherUsersLinkOnTheWayIsNamedFirst_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("before Save") << "before";
        QTest::newRow("while the save writes") << "while";
        QTest::newRow("on the way of Save As") << "save as";
    }
    void anotherUsersLinkOnTheWayIsNamedFirst()
    {
        QFETCH(QString, when);
        if (::geteuid() != 0)
            QSKIP("giving a link to another user needs root");
        const QString shared = m_dir->filePath(QStringLiteral("shared"));
        const QString theirs = m_dir->filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkpath(shared + QStringLiteral("/proj")) && QDir().mkpath(theirs));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
        const QString path = projectFile(QStringLiteral("shared/proj/lesson.sb2"), kTypeT5);
        QVERIFY(!path.isEmpty());
        const QByteArray ours = QuorinTest::fileContents(path);
        QVERIFY(QuorinTest::writeFile(theirs + QStringLiteral("/lesson.sb2"), "their project"));
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        placeStack(view, 40, 50);

        // As another user who may write the shared folder would: the folder moved away, their link
        // in its place.
        const QString link = shared + QStringLiteral("/proj");
        bool put = false;
        const auto putLink = [&] {
            put = QFile::rename(link, shared + QStringLiteral("/moved"))
                && ::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(link).constData()) == 0
                && ::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0;
        };
        int readAfter = 0;
        FileFingerprint::setReadHook([&](const QString&) { readAfter += put ? 1 : 0; });
        ZipIO::setFileStepHook([&](ZipIO::FileStep at, const QString&) {
            if (at == ZipIO::FileStep::ArchiveWritten && when == QLatin1String("while") && !put)
                putLink();
        });
        const auto unhook = qScopeGuard([] {
            FileFingerprint::setReadHook(FileFingerprint::ReadHook());
            ZipIO::setFileStepHook(ZipIO::FileStepHook());
        });
        QStringList questions;
        m_docs->m_execOverwritePrompt = m_docs->m_execReplacePrompt = [&](QMessageBox& box) {
            questions << box.text();
            return int(QMessageBox::Yes);
        };
        if (when != QLatin1String("while"))
            putLink();
        clearToasts();
        if (when == QLatin1String("save as")) {
            m_saveAnswers << path;
            top()->m_pSaveAsAction->trigger();
        } else {
            top()->m_pSaveAction->trigger();
        }
        QVERIFY(put);
        QCOMPARE(questions, QStringList());
        QCOMPARE(readAfter, 0);
        QCOMPARE(toasts(), QStringList{DocContainer::tr("保存文件失败：%1")
                                           .arg(QuorinTest::linkRefusalText(link, QStringLiteral("nobody (65534)"), theirs))});
        QCOMPARE(files(), (QMap<QString, QByteArray>{{QStringLiteral("shared/moved/lesson.sb2"), ours},
                                                     {QStringLiteral("theirs/lesson.sb2"), "their project"}}));
        QVERIFY(view->IsModified());
        QCOMPARE(view->m_path, path);
    }

    // A read that fails in the middle of the file that a save compares (after its first piece)
    // tells that the file cannot be read, with the system's reason; it is never taken for a file
    // cut short by another program. Cancel keeps the file and the edits.
    void readErrorInTheMiddleIsSaidSo()
    {
        const QString path = largeProjectFile(QStringLiteral("lesson.sb2"), 2 * 1024 * 1024);
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        placeStack(view, 40, 50);
        const QMap<QString, QByteArray> before = files();
        // Standing in for a failing disk: the file's handle comes to read a folder instead, so that
        // every read after the first fails.
        bool failed = false;
        FileFingerprint::setReadHook([&](const QString& file) {
            if (file != path || failed)
                return;
            const int folder = ::open(QFile::encodeName(m_dir->path()).constData(), O_RDONLY | O_DIRECTORY);
            QDir handles(QStringLiteral("/proc/self/fd"));
            for (const QString& name : handles.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                if (QFileInfo(handles.filePath(name)).symLinkTarget() == path && name.toInt() != folder)
                    failed = ::dup2(folder, name.toInt()) >= 0;
            }
            ::close(folder);
        });
        const auto unhook = qScopeGuard([] { FileFingerprint::setReadHook(FileFingerprint::ReadHook()); });
        QStringList questions;
        m_docs->m_execOverwritePrompt = [&](QMessageBox& box) {
            questions << box.text();
            return int(QMessageBox::Cancel);
        };
        clearToasts();
        top()->m_pSaveAction->trigger();
        QVERIFY(failed);
        QCOMPARE(questions, QStringList{DocContainer::tr("无法读取文件 %1：%2。无法确定它是否已被其他程序修改，是否覆盖？")
                                            .arg("lesson.sb2", qt_error_string(EISDIR))});
        QCOMPARE(files(), before);
        QVERIFY(view->IsModified());
        QVERIFY(toasts().isEmpty());
    }

    // Without the folder the dialogs would start in (no documents folder in the home folder, or
    // the folder of the last file removed since), the open dialog, the save dialog of Save As and
    // that of the first Save start in the nearest folder above it that exists, proposing no file
    // name made of the missing folder's; the first Save proposes the document's name.
    void dialogsStartInAFolderThatExists_data()
    {
        QTest::addColumn<QString>("lastFolder"); // relative to the home folder; "-": as at start
        QTest::addColumn<QString>("shown");      // relative to the home folder
        QTest::newRow("no documents folder") << "-" << "";
        QTest::newRow("last folder removed") << "work/lessons" << "work";
        QTest::newRow("folders above removed too") << "gone/lessons/old" << "";
        QTest::newRow("a file where the folder was") << "notes.txt" << "";
    }
    void dialogsStartInAFolderThatExists()
    {
        QFETCH(QString, lastFolder);
        QFETCH(QString, shown);
        const QString home = m_dir->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/work")));
        QVERIFY(QuorinTest::writeFile(home + QStringLiteral("/notes.txt"), "notes"));
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_lastFileDir = lastFolder == QLatin1String("-") ? QString() : home + QLatin1Char('/') + lastFolder;
        m_main = std::make_unique<MainWidget>(nullptr, nullptr);
        m_toasts = std::make_unique<QuorinTest::ToastRecorder>(m_main.get());
        MessageDialog::setDefaultParent(m_main.get());
        m_docs = m_main->m_pDocContainer;
        deliver();
        if (lastFolder == QLatin1String("-"))
            QCOMPARE(g_lastFileDir, home + QStringLiteral("/Documents"));
        const QString folder = QDir::cleanPath(home + QLatin1Char('/') + shown);
        const QMap<QString, QByteArray> before = files();

        User user;
        DialogPresser presser(user.handler());
        top()->m_pOpenAction->trigger();
        top()->m_pSaveAsAction->trigger();
        edit(doc(0));
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.fileDialogs,
                 (QList<QStringList>{{folder, ""}, {folder, ""}, {folder, "scratch_1.sb2"}}));
        QCOMPARE(files(), before);
        QCOMPARE(tabTexts(), QStringList{"scratch_1.sb2*"});
    }

    // A file name holding direction controls or a line break shows them spelled out wherever the
    // window names the file, so that it reads as what it is and cannot turn or break the text
    // around it: the tab and its tooltip, the saved toast, the close question. Characters that
    // scripts need (the joiner in an emoji) stay, and an "&" is no shortcut mark of the tab; the
    // file written is the file of that name.
    void namesShowWhatTheyHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Egpj.sb2") << "evil\\u202egpj.sb2";
        QTest::newRow("embeddings") << QStringLiteral("\u202A\u202B\u202C\u202Dx.sb2")
                                    << "\\u202a\\u202b\\u202c\\u202dx.sb2";
        QTest::newRow("isolates and marks") << QStringLiteral("\u2067abc\u2069\u2066\u2068\u200E\u200F\u061C.sb2")
                                            << "\\u2067abc\\u2069\\u2066\\u2068\\u200e\\u200f\\u061c.sb2";
        QTest::newRow("line breaks") << QStringLiteral("a\r\nb\u2028c.sb2") << "a\\u000d\\u000ab\\u2028c.sb2";
        QTest::newRow("joiner kept") << QStringLiteral("\U0001F469\u200D\U0001F4BB 课程.sb2")
                                     << QStringLiteral("\U0001F469\u200D\U0001F4BB 课程.sb2");
        QTest::newRow("ampersands") << "R&D lesson &&&.sb2" << "R&D lesson &&&.sb2";
        QTest::newRow("ampersand at the end") << "R&D.sb2&" << "R&D.sb2&";
    }
    void namesShowWhatTheyHold()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QString path = m_dir->filePath(name);
        QVERIFY(QuorinTest::writeFile(path, QuorinTest::fileContents(kEmptyProjectFile)));
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        const int index = tabs()->indexOf(view);
        QCOMPARE(tabShows(index), shown);
        QVERIFY(QKeySequence::mnemonic(tabs()->tabText(index)).isEmpty());
        QCOMPARE(tabs()->tabToolTip(index), m_dir->path() + QLatin1Char('/') + shown);

        placeStack(view, 40, 30);
        QCOMPARE(tabShows(index), shown + QLatin1Char('*'));
        top()->m_pSaveAction->trigger();
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 保存成功！").arg(shown)});
        QCOMPARE(tabShows(index), shown);
        QCOMPARE(stackAt(path), QPointF(40, 30));

        placeStack(view, 50, 30);
        m_promptAnswers << QMessageBox::Cancel;
        QVERIFY(!m_docs->closeDocument(index));
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().text, DocContainer::tr("文件 %1 已经修改.").arg(shown));
        QCOMPARE(files().keys(), QStringList{name});
    }

    // The questions and refusals name a file that way too, in the boxes the user sees: a file
    // that cannot be opened, a file another program changed, a file another tab holds, a file
    // that is there already. The program-name proposal is the name itself, not its display.
    // A name that looks like markup is shown as written in the questions about its file.
    void questionsShowMarkupAsWritten()
    {
        const QString name = QStringLiteral("<b>lesson<br>.sb2");
        const QString path = m_dir->filePath(name);
        QVERIFY(QuorinTest::writeFile(path, QuorinTest::fileContents(kEmptyProjectFile)));
        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        placeStack(view, 60, 90);
        QVERIFY(QuorinTest::writeFile(path, "another program's project"));
        QList<QPair<QString, Qt::TextFormat>> questions;
        m_docs->m_execOverwritePrompt = [&](QMessageBox& box) {
            questions.append({box.text(), box.textFormat()});
            return int(QMessageBox::Cancel);
        };
        m_docs->m_execClosePrompt = [&](QMessageBox& box) {
            questions.append({box.text(), box.textFormat()});
            return int(QMessageBox::Save);
        };
        m_docs->closeActionTriggered(false);
        QCOMPARE(questions.size(), 2);
        QCOMPARE(questions.at(0).first, DocContainer::tr("文件 %1 已经修改.").arg(name));
        QCOMPARE(questions.at(1).first, DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg(name));
        for (const auto& question : qAsConst(questions))
            QCOMPARE(question.second, Qt::PlainText);
    }

    void questionsSpellOutNames()
    {
        const QString name = QStringLiteral("evil\u202Egpj.sb2");
        const QString shown = QStringLiteral("evil\\u202egpj.sb2");
        const QString path = m_dir->filePath(name);
        QVERIFY(QuorinTest::writeFile(path, QuorinTest::fileContents(kEmptyProjectFile)));
        const QString empty = m_dir->filePath(QStringLiteral("lesson\u202Ecod.sb2"));
        QVERIFY(QuorinTest::writeFile(empty, QByteArray()));
        m_docs->m_execReplacePrompt = m_realReplacePrompt;
        m_docs->m_execOverwritePrompt = m_realOverwritePrompt;
        User user;
        DialogPresser presser(user.handler());

        m_saveAnswers << empty;
        top()->m_pOpenAction->trigger();
        QCOMPARE(toasts(), QStringList{DocContainer::tr("无法打开文件 %1：文件是空的").arg("lesson\\u202ecod.sb2")});
        clearToasts();

        DocumentView* view = openChosen(path);
        QCOMPARE(view->m_path, path);
        placeStack(view, 60, 90);
        QVERIFY(QuorinTest::writeFile(path, "another program's project"));
        user.answers << "取消";
        top()->m_pSaveAction->trigger();
        QCOMPARE(user.questions.size(), 1);
        QCOMPARE(user.questions.at(0).text, DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg(shown));

        m_docs->setCurrentDocument(doc(0));
        m_saveAnswers << path;
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(toasts(), QStringList{DocContainer::tr("文件 %1 已在另一个标签页中打开，请先关闭它。").arg(shown)});

        m_docs->removeDocument(view);
        m_saveAnswers << path;
        user.answers << "取消";
        top()->m_pSaveAsAction->trigger();
        QCOMPARE(user.questions.size(), 2);
        QCOMPARE(user.questions.at(1).text, DocContainer::tr("文件 %1 已经存在。").arg(shown));

        FakeConnectorFactory factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        QVERIFY(QuorinTest::writeFile(path, QuorinTest::fileContents(kEmptyProjectFile)));
        QCOMPARE(openChosen(path)->m_path, path);
        QString proposal;
        {
            DialogPresser download([&proposal](QWidget* modal) {
                auto* dialog = qobject_cast<DownloadDialog*>(modal);
                if (!dialog)
                    return false;
                proposal = dialog->m_pNameEdit->text();
                dialog->onButtonClicked(1);
                return true;
            });
            m_docs->downloadCurrentProgram();
        }
        QCOMPARE(proposal, QStringLiteral("evil\u202Egpj"));
    }

private:
    // Drags the palette's block of the selector onto the current canvas, held by a point near its
    // corner, so that the copy's top-left corner is released at the scene point; answers the copy.
    Block* dragFromPalette(const QString& op, QPointF sceneTopLeft)
    {
        BlockPalette* palette = m_main->blockPalette();
        Block* source = nullptr;
        for (QGraphicsItem* item : palette->scene()->items()) {
            Block* block = asBlock(item);
            if (block && !block->parentItem() && block->m_op == op)
                source = block;
        }
        if (!source)
            return nullptr;
        palette->ensureVisible(source, 0, 0);
        ScriptsPane* canvas = m_main->currentScriptPane();
        const QPoint grip(6, 6);
        const QPoint from = palette->mapFromScene(source->scenePos()) + grip;
        const QPoint to = palette->viewport()->mapFromGlobal(
            canvas->viewport()->mapToGlobal(canvas->mapFromScene(sceneTopLeft) + grip));
        QWidget* viewport = palette->viewport();
        QuorinTest::EditorFixture::send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& step : {from + QPoint(3, 0), (from + to) / 2, to, to})
            QuorinTest::EditorFixture::send(viewport, QEvent::MouseMove, step, Qt::NoButton, Qt::LeftButton);
        Block* copy = m_main->dragBlock().m_pBlock;
        QuorinTest::EditorFixture::send(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        return copy;
    }

    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
    std::unique_ptr<MainWidget> m_main;
    std::unique_ptr<QuorinTest::ToastRecorder> m_toasts;
    DocContainer* m_docs = nullptr;

    DocContainer::FileDialog m_realOpenDialog;
    DocContainer::FileDialog m_realSaveDialog;
    DocContainer::Prompt m_realReplacePrompt;
    DocContainer::Prompt m_realOverwritePrompt;
    DocContainer::Prompt m_realClosePrompt;
    QStringList m_saveAnswers;
    QList<QStringList> m_fileDialogCalls;
    QList<int> m_promptAnswers;
    QList<PromptRecord> m_prompts;
};

QUORIN_TEST_MAIN(TestDocContainer)
#include "tst_doccontainer.moc"
