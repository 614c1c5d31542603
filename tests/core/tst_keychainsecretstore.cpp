#include "TestSupport.h"

#include "MessageCapture.h"

#include "core/Config.h"
#include "core/KeychainSecretStore.h"

#include <QFile>

// The real store on a machine where no credential service answers (a headless machine without
// a session bus): every call fails, and the password stays out of the file.
class TestKeychainSecretStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
#ifndef Q_OS_LINUX
        QSKIP("the unreachable store is only arranged on Linux");
#endif
        // With a session bus or a display (bus autolaunch) the user's own keyring could answer.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("a session bus may be reachable here; this case needs a machine without one");
    }

    void everyCallFails()
    {
        KeychainSecretStore store(QStringLiteral("QuorinScratch-test"));
        QString value = QStringLiteral("untouched");
        QCOMPARE(store.read(QStringLiteral("entry"), &value), SecretStore::ReadResult::Failed);
        QCOMPARE(value, QStringLiteral("untouched"));
        QVERIFY(!store.errorString().isEmpty());
        QVERIFY(!store.write(QStringLiteral("entry"), QStringLiteral("secret")));
        QVERIFY(!store.remove(QStringLiteral("entry")));
        QVERIFY(!store.errorString().contains(QStringLiteral("secret")));
    }

    void passwordStaysOutOfFile()
    {
        QuorinTest::SandboxScope sandbox;
        KeychainSecretStore store(QStringLiteral("QuorinScratch-test"));
        Config::setSecretStore(&store);
        MessageCapture capture;
        Config::load();
        Config::setValue(Config::PasswordKey, QStringLiteral("secret"));
        Config::save();
        Config::setSecretStore(nullptr);

        QFile file(Config::configFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\n}\n"));
        QVERIFY(capture.contains(QStringLiteral("Warning")));
        QCOMPARE(Config::getValue(Config::PasswordKey), QStringLiteral("secret"));
    }
};

QUORIN_TEST_MAIN(TestKeychainSecretStore)
#include "tst_keychainsecretstore.moc"
