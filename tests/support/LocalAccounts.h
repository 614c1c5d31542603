#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace QuorinTest {

// Accounts and groups of a test's own, in the forms of /etc/passwd and /etc/group, kept in a
// temporary folder while it lives. A process of the test's (QuorinTest::inEndedProcess) takes them
// in place of the system's, for good, in a mount namespace of its own: nothing changes for any
// other process. Needs root.
class LocalAccounts
{
public:
    // A desktop's: root; alice and bob, each with a group of their own alone, as desktops with
    // umask 002 give them; carol, whose primary group is "class"; the groups "alice-named", whose
    // member list names alice alone, and "shared", which names alice and bob. No group has the id
    // kUnknownGroup.
    LocalAccounts();
    LocalAccounts(const QByteArray& p_Passwd, const QByteArray& p_Group);

    static constexpr unsigned kAlice = 4301;
    static constexpr unsigned kBob = 4302;
    static constexpr unsigned kCarol = 4303;
    static constexpr unsigned kAlicesGroup = 4301;
    static constexpr unsigned kBobsGroup = 4302;
    static constexpr unsigned kAliceNamed = 4305;
    static constexpr unsigned kClass = 4310;
    static constexpr unsigned kShared = 4320;
    static constexpr unsigned kUnknownGroup = 4399;

    // In the calling process: empty where the accounts are these now, else why not.
    QString use() const;

private:
    QTemporaryDir m_dir;
};

} // namespace QuorinTest
