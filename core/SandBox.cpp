#include "core/SandBox.h"

#include "core/FolderWriters.h"
#include "core/Log.h"
#include "core/OwnFolder.h"
#include "core/PathWalk.h"
#include "core/VisibleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString SandBoxPath;

namespace {

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// A data folder: a folder whatever its owner (the program's, the user's configuration folder...),
// and the names below it, each of which must be a folder of the user's own.
struct Place
{
    QString base;
    QStringList names;
};

// By Folder.
const char* const s_besideNames[] = {"config", "log", "temp", "firmware"};
bool s_inUserFolders = false;
Place s_userPlaces[4];

// 0 where the user may make files in the folder, else the error that says why not.
int writeError(const QString& p_Folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(p_Folder).constData(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The names Qt puts the application's folders under.
QStringList applicationNames()
{
    QStringList l_Names;
    for (const QString& l_Name : {QCoreApplication::organizationName(), QCoreApplication::applicationName()}) {
        if (!l_Name.isEmpty())
            l_Names << l_Name;
    }
    return l_Names;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// The folder an XDG variable names where its value is absolute; else, as the XDG rules ask of an
// unset or relative value, the default under the home folder. A relative value is added to
// p_pIgnored.
QString xdgFolder(const char* p_Variable, const QString& p_Default, QStringList* p_pIgnored)
{
    const QString l_Set = qEnvironmentVariable(p_Variable);
    if (QDir::isAbsolutePath(l_Set))
        return QDir::cleanPath(l_Set);
    if (!l_Set.isEmpty() && p_pIgnored)
        *p_pIgnored << QStringLiteral("%1=%2").arg(QLatin1String(p_Variable), l_Set);
    return QDir::homePath() + p_Default;
}

Place userPlace(SandBox::Folder p_Folder, QStringList* p_pIgnored)
{
    switch (p_Folder) {
    case SandBox::Folder::Config:
        return {xdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"), p_pIgnored), applicationNames()};
    case SandBox::Folder::Log:
        return {xdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"), p_pIgnored),
                applicationNames() << QStringLiteral("log")};
    case SandBox::Folder::Temp:
        return {xdgFolder("XDG_CACHE_HOME", QStringLiteral("/.cache"), p_pIgnored),
                applicationNames() << QStringLiteral("temp")};
    case SandBox::Folder::Firmware:
        return {xdgFolder("XDG_CACHE_HOME", QStringLiteral("/.cache"), p_pIgnored),
                applicationNames() << QStringLiteral("firmware")};
    }
    return {};
}
#else
// The platform's place, its last name the folder of the user's own.
Place placeOf(const QString& p_Location, const QString& p_Below = QString())
{
    const QFileInfo l_Location(p_Location);
    Place l_Place{l_Location.path(), {l_Location.fileName()}};
    if (!p_Below.isEmpty())
        l_Place.names << p_Below;
    return l_Place;
}

Place userPlace(SandBox::Folder p_Folder, QStringList*)
{
    switch (p_Folder) {
    case SandBox::Folder::Config:
        return placeOf(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    case SandBox::Folder::Log:
        return placeOf(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), QStringLiteral("log"));
    case SandBox::Folder::Temp:
        return placeOf(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), QStringLiteral("temp"));
    case SandBox::Folder::Firmware:
        return placeOf(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), QStringLiteral("firmware"));
    }
    return {};
}
#endif

QString pathOf(const Place& p_Place)
{
    return p_Place.base + QLatin1Char('/') + p_Place.names.join(QLatin1Char('/'));
}

Place placeOf(SandBox::Folder p_Folder)
{
    if (s_inUserFolders)
        return s_userPlaces[int(p_Folder)];
    return {SandBoxPath, {QLatin1String(s_besideNames[int(p_Folder)])}};
}

// Why the way to the folder is not closed to other users (PathWalk::Way::Closed), or cannot be
// walked, in English for the log.
QString wayProblem(const PathWalk& p_Walk, const QString& p_Folder)
{
    if (p_Walk.refusal() == PathWalk::Refusal::Link)
        return QStringLiteral("%1 is a link of another user").arg(p_Walk.failedPath());
    if (p_Walk.refusal() != PathWalk::Refusal::None)
        return p_Walk.failureForLog();
    return QStringLiteral("%1 cannot be looked at (%2)").arg(p_Folder, p_Walk.failureForLog());
}

// Why other users may change the program's folder (put their own folders or links at the names of
// the data folders, or take the user's away) or the way to it; empty where only the user or root
// may.
QString changeableByOthers(const QString& p_ProgramFolder)
{
    PathWalk l_Walk(p_ProgramFolder, PathWalk::Target::Folder, PathWalk::Way::Closed);
    struct stat l_Status;
    if (!l_Walk.ok())
        return wayProblem(l_Walk, p_ProgramFolder);
    if (::fstat(l_Walk.folder(), &l_Status) != 0)
        return QStringLiteral("%1 cannot be looked at (%2)").arg(p_ProgramFolder, qt_error_string(errno));
    // Sticky or not: in a sticky folder another user may still make the data folders first.
    const FolderWriters l_Writers = FolderWriters::of(l_Walk.folder(), l_Status);
    if (!l_Writers.none())
        return QStringLiteral("other users may change %1 (mode %2): %3")
            .arg(p_ProgramFolder)
            .arg(l_Status.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(l_Writers.forLog());
    return QString();
}

// The folders the data folders stand in, each held open for the run once the way to it was found
// closed to other users: by their paths. Reached from any thread that logs.
QBasicMutex s_basesMutex;
QMap<QString, int> s_bases;

// The refusals logged since the decision: a folder refused stays so at every use, and is named
// once.
QSet<QString> s_refusalsLogged;

void forgetBases()
{
    QMutexLocker l_Lock(&s_basesMutex);
    for (const int l_Handle : qAsConst(s_bases))
        ::close(l_Handle);
    s_bases.clear();
    s_refusalsLogged.clear();
}

bool firstTimeLogged(const QString& p_Refusal)
{
    QMutexLocker l_Lock(&s_basesMutex);
    if (s_refusalsLogged.contains(p_Refusal))
        return false;
    s_refusalsLogged.insert(p_Refusal);
    return true;
}

// A handle of the caller's own on the base folder held, or -1 where none is held yet.
int heldBase(const QString& p_Base)
{
    QMutexLocker l_Lock(&s_basesMutex);
    const auto l_Held = s_bases.constFind(p_Base);
    return l_Held == s_bases.constEnd() ? -1 : ::fcntl(*l_Held, F_DUPFD_CLOEXEC, 0);
}

// Holds the base folder open at the handle (taken over) for the run, unless another thread was
// first; a handle of the caller's own on the one held.
int holdBase(const QString& p_Base, int p_Handle)
{
    QMutexLocker l_Lock(&s_basesMutex);
    const auto l_Held = s_bases.constFind(p_Base);
    if (l_Held != s_bases.constEnd()) {
        ::close(p_Handle);
        return ::fcntl(*l_Held, F_DUPFD_CLOEXEC, 0);
    }
    s_bases.insert(p_Base, p_Handle);
    return ::fcntl(p_Handle, F_DUPFD_CLOEXEC, 0);
}

} // namespace

SandBox::Opened::Opened(Opened&& p_Other) noexcept
    : m_handle(p_Other.m_handle)
    , m_path(std::move(p_Other.m_path))
    , m_failedFolder(std::move(p_Other.m_failedFolder))
    , m_reason(std::move(p_Other.m_reason))
    , m_shown(std::move(p_Other.m_shown))
{
    p_Other.m_handle = -1;
}

SandBox::Opened::~Opened()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

QString SandBox::besideProblem(const QString& p_ProgramFolder)
{
    const QString l_Changeable = changeableByOthers(p_ProgramFolder);
    if (!l_Changeable.isEmpty())
        return l_Changeable;
    for (const char* l_Name : s_besideNames) {
        const QString l_Folder = p_ProgramFolder + QLatin1Char('/') + QLatin1String(l_Name);
        struct stat l_Status;
        if (::stat(QFile::encodeName(l_Folder).constData(), &l_Status) != 0) {
            const int l_Error = errno;
            if (l_Error != ENOENT)
                return QStringLiteral("%1: %2").arg(l_Folder, qt_error_string(l_Error));
            if (const int l_Refusal = writeError(p_ProgramFolder))
                return QStringLiteral("%1 cannot be made: %2 may not be written (%3)")
                    .arg(l_Folder, p_ProgramFolder, qt_error_string(l_Refusal));
            continue;
        }
        // A folder of another user's (one who shares the program's folder) is not this user's to use.
        if (!S_ISDIR(l_Status.st_mode))
            return QStringLiteral("%1 is no folder").arg(l_Folder);
        if (l_Status.st_uid != ::geteuid())
            return QStringLiteral("%1 belongs to user %2").arg(l_Folder).arg(l_Status.st_uid);
        if (const int l_Refusal = writeError(l_Folder))
            return QStringLiteral("%1 may not be written (%2)").arg(l_Folder, qt_error_string(l_Refusal));
    }
    return QString();
}

void SandBox::settle(const QString& p_ProgramFolder)
{
    forgetBases();
    SandBoxPath = p_ProgramFolder;
    const QString l_Problem = besideProblem(p_ProgramFolder);
    s_inUserFolders = !l_Problem.isEmpty();
    if (!s_inUserFolders)
        return;
    QStringList l_Ignored;
    for (Folder l_Folder : {Folder::Config, Folder::Log, Folder::Temp, Folder::Firmware})
        s_userPlaces[int(l_Folder)] = userPlace(l_Folder, &l_Ignored);
    l_Ignored.removeDuplicates();
    WRITE_LOG(-1, QStringLiteral("SandBox: %1; the data goes to the user's own folders: the settings to %2, the log to "
                                 "%3, the program files to %4, the firmware to %5%6")
                      .arg(l_Problem, path(Folder::Config), path(Folder::Log), path(Folder::Temp), path(Folder::Firmware),
                           l_Ignored.isEmpty() ? QString()
                                               : QStringLiteral(" (relative values ignored: %1)")
                                                     .arg(l_Ignored.join(QStringLiteral(", ")))));
}

bool SandBox::inUserFolders()
{
    return s_inUserFolders;
}

QString SandBox::path(Folder p_Folder)
{
    return pathOf(placeOf(p_Folder));
}

SandBox::Opened SandBox::open(Folder p_Folder, const QString& p_Below, Missing p_Missing)
{
    Place l_Place = placeOf(p_Folder);
    l_Place.names += p_Below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    Opened l_Opened;
    // p_Refused: the folder is there, but not the user's to use.
    const auto l_Fail = [&l_Opened, p_Folder](const QString& p_At, const QString& p_Reason,
                                              const std::function<QString()>& p_Shown, bool p_Refused) {
        if (l_Opened.m_handle >= 0)
            ::close(l_Opened.m_handle);
        l_Opened.m_handle = -1;
        l_Opened.m_failedFolder = p_At;
        l_Opened.m_reason = p_Reason;
        l_Opened.m_shown = p_Shown;
        if (p_Folder == Folder::Log)
            return;
        if (p_Refused) {
            const QString l_Refusal = QStringLiteral("SandBox: the folder %1 %2: nothing is read or kept there").arg(p_At, p_Reason);
            if (firstTimeLogged(l_Refusal))
                WRITE_LOG(1, l_Refusal);
        } else
            WRITE_LOG(1, QStringLiteral("SandBox: the folder %1 cannot be made or written: %2").arg(p_At, p_Reason));
    };
    const auto l_Refuse = [&l_Fail](const QString& p_At, unsigned p_Owner) {
        l_Fail(p_At, QStringLiteral("belongs to user %1").arg(p_Owner), [p_At, p_Owner] { return othersFolder(p_At, p_Owner); },
               true);
    };
    const auto l_FailWalk = [&l_Fail, &l_Refuse](const PathWalk& p_Walk) {
        const QString l_At = p_Walk.failedPath();
        switch (p_Walk.refusal()) {
        case PathWalk::Refusal::OthersFolder:
            l_Refuse(l_At, p_Walk.refusedOwner());
            return;
        case PathWalk::Refusal::OpenFolder: {
            const quint32 l_Mode = p_Walk.refusedMode();
            const FolderWriters& l_Writers = p_Walk.refusedWriters();
            // What would make it usable, where it is the user's to change.
            const QString l_Command = l_Writers.owner() == ::geteuid() ? l_Writers.closingCommand(l_At) : QString();
            const bool l_Unseen = l_Writers.unseenOnly();
            l_Fail(l_At,
                   QStringLiteral("may be changed by other users (mode %1): %2")
                       .arg(l_Mode, 4, 8, QLatin1Char('0'))
                       .arg(l_Writers.forLog()),
                   [l_At, l_Command, l_Unseen] { return openFolder(l_At, l_Command, l_Unseen); }, true);
            return;
        }
        case PathWalk::Refusal::Link:
        case PathWalk::Refusal::None:
            break;
        }
        const QString l_Reason = p_Walk.error() == 0 ? p_Walk.errorString() : qt_error_string(p_Walk.error());
        // The walk's own words are the interface's when it stopped: made again, the walk would
        // have to be walked again.
        l_Fail(l_At, l_Reason, [l_At, l_Reason] { return folderProblem(l_At, l_Reason); },
               p_Walk.refusal() == PathWalk::Refusal::Link);
    };

    // The folder the data folder stands in is decided once: reached by a way that no other user
    // can change, it is held open for the run, and looked at again at each use. From it the data
    // folder is reached by the same rule (a link of the user's own followed), and from there down
    // every folder is the user's own and no link is followed.
    const PathWalk::Target l_Target = p_Missing == Missing::Make ? PathWalk::Target::MadeFolder : PathWalk::Target::Folder;
    int l_Base = heldBase(l_Place.base);
    if (l_Base < 0) {
        PathWalk l_BaseWalk(QDir(l_Place.base).absolutePath(), l_Target, PathWalk::Way::Closed);
        if (!l_BaseWalk.ok()) {
            l_FailWalk(l_BaseWalk);
            return l_Opened;
        }
        l_Base = holdBase(l_Place.base, l_BaseWalk.takeFolder());
    }
    PathWalk l_Walk(l_Base, l_Place.base, l_Place.names.first(), l_Target, PathWalk::Way::ClosedAbove);
    ::close(l_Base);
    if (!l_Walk.ok()) {
        l_FailWalk(l_Walk);
        return l_Opened;
    }
    l_Opened.m_handle = l_Walk.takeFolder();
    l_Opened.m_path = l_Walk.folderPath();
    for (int l_Next = 1;; ++l_Next) {
        unsigned l_Owner = ::geteuid();
        if (const int l_Error = OwnFolder::closeToOthers(l_Opened.m_handle, &l_Owner)) {
            if (l_Owner != ::geteuid())
                l_Refuse(l_Opened.m_path, l_Owner);
            else
                l_Fail(l_Opened.m_path, QStringLiteral("cannot be closed to other users (%1)").arg(qt_error_string(l_Error)),
                       [l_At = l_Opened.m_path, l_Error] { return folderProblem(l_At, qt_error_string(l_Error)); }, true);
            return l_Opened;
        }
        if (l_Next == l_Place.names.size())
            return l_Opened;
        const QByteArray l_Name = QFile::encodeName(l_Place.names.at(l_Next));
        const QString l_Path = l_Opened.m_path + QLatin1Char('/') + l_Place.names.at(l_Next);
        int l_Below = ::openat(l_Opened.m_handle, l_Name.constData(), kFolderFlags);
        if (l_Below < 0 && errno == ENOENT && p_Missing == Missing::Make) {
            // Whatever stands at the name once made is looked at as any other folder is.
            if (::mkdirat(l_Opened.m_handle, l_Name.constData(), 0700) == 0 || errno == EEXIST)
                l_Below = ::openat(l_Opened.m_handle, l_Name.constData(), kFolderFlags);
        }
        if (l_Below < 0) {
            const int l_Error = errno;
            const QString l_Reason = l_Error == ELOOP || l_Error == ENOTDIR
                                         ? QStringLiteral("is no folder (a link or a file stands there)")
                                         : qt_error_string(l_Error);
            l_Fail(l_Path, l_Reason,
                   [l_Path, l_Error] { return folderProblem(l_Path, qt_error_string(l_Error == ELOOP ? ENOTDIR : l_Error)); },
                   false);
            return l_Opened;
        }
        ::close(l_Opened.m_handle);
        l_Opened.m_handle = l_Below;
        l_Opened.m_path = l_Path;
    }
}

bool SandBox::make(Folder p_Folder, QString* p_pWhy)
{
    return make(p_Folder, QString(), p_pWhy);
}

bool SandBox::make(Folder p_Folder, const QString& p_Below, QString* p_pWhy)
{
    const Opened l_Opened = open(p_Folder, p_Below);
    if (!l_Opened.ok()) {
        if (p_pWhy)
            *p_pWhy = l_Opened.shown();
        return false;
    }
    return writable(l_Opened, p_pWhy, p_Folder != Folder::Log);
}

bool SandBox::writable(const Opened& p_Opened, QString* p_pWhy, bool p_Log)
{
    if (::faccessat(p_Opened.handle(), ".", W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    const QString l_Reason = qt_error_string(errno);
    if (p_Log)
        WRITE_LOG(1, QStringLiteral("SandBox: the folder %1 cannot be written: %2").arg(p_Opened.path(), l_Reason));
    if (p_pWhy)
        *p_pWhy = folderProblem(p_Opened.path(), l_Reason);
    return false;
}

QString SandBox::folderProblem(const QString& p_Folder, const QString& p_Reason)
{
    return tr("无法创建或写入文件夹 %1：%2").arg(VisibleText::escapeControls(p_Folder), p_Reason);
}

QString SandBox::othersFolder(const QString& p_Folder, unsigned p_Owner)
{
    return tr("文件夹 %1 属于用户 %2，不是你的：程序不会在其中读取或保存任何数据。")
        .arg(VisibleText::escapeControls(p_Folder))
        .arg(p_Owner);
}

QString SandBox::openFolder(const QString& p_Folder, const QString& p_Command, bool p_Unseen)
{
    const QString l_Folder = VisibleText::escapeControls(p_Folder);
    const QString l_Refusal =
        p_Unseen ? tr("文件夹 %1 可由一个组写入，而系统的账户无法全部查看，无法确定这个组只有你一人：程序不会在其中读取或保存任何数据。").arg(l_Folder)
                 : tr("其他用户可以更改文件夹 %1：程序不会在其中读取或保存任何数据。").arg(l_Folder);
    if (p_Command.isEmpty())
        return l_Refusal;
    return l_Refusal + QLatin1Char('\n') + tr("运行 %1 即可让程序使用它。").arg(VisibleText::escapeControls(p_Command));
}

QString SandBox::userCacheFolder()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return xdgFolder("XDG_CACHE_HOME", QStringLiteral("/.cache"), nullptr) + QLatin1Char('/')
           + applicationNames().join(QLatin1Char('/'));
#else
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
#endif
}
