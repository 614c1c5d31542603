/*
 * Finds who besides the owner may write to a folder, and words that for the log and as a shell
 * command. of() goes from the mode bits to the ACL, read only where the group bits allow writing,
 * and asks holdsUserAlone() about each group that may write. Doubt counts against the folder: such
 * a group is dropped only when the account lists show that it holds the owner alone. forLog() and
 * closingCommand() work from the stored result without looking at the folder again.
 */
#include "core/FolderWriters.h"

#include "core/AccessList.h"
#include "core/FileRights.h"
#include "core/SystemAccounts.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString named(const QString& p_Kind, quint32 p_Id, const QString& p_Name)
{
    return p_Name.isEmpty() ? QStringLiteral("%1 %2").arg(p_Kind).arg(p_Id) : QStringLiteral("%1 %2 (%3)").arg(p_Kind, p_Name).arg(p_Id);
}

// The entry of an ACL that names it, by name where the system knows one.
QString aclEntry(const char* p_Tag, quint32 p_Id, const QString& p_Name)
{
    return QLatin1String(p_Tag) + QLatin1Char(':') + (p_Name.isEmpty() ? QString::number(p_Id) : p_Name);
}

// The text it's becomes 'it'\''s': the quotes close, an escaped quote follows, and they open
// again. Empty text fails the pattern's + and becomes '', still one argument.
QString quotedForShell(const QString& p_Text)
{
    static const QRegularExpression s_Plain(QStringLiteral("^[A-Za-z0-9_./+@%=:,-]+$"));
    if (s_Plain.match(p_Text).hasMatch())
        return p_Text;
    return QLatin1Char('\'') + QString(p_Text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

} // namespace

FolderWriters FolderWriters::of(int p_Folder, const struct stat& p_Status)
{
    FolderWriters l_Writers;
    // Owner and others from the status serve the early returns; the others' bit is not held down
    // by the mask, so it counts even there.
    l_Writers.m_owner = quint32(p_Status.st_uid);
    l_Writers.m_others = (p_Status.st_mode & S_IWOTH) != 0;
    // Where the folder has an ACL its group bits are the mask: without a write bit there, no
    // entry of the group's class lets anybody write, and the ACL need not be read.
    if ((p_Status.st_mode & S_IWGRP) == 0)
        return l_Writers;
    // Read through a handle that may read it where the system cannot name the folder's own.
    const int l_Readable = ::openat(p_Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const FileRights l_Rights = FileRights::of(l_Readable >= 0 ? l_Readable : p_Folder, false);
    if (l_Readable >= 0)
        ::close(l_Readable);
    const std::optional<AccessList> l_List =
        l_Rights.isValid() ? AccessList::from(l_Rights.owner(), l_Rights.group(), l_Rights.permissions(), l_Rights.acl())
                           : std::nullopt;
    // Rights that cannot be read or understood count as a group that may write, so none() is
    // false; named entries stay unknown and m_unseenOnly stays false.
    if (!l_List) {
        l_Writers.m_group = true;
        l_Writers.m_groupWhy = QStringLiteral("its ACL cannot be read (%1)")
                                   .arg(l_Rights.isValid() ? QStringLiteral("not understood") : qt_error_string(l_Rights.readError()));
        return l_Writers;
    }
    const AccessList::Writers l_Entries = l_List->writers();
    const uid_t l_Owner = uid_t(l_List->owner());
    l_Writers.m_owner = l_List->owner();
    l_Writers.m_users = l_Entries.users;
    l_Writers.m_others = l_Entries.others;
    // True once some writer counts as certain: others or a named user settle it at once, a group
    // when holdsUserAlone() refuses it without setting its unseen flag.
    bool l_Certain = l_Writers.m_others || !l_Writers.m_users.isEmpty();
    // A named group's entry is judged as the owning group's is.
    const auto l_HoldsOthers = [l_Owner, &l_Certain](quint32 p_Group, QString* p_pWhy) {
        bool l_Unseen = false;
        if (holdsUserAlone(gid_t(p_Group), l_Owner, p_pWhy, &l_Unseen))
            return false;
        l_Certain = l_Certain || !l_Unseen;
        return true;
    };
    l_Writers.m_group = l_Entries.group && l_HoldsOthers(l_List->group(), &l_Writers.m_groupWhy);
    for (const quint32 l_Group : l_Entries.groups) {
        QString l_Why;
        if (!l_HoldsOthers(l_Group, &l_Why))
            continue;
        l_Writers.m_groups.append(l_Group);
        l_Writers.m_groupsWhy.append(l_Why);
    }
    // With no writer at all l_Certain is false too, so none() must be ruled out. A group that
    // surely holds somebody else, beside one in doubt, gives false.
    l_Writers.m_unseenOnly = !l_Certain && !l_Writers.none();
    return l_Writers;
}

// A foreign member found at any step settles the matter even where the lists are incomplete, while
// the answer true needs every list read to its end. So the group's own members come first, then
// whether the lists are complete, then the accounts' primary groups, and last all group entries.
// p_pWhy is left untouched when the answer is true.
bool FolderWriters::holdsUserAlone(gid_t p_Group, uid_t p_User, QString* p_pWhy, bool* p_pUnseen)
{
    const QString l_Group = named(QStringLiteral("group"), p_Group, SystemAccounts::groupName(p_Group));
    if (p_pUnseen)
        *p_pUnseen = false;
    const auto l_Refuse = [p_pWhy, &l_Group](const QString& p_Why) {
        if (p_pWhy)
            *p_pWhy = l_Group + QLatin1Char(' ') + p_Why;
        return false;
    };
    const auto l_Unseen = [p_pUnseen, &l_Refuse](const QString& p_Why) {
        if (p_pUnseen)
            *p_pUnseen = true;
        return l_Refuse(QStringLiteral("may hold other users (the accounts cannot all be seen: %1)").arg(p_Why));
    };
    // Its member list: nobody but the user, by the user's name.
    const std::optional<SystemAccounts::User> l_User = SystemAccounts::user(p_User);
    int l_Error = 0;
    const std::optional<SystemAccounts::Group> l_Found = SystemAccounts::group(p_Group, &l_Error);
    if (!l_Found)
        return l_Refuse(QStringLiteral("cannot be looked up (%1)")
                            .arg(l_Error != 0 ? qt_error_string(l_Error) : QStringLiteral("no such group")));
    // An empty member list passes; where the user's own name is unknown, any member counts as
    // somebody else.
    const auto l_OtherMember = [&l_User](const SystemAccounts::Group& p_Entry) {
        for (const QByteArray& l_Member : p_Entry.members) {
            if (!l_User || l_Member != l_User->name)
                return QStringLiteral("holds user %1").arg(QString::fromLocal8Bit(l_Member));
        }
        return QString();
    };
    QString l_Why = l_OtherMember(*l_Found);
    if (!l_Why.isEmpty())
        return l_Refuse(l_Why);
    // Nobody else has it where no account but the user's has it as its primary group and no entry
    // of it names another member: told only by lists that leave nobody out.
    const QString l_Unlisted = SystemAccounts::whyNotAllListed();
    if (!l_Unlisted.isEmpty())
        return l_Unseen(l_Unlisted);
    bool l_UserListed = false;
    // The user's own account is matched first, so having the group as its primary one does not
    // count against it. The callback turns false once another holder is found.
    l_Error = SystemAccounts::listUsers([&](uid_t p_Account, const SystemAccounts::User& p_Entry) {
        if (p_Account == p_User)
            l_UserListed = true;
        else if (p_Entry.group == p_Group)
            l_Why = QStringLiteral("is the primary group of user %1 (%2)").arg(QString::fromLocal8Bit(p_Entry.name)).arg(p_Account);
        return l_Why.isEmpty();
    });
    // Checked before l_Error: a holder already found is certain, even where the listing broke off.
    if (!l_Why.isEmpty())
        return l_Refuse(l_Why);
    if (l_Error != 0)
        return l_Unseen(QStringLiteral("listing them failed (%1)").arg(qt_error_string(l_Error)));
    if (!l_UserListed)
        return l_Unseen(QStringLiteral("%1 is not among those listed").arg(named(QStringLiteral("user"), p_User, SystemAccounts::userName(p_User))));
    // Several entries may share one group id under different names; the lookup above gave just
    // one, so each listed entry with this id is checked.
    l_Error = SystemAccounts::listGroups([&](gid_t p_Entry, const SystemAccounts::Group& p_Listed) {
        if (p_Entry == p_Group)
            l_Why = l_OtherMember(p_Listed);
        return l_Why.isEmpty();
    });
    if (!l_Why.isEmpty())
        return l_Refuse(l_Why);
    if (l_Error != 0)
        return l_Unseen(QStringLiteral("listing the groups failed (%1)").arg(qt_error_string(l_Error)));
    return true;
}

QString FolderWriters::forLog() const
{
    QStringList l_Who;
    if (m_group)
        l_Who << QStringLiteral("its group may write and %1").arg(m_groupWhy);
    for (const quint32 l_User : m_users)
        l_Who << QStringLiteral("its ACL lets %1 write").arg(named(QStringLiteral("user"), l_User,
                                                                   SystemAccounts::userName(uid_t(l_User))));
    for (const QString& l_Why : m_groupsWhy)
        l_Who << QStringLiteral("its ACL lets a group write: %1").arg(l_Why);
    if (m_others)
        l_Who << QStringLiteral("others may write");
    return l_Who.join(QStringLiteral("; "));
}

// With group and others set, the folder /srv/a gives "chmod go-w /srv/a"; with no writer the
// result is empty.
QString FolderWriters::closingCommand(const QString& p_Folder) const
{
    const QString l_Folder = quotedForShell(p_Folder);
    QStringList l_Commands;
    // Taking the group's write bit takes the mask's: it closes every entry of an ACL too.
    const QString l_Classes = QLatin1String(m_group ? "g" : "") + QLatin1String(m_others ? "o" : "");
    if (!l_Classes.isEmpty())
        l_Commands << QStringLiteral("chmod %1-w %2").arg(l_Classes, l_Folder);
    // Removing entries is needed only where the group's bit is not taken. Others and a named user
    // bob give "chmod o-w /srv/a && setfacl -x u:bob /srv/a", the second run only if the first
    // succeeds.
    if (!m_group && (!m_users.isEmpty() || !m_groups.isEmpty())) {
        QStringList l_Entries;
        for (const quint32 l_User : m_users)
            l_Entries << aclEntry("u", l_User, SystemAccounts::userName(uid_t(l_User)));
        for (const quint32 l_Group : m_groups)
            l_Entries << aclEntry("g", l_Group, SystemAccounts::groupName(gid_t(l_Group)));
        l_Commands << QStringLiteral("setfacl -x %1 %2").arg(quotedForShell(l_Entries.join(QLatin1Char(','))), l_Folder);
    }
    return l_Commands.join(QStringLiteral(" && "));
}
