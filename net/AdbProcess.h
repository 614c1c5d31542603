#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>

class QTimer;

namespace Net {

// One run at a time of the adb tool of the application folder, with a time limit, never waited
// for: the outcome comes once per run through finished, from the event loop, so that a listener
// may delete the object. A run whose program cannot start at all (none there, or not one that may
// run) ends as NotStarted, startError() saying why. A run that outlasts its limit, is abandoned,
// or is under way when the object goes or the application quits has its process ended.
class AdbProcess : public QObject
{
    Q_OBJECT
public:
    enum Outcome { Succeeded, Failed, TimedOut, NotStarted };
    Q_ENUM(Outcome)

    explicit AdbProcess(QObject* parent = nullptr);
    ~AdbProcess() override;

    // SandBoxPath followed by "/adb".
    static QString path();

    // Starts adb with the arguments; false, and nothing started, while a run is under way.
    bool start(const QStringList& arguments, int limitMs);
    // A run is under way: started, and neither reported nor abandoned.
    bool isRunning() const { return m_bRunning; }
    // Ends the run under way without a report.
    void abandon();
    // Why the last run that ended as NotStarted did not start, in the system's words.
    QString startError() const { return m_startError; }

signals:
    // The output holds standard output and standard error; empty unless the run succeeded.
    void finished(Net::AdbProcess::Outcome outcome, const QByteArray& output);

private slots:
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess::ProcessError error);
    void onLimitReached();

private:
    QProcess* makeProcess();
    // Ends the process without waiting for it, a fresh process object taking its place: a
    // process that does not die at once (a device driver holding it) must not hold the caller.
    void endProcess();
    // Kills the process and lets the object go once the process has died.
    static void retire(QProcess* process);
    void report(Outcome outcome, const QByteArray& output);

    QProcess* m_pProcess = nullptr;
    QTimer* m_pLimit;
    QStringList m_arguments;
    QString m_startError;
    bool m_bRunning = false;
    // Counts runs; a report of a run that was abandoned since is dropped.
    int m_nRun = 0;
};

} // namespace Net
