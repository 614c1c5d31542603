/*
 * Drives a shown main widget over a fake robot link and checks what a user would notice: layout,
 * toasts, button faces, tabs and dialogs. The tests emit signals of the top bar or of the
 * connector facade, then read the widget, the executor and the packets or files the fake link
 * recorded. Block tables and run fixture last for the whole class, while the widget, the toast
 * recorder and the connector factory are built anew for each test row. A handler for a dialog must
 * be set up before the signal that opens it. Toasts are compared mostly as whole lists, so an
 * extra or repeated one fails too.
 */
#include "BlockTestSupport.h"
#include "DialogPresser.h"
#include "FakeConnector.h"
#include "FrameCapture.h"
#include "LinkTestSupport.h"
#include "RunFixture.h"
#include "TestSupport.h"
#include "ToastRecorder.h"

#include "blocks/BaseShape.h"
#include "blocks/Block.h"
#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "editor/BlockPalette.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "editor/ScriptsPane.h"
#include "net/CByteBuffer.h"
#include "net/ConnectorInstance.h"
#include "net/Protocol.h"
#include "ui/ConnectorDialig.h"
#include "ui/MainWidget.h"
#include "ui/RobotTypeSelect.h"
#include "ui/TopView.h"
#include "widgets/DownloadDialog.h"
#include "widgets/MessageDialog.h"
#include "widgets/ProgressDialog.h"
#include "widgets/RunButton.h"

#include <QAction>
#include <QGraphicsPathItem>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QTabWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// One instance serves the whole process, so a link made by one test would reach the next if
// cleanup() did not drop it.
Net::ConnectorInstance* facade()
{
    return Net::ConnectorInstance::getInstance();
}

// The session id a command frame carries after its 11 header bytes.
int tabCount(DocContainer* docs)
{
    // The container must hold a tab widget, as findChild() returns null when there is none.
    return docs->findChild<QTabWidget*>()->count();
}

} // namespace

// A test starts with one open document of type 27, no link, an idle executor and Simplified
// Chinese. A test that changes these relies on init() and cleanup() to bring them back.
class TestMainWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RobotTypeSelect::initialize();
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        m_run = std::make_unique<QuorinTest::RunFixture>();
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
    }

    void cleanupTestCase()
    {
        // By now cleanup() has destroyed the last widget, which was built on the fixture's scratch
        // object, so nothing of the window outlives what it was given.
        m_run.reset();
    }

    void init()
    {
        // Set before the widget is built, because its first document takes the current type;
        // robotSwitch() counts on that document being of type 27.
        CommonHelper::getInstance()->setProjectType(27);
        // Must exist before a test makes a link, as linkFake() asks it for the connector made
        // last.
        m_factory = std::make_unique<FakeConnectorFactory>();
        m_widget = std::make_unique<MainWidget>(&m_run->scratch, nullptr);
        m_toasts = std::make_unique<QuorinTest::ToastRecorder>(m_widget.get());
        MessageDialog::setDefaultParent(m_widget.get());
        m_widget->resize(1200, 800);
        m_widget->show();
        QApplication::setActiveWindow(m_widget.get());
    }

    void cleanup()
    {
        // A run left over from the test is stopped, and the events this posts are delivered, while
        // the widget that follows the run still exists.
        m_run->executor()->stop();
        QCoreApplication::sendPostedEvents();
        // The link is dropped before the widget and the factory go, so the facade keeps no fake
        // connector for the next test.
        facade()->unlink();
        m_widget.reset();
        m_toasts.reset();
        m_factory.reset();
        // The default parent is shared by all message dialogs and still points to the widget
        // destroyed above, so it is cleared until init() names the next one.
        MessageDialog::setDefaultParent(nullptr);
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
    }

    void geometryFollowsTheSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("top");
        QTest::addColumn<QRect>("tabs");
        // The tabs start at a third of the width and take the rest: 1000 gives 333 and 667, 1441
        // gives 480 and 961. They reach to the bottom, 1078 - 118 = 960, and begin above the lower
        // edge of the top bar, at 118 against 169.
        QTest::newRow("900 x 1078") << QSize(900, 1078) << QRect(0, 0, 900, 169) << QRect(300, 118, 600, 960);
        QTest::newRow("1000 wide") << QSize(1000, 1078) << QRect(0, 0, 1000, 169) << QRect(333, 118, 667, 960);
        QTest::newRow("500 high") << QSize(900, 500) << QRect(0, 0, 900, 78) << QRect(300, 54, 600, 446);
        QTest::newRow("odd sizes") << QSize(1441, 877) << QRect(0, 0, 1441, 137) << QRect(480, 95, 961, 782);
    }
    void geometryFollowsTheSize()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, top);
        QFETCH(QRect, tabs);
        QCOMPARE(MainWidget::topViewGeometry(size), top);
        // With a palette that needs no more than its least width.
        QCOMPARE(MainWidget::docContainerGeometry(size, 0), tabs);

        m_widget->resize(size);
        // A shown window may take its new size later, so the test waits for it. Of the rows only
        // "500 high" meets the least height below: 78 is raised by 2 to 80, while 137 and 169
        // stay.
        QTRY_COMPARE(m_widget->size(), size);
        // The top bar keeps its least height of 80 pixels in a low widget.
        QCOMPARE(m_widget->topView()->geometry(), top.adjusted(0, 0, 0, qMax(0, 80 - top.height())));
        // The palette in the widget may need more than its least width, so its own preferred width
        // goes in here in place of the 0 above.
        QCOMPARE(m_widget->m_pDocContainer->geometry(),
                 MainWidget::docContainerGeometry(size, m_widget->blockPalette()->preferredWidth()));
        QCOMPARE(m_widget->m_pDocContainer->objectName(), QStringLiteral("RZMView"));
        // The tabs lie above the top bar where the two overlap.
        const QObjectList& children = m_widget->children();
        // Qt paints sibling widgets in the order of the children list, so the later one lies on
        // top.
        QVERIFY(children.indexOf(m_widget->m_pDocContainer) > children.indexOf(m_widget->topView()));
    }

    // The selector, the palette and the tabs side by side; the palette as wide as its widest
    // block within half the width, at least a fifth; the selector and the palette reach
    // under the top bar no further than the palette's margin above its first header.
    void piecesSideBySide_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<QRect>("selector");
        QTest::addColumn<QRect>("palette");
        QTest::addColumn<QRect>("tabs");
        // The palette takes its preferred 447, between a fifth (273) and half (683) of the width.
        // Each piece starts where the one before ends: 182 + 447 = 629, and the tabs get 1366 -
        // 629 = 737.
        QTest::newRow("1366 screen, English")
            << QSize(1366, 749) << 447 << QRect(0, 72, 182, 677) << QRect(182, 72, 447, 677) << QRect(629, 81, 737, 668);
        QTest::newRow("least window on 1366 x 768, English")
            << QSize(956, 595) << 447 << QRect(0, 48, 127, 547) << QRect(127, 48, 447, 547) << QRect(574, 65, 382, 530);
        // Half of 800 is 400, less than the preferred 447, so the palette is cut to 400 and the
        // tabs start at 106 + 400 = 506.
        QTest::newRow("800 wide, bounded")
            << QSize(800, 595) << 447 << QRect(0, 48, 106, 547) << QRect(106, 48, 400, 547) << QRect(506, 65, 294, 530);
        // A fifth of 1920 is 384, more than the preferred 310, so the palette is widened to 384.
        QTest::newRow("1920 screen, narrow blocks")
            << QSize(1920, 1061) << 310 << QRect(0, 121, 256, 940) << QRect(256, 121, 384, 940)
            << QRect(640, 116, 1280, 945);
        // With no preferred width the palette gets a fifth, 180, and the tabs start at 120 + 180 =
        // 300, the same third of the width as in geometryFollowsTheSize().
        QTest::newRow("low, top bar at its least height")
            << QSize(900, 500) << 0 << QRect(0, 35, 120, 465) << QRect(120, 35, 180, 465) << QRect(300, 54, 600, 446);
    }
    void piecesSideBySide()
    {
        QFETCH(QSize, size);
        QFETCH(int, preferred);
        QFETCH(QRect, selector);
        QFETCH(QRect, palette);
        QFETCH(QRect, tabs);
        QCOMPARE(MainWidget::selectorGeometry(size), selector);
        QCOMPARE(MainWidget::paletteGeometry(size, preferred), palette);
        QCOMPARE(MainWidget::docContainerGeometry(size, preferred), tabs);
    }

    // The first header of the palette shows below the top bar, at the top and after a click on
    // each category; in English the palette widens to its widest block.
    void paletteHeadersShowBelowTheTopBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1600 x 1000") << QSize(1600, 1000);
        QTest::newRow("1366 x 749") << QSize(1366, 749);
        QTest::newRow("least window on 1366 x 768") << QSize(956, 595);
        QTest::newRow("1920 x 1061") << QSize(1920, 1061);
    }
    void paletteHeadersShowBelowTheTopBar()
    {
        QFETCH(QSize, size);
        m_widget->resize(size);
        QTRY_COMPARE(m_widget->size(), size);
        BlockPalette* palette = m_widget->blockPalette();
        // Taken before the language changes, to compare with the width that the English blocks
        // need.
        const int chineseWidth = palette->width();
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        // The expected geometry is worked out again at each try, since the preferred width may
        // itself still be changing after the switch of language.
        QTRY_COMPARE(palette->geometry(), MainWidget::paletteGeometry(size, palette->preferredWidth()));
        QVERIFY(palette->width() >= chineseWidth);

        // bottom() is the last pixel row inside the bar, so a header one row further down already
        // passes: a bar 137 high at 0 ends at 136, and 137 is below it.
        const int barBottom = m_widget->topView()->geometry().bottom();
        for (int i = 0; i < palette->catAnchors().size(); ++i) {
            palette->onSelectedCatChanged(i);
            // The header of the section the palette scrolled to, in the main widget.
            const qreal headerY = palette->catAnchors().at(i).offset + 55;
            // mapFromScene() answers in the coordinates of the viewport, not of the palette, so
            // the way to the main widget has to start at the viewport.
            const QPoint header = palette->viewport()->mapTo(m_widget.get(), palette->mapFromScene(QPointF(20, headerY)));
            QVERIFY2(header.y() > barBottom, qPrintable(QStringLiteral("section %1 header at %2, bar ends at %3")
                                                            .arg(i).arg(header.y()).arg(barBottom)));
        }
    }

    // Each facade report reaches the widget once: one toast per report.
    void facadeReportsArriveOnce()
    {
        // A signal connected twice would show its toast twice and make the list longer. The third
        // toast is the text carried by the report itself.
        emit facade()->connected();
        emit facade()->sendFileSuccess();
        emit facade()->sendFileErrorMessage(1, QStringLiteral("发送文件失败"));
        QCOMPARE(toasts(), (QStringList{"连接成功", "下载成功", "发送文件失败"}));
    }

    // --- run and stop ---

    void runButtonGuards_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("programming");
        QTest::addColumn<QString>("toast");
        // The link is looked at before the programming state. The second row has a connector that
        // is not connected, and it gets the same answer as having none at all.
        QTest::newRow("no link") << false << false << true << "运行前请先连接机器人";
        QTest::newRow("link not connected") << true << false << true << "运行前请先连接机器人";
        QTest::newRow("programming state off") << true << true << false << "请开启机器人的编程状态";
    }
    void runButtonGuards()
    {
        QFETCH(bool, link);
        QFETCH(bool, connected);
        QFETCH(bool, programming);
        QFETCH(QString, toast);
        if (link) {
            FakeConnector* robot = linkFake();
            // linkFake() marks the robot as connected, so the row's own values have to be set
            // after it.
            robot->m_bConnected = connected;
            robot->m_bProgramState = programming;
        }
        RunButton* button = m_widget->topView()->m_pRunButton;
        emit button->buttonClicked(true);
        // Changes still waiting in the event queue are delivered first, so the checks below see
        // the final state: a refused run leaves the button on its run face and the canvas open for
        // editing.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(toasts(), QStringList{toast});
        QCOMPARE(m_run->executor()->m_status, int(Executor::Idle));
        QVERIFY(button->isRunFace());
        QVERIFY(m_widget->currentScriptPane()->isEnabled());
    }

    // A run of the main script, stopped from the button: the editor follows the status, and the
    // robot is told to switch its devices off by the builder of its model.
    void runAndStop_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("builder"); // 10 the type-10 builder, 0 the general one, -1 none
        QTest::newRow("type 10") << 10 << 10;
        QTest::newRow("type 25") << 25 << 0;
        QTest::newRow("type 8") << 8 << -1;
        QTest::newRow("type 73") << 73 << -1;
        QTest::newRow("type 75") << 75 << -1;
    }
    void runAndStop()
    {
        QFETCH(int, projectType);
        QFETCH(int, builder);
        CommonHelper::getInstance()->setProjectType(projectType);
        FakeConnector* robot = linkFake();
        ScriptsPane* pane = m_widget->currentScriptPane();
        // A long wait keeps the script busy, so the run cannot end by itself before the button
        // stops it.
        pane->mainBlock()->insertBlock(QuorinTest::stackFromJson(R"([["wait:elapsed:from:", "60"]])"));
        RunButton* button = m_widget->topView()->m_pRunButton;

        emit button->buttonClicked(true);
        QVERIFY(!button->isRunFace());
        QCOMPARE(m_run->executor()->m_status, int(Executor::Running));
        // Button and executor change within the emit, but the canvas follows the status a little
        // later, so only this check has to wait. Once the canvas is disabled, the palette must be
        // as well.
        QTRY_VERIFY(!pane->isEnabled());
        QVERIFY(!m_widget->blockPalette()->isEnabled());
        // The canvas was stored into the sprite before the run.
        QVERIFY(toasts().isEmpty());

        emit button->buttonClicked(false);
        QCOMPARE(m_run->executor()->m_status, int(Executor::Idle));
        QTRY_VERIFY(pane->isEnabled());
        QVERIFY(button->isRunFace());
        QVERIFY(m_widget->blockPalette()->isEnabled());
        QVERIFY(!pane->runFeedbackItem()->isVisible());

        if (builder < 0) {
            // For these types stopping only ends the run, and no packet may leave for the robot.
            QVERIFY(robot->packets.isEmpty());
            return;
        }
        QCOMPARE(robot->packets.size(), 4);
        // The session number at the start depends on what was sent before, so it is read from the
        // first packet. The four packets must then count on from it without a gap: for a first
        // session of 7 they carry 7, 8, 9 and 10 with the kinds 0 to 3.
        const quint32 first = QuorinTest::FrameCapture::sessionOf(robot->packets.at(0).first);
        for (int kind = 0; kind < 4; ++kind) {
            const int session = int(first) + kind;
            Net::CByteBuffer* expected = builder == 10 ? Net::Protocol::t9::CloseDevice(session, kind)
                                                       : Net::Protocol::CloseDevice(session, kind);
            QCOMPARE(robot->packets.at(kind).first, QuorinTest::takeFrame(expected));
            QCOMPARE(robot->packets.at(kind).second, int(Net::CHANNEL_COMMAND_DATAGRAM));
        }
    }

    // The run ends while another document is current: the canvas that ran is enabled again and
    // loses its outline.
    void statusReachesTheCanvasThatRan()
    {
        linkFake();
        ScriptsPane* ran = m_widget->currentScriptPane();
        ran->mainBlock()->insertBlock(QuorinTest::stackFromJson(R"([["wait:elapsed:from:", "60"]])"));
        emit m_widget->topView()->m_pRunButton->buttonClicked(true);
        // Both signs of the run must be on the canvas before the document changes, or the checks
        // at the end would pass without anything having been taken back.
        QTRY_VERIFY(!ran->isEnabled());
        QTRY_VERIFY(ran->runFeedbackItem()->isVisible());

        m_widget->m_pDocContainer->newDocument();
        QTRY_VERIFY(m_widget->currentScriptPane() != ran);
        // Stopped at the executor and not by the button, so the change of status alone has to find
        // the canvas that ran.
        m_run->executor()->stop();
        QTRY_VERIFY(ran->isEnabled());
        QVERIFY(!ran->runFeedbackItem()->isVisible());
        QVERIFY(m_widget->blockPalette()->isEnabled());
    }

    // Undo and redo of the top bar are off while the current document's script runs, and follow
    // each document as it becomes current; reaching the document tabs all the same, they change
    // nothing.
    void undoAndRedoAreOffForTheRunningDocument()
    {
        linkFake();
        DocContainer* docs = m_widget->m_pDocContainer;
        TopView* top = m_widget->topView();
        DocumentView* running = docs->currentDocument();
        // Two commands with one undone leave the index at 1, so undo and redo are both possible in
        // this document. The other document gets one command and no undo: there undo is possible
        // and redo is not. The two can thus be told apart by the actions.
        running->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        running->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        running->undo();
        DocumentView* other = docs->newDocument();
        QTRY_COMPARE(docs->currentDocument(), other);
        other->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        docs->setCurrentDocument(running);
        QVERIFY(top->m_pUndoAction->isEnabled());
        QVERIFY(top->m_pRedoAction->isEnabled());

        running->m_pScriptPane->mainBlock()->insertBlock(QuorinTest::stackFromJson(R"([["wait:elapsed:from:", "60"]])"));
        emit top->m_pRunButton->buttonClicked(true);
        QTRY_VERIFY(!top->m_pUndoAction->isEnabled());
        QVERIFY(!top->m_pRedoAction->isEnabled());
        // Called directly, because a disabled action would not let the request through to the
        // tabs.
        docs->undoActionTriggered();
        docs->redoActionTriggered();
        QCOMPARE(running->m_pUndoStack->index(), 1);
        QCOMPARE(m_run->executor()->m_status, int(Executor::Running));

        // The other document is not running, so its own history decides again, even while the
        // first one still runs.
        docs->setCurrentDocument(other);
        QVERIFY(top->m_pUndoAction->isEnabled());
        QVERIFY(!top->m_pRedoAction->isEnabled());
        docs->setCurrentDocument(running);
        QVERIFY(!top->m_pUndoAction->isEnabled());

        // After the stop the actions come back as the history left them, with the index still at 1
        // and both ways open.
        emit top->m_pRunButton->buttonClicked(false);
        QTRY_VERIFY(top->m_pUndoAction->isEnabled());
        QVERIFY(top->m_pRedoAction->isEnabled());
    }

    // --- link ---

    void linkButtonWhileConnectedUnlinks()
    {
        FakeConnector* robot = linkFake();
        // linkFake() sets the state without a report. Only this signal tells the window of the
        // link, which turns the link stack to page 0; page 1 stands for no link.
        emit robot->onConnected();
        TopView* top = m_widget->topView();
        QCOMPARE(top->m_pLinkStack->currentIndex(), 0);
        // Drops the toast about the connection, so the list below holds only what the click
        // causes.
        clearToasts();

        // Its handler accepts no dialog. It is there for its record of titles, which must stay
        // empty, as a click while linked must not offer to connect.
        DialogPresser noDialog([](QWidget*) { return false; }, 1000);
        emit top->linkButtonClicked();
        QVERIFY(!facade()->getConnector());
        QCOMPARE(top->m_pLinkStack->currentIndex(), 1);
        QCOMPARE(toasts(), QStringList{QStringLiteral("连接已断开")});
        QCOMPARE(noDialog.seenTitles(), QStringList());
    }

    // The dialog opens without its spinner; a successful link closes it and says so.
    void linkButtonOpensTheDialogUntilLinked()
    {
        bool spinnerHidden = false;
        // Runs while the dialog is open, inside the emit below. The spinner is read before the
        // link is made, because the successful link closes the dialog.
        DialogPresser linker([&](QWidget* modal) {
            auto* dialog = qobject_cast<ConnectorDialig*>(modal);
            if (!dialog)
                return false;
            spinnerHidden = !dialog->findChild<QWidget*>(QStringLiteral("m_pProgressBackground"))->isVisible();
            FakeConnector* robot = linkFake();
            emit robot->onConnected();
            return true;
        });
        emit m_widget->topView()->linkButtonClicked();
        // The emit returns only after the dialog has closed, so the results can be read without
        // waiting.
        QCOMPARE(linker.handled(), 1);
        QVERIFY(spinnerHidden);
        QVERIFY(!m_widget->m_pConnectorDialog);
        QCOMPARE(m_widget->topView()->m_pLinkStack->currentIndex(), 0);
        QVERIFY(m_widget->topView()->m_pRunButton->isEnabled());
        QCOMPARE(toasts(), QStringList{QStringLiteral("连接成功")});
    }

    void connectErrorShownOnlyInFront()
    {
        FakeConnector* robot = linkFake();
        emit robot->onConnected();
        clearToasts();
        emit facade()->connectErrorMessage(3, QStringLiteral("连接超时"));
        QCOMPARE(toasts(), QStringList{QStringLiteral("连接超时")});

        // Linked again, so the stack is back on page 0. Finding page 1 afterwards shows that a
        // hidden window still takes note of the lost link and leaves out only the toast.
        emit robot->onConnected();
        clearToasts();
        m_widget->hide();
        emit facade()->connectErrorMessage(3, QStringLiteral("连接超时"));
        QCOMPARE(m_widget->topView()->m_pLinkStack->currentIndex(), 1);
        QVERIFY(toasts().isEmpty());
    }

    // --- old controller ---

    void oldControllerWarnedOncePerType()
    {
        FakeConnector* robot = linkFake();
        CommonHelper::getInstance()->setProjectType(29);
        // Each of these calls lacks one condition: the first has an old version but a false flag,
        // the second a true flag but version 0, which is not taken for an old one.
        robot->m_nCoreboxVersion = 10180;
        emit facade()->versionCompatibleParse(false);
        robot->m_nCoreboxVersion = 0;
        emit facade()->versionCompatibleParse(true);
        QVERIFY(toasts().isEmpty());
        QVERIFY(!MainWidget::oldControllerWarned(29));

        // The limit lies between the two versions used here: 10181 gives no warning, 10180 does. A
        // version that passes must not mark the type as warned either.
        robot->m_nCoreboxVersion = 10181;
        emit facade()->versionCompatibleParse(true);
        QVERIFY(toasts().isEmpty());
        QVERIFY(!MainWidget::oldControllerWarned(29));

        robot->m_nCoreboxVersion = 10180;
        // The same report twice gives one toast, since the type is marked by the first.
        emit facade()->versionCompatibleParse(true);
        emit facade()->versionCompatibleParse(true);
        QCOMPARE(toasts(), QStringList{MainWidget::oldControllerWarning(LanguageChanger::SChinese)});
        QVERIFY(MainWidget::oldControllerWarned(29));

        // The mark belongs to one type, so another type with the same old version warns again, and
        // the list grows to 2.
        CommonHelper::getInstance()->setProjectType(30);
        emit facade()->versionCompatibleParse(true);
        QCOMPARE(toasts().size(), 2);
    }

    // Linked to an old controller, "connected" and the firmware warning come together: both are
    // on screen at once, neither box over the other, each fading on its own.
    void connectedAndOldControllerBothShow()
    {
        FakeConnector* robot = linkFake();
        // A type that oldControllerWarnedOncePerType() does not use, as the warning comes only
        // once for each type.
        CommonHelper::getInstance()->setProjectType(25);
        robot->m_nCoreboxVersion = 10180;
        emit robot->onConnected();
        emit facade()->versionCompatibleParse(true);
        // The children come in the order they were made, so the first toast is the one about the
        // connection and the second the warning. The comparison of the texts comes before the
        // access by index.
        const QList<MessageDialog*> shown = m_widget->findChildren<MessageDialog*>();
        const QString warning = MainWidget::oldControllerWarning(LanguageChanger::SChinese);
        QCOMPARE(toasts(), (QStringList{QStringLiteral("连接成功"), warning}));
        QVERIFY(shown.at(0)->isVisible() && shown.at(1)->isVisible());
        QVERIFY(!shown.at(0)->boxOnScreen().intersects(shown.at(1)->boxOnScreen()));
        for (MessageDialog* toast : shown)
            QCOMPARE(toast->findChild<QPropertyAnimation*>()->state(), QAbstractAnimation::Running);
    }

    void oldControllerWarningText()
    {
        QCOMPARE(MainWidget::oldControllerWarning(LanguageChanger::English),
                 QStringLiteral("The currently connected version of\n the robot firmware is too low.\n"
                                "Please set the network for the robot \nand upgrade the firmware."));
        QCOMPARE(MainWidget::oldControllerWarning(LanguageChanger::SChinese),
                 QStringLiteral("当前连接的机器人固件版本过低，\n请为机器人设置网络并升级固件！"));
        // This changes the language of the whole application; cleanup() sets Simplified Chinese
        // again for the tests that follow.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::TChinese);
        QCOMPARE(MainWidget::oldControllerWarning(LanguageChanger::TChinese),
                 QStringLiteral("目前連接的機器人韌體版本過低，\n請為機器人設定網路並升級韌體！"));
    }

    // --- robot switch ---

    // The switch button opens the model list; a model picked there becomes current and gets a
    // document of its own.
    void robotSwitchOpensTheModelList()
    {
        // Another modal window gives a null cast and is left alone, so the count of handled
        // dialogs proves that it was the model list that opened.
        DialogPresser picker([](QWidget* modal) {
            auto* dialog = qobject_cast<RobotTypeSelect*>(modal);
            if (dialog)
                dialog->onRobotSpecSelected(29);
            return dialog != nullptr;
        });
        emit m_widget->topView()->m_pRobotSwitch->released();
        QCOMPARE(picker.handled(), 1);
        QCOMPARE(CommonHelper::getInstance()->getProjectType(), 29);
        // The tab for the new model may become current after the dialog has closed, so this is
        // waited for.
        QTRY_COMPARE(m_widget->m_pDocContainer->currentRobotType(), 29);
        QCOMPARE(toasts().last(), "已选择 " + CommonHelper::getInstance()->mapProjectTypeName(29));
    }

    void robotSwitch_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("openOfThatType"); // a second tab of the chosen model is open
        QTest::addColumn<bool>("linkStays");
        // Choosing the current model keeps the link; the other rows must drop it, whether or not a
        // tab of the chosen model is already open.
        QTest::newRow("same model") << 27 << true << true;
        QTest::newRow("another model, open") << 29 << true << false;
        QTest::newRow("another model, none open") << 29 << false << false;
        QTest::newRow("type 170") << 170 << false << false;
    }
    void robotSwitch()
    {
        QFETCH(int, chosen);
        QFETCH(bool, openOfThatType);
        QFETCH(bool, linkStays);
        DocContainer* docs = m_widget->m_pDocContainer;
        DocumentView* first = docs->currentDocument();
        QCOMPARE(docs->currentRobotType(), 27);
        DocumentView* ofThatType = nullptr;
        // A new document takes the current type, so the type is switched for its creation and then
        // set back to 27. The window is again on its first tab when the choice is made.
        if (openOfThatType) {
            // A document of the chosen model, then back to the first one (the link is made later).
            CommonHelper::getInstance()->setProjectType(chosen);
            ofThatType = docs->newDocument();
            docs->setCurrentDocument(first);
            CommonHelper::getInstance()->setProjectType(27);
            QTRY_COMPARE(docs->currentDocument(), first);
        }
        // Linked only now, so that the changes of document above cannot touch the link or leave
        // toasts behind.
        FakeConnector* robot = linkFake();
        emit robot->onConnected();
        clearToasts();
        const int tabs = tabCount(docs);

        CommonHelper::getInstance()->setProjectType(chosen);
        m_widget->onRobotTypeSelected(chosen);
        QTRY_COMPARE(docs->currentRobotType(), chosen);
        const QString name =
            chosen == 170 ? QStringLiteral("R381号") : CommonHelper::getInstance()->mapProjectTypeName(chosen);
        if (linkStays) {
            QVERIFY(facade()->getConnector());
            QCOMPARE(m_widget->topView()->m_pLinkStack->currentIndex(), 0);
            QCOMPARE(toasts(), QStringList{"已选择 " + name});
        } else {
            QVERIFY(!facade()->getConnector());
            QCOMPARE(m_widget->topView()->m_pLinkStack->currentIndex(), 1);
            // The order matters: the old link ends before the new model is announced.
            QCOMPARE(toasts(), (QStringList{"连接已断开", "已选择 " + name}));
        }
        if (chosen == 27)
            QCOMPARE(docs->currentDocument(), first);
        else if (ofThatType)
            QCOMPARE(docs->currentDocument(), ofThatType);
        // An open tab of the chosen model is used again, and a new one is added only where none
        // was open: starting from one tab, the rows without an open one end with two.
        QCOMPARE(tabCount(docs), openOfThatType ? tabs : tabs + 1);
    }

    // Same model, but another tab of it comes first: that tab becomes current.
    void robotSwitchToTheFirstTabOfTheModel()
    {
        DocContainer* docs = m_widget->m_pDocContainer;
        DocumentView* first = docs->currentDocument();
        DocumentView* second = docs->newDocument();
        QTRY_COMPARE(docs->currentDocument(), second);
        // The current tab is already of type 27, yet the choice goes to the first tab of that type
        // and opens none.
        m_widget->onRobotTypeSelected(27);
        QTRY_COMPARE(docs->currentDocument(), first);
        QCOMPARE(tabCount(docs), 2);
    }

    // --- download and transfer ---

    void downloadNeedsALink()
    {
        // Accepts nothing and only notes titles: without a link the name of the program must not
        // be asked for.
        DialogPresser noDialog([](QWidget*) { return false; }, 1000);
        emit m_widget->topView()->m_pDownloadBtn->released();
        QCOMPARE(toasts(), QStringList{QStringLiteral("请先连接机器人")});
        QVERIFY(noDialog.seenTitles().isEmpty());
    }

    void progressDialogFollowsThePackages_data()
    {
        QTest::addColumn<QList<QPoint>>("reports"); // package, last package
        QTest::addColumn<QList<int>>("shownValues"); // bar value after each report, -1 no dialog
        QTest::addColumn<QList<int>>("shownMaxima");
        // Packages count from 0, and the dialog goes as soon as the number reaches the last one.
        // With a last package of 4 the bar shows 0 to 3, and the report 4 of 4 closes it.
        QTest::newRow("five packages") << QList<QPoint>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}
                                       << QList<int>{0, 1, 2, 3, -1} << QList<int>{4, 4, 4, 4, -1};
        // Here 0 is already the last package, so no dialog may open at all.
        QTest::newRow("no packages") << QList<QPoint>{{0, 0}} << QList<int>{-1} << QList<int>{-1};
        QTest::newRow("negative package") << QList<QPoint>{{-1, 5}} << QList<int>{-1} << QList<int>{-1};
        // A number beyond the last one, 7 of 5, closes the dialog just as reaching it does.
        QTest::newRow("past the last") << QList<QPoint>{{2, 5}, {7, 5}} << QList<int>{2, -1} << QList<int>{5, -1};
    }
    void progressDialogFollowsThePackages()
    {
        QFETCH(QList<QPoint>, reports);
        QFETCH(QList<int>, shownValues);
        QFETCH(QList<int>, shownMaxima);
        ProgressDialog* first = nullptr;
        for (int i = 0; i < reports.size(); ++i) {
            emit facade()->sigSendFileDataPackageProgress(reports.at(i).x(), reports.at(i).y());
            ProgressDialog* dialog = m_widget->m_pProgressDlg;
            if (shownValues.at(i) < 0) {
                QVERIFY(!dialog);
                continue;
            }
            QVERIFY(dialog && dialog->isVisible());
            // The dialog must not be modal, so that the editor stays usable during a transfer.
            QVERIFY(!dialog->isModal());
            if (!first)
                first = dialog;
            // Later reports must move the bar of the same dialog and not open another one over it.
            QCOMPARE(dialog, first);
            QVERIFY(shows(dialog, QStringLiteral("音频更新")));
            auto* bar = dialog->findChild<QProgressBar*>();
            QCOMPARE(bar->value(), shownValues.at(i));
            QCOMPARE(bar->maximum(), shownMaxima.at(i));
        }
        // Besides the cleared pointer, no dialog may be left among the widget's children, hidden
        // or not.
        QVERIFY(m_widget->findChildren<ProgressDialog*>().isEmpty());
    }

    // Connected, the button asks for the program's name and hands the program file to the link;
    // the progress of that transfer is shown as a program download.
    void downloadSendsTheProgram()
    {
        // The robot is marked as connected without a report, so the success of the transfer is the
        // only toast in the list below.
        FakeConnector* robot = linkFake();
        DialogPresser namer(DialogPresser::namingTheProgram(QStringLiteral("walk")));
        emit m_widget->topView()->m_pDownloadBtn->released();
        QCOMPARE(namer.handled(), 1);
        QCOMPARE(robot->sentFiles.size(), 1);
        QCOMPARE(robot->sentFiles.first().type, 4);
        QCOMPARE(robot->sentFiles.first().name, QStringLiteral("walk"));
        // Read after the dialog has closed, so the program file must still exist and hold
        // something when the link gets to send it.
        QVERIFY(QFileInfo(robot->sentFiles.first().path).size() > 0);

        emit facade()->sigSendFileDataPackageProgress(0, 2);
        QVERIFY(m_widget->m_pProgressDlg);
        QVERIFY(shows(m_widget->m_pProgressDlg, QStringLiteral("下载程序")));
        // Package 2 of 2 closes the dialog, but it is the report of success after it that gives
        // the toast.
        emit facade()->sigSendFileDataPackageProgress(2, 2);
        emit facade()->sendFileSuccess();
        QCOMPARE(toasts(), QStringList{"下载成功"});
        // Transfers that follow are not taken for a program.
        emit facade()->sigSendFileDataPackageProgress(0, 2);
        QVERIFY(shows(m_widget->m_pProgressDlg, QStringLiteral("音频更新")));
    }

    // A remembered name longer than the limit is proposed cut to it, selected and with no
    // warning: Return sends the program under the cut name.
    void downloadProposesALongNameCut()
    {
        FakeConnector* robot = linkFake();
        DocumentView* view = m_widget->m_pDocContainer->currentDocument();
        // 32 characters. The proposal keeps the first 20 of them, "line_follower_for_th".
        view->m_programName = QStringLiteral("line_follower_for_the_long_track");
        bool nameFieldFocused = false;
        QString selected;
        // Starts at a value that no count can have, so a handler that never ran cannot pass for
        // "no warnings".
        int warnings = -1;
        DialogPresser namer([&](QWidget* modal) {
            auto* dialog = qobject_cast<DownloadDialog*>(modal);
            // Until the dialog's window is active the application has no focus widget there, and
            // the check of the name field would fail for no reason of the dialog's.
            if (!dialog || !QTest::qWaitForWindowActive(dialog))
                return false;
            nameFieldFocused = QApplication::focusWidget() == dialog->m_pNameEdit;
            selected = dialog->m_pNameEdit->selectedText();
            // A warning would be a message dialog inside this dialog. It is counted before Return
            // is pressed, since that closes the dialog.
            warnings = dialog->findChildren<MessageDialog*>().size();
            QTest::keyClick(dialog->m_pNameEdit, Qt::Key_Return);
            return true;
        });
        emit m_widget->topView()->m_pDownloadBtn->released();
        QCOMPARE(namer.handled(), 1);
        QVERIFY(nameFieldFocused);
        QCOMPARE(selected, QStringLiteral("line_follower_for_th"));
        QCOMPARE(warnings, 0);
        QCOMPARE(robot->sentFiles.size(), 1);
        QCOMPARE(robot->sentFiles.first().name, QStringLiteral("line_follower_for_th"));
        // The cut name also replaces the longer one in the document, so the next download proposes
        // what was really sent.
        QCOMPARE(view->m_programName, QStringLiteral("line_follower_for_th"));
    }

    // A failed transfer closes its dialog, which would otherwise stay with stale progress.
    void transferErrorClosesTheDialog()
    {
        // Package 1 of 9 leaves the dialog open in the middle of a transfer. No further package
        // will come to close it, so the error report has to.
        emit facade()->sigSendFileDataPackageProgress(1, 9);
        QVERIFY(m_widget->m_pProgressDlg);
        emit facade()->sendFileErrorMessage(1, QStringLiteral("发送文件失败"));
        QVERIFY(!m_widget->m_pProgressDlg);
        QVERIFY(m_widget->findChildren<ProgressDialog*>().isEmpty());
        QCOMPARE(toasts(), QStringList{QStringLiteral("发送文件失败")});
    }

private:
    // A fake connector behind the facade, connected to the robot, over Wi-Fi.
    FakeConnector* linkFake()
    {
        // The facade makes the connector through the factory of the current test, and last() hands
        // back that same object. Setting the flag sends no signal, so the window shows no link and
        // no toast until a test emits onConnected(). The caller does not own the pointer.
        facade()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        FakeConnector* robot = m_factory->last();
        robot->m_bConnected = true;
        return robot;
    }

    // True when a label anywhere inside the dialog has exactly this text; a label that merely
    // contains it does not count.
    static bool shows(QWidget* dialog, const QString& text)
    {
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == text)
                return true;
        }
        return false;
    }

    // The toasts shown over the window since the test began or last cleared them.
    QStringList toasts() const { return m_toasts->texts(); }
    // Called after the steps that prepare a test, so that their toasts stay out of the list being
    // compared.
    void clearToasts() { m_toasts->clear(); }

    // Members are destroyed in reverse order, so even without cleanup() the recorder and the
    // widget would go before the factory and the run fixture they were used with.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::RunFixture> m_run;
    std::unique_ptr<FakeConnectorFactory> m_factory;
    std::unique_ptr<MainWidget> m_widget;
    std::unique_ptr<QuorinTest::ToastRecorder> m_toasts;
};

QUORIN_TEST_MAIN(TestMainWidget)
#include "tst_mainwidget.moc"
