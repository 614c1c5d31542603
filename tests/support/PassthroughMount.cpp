/*
 * Runs the pass-through file system as a child process and keeps its mount in step with the
 * object. mount() turns the options into program arguments, starts the program and polls the
 * process's mount table until the folder is listed; unmount() takes the mount down first and then
 * waits for the program. m_mountPoint ties these together: it is set before the start, is what
 * isMounted() looks for, and being non-empty bars a second mount(). The calls block the thread
 * while they wait.
 */
#include "PassthroughMount.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QtGlobal>

#include <sys/prctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// Bounds far beyond what a mount or unmount takes on a busy machine.
constexpr int kMountWaitMs = 60000;
constexpr int kProcessWaitMs = 60000;
constexpr int kReleaseWaitMs = 60000;
// Where the file system tells how many files are open on it.
const char kOpenFilesName[] = "user.passthrough_fs.open_files";

QString fusermount()
{
    return QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
}

// The path as the mount table writes it: space, tab, newline and backslash as octal escapes.
QByteArray mountTablePath(const QString& path)
{
    QByteArray escaped;
    for (const char c : QFile::encodeName(path)) {
        // A space (32, octal 40) becomes \040, padded to three digits.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            escaped += '\\' + QByteArray::number(int(uchar(c)), 8).rightJustified(3, '0');
        else
            escaped += c;
    }
    return escaped;
}

// Waits for the tool to end; a run that takes too long is killed and counts as failed, like a
// non-zero exit code.
bool runFusermount(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(fusermount(), arguments);
    if (!process.waitForFinished(kProcessWaitMs)) {
        process.kill();
        process.waitForFinished(kProcessWaitMs);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Runs in the child before the program is executed; the death signal setting stays in force across
// that.
void PassthroughMount::BoundProcess::setupChildProcess()
{
    // libfuse unmounts on SIGTERM; the auto_unmount option covers a harder end.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

PassthroughMount::~PassthroughMount()
{
    // A destructor cannot return the failure, so it goes to the log.
    QString error;
    if (!unmount(&error))
        qWarning("PassthroughMount: %s", qPrintable(error));
}

QString PassthroughMount::unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting the FUSE file system needs root");
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("/dev/fuse is missing");
    if (fusermount().isEmpty())
        return QStringLiteral("fusermount3 is not installed (package fuse3)");
    return QString();
}

QString PassthroughMount::program()
{
    const QString program = qEnvironmentVariable("QUORIN_PASSTHROUGH_FS");
    return QFileInfo(program).isExecutable() ? program : QString();
}

bool PassthroughMount::mount(const QString& backing, const QString& mountPoint, Options options, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_mountPoint.isEmpty())
        return fail(QStringLiteral("already mounted at %1").arg(m_mountPoint));
    if (program().isEmpty())
        return fail(QStringLiteral("QUORIN_PASSTHROUGH_FS names no program"));
    // The mount table lists resolved paths, so a path through a symbolic link would not be found
    // there.
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    if (canonical.isEmpty())
        return fail(QStringLiteral("no folder at %1").arg(mountPoint));
    m_mountPoint = canonical;

    QStringList arguments;
    if (options & RefuseRenameFlags)
        arguments << QStringLiteral("--refuse-rename-flags");
    if (options & BackingInodes)
        arguments << QStringLiteral("--backing-inodes");
    if (options & EmptyLinks)
        arguments << QStringLiteral("--empty-links");
    // The mode options count only together with FixedModes; PrivateModes alone adds no argument.
    // NoChmod wins over ModeChangesIgnored: FixedModes with both gives --fixed-modes=755,644 and
    // --chmod=unsupported.
    if (options & FixedModes) {
        arguments << ((options & PrivateModes) ? QStringLiteral("--fixed-modes=700,600") : QStringLiteral("--fixed-modes=755,644"))
                  << ((options & NoChmod)              ? QStringLiteral("--chmod=unsupported")
                          : (options & ModeChangesIgnored) ? QStringLiteral("--chmod=ignored")
                                                           : QStringLiteral("--chmod=special-refused"));
    }
    if (options & CreatedReadsZeros)
        arguments << QStringLiteral("--created-reads-zeros");
    if (options & AclReadFails)
        arguments << QStringLiteral("--acl-read-fails");
    if (options & SlowRelease)
        arguments << QStringLiteral("--slow-release");
    arguments << backing << canonical;
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(program(), arguments);
    if (!m_process.waitForStarted(kProcessWaitMs))
        return fail(QStringLiteral("%1 does not start: %2").arg(program(), m_process.errorString()));
    QElapsedTimer clock;
    clock.start();
    while (!isMounted()) {
        // A program that has ended cannot mount any more, so its exit code is reported at once
        // instead of after the full wait. Clearing the mount point lets the object be used again.
        if (m_process.state() != QProcess::Running) {
            m_mountPoint.clear();
            return fail(QStringLiteral("%1 ended (exit code %2) without mounting %3")
                            .arg(program())
                            .arg(m_process.exitCode())
                            .arg(canonical));
        }
        if (clock.elapsed() > kMountWaitMs) {
            // The program still runs here and might mount late, so both are taken down before the
            // failure is reported.
            unmount();
            return fail(QStringLiteral("no mount at %1 within %2 s").arg(canonical).arg(kMountWaitMs / 1000));
        }
        QThread::msleep(10);
    }
    return true;
}

bool PassthroughMount::unmount(QString* error)
{
    if (m_mountPoint.isEmpty())
        return true;
    // A plain unmount, else a lazy one (the mount goes once nothing uses it), then the program
    // ends by itself; it is made to only where it does not.
    if (isMounted() && !runFusermount({QStringLiteral("-u"), m_mountPoint}))
        runFusermount({QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
    // Waiting comes after the unmount, since the program ends by itself once its mount is gone.
    // Terminate and then kill follow, each after a further wait.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(kProcessWaitMs)) {
        m_process.terminate();
        if (!m_process.waitForFinished(kProcessWaitMs)) {
            m_process.kill();
            m_process.waitForFinished(kProcessWaitMs);
        }
    }
    // The mount table decides, not the tool's exit code. On failure the mount point is kept, so
    // that a later call tries again.
    if (isMounted()) {
        if (error)
            *error = QStringLiteral("%1 stays mounted").arg(m_mountPoint);
        return false;
    }
    m_mountPoint.clear();
    return true;
}

bool PassthroughMount::waitUntilReleased(QString* error) const
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_mountPoint.isEmpty())
        return fail(QStringLiteral("nothing is mounted"));
    const QByteArray root = QFile::encodeName(m_mountPoint);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The file system serves one request at a time, in order: its answer comes after every
        // release asked before.
        char count[32];
        // The value comes without a closing zero byte, so the returned length marks its end.
        const ssize_t length = ::getxattr(root.constData(), kOpenFilesName, count, sizeof count);
        if (length < 0)
            return fail(QStringLiteral("%1 does not tell its open files: %2").arg(m_mountPoint, qt_error_string(errno)));
        const QByteArray open(count, int(length));
        if (open == "0")
            return true;
        if (clock.elapsed() > kReleaseWaitMs)
            return fail(QStringLiteral("%1 files stay open on %2").arg(QString::fromLatin1(open), m_mountPoint));
        QThread::msleep(10);
    }
}

// Reads the table anew at each call; an unreadable table counts as not mounted.
bool PassthroughMount::isMounted() const
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = mountTablePath(m_mountPoint);
    // Fields: id, parent id, device, root, mount point, ...; the mount point is the fifth.
    for (const QByteArray& line : table.readAll().split('\n')) {
        // Splitting at spaces holds because the table escapes spaces inside paths; the wanted path
        // is escaped the same way and must match whole.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields.at(4) == wanted)
            return true;
    }
    return false;
}
