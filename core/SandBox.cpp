#include "core/SandBox.h"

#include "core/Log.h"
#include "core/OwnFolder.h"
#include "core/VisibleText.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString SandBoxPath;

namespace {

// By Folder.
const char* const s_besideNames[] = {"config", "log", "temp", "firmware"};
bool s_inUserFolders = false;
QString s_userFolders[4];

// 0 where the user may make files in the folder, else the error that says why not.
int writeError(const QString& p_Folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(p_Folder).constData(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The user's folder for the program's log: its state folder where the platform has one.
QString logFolder()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString l_Set = qEnvironmentVariable("XDG_STATE_HOME");
    QString l_Folder = QDir::isAbsolutePath(l_Set) ? l_Set : QDir::homePath() + QStringLiteral("/.local/state");
    // Named as Qt names the application's other folders.
    for (const QString& l_Name : {QCoreApplication::organizationName(), QCoreApplication::applicationName()}) {
        if (!l_Name.isEmpty())
            l_Folder += QLatin1Char('/') + l_Name;
    }
    return l_Folder + QStringLiteral("/log");
#else
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/log");
#endif
}

} // namespace

QString SandBox::besideProblem(const QString& p_ProgramFolder)
{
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
    SandBoxPath = p_ProgramFolder;
    const QString l_Problem = besideProblem(p_ProgramFolder);
    s_inUserFolders = !l_Problem.isEmpty();
    if (!s_inUserFolders)
        return;
    const QString l_Cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    s_userFolders[int(Folder::Config)] = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    s_userFolders[int(Folder::Log)] = logFolder();
    s_userFolders[int(Folder::Temp)] = l_Cache + QStringLiteral("/temp");
    s_userFolders[int(Folder::Firmware)] = l_Cache + QStringLiteral("/firmware");
    WRITE_LOG(-1, QStringLiteral("SandBox: %1; the data goes to the user's own folders: the settings to %2, the log to "
                                 "%3, the program files to %4, the firmware to %5")
                      .arg(l_Problem, path(Folder::Config), path(Folder::Log), path(Folder::Temp),
                           path(Folder::Firmware)));
}

bool SandBox::inUserFolders()
{
    return s_inUserFolders;
}

QString SandBox::path(Folder p_Folder)
{
    if (s_inUserFolders)
        return s_userFolders[int(p_Folder)];
    return SandBoxPath + QLatin1Char('/') + QLatin1String(s_besideNames[int(p_Folder)]);
}

bool SandBox::make(Folder p_Folder, QString* p_pWhy)
{
    return make(p_Folder, QString(), p_pWhy);
}

bool SandBox::make(Folder p_Folder, const QString& p_Below, QString* p_pWhy)
{
    const QString l_Path = p_Below.isEmpty() ? path(p_Folder) : path(p_Folder) + QLatin1Char('/') + p_Below;
    OwnFolder::Failure l_Failure;
    if (OwnFolder::make(l_Path, &l_Failure))
        return true;
    if (p_Folder != Folder::Log)
        WRITE_LOG(1, QStringLiteral("SandBox: the folder %1 cannot be made or written: %2")
                         .arg(l_Failure.folder, l_Failure.reason));
    if (p_pWhy)
        *p_pWhy = folderProblem(l_Failure.folder, l_Failure.reason);
    return false;
}

QString SandBox::folderProblem(const QString& p_Folder, const QString& p_Reason)
{
    return tr("无法创建或写入文件夹 %1：%2").arg(VisibleText::escapeControls(p_Folder), p_Reason);
}
