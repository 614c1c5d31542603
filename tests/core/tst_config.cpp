/*
 * Checks how the settings and the firmware version list move between memory, their two JSON files
 * and the store that holds the password. Config::load() fills the memory from the file, setValue()
 * changes the memory alone, and save() writes the file and hands a changed password to the store.
 * What goes wrong on the way is queued as notices, which takeNotices() returns and clears, so the
 * tests count them to see that the user is told once. The settings are static and outlive a test;
 * init() and cleanup() therefore give each run a sandbox folder and a store of its own. The
 * version list belongs to a Config object, and Config::shared() is the one filled by a load.
 */
#include "TestSupport.h"

#include "MemorySecretStore.h"
#include "MessageCapture.h"

#include "core/Config.h"
#include "core/JsonTextReader.h"
#include "core/SandBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using QuorinTest::fileContents;
using QuorinTest::FileSizeLimit;
using QuorinTest::writeFile;

namespace {

// The good file that a refused save must leave byte for byte. Tests that load it tell the old
// value by "robot-old".
const QByteArray kOldConfig = "{\n    \"lang.default\": \"en\",\n    \"ssid.id\": \"robot-old\"\n}\n";

} // namespace

class TestConfig : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and before every data row, so no row sees the files or
    // the store of another. The sandbox comes first because the paths that Config uses lie in it.
    void init()
    {
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        m_store = std::make_unique<MemorySecretStore>();
        m_storeScope = std::make_unique<SecretStoreScope>(m_store.get());
        // Throws away notices still queued from an earlier run; otherwise the checks for exactly
        // one notice, or none, would count them too.
        Config::takeNotices();
    }
    // Runs after a failed test as well. The scope was given a bare pointer to the store, so it has
    // to end before the store is destroyed, and the sandbox goes last: the reverse of init().
    void cleanup()
    {
        m_storeScope.reset();
        m_store.reset();
        m_sandbox.reset();
    }

    // Follows values through one full cycle: set, saved, compared as bytes, changed in memory,
    // loaded again. The key with quotes and a backslash and the value with a line feed show that
    // escaping works in both directions.
    void roundTripWritesExactBytes()
    {
        // Written the user's alone whatever the umask: read back only where nobody else may write it.
        const mode_t umaskBefore = ::umask(002);
        // The umask belongs to the whole process, and a failing QCOMPARE returns from the function
        // at once, so a guard puts it back on each way out.
        const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        Config::load();
        QVERIFY(QDir(Config::configFolder()).exists());
        // A key that was never set reads as an empty string, not as an error.
        QCOMPARE(Config::getValue("never.set"), QString());

        Config::setValue("ssid.id", QStringLiteral("机器人-01"));
        Config::setValue("lang.default", "zh-CHS");
        Config::setValue("SoundEffect.Enable", "1");
        Config::setValue("a \"quoted\"\\key", "line\nbreak");
        Config::save();

        // Indented by four spaces, keys by character code, UTF-8 written as it is, final line feed.
        const QByteArray expected = "{\n"
                                    "    \"SoundEffect.Enable\": \"1\",\n"
                                    "    \"a \\\"quoted\\\"\\\\key\": \"line\\nbreak\",\n"
                                    "    \"lang.default\": \"zh-CHS\",\n"
                                    "    \"ssid.id\": \"\xE6\x9C\xBA\xE5\x99\xA8\xE4\xBA\xBA-01\"\n"
                                    "}\n";
        QCOMPARE(fileContents(Config::configFilePath()), expected);
        // Mode 0600. With the umask 002 a file created the plain way would be 0664, which the
        // group may write. Qt reports the owner's rights a second time as those of the current
        // user, hence four flags.
        QCOMPARE(QFile::permissions(Config::configFilePath()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        // Not saved, so the load that follows must replace it with the value in the file.
        Config::setValue("ssid.id", "changed in memory");
        Config::load();
        QCOMPARE(Config::getValue("ssid.id"), QStringLiteral("机器人-01"));
        QCOMPARE(Config::getValue("lang.default"), QStringLiteral("zh-CHS"));
        QCOMPARE(Config::getValue("a \"quoted\"\\key"), QStringLiteral("line\nbreak"));
    }

    // A hotspot name that begins with U+FEFF, typed or in a file another program wrote (the mark
    // raw, which Qt's reader drops from the start of a text), is the same after every restart.
    void leadingMarkKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        // An empty array means there is no prepared file: the test types the values through
        // setValue() and saves them itself.
        QTest::newRow("typed") << QByteArray();
        QTest::newRow("raw in the file") << QByteArray("{\"ssid.id\": \"\xEF\xBB\xBFrobot\", "
                                                       "\"\xEF\xBB\xBFkey\": \"\xEF\xBB\xBF\"}");
    }
    void leadingMarkKept()
    {
        QFETCH(QByteArray, file);
        const QString mark(QChar(0xFEFF));
        if (file.isEmpty()) {
            Config::load();
            Config::setValue("ssid.id", mark + "robot");
            Config::setValue(mark + "key", mark);
            Config::save();
        } else {
            QVERIFY(writeFile(Config::configFilePath(), file));
        }
        // Two rounds, because they read different files: in the "raw in the file" row the first
        // load reads the foreign text, and the second reads what save() made of it.
        for (int restart = 0; restart < 2; ++restart) {
            Config::load();
            QCOMPARE(Config::getValue("ssid.id"), mark + "robot");
            QCOMPARE(Config::getValue(mark + "key"), mark);
            // Would give the value if the mark had been stripped from the key and the entry filed
            // under plain "key".
            QCOMPARE(Config::getValue("key"), QString());
            Config::save();
            // The three raw bytes may not appear in what save() writes, or Qt's reader could drop
            // the mark again at the next load. The value itself must still be there, as the next
            // round shows.
            QVERIFY(!fileContents(Config::configFilePath()).contains("\xEF\xBB\xBF"));
        }
        QVERIFY(Config::takeNotices().isEmpty());
    }

    // "kept" holds what getValue() must return after the load, and "saved" the exact bytes that
    // the next save writes from it.
    void valuesThatAreNoTexts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QVariantMap>("kept");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("no text at all")
            << QByteArray(R"({"lang.default": 5, "ssid.id": ["MyHotspot"], "SoundEffect.Enable": true})") << true
            << QVariantMap{} << QByteArray("{\n}\n");
        // The number, the object and the null are dropped, while "empty" stays: an empty text is
        // still a text, so its key is written again by the save.
        QTest::newRow("texts among other values")
            << QByteArray(R"({"zeta.unknown":"kept","SoundEffect.Enable":0,"nested":{"a":"b"},"flag":null,)"
                          R"("lang.default":"zh-CHT","ssid.id":"机器人","empty":""})")
            << true << QVariantMap{{"zeta.unknown", "kept"}, {"lang.default", "zh-CHT"}, {"ssid.id", "机器人"}, {"empty", ""}}
            << QByteArray("{\n"
                          "    \"empty\": \"\",\n"
                          "    \"lang.default\": \"zh-CHT\",\n"
                          "    \"ssid.id\": \"\xE6\x9C\xBA\xE5\x99\xA8\xE4\xBA\xBA\",\n"
                          "    \"zeta.unknown\": \"kept\"\n"
                          "}\n");
        // A key the program does not know is no damage. Here each value is a text, so there is no
        // notice and no file is set aside.
        QTest::newRow("texts only, keys of others among them")
            << QByteArray(R"({"zeta.unknown":"kept","lang.default":"en","SoundEffect.Enable":"0"})") << false
            << QVariantMap{{"zeta.unknown", "kept"}, {"lang.default", "en"}, {"SoundEffect.Enable", "0"}}
            << QByteArray("{\n"
                          "    \"SoundEffect.Enable\": \"0\",\n"
                          "    \"lang.default\": \"en\",\n"
                          "    \"zeta.unknown\": \"kept\"\n"
                          "}\n");
    }
    // A value that is not a text makes the file a damaged one: it is set aside byte for byte
    // before anything writes over it, and the user is told once. Every text is kept, also those
    // of keys the program does not use; the other values go back to their defaults.
    void valuesThatAreNoTexts()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        QFETCH(QVariantMap, kept);
        QFETCH(QByteArray, saved);
        QVERIFY(writeFile(Config::configFilePath(), content));
        Config::load();
        // One loop covers both outcomes: for a key that is not in "kept", value() gives an invalid
        // QVariant whose text is empty, which is just what a dropped value must read as.
        for (const char* key : {"lang.default", "ssid.id", "SoundEffect.Enable", "nested", "flag"})
            QCOMPARE(Config::getValue(key), kept.value(key).toString());
        for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
            QCOMPARE(Config::getValue(it.key()), it.value().toString());

        const QList<Config::Notice> notices = Config::takeNotices();
        if (damaged) {
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.first().kind, Config::Notice::DamagedValuesDropped);
            QCOMPARE(notices.first().path, Config::damagedFilePath());
            QCOMPARE(fileContents(Config::damagedFilePath()), content);
            // The file was moved and not copied, so nothing is in its place until the save below
            // writes the texts that were kept.
            QVERIFY(!QFile::exists(Config::configFilePath()));
        } else {
            QVERIFY(notices.isEmpty());
            QVERIFY(!QFile::exists(Config::damagedFilePath()));
        }

        Config::save();
        QCOMPARE(fileContents(Config::configFilePath()), saved);
        // Told once: the next start finds a good file and leaves the damaged one as it is.
        Config::load();
        QVERIFY(Config::takeNotices().isEmpty());
        if (damaged)
            QCOMPARE(fileContents(Config::damagedFilePath()), content);
    }

    void unusableFileReadsEmpty_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << false << QByteArray();
        // A file of no bytes counts as damaged, unlike a missing one: it is there, but it holds no
        // JSON object.
        QTest::newRow("empty") << true << QByteArray();
        QTest::newRow("not JSON") << true << QByteArray("lang.default=en");
        QTest::newRow("truncated") << true << QByteArray("{\n    \"lang.default\": \"en\",\n    \"ssid.id\"");
        QTest::newRow("array") << true << QByteArray("[\"en\"]");
    }
    // A file that is there but unusable is set aside before anything writes over it, and the
    // user is told once; the newest damaged file is the one kept.
    void unusableFileReadsEmpty()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        // An older damaged file is already in place, to show that a new one replaces it and that a
        // missing settings file leaves it alone.
        QVERIFY(writeFile(Config::damagedFilePath(), "older damage"));
        if (present)
            QVERIFY(writeFile(Config::configFilePath(), content));
        // Put into memory before the load, which must empty the memory even when it finds nothing
        // it can read; otherwise the old value would pass for one from the file.
        Config::setValue("lang.default", "from before");
        MessageCapture capture;
        Config::load();
        QCOMPARE(Config::getValue("lang.default"), QString());

        Config::save();
        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n}\n"));
        const QList<Config::Notice> notices = Config::takeNotices();
        // A missing file is the ordinary first start: no notice, and the older damaged file is not
        // touched.
        if (!present) {
            QVERIFY(notices.isEmpty());
            QCOMPARE(fileContents(Config::damagedFilePath()), QByteArray("older damage"));
            return;
        }
        QCOMPARE(fileContents(Config::damagedFilePath()), content);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().kind, Config::Notice::DamagedFileKept);
        QCOMPARE(notices.first().path, Config::damagedFilePath());
        QVERIFY(capture.contains(QStringLiteral("moved to ") + Config::damagedFilePath()));

        // Told once: the next start finds a good file.
        Config::load();
        QVERIFY(Config::takeNotices().isEmpty());
        QCOMPARE(fileContents(Config::damagedFilePath()), content);
    }

    // A named pipe or a socket in the place of the settings file, or of the version list, is set
    // aside or read as empty at once, as a damaged file is, said to be no regular file: opening a
    // named pipe would wait until another program wrote into it, and no window would appear.
    void namedPipeIsSetAside_data()
    {
        QTest::addColumn<bool>("socket");
        QTest::newRow("named pipe") << false;
        QTest::newRow("socket") << true;
    }
    void namedPipeIsSetAside()
    {
        QFETCH(bool, socket);
        QVERIFY(QDir().mkpath(Config::configFolder()));
        // Both files are replaced, since a load that waited on either one would hang the test in
        // the "named pipe" row.
        for (const QString& path : {Config::configFilePath(), Config::getJsonPath()}) {
            QVERIFY(QuorinTest::makeSpecialFile(path, QLatin1String(socket ? "socket" : "pipe")));
        }
        Config::load();
        const QList<Config::Notice> notices = Config::takeNotices();
        // One notice for the two special files, and it is about the settings file.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().kind, Config::Notice::DamagedFileKept);
        QCOMPARE(notices.first().path, Config::damagedFilePath());
        QCOMPARE(notices.first().detail, QStringLiteral("cannot be read (not a regular file)"));
        // It exists but is no regular file, so the pipe or socket itself was moved, without being
        // opened or copied.
        QVERIFY(QFileInfo::exists(Config::damagedFilePath()) && !QFileInfo(Config::damagedFilePath()).isFile());
        QVERIFY(Config::shared()->getupdateConfigValues().isEmpty());

        // With the special file out of the way, an ordinary save works again in the same run.
        Config::setValue("lang.default", "en");
        Config::save();
        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n    \"lang.default\": \"en\"\n}\n"));
    }

    // Neither load() nor setValue() creates the settings file; that is left to save(). The second
    // load finds no file and so drops the value.
    void setValueWithoutSaveIsLost()
    {
        Config::load();
        Config::setValue("ssid.id", "unsaved");
        Config::load();
        QCOMPARE(Config::getValue("ssid.id"), QString());
        QVERIFY(!QFile::exists(Config::configFilePath()));
    }

    // The password is set like any other key, but save() splits it off: the file gets the hotspot
    // name and the store gets the password.
    void passwordGoesToStoreNeverToFile()
    {
        Config::load();
        Config::setValue("ssid.id", "robot");
        Config::setValue(Config::PasswordKey, QStringLiteral("s3cret-密码"));
        Config::save();

        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n    \"ssid.id\": \"robot\"\n}\n"));
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("s3cret-密码"));

        // Clears the password in memory without a save, so the store keeps its entry and the value
        // read after the load can have come from nowhere else.
        Config::setValue(Config::PasswordKey, QString());
        Config::load();
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("s3cret-密码"));
    }

    // The store counts the requests made to it. Saving an unchanged password must add none, and a
    // changed one adds exactly one, the write, with no read before it.
    void unchangedPasswordIsNotSentAgain()
    {
        m_store->entries.insert(Config::PasswordKey, "kept");
        Config::load();
        const int callsAfterLoad = m_store->calls;
        Config::save();
        Config::save();
        QCOMPARE(m_store->calls, callsAfterLoad);

        Config::setValue(Config::PasswordKey, "other");
        Config::save();
        QCOMPARE(m_store->calls, callsAfterLoad + 1);
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("other"));
    }

    // Start-up loads the settings without reaching the store (it may start a service or ask to
    // unlock); the first caller of the password reads it, once per load.
    void storeIsReadWhenThePasswordIsFirstAskedFor()
    {
        m_store->entries.insert(Config::PasswordKey, "kept");
        Config::load();
        QCOMPARE(Config::getValue("ssid.id"), QString());
        Config::setValue("lang.default", "en");
        Config::save();
        // Not one call so far, although a save has run. A password that was not read yet must be
        // told apart from one set to empty: taken for empty, it would be removed from the store by
        // this save.
        QCOMPARE(m_store->calls, 0);
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("kept"));

        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("kept"));
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("kept"));
        // Two reads but one request: the first answer is kept in memory until the next load.
        QCOMPARE(m_store->calls, 1);

        // A password typed before any read replaces the stored one without reading it.
        Config::load();
        Config::setValue(Config::PasswordKey, "typed");
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("typed"));
        // Still 1: the new load made the password unread again, but the typed one is answered from
        // memory, so the store is not asked.
        QCOMPARE(m_store->calls, 1);
        Config::save();
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("typed"));
    }

    // Setting an empty password is a deliberate removal. It works without reading the old one
    // first, and the key does not turn up in the file either.
    void emptyPasswordRemovesStoreEntry()
    {
        m_store->entries.insert(Config::PasswordKey, "old");
        Config::load();
        Config::setValue(Config::PasswordKey, QString());
        Config::save();
        QVERIFY(!m_store->entries.contains(Config::PasswordKey));
        QVERIFY(!fileContents(Config::configFilePath()).contains("ssid.pwd"));
    }

    // An old file still carries the password as plain text. The load takes it from there, and the
    // first save hands it to the store and writes the file without it.
    void legacyPasswordMovesToStore()
    {
        QVERIFY(writeFile(Config::configFilePath(), "{\"ssid.id\":\"robot\",\"ssid.pwd\":\"legacy\"}"));
        Config::load();
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("legacy"));

        Config::save();
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("legacy"));
        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n    \"ssid.id\": \"robot\"\n}\n"));
    }

    // A legacy value that is no password leaves the one in the store untouched. One that is no
    // text makes the file damaged: it is kept aside, with what the user may have meant.
    void legacyValueThatIsNoPasswordReadsTheStore_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("number") << QByteArray("12345678") << true;
        QTest::newRow("null") << QByteArray("null") << true;
        // An empty text is valid, so the file is not damaged and there is no notice; yet it is no
        // password either, and the one in the store is used.
        QTest::newRow("empty") << QByteArray("\"\"") << false;
        QTest::newRow("object") << QByteArray("{\"a\": \"b\"}") << true;
    }
    void legacyValueThatIsNoPasswordReadsTheStore()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, damaged);
        m_store->entries.insert(Config::PasswordKey, "stored");
        const QByteArray content = "{\"ssid.id\":\"robot\",\"ssid.pwd\":" + value + "}";
        QVERIFY(writeFile(Config::configFilePath(), content));
        Config::load();
        QCOMPARE(Config::takeNotices().size(), damaged ? 1 : 0);
        // The copy set aside still holds the value as it was written, for example the number
        // 12345678, which may be a password typed without quotes.
        if (damaged)
            QCOMPARE(fileContents(Config::damagedFilePath()), content);
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("stored"));

        Config::setValue("lang.default", "en"); // a language switch saves
        Config::save();
        // The legacy value must not reach the store in this save: sent as an empty password, it
        // would remove the entry.
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("stored"));
        QCOMPARE(fileContents(Config::configFilePath()),
                 QByteArray("{\n    \"lang.default\": \"en\",\n    \"ssid.id\": \"robot\"\n}\n"));
        // The file written by the save has no password key any more, so this load reads the store
        // by the ordinary way.
        Config::load();
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("stored"));
    }

    // The password of an old file leaves it only once the store has it: nothing is lost while
    // no store answers, and it moves at the first save after the store is back.
    void legacyPasswordStaysWhileStoreRefuses()
    {
        QVERIFY(writeFile(Config::configFilePath(), "{\"ssid.id\":\"robot\",\"ssid.pwd\":\"legacy\"}"));
        // Set before the load, so the store refuses from the first request on.
        m_store->setFailing(true);
        Config::load();
        {
            // The capture sits in a block of its own so that it covers this save alone. The log
            // has to say that the password stays in the file, but never the password itself.
            MessageCapture capture;
            Config::save();
            QVERIFY(capture.contains(QStringLiteral("Warning")));
            QVERIFY(capture.contains(QStringLiteral("stays in the file")));
            QVERIFY(!capture.contains(QStringLiteral("legacy")));
        }
        const QByteArray withPassword = "{\n    \"ssid.id\": \"robot\",\n    \"ssid.pwd\": \"legacy\"\n}\n";
        // The save did write the file, as its new layout shows, and put the old password back into
        // it because the store had not taken it.
        QCOMPARE(fileContents(Config::configFilePath()), withPassword);

        // Not offered again in this session (a locked store would prompt at every save), and
        // still kept in the file.
        const int calls = m_store->calls;
        Config::setValue("lang.default", "en");
        Config::save();
        QCOMPARE(m_store->calls, calls);
        QVERIFY(fileContents(Config::configFilePath()).contains("\"ssid.pwd\": \"legacy\""));

        // At the next start the store has recovered.
        Config::load();
        // Comes from the file again. A new load also ends the pause after a refusal, so the save
        // below offers the password once more, and only then does it leave the file.
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("legacy"));
        m_store->setFailing(false);
        Config::save();
        QCOMPARE(m_store->entries.value(Config::PasswordKey), QStringLiteral("legacy"));
        QCOMPARE(fileContents(Config::configFilePath()),
                 QByteArray("{\n    \"lang.default\": \"en\",\n    \"ssid.id\": \"robot\"\n}\n"));
    }

    // Staying in the file is a right of the old password alone. Once another is set, the save
    // removes the old one from the file, and the new one is held in memory although the store
    // refused it.
    void legacyPasswordReplacedWhileStoreRefuses()
    {
        QVERIFY(writeFile(Config::configFilePath(), "{\"ssid.pwd\":\"legacy\"}"));
        m_store->setFailing(true);
        Config::load();
        Config::setValue(Config::PasswordKey, "newer");
        Config::save();
        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n}\n"));
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("newer"));

        // The file no longer holds the old password, so it is never written back.
        Config::setValue(Config::PasswordKey, "legacy");
        Config::save();
        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n}\n"));
    }

    // Two ways to have no place for the password: a store that refuses each request, and no store
    // installed at all.
    void newPasswordKeptOutOfFileWithoutStore_data()
    {
        QTest::addColumn<bool>("storeInstalled");
        QTest::newRow("store refuses") << true;
        QTest::newRow("no store") << false;
    }
    void newPasswordKeptOutOfFileWithoutStore()
    {
        QFETCH(bool, storeInstalled);
        m_store->setFailing(true);
        // Takes the place of the scope made by init() for this test. A null pointer means that
        // there is no store.
        SecretStoreScope scope(storeInstalled ? m_store.get() : nullptr);
        Config::load();
        Config::setValue("ssid.id", "robot");
        Config::setValue(Config::PasswordKey, "fresh-secret");
        MessageCapture capture;
        Config::save();

        QCOMPARE(fileContents(Config::configFilePath()), QByteArray("{\n    \"ssid.id\": \"robot\"\n}\n"));
        QVERIFY(capture.contains(QStringLiteral("Warning")));
        QVERIFY(capture.contains(QStringLiteral("asked for again")));
        QVERIFY(!capture.contains(QStringLiteral("fresh-secret")));
        // The password is lost only with the memory; until the next load it can still be used.
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("fresh-secret"));

        // A changed password is offered again.
        const int calls = m_store->calls;
        // This save adds no request, as the refused password has not changed; only the one after
        // the change does. Two saves thus make one call, or none where no store is installed.
        Config::save();
        Config::setValue(Config::PasswordKey, "fresher-secret");
        Config::save();
        QCOMPARE(m_store->calls, calls + (storeInstalled ? 1 : 0));

        // Nothing was written anywhere, so after a load the password is gone and must be asked for
        // again.
        Config::load();
        QCOMPARE(Config::getValue(Config::PasswordKey), QString());
    }

    // A refused read gives an empty password and a line in the log, and the rest of the program
    // goes on. The save after it must not write the password key into the file.
    void unreadableStoreLeavesPasswordAbsent()
    {
        m_store->entries.insert(Config::PasswordKey, "unreachable");
        m_store->setFailing(true);
        MessageCapture capture;
        Config::load();
        QCOMPARE(Config::getValue(Config::PasswordKey), QString());
        QVERIFY(capture.contains(QStringLiteral("could not be read")));

        Config::save();
        QVERIFY(!fileContents(Config::configFilePath()).contains("ssid.pwd"));
    }

    void failedSaveKeepsPreviousFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("disk full") << "disk full";
        QTest::newRow("folder removed") << "folder removed";
        QTest::newRow("path is a folder") << "path is a folder";
    }
    void failedSaveKeepsPreviousFile()
    {
        QFETCH(QString, failure);
        QVERIFY(writeFile(Config::configFilePath(), kOldConfig));
        Config::load();
        // 200 characters make the new text far longer than the 16 bytes that the "disk full" row
        // allows, so that write is sure to fail.
        Config::setValue("ssid.id", QString(200, QLatin1Char('x')));

        if (failure == "folder removed") {
            QVERIFY(QDir(Config::configFolder()).removeRecursively());
        } else if (failure == "path is a folder") {
            // A folder now has the name of the settings file, so the new file cannot take its
            // place.
            QVERIFY(QFile::remove(Config::configFilePath()));
            QVERIFY(QDir().mkpath(Config::configFilePath()));
        }

        MessageCapture capture;
        if (failure == "disk full") {
            // Only the save runs under the limit, which ends with the block; the capture and the
            // checks after it may write freely.
            FileSizeLimit limit(16);
            Config::save();
        } else {
            Config::save();
        }
        QVERIFY(capture.contains(QStringLiteral("Warning")));
        QVERIFY(capture.contains(QStringLiteral("config.json not written")));
        // The value stays in memory after a failed save, so it can still be used and saved later.
        QCOMPARE(Config::getValue("ssid.id"), QString(200, QLatin1Char('x')));
        const QList<Config::Notice> notices = Config::takeNotices();
        QCOMPARE(notices.size(), 1);
        // A folder gone is one the settings cannot use until the user acts.
        QCOMPARE(notices.first().kind, failure == "folder removed" ? Config::Notice::FolderRefused : Config::Notice::NotSaved);
        QVERIFY(!notices.first().detail.isEmpty());

        if (failure == "disk full") {
            QCOMPARE(fileContents(Config::configFilePath()), kOldConfig);
            // The settings file is alone in its folder: a half-written temporary file may not be
            // left behind.
            QCOMPARE(QDir(Config::configFolder()).entryList(QDir::Files), QStringList{"config.json"});
        } else if (failure == "folder removed") {
            // A save does not create a missing folder again; it reports it.
            QVERIFY(!QDir(Config::configFolder()).exists());
            // The message names the folder that is missing.
            QCOMPARE(notices.first().detail, SandBox::folderProblem(Config::configFolder(), qt_error_string(ENOENT)));
        }
    }

    // Where the user may not write the settings (a folder of the user's that the user may not
    // write, or a file of root's), the log and the message say so in the settings' own words,
    // naming the folder or the file, and speak of no Save As, which is for projects. A folder of
    // root's is not the user's own: the settings are neither read from it nor saved there, which
    // the user is told once.
    void settingsTheUserMayNotWrite_data()
    {
        QTest::addColumn<QString>("refused"); // "folder", "file" or "root's folder"
        QTest::newRow("folder") << "folder";
        QTest::newRow("file") << "file";
        QTest::newRow("root's folder") << "root's folder";
    }
    void settingsTheUserMayNotWrite()
    {
        // Changing the owner of a folder and acting as another user are both left to root, so
        // without it these rows prove nothing and are skipped.
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        QFETCH(QString, refused);
        QVERIFY(writeFile(Config::configFilePath(), kOldConfig));
        // Qt's flags in hexadecimal, one digit each for owner, user, group and others: 0x7755 is
        // mode 0755. The other user must be able to pass through the sandbox, or each row would
        // fail for the wrong reason.
        QVERIFY(QFile::setPermissions(SandBoxPath, QFile::Permissions(0x7755)));
        const bool rootsFolder = refused == QLatin1String("root's folder");
        // In two of the rows the folder belongs to the user who will run the code. In the third it
        // stays root's, which is the very thing refused there.
        if (!rootsFolder)
            QVERIFY(::chown(QFile::encodeName(Config::configFolder()).constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        // 0500 lets the owner read but not write. In the "file" row the folder can be written, so
        // a new file could replace root's by a rename; the save must respect the file's own rights
        // and refuse all the same.
        QVERIFY(::chmod(QFile::encodeName(Config::configFolder()).constData(), refused == QLatin1String("folder") ? 0500 : 0755) == 0);
        // 0x6644 is mode 0644: root's file, which the other user can read but not write. The load
        // can therefore succeed in the rows where the folder is the user's own.
        QVERIFY(QFile::setPermissions(Config::configFilePath(), QFile::Permissions(0x6644)));
        const QString folder = Config::configFolder();
        const QString shown = refused == QLatin1String("folder")
                                  ? SandBox::folderProblem(folder, qt_error_string(EACCES))
                                  : refused == QLatin1String("file")
                                        ? Config::tr("没有写入 %1 的权限").arg(Config::configFilePath())
                                        : SandBox::tr("文件夹 %1 属于用户 %2，不是你的：程序不会在其中读取或保存任何数据。").arg(folder).arg(0);
        const QString logged = refused == QLatin1String("folder") ? QStringLiteral("the folder %1 cannot be written").arg(folder)
                               : refused == QLatin1String("file") ? QStringLiteral("the user may not write it")
                                                                  : QStringLiteral("the folder %1 belongs to user 0").arg(folder);

        // qInstallMessageHandler() takes a plain function pointer, so its lambda can capture
        // nothing and collects the lines in a static list.
        static QStringList s_lines;
        // QVERIFY returns without a value and cannot stand in a lambda that returns bool. The
        // checks are joined into one result instead, and the log lines and the notice are printed
        // when it is false.
        const bool told = QuorinTest::asNobody([&] {
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) { s_lines << line; });
            Config::load();
            // In root's folder the file could be read as far as its mode goes, but the value must
            // be empty, because nothing is read from a folder that is not the user's.
            const bool read = Config::getValue("ssid.id") == QLatin1String(rootsFolder ? "" : "robot-old");
            Config::setValue("ssid.id", "robot-new");
            Config::save();
            const QList<Config::Notice> notices = Config::takeNotices();
            const QStringList lines = s_lines.filter(QStringLiteral("not written"));
            // load() and save() together give one notice, also in root's folder, where both of
            // them are refused.
            const bool ok = read && notices.size() == 1
                            && notices.first().kind == (rootsFolder ? Config::Notice::FolderRefused : Config::Notice::NotSaved)
                            && notices.first().detail == shown && lines.size() == 1 && lines.first().contains(logged)
                            && s_lines.filter(QStringLiteral("另存为")).isEmpty()
                            && s_lines.filter(QStringLiteral("Save As")).isEmpty()
                            && Config::getValue("ssid.id") == QLatin1String("robot-new");
            if (!ok)
                std::fprintf(stderr, "%s\n%s\n", qPrintable(s_lines.join(QLatin1Char('\n'))),
                             qPrintable(notices.isEmpty() ? QString() : notices.first().detail));
            return ok;
        });
        QVERIFY(told);
        QCOMPARE(fileContents(Config::configFilePath()), kOldConfig);
    }

    // The expected list is a QVariantMap, which the test turns into the QMap of int that Config
    // returns. A verCode that is no whole number of 32 bits counts 0 and keeps its entry: "12",
    // 1.5 and 1e20 are neither converted, rounded nor cut to fit.
    void versionList_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariantMap>("expected");
        // Entries are taken in order, so the 5 replaces the 3 for the same package; the bare 7 is
        // passed over without spoiling the list.
        QTest::newRow("later entry wins, non-object skipped")
            << QByteArray(R"({"data":[{"packageName":"a","verCode":3},{"packageName":"a","verCode":5},7]})")
            << QVariantMap{{"a", 5}};
        QTest::newRow("several packages")
            << QByteArray(R"({"data":[{"packageName":"b","verCode":20001},{"packageName":"a","verCode":-4}]})")
            << QVariantMap{{"a", -4}, {"b", 20001}};
        QTest::newRow("verCode as string counts 0")
            << QByteArray(R"({"data":[{"packageName":"a","verCode":"12"}]})") << QVariantMap{{"a", 0}};
        QTest::newRow("verCode not whole counts 0")
            << QByteArray(R"({"data":[{"packageName":"a","verCode":1.5}]})") << QVariantMap{{"a", 0}};
        QTest::newRow("verCode beyond 32 bits counts 0")
            << QByteArray(R"({"data":[{"packageName":"a","verCode":1e20}]})") << QVariantMap{{"a", 0}};
        QTest::newRow("verCode missing counts 0")
            << QByteArray(R"({"data":[{"packageName":"a"}]})") << QVariantMap{{"a", 0}};
        // The entry is not dropped but filed under the empty name, so several without a name would
        // share one key.
        QTest::newRow("packageName missing is empty")
            << QByteArray(R"({"data":[{"verCode":9}]})") << QVariantMap{{"", 9}};
        QTest::newRow("packageName not a string is empty")
            << QByteArray(R"({"data":[{"packageName":4,"verCode":9}]})") << QVariantMap{{"", 9}};
        QTest::newRow("no data") << QByteArray(R"({"code":0})") << QVariantMap{};
        QTest::newRow("data not an array") << QByteArray(R"({"data":{"packageName":"a","verCode":1}})")
                                           << QVariantMap{};
        QTest::newRow("top level array") << QByteArray(R"([{"packageName":"a","verCode":1}])") << QVariantMap{};
        QTest::newRow("not JSON") << QByteArray("data") << QVariantMap{};
    }
    void versionList()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariantMap, expected);
        QMap<QString, int> expectedCodes;
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            expectedCodes.insert(it.key(), it.value().toInt());

        Config local;
        // Fills the list first, so each row also shows that an update replaces the list and does
        // not add to it: "stale" must be gone even where the new text gives no entry.
        local.updateConfigValues(JsonTextReader::object(R"({"data":[{"packageName":"stale","verCode":1}]})"));
        local.updateConfigValues(JsonTextReader::object(json));
        QCOMPARE(local.getupdateConfigValues(), expectedCodes);

        // The same list read back from the version file.
        QVERIFY(writeFile(Config::getJsonPath(), json));
        // A fresh object, whose list can only come from the file. The text is written as it is, so
        // the file must be read by the same rules as a list passed in directly.
        Config reader;
        reader.reloadFirmwareConfig();
        QCOMPARE(reader.getupdateConfigValues(), expectedCodes);
    }

    // A version list that another account owns or may write would choose what the robot is sent:
    // it reads as empty, is set aside and told once, naming whose it is.
    void versionListOthersMayChange_data()
    {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("whose");
        QTest::newRow("another user's") << int(QuorinTest::kNobody) << 0644 << "它属于用户 nobody，不是你的。";
        // The right owner is not enough: with mode 0666 any account could change the list.
        QTest::newRow("the user's, others write") << int(::geteuid()) << 0666 << "其他用户可以更改它。";
    }
    void versionListOthersMayChange()
    {
        QFETCH(int, owner);
        QFETCH(int, mode);
        QFETCH(QString, whose);
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const QByteArray list = R"({"data":[{"packageName":"a","verCode":3}]})";
        const QString path = Config::getJsonPath();
        QVERIFY(writeFile(path, list));
        // Done after the file is written, as root. The mode is set last, so the umask has no say
        // in it.
        QVERIFY(::chown(QFile::encodeName(path).constData(), uid_t(owner), QuorinTest::kNoGroup) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);

        Config::load();
        QCOMPARE(Config::shared()->getupdateConfigValues(), (QMap<QString, int>{}));
        const QList<Config::Notice> notices = Config::takeNotices();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().kind, Config::Notice::ForeignFileSetAside);
        QCOMPARE(notices.first().path, path);
        QCOMPARE(notices.first().detailLater(), whose);
        // Set aside under its own name with ".foreign" added, and the notice gives both the old
        // path and the new one.
        QCOMPARE(notices.first().aside, path + QStringLiteral(".foreign"));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(fileContents(path + QStringLiteral(".foreign")), list);

        // The file is gone from its place, so the next load has nothing to report and the list
        // stays empty.
        Config::load();
        QVERIFY(Config::takeNotices().isEmpty());
        QCOMPARE(Config::shared()->getupdateConfigValues(), (QMap<QString, int>{}));
    }

    // The whole reply goes to the file, also the fields that the list in memory leaves out, such
    // as "name" and "code". Keys are sorted at each level, so "code" comes before "data" although
    // the reply had it last.
    void versionFileWrittenWhole()
    {
        const QByteArray reply = R"({"data":[{"packageName":"com.robot.core","verCode":10305,"name":"核心"}],"code":0})";
        Config::load(); // creates the config folder, as start-up does
        const mode_t umaskBefore = ::umask(002);
        const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        Config local;
        QVERIFY(local.updateLocalConfig(JsonTextReader::object(reply)));
        QCOMPARE(local.getupdateConfigValues(), (QMap<QString, int>{{"com.robot.core", 10305}}));
        QCOMPARE(fileContents(Config::getJsonPath()),
                 QByteArray("{\n"
                            "    \"code\": 0,\n"
                            "    \"data\": [\n"
                            "        {\n"
                            "            \"name\": \"\xE6\xA0\xB8\xE5\xBF\x83\",\n"
                            "            \"packageName\": \"com.robot.core\",\n"
                            "            \"verCode\": 10305\n"
                            "        }\n"
                            "    ]\n"
                            "}\n"));
        // Mode 0600 under the umask 002, as for the settings file, since a list that others may
        // write is refused at the next load.
        QCOMPARE(QFile::permissions(Config::getJsonPath()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // Saving the settings leaves the version file alone.
        Config::save();
        QVERIFY(fileContents(Config::getJsonPath()).contains("10305"));
    }

    // A write cut off at 16 bytes must leave the old file whole, and the caller learns of it from
    // the return value. Memory and file then differ: the object holds versions 2 and 3, the file
    // still version 1.
    void failedVersionWriteKeepsOldFile()
    {
        const QByteArray old = R"({"data":[{"packageName":"a","verCode":1}]})";
        Config::load();
        QVERIFY(writeFile(Config::getJsonPath(), old));
        Config local;
        MessageCapture capture;
        // Starts as true, so only the answer of the call can make the check below pass.
        bool written = true;
        {
            FileSizeLimit limit(16);
            written = local.updateLocalConfig(
                JsonTextReader::object(R"({"data":[{"packageName":"a","verCode":2},{"packageName":"b","verCode":3}]})"));
        }
        QVERIFY(!written);
        QCOMPARE(fileContents(Config::getJsonPath()), old);
        QVERIFY(capture.contains(QStringLiteral("updateVerCode.json not written")));
        // The list in memory is the new one all the same.
        QCOMPARE(local.getupdateConfigValues(), (QMap<QString, int>{{"a", 2}, {"b", 3}}));
    }

private:
    // Declared in the order init() fills them. Members are destroyed in reverse, so even without
    // cleanup() the scope would end before the store it points to.
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;
    std::unique_ptr<MemorySecretStore> m_store;
    std::unique_ptr<SecretStoreScope> m_storeScope;
};

QUORIN_TEST_MAIN(TestConfig)
#include "tst_config.moc"
