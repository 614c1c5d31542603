// The language and help menus' items, triggered through the top bar's actions: the language
// switched, the help toast, the sound setting stored, the about box and the update dialogs opened,
// and the robot update refused with its message when there is no robot, no update for its
// controller or no internet.
#include "DialogPresser.h"
#include "FwUpDialogProbe.h"
#include "ToastRecorder.h"

#include "app/MenuActions.h"
#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/LanguageChanger.h"
#include "core/LanguageListener.h"
#include "ui/TopView.h"
#include "update/UpdateCheckDialog.h"
#include "widgets/AboutDialog.h"
#include "widgets/MessageDialog.h"
#include "widgets/SoundEffect.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {

// The toasts are compared as whole strings, so a new wording in the menu code has to be repeated
// here.
const QString kNoRobot = QStringLiteral("请先连接机器人");
const QString kNoUpdate = QStringLiteral("机器人当前版本不支持固件升级功能");
const QString kNoNetwork = QStringLiteral("请连接网络");
// The spaces make this no valid host name and .invalid is a reserved domain, so the lookup fails
// whatever network the machine is on.
const QString kUnreachable = QStringLiteral("no such host.invalid");

// The test only constructs one and then expects calls, so the subscription has to come from the
// base class.
class CountingListener : public LanguageListener
{
public:
    void languageChanged(LanguageChanger*) override { ++calls; }
    int calls = 0;
};

} // namespace

// Each test triggers a QAction of a fresh TopView that MenuActions is connected to, and reads the
// outcome from outside: the toasts over the host, the dialogs a DialogPresser met, the lookup
// signal of CommonHelper and the requests that reached the test bed's server. The helper, the
// configuration and the dialog instance are shared by the whole process and outlive a test.
class TestMenuActions : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FwUpTestBed> m_bed;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<QuorinTest::ToastRecorder> m_toasts;
    std::unique_ptr<TopView> m_topView;
    std::unique_ptr<MenuActions> m_actions;

    // The toasts shown over the host since the test began.
    QStringList toasts() const { return m_toasts->texts(); }

    // Steers the reachability test through the configured host alone: localhost resolves without a
    // network, the other name never does.
    void setReachable(bool reachable)
    {
        Config::setValue(CommonHelper::ReachabilityHostKey,
                         reachable ? QStringLiteral("localhost") : kUnreachable);
    }

    // Presses the robot update item; answers each update dialog that opens by closing it once it
    // has asked the service. Returns once the reachability test has answered.
    int pressFirmwareUpdate(int presses = 1)
    {
        // The spy stands before the trigger, so the answer cannot slip by unseen. It also connects
        // first and can therefore hear the signal ahead of the menu code.
        QSignalSpy lookups(CommonHelper::getInstance(), &CommonHelper::sigLookUpHostResult);
        DialogPresser presser([this](QWidget* modal) {
            auto* dialog = qobject_cast<FwUpDialog*>(modal);
            // A dialog is left open until the server has recorded a request; closed sooner, it
            // might never send the one that the tests count.
            if (!dialog || m_bed->server()->requests().isEmpty())
                return false;
            dialog->reject();
            return true;
        });
        for (int i = 0; i < presses; ++i)
            m_topView->m_pFWupdateAction->trigger();
        // No count of dialogs can be -1, so a missing answer fails the tests that expect 0 as well
        // as those that expect 1.
        if (!lookups.wait(10000))
            return -1;
        // The spy's wait may end before the menu code has acted on the same signal; the pause lets
        // a late dialog open and be closed before the count is read.
        QTest::qWait(100);
        return presser.handled();
    }

private slots:
    void init()
    {
        m_bed = std::make_unique<FwUpTestBed>();
        QVERIFY(m_bed->ready());
        // The canned reply is well formed with an empty list, so the dialog gets an answer without
        // any entry in it.
        m_bed->server()->setJson(QStringLiteral("/api/corex/update"), QuorinTest::json("{'data':[]}"));
        m_host = std::make_unique<QWidget>();
        // The recorder and MenuActions get the same host, which is how a toast raised by a menu
        // item comes to be recorded.
        m_toasts = std::make_unique<QuorinTest::ToastRecorder>(m_host.get());
        m_topView = std::make_unique<TopView>();
        m_actions = std::make_unique<MenuActions>(m_host.get());
        m_actions->connectTopView(m_topView.get());
        setReachable(true);
    }

    void cleanup()
    {
        // MenuActions was handed raw pointers to the view and the host, so it goes before both;
        // the bed, made first, goes last.
        m_actions.reset();
        m_topView.reset();
        m_host.reset();
        m_toasts.reset();
        // The configuration outlives the fixture, so the host a test has set must not stay behind
        // for the next one.
        Config::setValue(CommonHelper::ReachabilityHostKey, QString());
        m_bed.reset();
    }

    void languageItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("stored");
        QTest::newRow("English") << "English" << int(LanguageChanger::English) << "en";
        QTest::newRow("simplified Chinese") << "简体中文" << int(LanguageChanger::SChinese) << "zh-CHS";
        QTest::newRow("traditional Chinese") << "繁體中文" << int(LanguageChanger::TChinese) << "zh-CHT";
    }
    void languageItems()
    {
        QFETCH(QString, item);
        QFETCH(int, language);
        QFETCH(QString, stored);
        const QList<QAction*> items{m_topView->m_pLangEnglishAction, m_topView->m_pLangSChineseAction,
                                    m_topView->m_pLangTChineseAction};
        // Holds only while the enum runs 1, 2, 3 in the order of the list: simplified Chinese is 2
        // and takes items.at(1). The text comparison below catches a shift.
        QAction* action = items.at(language - 1);
        QCOMPARE(action->text(), item);
        CountingListener listener;

        // The language in force already is set again all the same.
        action->trigger();
        action->trigger();
        QCOMPARE(int(LanguageChanger::getInstance()->language()), language);
        QCOMPARE(listener.calls, 2);
        QCOMPARE(Config::getValue(QStringLiteral("lang.default")), stored);
    }

    void helpShowsItsToast()
    {
        m_topView->m_pHelpItemAction->trigger();
        QCOMPARE(toasts(), QStringList{QStringLiteral("编程机器人正在努力开发中，敬请期待！")});
    }

    void soundSettingStored()
    {
        QAction* sound = m_topView->m_pSoundAction;
        QVERIFY(sound->isCheckable());
        for (const bool on : {false, true, false}) {
            // setChecked() emits toggled() but not triggered(), so this only prepares the opposite
            // state. For on = false the item is checked first, and the trigger then unchecks it.
            sound->setChecked(!on);
            sound->trigger();
            QCOMPARE(SoundEffect::isEnable(), on);
            // Saved at once: the file on disk holds it.
            QFile file(Config::configFilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(SoundEffect::ConfigKey).toString(),
                     on ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }

    void aboutAndSoftwareUpdateOpenTheirDialogs()
    {
        QStringList opened;
        // Names are noted in the order the dialogs open; a modal of any other class is refused and
        // so never enters the list.
        DialogPresser presser([&](QWidget* modal) {
            if (qobject_cast<AboutDialog*>(modal))
                opened << "about";
            else if (qobject_cast<UpdateCheckDialog*>(modal))
                opened << "software update";
            else
                return false;
            static_cast<QDialog*>(modal)->reject();
            return true;
        });
        // Nothing waits between the triggers or before the comparison, so each trigger may return
        // only after its dialog has been met and closed.
        m_topView->m_pAboutAction->trigger();
        m_topView->m_pSWupdateAction->trigger();
        QCOMPARE(opened, QStringList({"about", "software update"}));
        // The dialog is one shared instance. As a child of the host it would be deleted with it in
        // cleanup(), leaving later users a dangling pointer.
        QCOMPARE(UpdateCheckDialog::getInstance()->parent(), nullptr);
    }

    // The update item's guards, each stopping before the reachability test.
    void firmwareUpdateRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("toast");
        // The versions lie one apart: 10181 without a link gives the robot message, 10180 with a
        // link gives the version message.
        QTest::newRow("no robot") << 27 << false << 10181 << kNoRobot;
        QTest::newRow("controller too old") << 27 << true << 10180 << kNoUpdate;
    }
    void firmwareUpdateRefused()
    {
        QFETCH(int, type);
        QFETCH(bool, connected);
        QFETCH(int, version);
        QFETCH(QString, toast);
        CommonHelper::getInstance()->setProjectType(type);
        m_bed->link()->m_bConnected = connected;
        m_bed->link()->m_nCoreboxVersion = version;
        QSignalSpy lookups(CommonHelper::getInstance(), &CommonHelper::sigLookUpHostResult);
        // No dialog is expected; the presser is there to close and count one that opens by
        // mistake, so that the test fails instead of hanging.
        DialogPresser presser(QStringLiteral("取消"));

        m_topView->m_pFWupdateAction->trigger();
        QCOMPARE(toasts(), QStringList{toast});
        // That no lookup was made shows only with time: an answer would arrive through the event
        // loop.
        QTest::qWait(200);
        QCOMPARE(lookups.count(), 0);
        QCOMPARE(presser.handled(), 0);
    }

    void firmwareUpdateOpensTheDialog()
    {
        QCOMPARE(pressFirmwareUpdate(), 1);
        QCOMPARE(m_bed->server()->requests().size(), 1);
        QCOMPARE(toasts(), QStringList());
    }

    void firmwareUpdateWithoutInternet()
    {
        setReachable(false);
        // 0 and not -1: the lookup did answer, and its failure opened no dialog.
        QCOMPARE(pressFirmwareUpdate(), 0);
        QCOMPARE(toasts(), QStringList{kNoNetwork});

        // With the internet back, one press opens one dialog; the subscription of the failed
        // press is gone.
        setReachable(true);
        QCOMPARE(pressFirmwareUpdate(), 1);
        // The recorder keeps the toasts of the whole test, so an unchanged list shows that the
        // successful press added none.
        QCOMPARE(toasts(), QStringList{kNoNetwork});

        setReachable(false);
        QCOMPARE(pressFirmwareUpdate(), 0);
        // Exactly one toast more than before: a subscription left over from an earlier press would
        // have added another.
        QCOMPARE(toasts(), QStringList({kNoNetwork, kNoNetwork}));
    }

    void twoPressesBeforeTheResultOpenOneDialog()
    {
        // Both triggers run before control returns to the event loop, so the second press always
        // comes ahead of the first one's answer.
        QCOMPARE(pressFirmwareUpdate(2), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->server()->requests().size(), 1, 5000);
        // The count had already reached 1; the further wait gives a second request the time to
        // show up.
        QTest::qWait(300);
        QCOMPARE(m_bed->server()->requests().size(), 1);
    }

    void robotGoneBeforeTheResult()
    {
        QSignalSpy lookups(CommonHelper::getInstance(), &CommonHelper::sigLookUpHostResult);
        DialogPresser presser(QStringLiteral("取消"));
        m_topView->m_pFWupdateAction->trigger();
        // The trigger has returned but the answer is still to come, so the link passes the check
        // at the press and is gone at the one after the lookup.
        m_bed->link()->m_bConnected = false;
        QVERIFY(lookups.wait(10000));
        QCOMPARE(toasts(), QStringList{kNoRobot});
        QCOMPARE(presser.handled(), 0);
        QVERIFY(m_bed->server()->requests().isEmpty());
    }
};

QUORIN_TEST_MAIN(TestMenuActions)
#include "tst_menuactions.moc"
