/*
 * Talks to the adb script only through files in one folder. The constructor installs the script
 * there, setters write the files, and calls() and hungProcesses() read the script's records afresh
 * each time they are asked. The object itself holds just the folder and the result of the
 * installation. The destructor first frees the held calls, then kills the hanging ones.
 */
#include "AdbStandIn.h"

#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <signal.h>
#include <sys/types.h>

AdbStandIn::AdbStandIn(const QString& folder)
    : m_folder(folder)
{
    const QString script = QDir(folder).filePath(QStringLiteral("adb"));
    // QFile::copy does not overwrite, so a script left in the folder would make the installation
    // fail.
    QFile::remove(script);
    m_installed = QFile::copy(QuorinTest::sourceDir() + QStringLiteral("/tools/robot-sim/adb"), script)
                  && QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                  && put(QStringLiteral("adb-calls.log"), QByteArray());
}

AdbStandIn::~AdbStandIn()
{
    release(QStringLiteral("devices"));
    release(QStringLiteral("forward"));
    for (const qint64 pid : hungProcesses()) {
        // Only while the id still names the stand-in's sleep.
        if (running(pid) && QuorinTest::fileContents(QStringLiteral("/proc/%1/cmdline").arg(pid)).startsWith("sleep"))
            ::kill(pid_t(pid), SIGKILL);
    }
}

bool AdbStandIn::put(const QString& name, const QByteArray& contents) const
{
    return QuorinTest::writeFile(QDir(m_folder).filePath(name), contents);
}

void AdbStandIn::setDevicesOutput(const QByteArray& output)
{
    put(QStringLiteral("adb-devices.txt"), output);
}

void AdbStandIn::setDevicesStatus(int status)
{
    put(QStringLiteral("adb-devices.status"), QByteArray::number(status));
}

void AdbStandIn::setDevicesDelay(double seconds)
{
    put(QStringLiteral("adb-devices.delay"), QByteArray::number(seconds));
}

void AdbStandIn::setForwardStatus(int status)
{
    put(QStringLiteral("adb-forward.status"), QByteArray::number(status));
}

QStringList AdbStandIn::calls() const
{
    const QString log = QString::fromUtf8(QuorinTest::fileContents(QDir(m_folder).filePath(QStringLiteral("adb-calls.log"))));
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void AdbStandIn::setHanging(const QString& command)
{
    // The name carries the whole message, the contents being empty: "devices" gives
    // adb-devices.hang.
    put(QStringLiteral("adb-%1.hang").arg(command), QByteArray());
}

void AdbStandIn::hold(const QString& command)
{
    put(QStringLiteral("adb-%1.held").arg(command), QByteArray());
}

void AdbStandIn::release(const QString& command)
{
    QFile::remove(QDir(m_folder).filePath(QStringLiteral("adb-%1.held").arg(command)));
}

QList<qint64> AdbStandIn::hungProcesses() const
{
    QList<qint64> pids;
    const QByteArray log = QuorinTest::fileContents(QDir(m_folder).filePath(QStringLiteral("adb-hung.pids")));
    for (const QByteArray& line : log.split('\n')) {
        // The text after the last newline is an empty piece; it would otherwise be read as process
        // id 0.
        if (!line.trimmed().isEmpty())
            pids << line.trimmed().toLongLong();
    }
    return pids;
}

bool AdbStandIn::waitUntilHanging(int calls) const
{
    QElapsedTimer clock;
    clock.start();
    // Counts the ids in the file whether or not their processes still run, so a later wait must
    // ask for the total: 2, not 1, for a second hanging call.
    while (hungProcesses().size() < calls) {
        if (clock.elapsed() > 60000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool AdbStandIn::running(qint64 pid)
{
    // Signal 0 is not delivered, it only asks whether the process exists. Ids of 0 and below would
    // address process groups, so they are turned away first.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    // A zombie still answers kill: it has ended all the same.
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = status.readAll();
    // The name in brackets may itself hold spaces or brackets, so the last bracket counts. In "412
    // (sleep) Z 1" it is at 10 and the state at 12: Z, so not running.
    const int end = stat.lastIndexOf(')');
    return end < 0 || stat.mid(end + 2, 1) != "Z";
}
