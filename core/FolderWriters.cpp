#include "core/FolderWriters.h"

#include "core/AccessList.h"
#include "core/FileRights.h"
#include "core/SystemAccounts.h"

#include <QByteArray>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFirstBuffer = 16384;
constexpr int kLargestBuffer = 1 << 20;

// The walk through every account is the system's one cursor: one walker at a time.
QBasicMutex s_accountsMutex;

QString userName(uid_t p_User)
{
    const std::optional<SystemAccounts::User> l_User = SystemAccounts::user(p_User);
    return l_User ? QString::fromLocal8Bit(l_User->name) : QString();
}

QString groupName(gid_t p_Group)
{
    const std::optional<SystemAccounts::Group> l_Group = SystemAccounts::group(p_Group);
    return l_Group ? QString::fromLocal8Bit(l_Group->name) : QString();
}

QString named(const QString& p_Kind, quint32 p_Id, const QString& p_Name)
{
    return p_Name.isEmpty() ? QStringLiteral("%1 %2").arg(p_Kind).arg(p_Id) : QStringLiteral("%1 %2 (%3)").arg(p_Kind, p_Name).arg(p_Id);
}

// The entry of an ACL that names it, by name where the system knows one.
QString aclEntry(const char* p_Tag, quint32 p_Id, const QString& p_Name)
{
    return QLatin1String(p_Tag) + QLatin1Char(':') + (p_Name.isEmpty() ? QString::number(p_Id) : p_Name);
}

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
    if (!l_List) {
        l_Writers.m_group = true;
        l_Writers.m_groupWhy = QStringLiteral("its ACL cannot be read (%1)")
                                   .arg(l_Rights.isValid() ? QStringLiteral("not understood") : qt_error_string(l_Rights.readError()));
        return l_Writers;
    }
    const AccessList::Writers l_Entries = l_List->writers();
    l_Writers.m_owner = l_List->owner();
    l_Writers.m_users = l_Entries.users;
    l_Writers.m_groups = l_Entries.groups;
    l_Writers.m_others = l_Entries.others;
    l_Writers.m_group = l_Entries.group && !holdsUserAlone(gid_t(l_List->group()), uid_t(l_List->owner()), &l_Writers.m_groupWhy);
    return l_Writers;
}

bool FolderWriters::holdsUserAlone(gid_t p_Group, uid_t p_User, QString* p_pWhy)
{
    const QString l_Group = named(QStringLiteral("group"), p_Group, groupName(p_Group));
    const auto l_Refuse = [p_pWhy, &l_Group](const QString& p_Why) {
        if (p_pWhy)
            *p_pWhy = l_Group + QLatin1Char(' ') + p_Why;
        return false;
    };
    // Its member list: nobody but the user, by the user's name.
    const std::optional<SystemAccounts::User> l_User = SystemAccounts::user(p_User);
    int l_Error = 0;
    const std::optional<SystemAccounts::Group> l_Found = SystemAccounts::group(p_Group, &l_Error);
    if (!l_Found)
        return l_Refuse(QStringLiteral("cannot be looked up (%1)")
                            .arg(l_Error != 0 ? qt_error_string(l_Error) : QStringLiteral("no such group")));
    for (const QByteArray& l_Member : l_Found->members) {
        if (!l_User || l_Member != l_User->name)
            return l_Refuse(QStringLiteral("holds user %1").arg(QString::fromLocal8Bit(l_Member)));
    }
    // Every account: none but the user's may have it as its primary group.
    QMutexLocker l_Lock(&s_accountsMutex);
    ::setpwent();
    QByteArray l_Accounts(kFirstBuffer, Qt::Uninitialized);
    QString l_Why;
    for (;;) {
        struct passwd l_Account;
        struct passwd* l_pAccount = nullptr;
        l_Error = ::getpwent_r(&l_Account, l_Accounts.data(), size_t(l_Accounts.size()), &l_pAccount);
        if (l_Error == ERANGE && l_Accounts.size() < kLargestBuffer) {
            l_Accounts.resize(l_Accounts.size() * 2);
            continue;
        }
        if (l_Error == ENOENT || (l_Error == 0 && !l_pAccount))
            break;
        if (l_Error != 0) {
            l_Why = QStringLiteral("cannot be told from the accounts (%1)").arg(qt_error_string(l_Error));
            break;
        }
        if (l_pAccount->pw_gid == p_Group && l_pAccount->pw_uid != p_User) {
            l_Why = QStringLiteral("is the primary group of user %1 (%2)")
                        .arg(QString::fromLocal8Bit(l_pAccount->pw_name))
                        .arg(l_pAccount->pw_uid);
            break;
        }
    }
    ::endpwent();
    return l_Why.isEmpty() || l_Refuse(l_Why);
}

QString FolderWriters::forLog() const
{
    QStringList l_Who;
    if (m_group)
        l_Who << QStringLiteral("its group may write and %1").arg(m_groupWhy);
    for (const quint32 l_User : m_users)
        l_Who << QStringLiteral("its ACL lets %1 write").arg(named(QStringLiteral("user"), l_User,
                                                                   userName(uid_t(l_User))));
    for (const quint32 l_Group : m_groups)
        l_Who << QStringLiteral("its ACL lets %1 write").arg(named(QStringLiteral("group"), l_Group, groupName(gid_t(l_Group))));
    if (m_others)
        l_Who << QStringLiteral("others may write");
    return l_Who.join(QStringLiteral("; "));
}

QString FolderWriters::closingCommand(const QString& p_Folder) const
{
    const QString l_Folder = quotedForShell(p_Folder);
    QStringList l_Commands;
    // Taking the group's write bit takes the mask's: it closes every entry of an ACL too.
    const QString l_Classes = QLatin1String(m_group ? "g" : "") + QLatin1String(m_others ? "o" : "");
    if (!l_Classes.isEmpty())
        l_Commands << QStringLiteral("chmod %1-w %2").arg(l_Classes, l_Folder);
    if (!m_group && (!m_users.isEmpty() || !m_groups.isEmpty())) {
        QStringList l_Entries;
        for (const quint32 l_User : m_users)
            l_Entries << aclEntry("u", l_User, userName(uid_t(l_User)));
        for (const quint32 l_Group : m_groups)
            l_Entries << aclEntry("g", l_Group, groupName(gid_t(l_Group)));
        l_Commands << QStringLiteral("setfacl -x %1 %2").arg(quotedForShell(l_Entries.join(QLatin1Char(','))), l_Folder);
    }
    return l_Commands.join(QStringLiteral(" && "));
}
