#include "core/SystemAccounts.h"

#include <QFile>
#include <QMutex>

#include <cerrno>

#include <grp.h>
#include <pwd.h>

namespace {

constexpr int kFirstBuffer = 16384;
constexpr int kLargestBuffer = 1 << 20;

// Listing goes through the C library's one cursor per database: one lister at a time.
QBasicMutex s_listMutex;

// Runs the lookup with a buffer that grows while it is too small for the entry; p_Found takes
// what it needs of the entry found before the buffer, which holds its texts, goes. 0, or the error.
template <class Entry, class Lookup, class Found>
int lookUp(Lookup p_Lookup, Found p_Found)
{
    QByteArray l_Buffer(kFirstBuffer, Qt::Uninitialized);
    Entry l_Entry;
    Entry* l_pFound = nullptr;
    int l_Error = 0;
    while ((l_Error = p_Lookup(&l_Entry, l_Buffer.data(), size_t(l_Buffer.size()), &l_pFound)) == ERANGE
           && l_Buffer.size() < kLargestBuffer)
        l_Buffer.resize(l_Buffer.size() * 2);
    if (l_Error == 0 && l_pFound)
        p_Found(*l_pFound);
    return l_Error;
}

// Hands every entry of a database that p_Next gives (getpwent_r and the like) between p_Open and
// p_Close to p_Take until it returns false: 0 at the end of the list (ENOENT, or no entry) or
// where p_Take left it, else the error.
template <class Entry, class Next, class Take>
int listEach(void (*p_Open)(), Next p_Next, void (*p_Close)(), Take p_Take)
{
    QMutexLocker l_Lock(&s_listMutex);
    p_Open();
    int l_Error = 0;
    for (bool l_GoesOn = true; l_GoesOn;) {
        bool l_Found = false;
        l_Error = lookUp<Entry>(p_Next, [&](const Entry& p_Entry) {
            l_Found = true;
            l_GoesOn = p_Take(p_Entry);
        });
        if (!l_Found) {
            // The end of the list, or an error that broke it off.
            l_Error = l_Error == ENOENT ? 0 : l_Error;
            break;
        }
    }
    p_Close();
    return l_Error;
}

SystemAccounts::User userOf(const struct passwd& p_Entry)
{
    return SystemAccounts::User{QByteArray(p_Entry.pw_name), p_Entry.pw_gid};
}

SystemAccounts::Group groupOf(const struct group& p_Entry)
{
    SystemAccounts::Group l_Group{QByteArray(p_Entry.gr_name), {}};
    for (char** l_pMember = p_Entry.gr_mem; l_pMember && *l_pMember; ++l_pMember)
        l_Group.members.append(QByteArray(*l_pMember));
    return l_Group;
}

// The file's bytes; where it cannot be read, why, and whether it is missing.
QByteArray readWhole(const char* p_Path, QString* p_pWhy, bool* p_pMissing = nullptr)
{
    QFile l_File(QString::fromLatin1(p_Path));
    if (!l_File.open(QIODevice::ReadOnly)) {
        *p_pWhy = l_File.errorString();
        if (p_pMissing)
            *p_pMissing = !l_File.exists();
        return QByteArray();
    }
    const QByteArray l_Bytes = l_File.readAll();
    if (l_File.error() != QFileDevice::NoError)
        *p_pWhy = l_File.errorString();
    return l_Bytes;
}

// Why an account or group file may stand for accounts that `compat` fetches from NIS without
// listing them all ("+" or "-" lines); empty where it holds none.
QString nisEntriesIn(const char* p_File)
{
    QString l_Why;
    const QByteArray l_Text = readWhole(p_File, &l_Why);
    if (!l_Why.isEmpty())
        return QStringLiteral("%1 cannot be read (%2)").arg(QLatin1String(p_File), l_Why);
    for (const QByteArray& l_Line : l_Text.split('\n')) {
        if (l_Line.startsWith('+') || l_Line.startsWith('-'))
            return QStringLiteral("source compat follows the NIS entries of %1").arg(QLatin1String(p_File));
    }
    return QString();
}

} // namespace

std::optional<SystemAccounts::User> SystemAccounts::user(uid_t p_User, int* p_pError)
{
    std::optional<User> l_User;
    const int l_Error = lookUp<struct passwd>(
        [p_User](struct passwd* p_pEntry, char* p_pBuffer, size_t p_Size, struct passwd** p_ppFound) {
            return ::getpwuid_r(p_User, p_pEntry, p_pBuffer, p_Size, p_ppFound);
        },
        [&l_User](const struct passwd& p_Entry) { l_User = userOf(p_Entry); });
    if (p_pError)
        *p_pError = l_Error;
    return l_User;
}

std::optional<SystemAccounts::Group> SystemAccounts::group(gid_t p_Group, int* p_pError)
{
    std::optional<Group> l_Group;
    const int l_Error = lookUp<struct group>(
        [p_Group](struct group* p_pEntry, char* p_pBuffer, size_t p_Size, struct group** p_ppFound) {
            return ::getgrgid_r(p_Group, p_pEntry, p_pBuffer, p_Size, p_ppFound);
        },
        [&l_Group](const struct group& p_Entry) { l_Group = groupOf(p_Entry); });
    if (p_pError)
        *p_pError = l_Error;
    return l_Group;
}

QString SystemAccounts::userName(uid_t p_User)
{
    const std::optional<User> l_User = user(p_User);
    return l_User ? QString::fromLocal8Bit(l_User->name) : QString();
}

QString SystemAccounts::groupName(gid_t p_Group)
{
    const std::optional<Group> l_Group = group(p_Group);
    return l_Group ? QString::fromLocal8Bit(l_Group->name) : QString();
}

int SystemAccounts::listUsers(const std::function<bool(uid_t, const User&)>& p_Take)
{
    return listEach<struct passwd>(::setpwent, ::getpwent_r, ::endpwent,
                                   [&p_Take](const struct passwd& p_Entry) { return p_Take(p_Entry.pw_uid, userOf(p_Entry)); });
}

int SystemAccounts::listGroups(const std::function<bool(gid_t, const Group&)>& p_Take)
{
    return listEach<struct group>(::setgrent, ::getgrent_r, ::endgrent,
                                  [&p_Take](const struct group& p_Entry) { return p_Take(p_Entry.gr_gid, groupOf(p_Entry)); });
}

QString SystemAccounts::whyNotAllListed()
{
    const char* const l_ConfigFile = "/etc/nsswitch.conf";
    QString l_Why;
    bool l_Missing = false;
    const QByteArray l_Config = readWhole(l_ConfigFile, &l_Why, &l_Missing);
    // Without the file the C library uses its default.
    if (!l_Why.isEmpty() && !l_Missing)
        return QStringLiteral("%1 cannot be read (%2)").arg(QLatin1String(l_ConfigFile), l_Why);
    for (const QByteArray& l_Source : sourcesOf(l_Config)) {
        if (l_Source == "files" || l_Source == "systemd")
            continue;
        if (l_Source == "compat") {
            for (const char* l_File : {"/etc/passwd", "/etc/group"}) {
                const QString l_Nis = nisEntriesIn(l_File);
                if (!l_Nis.isEmpty())
                    return l_Nis;
            }
            continue;
        }
        return QStringLiteral("source %1 does not list its accounts").arg(QString::fromLocal8Bit(l_Source));
    }
    return QString();
}

QList<QByteArray> SystemAccounts::sourcesOf(const QByteArray& p_Config)
{
    QList<QByteArray> l_Sources;
    bool l_Users = false;
    bool l_Groups = false;
    for (QByteArray l_Line : p_Config.split('\n')) {
        const int l_Comment = l_Line.indexOf('#');
        if (l_Comment >= 0)
            l_Line.truncate(l_Comment);
        const int l_Colon = l_Line.indexOf(':');
        if (l_Colon < 0)
            continue;
        const QByteArray l_Database = l_Line.left(l_Colon).trimmed().toLower();
        if (l_Database == "passwd")
            l_Users = true;
        else if (l_Database == "group")
            l_Groups = true;
        else
            continue;
        QByteArray l_Rest = l_Line.mid(l_Colon + 1);
        // An action item ("[NOTFOUND=return]") says what follows an answer, not where one comes
        // from; one not closed stays, as sources of no known name.
        for (int l_Open = l_Rest.indexOf('['), l_Close = l_Rest.indexOf(']', l_Open); l_Open >= 0 && l_Close >= 0;
             l_Open = l_Rest.indexOf('['), l_Close = l_Rest.indexOf(']', l_Open))
            l_Rest.replace(l_Open, l_Close - l_Open + 1, " ");
        for (const QByteArray& l_Source : l_Rest.simplified().split(' ')) {
            if (!l_Source.isEmpty())
                l_Sources.append(l_Source);
        }
    }
    if (!l_Users || !l_Groups)
        l_Sources.prepend("files");
    return l_Sources;
}
