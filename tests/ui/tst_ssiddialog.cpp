/*
 * Drives the SSID and password dialog as a user would, by clicks, keys and mouse presses, and
 * checks what it accepts, warns about and rejects. The tests build their own dialogs, so no dialog
 * state passes from one test to the next; what they do share is the CommonHelper singleton, whose
 * count of pending waits shows whether a delayed Return step is still outstanding. Slots ending in
 * _data fill the table for the slot of the same name, which runs once per row. A toast recorder
 * and signal spies are attached before the input, because a spy sees only what is emitted after it
 * is built.
 */
#include "FocusStops.h"
#include "OffscreenWindowWarnings.h"
#include "PanelShapeCheck.h"
#include "TestSupport.h"
#include "ToastRecorder.h"

#include "core/CommonHelper.h"
#include "ui/SsidDialog.h"
#include "widgets/MessageDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Finds a child by its object name, not by its label, so the lookup works in any language. The
// names given here have to stay equal to the object names the dialog sets; findChild returns null
// otherwise.
QPushButton* button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The expected warnings are looked up in SsidDialog's translation context when called, so they
// follow the translator installed at that moment. The source text has to match the dialog's to the
// character, or the comparison with the toast fails.
QString nameEmpty() { return SsidDialog::tr("SSID不能为空，请重新输入!"); }
QString nameTooLong() { return SsidDialog::tr("SSID长度不能超过50，请重新输入!"); }
QString passwordEmpty() { return SsidDialog::tr("密码不能为空，请重新输入!"); }
QString passwordTooLong() { return SsidDialog::tr("密码长度不能超过50，请重新输入!"); }

} // namespace

class TestSsidDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QuorinTest::dropOffscreenWindowWarnings(); }

    void entriesAreChecked_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("warning");
        // Fifty is the last length accepted and 51 the first refused, so the rows sit on both
        // sides of the limit for the name as well as for the password.
        const QString fifty(50, QLatin1Char('n'));
        const QString fiftyOne(51, QLatin1Char('n'));
        // 25 characters outside the basic plane are 50 UTF-16 code units, 26 are 52.
        const QString astral = QString::fromUcs4(U"\U0001F916");
        QTest::newRow("both empty: only the name is named") << QString() << QString() << nameEmpty();
        QTest::newRow("name empty") << QString() << "secret" << nameEmpty();
        QTest::newRow("name of 51") << fiftyOne << QString() << nameTooLong();
        QTest::newRow("name of 50, password empty") << fifty << QString() << passwordEmpty();
        QTest::newRow("password of 51") << "robot" << fiftyOne << passwordTooLong();
        QTest::newRow("name of 26 astral characters") << astral.repeated(26) << "secret" << nameTooLong();
        QTest::newRow("both of 50") << fifty << fifty << QString();
        QTest::newRow("25 astral characters") << astral.repeated(25) << astral.repeated(25) << QString();
        QTest::newRow("blanks are not trimmed") << "   " << " " << QString();
    }
    void entriesAreChecked()
    {
        QFETCH(QString, ssid);
        QFETCH(QString, pwd);
        QFETCH(QString, warning);
        // The entries go in through the constructor, so a row can hold text that is too long
        // without depending on what the line edits would let a user type.
        SsidDialog dialog(QStringLiteral("title"), ssid, pwd);
        QuorinTest::ToastRecorder toasts(&dialog);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        button(&dialog, "m_pOkButton")->click();

        if (warning.isEmpty()) {
            QCOMPARE(accepted.size(), 1);
            QVERIFY(!dialog.isVisible());
            QVERIFY(toasts.texts().isEmpty());
        } else {
            // Comparing the whole list demands exactly one toast. With both fields empty only the
            // name's warning may appear, so the check has to stop at the first problem, name
            // before password.
            QCOMPARE(toasts.texts(), QStringList{warning});
            QCOMPARE(accepted.size(), 0);
            QVERIFY(dialog.isVisible());
        }
        // Accepted or not, the fields keep what was entered: nothing is trimmed, cut or cleared,
        // so the user can correct a refused entry instead of typing it again.
        QCOMPARE(dialog.m_pSsidEdit->text(), ssid);
        QCOMPARE(dialog.m_pPwdEdit->text(), pwd);
    }

    void fieldsArePrefilledAndThePasswordMasked()
    {
        SsidDialog dialog(QStringLiteral("SSID and password"), QStringLiteral("robot-7"), QStringLiteral("s3cret"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("m_pTitleLabel"))->text(), QStringLiteral("SSID and password"));
        QCOMPARE(dialog.m_pSsidEdit->text(), QStringLiteral("robot-7"));
        QCOMPARE(dialog.m_pPwdEdit->text(), QStringLiteral("s3cret"));
        QCOMPARE(dialog.m_pPwdEdit->echoMode(), QLineEdit::Password);
        // echoMode alone tells how the field is set up; displayText is what is really drawn, so
        // this also proves that the password is not readable on the screen.
        QVERIFY(!dialog.m_pPwdEdit->displayText().contains(QStringLiteral("s3cret")));
        QCOMPARE(dialog.m_pSsidEdit->echoMode(), QLineEdit::Normal);
    }

    void designUnitsBecomePixels()
    {
        // Design units shrink by 0.4 and the fraction is dropped, not rounded: 108 gives 43.2 and
        // so 43, 27 gives 10.8 and so 10, 630 gives 252 and 110 gives 44.
        QCOMPARE(SsidDialog::scaled(108, 27, 630, 110), QRect(43, 10, 252, 44));
        QCOMPARE(SsidDialog::scaled(205, 400, 186, 105), QRect(82, 160, 74, 42));
        // The panel keeps its size of 336 x 251 and is centred, with halves dropped: (800 - 336) /
        // 2 = 232 and (600 - 251) / 2 = 174.5, so 174. The sizes 1439 and 876 give halves on both
        // axes.
        QCOMPARE(SsidDialog::panelGeometry(QSize(800, 600)), QRect(232, 174, 336, 251));
        QCOMPARE(SsidDialog::panelGeometry(QSize(1440, 877)), QRect(552, 313, 336, 251));
        QCOMPARE(SsidDialog::panelGeometry(QSize(1439, 876)), QRect(551, 312, 336, 251));
    }

    void returnMovesOnThenChecks()
    {
        SsidDialog dialog(QStringLiteral("title"), QString(), QString());
        QuorinTest::ToastRecorder toasts(&dialog);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        dialog.m_pSsidEdit->setFocus();

        // In the name field: on to the password, nothing checked (both fields are empty).
        QTest::keyRelease(dialog.m_pSsidEdit, Qt::Key_Return);
        QTRY_COMPARE(dialog.focusWidget(), dialog.m_pPwdEdit);
        // The move to the password runs with a delay, hence the retrying comparison before this.
        // With no wait left now, no check can still be queued that would show a toast after the
        // next line has passed.
        QCOMPARE(CommonHelper::getInstance()->pendingWaits(), 0);
        QVERIFY(toasts.texts().isEmpty());

        // In the password field: both entries are checked.
        QTest::keyRelease(dialog.m_pPwdEdit, Qt::Key_Return);
        QTRY_COMPARE(toasts.texts(), QStringList{nameEmpty()});
        dialog.m_pSsidEdit->setText(QStringLiteral("robot"));
        dialog.m_pPwdEdit->setText(QStringLiteral("secret"));
        // The keypad's Enter is a different key code from Return and arrives with the keypad
        // modifier, so it is tried on its own, this time with entries that pass.
        QTest::keyRelease(dialog.m_pPwdEdit, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(accepted.size(), 1);
    }

    // Tab goes round both fields and both buttons, each showing that it has the focus; the window
    // itself is no stop. Return on a button presses it; in a field it still moves on or checks.
    void tabReachesTheButtons()
    {
        SsidDialog dialog(QStringLiteral("title"), QString(), QStringLiteral("secret"));
        QuorinTest::ToastRecorder toasts(&dialog);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.m_pSsidEdit);

        // The walk starts from the name field, which has the focus, so the expected order begins
        // with the password and comes back to the name last.
        const QList<QuorinTest::FocusStop> stops = QuorinTest::tabStops(&dialog);
        QPushButton* ok = button(&dialog, "m_pOkButton");
        QPushButton* cancel = button(&dialog, "m_pCancelButton");
        QCOMPARE(QuorinTest::widgetsOf(stops), (QList<QWidget*>{dialog.m_pPwdEdit, ok, cancel, dialog.m_pSsidEdit}));
        for (const QuorinTest::FocusStop& stop : stops)
            QVERIFY2(stop.shows(), qPrintable(stop.widget->objectName()));

        // Return in the name field does not press a button.
        dialog.m_pSsidEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog.m_pSsidEdit, Qt::Key_Return);
        QTRY_COMPARE(dialog.focusWidget(), dialog.m_pPwdEdit);
        QVERIFY(toasts.texts().isEmpty());

        ok->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(toasts.texts(), QStringList{nameEmpty()});
        QVERIFY(dialog.isVisible());
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Return);
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void returnStepsLapseWithTheDialog()
    {
        // Created on the heap so that it can be deleted while both Return steps are still waiting.
        // The waits must then run out without touching the deleted dialog, and the count has to
        // come back to 0.
        auto* dialog = new SsidDialog(QStringLiteral("title"), QStringLiteral("robot"), QStringLiteral("secret"));
        dialog->show();
        QTest::keyRelease(dialog->m_pSsidEdit, Qt::Key_Return);
        QTest::keyRelease(dialog->m_pPwdEdit, Qt::Key_Return);
        delete dialog;
        QTRY_COMPARE(CommonHelper::getInstance()->pendingWaits(), 0);
    }

    void cancelAndPressesOutsideReject_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("rejected");
        // QRect's right and bottom are the last pixels inside. For the panel at 232, 174 of 336 x
        // 251, right is 567, so x = 568 is the first column outside, and bottomRight, at 567, 424,
        // still belongs to the panel.
        const QRect panel = SsidDialog::panelGeometry(QSize(800, 600));
        QTest::newRow("cancel button") << "cancel" << QPoint() << true;
        QTest::newRow("press near the corner") << "press" << QPoint(1, 1) << true;
        QTest::newRow("press right of the panel") << "press" << QPoint(panel.right() + 1, panel.center().y()) << true;
        QTest::newRow("press above the panel") << "press" << QPoint(panel.center().x(), panel.top() - 1) << true;
        QTest::newRow("press on the panel's edge") << "press" << panel.bottomRight() << false;
        QTest::newRow("press in the panel") << "press" << panel.center() << false;
    }
    void cancelAndPressesOutsideReject()
    {
        QFETCH(QString, action);
        QFETCH(QPoint, point);
        QFETCH(bool, rejected);
        SsidDialog dialog(QStringLiteral("title"), QStringLiteral("robot"), QStringLiteral("secret"));
        QCOMPARE(dialog.size(), QSize(800, 600));
        QSignalSpy rejects(&dialog, &QDialog::rejected);
        dialog.show();
        if (action == QLatin1String("cancel"))
            button(&dialog, "m_pCancelButton")->click();
        else
            QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(rejects.size(), rejected ? 1 : 0);
        QCOMPARE(dialog.isVisible(), !rejected);
        // Holds in both cases: a QDialog's result is Rejected from the start, and a press on the
        // panel must not change it. Whether the dialog was really rejected is told by the spy and
        // the visibility above.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Where the desktop does not composite, the window is cut to its panel, and no pixel that the
    // panel paints is cut away with what lies around it (tst_ssiddialog2x: the same at scale 2).
    void cutToItsPanelWhole()
    {
        QuorinTest::CompositingScope notComposited(false);
        SsidDialog dialog(QStringLiteral("title"), QStringLiteral("ssid"), QStringLiteral("pwd"));
        // The helper answers with a description of what is wrong, or an empty string if nothing
        // is, so a failure prints the cause.
        const QString problem = QuorinTest::shownCutToPanelProblem(&dialog, QStringLiteral("m_pPanel"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QUORIN_TEST_MAIN(TestSsidDialog)
#include "tst_ssiddialog.moc"
