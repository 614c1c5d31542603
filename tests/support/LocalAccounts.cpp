/*
 * Writes a test's account files and name-service configuration into a temporary folder, and lays
 * them over the ones in /etc with bind mounts when use() is called. Two flags taken from the
 * configuration text at construction tell use() whether nsswitch.conf must be covered in every
 * case and whether the test's own module has to be loaded.
 */
#include "LocalAccounts.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuorinTest {

LocalAccounts::LocalAccounts() : LocalAccounts(kDesktopPasswd, kDesktopGroup)
{
}

LocalAccounts::LocalAccounts(const QByteArray& p_Passwd, const QByteArray& p_Group, const QByteArray& p_NameServices)
    : m_testSource(p_NameServices.contains("quorintest"))
    , m_filesOnly(p_NameServices == kFilesOnly)
{
    writeFile(m_dir.filePath(QStringLiteral("passwd")), p_Passwd);
    writeFile(m_dir.filePath(QStringLiteral("group")), p_Group);
    writeFile(m_dir.filePath(QStringLiteral("nsswitch.conf")), p_NameServices);
    // The explicit mode keeps the files readable for other user ids, whatever the umask: under 077
    // they would be readable by their owner alone.
    for (const char* l_Name : {"passwd", "group", "nsswitch.conf"})
        ::chmod(QFile::encodeName(m_dir.filePath(QLatin1String(l_Name))).constData(), 0644);
}

QString LocalAccounts::testSource()
{
    const QString l_Source = qEnvironmentVariable("QUORIN_TEST_NSS_MODULE");
    return QFileInfo(l_Source).isFile() ? l_Source : QString();
}

QString LocalAccounts::use() const
{
    const auto l_Refused = [](const char* p_What) {
        return QStringLiteral("%1: %2").arg(QLatin1String(p_What), QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (::unshare(CLONE_NEWNS) != 0)
        return l_Refused("unshare");
    // The new namespace starts with copies of the mounts that keep their sharing, so without this
    // step the binds below could spread back to the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return l_Refused("making the mounts private");
    // A bind mount needs an existing target, so nsswitch.conf is skipped where the system has none
    // and the test wants files alone.
    QList<const char*> l_Files{"passwd", "group"};
    // Without a configuration the C library takes the files alone.
    if (!m_filesOnly || ::access("/etc/nsswitch.conf", F_OK) == 0)
        l_Files << "nsswitch.conf";
    for (const char* l_Name : l_Files) {
        const QByteArray l_Ours = QFile::encodeName(m_dir.filePath(QLatin1String(l_Name)));
        const QByteArray l_Systems = QByteArray("/etc/") + l_Name;
        if (::mount(l_Ours.constData(), l_Systems.constData(), nullptr, MS_BIND, nullptr) != 0)
            return l_Refused(l_Systems.constData());
    }
    // The C library looks for a source's module by its name alone, in the library folders, and
    // takes one loaded already under that name: loaded here from where the build put it.
    if (m_testSource && !::dlopen(QFile::encodeName(testSource()).constData(), RTLD_NOW | RTLD_GLOBAL))
        return QStringLiteral("the test's source of accounts: %1").arg(QString::fromLocal8Bit(::dlerror()));
    return QString();
}

} // namespace QuorinTest
