/*
 * Runs the dialogs as a user meets them, with clicks, keys and modal runs, and checks their button
 * rows, focus, placement, texts and the rules for program names. Many tests make a dialog, attach
 * a signal spy, show it, act on it and then compare the signals and the dialog's state. Probe
 * subclasses open protected members where a test needs the real buttons. Tests that press keys
 * first wait for the window to be active, and tests with a modal run set up a DialogPresser
 * beforehand, because exec() returns only once the dialog has ended. The language is
 * application-wide state, so the test that changes it sets it back.
 */
#include "DialogPresser.h"
#include "FocusStops.h"
#include "LongNameQuestions.h"
#include "OffscreenWindowWarnings.h"
#include "PanelShapeCheck.h"
#include "TestSupport.h"

#include "widgets/AboutDialog.h"
#include "widgets/BaseDialog.h"
#include "widgets/DialogFrame.h"
#include "widgets/DownloadDialog.h"
#include "widgets/InternalDialog.h"
#include "core/LanguageChanger.h"
#include "widgets/MessageDialog.h"
#include "widgets/ProgressDialog.h"
#include "widgets/QuestionFit.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

#include <memory>

namespace {

// Opens the frames' members to the tests.
class ProbeDialog : public BaseDialog
{
public:
    using BaseDialog::BaseDialog;
    using BaseDialog::m_bgLabel;
    using BaseDialog::m_buttons;
    using BaseDialog::m_pButtonsLayout;
    using BaseDialog::m_pButtonsWidget;
    using BaseDialog::m_pCloseButton;
    using BaseDialog::m_pInfoBackground;
};

class ProbeInternalDialog : public InternalDialog
{
public:
    using InternalDialog::InternalDialog;
    using InternalDialog::m_buttons;
    using InternalDialog::m_pCloseButton;
};

// The buttons are named through BaseDialog, from which DownloadDialog inherits them. The name
// field needs no such line: the tests reach m_pNameEdit on a plain DownloadDialog as well.
class ProbeDownloadDialog : public DownloadDialog
{
public:
    using DownloadDialog::DownloadDialog;
    using BaseDialog::m_buttons;
    using BaseDialog::m_pCloseButton;
};

QStringList buttonTexts(const QList<QPushButton*>& buttons)
{
    QStringList texts;
    for (const QPushButton* button : buttons)
        texts << button->text();
    return texts;
}

// Gives the text of the last toast among the parent's descendants, or a null string when there is
// none. An empty expected text in the tables below therefore means that no toast came up.
QString lastToastText(QWidget* parent)
{
    const auto toasts = parent->findChildren<MessageDialog*>();
    return toasts.isEmpty() ? QString() : toasts.last()->text();
}

void closeToasts(QWidget* parent)
{
    for (MessageDialog* toast : parent->findChildren<MessageDialog*>())
        toast->close();
    // Deferred deletions normally wait for the event loop, which is not running here. Sending them
    // by hand clears deletions that are pending after the close, so that nothing is left over when
    // the dialog goes out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The expected toasts are looked up in DownloadDialog's own translation context, so they match
// what the dialog says in the language in use. As functions they translate when called, not when
// the program starts.
QString tooLongText() { return DownloadDialog::tr("文件名长度不能超过20，请重新输入!"); }
QString emptyText() { return DownloadDialog::tr("文件名不能为空，请重新输入!"); }
QString badCharacterText() { return DownloadDialog::tr("文件名不能包含“/”、“\\”、“..”或控制字符，请重新输入!"); }

QStringList labelTexts(const QWidget* widget)
{
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QuorinTest::dropOffscreenWindowWarnings(); }

    // --- dialog frames ---

    void buttonRowIsReplacedWhole()
    {
        // The signal carries the position of the button in the current row, counted from 0:
        // clicking "b" reports 1.
        ProbeDialog dialog(QStringLiteral("title"), {QStringLiteral("a"), QStringLiteral("b")});
        QSignalSpy clicks(&dialog, &BaseDialog::buttonClicked);
        QCOMPARE(buttonTexts(dialog.m_buttons), QStringList({"a", "b"}));
        dialog.m_buttons.at(1)->click();
        QCOMPARE(clicks.takeFirst().at(0).toInt(), 1);

        // A QPointer turns null when its object is destroyed, which lets the test see when the
        // replaced button is really gone.
        QPointer<QPushButton> old = dialog.m_buttons.at(0);
        dialog.setButtons({QStringLiteral("c")});
        QCOMPARE(buttonTexts(dialog.m_buttons), QStringList({"c"}));
        QCOMPARE(dialog.m_pButtonsLayout->count(), 1);
        // The new row and its layout are in place at once, but the old button is deleted later.
        // Its deletion has to be sent here before the pointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        dialog.m_buttons.at(0)->click();
        QCOMPARE(clicks.takeFirst().at(0).toInt(), 0);

        // An empty list clears the buttons and the layout but leaves the widget that holds the row
        // unhidden.
        dialog.setButtons({});
        QVERIFY(dialog.m_buttons.isEmpty());
        QCOMPARE(dialog.m_pButtonsLayout->count(), 0);
        QVERIFY(!dialog.m_pButtonsWidget->isHidden());
    }

    void buttonRowCanBeReplacedFromItsOwnClick()
    {
        ProbeDialog dialog(QStringLiteral("title"), {QStringLiteral("go")});
        // The row is replaced while the clicked button is still emitting its signal. Destroying
        // that button at once would pull the object away under its own click, so its deletion must
        // wait until the click has returned.
        connect(&dialog, &BaseDialog::buttonClicked, &dialog,
                [&dialog] { dialog.setButtons({QStringLiteral("x"), QStringLiteral("y")}); });
        dialog.m_buttons.at(0)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(buttonTexts(dialog.m_buttons), QStringList({"x", "y"}));
    }

    void clickFromOutsideTheRowReportsMinusOne()
    {
        ProbeDialog dialog(QStringLiteral("title"), {QStringLiteral("a")});
        QSignalSpy clicks(&dialog, &BaseDialog::buttonClicked);
        // Called directly, the slot has no button behind it. It still emits, with -1 as the
        // position, so receivers must be ready for a number outside the row.
        dialog.onButtonClicked();
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), -1);
    }

    void rowButtonsHaveTheFrameStyle()
    {
        ProbeInternalDialog dialog(QStringLiteral("title"), {QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(buttonTexts(dialog.m_buttons), QStringList({"a", "b"}));
        QPushButton* button = dialog.m_buttons.at(0);
        QCOMPARE(button->maximumSize(), QSize(100, 40));
        // TabFocus lets the Tab key reach the button while a mouse click leaves the focus where it
        // was.
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        QVERIFY(button->styleSheet().contains(QLatin1String("button_normal.png")));
        QSignalSpy clicks(&dialog, &InternalDialog::buttonClicked);
        // The spy is attached before the row is replaced, yet it hears the new button: the signal
        // belongs to the dialog, not to a button.
        dialog.setButtons({QStringLiteral("only")});
        dialog.m_buttons.at(0)->click();
        QCOMPARE(clicks.takeFirst().at(0).toInt(), 0);
    }

    // The close button ends a modal run as rejected and reports no button.
    void closeButtonRejectsWithoutButtonClicked_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::newRow("BaseDialog") << false;
        QTest::newRow("InternalDialog") << true;
    }
    void closeButtonRejectsWithoutButtonClicked()
    {
        QFETCH(bool, internal);
        // Both frames are held as a QDialog, which owns the close button. The plain pointer beside
        // it is valid only while the dialog lives.
        std::unique_ptr<QDialog> dialog;
        QPushButton* closeButton = nullptr;
        if (internal) {
            auto* frame = new ProbeInternalDialog(QStringLiteral("title"), {QStringLiteral("ok")});
            frame->setSize(500, 360);
            closeButton = frame->m_pCloseButton;
            dialog.reset(frame);
        } else {
            auto* frame = new ProbeDialog(QStringLiteral("title"), {QStringLiteral("ok")});
            closeButton = frame->m_pCloseButton;
            dialog.reset(frame);
        }
        QCOMPARE(closeButton->toolTip(), QStringLiteral("关闭"));
        // QDialog itself has no buttonClicked signal, so the spy finds it by name at run time. The
        // pointer-to-member form used elsewhere would need the concrete type.
        QSignalSpy clicks(dialog.get(), SIGNAL(buttonClicked(int)));
        // Made before exec(), because the lines after exec() are reached only when the run is
        // over. The click has to come from inside that run.
        DialogPresser presser([closeButton](QWidget*) {
            QTest::mouseClick(closeButton, Qt::LeftButton);
            return true;
        });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QCOMPARE(presser.handled(), 1);
        QCOMPARE(clicks.size(), 0);
    }

    // Made first, the frame's close button would be what Return presses and where the focus
    // lands. In a frame without a main button Return does nothing at all.
    void returnKeyDoesNotClose_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("BaseDialog") << "base";
        QTest::newRow("InternalDialog") << "internal";
        QTest::newRow("AboutDialog") << "about";
        QTest::newRow("ProgressDialog") << "progress";
    }
    void returnKeyDoesNotClose()
    {
        QFETCH(QString, kind);
        // DialogFrame is the common type that serves all four kinds; its buttonClicked signal is
        // what the spy below listens to.
        std::unique_ptr<DialogFrame> dialog;
        if (kind == QLatin1String("base"))
            dialog = std::make_unique<ProbeDialog>(QStringLiteral("title"), QStringList{"a", "b"});
        else if (kind == QLatin1String("internal"))
            dialog = std::make_unique<ProbeInternalDialog>(QStringLiteral("title"), QStringList{"a", "b"});
        else if (kind == QLatin1String("about"))
            dialog = std::make_unique<AboutDialog>();
        else
            dialog = std::make_unique<ProgressDialog>(QStringLiteral("title"));
        QSignalSpy clicks(dialog.get(), &DialogFrame::buttonClicked);
        dialog->show();
        // Key events and focus depend on the active window. Without the wait, the focus checks
        // could pass merely because the window had not become active yet.
        QApplication::setActiveWindow(dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // QDialog can promote an auto-default button to default when it is shown, so this is
            // checked after show() and not right after construction.
            QVERIFY(!button->isDefault());
            QVERIFY(!button->hasFocus());
        }
        // The key goes to the widget that has the focus, as it would from a keyboard. When no
        // widget has it, the dialog itself gets the key.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get(), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(clicks.size(), 0);
    }

    // The program-name dialog opens ready for typing: the proposed name selected in the field,
    // which has the focus; typed over, Return downloads under the new name.
    void downloadDialogTypedOverAndReturn()
    {
        ProbeDownloadDialog dialog;
        QSignalSpy downloads(&dialog, &DownloadDialog::downloadFile);
        // The text is put in before show(), so the selection checked below covers it once the
        // dialog is up.
        dialog.m_pNameEdit->setText(QStringLiteral("scratch_1"));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.m_pNameEdit);
        QCOMPARE(dialog.m_pNameEdit->selectedText(), QStringLiteral("scratch_1"));
        QVERIFY(!dialog.m_pCloseButton->isDefault());

        // Typing replaces the selection. If the proposal were not selected, the name sent would
        // hold "scratch_1" as well as "walk".
        QTest::keyClicks(dialog.m_pNameEdit, QStringLiteral("walk"));
        QTest::keyClick(dialog.m_pNameEdit, Qt::Key_Return);
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads.at(0).at(0).toString(), QStringLiteral("walk"));
        QVERIFY(!dialog.isVisible());
    }

    // Tab goes round the name field and the two buttons, and each shows that it has the focus;
    // the window itself is no stop. Return presses the button that has the focus.
    void downloadDialogTabReachesTheButtons_data()
    {
        // The number is the position in m_buttons, where 0 downloads and 1 cancels.
        QTest::addColumn<int>("pressed");
        QTest::newRow("download") << 0;
        QTest::newRow("cancel") << 1;
    }
    void downloadDialogTabReachesTheButtons()
    {
        QFETCH(int, pressed);
        ProbeDownloadDialog dialog;
        QSignalSpy downloads(&dialog, &DownloadDialog::downloadFile);
        dialog.m_pNameEdit->setText(QStringLiteral("walk"));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        const QList<QuorinTest::FocusStop> stops = QuorinTest::tabStops(&dialog);
        // The expected round begins with the two buttons and ends at the name field. A further
        // stop, such as the close button or the window, would make the lists differ.
        QCOMPARE(QuorinTest::widgetsOf(stops),
                 (QList<QWidget*>{dialog.m_buttons.at(0), dialog.m_buttons.at(1), dialog.m_pNameEdit}));
        for (const QuorinTest::FocusStop& stop : stops)
            QVERIFY2(stop.shows(), stop.widget->metaObject()->className());

        QPushButton* button = dialog.m_buttons.at(pressed);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        // Either button closes the dialog, so the signal count is what separates them: one
        // download for button 0, none for button 1.
        QCOMPARE(downloads.size(), pressed == 0 ? 1 : 0);
    }

    void frameSitsInTheMiddleOfTheScreen()
    {
        ProbeDialog dialog(QStringLiteral("title"), {QStringLiteral("ok")});
        dialog.setSize(400, 300);
        dialog.show();
        // Works the layout out now, so that the positions read below are final and not those from
        // before the resize.
        dialog.m_pInfoBackground->layout()->activate();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The window itself fills an area as large as the available screen. The size passed to
        // setSize() applies to the visible frame, which is centred inside that window.
        QCOMPARE(dialog.geometry(), QRect(QPoint(0, 0), screen.size()));
        const QRect frame(dialog.m_bgLabel->mapTo(&dialog, QPoint(0, 0)), dialog.m_bgLabel->size());
        QVERIFY2(qAbs(frame.center().x() - screen.width() / 2) <= 2 && qAbs(frame.center().y() - screen.height() / 2) <= 2,
                 qPrintable(QStringLiteral("frame at %1,%2").arg(frame.center().x()).arg(frame.center().y())));
        // The background label may be up to 40 smaller than the size asked for in each direction:
        // 360 to 400 wide for 400, and 260 to 300 high for 300.
        QVERIFY2(frame.width() >= 360 && frame.width() <= 400 && frame.height() >= 260 && frame.height() <= 300,
                 qPrintable(QStringLiteral("frame %1x%2").arg(frame.width()).arg(frame.height())));
        dialog.close();
    }

    // Without a compositing desktop the translucent window around the frame would show black:
    // the window is cut to the frame. With one, the window stays whole.
    void withoutCompositingOnlyTheFrameShows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("composited");
        // Each of the four kinds runs twice, once per desktop state, which makes eight rows.
        for (const char* kind : {"about", "base frame", "internal frame", "program name"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, not composited").arg(kind))) << kind << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, composited").arg(kind))) << kind << true;
        }
    }
    void withoutCompositingOnlyTheFrameShows()
    {
        QFETCH(QString, kind);
        QFETCH(bool, composited);
        // Set before the dialog is made, so the dialog meets the wanted desktop state both when it
        // is built and when it is shown.
        const QuorinTest::CompositingScope desktop(composited);
        std::unique_ptr<QDialog> dialog;
        if (kind == "about") {
            dialog = std::make_unique<AboutDialog>(nullptr);
        } else if (kind == "base frame") {
            auto* frame = new ProbeDialog(QStringLiteral("title"), {QStringLiteral("ok")});
            frame->setSize(400, 300);
            dialog.reset(frame);
        } else if (kind == "internal frame") {
            auto* frame = new ProbeInternalDialog(QStringLiteral("title"), {QStringLiteral("ok")});
            frame->setSize(500, 360);
            dialog.reset(frame);
        } else {
            dialog = std::make_unique<DownloadDialog>(nullptr);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The label is found by its object name, which works for all four kinds without knowing
        // their class. Its parent is the panel that the window must be cut to.
        auto* background = dialog->findChild<QLabel*>(QStringLiteral("m_bgLabel"));
        QVERIFY(background);
        // An empty mask means that the window has not been cut at all.
        if (composited)
            QVERIFY(dialog->mask().isEmpty());
        else
            QVERIFY2(QuorinTest::cutToPanelProblem(dialog.get(), background->parentWidget()).isEmpty(),
                     qPrintable(QuorinTest::cutToPanelProblem(dialog.get(), background->parentWidget())));
    }

    void stretchesCentreTheFrame_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<QList<int>>("stretches");
        // Each side gets half of what is left over: (1440 - 400) / 2 = 520. An odd rest is rounded
        // down, so 877 - 300 = 577 gives 288. A frame larger than the screen gets 0 on both sides,
        // never a negative stretch.
        QTest::newRow("1440 wide, 400") << 1440 << 400 << QList<int>{520, 400, 520};
        QTest::newRow("877 high, 300") << 877 << 300 << QList<int>{288, 300, 288};
        QTest::newRow("larger than the screen") << 800 << 1000 << QList<int>{0, 1000, 0};
    }
    void stretchesCentreTheFrame()
    {
        QFETCH(int, available);
        QFETCH(int, wanted);
        QFETCH(QList<int>, stretches);
        const auto result = DialogFrame::centredStretches(available, wanted);
        QCOMPARE((QList<int>{result[0], result[1], result[2]}), stretches);
    }

    void internalDialogIsPlacedInTheMiddle()
    {
        QCOMPARE(ScreenFit::centred(QRect(0, 0, 1440, 877), QSize(500, 360)), QRect(470, 258, 500, 360));
        InternalDialog dialog(QStringLiteral("title"), {});
        // Until setSize() is called the dialog is 100 by 100 at the origin. Unlike the BaseDialog
        // frame, the window then takes the wanted size itself and is placed in the middle.
        QCOMPARE(dialog.geometry(), QRect(0, 0, 100, 100));
        dialog.setSize(500, 360);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(dialog.geometry(), ScreenFit::centred(screen, QSize(500, 360)));
    }

    // A panel on the top or left edge: the available area starts past it, and a dialog is cut to
    // the area and centred in it, never under the panel.
    void centredInTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("wished");
        QTest::addColumn<QRect>("placed");
        // The offset of the area is added after centring: y = 40 + (837 - 360) / 2 = 278, with the
        // half pixel dropped. In the next row x = 60 + (1380 - 1150) / 2 = 175.
        QTest::newRow("top panel") << QRect(0, 40, 1440, 837) << QSize(500, 360) << QRect(470, 278, 500, 360);
        QTest::newRow("left panel") << QRect(60, 0, 1380, 877) << QSize(1150, 700) << QRect(175, 88, 1150, 700);
        QTest::newRow("top panel, too large") << QRect(0, 60, 960, 480) << QSize(1150, 700) << QRect(0, 60, 960, 480);
        // Width and height are limited separately. The width is cut from 1150 to 880 and starts at
        // the panel's edge, while the height of 400 fits and is centred at (540 - 400) / 2 = 70.
        QTest::newRow("left panel, too wide") << QRect(80, 0, 880, 540) << QSize(1150, 400) << QRect(80, 70, 880, 400);
    }
    void centredInTheAvailableArea()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, wished);
        QFETCH(QRect, placed);
        QCOMPARE(ScreenFit::centred(area, wished), placed);
    }

    // How wide a question of a name wider than any line is made, on screens of other widths: as
    // wide as the box may grow, a frame's room left on either side; wider than the width at which
    // it starts to wrap its text.
    void questionWidthFollowsTheScreen_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("width");
        // Up to 1024 the width is the screen less 20, so 800 gives 780. At 1366 and 1440 it is the
        // screen less 500, giving 866 and 940, and at 1920 it stands at 980.
        QTest::newRow("800") << 800 << 780;
        QTest::newRow("800 at scale 2") << 400 << 380;
        QTest::newRow("1024") << 1024 << 1004;
        QTest::newRow("1366") << 1366 << 866;
        QTest::newRow("1440") << 1440 << 940;
        QTest::newRow("1920") << 1920 << 980;
        QTest::newRow("1920 at scale 2") << 960 << 940;
        // Taking 20 from 30 would leave 10, which is less than half the screen. The result is 16
        // instead, one more than the half.
        QTest::newRow("a tiny screen") << 30 << 16;
    }
    void questionWidthFollowsTheScreen()
    {
        QFETCH(int, available);
        QFETCH(int, width);
        QCOMPARE(ScreenFit::questionWidth(available), width);
        // The smaller of half the screen and 500 is the width at which the box starts to wrap. For
        // 1920 that is 500, well below 980; for the tiny screen it is 15, just below 16.
        QVERIFY(width > qMin(available / 2, 500));
        QVERIFY(width <= available);
    }

    // A question whose text has a word wider than the box may grow takes the width it may, its
    // lines cut between two characters of the word; one without such a word is left as it is.
    void questionTextFitsTheScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        // The piece has 45 characters and no blank, so the name is a single word of 270 characters
        // that ordinary wrapping at blanks cannot break.
        QTest::newRow("a long name") << QStringLiteral("Robotics_Club_Spring_Competition_Final_Round_").repeated(6) << true;
        QTest::newRow("a short name") << QStringLiteral("lesson.sb2") << false;
        QTest::newRow("a long name of Thai and emoji")
            << QStringLiteral("ไทย") + QStringLiteral("😀👨‍👩‍👧").repeated(40) << true;
    }
    void questionTextFitsTheScreen()
    {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QString text = QStringLiteral("文件 %1 已经存在。").arg(name);
        const QString details = QStringLiteral("要替换它吗？ ") + name;
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        // With plain text, characters in a file name are not taken for markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setInformativeText(details);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Both texts and the buttons are set first, since fit() works on what the box holds at
        // that moment.
        QuestionFit::fit(box);
        QCOMPARE(box.text() != text, cut);
        // Only line separators may be added. With them taken out, both texts must equal the
        // originals, which shows that no character of the name was lost or changed.
        QCOMPARE(QString(box.text()).remove(QChar(QChar::LineSeparator)), text);
        QCOMPARE(QString(box.informativeText()).remove(QChar(QChar::LineSeparator)), details);
        box.show();
        const QString problem = QuorinTest::wholeQuestionProblem(box, area);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // A cut question takes exactly the permitted width. An ordinary one must stay narrower, so
        // short names do not get a needlessly wide box.
        if (cut)
            QCOMPARE(box.width(), ScreenFit::questionWidth(area.width()));
        else
            QVERIFY(box.width() < ScreenFit::questionWidth(area.width()));
    }

    void aboutBoxShowsNameAndVersion_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("version");
        QTest::newRow("Chinese") << int(LanguageChanger::SChinese) << QStringLiteral("关于") << QStringLiteral("版本:1.0.1.3");
        QTest::newRow("English") << int(LanguageChanger::English) << QStringLiteral("About") << QStringLiteral("Version:1.0.1.3");
    }
    void aboutBoxShowsNameAndVersion()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, version);
        QuorinTest::SandboxScope sandbox;
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        AboutDialog about;
        const QStringList texts = labelTexts(&about);
        // The labels have been read by now, so the language can go back before the first check. A
        // failing check returns from the function at once and would otherwise leave English set
        // for the tests that follow.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        QVERIFY2(texts.contains(title), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(QStringLiteral("Quorin Scratch")), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(version), qPrintable(texts.join('|')));
        const auto* icon = about.findChild<QWidget*>(QStringLiteral("AboutDialog-Icon"));
        QVERIFY(icon && icon->styleSheet().contains(QLatin1String(":/images/res/images/scratch-icon.png")));
        // The button row is hidden: the box is closed with its close button.
        for (const QPushButton* button : about.findChildren<QPushButton*>()) {
            // The dialog is never shown here, so isVisible() would be false for each button.
            // isVisibleTo() tells whether a button would appear if the dialog did. Buttons without
            // text are passed over.
            if (!button->text().isEmpty())
                QVERIFY(!button->isVisibleTo(&about));
        }
    }

    // --- program-name dialog ---

    void nameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("problem");
        // The problems are stored as int, a type that the test table can hold and print without
        // the enum being registered.
        const auto none = int(DownloadDialog::NameProblem::None);
        const auto bad = int(DownloadDialog::NameProblem::BadCharacter);
        QTest::newRow("empty") << QString() << int(DownloadDialog::NameProblem::Empty);
        // The limit is inclusive: 20 characters pass and 21 do not. Chinese characters count one
        // each, not by their bytes, so 20 of them pass too.
        QTest::newRow("20 characters") << QString(20, 'a') << none;
        QTest::newRow("21 characters") << QString(21, 'a') << int(DownloadDialog::NameProblem::TooLong);
        QTest::newRow("20 Chinese characters") << QString(20, QChar(0x540D)) << none;
        QTest::newRow("dot and blank") << QStringLiteral("my prog.v2") << none;
        QTest::newRow("slash") << QStringLiteral("a/b") << bad;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << bad;
        QTest::newRow("dot dot") << QStringLiteral("..") << bad;
        QTest::newRow("dot dot inside") << QStringLiteral("a..b") << bad;
        QTest::newRow("tab") << QStringLiteral("a\tb") << bad;
        // This string holds one character, the nul, so it counts as a bad character and not as an
        // empty name. Delete, 0x7F, is a control character too, although it lies above the blank.
        QTest::newRow("nul") << QString(QChar(0)) << bad;
        QTest::newRow("delete") << QString(QChar(0x7f)) << bad;
    }
    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(int, problem);
        QCOMPARE(int(DownloadDialog::checkName(name)), problem);
    }

    void downloadButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("toast");
        // There is no row for a name that is too long, because the field turns such input away
        // while it is being entered. lengthRuleWhileTyping() covers that.
        QTest::newRow("empty") << QString() << false << emptyText();
        QTest::newRow("20 characters") << QString(20, 'p') << true << QString();
        QTest::newRow("one character") << QStringLiteral("x") << true << QString();
        QTest::newRow("slash") << QStringLiteral("../../x") << false << badCharacterText();
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false << badCharacterText();
        QTest::newRow("dot dot") << QStringLiteral("..") << false << badCharacterText();
        QTest::newRow("control character") << QStringLiteral("a\x01") << false << badCharacterText();
    }
    void downloadButton()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, toast);
        DownloadDialog dialog;
        QSignalSpy downloads(&dialog, &DownloadDialog::downloadFile);
        dialog.m_pNameEdit->setText(name);
        dialog.show();
        // The slot is called with the position of the download button, so the outcome depends on
        // the name alone.
        dialog.onButtonClicked(0);
        QCOMPARE(downloads.size(), accepted ? 1 : 0);
        if (accepted)
            QCOMPARE(downloads.at(0).at(0).toString(), name);
        // A refused name leaves the dialog open with the entry untouched, so the user can correct
        // it. An accepted one closes the dialog.
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(lastToastText(&dialog), toast);
        QCOMPARE(dialog.m_pNameEdit->text(), name);
        closeToasts(&dialog);
    }

    // The length rule runs on every change of the entry; the caller's proposal is cut instead
    // (longProposalIsCutSelectedAndTakenWithReturn).
    void lengthRuleWhileTyping_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("warned");
        // An entry that would grow past the limit is refused whole and the former text comes back;
        // it is not shortened. "abc" with 30 pasted characters stays "abc", not "abc" and 17 more.
        QTest::newRow("25 characters into the empty entry") << QString() << QString(25, 'n') << QString() << true;
        QTest::newRow("21st character typed") << QString(20, 't') << QStringLiteral("u") << QString(20, 't') << true;
        QTest::newRow("30 characters pasted") << QStringLiteral("abc") << QString(30, 'p') << QStringLiteral("abc") << true;
        QTest::newRow("20th character typed") << QString(19, 't') << QStringLiteral("u") << QString(19, 't') + 'u' << false;
    }
    void lengthRuleWhileTyping()
    {
        QFETCH(QString, before);
        QFETCH(QString, added);
        QFETCH(QString, after);
        QFETCH(bool, warned);
        DownloadDialog dialog;
        dialog.m_pNameEdit->setText(before);
        // The starting text must not raise a toast itself, or the check after the insertion could
        // not tell which change had caused it.
        QCOMPARE(lastToastText(&dialog), QString());
        dialog.m_pNameEdit->end(false);
        dialog.m_pNameEdit->insert(added);
        QCOMPARE(dialog.m_pNameEdit->text(), after);
        QCOMPARE(lastToastText(&dialog), warned ? tooLongText() : QString());
        closeToasts(&dialog);
    }

    // A name longer than the limit is cut to it between two characters as the user sees them.
    void nameCutToTheLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cut");
        const QString a19(19, 'a');
        // This character takes two UTF-16 units, a surrogate pair, and the limit of 20 is counted
        // in those units.
        const QString grin = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("20 characters") << QString(20, 'a') << QString(20, 'a');
        QTest::newRow("30 letters")
            << QStringLiteral("my_robot_program_for_the_class") << QStringLiteral("my_robot_program_for");
        QTest::newRow("25 Chinese characters") << QString(25, QChar(0x540D)) << QString(20, QChar(0x540D));
        // 19 letters and the pair make 21 units. Cutting at 20 would leave half a pair, so the
        // whole character goes and 19 remain. With 18 letters the pair ends exactly at 20 and
        // stays.
        QTest::newRow("surrogate pair across the limit") << a19 + grin + 'b' << a19;
        QTest::newRow("surrogate pair up to the limit") << QString(18, 'a') + grin + 'b' << QString(18, 'a') + grin;
        // The letter is the 20th unit and its accent the 21st. They are one character to the user,
        // so both go, rather than leaving a letter without its accent.
        QTest::newRow("combining mark across the limit") << a19 + QStringLiteral("e\u0301") << a19;
        QTest::newRow("marks up to the limit")
            << QString(17, 'a') + QStringLiteral("e\u0301\u0323x") << QString(17, 'a') + QStringLiteral("e\u0301\u0323");
        QTest::newRow("Devanagari before a surrogate pair")
            << QString(19, QChar(0x0915)) + grin + 'b' << QString(19, QChar(0x0915));
        // The three jamo form one syllable that reaches from unit 20 to 22, so all of it is
        // dropped.
        QTest::newRow("Hangul syllable of jamo across the limit")
            << a19 + QStringLiteral("\u1100\u1161\u11A8") << a19;
        // The letter and its 25 marks are a single character of 26 units. There is no place to cut
        // within the first 20, so nothing is left and callers must be ready for an empty result.
        QTest::newRow("one letter with more marks than the limit") << 'a' + QString(25, QChar(0x0301)) << QString();
    }
    void nameCutToTheLimit()
    {
        QFETCH(QString, name);
        QFETCH(QString, cut);
        QCOMPARE(DownloadDialog::cutToLimit(name), cut);
        // The cut name has to pass the dialog's own check, apart from the case where the cut left
        // nothing.
        QCOMPARE(int(DownloadDialog::checkName(cut)),
                 int(cut.isEmpty() ? DownloadDialog::NameProblem::Empty : DownloadDialog::NameProblem::None));
    }

    // The caller's proposal, longer than the limit, is offered cut to it: no warning, the cut
    // name selected in the field, and Return downloads under it.
    void longProposalIsCutSelectedAndTakenWithReturn()
    {
        ProbeDownloadDialog dialog;
        QSignalSpy downloads(&dialog, &DownloadDialog::downloadFile);
        // proposeName() shortens the text before it reaches the field. Entered as typed text,
        // these 30 characters would be refused by the length rule and raise a toast.
        dialog.proposeName(QStringLiteral("my_robot_program_for_the_class"));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(lastToastText(&dialog), QString());
        QCOMPARE(QApplication::focusWidget(), dialog.m_pNameEdit);
        QCOMPARE(dialog.m_pNameEdit->text(), QStringLiteral("my_robot_program_for"));
        QCOMPARE(dialog.m_pNameEdit->selectedText(), QStringLiteral("my_robot_program_for"));

        QTest::keyClick(dialog.m_pNameEdit, Qt::Key_Return);
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads.at(0).at(0).toString(), QStringLiteral("my_robot_program_for"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(lastToastText(&dialog), QString());
    }

    void cancelAndCloseEmitNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("cancel") << 1;
        QTest::newRow("unknown sender") << -1;
        // -2 is this test's own mark for the close button, not a position in the row. That row
        // makes a real mouse click, while the other two call the slot directly.
        QTest::newRow("close button") << -2;
    }
    void cancelAndCloseEmitNothing()
    {
        QFETCH(int, index);
        ProbeDownloadDialog dialog;
        QSignalSpy downloads(&dialog, &DownloadDialog::downloadFile);
        dialog.m_pNameEdit->setText(QStringLiteral("prog"));
        dialog.show();
        if (index == -2)
            QTest::mouseClick(dialog.m_pCloseButton, Qt::LeftButton);
        else
            dialog.onButtonClicked(index);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(downloads.size(), 0);
    }

    void modalRunEmitsTheNameOnDownload()
    {
        DownloadDialog dialog;
        QSignalSpy downloads(&dialog, &DownloadDialog::downloadFile);
        dialog.m_pNameEdit->setText(QStringLiteral("robot_1"));
        // Given a text, the presser picks the button that carries it. It must exist before exec(),
        // which would otherwise wait for a click that never comes.
        DialogPresser presser(QStringLiteral("下载"));
        dialog.exec();
        QCOMPARE(presser.handled(), 1);
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads.at(0).at(0).toString(), QStringLiteral("robot_1"));
    }

    // The longest allowed name shows whole, its text clear of the field's rounded border.
    void longestNameShowsWhole()
    {
        DownloadDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* field = dialog.m_pNameEdit;
        // The widest case for the field: as many full-width characters as the limit allows.
        field->setText(QString(DownloadDialog::MaxNameLength, QChar(0x6C49)));
        field->setFocus();
        field->end(false);
        QCoreApplication::processEvents();
        // With the caret at the end, the first character is still at the start: nothing scrolled.
        const int height = field->height() / 2;
        // The point lies just inside the left padding. Had the field scrolled to keep the caret in
        // view, a later character would be there and the position would not be 0.
        QCOMPARE(field->cursorPositionAt(QPoint(DownloadDialog::FieldPadding + 3, height)), 0);
        field->home(false);
        // With the caret at the start, its rectangle shows where the text begins. The check asks
        // for at least 8 pixels from the left edge, and the last one asks the same on the right
        // with the caret at the end.
        const QRect first = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(first.center().x() >= 8, qPrintable(QString::number(first.center().x())));
        field->end(false);
        QVERIFY(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() <= field->width() - 8);
    }

    // --- transfer dialog ---

    // The title and its rule stand on the middle line of what the dialog holds, with the close
    // button shown or hidden.
    void titleIsCentred_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::newRow("transfer dialog, no close button") << true;
        QTest::newRow("name dialog, close button") << false;
    }
    void titleIsCentred()
    {
        QFETCH(bool, transfer);
        std::unique_ptr<BaseDialog> dialog;
        if (transfer)
            dialog = std::make_unique<ProgressDialog>(QStringLiteral("固件更新"));
        else
            dialog = std::make_unique<DownloadDialog>(nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The widgets compared may have different parents, so their centres are brought into the
        // dialog's coordinates first.
        const auto middle = [&](const QWidget* widget) {
            return widget->mapTo(dialog.get(), widget->rect().center()).x();
        };
        const QWidget* content = dialog->findChild<QWidget*>(QStringLiteral("ContentWidget"));
        const QWidget* rule = dialog->findChild<QWidget*>(QStringLiteral("BaseDialog-line"));
        QLabel* title = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // The title label is recognised by its bold style. If several labels matched, the last
            // one found would be used, so another bold label in these dialogs could mislead this
            // test.
            if (label->styleSheet().contains(QLatin1String("font:bold")))
                title = label;
        }
        QVERIFY(content && rule && title);
        // One pixel of difference is allowed, since a widget of even width has no exact middle
        // pixel.
        QVERIFY(qAbs(middle(title) - middle(content)) <= 1);
        QVERIFY(qAbs(middle(rule) - middle(content)) <= 1);
        dialog->close();
    }

    void progressShowsPercentages_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<QString>("text");
        // The bar shows value * 100 / maximum, here 5000 / 200 = 25. The casts are needed because
        // the type of a value must match its column exactly, and a plain int would not.
        QTest::newRow("50 of 200") << qint64(50) << qint64(200) << QStringLiteral("25%");
        QTest::newRow("0 of 4") << qint64(0) << qint64(4) << QStringLiteral("0%");
        QTest::newRow("3 of 4") << qint64(3) << qint64(4) << QStringLiteral("75%");
        QTest::newRow("1 of 1") << qint64(1) << qint64(1) << QStringLiteral("100%");
    }
    void progressShowsPercentages()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, maximum);
        QFETCH(QString, text);
        ProgressDialog dialog(QStringLiteral("音频更新"));
        dialog.setProgressValue(value, maximum);
        auto* bar = dialog.findChild<QProgressBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->text(), text);
        QCOMPARE(bar->minimum(), 0);
    }

    void progressDialogIsClosedOnlyByItsOwner()
    {
        ProgressDialog dialog(QStringLiteral("固件更新"));
        const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
        auto* bar = dialog.findChild<QProgressBar*>();
        // The bar is a sixth of the available screen width, for example 240 on a screen 1440 wide,
        // and has a fixed height of 30.
        QCOMPARE(bar->size(), QSize(screenWidth / 6, 30));
        QStringList texts = labelTexts(&dialog);
        QVERIFY(texts.contains(QStringLiteral("固件更新")));
        QVERIFY(texts.contains(QStringLiteral("更新进度...")));
        dialog.setContent(QStringLiteral("正在更新"));
        QVERIFY(labelTexts(&dialog).contains(QStringLiteral("正在更新")));

        dialog.show();
        // With no button on show, the user has nothing to click that would end a running transfer.
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            QVERIFY(!button->isVisible());
        // Escape rejects an ordinary QDialog. Here it must have no effect, while the owner's call
        // to close() still takes the dialog down.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }
};

QUORIN_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
