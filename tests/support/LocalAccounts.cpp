#include "LocalAccounts.h"

#include "TestSupport.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace QuorinTest {

LocalAccounts::LocalAccounts()
    : LocalAccounts("root:x:0:0:root:/root:/bin/sh\n"
                    "alice:x:4301:4301::/home/alice:/bin/sh\n"
                    "bob:x:4302:4302::/home/bob:/bin/sh\n"
                    "carol:x:4303:4310::/home/carol:/bin/sh\n"
                    "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n",
                    "root:x:0:\n"
                    "alice:x:4301:\n"
                    "bob:x:4302:\n"
                    "alice-named:x:4305:alice\n"
                    "class:x:4310:\n"
                    "shared:x:4320:alice,bob\n"
                    "nogroup:x:65534:\n")
{
}

LocalAccounts::LocalAccounts(const QByteArray& p_Passwd, const QByteArray& p_Group)
{
    writeFile(m_dir.filePath(QStringLiteral("passwd")), p_Passwd);
    writeFile(m_dir.filePath(QStringLiteral("group")), p_Group);
    for (const char* l_Name : {"passwd", "group"})
        ::chmod(QFile::encodeName(m_dir.filePath(QLatin1String(l_Name))).constData(), 0644);
}

QString LocalAccounts::use() const
{
    const auto l_Refused = [](const char* p_What) {
        return QStringLiteral("%1: %2").arg(QLatin1String(p_What), QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (::unshare(CLONE_NEWNS) != 0)
        return l_Refused("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return l_Refused("making the mounts private");
    for (const char* l_Name : {"passwd", "group"}) {
        const QByteArray l_Ours = QFile::encodeName(m_dir.filePath(QLatin1String(l_Name)));
        const QByteArray l_Systems = QByteArray("/etc/") + l_Name;
        if (::mount(l_Ours.constData(), l_Systems.constData(), nullptr, MS_BIND, nullptr) != 0)
            return l_Refused(l_Systems.constData());
    }
    return QString();
}

} // namespace QuorinTest
