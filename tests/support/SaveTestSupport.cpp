/*
 * Reads file rights back as text, rebuilds the messages a save is expected to give, performs one
 * whole save, and prepares child processes with altered surroundings. The messages go through the
 * tr() of the classes whose texts they are, so an expectation follows the installed translation.
 * leaveProc() and refuseCall() change the calling process for good and have no undo, so they
 * belong inside work handed to bytesFromEndedProcess(). That function forks, lets the child send
 * its result through a pipe, and judges it by its exit status.
 */
#include "SaveTestSupport.h"

#include "core/AtomicFile.h"
#include "core/FileFingerprint.h"
#include "core/PathWalk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstddef>

#include <acl/libacl.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QuorinTest {

QVector<quint32> widestOf(qint64 set)
{
    QVector<quint32> widest;
    // Requests run from 7 down to 0, which puts those with the read bit first. A negative set
    // skips the loop and gives an empty list. With bits 6, 4 and 0 set (81), 4 and 0 lie within 6,
    // so the result is {6}; with bits 4 and 2 it is {4, 2}.
    for (quint32 request = 8; set >= 0 && request-- > 0;) {
        bool within = false;
        for (quint32 wider = 0; wider < 8; ++wider)
            within = within || (wider != request && (set >> wider & 1) && (request & ~wider) == 0);
        if ((set >> request & 1) && !within)
            widest.append(request);
    }
    return widest;
}

bool isOneEntry(qint64 set)
{
    const QVector<quint32> widest = widestOf(set);
    // An empty or unknown set has no widest request and is refused here, as is a set with several.
    if (widest.size() != 1)
        return false;
    for (quint32 request = 0; request < 8; ++request) {
        // Both directions count: 81 (bits 6, 4, 0) fails because request 2 lies within 6 but is
        // not granted, while 85 (bits 6, 4, 2, 0) passes.
        if (bool(set >> request & 1) != ((request & ~widest.first()) == 0))
            return false;
    }
    return true;
}

QString rightsOf(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("none");
    // The mode is padded to four octal digits, so 0644 stays "0644" and texts compare digit for
    // digit.
    QString text = QStringLiteral("%1:%2 %3").arg(status.st_uid).arg(status.st_gid).arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    const auto acl = [&path](acl_type_t type) {
        acl_t entries = acl_get_file(QFile::encodeName(path).constData(), type);
        // Where no ACL can be read the brackets stay empty, and the rest of the text is still
        // given.
        if (!entries)
            return QString();
        char* written = acl_to_any_text(entries, nullptr, ',', TEXT_NUMERIC_IDS);
        const QString result = QString::fromUtf8(written);
        acl_free(written);
        acl_free(entries);
        return result;
    };
    text += QStringLiteral(" [%1]").arg(acl(ACL_TYPE_ACCESS));
    if (S_ISDIR(status.st_mode))
        text += QStringLiteral(" default [%1]").arg(acl(ACL_TYPE_DEFAULT));
    return text;
}

bool setAcl(const QString& path, const QByteArray& text, acl_type_t type)
{
    acl_t entries = acl_from_text(text.constData());
    const bool set = entries && acl_set_file(QFile::encodeName(path).constData(), type, entries) == 0;
    // Freeing the ACL may change errno, so the error is kept across it for the caller. Text that
    // does not parse leaves entries null, and the file is not touched.
    const int error = errno;
    if (entries)
        acl_free(entries);
    errno = error;
    return set;
}

int modeOf(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

QString changedText()
{
    return AtomicFile::tr("文件在保存时被其他程序修改了");
}

QString oldKeptText(const QString& kept)
{
    return AtomicFile::tr("文件在保存时被其他程序修改了。原来的文件保留为 %1。").arg(kept);
}

QString othersKeptText(const QString& kept)
{
    return AtomicFile::tr("文件在保存时被其他程序修改了。其他程序的文件保留为 %1。").arg(kept);
}

QString errorText(const QString& fileName, int error)
{
    // Both values go into one arg() call, so a "%2" within the file name is not taken for a
    // placeholder.
    return AtomicFile::tr("写入 %1 时出错：%2").arg(fileName, qt_error_string(error));
}

QString fewerRightsText()
{
    return AtomicFile::tr("无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。");
}

QString writtenAnewText(const QString& fileName)
{
    return AtomicFile::tr("保存时 %1 已经不在了，所以重新写入了它：现在只有你可以读写它。如果其他人也需要它，请重新给他们权限。")
        .arg(fileName);
}

QString linkRefusalText(const QString& linkPath, const QString& owner, const QString& target)
{
    return PathWalk::tr("%1 是用户 %2 的链接，指向 %3。它既不属于你，也不属于它所在文件夹的所有者：没有跟随它，也没有写入任何文件。")
        .arg(linkPath, owner, target);
}

QStringList entriesOnceReleased(const QString& folder)
{
    // Far beyond what a FUSE file system takes to learn of a close on a busy machine.
    constexpr int kReleaseWaitMs = 60000;
    // A new QDir for each call reads the folder afresh instead of returning a cached listing.
    const auto entries = [&folder] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    QElapsedTimer clock;
    clock.start();
    QStringList names = entries();
    // When the wait runs out, the names are returned with the hidden ones still among them, so a
    // comparison shows what was left.
    while (!names.filter(QRegularExpression(QStringLiteral("^\\.fuse_hidden"))).isEmpty() && clock.elapsed() < kReleaseWaitMs) {
        QThread::msleep(10);
        names = entries();
    }
    return names;
}

QStringList savedOver(const QString& path, const QByteArray& bytes)
{
    // The fingerprint is taken before the file is opened, and the same identity goes to open() and
    // commit(). A failed step skips those after it, and the error text is read afterwards.
    const FileFingerprint own = FileFingerprint::of(path);
    AtomicFile file(path);
    const bool saved = file.open(own.identity(), own.rights()) && file.write(bytes) && file.commit(own.identity());
    return QStringList{saved ? QStringLiteral("saved") : QStringLiteral("failed"), file.errorString(), file.notice()};
}

namespace {

// Reads errno, so it must directly follow the call that failed.
QString failed(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), qt_error_string(errno));
}

} // namespace

QString leaveProc()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return failed("unshare");
    // Mounts may be shared between namespaces; made private first, the unmount below does not
    // spread to the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("mount");
    // A detaching unmount succeeds even while something still uses /proc.
    if (::umount2("/proc", MNT_DETACH) != 0)
        return failed("umount2");
    // An unmount takes away the topmost mount, so one beneath it could still show.
    return QFile::exists(QStringLiteral("/proc/self")) ? QStringLiteral("/proc is still there") : QString();
}

QString refuseCall(long number, int error)
{
    // The call number is loaded and compared: a match runs the next rule, anything else skips one
    // and is allowed. For ENOSYS (38) the value returned is 0x00050000 | 0x26.
    struct sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (quint32(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {sizeof rules / sizeof rules[0], rules};
    // The kernel demands this of a process without privileges before it accepts a filter.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failed("prctl");
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
        return failed("seccomp");
    return QString();
}

bool bytesFromEndedProcess(const std::function<QByteArray()>& work, QByteArray* bytes)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray made = work();
        qint64 sent = 0;
        // A pipe may take fewer bytes than offered, so writing goes on from where the last write
        // ended.
        while (sent < made.size()) {
            const ssize_t count = ::write(channel[1], made.constData() + sent, size_t(made.size() - sent));
            if (count <= 0)
                _exit(1);
            sent += count;
        }
        // _exit() leaves out the exit handlers and static destructors copied from the test
        // process.
        _exit(0);
    }
    ::close(channel[1]);
    bytes->clear();
    char piece[4096];
    ssize_t count = 0;
    // Reading comes before waiting: a child with more bytes than the pipe holds would block, and
    // both would wait forever. The end is seen because the parent has closed its own writing end.
    while ((count = ::read(channel[0], piece, sizeof piece)) > 0)
        bytes->append(piece, int(count));
    ::close(channel[0]);
    int status = 0;
    // After a failed fork the loop above ends at once and the test of child gives false. On false
    // the bytes may be incomplete.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace QuorinTest
