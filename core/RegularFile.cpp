#include "core/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::Result RegularFile::open(QFile& p_File, QIODevice::OpenMode p_Mode, QString* p_pWhy)
{
    const QString l_Path = p_File.fileName();
    if (l_Path.startsWith(QLatin1Char(':'))) {
        if (p_File.open(p_Mode))
            return Result::Opened;
        if (p_pWhy)
            *p_pWhy = p_File.errorString();
        return Result::Failed;
    }
    const bool l_Appends = p_Mode & QIODevice::WriteOnly;
    // Non-blocking, so that opening a named pipe returns at once; the file's own kind decides.
    const int l_Flags = O_CLOEXEC | O_NONBLOCK | (l_Appends ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY);
    int l_Handle;
    do {
        l_Handle = ::open(QFile::encodeName(l_Path).constData(), l_Flags, 0666);
    } while (l_Handle < 0 && errno == EINTR);
    struct stat l_Status;
    if (l_Handle < 0) {
        const int l_Error = errno;
        // A socket is not opened at all (ENXIO), nor a named pipe for writing while nobody reads it.
        if (::stat(QFile::encodeName(l_Path).constData(), &l_Status) == 0 && !S_ISREG(l_Status.st_mode)
            && !S_ISDIR(l_Status.st_mode)) {
            if (p_pWhy)
                *p_pWhy = QStringLiteral("not a regular file");
            return Result::NotRegular;
        }
        if (p_pWhy)
            *p_pWhy = qt_error_string(l_Error);
        return Result::Failed;
    }
    const bool l_Known = ::fstat(l_Handle, &l_Status) == 0;
    if (!l_Known || !S_ISREG(l_Status.st_mode)) {
        const int l_Error = !l_Known ? errno : S_ISDIR(l_Status.st_mode) ? EISDIR : 0;
        ::close(l_Handle);
        if (l_Error == 0) {
            if (p_pWhy)
                *p_pWhy = QStringLiteral("not a regular file");
            return Result::NotRegular;
        }
        if (p_pWhy)
            *p_pWhy = qt_error_string(l_Error);
        return Result::Failed;
    }
    ::fcntl(l_Handle, F_SETFL, ::fcntl(l_Handle, F_GETFL) & ~O_NONBLOCK);
    if (!p_File.open(l_Handle, p_Mode, QFileDevice::AutoCloseHandle)) {
        if (p_pWhy)
            *p_pWhy = p_File.errorString();
        return Result::Failed;
    }
    return Result::Opened;
}
