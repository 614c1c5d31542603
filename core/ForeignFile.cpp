/*
 * Judges an open file by the owner in its status and by what FolderWriters finds at its handle,
 * then words the result. Both texts are meant for a file where isForeign() holds.
 */
#include "core/ForeignFile.h"

#include "core/SystemAccounts.h"
#include "core/VisibleText.h"


#include <sys/stat.h>
#include <unistd.h>

namespace {

// The account's name where the system knows one, else its number.
QString userName(quint32 p_User)
{
    const QString l_Name = SystemAccounts::userName(uid_t(p_User));
    return l_Name.isEmpty() ? QString::number(p_User) : VisibleText::escapeControls(l_Name);
}

} // namespace

ForeignFile ForeignFile::of(int p_File, const struct stat& p_Status)
{
    ForeignFile l_Foreign;
    l_Foreign.m_ownedByOther = p_Status.st_uid != ::geteuid() && p_Status.st_uid != 0;
    l_Foreign.m_writers = FolderWriters::of(p_File, p_Status);
    return l_Foreign;
}

QString ForeignFile::forLog() const
{
    // Ownership comes first: a file that is both another's and writable by others is reported by
    // its owner alone.
    if (m_ownedByOther)
        return QStringLiteral("it is a file of user %1 (%2)").arg(userName(owner())).arg(owner());
    return m_writers.forLog();
}

QString ForeignFile::shown() const
{
    if (m_ownedByOther)
        return tr("它属于用户 %1，不是你的。").arg(userName(owner()));
    return tr("其他用户可以更改它。");
}
