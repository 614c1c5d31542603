#include "AdbStandIn.h"
#include "DialogPresser.h"
#include "LinkTestSupport.h"
#include "MemorySecretStore.h"
#include "LoggingRules.h"
#include "MessageCapture.h"
#include "OffscreenWindowWarnings.h"
#include "PanelShapeCheck.h"
#include "TestSupport.h"
#include "RobotSimulator.h"
#include "ToastRecorder.h"

#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/LanguageChanger.h"
#include "net/ConnectorInstance.h"
#include "net/LinkSettings.h"
#include "ui/ConnectorDialig.h"
#include "ui/SsidDialog.h"
#include "widgets/MessageDialog.h"

#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using QuorinTest::fileContents;
using QuorinTest::writeFile;

namespace {

// One request the dialog made to the link function, kept in place of a real connection.
struct Link
{
    Net::CONNECT_TYPE type;
    Net::Attribute_t attributes;
};

// Finds a child by type and object name. A missing child ends the whole test program through
// qFatal, so callers use the result without a null check.
template <typename T>
T* part(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

QPushButton* button(QWidget* dialog, const char* name) { return part<QPushButton>(dialog, name); }
QLabel* label(QWidget* dialog, const char* name) { return part<QLabel>(dialog, name); }

// Asks for both signs of the spinner: its view is visible and the dialog's timer runs. isVisible
// is false in a dialog that is not shown, so show the dialog before asking.
bool isConnecting(ConnectorDialig& dialog)
{
    return part<QGraphicsView>(&dialog, "m_pProgressView")->isVisible() && dialog.findChild<QTimer*>()->isActive();
}

// Only the spinner, or only the choice: the two states never mix. The close button stays.
void verifyState(ConnectorDialig& dialog, bool connecting)
{
    // A failed check returns from this helper alone; the calling test is marked as failed but goes
    // on.
    QCOMPARE(isConnecting(dialog), connecting);
    QCOMPARE(part<QWidget>(&dialog, "m_pProgressBackground")->isVisible(), connecting);
    QVERIFY(button(&dialog, "m_pCloseButton")->isVisible());
    for (const char* name : {"m_pWireButton", "m_pWirelessButton"})
        QCOMPARE(button(&dialog, name)->isVisible(), !connecting);
    for (const char* name : {"m_pWireLabel", "m_pWirelessLabel", "m_pTitleLabel"})
        QCOMPARE(label(&dialog, name)->isVisible(), !connecting);
    // While the choice shows, the settings button depends on the model, so that case is left to
    // the tests that know it.
    if (connecting)
        QVERIFY(!button(&dialog, "m_pSettingButton")->isVisible());
}

// The attributes a hotspot link should carry, for comparing with the recorded ones.
Net::Attribute_t hotspot(const QString& ssid, const QString& pwd)
{
    Net::Attribute_t attributes;
    attributes.insert(Net::Attribute_t::SSID, ssid);
    attributes.insert(Net::Attribute_t::SSID_PWD, pwd);
    return attributes;
}

// Puts a hotspot into the settings as if entered earlier. With an empty pwd the name alone is
// there, and a click on the hotspot button then asks for the password.
void storeCredentials(const QString& ssid, const QString& pwd)
{
    Config::setValue(QStringLiteral("ssid.id"), ssid);
    Config::setValue(Config::PasswordKey, pwd);
    Config::save();
}

// Answers a credentials dialog: checks what it was prefilled with, enters new texts and presses OK.
struct CredentialsAnswer
{
    // What the dialog should hold when it opens; ssid and pwd below are what is typed over it.
    QString expectedSsid;
    QString expectedPwd;
    QString ssid;
    QString pwd;
    // Counts the credentials dialogs answered. Pass the object with std::ref, so that this count
    // and the flag below can be read in the test.
    int seen = 0;
    // Stays false once one dialog was prefilled wrongly, however many follow.
    bool prefilledAsExpected = true;

    bool operator()(QWidget* modal)
    {
        // A modal of another type is left untouched and not counted.
        auto* dialog = qobject_cast<SsidDialog*>(modal);
        if (!dialog)
            return false;
        ++seen;
        // The result goes into a flag because QCOMPARE returns without a value, which a function
        // returning bool does not allow. The comparison must come before the new texts are set, or
        // it would read those.
        prefilledAsExpected = prefilledAsExpected && dialog->m_pSsidEdit->text() == expectedSsid
                              && dialog->m_pPwdEdit->text() == expectedPwd
                              && dialog->m_pPwdEdit->echoMode() == QLineEdit::Password
                              && dialog->findChild<QLabel*>(QStringLiteral("m_pTitleLabel"))->text()
                                     == ConnectorDialig::tr("SSID和密码");
        dialog->m_pSsidEdit->setText(ssid);
        dialog->m_pPwdEdit->setText(pwd);
        dialog->findChild<QPushButton*>(QStringLiteral("m_pOkButton"))->click();
        return true;
    }
};

} // namespace

class TestConnectorDialog : public QObject
{
    Q_OBJECT
private slots:
    // Notes the link settings of the run, which cleanup puts back after each test, since a test
    // may replace them.
    void initTestCase()
    {
        QuorinTest::dropOffscreenWindowWarnings();
        QString error;
        QVERIFY2(Net::LinkSettings::current(&m_runSettings, &error), qPrintable(error));
    }

    void init()
    {
        // The order matters: the sandbox and the store must be in place before Config::load, so
        // that it reads those. Model 27 is one with USB and hotspot, which suits tests that do not
        // choose their own.
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        m_store = std::make_unique<MemorySecretStore>();
        m_storeScope = std::make_unique<SecretStoreScope>(m_store.get());
        Config::load();
        CommonHelper::getInstance()->setProjectType(27);
        m_links.clear();
        ConnectorDialig::setLinkFunction([this](Net::CONNECT_TYPE type, const Net::Attribute_t& attributes) {
            m_links.append({type, attributes});
        });
    }
    void cleanup()
    {
        ConnectorDialig::setLinkFunction({});
        // closingWhileConnectingAbandonsTheLink points the settings at its simulator; the next
        // test must not inherit them.
        Net::LinkSettings::setCurrent(m_runSettings);
        // No link is left behind in the real facade.
        const bool linkLeft = Net::ConnectorInstance::getInstance()->getConnector();
        // The state is noted first and checked after the unlink, so that a link left over fails
        // this test but does not reach the next one.
        Net::ConnectorInstance::getInstance()->unlink();
        QVERIFY(!linkLeft);
        // The scope was given a plain pointer to the store, so it goes before the store does.
        m_storeScope.reset();
        m_store.reset();
        m_sandbox.reset();
    }

    // The rows form three groups: hotspot allowed (27, 10, 43, 44), hotspot disabled with the
    // settings button still shown (12, 76, 77), and neither (8, 73, 75). Each group has rows by
    // button and by caption. The wired kind is USB for 27 and 10 and serial for the others.
    void wiredKindAndButtonsFollowTheModel_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("wiredKind");
        QTest::addColumn<bool>("hotspotEnabled");
        QTest::addColumn<bool>("settingsShown");
        QTest::addColumn<bool>("viaCaption");
        QTest::newRow("27") << 27 << int(Net::CONNECT_USB) << true << true << false;
        QTest::newRow("10 by caption") << 10 << int(Net::CONNECT_USB) << true << true << true;
        QTest::newRow("43") << 43 << int(Net::CONNECT_SERIAL) << true << true << false;
        QTest::newRow("44 by caption") << 44 << int(Net::CONNECT_SERIAL) << true << true << true;
        QTest::newRow("12") << 12 << int(Net::CONNECT_SERIAL) << false << true << false;
        QTest::newRow("76 by caption") << 76 << int(Net::CONNECT_SERIAL) << false << true << true;
        QTest::newRow("77") << 77 << int(Net::CONNECT_SERIAL) << false << true << false;
        QTest::newRow("8") << 8 << int(Net::CONNECT_SERIAL) << false << false << false;
        QTest::newRow("73 by caption") << 73 << int(Net::CONNECT_SERIAL) << false << false << true;
        QTest::newRow("75") << 75 << int(Net::CONNECT_SERIAL) << false << false << false;
    }
    void wiredKindAndButtonsFollowTheModel()
    {
        QFETCH(int, projectType);
        QFETCH(int, wiredKind);
        QFETCH(bool, hotspotEnabled);
        QFETCH(bool, settingsShown);
        QFETCH(bool, viaCaption);
        // Replaces the model chosen in init, and does so before the dialog is built.
        CommonHelper::getInstance()->setProjectType(projectType);
        ConnectorDialig dialog;
        dialog.show();
        verifyState(dialog, false);
        QCOMPARE(button(&dialog, "m_pWirelessButton")->isEnabled(), hotspotEnabled);
        QCOMPARE(button(&dialog, "m_pSettingButton")->isVisible(), settingsShown);

        // A caption acts like one click of its button, once.
        if (viaCaption)
            QTest::mouseClick(label(&dialog, "m_pWireLabel"), Qt::LeftButton);
        else
            QTest::mouseClick(button(&dialog, "m_pWireButton"), Qt::LeftButton);
        QCOMPARE(m_links.size(), 1);
        QCOMPARE(int(m_links.at(0).type), wiredKind);
        // A wired link carries no attributes; those are for the hotspot's name and password.
        QVERIFY(m_links.at(0).attributes.isEmpty());
        verifyState(dialog, true);
        auto* view = part<QGraphicsView>(&dialog, "m_pProgressView");
        // The view starts unturned, so the check waits until the timer has moved it.
        QTRY_VERIFY(view->transform().isRotating());

        // Back to the choice, as after a link that ended: the settings button must return just for
        // the models that have it, and no second link may be asked for.
        dialog.setProgressVisible(false);
        verifyState(dialog, false);
        QCOMPARE(button(&dialog, "m_pSettingButton")->isVisible(), settingsShown);
        QCOMPARE(m_links.size(), 1);
    }

    // Without a compositing desktop, the connection and hotspot dialogs show only their panels.
    void withoutCompositingOnlyThePanelShows_data()
    {
        QTest::addColumn<bool>("hotspot");
        QTest::newRow("connection") << false;
        QTest::newRow("hotspot name and password") << true;
    }
    void withoutCompositingOnlyThePanelShows()
    {
        QFETCH(bool, hotspot);
        // Declared before the dialog, so it outlives it: locals are destroyed in reverse order.
        const QuorinTest::CompositingScope desktop(false);
        std::unique_ptr<QDialog> dialog;
        if (hotspot)
            dialog = std::make_unique<SsidDialog>(QStringLiteral("SSID"), QString(), QString());
        else
            dialog = std::make_unique<ConnectorDialig>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QWidget* panel = part<QWidget>(dialog.get(), hotspot ? "m_pPanel" : "m_pBackground");
        const QString problem = QuorinTest::cutToPanelProblem(dialog.get(), panel);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // No button is what Return presses: the dialog neither closes nor links.
    void returnKeyPressesNothing()
    {
        ConnectorDialig dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Return in a QDialog clicks its default button, so no button may be one.
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        // With no widget in focus the key goes to the dialog itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Return);
        // Gives a close or a link that was merely queued the time to happen before the checks.
        QTest::qWait(50);
        QVERIFY(dialog.isVisible());
        QVERIFY(m_links.isEmpty());
    }

    void hotspotUsesStoredCredentialsWithoutAsking()
    {
        storeCredentials(QStringLiteral("robot-7"), QStringLiteral("pa55-word"));
        int modals = 0;
        // No question is expected. One that came up would block the click below for good, so it is
        // rejected and counted instead.
        DialogPresser presser([&modals](QWidget* modal) {
            ++modals;
            static_cast<QDialog*>(modal)->reject();
            return true;
        });
        ConnectorDialig dialog;
        dialog.show();
        QTest::mouseClick(button(&dialog, "m_pWirelessButton"), Qt::LeftButton);

        QCOMPARE(modals, 0);
        QCOMPARE(m_links.size(), 1);
        QCOMPARE(m_links.at(0).type, Net::CONNECT_WIFI);
        QCOMPARE(m_links.at(0).attributes, hotspot("robot-7", "pa55-word"));
        verifyState(dialog, true);
    }

    // The password goes to the credential store only, is never logged, and is read back from the
    // store at the next start.
    void missingPasswordIsAskedForAndKept()
    {
        storeCredentials(QStringLiteral("robot-7"), QString());
        CredentialsAnswer answer{"robot-7", QString(), "robot-7", "n3w-secret"};
        MessageCapture capture;
        // Every debug line on: none tells the password.
        LoggingRules rules(QStringLiteral("quorin.*.debug=true"));
        {
            // The presser lives in this block alone; the next start below has nobody to answer, as
            // it should ask nothing.
            DialogPresser presser(std::ref(answer));
            ConnectorDialig dialog;
            dialog.show();
            QTest::mouseClick(button(&dialog, "m_pWirelessButton"), Qt::LeftButton);
            QCOMPARE(answer.seen, 1);
            QVERIFY(answer.prefilledAsExpected);
            QCOMPARE(m_links.size(), 1);
            QCOMPARE(m_links.at(0).attributes, hotspot("robot-7", "n3w-secret"));
            verifyState(dialog, true);
        }
        // The exact bytes are compared, so a password under whatever key would show.
        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n    \"ssid.id\": \"robot-7\"\n}\n"));
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("n3w-secret"));

        // The next start.
        Config::setValue(Config::PasswordKey, QString());
        // The password was just emptied in memory without a save, so the one linked with below
        // comes from the store.
        Config::load();
        ConnectorDialig dialog;
        dialog.show();
        QTest::mouseClick(button(&dialog, "m_pWirelessButton"), Qt::LeftButton);
        QCOMPARE(answer.seen, 1);
        QCOMPARE(m_links.size(), 2);
        QCOMPARE(m_links.at(1).attributes, hotspot("robot-7", "n3w-secret"));

        // An empty capture would pass the next check without proving anything.
        QVERIFY(!capture.messages().isEmpty());
        QVERIFY(!capture.contains(QStringLiteral("n3w-secret")));
    }

    // Two ways for the password to be lost, a store that fails and none at all, and the working
    // store as the contrast in which no message may come.
    void passwordNotRememberedIsToldOnce_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("store refuses") << "refusing";
        QTest::newRow("no store") << "none";
        QTest::newRow("store works") << "working";
    }
    // Without a working credential store the user is told once, when the password is entered,
    // that it will not be remembered; the link goes on with it all the same. The next start
    // tells again.
    void passwordNotRememberedIsToldOnce()
    {
        QFETCH(QString, store);
        m_store->setFailing(store == "refusing");
        // Lies over the scope made in init until the test ends. Config is loaded again under it,
        // because init loaded with the working store.
        SecretStoreScope scope(store == "none" ? nullptr : m_store.get());
        Config::load();
        const QStringList told = store == "working"
            ? QStringList()
            : QStringList{ConnectorDialig::tr("无法使用系统的密码存储，热点密码不会被记住")};
        QWidget window;
        MessageDialog::setDefaultParent(&window);
        QuorinTest::ToastRecorder toasts(&window);
        CredentialsAnswer answer{QString(), QString(), "robot-7", "secret-1"};
        // The presser holds a reference, so texts assigned to answer later in the loop reach it
        // too.
        DialogPresser presser(std::ref(answer));
        // Each pass is one start of the program: a hotspot click that asks, then a change from the
        // settings. With a working store the loop ends after the first pass, as nothing is asked
        // again.
        for (int start = 0; start < 2; ++start) {
            ConnectorDialig dialog;
            dialog.show();
            QTest::mouseClick(button(&dialog, "m_pWirelessButton"), Qt::LeftButton);
            QCOMPARE(m_links.size(), 1);
            QCOMPARE(m_links.at(0).attributes, hotspot("robot-7", "secret-1"));
            QCOMPARE(toasts.texts(), told);

            // Changed again from the settings: not told twice.
            toasts.clear();
            // The settings button is hidden while the spinner shows.
            dialog.setProgressVisible(false);
            answer.expectedSsid = "robot-7";
            answer.expectedPwd = "secret-1";
            answer.pwd = "secret-2";
            QTest::mouseClick(button(&dialog, "m_pSettingButton"), Qt::LeftButton);
            // Two dialogs a start, and the count is carried over when answer is replaced: 2 after
            // the first pass, 4 after the second.
            QCOMPARE(answer.seen, 2 * start + 2);
            QVERIFY(answer.prefilledAsExpected);
            QVERIFY(toasts.texts().isEmpty());

            // The next start: a password the store kept is used without asking.
            Config::load();
            // The check for exactly one link holds for each start by itself.
            m_links.clear();
            if (store == "working") {
                QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("secret-2"));
                break;
            }
            // Only the name was kept: the password is asked for, and the user told, again.
            answer = CredentialsAnswer{"robot-7", QString(), "robot-7", "secret-1", answer.seen};
        }
        // The window is a local of this test, so it must not stay the default parent of later
        // messages.
        MessageDialog::setDefaultParent(nullptr);
    }

    // The credentials dialog is reached in two ways: the hotspot button asks when the password is
    // missing, with or without a name, and the settings button opens it even with both stored.
    void cancelledCredentialsChangeNothing_data()
    {
        QTest::addColumn<bool>("fromSettings");
        QTest::addColumn<QString>("storedSsid");
        QTest::addColumn<QString>("storedPwd");
        QTest::newRow("hotspot, nothing stored") << false << QString() << QString();
        QTest::newRow("hotspot, name stored") << false << "robot-7" << QString();
        QTest::newRow("settings") << true << "robot-7" << "old-secret";
    }
    void cancelledCredentialsChangeNothing()
    {
        QFETCH(bool, fromSettings);
        QFETCH(QString, storedSsid);
        QFETCH(QString, storedPwd);
        storeCredentials(storedSsid, storedPwd);
        // Taken after the values are stored, so that the comparisons below show what cancelling
        // did.
        const QByteArray file = fileContents(Config::configFilePath());
        const auto entries = m_store->entries;

        DialogPresser presser(QStringLiteral("m_pCancelButton"));
        ConnectorDialig dialog;
        dialog.show();
        // The click returns once the presser has pressed cancel in the dialog it opened.
        QTest::mouseClick(button(&dialog, fromSettings ? "m_pSettingButton" : "m_pWirelessButton"), Qt::LeftButton);

        QCOMPARE(presser.handled(), 1);
        QVERIFY(m_links.isEmpty());
        QVERIFY(dialog.isVisible());
        verifyState(dialog, false);
        QCOMPARE(fileContents(Config::configFilePath()), file);
        QCOMPARE(m_store->entries, entries);
        QCOMPARE(Config::getValue(QStringLiteral("ssid.id")), storedSsid);
    }

    void settingsChangeTheStoredValuesOnly()
    {
        storeCredentials(QStringLiteral("robot-7"), QStringLiteral("old-secret"));
        CredentialsAnswer answer{"robot-7", "old-secret", "robot-9", "newer-secret"};
        DialogPresser presser(std::ref(answer));
        ConnectorDialig dialog;
        dialog.show();
        QTest::mouseClick(button(&dialog, "m_pSettingButton"), Qt::LeftButton);

        QCOMPARE(answer.seen, 1);
        QVERIFY(answer.prefilledAsExpected);
        // OK in the settings stores the values but, unlike the hotspot button, does not go on to
        // link.
        QVERIFY(m_links.isEmpty());
        verifyState(dialog, false);
        QCOMPARE(Config::getValue(QStringLiteral("ssid.id")), QStringLiteral("robot-9"));
        // The password is looked for in the store and the name in the file; the exact file text
        // below shows that the password is not there as well.
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("newer-secret"));
        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n    \"ssid.id\": \"robot-9\"\n}\n"));
    }

    // A file of an earlier release that still holds the password connects without asking; the next
    // save of the hotspot settings moves the password into the store.
    void passwordOfAnEarlierReleaseStillConnects()
    {
        QVERIFY(writeFile(Config::configFilePath(), "{\"ssid.id\":\"robot\",\"ssid.pwd\":\"legacy\"}"));
        Config::load();
        // The answer types the same values back, so it is the saving that moves the password and
        // not a change of it.
        CredentialsAnswer answer{"robot", "legacy", "robot", "legacy"};
        DialogPresser presser(std::ref(answer));
        ConnectorDialig dialog;
        dialog.show();
        QTest::mouseClick(button(&dialog, "m_pWirelessButton"), Qt::LeftButton);
        // The password found in the file was enough, so no dialog came up.
        QCOMPARE(answer.seen, 0);
        QCOMPARE(m_links.size(), 1);
        QCOMPARE(m_links.at(0).attributes, hotspot("robot", "legacy"));

        dialog.setProgressVisible(false);
        QTest::mouseClick(button(&dialog, "m_pSettingButton"), Qt::LeftButton);
        QCOMPARE(answer.seen, 1);
        QVERIFY(answer.prefilledAsExpected);
        // The old password key is gone from the file, not merely copied to the store.
        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n    \"ssid.id\": \"robot\"\n}\n"));
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("legacy"));
    }

    // The caption is a label of its own over the button and still takes clicks when the button is
    // disabled. The handler is called directly because a disabled button cannot be clicked.
    void hotspotOnAWiredOnlyModelIsRefused_data()
    {
        QTest::addColumn<bool>("viaCaption");
        QTest::newRow("caption over the disabled button") << true;
        QTest::newRow("handler") << false;
    }
    void hotspotOnAWiredOnlyModelIsRefused()
    {
        QFETCH(bool, viaCaption);
        CommonHelper::getInstance()->setProjectType(76);
        // With a name and password stored, missing credentials cannot be the reason that no link
        // is made.
        storeCredentials(QStringLiteral("robot"), QStringLiteral("secret"));
        QWidget window;
        MessageDialog::setDefaultParent(&window);
        QuorinTest::ToastRecorder toasts(&window);
        ConnectorDialig dialog;
        dialog.show();
        if (viaCaption)
            QTest::mouseClick(label(&dialog, "m_pWirelessLabel"), Qt::LeftButton);
        else
            dialog.onWirelessButtonClicked();
        // The toast is already recorded, so the default parent can go before the checks, which may
        // leave the test early.
        MessageDialog::setDefaultParent(nullptr);

        QVERIFY(!dialog.isVisible());
        QVERIFY(m_links.isEmpty());
        QCOMPARE(toasts.texts(), QStringList{ConnectorDialig::tr("请使用有线方式连接机器人")});
    }

    // hanging names the adb command that does not return; listingHeld instead delays the listing's
    // answer until release, so that it arrives after the dialog has closed.
    void closingWhileConnectingAbandonsTheLink_data()
    {
        QTest::addColumn<QString>("hanging");
        QTest::addColumn<bool>("listingHeld");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("listing hangs, Escape") << "devices" << false << true;
        QTest::newRow("forward hangs, close button") << "forward" << false << false;
        QTest::newRow("listing answers after Escape") << "" << true << true;
    }
    // A USB link that adb holds up: the spinner turns, and closing the dialog ends adb and drops
    // the link; nothing is linked later.
    void closingWhileConnectingAbandonsTheLink()
    {
        QFETCH(QString, hanging);
        QFETCH(bool, listingHeld);
        QFETCH(bool, byEscape);
        // Takes the recording function of init away, so the click starts a real link through
        // ConnectorInstance.
        ConnectorDialig::setLinkFunction({});
        AdbStandIn adb(m_sandbox->path());
        QVERIFY(adb.installed());
        if (!hanging.isEmpty())
            adb.setHanging(hanging);
        if (listingHeld)
            adb.hold(QStringLiteral("devices"));
        RobotSimulator sim(QuorinTest::simulatorOptions(RobotSimulator::Usb));
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        Net::LinkSettings settings = QuorinTest::linkSettingsFor(sim);
        // Longer than the 2 s in which the hung processes must be gone after closing, so a timeout
        // cannot pass for the dialog ending them.
        settings.usbListingTimeoutMs = 5000;
        settings.usbForwardTimeoutMs = 5000;
        Net::LinkSettings::setCurrent(settings);

        ConnectorDialig dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::mouseClick(button(&dialog, "m_pWireButton"), Qt::LeftButton);
        QVERIFY(Net::ConnectorInstance::getInstance()->getConnector());
        // Waits until adb is really at work; closing earlier would leave nothing to abandon. A
        // held listing is seen by its recorded call, a hanging command by its process.
        if (hanging.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(adb.calls(), QStringList{"devices"}, 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(adb.hungProcesses().size(), 1, 5000);
        auto* view = part<QGraphicsView>(&dialog, "m_pProgressView");
        // The spinner may already have turned, so a change from this moment is what counts. It
        // shows that the event loop runs while adb holds the link up.
        const QTransform turned = view->transform();
        QTRY_VERIFY(view->transform() != turned);
        verifyState(dialog, true);

        if (byEscape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(button(&dialog, "m_pCloseButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!Net::ConnectorInstance::getInstance()->getConnector());
        for (const qint64 pid : adb.hungProcesses())
            QTRY_VERIFY_WITH_TIMEOUT(!AdbStandIn::running(pid), 2000);
        // Lets the held listing answer now, with the link already dropped.
        adb.release(QStringLiteral("devices"));
        // Past the late answer: no forward, no connection.
        QTest::qWait(1000);
        // The forward row reached that command before the closing, hence its one call; in the
        // other rows the listing never led on to it.
        QCOMPARE(adb.calls().filter(QStringLiteral("forward")).size(), hanging == "forward" ? 1 : 0);
        QCOMPARE(sim.connectionCount(), 0);
    }

    void layoutAndPlacement()
    {
        ConnectorDialig dialog;
        QCOMPARE(dialog.size(), QSize(575, 356));
        // Fits a centred dialog in an area of 800 by 600: (800 - 575) / 2 gives 112 and (600 -
        // 356) / 2 gives 122, halves dropped.
        QCOMPARE(dialog.pos(), QPoint(112, 122));
        // (1440 - 575) / 2 is 432.5 and (877 - 356) / 2 is 260.5, both cut down. The next area is
        // one pixel smaller each way, divides evenly and gives the same place.
        QCOMPARE(ConnectorDialig::placement(QRect(0, 0, 1440, 877)), QPoint(432, 260));
        QCOMPARE(ConnectorDialig::placement(QRect(0, 0, 1439, 876)), QPoint(432, 260));
        // The area's own offset is added: 27 + (741 - 356) / 2 gives 219, so the dialog stays
        // clear of a strip at the top.
        QCOMPARE(ConnectorDialig::placement(QRect(0, 27, 1366, 741)), QPoint(395, 219));
        QCOMPARE(button(&dialog, "m_pWirelessButton")->geometry(), QRect(111, 112, 160, 160));
        QCOMPARE(button(&dialog, "m_pWireButton")->geometry(), QRect(303, 112, 160, 160));
        // Each caption lies inside its button and is centred across it: 131 + 60 and 111 + 80 are
        // both 191. A click there therefore hits the label.
        QCOMPARE(label(&dialog, "m_pWirelessLabel")->geometry(), QRect(131, 208, 120, 54));
        QCOMPARE(label(&dialog, "m_pWireLabel")->geometry(), QRect(323, 208, 120, 54));
    }

    // The dialog is built before the language changes, so its texts must be renewed in place.
    // Captions, title and tooltips are sampled in two languages.
    void textsFollowTheLanguage()
    {
        ConnectorDialig dialog;
        LanguageChanger* languages = LanguageChanger::getInstance();
        // The language belongs to a shared instance, so it is put back for the tests that follow.
        const LanguageChanger::eLanguage before = languages->language();
        languages->setLanguage(LanguageChanger::English);
        QCOMPARE(label(&dialog, "m_pTitleLabel")->text(), QStringLiteral("Connect robot"));
        QCOMPARE(label(&dialog, "m_pWireLabel")->text(), QStringLiteral("Wire connection"));
        QCOMPARE(button(&dialog, "m_pWirelessButton")->toolTip(), QStringLiteral("Hotspot connection"));
        languages->setLanguage(LanguageChanger::TChinese);
        QCOMPARE(label(&dialog, "m_pTitleLabel")->text(), QStringLiteral("連接機器人"));
        QCOMPARE(label(&dialog, "m_pWirelessLabel")->text(), QStringLiteral("熱點連接"));
        QCOMPARE(button(&dialog, "m_pCloseButton")->toolTip(), QStringLiteral("關閉"));
        languages->setLanguage(before);
    }

private:
    // The settings found at the start of the run.
    Net::LinkSettings m_runSettings;
    // Declared in the order init makes them, so the scope is also destroyed before the store it
    // refers to, and the store before the sandbox.
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
    std::unique_ptr<MemorySecretStore> m_store;
    std::unique_ptr<SecretStoreScope> m_storeScope;
    // The links asked for since init, or since a test last cleared it.
    QList<Link> m_links;
};

QUORIN_TEST_MAIN(TestConnectorDialog)
#include "tst_connectordialog.moc"
