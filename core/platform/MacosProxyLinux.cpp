/*
 * Creates folders and runs tools with the rights the process already has, asking for none beyond
 * them.
 */
#include "core/MacosProxy.h"

#include "core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {
constexpr int kToolTimeoutMs = 30000;
}

bool MacosProxy::mkDir(const QString& dir)
{
    const QString path = QFileInfo(dir).absoluteFilePath();
    if (!QDir().mkpath(path))
        WRITE_LOG(1, QStringLiteral("MacosProxy::mkDir: cannot create %1").arg(path));
    // The folder's state decides, not the result of mkpath(), which is only logged.
    const bool usable = isWritableFolder(path);
    if (!usable)
        WRITE_LOG(1, QStringLiteral("MacosProxy::mkDir: %1 is not a writable folder").arg(path));
    return usable;
}

bool MacosProxy::ElevatedPrivilegesCall(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, args);
    // Blocks the caller for up to 30 seconds here, and as long again below for the end.
    if (!process.waitForStarted(kToolTimeoutMs)) {
        WRITE_LOG(1, QStringLiteral("MacosProxy: %1 not started: %2").arg(tool, process.errorString()));
        return false;
    }
    if (!process.waitForFinished(kToolTimeoutMs)) {
        WRITE_LOG(1, QStringLiteral("MacosProxy: %1 did not finish: %2").arg(tool, process.errorString()));
        process.kill();
        // Reaps the killed child before process is destroyed, waiting one second at most.
        process.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash fails whatever the code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        WRITE_LOG(1, QStringLiteral("MacosProxy: %1 failed with exit code %2").arg(tool).arg(process.exitCode()));
        return false;
    }
    return true;
}
