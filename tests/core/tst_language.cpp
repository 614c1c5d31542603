/*
 * Tests switching the interface language: who is notified and in what order, which language is
 * stored and chosen at startup, and which texts appear afterwards. The listener tests share one
 * process-wide language changer, so they compare its node count with a figure taken within the
 * same test. Destroying a listener leaves its node in place until a posted clean-up event is
 * handled, and helpers deliver or count that event. The other tests set a stored language code in
 * the configuration, then check the returned number, the stored code or the translated text. Each
 * test runs in its own sandbox with the configuration loaded afresh.
 */
#include "TestSupport.h"

#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/LanguageChanger.h"
#include "core/LanguageListener.h"
#include "core/ProjectType.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QXmlStreamReader>

#include <functional>
#include <new>

namespace {

// Records its name in a shared log when notified, then runs an optional action.
class RecordingListener : public LanguageListener
{
public:
    // The log is borrowed, so tests declare it before the listeners that write to it. Constructing
    // a listener is enough to have it notified; no test registers one by hand.
    RecordingListener(QString name, QStringList* log, std::function<void()> action = {})
        : m_name(std::move(name))
        , m_log(log)
        , m_action(std::move(action))
    {
    }
    void languageChanged(LanguageChanger*) override
    {
        // The name goes in before the action runs, so a listener whose action creates or destroys
        // others still stands in the log at its own turn.
        m_log->append(m_name);
        if (m_action)
            m_action();
    }

private:
    QString m_name;
    QStringList* m_log;
    std::function<void()> m_action;
};

// A widget-like listener that rebuilds its texts from the catalogue on every switch.
class TextListener : public LanguageListener
{
public:
    // The three texts stay empty until the first switch, so a filled text shows that the
    // notification arrived. Looking them up here also shows that the new catalogue is in use by
    // the time listeners are called.
    void languageChanged(LanguageChanger*) override
    {
        failureText = QCoreApplication::translate("Net::ConnectorInstance", "请求失败");
        disconnectedText = QCoreApplication::translate("Net::ConnectorInstance", "连接已断开");
        robotName = mapProjectTypeName(27);
    }
    QString failureText;
    QString disconnectedText;
    QString robotName;
};

// The same instance serves every test in the process, so nodes left behind by one test would show
// up in the counts of the next.
LanguageChanger* changer()
{
    return LanguageChanger::getInstance();
}

void handleDeferredRemovals()
{
    // Delivers only this event type and only to the changer, at once and without running an event
    // loop, so no other pending event can disturb the counts.
    QCoreApplication::sendPostedEvents(changer(), LanguageChanger::DeferredRemovalEvent);
}

// Counts the clean-up events that reach the language changer.
class CleanUpCounter : public QObject
{
public:
    // As an event filter this object sees each event before the changer does.
    CleanUpCounter() { changer()->installEventFilter(this); }
    ~CleanUpCounter() override { changer()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == LanguageChanger::DeferredRemovalEvent)
            ++count;
        // Returning false passes the event on; returning true would swallow it and the nodes would
        // never be erased.
        return false;
    }
};

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    // Loading after the sandbox is made drops values an earlier test left in memory, which the
    // "nothing stored" case relies on. Handling pending removals lets the node counts start from a
    // settled state.
    void init()
    {
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        Config::load();
        handleDeferredRemovals();
    }
    void cleanup()
    {
        // The listeners local to the test are gone by now, so their nodes can be erased before the
        // next test counts.
        handleDeferredRemovals();
        m_sandbox.reset();
    }

    void notifiesInRegistrationOrder()
    {
        QStringList log;
        RecordingListener a("a", &log);
        RecordingListener b("b", &log);
        // Held by pointer so that it can be destroyed while its neighbours on both sides live on.
        auto c = std::make_unique<RecordingListener>("c", &log);
        RecordingListener d("d", &log);
        changer()->setLanguage(LanguageChanger::English);
        QCOMPARE(log, (QStringList{"a", "b", "c", "d"}));

        // Destroyed between walks: skipped at once, erased only when the event loop comes by.
        const int nodes = changer()->listenerCount();
        c.reset();
        // The count still includes the dead listener's node; only the clean-up event brings it
        // down.
        QCOMPARE(changer()->listenerCount(), nodes);
        log.clear();
        changer()->setLanguage(LanguageChanger::SChinese);
        QCOMPARE(log, (QStringList{"a", "b", "d"}));
        handleDeferredRemovals();
        QCOMPARE(changer()->listenerCount(), nodes - 1);
    }

    // Many listeners going at once (a closed document's blocks) are erased in one go; the
    // others keep their order, and positions stay right for later removals.
    void manyRemovedAtOnce()
    {
        QStringList log;
        std::vector<std::unique_ptr<RecordingListener>> listeners;
        for (int i = 0; i < 40; ++i)
            listeners.push_back(std::make_unique<RecordingListener>(QString::number(i), &log));
        const int nodes = changer()->listenerCount();
        QStringList expected;
        // Installed before the first destruction.
        CleanUpCounter cleanUps;
        for (int i = 0; i < 40; ++i) {
            if (i % 3 == 0)
                listeners[i].reset();
            else
                expected.append(QString::number(i));
        }
        handleDeferredRemovals();
        // The multiples of 3 from 0 to 39 are 14 numbers, which leaves 26 listeners.
        QCOMPARE(changer()->listenerCount(), nodes - 14);
        // All 14 destructions share a single clean-up event.
        QCOMPARE(cleanUps.count, 1);
        changer()->setLanguage(LanguageChanger::English);
        QCOMPARE(log.mid(log.size() - expected.size()), expected);

        // 38 and 1 are the last and the first survivors, since 39 and 0 went in the first round.
        // Removing them works only if positions were updated after that erasure. The total removed
        // is then 14 + 2 = 16.
        listeners[38].reset();
        listeners[1].reset();
        handleDeferredRemovals();
        QCOMPARE(changer()->listenerCount(), nodes - 16);
        log.clear();
        changer()->setLanguage(LanguageChanger::SChinese);
        expected.removeOne(QStringLiteral("38"));
        expected.removeOne(QStringLiteral("1"));
        QCOMPARE(log.mid(log.size() - expected.size()), expected);
    }

    void listenerDestroyedDuringWalk()
    {
        QStringList log;
        RecordingListener* victim = nullptr;
        // The victim is captured by reference because it has to be created after the killer, to
        // stand later in the walk. Setting it to null makes a second delete harmless.
        RecordingListener killer("killer", &log, [&victim] {
            delete victim;
            victim = nullptr;
        });
        RecordingListener middle("middle", &log);
        victim = new RecordingListener("victim", &log);
        RecordingListener last("last", &log);
        const int nodes = changer()->listenerCount();

        changer()->setLanguage(LanguageChanger::English);
        QCOMPARE(log, (QStringList{"killer", "middle", "last"}));
        // The walk skipped the victim but kept its node, so positions did not move under the loop.
        QCOMPARE(changer()->listenerCount(), nodes);
        handleDeferredRemovals();
        QCOMPARE(changer()->listenerCount(), nodes - 1);
    }

    void listenerCreatedDuringWalk()
    {
        QStringList log;
        std::unique_ptr<RecordingListener> created;
        RecordingListener creator("creator", &log, [&] {
            // The guard keeps later walks from replacing the listener made in the first one.
            if (!created)
                created = std::make_unique<RecordingListener>("created", &log);
        });
        RecordingListener other("other", &log);
        changer()->setLanguage(LanguageChanger::English);
        // The new listener joins at the end and is still reached by the walk that was running when
        // it was created.
        QCOMPARE(log, (QStringList{"creator", "other", "created"}));
    }

    // A listener built at the address of one destroyed earlier, before event 1012 is handled,
    // takes over the old node at its old position and is not erased by that event.
    void recreatedAtSameAddressKeepsNode()
    {
        QStringList log;
        // Raw storage lets two listeners be built in turn at exactly the same address. Nothing
        // destroys them automatically, hence the explicit destructor calls.
        alignas(RecordingListener) unsigned char storage[sizeof(RecordingListener)];
        auto* first = new (storage) RecordingListener("first", &log);
        RecordingListener after("after", &log);
        const int nodes = changer()->listenerCount();

        first->~RecordingListener();
        auto* second = new (storage) RecordingListener("second", &log);
        QCOMPARE(static_cast<void*>(second), static_cast<void*>(first));
        // Unchanged, because the second listener took over the waiting node instead of adding one.
        QCOMPARE(changer()->listenerCount(), nodes);

        handleDeferredRemovals();
        QCOMPARE(changer()->listenerCount(), nodes);
        changer()->setLanguage(LanguageChanger::English);
        // A newly appended node would have given "after", "second" instead.
        QCOMPARE(log, (QStringList{"second", "after"}));

        second->~RecordingListener();
        handleDeferredRemovals();
        QCOMPARE(changer()->listenerCount(), nodes - 1);
    }

    // A listener may run a nested event loop (a dialog, the credential store); a node erased
    // meanwhile must not shift the positions of the walk in progress.
    void nestedEventLoopDuringWalkSkipsNobody()
    {
        QStringList log;
        auto* early = new RecordingListener("early", &log);
        RecordingListener nested("nested", &log, [&early] {
            delete early;
            early = nullptr;
            // Delivers the clean-up event while the walk is still under way. With nodes at
            // positions 0, 1 and 2, erasing "early" now would move "late" from 2 to 1, and the
            // walk, going on to 2, would miss it.
            QCoreApplication::processEvents();
        });
        RecordingListener late("late", &log);
        const int nodes = changer()->listenerCount();

        changer()->setLanguage(LanguageChanger::English);
        QCOMPARE(log, (QStringList{"early", "nested", "late"}));
        QCOMPARE(changer()->listenerCount(), nodes);
        // The erasure was put off until after the walk, so the event loop is run until the count
        // drops.
        QTRY_COMPARE(changer()->listenerCount(), nodes - 1);
    }

    // An absent or empty value gives 0 and an unknown one -1. Codes must match exactly, including
    // case and spaces.
    void defaultLang_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing stored") << false << QString() << 0;
        QTest::newRow("empty") << true << "" << 0;
        QTest::newRow("en") << true << "en" << 1;
        QTest::newRow("zh-CHS") << true << "zh-CHS" << 2;
        QTest::newRow("zh-CHT") << true << "zh-CHT" << 3;
        QTest::newRow("fr") << true << "fr" << -1;
        QTest::newRow("case differs") << true << "zh-chs" << -1;
        QTest::newRow("padded") << true << " en" << -1;
    }
    void defaultLang()
    {
        QFETCH(bool, stored);
        QFETCH(QString, value);
        QFETCH(int, expected);
        if (stored)
            Config::setValue("lang.default", value);
        QCOMPARE(LanguageChanger::defaultLang(), expected);
    }

    void setDefaultLang_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("stored");
        QTest::newRow("English") << 1 << "en";
        QTest::newRow("simplified") << 2 << "zh-CHS";
        QTest::newRow("traditional") << 3 << "zh-CHT";
        QTest::newRow("0") << 0 << "fr";
        QTest::newRow("4") << 4 << "fr";
        QTest::newRow("-1") << -1 << "fr";
    }
    void setDefaultLang()
    {
        QFETCH(int, language);
        QFETCH(QString, stored);
        // A value that none of the languages stores, so finding it afterwards shows that the call
        // changed nothing.
        Config::setValue("lang.default", "fr");
        LanguageChanger::setDefaultLang(static_cast<LanguageChanger::eLanguage>(language));
        QCOMPARE(Config::getValue("lang.default"), stored);

        // Only a stored language is saved; other values leave the file unwritten.
        const bool saved = QFile::exists(Config::configFilePath());
        QCOMPARE(saved, stored != "fr");
        if (saved) {
            // Overwrites the value in memory only, so the right code after loading can have come
            // only from the file.
            Config::setValue("lang.default", "in memory only");
            Config::load();
            QCOMPARE(Config::getValue("lang.default"), stored);
        }
    }

    // The language stored already is not written again (each start stores it).
    void setDefaultLangKeepsAnUnchangedFile()
    {
        LanguageChanger::setDefaultLang(LanguageChanger::TChinese);
        // With the file removed, any write shows up as the file existing again.
        QVERIFY(QFile::remove(Config::configFilePath()));
        LanguageChanger::setDefaultLang(LanguageChanger::TChinese);
        QVERIFY(!QFile::exists(Config::configFilePath()));
        LanguageChanger::setDefaultLang(LanguageChanger::English);
        QVERIFY(QFile::exists(Config::configFilePath()));
        Config::load();
        QCOMPARE(Config::getValue("lang.default"), QStringLiteral("en"));
    }

    void startupLanguage_data()
    {
        // Asked of the machine, so the fallback rows hold under any system locale.
        const int system = getSystemLang();
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("language");
        QTest::newRow("stored traditional") << "zh-CHT" << 3;
        QTest::newRow("stored English") << "en" << 1;
        QTest::newRow("unknown code") << "fr" << system;
        QTest::newRow("nothing stored") << "" << system;
    }
    void startupLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(int, language);
        Config::setValue("lang.default", stored);
        QCOMPARE(getDefaultLang(), language);
        // The chosen language is also stored: an unknown "fr" is replaced by the code of the
        // system language.
        QCOMPARE(Config::getValue("lang.default"), LanguageChanger::s_languageCodes.at(language));
    }

    // Chinese counts as traditional if either the script or the territory calls for it: Simplified
    // script in Hong Kong gives 3, and so does Traditional script in Singapore. Languages other
    // than Chinese give 1.
    void languageForLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("language");
        QTest::newRow("zh_CN") << QLocale("zh_CN") << 2;
        QTest::newRow("zh_SG") << QLocale("zh_SG") << 2;
        QTest::newRow("zh") << QLocale("zh") << 2;
        QTest::newRow("zh_Hans_HK") << QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::HongKong) << 3;
        QTest::newRow("zh_TW") << QLocale("zh_TW") << 3;
        QTest::newRow("zh_HK") << QLocale("zh_HK") << 3;
        QTest::newRow("zh_MO") << QLocale("zh_MO") << 3;
        QTest::newRow("zh-Hant-SG") << QLocale("zh-Hant-SG") << 3;
        QTest::newRow("zh_Hant") << QLocale("zh_Hant") << 3;
        QTest::newRow("en_US") << QLocale("en_US") << 1;
        QTest::newRow("ja_JP") << QLocale("ja_JP") << 1;
        QTest::newRow("fr_FR") << QLocale("fr_FR") << 1;
        QTest::newRow("C") << QLocale::c() << 1;
    }
    void languageForLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, language);
        // The leading :: is needed because this test method hides the global function of the same
        // name.
        QCOMPARE(::languageForLocale(locale), language);
    }

    void switchRetranslatesListeners_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("disconnected");
        QTest::addColumn<QString>("stored");
        QTest::newRow("English") << 1 << "Request failed" << "Disconnected" << "en";
        QTest::newRow("simplified") << 2 << QStringLiteral("请求失败") << QStringLiteral("连接已断开") << "zh-CHS";
        QTest::newRow("traditional") << 3 << QStringLiteral("請求失敗") << QStringLiteral("連接已斷開") << "zh-CHT";
        // Any other value loads English and stores nothing.
        QTest::newRow("5") << 5 << "Request failed" << "Disconnected" << "zh-CHT";
    }
    void switchRetranslatesListeners()
    {
        QFETCH(int, language);
        QFETCH(QString, failure);
        QFETCH(QString, disconnected);
        QFETCH(QString, stored);
        Config::setValue("lang.default", "zh-CHT");
        TextListener listener;
        changer()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        // The number is kept as given, so the row with 5 reports 5 although English texts are
        // loaded.
        QCOMPARE(static_cast<int>(changer()->language()), language);
        QCOMPARE(listener.failureText, failure);
        QCOMPARE(listener.disconnectedText, disconnected);
        QCOMPARE(listener.robotName, QStringLiteral("Tarsel 5"));
        QCOMPARE(Config::getValue("lang.default"), stored);
    }

    // Traditional Chinese in Taiwan's words: no mainland term for software, file, default, port,
    // firmware, network or program in any translation (the source texts are simplified Chinese).
    void traditionalChineseUsesTaiwanTerms()
    {
        QFile file(QuorinTest::sourceDir() + QStringLiteral("/res/translations/tr_zh_tw.ts"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QXmlStreamReader ts(&file);
        QStringList found;
        while (!ts.atEnd()) {
            if (ts.readNext() != QXmlStreamReader::StartElement || ts.name() != QLatin1String("translation"))
                continue;
            // Raises a reader error if the element holds child elements, which ends the loop.
            const QString text = ts.readElementText();
            for (const char* term : {"軟件", "文件", "默認", "缺省", "端口", "固件", "網絡", "程序"}) {
                if (text.contains(QString::fromUtf8(term)))
                    found.append(text);
            }
        }
        // A parse error also ends the loop, so without this check a file read only in part could
        // pass.
        QVERIFY(!ts.hasError());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(" | "))));
    }

    // Qt's own dialogs speak the interface language, and an open one switches with it: the
    // file dialogs' labels and buttons, as the non-native dialog shows them.
    void qtDialogsFollowTheLanguage()
    {
        QFileDialog dialog(nullptr, QStringLiteral("caption"), QString(), QStringLiteral("*.sb2"));
        // A native dialog would not have the child widgets looked up by name below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(lookIn && fileName && buttons);
        // Look in, file name, Save (the save dialog's accept button), Open, Cancel.
        auto texts = [&] {
            // Changing translators posts LanguageChange events; they must be delivered, here to
            // all receivers, before the labels are read.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
            QStringList shown{lookIn->text(), fileName->text()};
            for (auto mode : {QFileDialog::AcceptSave, QFileDialog::AcceptOpen}) {
                // The accept button's label depends on the mode, so one dialog yields both Save
                // and Open.
                dialog.setAcceptMode(mode);
                for (QAbstractButton* button : buttons->buttons()) {
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                        shown << button->text();
                }
            }
            shown << buttons->button(QDialogButtonBox::Cancel)->text();
            return shown;
        };

        const QStringList english{"Look in:", "File &name:", "&Save", "&Open", "Cancel"};
        changer()->setLanguage(LanguageChanger::English);
        QCOMPARE(texts(), english);
        changer()->setLanguage(LanguageChanger::SChinese);
        QCOMPARE(texts(), (QStringList{"查找范围：", "文件名称(&N)：", "保存(&S)", "打开(&O)", "取消"}));
        changer()->setLanguage(LanguageChanger::TChinese);
        QCOMPARE(texts(), (QStringList{"尋找於：", "檔名(&N)：", "儲存(&S)", "開啟(&O)", "取消"}));
        // Going back to English checks that no Chinese text stays behind in the open dialog.
        changer()->setLanguage(LanguageChanger::English);
        QCOMPARE(texts(), english);
    }

private:
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
};

QUORIN_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
