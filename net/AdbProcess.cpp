/*
 * Runs adb through a QProcess and turns its end, its failure to start or the time limit into one
 * queued report. start() opens a run and numbers it; the process's signals and the timer lead to
 * report(), which delivers the outcome later from the event loop. m_bRunning stays true until that
 * delivery, so start() refuses a new run in between. abandon() closes the run and changes its
 * number, so a report already queued is dropped.
 */
#include "net/AdbProcess.h"

#include "core/LogCategories.h"
#include "core/SandBox.h"

#include <QCoreApplication>
#include <QTimer>

namespace Net {

AdbProcess::AdbProcess(QObject* parent)
    : QObject(parent)
    , m_pLimit(new QTimer(this))
{
    m_pProcess = makeProcess();
    m_pLimit->setSingleShot(true);
    connect(m_pLimit, &QTimer::timeout, this, &AdbProcess::onLimitReached);
    // The application object is never deleted while its event loop runs: adb left running
    // would outlive the program.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AdbProcess::abandon);
}

AdbProcess::~AdbProcess()
{
    // Deleting a QProcess that still runs would kill it and wait for it here, so it is detached
    // first; an idle one goes as a child of this object.
    if (m_pProcess->state() != QProcess::NotRunning)
        retire(m_pProcess);
}

QString AdbProcess::path()
{
    return SandBoxPath + QStringLiteral("/adb");
}

QProcess* AdbProcess::makeProcess()
{
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &AdbProcess::onProcessFinished);
    connect(process, &QProcess::errorOccurred, this, &AdbProcess::onProcessError);
    return process;
}

bool AdbProcess::start(const QStringList& arguments, int limitMs)
{
    if (m_bRunning) {
        qCDebug(lcLink) << "adb" << m_arguments << "still running";
        return false;
    }
    m_bRunning = true;
    ++m_nRun;
    m_arguments = arguments;
    qCDebug(lcLink) << "adb" << arguments << "for at most" << limitMs << "ms";
    // The run's state and the timer are set up before the process starts, because a failure to
    // start may be signalled from inside that call: onProcessError needs m_bRunning, and report()
    // must find the timer already running to stop it.
    m_pLimit->start(limitMs);
    m_pProcess->start(path(), arguments, QIODevice::ReadWrite);
    return true;
}

void AdbProcess::abandon()
{
    if (!m_bRunning)
        return;
    qCDebug(lcLink) << "adb" << m_arguments << "abandoned";
    m_bRunning = false;
    ++m_nRun;
    m_pLimit->stop();
    endProcess();
}

void AdbProcess::endProcess()
{
    if (m_pProcess->state() == QProcess::NotRunning)
        return;
    retire(m_pProcess);
    m_pProcess = makeProcess();
}

// The old connections go first, so that a late finished signal cannot reach onProcessFinished,
// which would read from the replacement in m_pProcess. Without a parent the object survives its
// AdbProcess, and deleteLater is used because the object is still emitting its own signal.
void AdbProcess::retire(QProcess* process)
{
    // The process object goes once its process has died.
    process->disconnect();
    process->setParent(nullptr);
    connect(process, &QProcess::stateChanged, process, [process](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            process->deleteLater();
    });
    process->kill();
}

void AdbProcess::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_bRunning)
        return;
    // Read before close(), which discards what is still buffered.
    const QByteArray output = m_pProcess->readAll();
    m_pProcess->close();
    if (status != QProcess::NormalExit || exitCode != 0) {
        qCDebug(lcLink) << "adb" << m_arguments << "failed:" << exitCode << status << output;
        report(Failed, QByteArray());
        return;
    }
    report(Succeeded, output);
}

void AdbProcess::onProcessError(QProcess::ProcessError error)
{
    // A process that ran reports through finished; one that never started only here.
    if (error != QProcess::FailedToStart || !m_bRunning)
        return;
    m_startError = m_pProcess->errorString();
    qCDebug(lcLink) << "adb cannot start:" << path() << m_startError;
    report(NotStarted, QByteArray());
}

void AdbProcess::onLimitReached()
{
    if (!m_bRunning)
        return;
    qCDebug(lcLink) << "adb" << m_arguments << "gave no answer in time";
    // Ended before reporting, so that the killed process cannot add a second outcome as Failed.
    endProcess();
    report(TimedOut, QByteArray());
}

void AdbProcess::report(Outcome outcome, const QByteArray& output)
{
    m_pLimit->stop();
    const int run = m_nRun;
    QMetaObject::invokeMethod(
        this,
        [this, run, outcome, output] {
            if (run != m_nRun || !m_bRunning)
                return;
            // Cleared before the signal, so that a listener may call start() from its slot.
            // Nothing touches the object after the emit, since the listener may have deleted it.
            m_bRunning = false;
            emit finished(outcome, output);
        },
        Qt::QueuedConnection);
}

} // namespace Net
