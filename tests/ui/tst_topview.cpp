/*
 * Exercises the main window's top bar: when the run button is enabled and what its tool tip says,
 * how the tool bar fits icons and labels into a given width, and how the menus open, close and
 * reopen under pointer and keyboard. Pure rules are called as static functions with tables of
 * numbers; the rest is checked on a shown TopView. The views react to process-wide singletons for
 * language, project type and connector, so these are put back to a known state before each test or
 * row. A test that links a robot does so through a fake connector factory and unlinks again at its
 * end.
 */
#include "FakeConnector.h"
#include "ResourceCheck.h"
#include "TestSupport.h"
#include "TopBarPictures.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "core/ProjectType.h"
#include "net/ConnectorInstance.h"
#include "ui/FableToolBar.h"
#include "ui/RobotTypeSelect.h"
#include "ui/TopView.h"
#include "widgets/DeferredStyleSheet.h"
#include "widgets/RobotInfo.h"
#include "widgets/RunButton.h"
#include "widgets/SoundEffect.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <memory>

using QuorinTest::pointerTo;

namespace {

// Changes the language for the whole process, so views that already exist are retranslated too. It
// lasts until the next call, and init sets simplified Chinese again before each test.
void setLanguage(LanguageChanger::eLanguage language)
{
    LanguageChanger::getInstance()->setLanguage(language);
}

// Sets the project type for the whole process; existing TopViews take it up for their robot area,
// firmware item and run button.
void setType(int type)
{
    CommonHelper::getInstance()->setProjectType(type);
}

// The number after "<property>: " in the first rule of the sheet that holds it.
int sheetValue(const QString& sheet, const QString& rule, const QString& property)
{
    // The part [^}]* cannot cross a closing brace, so the property has to stand in the same rule.
    // Only blanks may come between the rule's name and its brace, so "QToolBar" does not match
    // "QToolBar::separator" or "QToolBarSeparator".
    const QRegularExpression pattern(QRegularExpression::escape(rule) + QStringLiteral("\\s*\\{[^}]*")
                                     + QRegularExpression::escape(property) + QStringLiteral(":\\s*(\\d+)px"));
    const QRegularExpressionMatch match = pattern.match(sheet);
    // -1 stands for a missing rule or property; no real size in the tables is negative, so a
    // missing one cannot pass as a match.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Null if the action has no widget in the bar or if that widget is not a tool button, as for a
// separator. Callers verify the result before using it.
QToolButton* buttonOf(TopView& top, QAction* action)
{
    return qobject_cast<QToolButton*>(top.m_pToolBar->widgetForAction(action));
}

// A mouse move delivered to a menu at a global position, as a popup that grabs the mouse gets it.
void moveOver(QMenu* menu, const QPoint& global)
{
    // The local position may lie outside the menu, even negative. That is intended: a popup with
    // the mouse grab also receives moves made over other widgets, and the view has to judge them
    // by the global position.
    const QPoint local = menu->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
}

// The result is in the TopView's own coordinates. As the view is the window, the same point can be
// used for events sent to its window handle.
QPoint centreOf(TopView& top, QAction* action)
{
    QWidget* button = top.m_pToolBar->widgetForAction(action);
    return button->mapTo(&top, button->rect().center());
}

// The enter event a window gets from the window system when the pointer comes into it.
void enterWindowAt(QWidget* window, const QPoint& global)
{
    // The event goes to the QWindow, not the widget, so that Qt itself passes it on to the widget
    // under the pointer. The window handle exists only once the window has been created, so show
    // the widget first.
    const QPointF local = window->mapFromGlobal(global);
    QEnterEvent enter(local, local, global);
    QApplication::sendEvent(window->windowHandle(), &enter);
}

} // namespace

class TestTopView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The table of robot types has to be filled before a view or a test asks for a robot's
        // name or picture.
        RobotTypeSelect::initialize();
        setLanguage(LanguageChanger::SChinese);
    }

    // Runs before each test and each data row. Connector, language and type are singletons and
    // would otherwise carry over, for example a test ending in English would change the texts the
    // next one reads.
    void init()
    {
        Net::ConnectorInstance::getInstance()->unlink();
        setLanguage(LanguageChanger::SChinese);
        setType(27);
    }

    // --- run button ---

    void runButtonRule_data()
    {
        // In these rows kind 1 is Wi-Fi, 2 USB, 3 serial and 0 no link. The button is enabled only
        // for a connected Wi-Fi link and a type other than 8, 73 and 75. A reason is given exactly
        // where a robot is connected and the button is still off; without a connection it stays
        // empty.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hasConnector");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("enabled");
        // The tool tip says why the button is off: the model or the link only runs downloaded
        // programs.
        QTest::addColumn<bool>("explained");
        QTest::newRow("27 Wi-Fi connected") << 27 << true << true << 1 << true << false;
        QTest::newRow("55 Wi-Fi connected") << 55 << true << true << 1 << true << false;
        QTest::newRow("27 Wi-Fi not connected") << 27 << true << false << 1 << false << false;
        QTest::newRow("27 USB connected") << 27 << true << true << 2 << false << true;
        QTest::newRow("27 serial connected") << 27 << true << true << 3 << false << true;
        QTest::newRow("10 USB connected") << 10 << true << true << 2 << false << true;
        QTest::newRow("27 USB not connected") << 27 << true << false << 2 << false << false;
        QTest::newRow("27 after unlink") << 27 << false << false << 0 << false << false;
        QTest::newRow("8 Wi-Fi connected") << 8 << true << true << 1 << false << true;
        QTest::newRow("73 Wi-Fi connected") << 73 << true << true << 1 << false << true;
        QTest::newRow("75 Wi-Fi connected") << 75 << true << true << 1 << false << true;
        QTest::newRow("8 serial connected") << 8 << true << true << 3 << false << true;
        QTest::newRow("75 serial connected") << 75 << true << true << 3 << false << true;
        QTest::newRow("75 serial not connected") << 75 << true << false << 3 << false << false;
        QTest::newRow("75 after unlink") << 75 << false << false << 0 << false << false;
        QTest::newRow("12 serial connected") << 12 << true << true << 3 << false << true;
        QTest::newRow("10 Wi-Fi connected") << 10 << true << true << 1 << true << false;
    }

    void runButtonRule()
    {
        QFETCH(int, type);
        QFETCH(bool, hasConnector);
        QFETCH(bool, connected);
        QFETCH(int, kind);
        QFETCH(bool, enabled);
        QFETCH(bool, explained);
        QCOMPARE(TopView::runButtonEnabled(type, hasConnector, connected, kind), enabled);
        // Both static functions get the same four values, so the rule for the button and the rule
        // for its explanation are checked against each other in each row.
        QCOMPARE(!TopView::runButtonOffReason(type, hasConnector, connected, kind).isEmpty(), explained);
    }

    void runButtonFollowsTheFacade()
    {
        TopView top;
        // The button is switched on by hand first, so that finding it off proves a refresh took
        // place. init has already set type 27, so setting it again must reach the view although
        // the type does not change.
        top.m_pRunButton->setEnabled(true);
        setType(27);
        QVERIFY2(!top.m_pRunButton->isEnabled(), "no connector after unlink");
        top.m_pRunButton->setEnabled(true);
        top.updateRunButtonEnabled();
        QVERIFY(!top.m_pRunButton->isEnabled());
    }

    // While a robot is linked, the tool tip that shows on the disabled button says why it is off,
    // in each language: a model that runs downloaded programs only says so over any link (its
    // own link is the serial one); another model over a link that only downloads names the
    // link. Over Wi-Fi another model's button reads "Run" again.
    void runButtonSaysWhyItIsOff_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("why"); // simplified, English, traditional
        const QStringList link{QStringLiteral("只有热点（Wi-Fi）连接才能在线运行程序，请通过当前连接下载程序"),
                               QStringLiteral("Programs run live over a hotspot (Wi-Fi) connection only. "
                                              "Download the program over this connection."),
                               QStringLiteral("只有熱點（Wi-Fi）連接才能線上執行程式，請透過目前連接下載程式")};
        const QStringList model{QStringLiteral("此型号的机器人只能运行下载到机器人中的程序，请通过当前连接下载程序"),
                                QStringLiteral("This robot model runs a program only once it is downloaded to the "
                                               "robot. Download the program over this connection."),
                                QStringLiteral("此型號的機器人只能執行下載到機器人中的程式，請透過目前連接下載程式")};
        QTest::newRow("27 USB") << 27 << int(Net::CONNECT_USB) << link;
        QTest::newRow("27 serial") << 27 << int(Net::CONNECT_SERIAL) << link;
        QTest::newRow("12 serial") << 12 << int(Net::CONNECT_SERIAL) << link;
        QTest::newRow("43 serial") << 43 << int(Net::CONNECT_SERIAL) << link;
        QTest::newRow("8 serial") << 8 << int(Net::CONNECT_SERIAL) << model;
        QTest::newRow("73 serial") << 73 << int(Net::CONNECT_SERIAL) << model;
        QTest::newRow("75 serial") << 75 << int(Net::CONNECT_SERIAL) << model;
        QTest::newRow("75 USB") << 75 << int(Net::CONNECT_USB) << model;
    }
    void runButtonSaysWhyItIsOff()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        QFETCH(QStringList, why);
        FakeConnectorFactory factory;
        Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
        TopView top;
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        auto* runFace = top.m_pRunButton->findChild<QPushButton*>(QStringLiteral("m_runButton"));
        QVERIFY(runFace);
        // Sends the tool tip request straight to the inner button, without waiting for the hover
        // delay, and reads what is shown. The result is an empty string if no tip is visible. The
        // inner button is asked because it is the one under the pointer.
        const auto shownTip = [runFace] {
            QToolTip::hideText();
            const QPoint at = runFace->rect().center();
            QHelpEvent help(QEvent::ToolTip, at, runFace->mapToGlobal(at));
            QApplication::sendEvent(runFace, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };

        setType(type);
        facade->Create(static_cast<Net::CONNECT_TYPE>(kind), Net::Attribute_t());
        // Writing the fake's field sends no signal, so the view has to be told to look again with
        // updateRunButtonEnabled. Without that call the button would still show the state from
        // before.
        factory.last()->m_bConnected = true;
        top.updateRunButtonEnabled();
        QVERIFY(!runFace->isEnabled());
        QCOMPARE(shownTip(), why.at(0));
        QCOMPARE(top.m_pRunButton->toolTip(), why.at(0));
        // The tip must follow a language change without another refresh of the button, so
        // updateRunButtonEnabled is deliberately not called between these checks.
        setLanguage(LanguageChanger::English);
        QCOMPARE(shownTip(), why.at(1));
        setLanguage(LanguageChanger::TChinese);
        QCOMPARE(shownTip(), why.at(2));

        // The same view now gets a Wi-Fi link in place of the first one, with the language still
        // traditional Chinese. A firmware model keeps its reason, at index 2; another model
        // becomes runnable and has to lose it.
        facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        factory.last()->m_bConnected = true;
        top.updateRunButtonEnabled();
        if (TopView::isFirmwareModel(type)) {
            QVERIFY(!runFace->isEnabled());
            QCOMPARE(shownTip(), why.at(2));
        } else {
            QVERIFY(runFace->isEnabled());
            QCOMPARE(shownTip(), QStringLiteral("執行"));
            setLanguage(LanguageChanger::English);
            QCOMPARE(shownTip(), QStringLiteral("Run"));
            QCOMPARE(top.m_pRunButton->toolTip(), QStringLiteral("Run"));
        }
        QToolTip::hideText();
        // The facade is a singleton and outlives this test, while the factory is a local object.
        // Unlinking here lets go of the fake connector before the factory is destroyed.
        facade->unlink();
    }

    // --- tool-bar sizes ---

    void toolBarSizes_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<int>("minHeight");
        // The icon side is a fifth of the height with the fraction dropped: 169 / 5 = 33.8 gives
        // 33. The other sizes are bounded: the least width is 35 at both 80 and 100, and from 169
        // to 240 only the icon still grows.
        QTest::newRow("80") << 80 << 16 << 20 << 35 << 30;
        QTest::newRow("100") << 100 << 20 << 21 << 35 << 32;
        QTest::newRow("120") << 120 << 24 << 24 << 37 << 38;
        QTest::newRow("150") << 150 << 30 << 29 << 40 << 47;
        QTest::newRow("169") << 169 << 33 << 31 << 41 << 51;
        QTest::newRow("240") << 240 << 48 << 31 << 41 << 51;
    }

    void toolBarSizes()
    {
        QFETCH(int, height);
        QFETCH(int, icon);
        QFETCH(int, separator);
        QFETCH(int, minWidth);
        QFETCH(int, minHeight);
        QCOMPARE(TopView::toolBarIconSide(height), icon);
        const QString sheet = TopView::toolBarStyleSheet(height);
        // A single occurrence of each rule is required first, since sheetValue reads the first
        // rule that matches and would not notice a second one that overrides it.
        QCOMPARE(sheet.count("QToolBarSeparator  { max-height:"), 1);
        QCOMPARE(sheet.count("QToolButton { min-width:"), 1);
        QCOMPARE(sheetValue(sheet, "QToolBarSeparator", "max-height"), separator);
        QCOMPARE(sheetValue(sheet, "QToolButton", "min-width"), minWidth);
        QCOMPARE(sheetValue(sheet, "QToolButton", "min-height"), minHeight);
        QCOMPARE(sheetValue(sheet, "QToolBar::separator", "width"), 2);
        QCOMPARE(sheetValue(sheet, "QToolBar", "spacing"), 5);

        // A bar of that height, wide enough for its labels, applies them. Its least height is
        // the main widget's, as in the window, not what its contents ask in the font.
        TopView top;
        top.setMinimumHeight(80);
        top.resize(1920, height);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QCOMPARE(top.m_pToolBar->iconSize(), QSize(icon, icon));
        // The sheet on the bar has to be the very one the static function gives for this height,
        // so the values read above also hold for the shown bar.
        QCOMPARE(top.m_pToolBar->styleSheet(), sheet);
    }

    void toolBarFont_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("pixelSize");
        // The size stays between 12 and 14: 12 up to a height of 768, 13 at 900, and 14 from 1000
        // on, however tall the screen is.
        QTest::newRow("600") << 600 << 12;
        QTest::newRow("767") << 767 << 12;
        QTest::newRow("768") << 768 << 12;
        QTest::newRow("900") << 900 << 13;
        QTest::newRow("1000") << 1000 << 14;
        QTest::newRow("1079") << 1079 << 14;
        QTest::newRow("1080") << 1080 << 14;
        QTest::newRow("1440") << 1440 << 14;
    }

    void toolBarFont()
    {
        QFETCH(int, screenHeight);
        QFETCH(int, pixelSize);
        QCOMPARE(TopView::toolBarFontPixelSize(screenHeight), pixelSize);
    }

    void resizeSetsTheScreenFontOnEveryToolBarAction()
    {
        TopView top;
        // A new view starts with 12 pixels on its actions; the size that suits the screen is set
        // only when the view gets its resize event.
        for (QAction* action : top.m_actions)
            QCOMPARE(action->font().pixelSize(), 12);
        top.resize(1200, 137);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        // Taken from the real primary screen, as the height differs between platforms. It is the
        // screen's height that counts, not the 137 of the view.
        const int expected = TopView::toolBarFontPixelSize(QGuiApplication::primaryScreen()->size().height());
        for (QAction* action : top.m_actions)
            QCOMPARE(action->font().pixelSize(), expected);
    }

    // Labels as large as they fit, each size in the wider buttons first; icons alone last.
    void toolBarFitRule_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("layout");
        // With the widths used here, the sizes tried need 540 and 530 at 14 pixels, 520 and 510 at
        // 13, and so on down to 460 and 450 at 10; the second number is for narrow buttons. The
        // first that is not wider than the space wins: 475 passes over 480 and takes 470, narrow
        // labels of 11. An exact fit, as 540 or 450, counts as fitting.
        QTest::newRow("wide") << 600 << 14 << int(TopView::Labels);
        QTest::newRow("just the largest labels") << 540 << 14 << int(TopView::Labels);
        QTest::newRow("largest labels in narrow buttons") << 535 << 14 << int(TopView::NarrowLabels);
        QTest::newRow("one size smaller, wider buttons first") << 525 << 13 << int(TopView::Labels);
        QTest::newRow("one size smaller, narrow buttons") << 515 << 13 << int(TopView::NarrowLabels);
        QTest::newRow("between sizes") << 475 << 11 << int(TopView::NarrowLabels);
        QTest::newRow("least labels, narrow buttons") << 450 << 10 << int(TopView::NarrowLabels);
        // One unit below the narrowest labels no text fits. The font size then goes back to the
        // starting 14 instead of staying at the last size tried.
        QTest::newRow("icons alone") << 449 << 14 << int(TopView::IconsOnly);
    }
    void toolBarFitRule()
    {
        QFETCH(int, available);
        QFETCH(int, pixelSize);
        QFETCH(int, layout);
        // A bar 540 wide with 14-pixel labels, 20 less per pixel, 10 less in narrow buttons.
        auto widthFor = [](const TopView::ToolBarFit& fit) {
            // For 13 pixels in narrow buttons this gives 540 - 20 - 10 = 510. The rule knows
            // widths only through this function, so it can be tested without a real font or bar.
            return 540 - (14 - fit.pixelSize) * 20 - (fit.layout == TopView::NarrowLabels ? 10 : 0);
        };
        const TopView::ToolBarFit fit = TopView::fitToolBar(available, 14, widthFor);
        QCOMPARE(fit.pixelSize, pixelSize);
        QCOMPARE(int(fit.layout), layout);
    }

    // At the least window size of common screens and above, in every language, every action
    // stands in the bar with its label whole; narrower still, as an icon with its label as tool
    // tip. The overflow button never shows and the shortcuts stay.
    void toolBarShowsEveryAction_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("labels");
        // Top bars of windows of 956 x 614 (least on 1366 x 768), 1120 x 800, 1344 x 864 (least
        // on 1920 x 1080), 1366 x 768 and 1920 x 1080.
        for (const QSize& size : {QSize(956, 93), QSize(1120, 122), QSize(1344, 132), QSize(1366, 117), QSize(1920, 166)}) {
            // Three languages for each of five sizes make 15 rows, as the labels' widths depend on
            // the language. The row after the loop is the only one too narrow for labels.
            for (int language : {LanguageChanger::English, LanguageChanger::SChinese, LanguageChanger::TChinese})
                QTest::newRow(qPrintable(QStringLiteral("%1 x %2, language %3").arg(size.width()).arg(size.height()).arg(language)))
                    << size << language << true;
        }
        QTest::newRow("700 x 93, icons") << QSize(700, 93) << int(LanguageChanger::English) << false;
    }
    void toolBarShowsEveryAction()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        QFETCH(bool, labels);
        setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        TopView top;
        top.setGeometry(QRect(QPoint(-400, 0), size));
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        // Lets queued layout work finish, so that the geometry read below is the final one and not
        // that of an earlier pass.
        QCoreApplication::processEvents();
        QCOMPARE(top.m_pToolBar->toolButtonStyle(), labels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        for (QAction* action : top.m_actions) {
            QToolButton* button = buttonOf(top, action);
            QVERIFY(button);
            // A button that did not fit would be hidden by the bar or placed partly outside it, so
            // both are asked.
            QVERIFY2(button->isVisible() && top.m_pToolBar->rect().contains(button->geometry()),
                     qPrintable(action->text()));
            // A button can be visible and still cut its label short. Being at least as wide as its
            // size hint means that the text is whole.
            QVERIFY2(button->width() >= button->sizeHint().width(),
                     qPrintable(QStringLiteral("'%1' %2 wide, needs %3").arg(action->text()).arg(button->width())
                                    .arg(button->sizeHint().width())));
            if (!labels)
                QCOMPARE(button->toolTip(), action->text());
        }
        // This is the object name QToolBar itself gives to its overflow button. The button may not
        // exist at all, so null passes as well.
        auto* overflow = top.m_pToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!overflow || !overflow->isVisible());
        QCOMPARE(top.m_pNewAction->shortcuts(), QKeySequence::keyBindings(QKeySequence::New));
    }

    // --- actions and menus ---

    void toolBarActions()
    {
        TopView top;
        QStringList names;
        for (QAction* action : top.m_actions)
            names << action->objectName();
        // m_actions has a fixed order, and this list covers the eight actions of the bar. The
        // close action is left out; it is checked on its own below.
        QCOMPARE(names, (QStringList{"m_pNewAction", "m_pOpenAction", "m_pSaveAction", "m_pSaveAsAction",
                                     "m_pUndoAction", "m_pRedoAction", "m_pLangAction", "m_pHelpAction"}));
        for (QAction* action : top.m_actions) {
            QCOMPARE(action->parent(), &top);
            QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
            QVERIFY(top.m_pToolBar->actions().contains(action));
        }
        QCOMPARE(top.m_pNewAction->shortcuts(), QKeySequence::keyBindings(QKeySequence::New));
        QCOMPARE(top.m_pUndoAction->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
        QVERIFY(top.m_pLangAction->shortcut().isEmpty());
        // Undo and redo are enabled from the start, before there is anything to undo.
        QVERIFY(top.m_pUndoAction->isEnabled());
        QVERIFY(top.m_pRedoAction->isEnabled());
        QCOMPARE(top.m_pNewAction->text(), QString("新建"));
        // Three separators: after the file actions, after undo and redo, after the menus.
        int separators = 0;
        for (QAction* action : top.m_pToolBar->actions())
            separators += action->isSeparator();
        QCOMPARE(separators, 3);

        // The close action has no button. It is added to the view itself, which is what makes its
        // shortcut work, and it has no parent, so no parent deletes it.
        QVERIFY(!top.m_pCloseAction->parent());
        QVERIFY(!top.m_pToolBar->actions().contains(top.m_pCloseAction));
        QVERIFY(top.actions().contains(top.m_pCloseAction));
        QCOMPARE(top.m_pCloseAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    }

    // Save As and Redo have their keys on every platform, whatever Qt's standard lists hold
    // there (outside the large desktops they are empty or differ), and the keys reach them.
    void saveAsAndRedoKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("save as, ctrl+shift+s") << "m_pSaveAsAction" << int(Qt::Key_S)
                                               << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("redo, ctrl+y") << "m_pRedoAction" << int(Qt::Key_Y) << int(Qt::ControlModifier);
        QTest::newRow("redo, ctrl+shift+z") << "m_pRedoAction" << int(Qt::Key_Z)
                                            << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void saveAsAndRedoKeys()
    {
        QFETCH(QString, action);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TopView top;
        auto* target = top.findChild<QAction*>(action);
        QVERIFY(target);
        // Key code and modifiers use separate bits, so joining them with | gives the combination
        // as one number for QKeySequence.
        QVERIFY2(target->shortcuts().contains(QKeySequence(key | modifiers)),
                 qPrintable(QKeySequence::listToString(target->shortcuts())));
        // The platform's own keys stay too.
        const auto standard = target == top.m_pRedoAction ? QKeySequence::Redo : QKeySequence::SaveAs;
        for (const QKeySequence& platformKey : QKeySequence::keyBindings(standard))
            QVERIFY(target->shortcuts().contains(platformKey));

        // QSignalSpy is a QObject and cannot be copied, while QList copies its elements, so the
        // list holds shared pointers. The spies stand in the order of m_actions, which the loop
        // below relies on.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (QAction* each : top.m_actions)
            spies.append(std::make_shared<QSignalSpy>(each, &QAction::triggered));
        top.show();
        top.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&top));
        QTest::keyClick(&top, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The other actions are checked for silence too. If two of them claimed the same keys, Qt
        // would treat the shortcut as ambiguous and trigger neither, so the target's count would
        // be 0.
        for (int i = 0; i < top.m_actions.size(); ++i)
            QCOMPARE(spies.at(i)->size(), top.m_actions.at(i) == target ? 1 : 0);
    }

    void closeShortcutTriggersWhileTheWindowIsActive()
    {
        TopView top;
        QSignalSpy closes(top.m_pCloseAction, &QAction::triggered);
        top.show();
        top.activateWindow();
        // Qt matches a window's shortcuts only while that window is active, so the key may be sent
        // only after this wait.
        QVERIFY(QTest::qWaitForWindowActive(&top));
        QTest::keyClick(&top, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(closes.size(), 1);
    }

    void menus()
    {
        TopView top;
        QMenu* lang = top.m_pLangAction->menu();
        QMenu* help = top.m_pHelpAction->menu();
        QVERIFY(lang && help);
        QStringList langTexts;
        for (QAction* action : lang->actions())
            langTexts << (action->isSeparator() ? "-" : action->text());
        // Languages are listed under their own names, so that a user can find theirs whatever
        // language is set. The list is compared again after the switch to English and must be
        // unchanged.
        QCOMPARE(langTexts, (QStringList{"English", "-", "简体中文", "-", "繁體中文"}));
        QStringList helpTexts;
        for (QAction* action : help->actions())
            helpTexts << (action->isSeparator() ? "-" : action->text());
        QCOMPARE(helpTexts, (QStringList{"帮助", "-", "音效", "-", "软件更新", "-", "固件更新", "-", "关于"}));
        QCOMPARE(top.m_pLangEnglishAction->text(), QString("English"));
        QCOMPARE(top.m_pAboutAction, help->actions().last());
        QVERIFY(top.m_pSoundAction->isCheckable());
        QCOMPARE(top.m_pSoundAction->isChecked(), SoundEffect::isEnable());

        setLanguage(LanguageChanger::English);
        langTexts.clear();
        for (QAction* action : lang->actions())
            langTexts << (action->isSeparator() ? "-" : action->text());
        QCOMPARE(langTexts, (QStringList{"English", "-", "简体中文", "-", "繁體中文"}));
        QCOMPARE(top.m_pHelpItemAction->text(), QString("Help"));
        QCOMPARE(top.m_pSWupdateAction->text(), QString("Software update"));
        QCOMPARE(top.m_pNewAction->text(), QString("New"));
    }

    void soundItemStartsFromTheSetting()
    {
        QuorinTest::SandboxScope sandbox;
        // The item reads the setting when the view is built, so each value needs a view of its
        // own. The braces end the first view before the setting changes.
        SoundEffect::setEnable(false);
        {
            TopView top;
            QVERIFY(!top.m_pSoundAction->isChecked());
        }
        SoundEffect::setEnable(true);
        TopView top;
        QVERIFY(top.m_pSoundAction->isChecked());
    }

    void hoverMenus()
    {
        TopView top;
        // Wider than the test screen; moved left so that the menus open where asked, not pushed back
        // onto the screen.
        top.setGeometry(-600, 0, 1400, 137);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QMenu* help = top.m_pHelpAction->menu();
        QMenu* lang = top.m_pLangAction->menu();

        // hover() raises the signal without moving the pointer, so the test decides by itself when
        // a button counts as hovered.
        top.m_pHelpAction->hover();
        QVERIFY(help->isVisible());
        QCOMPARE(top.m_pHoverMenu, help);
        const QRect helpRect = top.m_pToolBar->actionGeometry(top.m_pHelpAction);
        // The view keeps the button's rectangle in the bar's coordinates. It is what a later move
        // is held against to tell whether the pointer is still on the button.
        QCOMPARE(top.m_hoverActionRect, helpRect);
        // QRect's bottom is the last row inside the button, so the menu starts one row further
        // down, directly below it and level with its left edge.
        QCOMPARE(help->pos(), top.m_pToolBar->mapToGlobal(QPoint(helpRect.left(), helpRect.bottom() + 1)));

        // Still on the Help button, then down into the menu: the menu stays.
        moveOver(help, top.m_pToolBar->mapToGlobal(helpRect.center()));
        QVERIFY(help->isVisible());
        // A menu is a window of its own, so its geometry is already global and needs no mapping,
        // unlike the rectangle of the button.
        moveOver(help, help->geometry().center());
        QVERIFY(help->isVisible());
        // Onto the Undo button: the menu closes.
        QToolButton* undo = buttonOf(top, top.m_pUndoAction);
        QVERIFY(undo);
        moveOver(help, undo->mapToGlobal(undo->rect().center()));
        QVERIFY(!help->isVisible());

        // Onto Language: its menu opens and becomes the hover menu.
        top.m_pLangAction->hover();
        QVERIFY(lang->isVisible());
        QCOMPARE(top.m_pHoverMenu, lang);
        moveOver(lang, undo->mapToGlobal(undo->rect().center()));
        QVERIFY(!lang->isVisible());

        // A click on Language afterwards pops the last hovered menu up again.
        top.m_pLangAction->trigger();
        QVERIFY(lang->isVisible());
        lang->hide();
    }

    // A menu closed with Escape while the pointer still rests on its button stays closed, and the
    // next click reaches what it is aimed at; leaving the button and coming back opens it again.
    void escapeClosesTheHoverMenuForGood_data()
    {
        QTest::addColumn<bool>("help");
        QTest::newRow("language") << false;
        QTest::newRow("help") << true;
    }
    void escapeClosesTheHoverMenuForGood()
    {
        QFETCH(bool, help);
        TopView top;
        top.setGeometry(-600, 0, 1400, 137);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QAction* action = help ? top.m_pHelpAction : top.m_pLangAction;
        QMenu* menu = action->menu();
        QToolButton* button = buttonOf(top, action);
        QToolButton* newButton = buttonOf(top, top.m_pNewAction);
        QVERIFY(button && newButton);
        // hover() does not move the cursor, so it is placed on the button by hand. Code that asks
        // for the cursor's position then finds it resting there, as it would for a user.
        QCursor::setPos(button->mapToGlobal(button->rect().center()));

        action->hover();
        QVERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Escape);
        // As the menu's grab ends, the window system reports the pointer entering the window.
        enterWindowAt(&top, button->mapToGlobal(button->rect().center()));
        QCoreApplication::processEvents();
        QVERIFY(!menu->isVisible());

        QSignalSpy news(top.m_pNewAction, &QAction::triggered);
        // Exactly one trigger shows that the click went to New at once and was not used up by
        // closing a menu that was still open or had come back.
        QTest::mouseClick(newButton, Qt::LeftButton);
        QCOMPARE(news.size(), 1);

        // Away and back onto the button: the menu opens on hover again.
        QCursor::setPos(newButton->mapToGlobal(newButton->rect().center()));
        // Coming to another button ends the state in which Escape holds the menu shut. Only after
        // that may hovering over the first button open it again.
        QTest::mouseMove(newButton);
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
        action->hover();
        QVERIFY(menu->isVisible());
        menu->hide();
    }

    // The first click on a menu button opens its menu, whatever came before. The pointer comes
    // onto the button, whose menu opens on hover, and clicks: the press reaches the open menu.
    void firstClickOpensItsMenu_data()
    {
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("before");
        // Two menus with six histories each make twelve rows. The words in the history choose the
        // branch in the test below, partly by how they begin or end, so keep them in step with it.
        for (const bool help : {false, true}) {
            for (const char* before : {"nothing", "a dialog", "Escape, away and back", "Escape on the button",
                                       "a menu choice", "the other menu, then no move"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 after %2").arg(help ? "help" : "language", before)))
                    << help << QString::fromLatin1(before);
            }
        }
    }
    void firstClickOpensItsMenu()
    {
        QFETCH(bool, help);
        QFETCH(QString, before);
        TopView top;
        top.setGeometry(-600, 0, 1400, 137);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QAction* action = help ? top.m_pHelpAction : top.m_pLangAction;
        QAction* other = help ? top.m_pLangAction : top.m_pHelpAction;
        QMenu* menu = action->menu();
        // As under X11: a press that closes a popup goes no further, to nothing below it.
        for (QAction* withMenu : {action, other})
            withMenu->menu()->setAttribute(Qt::WA_NoMouseReplay);
        const QPoint away = centreOf(top, top.m_pNewAction);
        const QPoint on = centreOf(top, action);
        pointerTo(top, away);

        if (before == QLatin1String("a dialog")) {
            QDialog dialog(&top);
            // exec() blocks until the dialog closes, so the rejection has to be queued beforehand;
            // it then runs inside the dialog's own event loop.
            QTimer::singleShot(0, &dialog, &QDialog::reject);
            dialog.exec();
        } else if (before.startsWith(QLatin1String("Escape"))) {
            pointerTo(top, on);
            QVERIFY(menu->isVisible());
            QTest::keyClick(menu, Qt::Key_Escape);
            QVERIFY(!menu->isVisible());
            if (before == QLatin1String("Escape, away and back"))
                pointerTo(top, away);
        } else if (before == QLatin1String("a menu choice")) {
            pointerTo(top, on);
            QVERIFY(menu->isVisible());
            // actionGeometry is in the menu's coordinates, as mouseClick on the menu expects.
            const QPoint firstItem = menu->actionGeometry(menu->actions().constFirst()).center();
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, firstItem);
            QVERIFY(!menu->isVisible());
            pointerTo(top, away);
        } else if (before.startsWith(QLatin1String("the other menu"))) {
            pointerTo(top, centreOf(top, other));
            QVERIFY(other->menu()->isVisible());
        }
        // In two histories the pointer stays where it is. After the other menu it still rests on
        // the other button, with that menu open; after Escape it is on this button, with no menu
        // open.
        if (!before.endsWith(QLatin1String("no move")) && before != QLatin1String("Escape on the button"))
            pointerTo(top, on);

        // A menu is open (but for the button left after Escape), so the press reaches that menu.
        // After a modal dialog the platform may not report the pointer entering the button.
        if (before != QLatin1String("a dialog"))
            QCOMPARE(QApplication::activePopupWidget() != nullptr, before != QLatin1String("Escape on the button"));
        // Built only now, so that a choice made as part of the history is not counted. The count
        // of 0 at the end shows that the click opened the menu and did not pick an item in it.
        QSignalSpy chosen(menu, &QMenu::triggered);
        // Clicks through the window and not the button, so that Qt hands the press to an open
        // popup first, as it does for a real one. A click sent to the button directly would miss
        // that path.
        QTest::mouseClick(top.windowHandle(), Qt::LeftButton, Qt::NoModifier, on);
        QCoreApplication::processEvents();
        QVERIFY(menu->isVisible());
        QVERIFY(!other->menu()->isVisible());
        const QRect buttonRect = top.m_pToolBar->actionGeometry(action);
        QCOMPARE(menu->pos(), top.m_pToolBar->mapToGlobal(QPoint(buttonRect.left(), buttonRect.bottom() + 1)));
        QCOMPARE(chosen.size(), 0);
        menu->hide();
    }

    // A choice from a menu by the pointer, which leaves the menu's button for the menu and
    // clicks there, leaves the button without its hover frame (tst_topview2x: the same at scale
    // 2). The platform here, as some window systems, reports no crossing into the menu.
    void menuChoiceLeavesNoHoverFrame_data() { QuorinTest::addMenuChoiceTable(); }
    void menuChoiceLeavesNoHoverFrame()
    {
        QFETCH(bool, help);
        QuorinTest::verifyMenuChoiceLeavesNoHoverFrame(QRect(-600, 0, 1400, 137), help);
    }

    void triggerWithoutHoverDoesNothing()
    {
        TopView top;
        // Called on a fresh view, where no menu has been hovered yet. The remembered menu is null
        // then, and the slot has to leave it at that.
        top.onActionTriggered();
        QVERIFY(!top.m_pHoverMenu);
        QVERIFY(!top.m_pHelpAction->menu()->isVisible());
    }

    // --- link buttons ---

    void linkStack()
    {
        TopView top;
        top.resize(1200, 137);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        // Page 1, with the unlink button, is the one for no connection, and page 0, with the link
        // button, the one for a connected robot. The buttons are named for the state they show; a
        // click asks for the opposite.
        QCOMPARE(top.m_pLinkStack->currentIndex(), 1);
        QVERIFY(top.m_pUnlinkButton->isVisible());
        QVERIFY(!top.m_pLinkButton->isVisible());

        QSignalSpy clicks(&top, &TopView::linkButtonClicked);
        QTest::mousePress(top.m_pUnlinkButton, Qt::LeftButton);
        // The signal comes with the release, not the press, so a press alone must not start
        // connecting. Both buttons report through the same signal, which is why the count goes on
        // to 2 below.
        QCOMPARE(clicks.size(), 0);
        QTest::mouseRelease(top.m_pUnlinkButton, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);

        top.setConnected(true);
        QCOMPARE(top.m_pLinkStack->currentIndex(), 0);
        QVERIFY(top.m_pLinkButton->isVisible());
        QTest::mouseClick(top.m_pLinkButton, Qt::LeftButton);
        QCOMPARE(clicks.size(), 2);

        top.setConnected(false);
        QVERIFY(top.m_pUnlinkButton->isVisible());
    }

    // --- robot area and firmware item ---

    void projectTypeShows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("robotType");
        QTest::addColumn<QString>("firmwareText");
        QTest::addColumn<bool>("firmwareVisible");
        // Language 1 is English, 2 simplified and 3 traditional Chinese. Types 8, 73 and 75 have
        // their own title, and the item is hidden for them. Type 13 has no entry among the robot
        // types, so the view shows type 0 for it but keeps the item.
        QTest::newRow("27") << 27 << 2 << 27 << "机器人软件更新" << true;
        QTest::newRow("27 English") << 27 << 1 << 27 << "Robot software Update" << true;
        QTest::newRow("27 traditional") << 27 << 3 << 27 << "機器人軟體更新" << true;
        QTest::newRow("8") << 8 << 2 << 8 << "固件更新" << false;
        QTest::newRow("73 English") << 73 << 1 << 73 << "Firmware Update" << false;
        QTest::newRow("75") << 75 << 2 << 75 << "固件更新" << false;
        QTest::newRow("55") << 55 << 2 << 55 << "机器人软件更新" << true;
        QTest::newRow("no row: 13") << 13 << 2 << 0 << "机器人软件更新" << true;
    }

    void projectTypeShows()
    {
        QFETCH(int, type);
        QFETCH(int, language);
        QFETCH(int, robotType);
        QFETCH(QString, firmwareText);
        QFETCH(bool, firmwareVisible);
        setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        TopView top;
        // init has already set type 27, yet a new view shows the plain title: it takes up the type
        // only when it is set again after the view was built.
        QCOMPARE(top.m_pFWupdateAction->text(), QCoreApplication::translate("TopView", "固件更新"));
        setType(type);
        QCOMPARE(top.m_robotType, robotType);
        QCOMPARE(top.frimwareTitle(), firmwareText);
        QCOMPARE(top.m_pFWupdateAction->text(), firmwareText);
        QCOMPARE(top.m_pFWupdateAction->isVisible(), firmwareVisible);

        auto* name = top.m_pRobotInfo->findChild<QLabel*>("m_robotName");
        QVERIFY(name);
        QCOMPARE(name->text(), mapProjectTypeName(robotType));
        auto* icon = top.m_pRobotInfo->findChild<QWidget*>("m_pIcon");
        // The picture is looked up by the type that was set, the name above by the type the view
        // shows. For 13 these are 13 and 0, so both ways of asking have to lead to what the view
        // displays.
        const QString image = RobotTypeSelect::getRobotInfo(type).image;
        QCOMPARE(icon->property("picture").toString(), image);
    }

    void languageChangeRetranslatesAtOnce()
    {
        TopView top;
        setType(8);
        QCOMPARE(top.m_pRobotSwitch->toolTip(), QString("机器人选择"));
        // No events are processed between the change and the checks, so the texts have to be
        // replaced within the call itself.
        setLanguage(LanguageChanger::English);
        QCOMPARE(top.m_pRobotSwitch->toolTip(), QString("Select robot"));
        QCOMPARE(top.m_pLinkButton->toolTip(), QString("Disconnect"));
        QCOMPARE(top.m_pUnlinkButton->toolTip(), QString("Connect"));
        QCOMPARE(top.m_pDownloadBtn->toolTip(), QString("Download"));
        QCOMPARE(top.m_pRunButton->toolTip(), QString("Run"));
        QCOMPARE(top.m_pSaveAsAction->text(), QString("Save as"));
        QCOMPARE(top.m_pFWupdateAction->text(), QString("Firmware Update"));
        // A new language sets the firmware item's text again, but it must not bring back an item
        // that is hidden for type 8.
        QVERIFY(!top.m_pFWupdateAction->isVisible());
        setLanguage(LanguageChanger::TChinese);
        QCOMPARE(top.m_pLinkButton->toolTip(), QString("斷開連接"));
        QCOMPARE(top.m_pLangAction->text(), QString("語言"));
    }

    // --- pictures ---

    void menuArrowsShowClearOfTheirLabels_data() { QuorinTest::addMenuArrowTable(); }

    // Each menu button shows a solid arrow, no dot, that keeps a clear gap of a unit or more to
    // the label's last letter (tst_topview2x: the same at scale 2).
    void menuArrowsShowClearOfTheirLabels()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        QuorinTest::verifyMenuArrows(QRect(QPoint(-600, 0), size), language);
    }

    void buttonsAndPictures()
    {
        TopView top;
        // The whole sheet is compared, blanks included, so that a lost hover or pressed picture
        // shows up even though only one state can be seen at a time.
        QCOMPARE(DeferredStyleSheet::wholeSheet(top.m_pDownloadBtn),
                 QString("QPushButton#m_pDownloadBtn{border-image: url(:/topview/res/images/topview/download_normal.png);} "
                         "QPushButton#m_pDownloadBtn:hover{border-image: url(:/topview/res/images/topview/download_hover.png);} "
                         "QPushButton#m_pDownloadBtn:pressed{border-image: url(:/topview/res/images/topview/download_pressed.png);}"));
        QCOMPARE(QuorinTest::missingImages(&top), QStringList());
        // Paths that begin with ":/" are looked up in the resources built into the program, so
        // these pictures must be listed there; a file on the disk alone is not enough. The name
        // serves as the failure message.
        for (const char* file : {"item_separator.png", "menu_item_hover.png", "menu_item_pressed.png", "save-disable.png",
                                 "undo-disable.png", "redo-disable.png"})
            QVERIFY2(QFile::exists(QString(":/topview/res/images/topview/") + file), file);
    }
};

// The class declares Q_OBJECT in a .cpp file, so the output of moc has to be included after it,
// below this line.
QUORIN_TEST_MAIN(TestTopView)
#include "tst_topview.moc"
