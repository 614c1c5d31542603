#include "BlockTestSupport.h"
#include "DialogPresser.h"
#include "DocumentPaths.h"
#include "FacadeLinkRig.h"
#include "LinkTestSupport.h"
#include "MessageCapture.h"
#include "RunFixture.h"
#include "SaveTestSupport.h"
#include "TestSupport.h"
#include "ToastRecorder.h"

#include "app/MainWindow.h"
#include "blocks/Block.h"
#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/ForeignFile.h"
#include "ui/RobotTypeSelect.h"
#include "widgets/RobotInfo.h"
#include "core/LanguageChanger.h"
#include "core/SandBox.h"
#include "widgets/MessageDialog.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "editor/ScriptsPane.h"
#include "net/ConnectorInstance.h"
#include "runtime/Executor.h"
#include "ui/MainWidget.h"
#include "ui/TopView.h"
#include "widgets/RunButton.h"

#include <QAction>
#include <QDir>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QUndoCommand>

#include <cerrno>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A project file at the path, a copy of the built-in empty project.
bool writeProject(const QString& path)
{
    return QuorinTest::writeFile(path, QuorinTest::fileContents(QStringLiteral(":/res/empty_project.sb2")));
}

// The text of the log files in the folder, in name order.
QString logText(const QString& folder)
{
    QString text;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        text += QString::fromUtf8(QuorinTest::fileContents(folder + QLatin1Char('/') + name));
    return text;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_toasts.clear();
        m_window = new MainWindow(nullptr);
    }
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        m_tables.reset();
    }

    void frame()
    {
        QCOMPARE(pMainWindow, m_window);
        QCOMPARE(m_window->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quorin Scratch"));
        QVERIFY(Executor::getInstance());
        QCOMPARE(m_window->minimumSize(),
                 MainWindow::minimumSizeFor(QGuiApplication::primaryScreen()->availableSize()));
    }

    // Start-up announces the robot type once, so the palette is built once; the top bar shows
    // the type all the same.
    void robotTypeAnnouncedOnce()
    {
        delete m_window;
        CommonHelper::getInstance()->setProjectType(0);
        QSignalSpy announced(CommonHelper::getInstance(), &CommonHelper::projectTypeChanged);
        m_window = new MainWindow(nullptr);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.first().first().toInt(), 27);
        QString shown;
        for (QWidget* widget : m_window->findChild<RobotInfo*>()->findChildren<QWidget*>()) {
            if (widget->property("picture").isValid())
                shown = widget->property("picture").toString();
        }
        QCOMPARE(shown, RobotTypeSelect::getRobotInfo(27).image);
    }

    void executorReleasedWithWindow()
    {
        delete m_window;
        m_window = nullptr;
        QVERIFY(!Executor::getInstance());
        QVERIFY(!pMainWindow);
    }

    // The language items of the window's own top bar reach the language switch.
    void topBarLanguageItems()
    {
        TopView* topView = m_window->findChild<TopView*>();
        QVERIFY(topView);
        const LanguageChanger::eLanguage before = LanguageChanger::getInstance()->language();
        topView->m_pLangTChineseAction->trigger();
        QCOMPARE(LanguageChanger::getInstance()->language(), LanguageChanger::TChinese);
        topView->m_pLangEnglishAction->trigger();
        QCOMPARE(LanguageChanger::getInstance()->language(), LanguageChanger::English);
        LanguageChanger::getInstance()->setLanguage(before);
    }

    // Entries are files in a temporary folder ("%1" stands for it); those that should open are
    // written as projects.
    void commandLineEntries_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("toasts");
        QTest::newRow("none") << QStringList() << QStringList() << 0;
        QTest::newRow("path with blank") << QStringList{"%1/My Project.sb2"} << QStringList{"%1/My Project.sb2"} << 0;
        QTest::newRow("suffix is case-sensitive") << QStringList{"%1/C:\\dir\\proj.SB2"} << QStringList() << 1;
        QTest::newRow("backslash name") << QStringList{"%1/C:\\dir\\proj.sb2"} << QStringList{"%1/C:\\dir\\proj.sb2"}
                                        << 0;
        QTest::newRow("empty entry ends the list")
            << QStringList{"%1/a.sb2", "", "%1/b.sb2"} << QStringList{"%1/a.sb2"} << 0;
        QTest::newRow("no suffix and trailing slash")
            << QStringList{"%1/readme", "%1/dir.sb2/", "%1/c.sb2"} << QStringList{"%1/c.sb2"} << 2;
        QTest::newRow("other file then project")
            << QStringList{"%1/notes.txt", "%1/d.sb2"} << QStringList{"%1/d.sb2"} << 1;
    }
    void commandLineEntries()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, opened);
        QFETCH(int, toasts);
        QTemporaryDir dir;
        entries.replaceInStrings(QStringLiteral("%1"), dir.path());
        opened.replaceInStrings(QStringLiteral("%1"), dir.path());
        for (const QString& path : qAsConst(opened))
            QVERIFY(writeProject(path));
        m_window->doubleClickOpenFile(entries);
        QCOMPARE(QuorinTest::openPaths(m_window->mainWidget()->m_pDocContainer), opened);
        QCOMPARE(notProjectToasts(), toasts);
    }

    void notProjectToastText()
    {
        m_window->doubleClickOpenFile({QStringLiteral("x.txt")});
        QCOMPARE(m_toasts.texts(), QStringList{MainWindow::tr("The file may be corrupted,\n or not in the correct format.")});
    }

    void fileOpenEvents()
    {
        DocContainer* docs = m_window->mainWidget()->m_pDocContainer;
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("one.sb2"));
        const QString two = dir.filePath(QStringLiteral("two.sb2"));
        QVERIFY(writeProject(one) && writeProject(two));
        QFileOpenEvent first(one);
        QVERIFY(QCoreApplication::sendEvent(m_window, &first));
        QFileOpenEvent second(two);
        QCoreApplication::sendEvent(m_window, &second);
        QCoreApplication::processEvents();
        // Behind the new document the window starts with.
        QCOMPARE(docs->m_pTabWidget->currentIndex(), 2);
        // A file that is already open switches to its tab.
        QFileOpenEvent again(one);
        QCoreApplication::sendEvent(m_window, &again);
        QCOMPARE(QuorinTest::openPaths(docs), (QStringList{one, two}));
        QCOMPARE(docs->m_pTabWidget->currentIndex(), 1);

        QFileOpenEvent other(dir.filePath(QStringLiteral("picture.png")));
        QVERIFY(QCoreApplication::sendEvent(m_window, &other));
        QCOMPARE(QuorinTest::openPaths(docs).size(), 2);
        QCOMPARE(notProjectToasts(), 1);
    }

    // What the start found in the settings file is shown once the window is up, and a settings
    // save that writes nothing is shown when it happens; each only once.
    void settingsNoticesShownOnce()
    {
        QVERIFY(restartWithSettings("{\"lang.default\": \"en\""));
        QTRY_COMPARE(m_toasts.texts(),
                     QStringList{MainWindow::tr("设置文件已损坏，已另存为 %1，设置已恢复为默认值").arg(Config::damagedFilePath())});

        m_toasts.clear();
        {
            QuorinTest::FileSizeLimit full(0);
            Config::setValue(QStringLiteral("ssid.id"), QStringLiteral("robot"));
            Config::save();
        }
        QTRY_COMPARE(m_toasts.texts(),
                     QStringList{MainWindow::tr("设置无法保存：%1").arg(QuorinTest::errorText("config.json", EFBIG))});
        m_toasts.clear();
        QCoreApplication::processEvents();
        QVERIFY(m_toasts.texts().isEmpty());
    }

    // Another user's settings file is not used: the window tells it once it is up, naming the file,
    // whose it is and where it was moved; the next save adds nothing.
    void foreignSettingsFileToldOnce()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        delete m_window;
        m_window = nullptr;
        m_toasts.clear();
        Config::takeNotices();
        const QString path = Config::configFilePath();
        const QString aside = path + QStringLiteral(".foreign");
        const auto removeAside = qScopeGuard([&aside] { QFile::remove(aside); });
        QVERIFY(QuorinTest::writeFile(path, "{\"update.service\": \"http://their.example/\"}"));
        QVERIFY(::chown(QFile::encodeName(path).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        Config::load();
        m_window = new MainWindow(nullptr);
        const QString told = MainWindow::tr("程序没有使用文件 %1：%2已将它移到 %3。")
                                 .arg(path, ForeignFile::tr("它属于用户 %1，不是你的。").arg("nobody"), aside);
        // The settings went back to their defaults: told until it was read.
        QTRY_COMPARE(m_toasts.lastingTexts(), QStringList{told});
        QCOMPARE(m_toasts.texts(), QStringList{told});
        QCOMPARE(Config::getValue(QStringLiteral("update.service")), QString());
        m_toasts.clear();
        Config::save();
        QCoreApplication::processEvents();
        QVERIFY(m_toasts.texts().isEmpty());
    }

    // A settings folder that cannot be used (another user's) is told once the window is up, in a
    // notice that stays until it is clicked; the start's own save of the language adds nothing.
    // A change saved after that gets a word that fades: it lasts only for the run.
    void refusedSettingsFolderToldUntilRead()
    {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        delete m_window;
        m_window = nullptr;
        Config::takeNotices();
        const QString folder = Config::configFolder();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chown(QFile::encodeName(folder).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        const auto restore = qScopeGuard([&folder] {
            ::chown(QFile::encodeName(folder).constData(), 0, 0);
            Config::load();
            Config::takeNotices();
        });
        Config::load();
        Config::save();
        m_toasts.clear();
        m_window = new MainWindow(nullptr);
        const QString refusal = MainWindow::tr("设置无法保存：%1").arg(SandBox::othersFolder(folder, QuorinTest::kNobody));
        QTRY_COMPARE(m_toasts.lastingTexts(), QStringList{refusal});
        QCOMPARE(m_toasts.texts(), QStringList{refusal});

        m_toasts.clear();
        Config::setValue(QStringLiteral("lang.default"), QStringLiteral("en"));
        Config::save();
        QTRY_COMPARE(m_toasts.texts(),
                     QStringList{MainWindow::tr("此更改只保留到程序关闭：设置无法保存在文件夹 %1 中。").arg(folder)});
        QCOMPARE(m_toasts.lastingTexts(), QStringList());
    }

    // Closing the window while a script runs on the robot: the script stops as the stop button
    // stops it, with the frames that switch the robot's devices off, before the documents go.
    void closingDuringARunSwitchesTheRobotOff()
    {
        delete m_window;
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        m_window = new MainWindow(nullptr);
        m_window->show();
        FacadeLinkRig rig(Net::CONNECT_WIFI);
        QString error;
        QVERIFY2(rig.link(&error), qPrintable(error));
        TopView* top = m_window->mainWidget()->topView();
        QTRY_COMPARE(top->m_pLinkStack->currentIndex(), 0);

        // main → forever → Turn on LED → wait 1 secs
        Block* loop = QuorinTest::stackFromJson(R"([["doForever", []]])");
        Block* led = QuorinTest::blockFromRow(QStringLiteral("t5_led:"));
        loop->insertBlockSub1(led);
        led->insertBlock(QuorinTest::blockFromRow(QStringLiteral("wait:elapsed:from:")));
        m_window->mainWidget()->currentScriptPane()->mainBlock()->insertBlock(loop);
        rig.robot()->clearReceived();
        QTest::mouseClick(top->m_pRunButton->findChild<QPushButton*>(QStringLiteral("m_runButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QuorinTest::commandDatagrams(*rig.robot()) >= 1, 10000);
        QCOMPARE(Executor::getInstance()->m_status, int(Executor::Running));

        QVERIFY(m_window->close());
        QCOMPARE(Executor::getInstance()->m_status, int(Executor::Idle));
        QCOMPARE(m_window->mainWidget()->m_pDocContainer->m_pTabWidget->count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.robot()->receivedWithWord(QuorinTest::closeDeviceWord()).size(), 4, 10000);
        QVERIFY2(QuorinTest::endsSwitchedOff(*rig.robot(), &error), qPrintable(error));
    }

    void closingAsksBeforeAnyTabCloses_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
        QTest::newRow("discard") << int(QMessageBox::Discard);
        QTest::newRow("save") << int(QMessageBox::Save);
    }
    // A clean tab before a modified one, and the window asked to close: the question about the
    // modified one comes while both tabs are open. Cancel keeps the window with both tabs as they
    // were; Discard and Save close them all, Save writing the file first.
    void closingAsksBeforeAnyTabCloses()
    {
        QFETCH(int, answer);
        QuorinTest::SandboxScope sandbox;
        const QString path = sandbox.filePath(QStringLiteral("edited.sb2"));
        QVERIFY(writeProject(path));
        const QByteArray before = QuorinTest::fileContents(path);
        m_window->show();
        DocContainer* docs = m_window->mainWidget()->m_pDocContainer;
        QPointer<DocumentView> clean = docs->currentDocument();
        QVERIFY(docs->tryOpenDocument(path));
        QPointer<DocumentView> edited = docs->getDocument(path);
        QVERIFY(edited);
        edited->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        QVERIFY(edited->IsModified() && !clean->IsModified());
        const QStringList tabs{docs->tabText(clean), docs->tabText(edited)};

        QStringList asked;
        int tabsWhenAsked = -1;
        docs->m_execClosePrompt = [&](QMessageBox& box) {
            asked << box.text();
            tabsWhenAsked = docs->m_pTabWidget->count();
            return answer;
        };
        const bool closed = m_window->close();
        QCOMPARE(asked, QStringList{DocContainer::tr("文件 %1 已经修改.").arg(QStringLiteral("edited.sb2"))});
        QCOMPARE(tabsWhenAsked, 2);
        QCOMPARE(closed, answer != QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            QVERIFY(m_window->isVisible());
            QVERIFY(clean && edited);
            QCOMPARE(docs->m_pTabWidget->count(), 2);
            QCOMPARE(docs->getDocument(0), clean.data());
            QCOMPARE(docs->getDocument(1), edited.data());
            QCOMPARE((QStringList{docs->tabText(clean), docs->tabText(edited)}), tabs);
            QVERIFY(edited->IsModified() && !clean->IsModified());
        } else {
            QCOMPARE(docs->m_pTabWidget->count(), 0);
            QVERIFY(!clean && !edited);
        }
        QCOMPARE(QuorinTest::fileContents(path) == before, answer != QMessageBox::Save);
        QCOMPARE(m_toasts.texts().contains(DocContainer::tr("文件 %1 保存成功！").arg(QStringLiteral("edited.sb2"))),
                 answer == QMessageBox::Save);
    }

    void closingSaveTellsFewerRightsBeforeTheWindowGoes_data()
    {
        QTest::addColumn<bool>("keepsAcl");
        QTest::addColumn<int>("laterAnswer"); // to the question about a second document; 0 for none
        QTest::newRow("a named user's entry") << true << 0;
        QTest::newRow("a file system that keeps no ACL") << false << 0;
        QTest::newRow("a named user's entry, Cancel at the next question") << true << int(QMessageBox::Cancel);
    }
    // A project that others may write, moved away by another program while open, is saved by the
    // close question as a new file of the saver's alone. The message saying so stays until the
    // user closes it, while the window and its tabs are still there and before the next question:
    // only then does the window go. Cancel at a later question keeps the window, the message seen.
    void closingSaveTellsFewerRightsBeforeTheWindowGoes()
    {
        QFETCH(bool, keepsAcl);
        QFETCH(int, laterAnswer);
        QuorinTest::SandboxScope sandbox;
        QString folder = sandbox.path();
        if (!keepsAcl) {
            if (::geteuid() != 0)
                QSKIP("mounting a file system needs root");
            folder = sandbox.filePath(QStringLiteral("ramfs"));
            QVERIFY(QDir().mkdir(folder));
            if (::mount("ramfs", QFile::encodeName(folder).constData(), "ramfs", 0, "mode=0700") != 0)
                QSKIP(qPrintable(QStringLiteral("no file system can be mounted here: %1").arg(qt_error_string(errno))));
        }
        const auto unmount = qScopeGuard([&] {
            if (!keepsAcl)
                ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        });
        const QString path = folder + QStringLiteral("/lesson.sb2");
        QVERIFY(writeProject(path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0664), 0);
        const bool aclSet = QuorinTest::setAcl(path, "u::rw-,u:65534:rw-,g::rw-,m::rw-,o::r--");
        if (keepsAcl && !aclSet)
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        QVERIFY(keepsAcl == aclSet);

        m_window->show();
        DocContainer* docs = m_window->mainWidget()->m_pDocContainer;
        QVERIFY(docs->tryOpenDocument(path));
        QPointer<DocumentView> lesson = docs->getDocument(path);
        QVERIFY(lesson);
        lesson->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        QPointer<DocumentView> later;
        if (laterAnswer != 0) {
            later = docs->newDocument();
            later->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        }
        const int tabs = docs->m_pTabWidget->count();
        QVERIFY(QFile::rename(path, folder + QStringLiteral("/moved.sb2")));

        // What the user is asked and told, in order, with the window as it is then.
        QStringList said;
        const auto say = [&](const QString& p_What, const QMessageBox& p_Box) {
            said << QStringLiteral("%1 %2 | %3 tabs%4")
                        .arg(p_What, p_Box.text())
                        .arg(docs->m_pTabWidget->count())
                        .arg(m_window->isVisible() ? QString() : QStringLiteral(", window gone"));
        };
        docs->m_execClosePrompt = [&](QMessageBox& box) {
            say(QStringLiteral("asked:"), box);
            return said.size() == 1 ? int(QMessageBox::Save) : laterAnswer;
        };
        docs->m_execNoticePrompt = [&](QMessageBox& box) {
            say(QStringLiteral("told:"), box);
            return int(QMessageBox::Ok);
        };
        const bool closed = m_window->close();

        const QString notice = DocContainer::tr("文件 %1 保存成功！").arg(path) + QLatin1Char('\n')
                               + QuorinTest::writtenAnewText(QStringLiteral("lesson.sb2"));
        const QString shown = QStringLiteral(" | %1 tabs").arg(tabs);
        QStringList expected{
            QStringLiteral("asked: ") + DocContainer::tr("文件 %1 已经修改.").arg(QStringLiteral("lesson.sb2")) + shown,
            QStringLiteral("told: ") + notice + shown};
        if (later)
            expected << QStringLiteral("asked: ") + DocContainer::tr("文件 %1 已经修改.").arg(QStringLiteral("scratch_2.sb2")) + shown;
        QCOMPARE(said, expected);
        // Told once, in the box: no message that stays is left over a window that goes.
        QCOMPARE(m_toasts.lastingTexts(), QStringList());
        QCOMPARE(QuorinTest::rightsOf(path), QStringLiteral("%1:%2 0600 [%3]")
                                                 .arg(::geteuid())
                                                 .arg(::getegid())
                                                 .arg(keepsAcl ? QStringLiteral("user::rw-,group::---,other::---") : QString()));
        QCOMPARE(closed, laterAnswer != int(QMessageBox::Cancel));
        QCOMPARE(m_window->isVisible(), !closed);
        QCOMPARE(docs->m_pTabWidget->count(), closed ? 0 : tabs);
        QCOMPARE(lesson.isNull(), closed);
        if (closed)
            return;

        // Once the window stays, the same message of a Save is the toast that stays until clicked.
        lesson->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        QVERIFY(QFile::remove(folder + QStringLiteral("/moved.sb2")));
        QVERIFY(QFile::rename(path, folder + QStringLiteral("/moved.sb2")));
        QVERIFY(docs->saveDocument(lesson));
        QCOMPARE(said, expected);
        QCOMPARE(m_toasts.lastingTexts(), QStringList{notice});
    }

    // The window closes while the robot holds back the answer to a download's request: the
    // download ends as Cancel ends it before the window has gone, the window says so, and nothing
    // more of it reaches the robot, neither then nor when the link's wait would have run out.
    void closingEndsTheDownload()
    {
        delete m_window;
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        m_window = new MainWindow(nullptr);
        m_window->show();
        FacadeLinkRig rig(Net::CONNECT_WIFI);
        rig.shortOnly(FacadeLinkRig::FileReplies);
        RobotSimulator::Options options = rig.robotOptions();
        options.silence = RobotSimulator::SilentFileReplies;
        QString error;
        QVERIFY2(rig.link(options, &error), qPrintable(error));
        TopView* top = m_window->mainWidget()->topView();
        QTRY_COMPARE(top->m_pLinkStack->currentIndex(), 0);
        RobotSimulator* robot = rig.robot();
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();

        DialogPresser namer(DialogPresser::namingTheProgram(QStringLiteral("blink")));
        QTest::mouseClick(top->m_pDownloadBtn, Qt::LeftButton);
        QCOMPARE(namer.handled(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!robot->receivedWithWord(0x0101).isEmpty(), 10000);
        QVERIFY(facade->transferUnderWay());
        m_toasts.clear();
        const int frames = robot->received().size();

        QVERIFY(m_window->close());
        QVERIFY(!facade->transferUnderWay());
        QCOMPARE(m_toasts.texts(), QStringList{MainWidget::tr("下载已取消")});
        QTest::qWait(FacadeLinkRig::SettleMs);
        int transferFrames = 0;
        for (const RobotSimulator::Received& item : robot->received().mid(frames))
            transferFrames += (item.word() >> 8) == 0x01 ? 1 : 0;
        QCOMPARE(transferFrames, 0);
        QVERIFY(robot->files().isEmpty());
        QCOMPARE(m_toasts.texts(), QStringList{MainWidget::tr("下载已取消")});
    }

    // At start-up the damaged-settings message comes with what opening the command line says:
    // both are on screen together, neither box over the other.
    void startMessagesBothShow()
    {
        QVERIFY(restartWithSettings("{\"lang.default\": \"en\""));
        m_window->show();
        m_window->doubleClickOpenFile({QStringLiteral("notes.txt")});
        QTRY_COMPARE(m_toasts.texts().size(), 2);
        const auto toasts = m_window->findChildren<MessageDialog*>();
        QVERIFY(toasts.at(0)->isVisible() && toasts.at(1)->isVisible());
        QVERIFY(!toasts.at(0)->boxOnScreen().intersects(toasts.at(1)->boxOnScreen()));
        m_toasts.clear();
    }

    // Values that are not texts: the file is kept aside and the start says so, naming the copy.
    void settingsWithValuesThatAreNoTextsShownOnce()
    {
        QVERIFY(restartWithSettings(R"({"lang.default": 5, "ssid.id": ["MyHotspot"], "SoundEffect.Enable": true})"));
        QTRY_COMPARE(m_toasts.texts(),
                     QStringList{MainWindow::tr("设置文件中有无效的值，已另存为 %1，这些设置已恢复为默认值")
                                     .arg(Config::damagedFilePath())});
        m_toasts.clear();
        Config::save();
        QCoreApplication::processEvents();
        QVERIFY(m_toasts.texts().isEmpty());
    }

    // A file name holding line breaks and the text of a record, opened as the command line or
    // the system hands it over, readable or refused. Read back line by line, the log file holds
    // the program's own records only, each a head line, a message line and an empty line; no
    // terminal line is more than such a record; the tab or the refusal shows the breaks spelled
    // out.
    void namesForgeNoRecord_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("openEvent"); // else the command line
        QTest::newRow("project, command line") << true << false;
        QTest::newRow("empty file, command line") << false << false;
        QTest::newRow("project, open event") << true << true;
        QTest::newRow("empty file, open event") << false << true;
    }
    void namesForgeNoRecord()
    {
        QFETCH(bool, readable);
        QFETCH(bool, openEvent);
        QuorinTest::SandboxScope sandbox;
        QTemporaryDir dir;
        const QString name = QStringLiteral("lesson\u202e\r\nWarning： File: forged.cpp  line: 1  time: 2024-01-01 00:00:00  "
                                            "\r\n message: FORGED RECORD\n.sb2");
        QString shown = name;
        shown.replace(QLatin1Char('\r'), QStringLiteral("\\u000d"))
            .replace(QLatin1Char('\n'), QStringLiteral("\\u000a"))
            .replace(QChar(0x202E), QStringLiteral("\\u202e"));
        const QString path = dir.filePath(name);
        QVERIFY(readable ? writeProject(path) : QuorinTest::writeFile(path, QByteArray()));

        MessageCapture terminal;
        if (openEvent) {
            QFileOpenEvent event(path);
            QCoreApplication::sendEvent(m_window, &event);
        } else {
            m_window->doubleClickOpenFile({path});
        }

        DocContainer* docs = m_window->mainWidget()->m_pDocContainer;
        if (readable) {
            QCOMPARE(QuorinTest::openPaths(docs), QStringList{path});
            const int index = docs->m_pTabWidget->indexOf(docs->getDocument(path));
            QCOMPARE(docs->m_pTabWidget->tabText(index), shown);
            QCOMPARE(docs->m_pTabWidget->tabToolTip(index), dir.path() + QLatin1Char('/') + shown);
        } else {
            QCOMPARE(m_toasts.texts(),
                     QStringList{DocContainer::tr("无法打开文件 %1：文件是空的").arg(shown)});
        }

        const QString log = logText(sandbox.filePath(QStringLiteral("log")));
        const QStringList lines = log.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size() % 3, 1);
        QVERIFY(lines.last().isEmpty());
        static const QRegularExpression head(QStringLiteral(
            "^(Debug|Info|Warning|Critical|Fatal)： File: \\w+\\.cpp  line: \\d+  time: [-0-9]{10} [:0-9]{8}  $"));
        for (int i = 0; i + 1 < lines.size(); i += 3) {
            QVERIFY2(head.match(lines.at(i)).hasMatch() && !lines.at(i).contains(QLatin1String("forged")),
                     qPrintable(lines.at(i)));
            QVERIFY2(lines.at(i + 1).startsWith(QLatin1String(" message: ")), qPrintable(lines.at(i + 1)));
            QVERIFY2(!lines.at(i + 1).contains(QLatin1Char('\n')) && !lines.at(i + 1).contains(QLatin1Char('\r')),
                     qPrintable(lines.at(i + 1)));
            QVERIFY2(lines.at(i + 2).isEmpty(), qPrintable(lines.at(i + 2)));
        }
        // The command line's record names the file, as do the reader's records of a refused one.
        QCOMPARE(log.count(shown), (openEvent ? 0 : 1) + (readable ? 0 : 2));

        for (const QString& message : terminal.messages()) {
            const QStringList parts = message.split(QLatin1Char('\n'));
            QVERIFY2(!message.contains(QLatin1Char('\r')) && parts.size() <= 2, qPrintable(message));
            if (parts.size() == 2) {
                QVERIFY2(head.match(parts.first()).hasMatch() && parts.last().startsWith(QLatin1String(" message: ")),
                         qPrintable(message));
            }
        }
        // By default the terminal shows the reader's warnings and the refusal's.
        if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QCOMPARE(terminal.messages().filter(shown).size(), readable ? 0 : 3);
    }

    // The settings file set aside is named as it is, however the application's folder is named.
    void settingsNoticeSpellsOutItsPath()
    {
        QuorinTest::SandboxScope sandbox;
        SandBoxPath = sandbox.filePath(QStringLiteral("app\u202Egifnoc"));
        QVERIFY(restartWithSettings("{\"lang.default\": \"en\""));
        const QString aside = Config::damagedFilePath();
        QVERIFY(aside.contains(QChar(0x202E)));
        QTRY_COMPARE(m_toasts.texts(),
                     QStringList{MainWindow::tr("设置文件已损坏，已另存为 %1，设置已恢复为默认值")
                                     .arg(QString(aside).replace(QChar(0x202E), QStringLiteral("\\u202e")))});
        m_toasts.clear();
    }

private:
    // A new window, started as the program starts, over a settings file holding the text; false
    // when the file cannot be written.
    bool restartWithSettings(const QByteArray& p_Text)
    {
        delete m_window;
        m_window = nullptr;
        m_toasts.clear();
        Config::takeNotices();
        if (!QuorinTest::writeFile(Config::configFilePath(), p_Text))
            return false;
        Config::load();
        m_window = new MainWindow(nullptr);
        return true;
    }

    // Toasts saying that an entry is no project (a project file that cannot be read has its own).
    int notProjectToasts() const
    {
        return m_toasts.texts().count(MainWindow::tr("The file may be corrupted,\n or not in the correct format."));
    }

    // Every toast shown since the window was made or they were last cleared: the window changes
    // within a test.
    QuorinTest::ToastRecorder m_toasts;
    MainWindow* m_window = nullptr;
    // Made by the tests that build blocks; they go after the window.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
