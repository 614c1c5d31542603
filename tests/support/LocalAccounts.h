#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace QuorinTest {

// Accounts and groups of a test's own, in the forms of /etc/passwd and /etc/group, and the
// name-service configuration that says where they come from (nsswitch.conf), kept in a temporary
// folder while it lives. A process of the test's (QuorinTest::inEndedProcess) takes them in place
// of the system's, for good, in a mount namespace of its own: nothing changes for any other
// process. Needs root.
class LocalAccounts
{
public:
    // A desktop's: root; alice and bob, each with a group of their own alone, as desktops with
    // umask 002 give them; carol, whose primary group is "class"; the groups "alice-named", whose
    // member list names alice alone, and "shared", which names alice and bob. No group has the id
    // kUnknownGroup.
    static constexpr const char* kDesktopPasswd = "root:x:0:0:root:/root:/bin/sh\n"
                                                  "alice:x:4301:4301::/home/alice:/bin/sh\n"
                                                  "bob:x:4302:4302::/home/bob:/bin/sh\n"
                                                  "carol:x:4303:4310::/home/carol:/bin/sh\n"
                                                  "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n";
    static constexpr const char* kDesktopGroup = "root:x:0:\n"
                                                 "alice:x:4301:\n"
                                                 "bob:x:4302:\n"
                                                 "alice-named:x:4305:alice\n"
                                                 "class:x:4310:\n"
                                                 "shared:x:4320:alice,bob\n"
                                                 "nogroup:x:65534:\n";
    // The accounts and groups of those files alone.
    static constexpr const char* kFilesOnly = "passwd: files\ngroup: files\n";
    // Besides, the test's source of accounts ("quorintest", testSource()), which answers lookups
    // of dave, whose primary group is alice's own, but lists nobody; with
    // QUORIN_TEST_NSS_LISTING=fails in the environment its listing fails.
    static constexpr const char* kHiddenAccount = "passwd: files quorintest\ngroup: files\n";

    LocalAccounts();
    LocalAccounts(const QByteArray& p_Passwd, const QByteArray& p_Group, const QByteArray& p_NameServices = kFilesOnly);

    static constexpr unsigned kAlice = 4301;
    static constexpr unsigned kBob = 4302;
    static constexpr unsigned kCarol = 4303;
    static constexpr unsigned kDave = 4306;
    static constexpr unsigned kAlicesGroup = 4301;
    static constexpr unsigned kBobsGroup = 4302;
    static constexpr unsigned kAliceNamed = 4305;
    static constexpr unsigned kClass = 4310;
    static constexpr unsigned kShared = 4320;
    static constexpr unsigned kUnknownGroup = 4399;

    // The test's source of accounts (QUORIN_TEST_NSS_MODULE names it); empty where none is there.
    static QString testSource();

    // In the calling process, before it looks up any account: empty where the accounts are these
    // now, else why not.
    QString use() const;

private:
    QTemporaryDir m_dir;
    bool m_testSource = false;
    bool m_filesOnly = true;
};

} // namespace QuorinTest
