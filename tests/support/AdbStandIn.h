#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The adb stand-in (tools/robot-sim/adb) put into a folder, normally the test's sandbox, where the
// USB link runs it: the files beside it set what "devices" and "forward" answer, and it logs its
// calls.
class AdbStandIn
{
public:
    // Copies the script and starts an empty call log; installed() tells whether that worked.
    explicit AdbStandIn(const QString& folder);
    // Releases the held calls and ends the hanging processes still there, so that a failed test
    // leaves none behind.
    ~AdbStandIn();
    AdbStandIn(const AdbStandIn&) = delete;
    AdbStandIn& operator=(const AdbStandIn&) = delete;

    bool installed() const { return m_installed; }
    void setDevicesOutput(const QByteArray& output);
    void setDevicesStatus(int status);
    void setDevicesDelay(double seconds);
    void setForwardStatus(int status);
    // "devices" or "forward" never answers.
    void setHanging(const QString& command);
    // "devices" or "forward" waits until released before it answers.
    void hold(const QString& command);
    void release(const QString& command);
    // The process ids of the calls that hang, in the order they began.
    QList<qint64> hungProcesses() const;
    // Waits, holding up the event loop and with it the link's time limits, until that many calls
    // hang; false when they do not within seconds. A limit shorter than the start of a call would
    // end it before it is there.
    bool waitUntilHanging(int calls) const;
    // Whether a process of that id runs (a child ended but not yet reaped counts as ended).
    static bool running(qint64 pid);
    // The arguments of each call so far, one text a call.
    QStringList calls() const;

private:
    bool put(const QString& name, const QByteArray& contents) const;

    QString m_folder;
    bool m_installed = false;
};
