// The rights a saved file gives, as real users of the system find them: nobody may do more than
// both the document's own file and the file it replaces let them, the saver keeps what it could
// do with both, and the save says so where anybody may do less than before.
#include "SaveTestSupport.h"
#include "TestSupport.h"

#include "core/AccessList.h"
#include "core/AtomicFile.h"
#include "core/FileIdentity.h"
#include "core/FileRights.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using QuorinTest::changedText;
using QuorinTest::fileContents;
using QuorinTest::isOneEntry;
using QuorinTest::modeOf;
using QuorinTest::rightsOf;
using QuorinTest::setAcl;
using QuorinTest::widestOf;
using QuorinTest::writeFile;

namespace {

const QByteArray kOld = "old content\n";
const QByteArray kNew = "new content\n";

// A user as whom the test saves or looks at a file. `known`: its groups are those the system's
// user and group databases give it, so that a save can tell what it may do.
struct User
{
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QVector<gid_t> groups;
    bool known = false;
};

const User kRoot{QStringLiteral("root"), 0, 0, {0}, true};
const User kDaemon{QStringLiteral("daemon"), 1, 1, {1}, true};
const User kBin{QStringLiteral("bin"), 2, 2, {2}, true};
const User kNobody{QStringLiteral("nobody"), 65534, 65534, {65534}, true};
// nobody, and in the group users (which the system's databases do not tell).
const User kNobodyInUsers{QStringLiteral("nobody in users"), 65534, 65534, {65534, 100}, false};
// Users the system does not know: made-up ids, in the groups given.
const User kOutsider{QStringLiteral("1234, in no group of the files"), 1234, 4444, {4444}, false};
const User kUsersMember{QStringLiteral("1235, in users"), 1235, 100, {100}, false};
const User kNogroupMember{QStringLiteral("1236, in nogroup"), 1236, 65534, {65534}, false};
const User kNamedGroupMember{QStringLiteral("1237, in 4321"), 1237, 4321, {4321}, false};
const User kTwoGroupsMember{QStringLiteral("1238, in users and 4321"), 1238, 100, {100, 4321}, false};
const User kNamedOutsider{QStringLiteral("1239, named, in no group of the files"), 1239, 4444, {4444}, false};
const User kNamedUsersMember{QStringLiteral("1240, named, in users"), 1240, 100, {100}, false};
const User kThreeGroupsMember{QStringLiteral("1241, in users, 4321 and nogroup"), 1241, 4444, {4444, 100, 4321, 65534}, false};

// A user the system's user and group databases know in two groups or more, root and nobody aside;
// none where there is no such user.
std::optional<User> knownUserInTwoGroups()
{
    std::optional<User> found;
    ::setpwent();
    while (const struct passwd* entry = ::getpwent()) {
        if (entry->pw_uid == 0 || entry->pw_uid == kNobody.uid)
            continue;
        QVector<gid_t> groups(64);
        int count = groups.size();
        if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0 || count < 2)
            continue;
        groups.resize(count);
        found = User{QString::fromLocal8Bit(entry->pw_name), entry->pw_uid, entry->pw_gid, groups, true};
        break;
    }
    ::endpwent();
    return found;
}

User saverNamed(const QString& name)
{
    return name == QLatin1String("root") ? kRoot : name == QLatin1String("nobody") ? kNobody : kNobodyInUsers;
}

// Everyone but root; nobody as the saver is, where it saves.
QVector<User> probersFor(const User& saver)
{
    return {kDaemon,           kBin,           saver.uid == kNobody.uid ? saver : kNobody,
            kOutsider,         kUsersMember,   kNogroupMember,
            kNamedGroupMember, kTwoGroupsMember, kThreeGroupsMember,
            kNamedOutsider,    kNamedUsersMember};
}

QString rightsText(quint32 rights)
{
    return QStringLiteral("%1%2%3")
        .arg((rights & 4) ? QLatin1Char('r') : QLatin1Char('-'))
        .arg((rights & 2) ? QLatin1Char('w') : QLatin1Char('-'))
        .arg((rights & 1) ? QLatin1Char('x') : QLatin1Char('-'));
}

// The requests a user may make of a file are a set: bit r for the request of the rights r (read
// 4, write 2, execute 1) asked for at once, as open() for reading and writing asks; -1 where they
// could not be asked.

// "rw-" for what one entry grants, "r--|-w-" for reading or writing, not both.
QString requestsText(int set)
{
    if (set < 0)
        return QStringLiteral("(not probed)");
    QStringList widest;
    for (const quint32 request : widestOf(set))
        widest << rightsText(request);
    return widest.isEmpty() ? QStringLiteral("(none)") : widest.join(QLatin1Char('|'));
}

// What one entry of the rights grants: every request within them.
int upTo(quint32 rights)
{
    int set = 0;
    for (quint32 request = 0; request < 8; ++request)
        set |= (request & ~rights) == 0 ? 1 << request : 0;
    return set;
}

// Takes on the user's identity in a child process; a process that takes another user's identity
// is kept from being traced and from its own /proc entries, which a user's own program is not.
bool become(const User& user)
{
    return ::setgroups(size_t(user.groups.size()), user.groups.constData()) == 0 && ::setgid(user.gid) == 0
        && ::setuid(user.uid) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

bool writeAll(int handle, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(handle, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

QByteArray readAll(int handle)
{
    QByteArray bytes;
    char piece[4096];
    for (;;) {
        const ssize_t count = ::read(handle, piece, sizeof piece);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return bytes;
        bytes.append(piece, int(count));
    }
}

// The requests the user may make of each file, every one of read, write and execute together or
// apart, as the system's access check tells a process of that user in all its groups; -1 where
// they could not be asked.
QVector<int> accessOf(const User& user, const QStringList& paths)
{
    QVector<QByteArray> names;
    for (const QString& path : paths)
        names.append(QFile::encodeName(path));
    QVector<int> rights(paths.size(), -1);
    int ends[2];
    if (::pipe(ends) != 0)
        return rights;
    const pid_t child = fork();
    if (child == 0) {
        static_assert(R_OK == 4 && W_OK == 2 && X_OK == 1, "the access modes are the rights");
        ::close(ends[0]);
        // Nothing written where the identity cannot be taken.
        QByteArray found;
        if (become(user)) {
            for (const QByteArray& name : names) {
                int may = 1; // asking for nothing
                for (int request = 1; request < 8; ++request)
                    may |= ::faccessat(AT_FDCWD, name.constData(), request, AT_EACCESS) == 0 ? 1 << request : 0;
                found.append(char(may));
            }
        }
        _exit(writeAll(ends[1], found) ? 0 : 1);
    }
    ::close(ends[1]);
    const QByteArray found = child > 0 ? readAll(ends[0]) : QByteArray();
    ::close(ends[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    for (int at = 0; at < found.size() && at < rights.size(); ++at)
        rights[at] = int(uchar(found.at(at)));
    return rights;
}

// Makes the file with the old bytes and the rights "owner:group mode [ACL]" (the ACL as
// setfacl's short text with numeric ids; its entries set the bits). False where any step fails,
// errno telling why.
bool makeFile(const QString& path, const QString& rights)
{
    const QStringList parts = rights.split(QLatin1Char(' '));
    const QByteArray name = QFile::encodeName(path);
    if (!writeFile(path, kOld))
        return false;
    if (::chown(name.constData(), parts.at(0).section(QLatin1Char(':'), 0, 0).toUInt(), parts.at(0).section(QLatin1Char(':'), 1, 1).toUInt()) != 0
        || ::chmod(name.constData(), mode_t(parts.at(1).toUInt(nullptr, 8))) != 0)
        return false;
    return parts.size() < 3 || setAcl(path, parts.at(2).toLatin1());
}

// Whether this file system keeps ACLs in the folder.
bool takesAcls(const QString& folder)
{
    const QString probe = folder + QStringLiteral("/acl-probe");
    const bool taken = writeFile(probe, "probe") && setAcl(probe, "u::rw-,u:1234:r--,g::r--,m::r--,o::---");
    QFile::remove(probe);
    return taken;
}

QString rightsNotice()
{
    return AtomicFile::tr("无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。");
}

QString notWritableText()
{
    return AtomicFile::tr("你没有写入 %1 的权限：文件没有被替换。用“另存为”保存到其他名称可以保留你的工作。").arg(QStringLiteral("doc.sb2"));
}

// When another program acts on the file during a save: while the project is written, before
// commit(), or right before the exchange.
enum class ActAt { Never, WhileWritten, Replacing };

struct Outcome
{
    bool ran = false;
    bool committed = false;
    QString error;
    QString notice;
    bool acted = true;
};

// A save of new bytes over the file at the path in a process of the saver, as the editor saves a
// document whose file it last read or wrote at `ownPath`: open(own, its rights), write,
// commit(the file found at the path now). `refuseAcl`: the file system refuses every ACL written.
// `act` runs in this process, as another program, at the moment given, while the save waits.
Outcome saveAs(const User& saver, const QString& path, const QString& ownPath, bool refuseAcl, ActAt at = ActAt::Never,
               const std::function<bool()>& act = {})
{
    Outcome outcome;
    int toParent[2];
    int toChild[2];
    if (::pipe(toParent) != 0)
        return outcome;
    if (::pipe(toChild) != 0) {
        ::close(toParent[0]);
        ::close(toParent[1]);
        return outcome;
    }
    const pid_t child = fork();
    if (child == 0) {
        ::close(toParent[0]);
        ::close(toChild[1]);
        if (!become(saver))
            _exit(1);
        const auto handOver = [&] {
            char signal = 'a';
            writeAll(toParent[1], QByteArray(1, signal));
            while (::read(toChild[0], &signal, 1) < 0 && errno == EINTR) {
            }
        };
        if (refuseAcl)
            FileRights::setRefusalHook([] { return ENOTSUP; });
        if (at == ActAt::Replacing)
            AtomicFile::setStepHook([&](AtomicFile::Step step, const QString&) {
                if (step == AtomicFile::Step::Replacing)
                    handOver();
            });
        QByteArray report;
        {
            const int own = ::open(QFile::encodeName(ownPath).constData(), O_PATH | O_CLOEXEC);
            const FileRights ownRights = own >= 0 ? FileRights::of(own) : FileRights();
            const FileIdentity ownIdentity = own >= 0 ? FileIdentity::ofHandle(own) : FileIdentity();
            if (own >= 0)
                ::close(own);
            const FileIdentity expected = FileIdentity::of(path);
            AtomicFile file(path);
            bool done = file.open(ownIdentity, ownRights);
            if (done && at == ActAt::WhileWritten)
                handOver();
            done = done && file.write(kNew) && file.commit(expected);
            report = QByteArray(1, 'r') + (done ? '1' : '0') + file.errorString().toUtf8() + '\0' + file.notice().toUtf8();
        }
        _exit(writeAll(toParent[1], report) ? 0 : 1);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    char signal = 0;
    while (child > 0 && ::read(toParent[0], &signal, 1) == 1 && signal == 'a') {
        outcome.acted = act && act();
        writeAll(toChild[1], QByteArray(1, 'g'));
    }
    const QByteArray report = signal == 'r' ? readAll(toParent[0]) : QByteArray();
    ::close(toParent[0]);
    ::close(toChild[1]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (report.isEmpty())
        return outcome;
    outcome.ran = true;
    outcome.committed = report.at(0) == '1';
    const int split = report.indexOf('\0');
    outcome.error = QString::fromUtf8(report.mid(1, split - 1));
    outcome.notice = QString::fromUtf8(report.mid(split + 1));
    return outcome;
}

// The users and groups a file of those rights ("owner:group mode [ACL]") has entries for: its
// owner and named users, its group and named groups. The system reads no ACL whose mask is empty:
// its named groups count for nothing then.
struct Listed
{
    QSet<quint32> users;
    QSet<quint32> groups;
};

Listed listedIn(const QString& rights)
{
    Listed listed;
    const QStringList parts = rights.split(QLatin1Char(' '));
    listed.users.insert(parts.at(0).section(QLatin1Char(':'), 0, 0).toUInt());
    listed.groups.insert(parts.at(0).section(QLatin1Char(':'), 1, 1).toUInt());
    const QStringList entries = parts.size() > 2 ? parts.at(2).split(QLatin1Char(',')) : QStringList();
    const bool read = !entries.contains(QLatin1String("m::---")) && !entries.contains(QLatin1String("mask::---"));
    for (const QString& entry : entries) {
        const QStringList fields = entry.split(QLatin1Char(':'));
        if (fields.size() != 3 || fields.at(1).isEmpty())
            continue;
        if (fields.at(0).startsWith(QLatin1Char('u')))
            listed.users.insert(fields.at(1).toUInt());
        else if (read)
            listed.groups.insert(fields.at(1).toUInt());
    }
    return listed;
}

// What each user may ask of the document's own file and of the file replaced, before a save, and
// of the file saved. Where anything is wrong, what and for whom; empty where all is right: nobody
// is granted a request that both files did not grant; the saver (root aside) keeps what it could
// do with both, and so do, where the ACL is written, users the system knows whose groups are in
// neither file, and members of one group that both files have an entry for, named in neither; where
// one entry cannot give what both granted, such a user keeps one of the widest requests of it.
// `lost` is set where anybody may make fewer requests than of the file replaced.
QString checkRights(const QVector<User>& probers, const QVector<QVector<int>>& before, const QVector<QVector<int>>& after,
                    const User& saver, bool aclWritten, const Listed& own, const Listed& replaced, bool* lost)
{
    *lost = false;
    for (int at = 0; at < probers.size(); ++at) {
        const User& user = probers.at(at);
        const int ownFile = before.at(at).value(0, -1);
        const int replacedFile = before.at(at).value(1, -1);
        const int saved = after.at(at).value(0, -1);
        if (ownFile < 0 || replacedFile < 0 || saved < 0)
            return QStringLiteral("%1 could not be asked").arg(user.name);
        const int both = ownFile & replacedFile;
        const QString told = QStringLiteral("%1 may %2 where its own file gave %3 and the file replaced %4")
                                 .arg(user.name, requestsText(saved), requestsText(ownFile), requestsText(replacedFile));
        if (saved & ~both)
            return QStringLiteral("gains: ") + told;
        bool widestKept = false;
        for (const quint32 request : widestOf(both))
            widestKept = widestKept || (saved >> request & 1);
        const bool keeps = isOneEntry(both) ? saved == both : widestKept;
        const bool isSaver = saver.uid != 0 && user.uid == saver.uid;
        if (isSaver && !keeps)
            return QStringLiteral("the saver loses: ") + told;
        if (!isSaver && user.known && aclWritten && user.uid != kNobody.uid && !keeps)
            return QStringLiteral("loses what both gave: ") + told;
        const bool named = own.users.contains(user.uid) || replaced.users.contains(user.uid);
        const bool member = user.groups.size() == 1 && own.groups.contains(user.groups.first())
            && replaced.groups.contains(user.groups.first());
        if (!isSaver && aclWritten && member && !named && !keeps)
            return QStringLiteral("a member loses what both gave its group: ") + told;
        *lost = *lost || (replacedFile & ~saved) != 0;
    }
    return QString();
}

QString describe(const QVector<User>& probers, const QVector<QVector<int>>& before, const QVector<QVector<int>>& after)
{
    QStringList lines;
    for (int at = 0; at < probers.size(); ++at)
        lines << QStringLiteral("  %1: own %2, replaced %3, saved %4")
                     .arg(probers.at(at).name, requestsText(before.at(at).value(0, -1)),
                          requestsText(before.at(at).value(1, -1)), requestsText(after.at(at).value(0, -1)));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestFileRights : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("saving and looking as other users needs root");
    }

    // A save over a file by root or by nobody (in the group users or not), of a document whose
    // own file is the file at the name, a same-bytes copy another program renamed over it, or
    // another program's file the user chose to replace. Rights as "owner:group mode [ACL]";
    // users: daemon 1, bin 2, nobody 65534 and made-up ids in one, two or three of the groups users
    // 100, nogroup 65534 and 4321, each asking for every set of rights at once. Afterwards each
    // user may ask no more than both files granted it, the saver what it could ask of both, daemon
    // and bin, and members of a group both files have an entry for, exactly that where the ACL is
    // written (through named entries where they are no longer the owner); the file keeps the
    // rights of the file replaced exactly where `exact`, and never a set-user-id, set-group-id or
    // sticky bit; the save says the rights are fewer exactly where anybody may ask less than of
    // the file replaced. `refused`: the file system takes no ACL written.
    void rightsBothFilesGave_data()
    {
        QTest::addColumn<QString>("saver");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("replaced"); // "itself", "a copy" (same rights), or rights
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("mode"); // of the file saved where the ACL is refused; -1 unchecked
        const QString named = QStringLiteral("1:100 0 u::rw-,u:2:rw-,u:1239:r--,g::r--,g:4321:rw-,m::rw-,o::---");

        QTest::newRow("root: the file itself") << "root" << "1:100 0640" << "itself" << false << true << false << -1;
        QTest::newRow("root: the file itself, with an ACL") << "root" << named << "itself" << false << true << false << -1;
        QTest::newRow("root: a same-bytes copy with the same rights") << "root" << named << "a copy" << false << true << false << -1;
        // 1239, named in the document's own file, is a user the system does not know: whether the
        // copy let it read through a group cannot be told, so fewer rights are said.
        QTest::newRow("root: the same copy without the ACL") << "root" << named << "1:100 0640" << false << false << true << -1;
        QTest::newRow("root: another program's file, wider") << "root" << "1:100 0640" << "1:100 0666" << false << false << true << -1;
        QTest::newRow("root: another program's file, narrower") << "root" << "1:100 0664" << "1:100 0600" << false << true << false << -1;
        QTest::newRow("root: another owner's file, wider") << "root" << "1:100 0640" << "2:4321 0666" << false << false << true << -1;
        QTest::newRow("root: another owner's file, narrower") << "root" << "1:100 0664" << "2:4321 0600" << false << false << true << -1;
        QTest::newRow("root: owner given less than others (066)") << "root" << "1:100 0066" << "itself" << false << true << false << -1;
        // 1240, whom the system does not know, named in the document's own file, may read the
        // copy through its group; named in the file saved with what the copy gives any user
        // (nothing), it may do less, which the save must say.
        QTest::newRow("root: a copy without the ACL, a named user of unknown groups")
            << "root" << "1:100 0 u::rw-,u:1240:r--,g::r--,m::r--,o::---" << "1:100 0640" << false << false << true << -1;
        QTest::newRow("root: ACL refused, the file itself with an ACL") << "root" << named << "itself" << true << false << true << 0640;
        // The bits alone give 1238, in users and 4321, the group's entry: nothing.
        QTest::newRow("root: ACL refused, a member of two groups")
            << "root" << "1:100 0 u::rw-,g::---,g:4321:r--,m::r--,o::r--" << "itself" << true << false << true << -1;
        QTest::newRow("root: ACL refused, set-user-id and set-group-id") << "root" << "1:100 6750" << "itself" << true << false
                                                                         << false << 0750;
        // bin, named, keeps no more than the group has.
        QTest::newRow("root: ACL refused, a set-user-id file with an ACL")
            << "root" << "1:100 4000 u::rwx,u:2:r-x,g::r-x,m::r-x,o::---" << "itself" << true << false << true << 0750;
        // daemon, in group 1, could read or write the file replaced, not both: it may read the
        // file saved through the group's entry, and may not write it.
        QTest::newRow("root: another owner's file whose group could read or write, not both")
            << "root" << "1:1 0640" << "2:1 0 u::rw-,g::r--,g:1:-w-,m::rw-,o::---" << false << false << true << -1;
        // 1238 and 1241 may read through users and write through 4321, not both; 1241 may also
        // execute through nogroup.
        QTest::newRow("root: the file itself, its groups one right each")
            << "root" << "1:100 0 u::rw-,g::r--,g:4321:-w-,g:65534:--x,m::rwx,o::---" << "itself" << false << true << false << -1;

        QTest::newRow("nobody: the file itself, open to others") << "nobody" << "1:100 0666" << "itself" << false << false << false << -1;
        QTest::newRow("nobody: former owner daemon given less than others (066)")
            << "nobody" << "1:100 0066" << "itself" << false << false << false << -1;
        // Members of users keep the mask's -w-, not others' rw-; nogroup, the file's group now,
        // gets what a member of it and of users could have: -w-.
        QTest::newRow("nobody: the mask denies the group what others get")
            << "nobody" << "1:100 0 u::rw-,u:2:rw-,g::rw-,m::-w-,o::rw-" << "itself" << false << false << true << -1;
        QTest::newRow("nobody: may write but not read")
            << "nobody" << "1:100 0 u::rw-,u:65534:-w-,g::r--,m::rw-,o::r--" << "itself" << false << false << false << -1;
        QTest::newRow("nobody: another owner's wider file over its own")
            << "nobody" << "65534:65534 0600" << "1:100 0666" << false << false << true << -1;
        // users, denied by the file replaced, and nogroup are given nothing: nobody in users gains.
        QTest::newRow("nobody: another owner's narrower file over its own")
            << "nobody" << "65534:65534 0666" << "1:100 0606" << false << false << true << -1;
        QTest::newRow("nobody: a copy without the ACL")
            << "nobody" << "1:100 0 u::rw-,u:2:r--,g::rw-,m::rw-,o::rw-" << "1:100 0666" << false << false << true << -1;
        // Where the mask is empty the system does not consult the ACL: bin, named, may do what
        // others may (and keeps it); members of users, the owning group, nothing (and gain nothing).
        // The system reads no ACL of a file whose mask is empty: bin may do what others may.
        // The group the file is then in may not: one of its members in users would gain.
        QTest::newRow("nobody: an empty mask, a named user denied")
            << "nobody" << "1:100 0 u::rw-,u:2:---,g::rw-,m::---,o::rw-" << "itself" << false << false << true << -1;
        QTest::newRow("nobody: ACL refused, owner given less than others (066)")
            << "nobody" << "1:100 0066" << "itself" << true << false << true << 0600;
        QTest::newRow("nobody: ACL refused, a set-user-id file") << "nobody" << "1:100 4757" << "itself" << true << false
                                                                 << true << 0755;
        // The groups users and 4321 keep their entries as named groups, and so do their members.
        QTest::newRow("nobody: the file itself, its groups one right each")
            << "nobody" << "1:100 0 u::rw-,u:65534:rw-,g::r--,g:4321:-w-,m::rw-,o::---" << "itself" << false << false << false
            << -1;

        QTest::newRow("nobody in users: a shared group file") << "nobody in users" << "1:100 0660" << "itself" << false << false
                                                              << false << -1;
        QTest::newRow("nobody in users: a same-bytes copy with the same rights")
            << "nobody in users" << "1:100 0 u::rw-,u:1239:r--,g::rw-,m::rw-,o::---" << "a copy" << false << false << false << -1;
        QTest::newRow("nobody in users: former owner bin given less than others (066)")
            << "nobody in users" << "2:100 0066" << "itself" << false << false << false << -1;
        QTest::newRow("nobody in users: ACL refused, a shared group file")
            << "nobody in users" << "1:100 0660" << "itself" << true << false << true << 0660;
        QTest::newRow("nobody in users: ACL refused, a set-group-id file of its group")
            << "nobody in users" << "1:100 2770" << "itself" << true << false << true << 0770;
        // The saver itself may read through users and write through nogroup, not both: it keeps
        // one of them as the owner.
        QTest::newRow("nobody in users: the saver's groups one right each")
            << "nobody in users" << "1:100 0 u::rw-,g::r--,g:65534:-w-,m::rw-,o::---" << "itself" << false << false << true << -1;
    }
    void rightsBothFilesGave()
    {
        QFETCH(QString, saver);
        QFETCH(QString, own);
        QFETCH(QString, replaced);
        QFETCH(bool, refused);
        QFETCH(bool, exact);
        QFETCH(bool, notice);
        QFETCH(int, mode);
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        if (!takesAcls(dir.path()))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = dir.filePath(QStringLiteral("doc.sb2"));
        const bool itself = replaced == QLatin1String("itself");
        const QString ownPath = itself ? path : dir.filePath(QStringLiteral("own.sb2"));
        const QString theirs = itself ? path : dir.filePath(QStringLiteral("theirs.sb2"));
        QVERIFY2(makeFile(ownPath, own), qPrintable(qt_error_string(errno)));
        if (!itself)
            QVERIFY2(makeFile(theirs, replaced == QLatin1String("a copy") ? own : replaced), qPrintable(qt_error_string(errno)));

        const User savedBy = saverNamed(saver);
        const QVector<User> probers = probersFor(savedBy);
        QVector<QVector<int>> before;
        for (const User& user : probers)
            before << accessOf(user, {ownPath, theirs});
        const QString replacedRights = rightsOf(theirs);
        if (!itself)
            QVERIFY(std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()) == 0);

        const Outcome outcome = saveAs(savedBy, path, ownPath, refused);
        QVERIFY(outcome.ran);
        QVERIFY2(outcome.committed, qPrintable(outcome.error));
        QCOMPARE(fileContents(path), kNew);
        QVector<QVector<int>> after;
        for (const User& user : probers)
            after << accessOf(user, {path});
        const QString context = QStringLiteral("saved %1\n%2").arg(rightsOf(path), describe(probers, before, after));
        bool lost = false;
        const QString wrong = checkRights(probers, before, after, savedBy, !refused, listedIn(own),
                                          listedIn(itself || replaced == QLatin1String("a copy") ? own : replaced), &lost);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QLatin1Char('\n') + context));
        QCOMPARE(modeOf(path) & 07000, 0);
        if (exact)
            QCOMPARE(rightsOf(path), replacedRights);
        if (refused)
            QVERIFY2(!rightsOf(path).contains(QLatin1String("mask::")), qPrintable(context));
        // Where the ACL is refused, the bits give what they can.
        if (mode >= 0)
            QCOMPARE(rightsOf(path).section(QLatin1Char(' '), 1, 1), QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')));

        QVERIFY2(!lost || outcome.notice == rightsNotice(), qPrintable(QStringLiteral("someone may do less, unsaid\n") + context));
        QVERIFY2(outcome.notice == (notice ? rightsNotice() : QString()), qPrintable(QStringLiteral("notice \"%1\"\n").arg(outcome.notice) + context));
    }

    // The former owner, in two groups of the file's ACL, one that may read and one that may write,
    // could open the file for reading and writing at once as its owner. Saved by nobody, who
    // cannot keep the owner, it still may, through a named entry of its own, where the system's
    // databases tell its groups; and nobody may do less.
    void formerOwnerInTwoGroups()
    {
        const std::optional<User> owner = knownUserInTwoGroups();
        if (!owner)
            QSKIP("the system's databases know no user in two groups");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        if (!takesAcls(dir.path()))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = dir.filePath(QStringLiteral("doc.sb2"));
        QVERIFY2(makeFile(path, QStringLiteral("%1:%2 0 u::rw-,u:65534:rw-,g::r--,g:%3:-w-,m::rw-,o::---")
                                    .arg(owner->uid)
                                    .arg(owner->groups.at(0))
                                    .arg(owner->groups.at(1))),
                 qPrintable(qt_error_string(errno)));
        QCOMPARE(accessOf(*owner, {path}), QVector<int>{upTo(6)});
        const Outcome outcome = saveAs(kNobody, path, path, false);
        QVERIFY(outcome.ran);
        QVERIFY2(outcome.committed, qPrintable(outcome.error));
        QVERIFY2(accessOf(*owner, {path}) == QVector<int>{upTo(6)},
                 qPrintable(QStringLiteral("%1 may %2 with %3")
                                .arg(owner->name, requestsText(accessOf(*owner, {path}).value(0, -1)), rightsOf(path))));
        QCOMPARE(outcome.notice, QString());
    }

    // Where /proc is not there and the file is known by its handle alone, what this process may do
    // with it is told by its owner, group, bits and ACL: a named user's or named group's entry
    // grants nobody what the bits do not, or takes what they grant. Asked as nobody, in a mount
    // namespace without /proc, of a handle it was given, each right alone as the system grants it.
    void ownAccessWithoutProc_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::newRow("named user granted") << "0:0 0 u::rw-,u:65534:rw-,g::---,m::rw-,o::---";
        QTest::newRow("named user denied") << "0:0 0 u::rw-,u:65534:---,g::r--,m::r--,o::r--";
        QTest::newRow("named group granted") << "0:0 0 u::rw-,g::---,g:65534:rwx,m::rwx,o::---";
        QTest::newRow("bits alone") << "0:0 0604";
    }
    void ownAccessWithoutProc()
    {
        QFETCH(QString, rights);
        if (::geteuid() != 0)
            QSKIP("a mount namespace of its own needs root");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0);
        if (!takesAcls(dir.path()))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = dir.filePath(QStringLiteral("file"));
        QVERIFY2(makeFile(path, rights), qPrintable(qt_error_string(errno)));
        QStringList found;
        QVERIFY(QuorinTest::inEndedProcess(
            [&] {
                if (const QString why = QuorinTest::leaveProc(); !why.isEmpty())
                    return QStringList{QStringLiteral("refused"), why};
                // Opened before, as root: nobody may not read every file here.
                const QByteArray name = QFile::encodeName(path);
                const int handle = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
                if (!become(kNobody))
                    return QStringList{QStringLiteral("not nobody")};
                const FileRights read = handle >= 0 ? FileRights::of(handle) : FileRights();
                int system = 0;
                for (const int right : {R_OK, W_OK, X_OK})
                    system |= ::faccessat(AT_FDCWD, name.constData(), right, AT_EACCESS) == 0 ? right : 0;
                return QStringList{read.isValid() ? QStringLiteral("read") : QStringLiteral("unread"),
                                   QString::number(read.ownAccess()), QString::number(system)};
            },
            &found));
        if (found.value(0) == QLatin1String("refused"))
            QSKIP(qPrintable(QStringLiteral("no mount namespace without /proc here: ") + found.value(1)));
        QCOMPARE(found.value(0), QStringLiteral("read"));
        QCOMPARE(found.value(1), found.value(2));
    }

    // A save's folder made where a default ACL took its owner's right to read it is given the owner's
    // rights of the mode it was made with (01700) only while it shows as made so: its saver's,
    // sticky, with no bit beyond that mode but the set-group-id bit. Any other folder is left as it
    // is, and the refusal says so (EACCES).
    void ownerRightsGivenOnlyToAFolderAsMade_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("others");
        QTest::addColumn<int>("given"); // the mode after; -1 where refused
        QTest::newRow("sticky, read taken") << 01300 << false << 01700;
        QTest::newRow("sticky, no rights") << 01000 << false << 01700;
        QTest::newRow("sticky, set-group-id") << 03100 << false << 03700;
        QTest::newRow("not sticky") << 0300 << false << -1;
        QTest::newRow("sticky, the group's rights") << 01350 << false << -1;
        QTest::newRow("sticky, others' rights") << 01301 << false << -1;
        QTest::newRow("sticky, set-user-id") << 05300 << false << -1;
        QTest::newRow("sticky, another user's") << 01300 << true << -1;
    }
    void ownerRightsGivenOnlyToAFolderAsMade()
    {
        QFETCH(int, mode);
        QFETCH(bool, others);
        QFETCH(int, given);
        if (others && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("made"));
        const QByteArray name = QFile::encodeName(folder);
        QVERIFY(::mkdir(name.constData(), 0700) == 0);
        if (others)
            QVERIFY(::chown(name.constData(), QuorinTest::kNobody, QuorinTest::kNoGroup) == 0);
        QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
        const int parent = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(parent >= 0);
        const int error = FileRights::giveOwnerRights(parent, QByteArrayLiteral("made"), 01700);
        ::close(parent);
        QCOMPARE(error, given < 0 ? EACCES : 0);
        QCOMPARE(modeOf(folder), given < 0 ? mode : given);
    }

    // What the model of ACLs grants a user in the groups it is in is what the system grants a
    // process of that user in those groups, request by request (read, write and execute, together
    // and apart): random owners, groups, bits and ACLs (named users and groups, the owning group
    // named again, narrow and empty masks) on real files, read as a save reads them, asked by
    // users in none, one, two, three or four of the files' groups.
    void modelAgreesWithTheSystem()
    {
        constexpr int kFiles = 300;
        QRandomGenerator random(21);
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0);
        if (!takesAcls(dir.path()))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QVector<quint32> groups{50, 100, 4321, 65534};
        const QVector<User> askers{
            {QStringLiteral("1250, in no group of the files"), 1250, 4444, {4444}, false},
            {QStringLiteral("1251, in users"), 1251, 100, {100}, false},
            {QStringLiteral("1252, in users and 4321"), 1252, 4444, {4444, 100, 4321}, false},
            {QStringLiteral("1253, in 4321, nogroup and staff"), 1253, 4321, {4321, 65534, 50}, false},
            {QStringLiteral("1254, in all four"), 1254, 50, {50, 100, 4321, 65534}, false},
            {QStringLiteral("1255, in users and staff"), 1255, 100, {100, 50}, false},
            {QStringLiteral("1256, in 4321"), 1256, 4321, {4321}, false},
        };
        const auto pick = [&random](const QVector<quint32>& from) { return from.at(random.bounded(from.size())); };
        QStringList paths;
        QStringList written;
        for (int file = 0; file < kFiles; ++file) {
            QString rights = QStringLiteral("%1:%2 ").arg(pick({1256, 1255, 1250, 1252})).arg(pick(groups));
            const auto letters = [&random] { return rightsText(random.bounded(8u)); };
            if (random.bounded(4) == 0) {
                rights += QStringLiteral("%1").arg(random.bounded(01000u), 4, 8, QLatin1Char('0'));
            } else {
                rights += QStringLiteral("0 u::") + letters();
                QMap<quint32, QString> users;
                for (int count = random.bounded(3); count > 0; --count)
                    users.insert(pick({1252, 1253, 1255}), letters());
                for (auto at = users.cbegin(); at != users.cend(); ++at)
                    rights += QStringLiteral(",u:%1:%2").arg(at.key()).arg(at.value());
                rights += QStringLiteral(",g::") + letters();
                QMap<quint32, QString> named;
                for (int count = random.bounded(4); count > 0; --count)
                    named.insert(pick(groups), letters());
                for (auto at = named.cbegin(); at != named.cend(); ++at)
                    rights += QStringLiteral(",g:%1:%2").arg(at.key()).arg(at.value());
                // Mostly a mask that lets the entries through, so that they count.
                rights += QStringLiteral(",m::%1,o::%2").arg(random.bounded(3) == 0 ? letters() : QStringLiteral("rwx"), letters());
            }
            const QString path = dir.filePath(QString::number(file));
            QVERIFY2(makeFile(path, rights), qPrintable(rights + QLatin1Char(' ') + qt_error_string(errno)));
            paths << path;
            written << rights;
        }

        QStringList wrong;
        int asked = 0;
        int eitherNotBoth = 0;
        for (const User& user : askers) {
            const QVector<int> found = accessOf(user, paths);
            QVector<quint32> in;
            for (const gid_t group : user.groups)
                in << quint32(group);
            for (int at = 0; at < paths.size(); ++at) {
                const int handle = ::open(QFile::encodeName(paths.at(at)).constData(), O_PATH | O_CLOEXEC);
                const FileRights read = handle >= 0 ? FileRights::of(handle, false) : FileRights();
                if (handle >= 0)
                    ::close(handle);
                const std::optional<AccessList> list = AccessList::from(read.owner(), read.group(), read.permissions(), read.acl());
                QVERIFY2(read.isValid() && list, qPrintable(written.at(at)));
                int model = 0;
                for (quint32 request = 0; request < 8; ++request)
                    model |= list->requestsOf(user.uid, in).grants(request) ? 1 << request : 0;
                ++asked;
                eitherNotBoth += isOneEntry(found.at(at)) ? 0 : 1;
                if (model != found.at(at))
                    wrong << QStringLiteral("%1 (%2): the system grants %3 %4, the model %5")
                                 .arg(written.at(at), rightsOf(paths.at(at)), user.name, requestsText(found.at(at)), requestsText(model));
            }
        }
        qDebug("%d users asked %d files for each request: %d of the %d asked may make some requests apart, not together",
               int(askers.size()), kFiles, eitherNotBoth, asked);
        for (const QString& each : wrong)
            qWarning("%s", qPrintable(each));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 wrong, the first: ").arg(wrong.size()).arg(asked) + wrong.value(0)));
        // Users were met who may make some requests apart and not together.
        QVERIFY(eitherNotBoth > asked / 50);
    }

    // A named user's entry revoked by another program, the bits unchanged (the mask stays): right
    // before the exchange, the save fails and the file stays as changed; while the project is
    // written, the save takes the change. Either way the user revoked may do nothing with it.
    void aclChangedWhileSaved_data()
    {
        QTest::addColumn<QString>("saver");
        QTest::addColumn<bool>("rightBeforeTheExchange");
        QTest::newRow("root, right before the exchange") << "root" << true;
        QTest::newRow("root, while written") << "root" << false;
        QTest::newRow("nobody in users, right before the exchange") << "nobody in users" << true;
        QTest::newRow("nobody in users, while written") << "nobody in users" << false;
    }
    void aclChangedWhileSaved()
    {
        QFETCH(QString, saver);
        QFETCH(bool, rightBeforeTheExchange);
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        if (!takesAcls(dir.path()))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        const QString path = dir.filePath(QStringLiteral("doc.sb2"));
        QVERIFY(makeFile(path, QStringLiteral("1:100 0 u::rw-,u:1234:rw-,g::rw-,m::rw-,o::---")));
        QCOMPARE(accessOf(kOutsider, {path}), QVector<int>{upTo(6)});
        QString revoked;
        const auto revoke = [&] {
            const bool done = setAcl(path, "u::rw-,u:1234:---,g::rw-,m::rw-,o::---");
            revoked = rightsOf(path);
            return done;
        };
        const Outcome outcome = saveAs(saverNamed(saver), path, path, false,
                                       rightBeforeTheExchange ? ActAt::Replacing : ActAt::WhileWritten, revoke);
        QVERIFY(outcome.ran);
        QVERIFY(outcome.acted);
        QVERIFY(revoked.endsWith(QLatin1String("0660 [user::rw-,user:1234:---,group::rw-,mask::rw-,other::---]")));
        QCOMPARE(outcome.committed, !rightBeforeTheExchange);
        if (rightBeforeTheExchange) {
            QCOMPARE(outcome.error, changedText());
            QCOMPARE(fileContents(path), kOld);
            QCOMPARE(rightsOf(path), revoked);
        } else {
            QCOMPARE(fileContents(path), kNew);
            QCOMPARE(outcome.notice, QString());
            if (saver == QLatin1String("root"))
                QCOMPARE(rightsOf(path), revoked);
        }
        QCOMPARE(accessOf(kOutsider, {path}), QVector<int>{upTo(0)});
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"doc.sb2"});
    }

    // Random rights of the document's own file and of the file it replaces (the same file, a
    // copy with the same rights, or another program's), random owners, groups, modes (some with a
    // set-user-id, set-group-id or sticky bit) and ACLs, saved by root, nobody, or nobody in users,
    // some where the file system refuses the ACL: the same checks as above, by users in one to
    // three groups of the files asking for every set of rights at once, and the save says the
    // rights are fewer wherever anybody may ask less.
    // Users the system does not know are named in the file replaced alone (the table has one
    // named in the document's own file). A saver who may not write the file replaced is refused,
    // and the file stays. Each save has a folder of its own; every user looks at all of them at
    // once before and after the saves.
    void randomRights_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 11") << 11u;
        QTest::newRow("seed 12") << 12u;
    }
    void randomRights()
    {
        QFETCH(quint32, seed);
        constexpr int kSaves = 200;
        QRandomGenerator random(seed);
        const auto pick = [&random](const QVector<quint32>& from) { return from.at(random.bounded(from.size())); };
        const QVector<quint32> groups{0, 100, 4321, 65534};
        const QVector<quint32> namedGroups{100, 4321, 65534};
        const auto randomRightsOf = [&](const QVector<quint32>& owners, const QVector<quint32>& namedUsers) {
            const auto letters = [](quint32 rights) { return rightsText(int(rights)); };
            const QString head = QStringLiteral("%1:%2").arg(pick(owners)).arg(pick(groups));
            const quint32 special = random.bounded(4) == 0 ? random.bounded(1u, 8u) << 9 : 0;
            const quint32 user = random.bounded(8u);
            const quint32 group = random.bounded(8u);
            const quint32 other = random.bounded(8u);
            if (random.bounded(2) == 0)
                return QStringLiteral("%1 %2").arg(head).arg(special | (user << 6) | (group << 3) | other, 4, 8, QLatin1Char('0'));
            QString acl = QStringLiteral("u::") + letters(user);
            QMap<quint32, quint32> usersNamed;
            for (int count = 1 + random.bounded(2); count > 0; --count)
                usersNamed.insert(pick(namedUsers), random.bounded(8u));
            for (auto at = usersNamed.cbegin(); at != usersNamed.cend(); ++at)
                acl += QStringLiteral(",u:%1:%2").arg(at.key()).arg(letters(at.value()));
            acl += QStringLiteral(",g::") + letters(group);
            QMap<quint32, quint32> groupsNamed;
            for (int count = random.bounded(4); count > 0; --count)
                groupsNamed.insert(pick(namedGroups), random.bounded(8u));
            for (auto at = groupsNamed.cbegin(); at != groupsNamed.cend(); ++at)
                acl += QStringLiteral(",g:%1:%2").arg(at.key()).arg(letters(at.value()));
            // Often a mask that lets every entry through, so that users in several groups meet
            // entries that grant some requests apart and not together.
            acl += QStringLiteral(",m::%1,o::%2").arg(letters(random.bounded(2) == 0 ? 7 : random.bounded(8u)), letters(other));
            return QStringLiteral("%1 %2 %3").arg(head).arg(special, 4, 8, QLatin1Char('0')).arg(acl);
        };

        QTemporaryDir top;
        QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0711) == 0);
        if (!takesAcls(top.path()))
            QSKIP(qPrintable(QStringLiteral("this file system takes no ACL: ") + qt_error_string(errno)));
        struct Case
        {
            QString context;
            QString own;
            QString replaced;
            User saver;
            bool refused = false;
            QString path;
            QString ownPath;
            QString theirs;
        };
        QVector<Case> cases;
        for (int save = 0; save < kSaves; ++save) {
            const int kind = random.bounded(5); // 0 the file itself, 1 a copy, else another program's
            const QString own = randomRightsOf({0, 1, 2, 65534}, {1, 2, 65534});
            const QString replaced = kind == 0 ? QStringLiteral("itself")
                : kind == 1                    ? own
                                               : randomRightsOf({0, 1, 2, 65534, 1234}, {1, 2, 65534, 1239});
            Case one;
            one.own = own;
            one.replaced = kind == 0 ? own : replaced;
            one.saver = saverNamed(QStringList{"root", "nobody", "nobody in users"}.at(random.bounded(3)));
            one.refused = random.bounded(5) == 0;
            one.context = QStringLiteral("seed %1, save %2: own %3, replaced %4, saved by %5%6")
                              .arg(seed)
                              .arg(save)
                              .arg(own, replaced, one.saver.name, one.refused ? QStringLiteral(", ACL refused") : QString());
            const QString folder = top.filePath(QString::number(save));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
            one.path = folder + QStringLiteral("/doc.sb2");
            one.ownPath = kind == 0 ? one.path : folder + QStringLiteral("/own.sb2");
            one.theirs = kind == 0 ? one.path : folder + QStringLiteral("/theirs.sb2");
            QVERIFY2(makeFile(one.ownPath, own), qPrintable(one.context));
            if (kind != 0)
                QVERIFY2(makeFile(one.theirs, replaced), qPrintable(one.context));
            cases << one;
        }

        // Everyone but root, and nobody as either saver.
        const QVector<User> everyone = probersFor(kRoot) << kNobodyInUsers;
        const auto lookAll = [&](const std::function<QStringList(const Case&)>& pathsOf) {
            QStringList paths;
            for (const Case& one : cases)
                paths << pathsOf(one);
            QVector<QVector<int>> found;
            for (const User& user : everyone)
                found << accessOf(user, paths);
            return found;
        };
        const QVector<QVector<int>> before = lookAll([](const Case& one) { return QStringList{one.ownPath, one.theirs}; });
        QVector<Outcome> outcomes;
        for (const Case& one : cases) {
            if (one.theirs != one.path)
                QVERIFY(std::rename(QFile::encodeName(one.theirs).constData(), QFile::encodeName(one.path).constData()) == 0);
            outcomes << saveAs(one.saver, one.path, one.ownPath, one.refused);
        }
        const QVector<QVector<int>> after = lookAll([](const Case& one) { return QStringList{one.path}; });

        QStringList wrong;
        int saved = 0;
        int told = 0;
        int apart = 0;
        for (int at = 0; at < cases.size(); ++at) {
            const Case& one = cases.at(at);
            const Outcome& outcome = outcomes.at(at);
            const QVector<User> probers = probersFor(one.saver);
            QVector<QVector<int>> caseBefore;
            QVector<QVector<int>> caseAfter;
            bool saverMayWrite = one.saver.uid == 0;
            for (const User& user : probers) {
                int index = 0;
                while (everyone.at(index).name != user.name)
                    ++index;
                caseBefore << before.at(index).mid(2 * at, 2);
                caseAfter << after.at(index).mid(at, 1);
                // Granted the request to write.
                if (user.uid == one.saver.uid)
                    saverMayWrite = caseBefore.last().value(1, -1) >= 0 && (caseBefore.last().value(1, -1) >> 2 & 1);
            }
            const QString found = QStringLiteral("%1\nsaved %2\n%3").arg(one.context, rightsOf(one.path), describe(probers, caseBefore, caseAfter));
            if (!outcome.ran) {
                wrong << QStringLiteral("the save did not run\n") + found;
                continue;
            }
            if (!saverMayWrite) {
                if (outcome.committed || outcome.error != notWritableText() || fileContents(one.path) != kOld)
                    wrong << QStringLiteral("saved where the saver may not write: %1\n").arg(outcome.error) + found;
                continue;
            }
            if (!outcome.committed || fileContents(one.path) != kNew) {
                wrong << QStringLiteral("not saved: %1\n").arg(outcome.error) + found;
                continue;
            }
            ++saved;
            for (const QVector<int>& user : caseBefore)
                apart += isOneEntry(user.value(1, -1)) ? 0 : 1;
            bool lost = false;
            const QString fault =
                checkRights(probers, caseBefore, caseAfter, one.saver, !one.refused, listedIn(one.own), listedIn(one.replaced), &lost);
            if (!fault.isEmpty())
                wrong << fault + QLatin1Char('\n') + found;
            else if (modeOf(one.path) & 07000)
                wrong << QStringLiteral("a set-user-id, set-group-id or sticky bit given\n") + found;
            else if (lost && outcome.notice != rightsNotice())
                wrong << QStringLiteral("someone may do less, unsaid\n") + found;
            else if (!outcome.notice.isEmpty() && outcome.notice != rightsNotice())
                wrong << QStringLiteral("another notice: %1\n").arg(outcome.notice) + found;
            told += outcome.notice.isEmpty() ? 0 : 1;
        }
        qDebug("seed %u: %d of %d saves went through, %d with the notice; %d times a user could make some requests of the "
               "file replaced apart, not together",
               seed, saved, kSaves, told, apart);
        for (const QString& each : wrong)
            qWarning("%s", qPrintable(each));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 saves wrong (above), the first:\n").arg(wrong.size()).arg(kSaves)
                                             + wrong.value(0)));
        // Most saves went through, with and without the notice, and users were met who could make
        // some requests apart and not together.
        QVERIFY(saved > kSaves / 2);
        QVERIFY(told > 0 && told < saved);
        QVERIFY(apart > 0);
    }
};

QUORIN_TEST_MAIN(TestFileRights)
#include "tst_filerights.moc"
