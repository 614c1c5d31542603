// Where the system's accounts and groups come from, as the name-service configuration says.
#include "TestSupport.h"

#include "core/SystemAccounts.h"

class TestSystemAccounts : public QObject
{
    Q_OBJECT
private slots:
    // The sources configured for the user and group databases, in the order given, action items
    // left out; a database the text does not name takes the C library's default, the files. Text
    // that is no source stands as one, which no list of sources that list everything holds.
    void sourcesOfTheConfiguration_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("sources"); // separated by spaces
        QTest::newRow("Debian's") << QByteArray("passwd:         files systemd\ngroup:          files systemd\n"
                                                "shadow:         files systemd\nhosts:          files dns\nnetgroup:       nis\n")
                                  << QByteArray("files systemd files systemd");
        QTest::newRow("no configuration") << QByteArray() << QByteArray("files");
        QTest::newRow("the groups not named") << QByteArray("passwd: files sss\nhosts: dns\n") << QByteArray("files files sss");
        QTest::newRow("action items") << QByteArray("passwd: sss [NOTFOUND=return] files\ngroup: files [ SUCCESS = return ]winbind\n")
                                      << QByteArray("sss files files winbind");
        QTest::newRow("comments") << QByteArray("# passwd: ldap\npasswd: files # sss\ngroup: files#ldap\n") << QByteArray("files files");
        QTest::newRow("no spaces, indented, capitals") << QByteArray("passwd:files\n  Group:\tldap\n") << QByteArray("files ldap");
        QTest::newRow("an item not closed") << QByteArray("passwd: files [NOTFOUND=return sss\ngroup: files\n")
                                            << QByteArray("files [NOTFOUND=return sss files");
        QTest::newRow("other databases only") << QByteArray("passwd_compat: nis\ninitgroups: ldap\nhosts: files\n")
                                              << QByteArray("files");
    }
    void sourcesOfTheConfiguration()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, sources);
        QCOMPARE(SystemAccounts::sourcesOf(config), sources.split(' '));
    }
};

QUORIN_TEST_MAIN(TestSystemAccounts)
#include "tst_systemaccounts.moc"
