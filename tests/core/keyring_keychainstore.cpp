// The real credential store, run by tests/keyring-session.sh inside a private D-Bus session
// with a throw-away keyring.
#include "TestSupport.h"

#include "core/Config.h"
#include "core/KeychainSecretStore.h"

#include <QFile>

namespace {
// Entries are kept under this name in the keyring and outlive the store objects, so both tests
// share them.
const QString kService = QStringLiteral("QuorinScratch-test");
}

class TestKeychainStore : public QObject
{
    Q_OBJECT
private slots:
    // A skip here skips the whole class, so without the variable no test touches the user's own
    // keyring.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORIN_KEYRING_SESSION"))
            QSKIP("needs a throw-away keyring: run through tests/keyring-session.sh");
    }

    void writeReadRemove()
    {
        KeychainSecretStore store(kService);
        const QString key = QStringLiteral("entry");
        QString value;
        QCOMPARE(store.read(key, &value), SecretStore::ReadResult::NotFound);

        QVERIFY2(store.write(key, QStringLiteral("first")), qPrintable(store.errorString()));
        QCOMPARE(store.read(key, &value), SecretStore::ReadResult::Found);
        QCOMPARE(value, QStringLiteral("first"));

        // Writing to a key that exists replaces its value; accents, Chinese characters, an
        // ampersand and quotes must come back unchanged.
        QVERIFY(store.write(key, QStringLiteral("ünïcode 密码 & \"quotes\"")));
        QCOMPARE(store.read(key, &value), SecretStore::ReadResult::Found);
        QCOMPARE(value, QStringLiteral("ünïcode 密码 & \"quotes\""));

        QVERIFY(store.remove(key));
        QCOMPARE(store.read(key, &value), SecretStore::ReadResult::NotFound);
        QVERIFY2(store.remove(key), "removing an absent entry succeeds");
    }

    void configKeepsPasswordInStore()
    {
        QuorinTest::SandboxScope sandbox;
        KeychainSecretStore store(kService);
        Config::setSecretStore(&store);

        // An old file's password moves into the store and out of the file.
        QDir().mkpath(Config::configFolder());
        QFile file(Config::configFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"ssid.id":"robot","ssid.pwd":"from-old-file"})");
        file.close();
        Config::load();
        Config::save();
        // Opened again by path to see what save() wrote: the user id stays, the password's line is
        // gone.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\n    \"ssid.id\": \"robot\"\n}\n"));
        file.close();

        // Blanked in memory only, without a save. The file no longer holds the password, so the
        // value that load() brings back can come only from the store.
        Config::setValue(Config::PasswordKey, QString());
        Config::load();
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("from-old-file"));

        // This time the empty value is saved, so the next load() must not bring the old password
        // back from the store.
        Config::setValue(Config::PasswordKey, QString());
        Config::save();
        Config::load();
        QCOMPARE(Config::getValue(Config::PasswordKey), QString());
        // The store is a local object, so Config has to let go of its address before the function
        // ends.
        Config::setSecretStore(nullptr);
    }
};

QUORIN_TEST_MAIN(TestKeychainStore)
#include "keyring_keychainstore.moc"
