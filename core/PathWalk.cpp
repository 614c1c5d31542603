/*
 * Holds a folder by an open handle and moves it along a path, so that later work on names there
 * uses the folder that was checked even if the path is changed meanwhile. The constructors run
 * walk(), which takes names off a list of those left; follow() puts a link's target at the front
 * of that list. m_folder and m_folderNames must move together, since messages are built from the
 * names and file access from the handle. A step that stops the walk records why and returns false
 * up to the constructor, which closes the handle and so makes ok() false.
 */
#include "core/PathWalk.h"

#include "core/FolderEntries.h"
#include "core/Log.h"
#include "core/SystemAccounts.h"
#include "core/VisibleText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#ifdef O_PATH
// A handle for acting on names in a folder, which reads nothing.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Opening for reading needs read permission on each folder of the way, which O_PATH does not ask
// for.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The names of a path, empty ones (of "//" or a leading "/") left out; a path that ends in "/"
// names a folder, as one that ends in "/." does.
QList<QByteArray> namesOf(const QByteArray& p_Path)
{
    // "/a//b/" gives a, b and "."; the last makes a walk to a file's folder end with EISDIR
    // instead of taking b for the file's name. An empty path gives no names.
    QList<QByteArray> l_Names;
    for (const QByteArray& l_Name : p_Path.split('/')) {
        if (!l_Name.isEmpty())
            l_Names.append(l_Name);
    }
    if (p_Path.endsWith('/'))
        l_Names.append(".");
    return l_Names;
}

QString userName(uid_t p_User)
{
    // User 0 is shown as "root (0)" where the account has that name; an account without a name is
    // shown by its number alone.
    const QString l_Name = SystemAccounts::userName(p_User);
    return l_Name.isEmpty() ? QString::number(p_User) : QStringLiteral("%1 (%2)").arg(l_Name).arg(p_User);
}

void replaceHandle(int* p_pHandle, int p_New)
{
    // A new handle opened through the old one must be open before this call, which closes the old.
    // Passing -1 only closes and leaves the walk without a folder.
    if (*p_pHandle >= 0)
        ::close(*p_pHandle);
    *p_pHandle = p_New;
}

} // namespace

PathWalk::PathWalk(const QString& p_Path, Target p_Target, Way p_Way)
    : m_target(p_Target)
    , m_way(p_Way)
{
    // A walk that stops midway still holds the folder it reached. Closing it keeps a caller from
    // writing there; the error, refusal and failed path stay readable.
    if (!walk(p_Path))
        replaceHandle(&m_folder, -1);
}

PathWalk::PathWalk(int p_From, const QString& p_FromPath, const QString& p_Path, Target p_Target, Way p_Way)
    : m_target(p_Target)
    , m_way(p_Way)
{
    if (!walk(p_Path, p_From, p_FromPath))
        replaceHandle(&m_folder, -1);
}

PathWalk::~PathWalk()
{
    replaceHandle(&m_folder, -1);
}

int PathWalk::takeFolder()
{
    // The caller must close the handle from here on. The walk then reports ok() false, and a
    // second call returns -1.
    const int l_Folder = m_folder;
    m_folder = -1;
    return l_Folder;
}

QString PathWalk::currentPath() const
{
    // Put together from the names walked, without asking the system, so it names the place reached
    // after links and "..", not the path given.
    QString l_Path;
    for (const QByteArray& l_Name : m_folderNames)
        l_Path += QLatin1Char('/') + QFile::decodeName(l_Name);
    return l_Path.isEmpty() ? QStringLiteral("/") : l_Path;
}

QString PathWalk::pathOf(const QByteArray& p_Name) const
{
    // The root's path already ends in "/": name "a" gives "/a" there, and "/b/a" in folder "/b".
    const QString l_Folder = currentPath();
    return (l_Folder.endsWith(QLatin1Char('/')) ? l_Folder : l_Folder + QLatin1Char('/')) + QFile::decodeName(p_Name);
}

bool PathWalk::walk(const QString& p_Path, int p_From, const QString& p_FromPath)
{
    const QByteArray l_Path = QFile::encodeName(p_Path);
    // Set before anything can fail, as failAt() names this path in its messages.
    m_filePath = p_From >= 0 ? p_FromPath + QLatin1Char('/') + p_Path : p_Path;
    QList<QByteArray> l_Left = namesOf(l_Path);
    if (l_Path.isEmpty())
        return failAt(ENOENT, QByteArray());
    if (p_From >= 0 && !l_Path.startsWith('/')) {
        // Opening "." gives the walk a handle of its own, which it may close when it moves on
        // while p_From stays open for the caller.
        m_folder = ::openat(p_From, ".", kFolderFlags);
        m_folderNames = namesOf(QFile::encodeName(p_FromPath));
    } else if (l_Path.startsWith('/')) {
        m_folder = ::open("/", kFolderFlags);
    } else {
        m_folder = ::open(".", kFolderFlags);
        m_folderNames = namesOf(QFile::encodeName(QDir::currentPath()));
    }
    if (m_folder < 0)
        return failAt(errno, QByteArray());
    // The starting folder is judged like those after it: whoever may change it could swap the
    // first name.
    if (!closedToOthers())
        return false;
    const bool l_ToFile = m_target == Target::FileFolder;
    if (l_Left.isEmpty() && l_ToFile)
        return failAt(EISDIR, QByteArray());
    bool l_Followed = false;
    while (!l_Left.isEmpty()) {
        // Reached only with ClosedAbove, where closedToOthers() notes an open folder without
        // stopping. A name still left means the folder is on the way and not its end; the file's
        // own name counts as one, so a file's folder is refused here too.
        if (m_openHere != Refusal::None)
            return refuseHere();
        const QByteArray l_Name = l_Left.takeFirst();
        // The file's own name, where the walk goes to a file's folder; every name is a folder's
        // where it goes to a folder.
        const bool l_FileName = l_ToFile && l_Left.isEmpty();
        if (l_Name == "." || l_Name == "..") {
            if (l_FileName)
                return failAt(EISDIR, QByteArray());
            if (l_Name == "..") {
                // After a link from /a/l to /c/d this leads to /c, as for the system, and dropping
                // the last name keeps the path in step. At the root the handle stays at the root
                // and there is no name to drop.
                const int l_Up = ::openat(m_folder, "..", kFolderFlags);
                if (l_Up < 0)
                    return failAt(errno, l_Name);
                replaceHandle(&m_folder, l_Up);
                if (!m_folderNames.isEmpty())
                    m_folderNames.removeLast();
                if (!closedToOthers())
                    return false;
            }
            continue;
        }
        if (!l_FileName) {
            // O_NOFOLLOW makes a link fail here, so that it reaches follow() and its ownership
            // rule instead of being passed through unseen.
            int l_Next = ::openat(m_folder, l_Name.constData(), kFolderFlags | O_NOFOLLOW);
            if (l_Next < 0 && errno == ENOENT && m_target == Target::MadeFolder)
                l_Next = makeFolder(l_Name);
            if (l_Next >= 0) {
                replaceHandle(&m_folder, l_Next);
                m_folderNames.append(l_Name);
                if (!closedToOthers())
                    return false;
                continue;
            }
            // A link, or what is no folder.
            if (m_error != 0)
                return false;
            // These two errors can mean a link, which is looked at below; any other ends the walk.
            // A failure of makeFolder() has returned above, so errno is still that of openat().
            if (errno != ENOTDIR && errno != ELOOP)
                return failAt(errno, l_Name);
        }
        const int l_Entry = FolderEntries::openEntry(m_folder, l_Name);
        // A missing entry is accepted only for the file's own name, as the caller may be about to
        // create it.
        if (l_Entry < 0 && !(l_FileName && errno == ENOENT))
            return failAt(errno, l_Name);
        struct stat l_Status;
        const bool l_Link = l_Entry >= 0 && ::fstat(l_Entry, &l_Status) == 0 && S_ISLNK(l_Status.st_mode);
        if (!l_Link) {
            if (l_Entry >= 0)
                ::close(l_Entry);
            if (!l_FileName)
                return failAt(ENOTDIR, l_Name);
            // Nothing may stand there yet.
            m_name = l_Name;
            break;
        }
        // The target's names now lead the list, so the last of them may become the file's name: a
        // link "log" to "data/x" makes "data" a folder to walk and "x" the file.
        const bool l_Follows = follow(l_Entry, l_Name, &l_Left);
        ::close(l_Entry);
        if (!l_Follows)
            return false;
        l_Followed = true;
    }
    // Set only here, so folderPath() is empty after a failed walk.
    m_folderPath = currentPath();
    if (l_Followed)
        m_filePath = l_ToFile ? pathOf(m_name) : m_folderPath;
    return true;
}

int PathWalk::makeFolder(const QByteArray& p_Name)
{
    // EEXIST is let through because another process may have made the folder since openat() missed
    // it; the owner check below then decides.
    if (::mkdirat(m_folder, p_Name.constData(), 0700) != 0 && errno != EEXIST) {
        failAt(errno, p_Name);
        return -1;
    }
    // What stands there now is walked into only where it is a folder of this process's user:
    // another user's put there meanwhile is theirs.
    const int l_Made = ::openat(m_folder, p_Name.constData(), kFolderFlags | O_NOFOLLOW);
    struct stat l_Status;
    if (l_Made >= 0 && (::fstat(l_Made, &l_Status) != 0 || l_Status.st_uid != ::geteuid())) {
        ::close(l_Made);
        failAt(EEXIST, p_Name);
        return -1;
    }
    // A link or a file put at the name meanwhile fails to open and ends the walk here, without
    // going to follow().
    if (l_Made < 0)
        failAt(errno, p_Name);
    return l_Made;
}

bool PathWalk::follow(int p_Link, const QByteArray& p_Name, QList<QByteArray>* p_pLeft)
{
    // Counted over the whole walk, so links that lead to each other end: the 40th is followed, the
    // 41st gives ELOOP.
    if (++m_links > kMaxLinks)
        return failAt(ELOOP, p_Name);
    struct stat l_Link;
    struct stat l_Folder;
    if (::fstat(p_Link, &l_Link) != 0 || ::fstat(m_folder, &l_Folder) != 0)
        return failAt(errno, p_Name);
    // Some links report a size of 0, hence at least PATH_MAX. readlinkat() cuts a long target
    // without an error; with the extra byte, a completely filled buffer shows that it may have
    // been cut.
    QByteArray l_Target(int(qMax<off_t>(l_Link.st_size, PATH_MAX)) + 1, Qt::Uninitialized);
#ifdef O_PATH
    // The empty name reads the link open at the handle, the same one whose owner is checked below.
    const ssize_t l_Length = ::readlinkat(p_Link, "", l_Target.data(), size_t(l_Target.size()));
#else
    const ssize_t l_Length = ::readlinkat(m_folder, p_Name.constData(), l_Target.data(), size_t(l_Target.size()));
#endif
    if (l_Length < 0)
        return failAt(errno, p_Name);
    if (l_Length >= l_Target.size())
        return failAt(ENAMETOOLONG, p_Name);
    l_Target.truncate(int(l_Length));
    // The system's rule for links in shared folders, here in every folder.
    const uid_t l_Walker = ::geteuid();
    // For a walker 1000, a link of user 0 is followed in a folder of user 0 but refused in a
    // folder of user 1000, where it matches neither owner.
    if (l_Link.st_uid != l_Walker && l_Link.st_uid != l_Folder.st_uid) {
        const QString l_Where = pathOf(p_Name);
        WRITE_LOG(1, QStringLiteral("PathWalk: %1 is a link of user %2 to %3 in a folder of user %4; it is not followed")
                         .arg(l_Where)
                         .arg(l_Link.st_uid)
                         .arg(QFile::decodeName(l_Target))
                         .arg(l_Folder.st_uid));
        m_error = 0;
        m_refusal = Refusal::Link;
        m_failedPath = l_Where;
        m_errorString = tr("%1 是用户 %2 的链接，指向 %3。它既不属于你，也不属于它所在文件夹的所有者：没有跟随它，也没有写入任何文件。")
                            .arg(VisibleText::escapeControls(l_Where), VisibleText::escapeControls(userName(l_Link.st_uid)),
                                 VisibleText::escapeControls(QFile::decodeName(l_Target)));
        return false;
    }
    // Without this an empty target would add no names and the link would stand for its own folder.
    if (l_Target.isEmpty())
        return failAt(ENOENT, p_Name);
    // An absolute target starts again from the root, which is judged anew. A relative one goes on
    // from m_folder, still the folder the link stands in: target "x/y" with "f" left gives x, y,
    // f.
    if (l_Target.startsWith('/')) {
        const int l_Root = ::open("/", kFolderFlags);
        if (l_Root < 0)
            return failAt(errno, p_Name);
        replaceHandle(&m_folder, l_Root);
        m_folderNames.clear();
        if (!closedToOthers())
            return false;
    }
    *p_pLeft = namesOf(l_Target) + *p_pLeft;
    return true;
}

bool PathWalk::closedToOthers()
{
    m_openHere = Refusal::None;
    if (m_way == Way::AnyFolders)
        return true;
    struct stat l_Status;
    if (::fstat(m_folder, &l_Status) != 0)
        return failAt(errno, QByteArray());
    const uid_t l_Walker = ::geteuid();
    // The owner comes first, since an owner can change the mode at will. Root is accepted as it
    // can change any folder anyway.
    if (l_Status.st_uid != l_Walker && l_Status.st_uid != 0) {
        m_openHere = Refusal::OthersFolder;
        m_refusedOwner = quint32(l_Status.st_uid);
    } else if ((l_Status.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (l_Status.st_mode & S_ISVTX) != 0) {
        return true;
    } else {
        // Mode 0755 has passed above, and so has 1777 for its sticky bit. Mode 0775 comes here,
        // and passes only where FolderWriters finds nobody else who may write.
        FolderWriters l_Writers = FolderWriters::of(m_folder, l_Status);
        if (l_Writers.none())
            return true;
        m_openHere = Refusal::OpenFolder;
        m_refusedMode = quint32(l_Status.st_mode & 07777);
        m_refusedWriters = std::move(l_Writers);
    }
    // The folder walked to is its caller's to look at: it is refused only where the walk goes on.
    return m_way == Way::ClosedAbove || refuseHere();
}

bool PathWalk::refuseHere()
{
    // The owner, or the mode and writers, were stored by closedToOthers() when it judged this
    // folder. Error 0 tells a refusal from a failed system call.
    m_refusal = m_openHere;
    m_error = 0;
    m_failedPath = currentPath();
    // Its caller words and logs it (failureForLog()): the log's own walk, at every record, would
    // repeat it.
    m_errorString.clear();
    return false;
}

QString PathWalk::failureForLog() const
{
    switch (m_refusal) {
    case Refusal::OthersFolder:
        return QStringLiteral("%1 belongs to user %2").arg(m_failedPath).arg(m_refusedOwner);
    case Refusal::OpenFolder:
        return QStringLiteral("other users may change %1 (mode %2): %3")
            .arg(m_failedPath)
            .arg(m_refusedMode, 4, 8, QLatin1Char('0'))
            .arg(m_refusedWriters.forLog());
    case Refusal::Link:
    case Refusal::None:
        break;
    }
    // A refused link has error 0 and is described by its message; a failed call gives the system's
    // text alone. After a walk that succeeded both are unset and the result is empty.
    return m_error != 0 ? qt_error_string(m_error) : m_errorString;
}

bool PathWalk::failAt(int p_Error, const QByteArray& p_Name)
{
    // The error comes as an argument because calls made here may change errno. An empty name means
    // that the current folder itself failed. m_failedPath keeps the path as it is; only the text
    // shown is escaped. Returning false lets callers fail in one statement.
    m_error = p_Error;
    m_failedPath = p_Name.isEmpty() ? currentPath() : pathOf(p_Name);
    const QString l_File = VisibleText::escapeControls(m_filePath);
    const QString l_At = VisibleText::escapeControls(m_failedPath);
    switch (p_Error) {
    case ENOENT:
        m_errorString = tr("要写入 %1 的文件夹 %2 不存在。").arg(l_File, l_At);
        break;
    case ENOTDIR:
        m_errorString = tr("%1 不是文件夹：无法写入 %2。").arg(l_At, l_File);
        break;
    case EISDIR:
        m_errorString = tr("无法写入 %1：%2").arg(l_File, qt_error_string(p_Error));
        break;
    default:
        m_errorString = tr("无法打开 %1：%2").arg(l_At, qt_error_string(p_Error));
        break;
    }
    return false;
}
