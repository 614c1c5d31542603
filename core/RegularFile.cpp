#include "core/RegularFile.h"

#include "core/ForeignFile.h"
#include "core/PathWalk.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A named pipe, a socket or a device: neither a regular file nor a folder.
bool isSpecial(mode_t p_Mode)
{
    return !S_ISREG(p_Mode) && !S_ISDIR(p_Mode);
}

// Whether the regular file at the name, which this process may not open, is not the user's own,
// as a handle for its path alone tells: it is used in neither case, and the user is told whose.
bool foreignAt(int p_Folder, const QByteArray& p_Name, bool p_NoFollow, ForeignFile* p_pForeign)
{
#ifdef O_PATH
    const int l_Path = ::openat(p_Folder, p_Name.constData(), O_PATH | O_CLOEXEC | (p_NoFollow ? O_NOFOLLOW : 0));
    if (l_Path < 0)
        return false;
    struct stat l_Status;
    const bool l_Regular = ::fstat(l_Path, &l_Status) == 0 && S_ISREG(l_Status.st_mode);
    if (l_Regular)
        *p_pForeign = ForeignFile::of(l_Path, l_Status);
    ::close(l_Path);
    return l_Regular && p_pForeign->isForeign();
#else
    Q_UNUSED(p_Folder)
    Q_UNUSED(p_Name)
    Q_UNUSED(p_NoFollow)
    Q_UNUSED(p_pForeign)
    return false;
#endif
}

} // namespace

RegularFile::Result RegularFile::open(QFile& p_File, QIODevice::OpenMode p_Mode, QString* p_pWhy, int p_CreateMode)
{
    const QString l_Path = p_File.fileName();
    if (l_Path.startsWith(QLatin1Char(':'))) {
        if (p_File.open(p_Mode))
            return Result::Opened;
        if (p_pWhy)
            *p_pWhy = p_File.errorString();
        return Result::Failed;
    }
    // A file appended to is reached as every file written is, one name at a time through folder
    // handles (PathWalk); a file read is opened by its path.
    if (!(p_Mode & QIODevice::WriteOnly))
        return open(p_File, AT_FDCWD, QFile::encodeName(l_Path), p_Mode, p_pWhy, p_CreateMode);
    const PathWalk l_Walk(l_Path);
    if (!l_Walk.ok()) {
        if (p_pWhy)
            *p_pWhy = l_Walk.errorString();
        return Result::Failed;
    }
    return open(p_File, l_Walk.folder(), l_Walk.name(), p_Mode, p_pWhy, p_CreateMode);
}

RegularFile::Result RegularFile::openOnClosedWay(QFile& p_File, QString* p_pWhy, ForeignFile* p_pForeign)
{
    const PathWalk l_Walk(p_File.fileName(), PathWalk::Target::FileFolder, PathWalk::Way::Closed);
    if (!l_Walk.ok()) {
        if (p_pWhy)
            *p_pWhy = l_Walk.errorString().isEmpty() ? l_Walk.failureForLog() : l_Walk.errorString();
        return Result::Failed;
    }
    return openOwn(p_File, l_Walk.folder(), l_Walk.name(), QIODevice::ReadOnly, p_pWhy, p_pForeign);
}

RegularFile::Result RegularFile::open(QFile& p_File, int p_Folder, const QByteArray& p_Name, QIODevice::OpenMode p_Mode,
                                      QString* p_pWhy, int p_CreateMode)
{
    return openAt(p_File, p_Folder, p_Name, p_Mode, p_pWhy, nullptr, p_CreateMode);
}

RegularFile::Result RegularFile::openOwn(QFile& p_File, int p_Folder, const QByteArray& p_Name, QIODevice::OpenMode p_Mode,
                                         QString* p_pWhy, ForeignFile* p_pForeign, int p_CreateMode)
{
    ForeignFile l_Foreign;
    return openAt(p_File, p_Folder, p_Name, p_Mode, p_pWhy, p_pForeign ? p_pForeign : &l_Foreign, p_CreateMode);
}

// p_pForeign given: the file must be the user's own.
RegularFile::Result RegularFile::openAt(QFile& p_File, int p_Folder, const QByteArray& p_Name, QIODevice::OpenMode p_Mode,
                                        QString* p_pWhy, ForeignFile* p_pForeign, int p_CreateMode)
{
    const auto l_Refuse = [p_pWhy](Result p_Result, const QString& p_Why) {
        if (p_pWhy)
            *p_pWhy = p_Why;
        return p_Result;
    };
    const QString l_NotRegular = QStringLiteral("not a regular file");
    const bool l_Appends = p_Mode & QIODevice::WriteOnly;
    // Non-blocking, so that opening a named pipe returns at once; the file's own kind decides.
    const int l_Flags = O_CLOEXEC | O_NONBLOCK | (l_Appends ? O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW : O_RDONLY);
    int l_Handle;
    do {
        l_Handle = ::openat(p_Folder, p_Name.constData(), l_Flags, mode_t(p_CreateMode));
    } while (l_Handle < 0 && errno == EINTR);
    struct stat l_Status;
    if (l_Handle < 0) {
        const int l_Error = errno;
        // A socket is not opened at all (ENXIO), nor a named pipe for writing while nobody reads it.
        if (::fstatat(p_Folder, p_Name.constData(), &l_Status, 0) == 0 && isSpecial(l_Status.st_mode))
            return l_Refuse(Result::NotRegular, l_NotRegular);
        if (p_pForeign && (l_Error == EACCES || l_Error == EPERM) && foreignAt(p_Folder, p_Name, l_Appends, p_pForeign))
            return l_Refuse(Result::NotOwn, p_pForeign->forLog());
        return l_Refuse(Result::Failed, qt_error_string(l_Error));
    }
    if (::fstat(l_Handle, &l_Status) != 0) {
        const int l_Error = errno;
        ::close(l_Handle);
        return l_Refuse(Result::Failed, qt_error_string(l_Error));
    }
    if (!S_ISREG(l_Status.st_mode)) {
        ::close(l_Handle);
        return isSpecial(l_Status.st_mode) ? l_Refuse(Result::NotRegular, l_NotRegular)
                                           : l_Refuse(Result::Failed, qt_error_string(EISDIR));
    }
    // Judged on the handle opened, before a byte is read or written: what is judged is what is used.
    if (p_pForeign) {
        *p_pForeign = ForeignFile::of(l_Handle, l_Status);
        if (p_pForeign->isForeign()) {
            ::close(l_Handle);
            return l_Refuse(Result::NotOwn, p_pForeign->forLog());
        }
    }
    ::fcntl(l_Handle, F_SETFL, ::fcntl(l_Handle, F_GETFL) & ~O_NONBLOCK);
    if (!p_File.open(l_Handle, p_Mode, QFileDevice::AutoCloseHandle))
        return l_Refuse(Result::Failed, p_File.errorString());
    return Result::Opened;
}
