// Who may do what with a file, as POSIX access ACLs say, and the list that gives nobody more than
// two lists give.
#include "SaveTestSupport.h"
#include "TestSupport.h"

#include "core/AccessList.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include <optional>

#include <acl/libacl.h>
#include <sys/acl.h>

using QuorinTest::isOneEntry;
using QuorinTest::widestOf;

namespace {

// A file's owner, group, permission bits and extended ACL (short or long tags, numeric ids).
struct Spec
{
    quint32 owner = 0;
    quint32 group = 0;
    quint32 mode = 0;
    QByteArray acl;
};

QString describe(const Spec& spec)
{
    return QStringLiteral("%1:%2 %3 [%4]").arg(spec.owner).arg(spec.group).arg(spec.mode, 4, 8, QLatin1Char('0')).arg(QString::fromLatin1(spec.acl));
}

Spec specOf(const AccessList& list)
{
    return Spec{list.owner(), list.group(), list.bits(), list.aclText()};
}

AccessList listOf(const Spec& spec)
{
    const std::optional<AccessList> list = AccessList::from(spec.owner, spec.group, spec.mode, spec.acl);
    if (!list)
        qFatal("not a list: %s", qPrintable(describe(spec)));
    return *list;
}

// "owner:group mode [ACL]", as the tables write a file's rights.
Spec specFrom(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    Spec spec;
    spec.owner = parts.at(0).section(QLatin1Char(':'), 0, 0).toUInt();
    spec.group = parts.at(0).section(QLatin1Char(':'), 1, 1).toUInt();
    spec.mode = parts.at(1).toUInt(nullptr, 8);
    spec.acl = parts.size() > 2 ? parts.at(2).toLatin1() : QByteArray();
    return spec;
}

// The entries of a file's access ACL as the system reads them (libacl, not the code under test):
// the reference for what a user may do.
struct Entries
{
    quint32 owner = 0;
    quint32 group = 0;
    quint32 userObj = 0;
    quint32 groupObj = 0;
    quint32 other = 0;
    quint32 mask = 7; // all without a mask entry
    QMap<quint32, quint32> users;
    QMap<quint32, quint32> groups;
};

quint32 rightsOfPermset(acl_permset_t permset)
{
    return (acl_get_perm(permset, ACL_READ) == 1 ? 4u : 0u) | (acl_get_perm(permset, ACL_WRITE) == 1 ? 2u : 0u)
        | (acl_get_perm(permset, ACL_EXECUTE) == 1 ? 1u : 0u);
}

// The entries of a file of that owner, group and bits with that ACL (the bits alone for none);
// none where the system takes the text for no valid ACL.
std::optional<Entries> entriesOf(const Spec& spec)
{
    Entries entries;
    entries.owner = spec.owner;
    entries.group = spec.group;
    entries.userObj = (spec.mode >> 6) & 7;
    entries.groupObj = (spec.mode >> 3) & 7;
    entries.other = spec.mode & 7;
    if (spec.acl.isEmpty())
        return entries;
    acl_t acl = acl_from_text(spec.acl.constData());
    if (!acl)
        return std::nullopt;
    const auto freeAcl = qScopeGuard([&acl] { acl_free(acl); });
    if (acl_valid(acl) != 0)
        return std::nullopt;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t permset;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permset) != 0)
            return std::nullopt;
        const quint32 rights = rightsOfPermset(permset);
        quint32 id = 0;
        if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = acl_get_qualifier(entry);
            if (!qualifier)
                return std::nullopt;
            id = tag == ACL_USER ? quint32(*static_cast<uid_t*>(qualifier)) : quint32(*static_cast<gid_t*>(qualifier));
            acl_free(qualifier);
        }
        switch (tag) {
        case ACL_USER_OBJ: entries.userObj = rights; break;
        case ACL_USER: entries.users.insert(id, rights); break;
        case ACL_GROUP_OBJ: entries.groupObj = rights; break;
        case ACL_GROUP: entries.groups.insert(id, rights); break;
        case ACL_MASK: entries.mask = rights; break;
        case ACL_OTHER: entries.other = rights; break;
        default: return std::nullopt;
        }
    }
    return entries;
}

// The reference: whether a process of the user, in those groups, is granted the request (the
// rights asked for at once, read 4, write 2, execute 1), as the access check of POSIX ACLs walks the
// entries. The owner's entry; else the user's named entry within the mask; else the first entry of
// the owning group or a named group among the user's that holds the whole request decides, within
// the mask; where entries of its groups matched and none held it, it is denied, others' entry
// unasked; else others'. Linux reads no ACL of a file whose group bits (the mask's) are empty: the
// bits alone count then.
bool grants(const Entries& entries, quint32 user, const QVector<quint32>& groups, quint32 request)
{
    const auto holds = [request](quint32 rights) { return (request & ~rights) == 0; };
    if (user == entries.owner)
        return holds(entries.userObj);
    if (entries.mask == 0)
        return holds(groups.contains(entries.group) ? 0 : entries.other);
    if (entries.users.contains(user))
        return holds(entries.users.value(user) & entries.mask);
    bool found = false;
    if (groups.contains(entries.group)) {
        found = true;
        if (holds(entries.groupObj))
            return holds(entries.groupObj & entries.mask);
    }
    for (auto at = entries.groups.cbegin(); at != entries.groups.cend(); ++at) {
        if (groups.contains(at.key())) {
            found = true;
            if (holds(at.value()))
                return holds(at.value() & entries.mask);
        }
    }
    return !found && holds(entries.other);
}

// A set of requests: bit r for the request of the rights r.
using Requests = quint32;

// The requests the reference grants the user.
Requests mayDo(const Entries& entries, quint32 user, const QVector<quint32>& groups)
{
    Requests granted = 0;
    for (quint32 request = 0; request < 8; ++request)
        granted |= grants(entries, user, groups, request) ? 1u << request : 0u;
    return granted;
}

// Every request within the rights, as one entry grants them.
Requests upTo(quint32 rights)
{
    Requests set = 0;
    for (quint32 request = 0; request < 8; ++request)
        set |= (request & ~rights) == 0 ? 1u << request : 0u;
    return set;
}

Requests setOf(const AccessRequests& requests)
{
    Requests set = 0;
    for (quint32 request = 0; request < 8; ++request)
        set |= requests.grants(request) ? 1u << request : 0u;
    return set;
}

AccessRequests requestsOfSet(Requests set)
{
    AccessRequests requests;
    for (quint32 request = 0; request < 8; ++request) {
        if (set >> request & 1)
            requests |= AccessRequests::upTo(request);
    }
    return requests;
}

QString rightsText(quint32 rights)
{
    return QStringLiteral("%1%2%3")
        .arg((rights & 4) ? QLatin1Char('r') : QLatin1Char('-'))
        .arg((rights & 2) ? QLatin1Char('w') : QLatin1Char('-'))
        .arg((rights & 1) ? QLatin1Char('x') : QLatin1Char('-'));
}

// "rw-" for what one entry grants, "r--|-w-" for reading or writing, not both; "(none)" for no request.
QString requestsText(Requests set)
{
    QStringList widest;
    for (const quint32 request : widestOf(set))
        widest << rightsText(request);
    return widest.isEmpty() ? QStringLiteral("(none)") : widest.join(QLatin1Char('|'));
}

// Users, the groups each is in, and whether the system can tell those groups.
struct Universe
{
    QMap<quint32, QVector<quint32>> groupsOf;
    QSet<quint32> unknown;

    AccessList::GroupsOf asked() const
    {
        return [this](quint32 user) -> std::optional<QVector<quint32>> {
            if (unknown.contains(user) || !groupsOf.contains(user))
                return std::nullopt;
            return groupsOf.value(user);
        };
    }
};

// "1:1 2:2,100 1234:? …": each user's groups, "?" for a user whose groups the system cannot tell
// (the test still knows them: "1234:?100" is in group 100).
Universe universeFrom(const QString& text)
{
    Universe universe;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const quint32 user = item.section(QLatin1Char(':'), 0, 0).toUInt();
        QString groups = item.section(QLatin1Char(':'), 1);
        if (groups.startsWith(QLatin1Char('?'))) {
            universe.unknown.insert(user);
            groups.remove(0, 1);
        }
        QVector<quint32>& list = universe.groupsOf[user];
        for (const QString& group : groups.split(QLatin1Char(','), Qt::SkipEmptyParts))
            list.append(group.toUInt());
    }
    return universe;
}

QVector<quint32> parseGroups(const QString& text)
{
    QVector<quint32> groups;
    for (const QString& group : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        groups.append(group.toUInt());
    return groups;
}

// What common() gives the owner: an entry within what both lists grant it, as a saver keeps it.
quint32 ownerRightsOf(const Entries& first, const Entries& second, quint32 owner, const Universe& universe)
{
    const QVector<quint32> groups = universe.groupsOf.value(owner);
    const QVector<quint32> widest = widestOf(mayDo(first, owner, groups) & mayDo(second, owner, groups));
    return widest.isEmpty() ? 0 : widest.first();
}

// Where some user of the universe may do more with `list` than with both `first` and `second`,
// which and how; empty where nobody does. The list's owner is the saver, and has `ownerRights`.
QString gainOf(const Entries& list, const Entries& first, const Entries& second, const Universe& universe)
{
    for (auto at = universe.groupsOf.cbegin(); at != universe.groupsOf.cend(); ++at) {
        if (at.key() == 0)
            continue;
        const Requests both = mayDo(first, at.key(), at.value()) & mayDo(second, at.key(), at.value());
        const Requests given = mayDo(list, at.key(), at.value());
        if (given & ~both)
            return QStringLiteral("user %1 may %2 where both gave %3").arg(at.key()).arg(requestsText(given), requestsText(both));
    }
    return QString();
}

// Where some user of the universe may do less with `list` than with `other`, which; empty where
// nobody does.
QString lossOf(const Entries& list, const Entries& other, const Universe& universe)
{
    for (auto at = universe.groupsOf.cbegin(); at != universe.groupsOf.cend(); ++at) {
        if (at.key() == 0)
            continue;
        const Requests given = mayDo(list, at.key(), at.value());
        const Requests before = mayDo(other, at.key(), at.value());
        if (before & ~given)
            return QStringLiteral("user %1 may %2 where it had %3").arg(at.key()).arg(requestsText(given), requestsText(before));
    }
    return QString();
}

// Where a user of no name in one or two of the groups of either list (some such user may exist)
// may do less with `list` than with `other`, which groups; empty where none does.
QString groupLossOf(const Entries& list, const Entries& other)
{
    constexpr quint32 kNobodyNamed = 99999;
    QSet<quint32> groupSet{list.group, other.group};
    for (const Entries* entries : {&list, &other}) {
        for (auto at = entries->groups.cbegin(); at != entries->groups.cend(); ++at)
            groupSet.insert(at.key());
    }
    const QList<quint32> groups = groupSet.values();
    for (const quint32 first : groups) {
        for (const quint32 second : groups) {
            const QVector<quint32> in{first, second};
            if (mayDo(other, kNobodyNamed, in) & ~mayDo(list, kNobodyNamed, in))
                return QStringLiteral("a member of %1 and %2").arg(first).arg(second);
        }
    }
    return QString();
}

} // namespace

class TestAccessList : public QObject
{
    Q_OBJECT
private slots:
    // A list read from a file's bits and ACL text gives back the bits and the text the system
    // writes, in one order, and reads back as the same list. Without named entries the bits say
    // all: a mask alone caps the group's entry. Text that is no POSIX ACL is none.
    void readAndWrittenBack_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("acl");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("bits alone") << 0640 << QByteArray() << true << 0640 << QByteArray();
        QTest::newRow("special bits are no rights") << 06751 << QByteArray() << true << 0751 << QByteArray();
        QTest::newRow("named user within the mask")
            << 0640 << QByteArray("user::rw-,user:5:r--,group::r--,mask::r--,other::---") << true << 0640
            << QByteArray("user::rw-,user:5:r--,group::r--,mask::r--,other::---");
        QTest::newRow("mask narrower than the entries")
            << 0 << QByteArray("user::rw-,user:5:rwx,group::rw-,mask::r--,other::r--") << true << 0644
            << QByteArray("user::rw-,user:5:rwx,group::rw-,mask::r--,other::r--");
        QTest::newRow("short tags, named groups out of order")
            << 0 << QByteArray("u::rwx,g:9:rw-,u:7:r-x,g::---,g:3:r--,m::rwx,o::--x") << true << 0771
            << QByteArray("user::rwx,user:7:r-x,group::---,group:3:r--,group:9:rw-,mask::rwx,other::--x");
        QTest::newRow("a denying named entry") << 0 << QByteArray("u::rw-,u:1:---,g::rw-,m::rw-,o::rw-") << true << 0666
                                               << QByteArray("user::rw-,user:1:---,group::rw-,mask::rw-,other::rw-");
        QTest::newRow("mask alone, narrower than the group")
            << 0 << QByteArray("user::rw-,group::rw-,mask::r--,other::---") << true << 0640 << QByteArray();
        QTest::newRow("mask alone, wider than the group")
            << 0 << QByteArray("u::rw-,g::r--,m::rwx,o::---") << true << 0640 << QByteArray();
        QTest::newRow("the three entries of the bits") << 0 << QByteArray("user::rwx,group::r-x,other::r--") << true << 0754
                                                       << QByteArray();
        QTest::newRow("a name for an id") << 0640 << QByteArray("u::rw-,u:daemon:r--,g::r--,m::r--,o::---") << false << 0
                                          << QByteArray();
        QTest::newRow("a letter out of place") << 0640 << QByteArray("u::rw-,g::r--,o::r-w") << false << 0 << QByteArray();
        QTest::newRow("two letters") << 0640 << QByteArray("u::rw,g::r--,o::---") << false << 0 << QByteArray();
        QTest::newRow("an unknown tag") << 0640 << QByteArray("owner::rw-,g::r--,o::---") << false << 0 << QByteArray();
        QTest::newRow("a mask with an id") << 0640 << QByteArray("u::rw-,g::r--,m:3:r--,o::---") << false << 0 << QByteArray();
        QTest::newRow("others with an id") << 0640 << QByteArray("u::rw-,g::r--,o:4:r--") << false << 0 << QByteArray();
        QTest::newRow("an entry without rights") << 0640 << QByteArray("u::rw-,group,o::---") << false << 0 << QByteArray();
    }
    void readAndWrittenBack()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, acl);
        QFETCH(bool, valid);
        QFETCH(int, bits);
        QFETCH(QByteArray, written);
        const std::optional<AccessList> list = AccessList::from(1, 2, quint32(mode), acl);
        QCOMPARE(bool(list), valid);
        if (!valid)
            return;
        QCOMPARE(list->owner(), 1u);
        QCOMPARE(list->group(), 2u);
        QCOMPARE(int(list->bits()), bits);
        QCOMPARE(list->aclText(), written);
        QCOMPARE(list->hasNamedEntries(), !written.isEmpty());
        // The system takes the text, and the list read back from what it would hold is the same.
        QVERIFY(entriesOf(specOf(*list)));
        const std::optional<AccessList> again = AccessList::from(1, 2, list->bits(), list->aclText());
        QVERIFY(again);
        QVERIFY(*again == *list);
    }

    // What one user may ask for: the owner by its entry whatever its groups, a named user within
    // the mask whatever its groups, a member through one entry of its groups that holds the whole
    // request within the mask (a member of a group that may read and one that may write may ask for
    // either, not both), others by their entry where no group of the user has one. Where the
    // user's groups are unknown, the least that any such user may ask. "r--|-w-": reading or
    // writing, not both.
    void requestsOfAUser_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<uint>("user");
        QTest::addColumn<QString>("groups"); // "?" for unknown
        QTest::addColumn<QString>("requests");
        const QString list = QStringLiteral("1:2 0 u::rw-,u:5:rwx,g::r--,g:9:-w-,m::rw-,o::--x");
        QTest::newRow("owner") << list << 1u << "2,9" << "rw-";
        QTest::newRow("owner, groups unknown") << list << 1u << "?" << "rw-";
        QTest::newRow("named user within the mask") << list << 5u << "2,9" << "rw-";
        QTest::newRow("named user, groups unknown") << list << 5u << "?" << "rw-";
        QTest::newRow("member of the group") << list << 7u << "2" << "r--";
        QTest::newRow("member of a named group") << list << 7u << "9" << "-w-";
        QTest::newRow("member of both: reading or writing, not both") << list << 7u << "2,9" << "r--|-w-";
        QTest::newRow("member of neither") << list << 7u << "3" << "--x";
        QTest::newRow("in no group") << list << 7u << "" << "--x";
        QTest::newRow("groups unknown: the least of any") << list << 7u << "?" << "---";
        QTest::newRow("owner given less than others") << "1:2 0066" << 1u << "2" << "---";
        QTest::newRow("member given less than others") << "1:2 0604" << 7u << "2" << "---";
        QTest::newRow("groups unknown, bits alone") << "1:2 0654" << 7u << "?" << "r--";
        QTest::newRow("named user denied, in a group that may") << "1:2 0 u::rw-,u:5:---,g::rw-,m::rw-,o::rw-" << 5u << "2" << "---";
        QTest::newRow("the mask caps the group, not others") << "1:2 0 u::rw-,u:5:rw-,g::rw-,m::-w-,o::r--" << 7u << "2" << "-w-";
        QTest::newRow("the mask caps the group, others") << "1:2 0 u::rw-,u:5:rw-,g::rw-,m::-w-,o::r--" << 7u << "" << "r--";
        QTest::newRow("one entry of two holds the whole request")
            << "1:2 0 u::rw-,g::rw-,g:9:r--,m::rwx,o::---" << 7u << "2,9" << "rw-";
        // Others' entry is not asked where a group of the user has an entry, even one that denies.
        QTest::newRow("a denying entry adds nothing, takes nothing")
            << "1:2 0 u::rw-,g::---,g:9:rw-,m::rw-,o::rw-" << 7u << "2,9" << "rw-";
        QTest::newRow("a denying entry keeps others' out") << "1:2 0 u::rw-,g::---,g:9:rw-,m::rw-,o::rw-" << 7u << "2" << "---";
        QTest::newRow("the owning group named again") << "1:2 0 u::rw-,g::r--,g:2:-w-,m::rw-,o::---" << 7u << "2" << "r--|-w-";
        // The first entry that holds the request decides, within the mask.
        QTest::newRow("the mask caps the entry that holds the request")
            << "1:2 0 u::rw-,g::rwx,g:9:r-x,m::r--,o::rwx" << 7u << "2,9" << "r--";
        QTest::newRow("three groups, one right each")
            << "1:2 0 u::rw-,g::r--,g:8:--x,g:9:-w-,m::rwx,o::---" << 7u << "2,8,9" << "r--|-w-|--x";
        QTest::newRow("in two groups of the list and one more")
            << "1:2 0 u::rw-,g::r--,g:8:--x,g:9:-wx,m::rwx,o::---" << 7u << "8,9,10" << "-wx";
        QTest::newRow("groups unknown: others' entry the least")
            << "1:2 0 u::rw-,g::rw-,g:9:rw-,m::rw-,o::r--" << 7u << "?" << "r--";
    }
    void requestsOfAUser()
    {
        QFETCH(QString, file);
        QFETCH(uint, user);
        QFETCH(QString, groups);
        QFETCH(QString, requests);
        const AccessList list = listOf(specFrom(file));
        const std::optional<QVector<quint32>> known =
            groups == QLatin1String("?") ? std::nullopt : std::optional<QVector<quint32>>(parseGroups(groups));
        QCOMPARE(requestsText(setOf(list.requestsOf(user, known))), requests);
        // The reference agrees where the groups are known.
        if (known)
            QCOMPARE(requestsText(mayDo(*entriesOf(specFrom(file)), user, *known)), requests);
    }

    // Two lists that give the same, saved with the owner and group kept, give everybody what they
    // gave, exactly; nobody may do less with the result.
    void alikeListsGiveTheSame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("bits alone") << "1:100 0640";
        QTest::newRow("owner given less than others") << "1:100 0066";
        QTest::newRow("named entries") << "1:100 0 u::rw-,u:2:r--,u:1234:rw-,g::r--,g:4321:rw-,m::rw-,o::---";
        QTest::newRow("a named user denied what others get") << "1:100 0 u::rw-,u:2:---,g::r--,m::r--,o::r--";
        QTest::newRow("the mask denies the group what others get") << "1:100 0 u::rw-,u:2:rw-,g::rw-,m::-w-,o::r--";
        QTest::newRow("a named group given less than others") << "1:100 0 u::rwx,g::r-x,g:4321:---,m::r-x,o::r-x";
        QTest::newRow("a named entry for the owner") << "1:100 0 u::r--,u:1:rw-,g::---,m::rw-,o::---";
        // User 5, in users and 4321, may read or write, not both.
        QTest::newRow("two groups, one may read, one may write") << "1:100 0 u::rw-,g::r--,g:4321:-w-,m::rw-,o::---";
    }
    void alikeListsGiveTheSame()
    {
        QFETCH(QString, file);
        const Universe universe =
            universeFrom(QStringLiteral("1:1 2:2 3:100 4:4321 5:100,4321 6: 1234:?100 1235:?"));
        const Spec spec = specFrom(file);
        const Entries entries = *entriesOf(spec);
        const AccessList list = listOf(spec);
        const quint32 ownerRights = ownerRightsOf(entries, entries, spec.owner, universe);
        const AccessList common = AccessList::common(list, list, spec.owner, spec.group, ownerRights, universe.asked());
        const std::optional<Entries> given = entriesOf(specOf(common));
        QVERIFY2(given, qPrintable(describe(specOf(common))));
        for (auto at = universe.groupsOf.cbegin(); at != universe.groupsOf.cend(); ++at)
            QVERIFY2(mayDo(*given, at.key(), at.value()) == mayDo(entries, at.key(), at.value()),
                     qPrintable(QStringLiteral("user %1: %2").arg(at.key()).arg(describe(specOf(common)))));
        const AccessRequests owner = AccessRequests::upTo(ownerRights);
        QVERIFY(!common.narrowerThan(list, owner, owner, universe.asked()));
    }

    // The list for a file whose owner or group could not be kept: what each kind of user keeps,
    // and whether anybody may do less than with the second list. Users: daemon 1 in group 1,
    // bin 2 in 2, 3 in users 100, 4 in 4321, 5 in users and 4321, nobody 65534 in nogroup 65534,
    // and 1234, whose groups the system cannot tell.
    void commonGivesNoMoreThanBoth_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<uint>("group");
        QTest::addColumn<QString>("saved"); // "mode [ACL]"
        QTest::addColumn<bool>("narrower");
        // The former owner, denied by its bits what others get, keeps nothing through a named entry.
        QTest::newRow("former owner given less than others")
            << "1:100 0066" << "1:100 0066" << 65534u << 65534u << "0666 user::rw-,user:1:---,group::rw-,mask::rw-,other::rw-"
            << false;
        // Members of the group, denied reading by the mask, gain nothing from others' entry;
        // members of the new group alone may then do less than others did.
        QTest::newRow("a group denied by the mask what others get")
            << "1:100 0 u::rw-,u:2:rw-,g::rw-,m::-w-,o::r--" << "1:100 0 u::rw-,u:2:rw-,g::rw-,m::-w-,o::r--" << 65534u
            << 65534u << "0464 user::r--,user:1:rw-,user:2:-w-,group::---,group:100:-w-,mask::rw-,other::r--" << true;
        // A named entry that gives what the user would have anyway, and a named group that gives
        // what others have, are left out: the second list's bits, exactly.
        QTest::newRow("named entries that change nothing")
            << "1:100 0 u::rw-,u:2:r--,g::r--,g:4321:r--,m::r--,o::r--" << "1:100 0644" << 1u << 100u << "0644" << false;
        // Where the user's groups are unknown, the entry stays.
        QTest::newRow("a named user of unknown groups")
            << "1:100 0 u::rw-,u:1234:r--,g::r--,m::r--,o::r--" << "1:100 0644" << 1u << 100u
            << "0644 user::rw-,user:1234:r--,group::r--,mask::r--,other::r--" << false;
        QTest::newRow("another program's wider file") << "1:100 0640" << "1:100 0666" << 1u << 100u << "0640" << true;
        QTest::newRow("another program's narrower file") << "1:100 0666" << "1:100 0640" << 1u << 100u << "0640" << false;
        // The saver's file over another owner's: the former owner and group lose what the saver's
        // own file never gave them.
        QTest::newRow("another owner's file over the saver's") << "65534:65534 0600" << "1:100 0666" << 65534u << 65534u
                                                                << "0600" << true;
        // The former owner keeps its rights through a named entry, the group through a named group.
        QTest::newRow("a shared group file, saved by another") << "1:100 0664" << "1:100 0664" << 65534u << 65534u
            << "0464 user::r--,user:1:rw-,group::r--,group:100:rw-,mask::rw-,other::r--" << false;
        // The former owner 5, in users (which may read) and 4321 (which may write), may do both
        // only through a named entry of its own.
        QTest::newRow("a former owner whose groups may read or write, not both")
            << "5:100 0 u::rw-,g::r--,g:4321:-w-,m::rw-,o::---" << "5:100 0 u::rw-,g::r--,g:4321:-w-,m::rw-,o::---" << 65534u
            << 65534u << "0060 user::---,user:5:rw-,group::---,group:100:r--,group:4321:-w-,mask::rw-,other::---" << false;
        // daemon, in group 1, could read or write the file replaced, not both: it keeps reading,
        // through the group's entry, and may not write.
        QTest::newRow("a user who could read or write the file replaced, not both")
            << "1:1 0640" << "2:1 0 u::rw-,g::r--,g:1:-w-,m::rw-,o::---" << 0u << 1u << "0040" << true;
        // One entry of the two the owning group had: its members may read, no longer write.
        QTest::newRow("the owning group named again") << "1:100 0 u::rw-,g::r--,g:100:-w-,m::rw-,o::r--"
                                                      << "1:100 0 u::rw-,g::r--,g:100:-w-,m::rw-,o::r--" << 1u << 100u << "0644"
                                                      << true;
    }
    void commonGivesNoMoreThanBoth()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(uint, owner);
        QFETCH(uint, group);
        QFETCH(QString, saved);
        QFETCH(bool, narrower);
        const Universe universe = universeFrom(QStringLiteral("1:1 2:2 3:100 4:4321 5:100,4321 65534:65534 1234:?100"));
        const Entries firstEntries = *entriesOf(specFrom(first));
        const Entries secondEntries = *entriesOf(specFrom(second));
        const quint32 ownerRights = ownerRightsOf(firstEntries, secondEntries, owner, universe);
        const AccessList common = AccessList::common(listOf(specFrom(first)), listOf(specFrom(second)), owner, group,
                                                     ownerRights, universe.asked());
        QCOMPARE(common.owner(), quint32(owner));
        QCOMPARE(common.group(), quint32(group));
        QCOMPARE(QStringLiteral("%1 %2").arg(common.bits(), 4, 8, QLatin1Char('0')).arg(QString::fromLatin1(common.aclText())).trimmed(),
                 saved);
        const Entries given = *entriesOf(specOf(common));
        QCOMPARE(gainOf(given, firstEntries, secondEntries, universe), QString());
        QCOMPARE(common.narrowerThan(listOf(specFrom(second)), AccessRequests::upTo(ownerRights),
                                     requestsOfSet(mayDo(secondEntries, owner, universe.groupsOf.value(owner))), universe.asked()),
                 narrower);
    }

    // Without named entries, the group and others keep no more than every named user and group
    // had: nobody gains, the owner keeps its entry.
    void withoutNamedEntries_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("bits");
        QTest::newRow("bits alone") << "1:100 0751" << 0751;
        QTest::newRow("a named user given less than group and others") << "1:100 0 u::rw-,u:2:r--,g::rw-,m::rw-,o::rw-" << 0644;
        QTest::newRow("a named group given nothing") << "1:100 0 u::rw-,g::r--,g:4321:---,m::r--,o::r--" << 0640;
        QTest::newRow("the mask caps the group and the named") << "1:100 0 u::rwx,u:2:rwx,g::r-x,m::r--,o::r-x" << 0744;
        QTest::newRow("the owner named apart") << "1:100 0 u::rw-,u:1:---,g::rw-,m::rw-,o::rw-" << 0600;
    }
    void withoutNamedEntries()
    {
        QFETCH(QString, file);
        QFETCH(int, bits);
        const Spec spec = specFrom(file);
        const AccessList without = listOf(spec).withoutNamedEntries();
        QCOMPARE(int(without.bits()), bits);
        QVERIFY(without.aclText().isEmpty());
        QCOMPARE(without.owner(), spec.owner);
        QCOMPARE(without.group(), spec.group);
        const Universe universe = universeFrom(QStringLiteral("1:1 2:2,100 3:100 4:4321 5:100,4321 6:"));
        const Entries entries = *entriesOf(spec);
        QCOMPARE(gainOf(*entriesOf(specOf(without)), entries, entries, universe), QString());
    }

    // Who besides the owner a list lets write: each named entry through the mask, the owning
    // group by its own entry (not the mask that the bits show), and others; the owner's and root's
    // named entries are nobody else.
    void writersBesideTheOwner_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("writers"); // "u:ID", "g:ID", "group", "others"
        QTest::newRow("bits alone") << "1:100 0775" << "group";
        QTest::newRow("others' bit") << "1:100 0757" << "others";
        QTest::newRow("named entries within the mask") << "1:100 0 u::rwx,u:2:rwx,u:3:r-x,g::r-x,g:4321:rwx,m::rwx,o::r-x"
                                                       << "u:2 g:4321";
        QTest::newRow("named entries beyond the mask") << "1:100 0 u::rwx,u:2:rwx,g::rwx,g:4321:rwx,m::r-x,o::r-x" << "";
        QTest::newRow("the owning group's entry under a wider mask") << "1:100 0 u::rwx,u:2:r--,g::rwx,m::rwx,o::r-x" << "group";
        QTest::newRow("the owner and root named") << "1:100 0 u::rwx,u:0:rwx,u:1:rwx,g::r-x,m::rwx,o::r-x" << "";
    }
    void writersBesideTheOwner()
    {
        QFETCH(QString, file);
        QFETCH(QString, writers);
        const AccessList::Writers found = listOf(specFrom(file)).writers();
        QStringList said;
        for (const quint32 user : found.users)
            said << QStringLiteral("u:%1").arg(user);
        for (const quint32 group : found.groups)
            said << QStringLiteral("g:%1").arg(group);
        if (found.group)
            said << QStringLiteral("group");
        if (found.others)
            said << QStringLiteral("others");
        QCOMPARE(said.join(QLatin1Char(' ')), writers);
    }

    // Whether anybody may do less with a list than with another: the owner (asked with the rights
    // it has under each), a named user or former owner, a member of any of the groups, others.
    void narrowerThanTellsEveryLoss_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("other");
        QTest::addColumn<uint>("ownerRights");
        QTest::addColumn<uint>("otherOwnerRights");
        QTest::addColumn<QString>("users");
        QTest::addColumn<bool>("narrower");
        QTest::newRow("others") << "1:100 0640" << "1:100 0644" << 6u << 6u << "" << true;
        QTest::newRow("the owner") << "1:100 0440" << "1:100 0640" << 4u << 6u << "" << true;
        QTest::newRow("a named user") << "1:100 0 u::rw-,u:2:r--,g::r--,m::r--,o::---"
                                      << "1:100 0 u::rw-,u:2:rw-,g::r--,m::rw-,o::---" << 6u << 6u << "2:2" << true;
        QTest::newRow("the former owner") << "65534:65534 0600" << "1:100 0600" << 6u << 0u << "1:1 65534:65534" << true;
        QTest::newRow("a member of the group") << "1:100 0604" << "1:100 0644" << 6u << 6u << "5:100" << true;
        // The bits alone give a member of the file's group and of a group named in the other list
        // the group's entry, not what the named group gave it.
        QTest::newRow("a member of two groups") << "1:100 0604" << "1:100 0 u::rw-,g::---,g:4321:r--,m::r--,o::r--" << 6u
                                                << 6u << "5:100,4321" << true;
        // Named with what the list gave it, where the other list gave its group more.
        QTest::newRow("a named user of unknown groups") << "1:100 0 u::rw-,u:1234:---,g::r--,m::r--,o::---" << "1:100 0640"
                                                        << 6u << 6u << "1234:?100" << true;
        // Named in the other list with reading and writing together, which its groups give apart.
        QTest::newRow("a named user in two groups, named no more")
            << "1:100 0 u::rw-,g::r--,g:4321:-w-,m::rw-,o::---" << "1:100 0 u::rw-,u:5:rw-,g::r--,g:4321:-w-,m::rw-,o::---" << 6u
            << 6u << "5:100,4321" << true;
        QTest::newRow("a named user in two groups, named no more, that gave it less")
            << "1:100 0 u::rw-,g::r--,g:4321:-w-,m::rw-,o::---" << "1:100 0 u::rw-,u:5:r--,g::r--,g:4321:-w-,m::rw-,o::---" << 6u
            << 6u << "5:100,4321" << false;
        QTest::newRow("nobody, wider") << "1:100 0664" << "1:100 0640" << 6u << 6u << "" << false;
        QTest::newRow("nobody, a named entry giving what the group gave")
            << "1:100 0 u::rw-,u:2:r--,g::r--,m::r--,o::---" << "1:100 0640" << 6u << 6u << "2:100" << false;
    }
    void narrowerThanTellsEveryLoss()
    {
        QFETCH(QString, list);
        QFETCH(QString, other);
        QFETCH(uint, ownerRights);
        QFETCH(uint, otherOwnerRights);
        QFETCH(QString, users);
        QFETCH(bool, narrower);
        const Universe universe = universeFrom(QStringLiteral("1:1 7: ") + users);
        // The reference agrees, on the users given.
        const Entries listEntries = *entriesOf(specFrom(list));
        const Entries otherEntries = *entriesOf(specFrom(other));
        QCOMPARE(listEntries.userObj, quint32(ownerRights));
        QCOMPARE(mayDo(otherEntries, listEntries.owner, universe.groupsOf.value(listEntries.owner)), upTo(otherOwnerRights));
        QCOMPARE(!lossOf(listEntries, otherEntries, universe).isEmpty(), narrower);
        QCOMPARE(listOf(specFrom(list)).narrowerThan(listOf(specFrom(other)), AccessRequests::upTo(ownerRights),
                                                     AccessRequests::upTo(otherOwnerRights), universe.asked()),
                 narrower);
    }

    // Random pairs of lists over a few users and groups, many users in two groups or more: what
    // the model grants each user is what the reference grants; the common list (and the same
    // without named entries) never grants a user a request that both lists did not; the owner has
    // what it was given; users the system can tell the groups of who are the owner or named in
    // either list keep exactly what both gave them where one entry can give it, and else one of
    // the widest requests of it; and narrowerThan() tells whenever some user may make fewer
    // requests than with the second list (and, where every user's groups are known, only then).
    void randomPairs_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("allKnown");
        QTest::newRow("groups known, seed 1") << 1u << true;
        QTest::newRow("groups known, seed 2") << 2u << true;
        QTest::newRow("groups known, seed 3") << 3u << true;
        QTest::newRow("some users' groups unknown, seed 4") << 4u << false;
        QTest::newRow("some users' groups unknown, seed 5") << 5u << false;
    }
    void randomPairs()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, allKnown);
        constexpr int kPairs = 3000;
        QRandomGenerator random(seed);
        const QVector<quint32> groups{10, 11, 12, 13};
        // Users 1 to 7 in random groups (6 and 7 unknown where not all are known), 8 to 11 in
        // one group each, 12 in none; 0 is root, who may do anything anyway.
        Universe universe;
        for (quint32 user = 1; user <= 7; ++user) {
            QVector<quint32>& in = universe.groupsOf[user];
            for (const quint32 group : groups) {
                if (random.bounded(5) < 2)
                    in.append(group);
            }
        }
        for (int at = 0; at < groups.size(); ++at)
            universe.groupsOf[8 + quint32(at)] = {groups.at(at)};
        universe.groupsOf[12] = {};
        if (!allKnown)
            universe.unknown = {6, 7};
        const QVector<quint32> owners{0, 1, 2, 3, 6};
        const QVector<quint32> named{1, 2, 3, 4, 5, 6};

        const auto pick = [&random](const QVector<quint32>& from) { return from.at(random.bounded(from.size())); };
        const auto randomSpec = [&] {
            Spec spec;
            spec.owner = pick(owners);
            spec.group = pick(groups);
            const quint32 user = random.bounded(8u);
            const quint32 group = random.bounded(8u);
            const quint32 other = random.bounded(8u);
            QMap<quint32, quint32> users;
            QMap<quint32, quint32> namedGroups;
            for (int count = random.bounded(3); count > 0; --count)
                users.insert(pick(named), random.bounded(8u));
            for (int count = random.bounded(3); count > 0; --count)
                namedGroups.insert(pick(groups), random.bounded(8u));
            const bool masked = !users.isEmpty() || !namedGroups.isEmpty() || random.bounded(6) == 0;
            const quint32 mask = random.bounded(8u);
            spec.mode = (user << 6) | ((masked ? mask : group) << 3) | other;
            if (!masked)
                return spec;
            spec.acl = "user::" + rightsText(user).toLatin1();
            for (auto at = users.cbegin(); at != users.cend(); ++at)
                spec.acl += ",user:" + QByteArray::number(at.key()) + ':' + rightsText(at.value()).toLatin1();
            spec.acl += ",group::" + rightsText(group).toLatin1();
            for (auto at = namedGroups.cbegin(); at != namedGroups.cend(); ++at)
                spec.acl += ",group:" + QByteArray::number(at.key()) + ':' + rightsText(at.value()).toLatin1();
            spec.acl += ",mask::" + rightsText(mask).toLatin1() + ",other::" + rightsText(other).toLatin1();
            return spec;
        };

        int narrowerCount = 0;
        for (int pair = 0; pair < kPairs; ++pair) {
            const Spec first = randomSpec();
            // Often a copy with the same rights, or the same owner (kept by a saver who is root).
            Spec second = random.bounded(6) == 0 ? first : randomSpec();
            if (random.bounded(3) == 0)
                second.owner = first.owner;
            const bool keepOwner = first.owner == second.owner && random.bounded(2) == 0;
            const quint32 owner = keepOwner ? first.owner : pick(QVector<quint32>{0, 1, 2, 3, 4, 5, 6, 7});
            const quint32 group = random.bounded(2) == 0 && first.group == second.group ? first.group : pick(groups);
            const Entries firstEntries = *entriesOf(first);
            const Entries secondEntries = *entriesOf(second);
            const quint32 ownerRights = owner == 0 ? random.bounded(8u) : ownerRightsOf(firstEntries, secondEntries, owner, universe);
            const QString context = QStringLiteral("seed %1, pair %2: %3 and %4, for %5:%6 (owner's rights %7)")
                                        .arg(seed)
                                        .arg(pair)
                                        .arg(describe(first), describe(second))
                                        .arg(owner)
                                        .arg(group)
                                        .arg(rightsText(ownerRights));

            const AccessList common =
                AccessList::common(listOf(first), listOf(second), owner, group, ownerRights, universe.asked());
            const AccessList without = common.withoutNamedEntries();
            for (const Spec& spec : {first, second, specOf(common), specOf(without)}) {
                const AccessList list = listOf(spec);
                const Entries entries = *entriesOf(spec);
                for (auto at = universe.groupsOf.cbegin(); at != universe.groupsOf.cend(); ++at) {
                    const Requests model = setOf(list.requestsOf(at.key(), at.value()));
                    if (model != mayDo(entries, at.key(), at.value()))
                        QFAIL(qPrintable(QStringLiteral("%1: %2 grants user %3 %4 where the reference grants %5")
                                             .arg(context, describe(spec))
                                             .arg(at.key())
                                             .arg(requestsText(model), requestsText(mayDo(entries, at.key(), at.value())))));
                }
            }
            for (const AccessList* list : {&common, &without}) {
                const QString which = QStringLiteral("%1 gives %2%3")
                                          .arg(context, describe(specOf(*list)),
                                               list == &common ? QString() : QStringLiteral(" without named entries"));
                const std::optional<Entries> given = entriesOf(specOf(*list));
                if (!given)
                    QFAIL(qPrintable(which + QStringLiteral(": not an ACL the system takes")));
                if (list->owner() != owner || list->group() != group || (owner != 0 && given->userObj != ownerRights))
                    QFAIL(qPrintable(which + QStringLiteral(": not the owner, group or owner's rights given")));
                const QString gain = gainOf(*given, firstEntries, secondEntries, universe);
                if (!gain.isEmpty())
                    QFAIL(qPrintable(which + QStringLiteral(": ") + gain));
                // With the ACL, a known former owner or named user keeps what both gave it.
                if (list == &common) {
                    QSet<quint32> kept{first.owner, second.owner};
                    for (const Entries* entries : {&firstEntries, &secondEntries}) {
                        // An ACL with an empty mask is not read: its named users are no more.
                        for (auto at = entries->users.cbegin(); entries->mask != 0 && at != entries->users.cend(); ++at)
                            kept.insert(at.key());
                    }
                    for (const quint32 user : kept) {
                        if (user == 0 || user == owner || universe.unknown.contains(user))
                            continue;
                        const QVector<quint32> in = universe.groupsOf.value(user);
                        const Requests both = mayDo(firstEntries, user, in) & mayDo(secondEntries, user, in);
                        const Requests kept = mayDo(*given, user, in);
                        bool widestKept = false;
                        for (const quint32 request : widestOf(both))
                            widestKept = widestKept || (kept >> request & 1);
                        if (isOneEntry(both) ? kept != both : !widestKept)
                            QFAIL(qPrintable(QStringLiteral("%1: user %2 may %3 where both gave %4")
                                                 .arg(which)
                                                 .arg(user)
                                                 .arg(requestsText(kept), requestsText(both))));
                    }
                }
                const QString loss = lossOf(*given, secondEntries, universe);
                const Requests ownerBefore = owner == 0 ? upTo(7) : mayDo(secondEntries, owner, universe.groupsOf.value(owner));
                const bool told = list->narrowerThan(listOf(second), AccessRequests::upTo(owner == 0 ? 7 : ownerRights),
                                                     requestsOfSet(ownerBefore), universe.asked());
                if (!loss.isEmpty() && !told)
                    QFAIL(qPrintable(which + QStringLiteral(": not told narrower, yet ") + loss));
                if (allKnown && loss.isEmpty() && told && groupLossOf(*given, secondEntries).isEmpty())
                    QFAIL(qPrintable(which + QStringLiteral(": told narrower, yet nobody may do less")));
                narrowerCount += told ? 1 : 0;
            }
        }
        // Both kinds were met.
        QVERIFY(narrowerCount > kPairs / 10 && narrowerCount < 2 * kPairs - kPairs / 10);
    }
};

QUORIN_TEST_MAIN(TestAccessList)
#include "tst_accesslist.moc"
