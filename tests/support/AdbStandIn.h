#pragma once

#include <QByteArray>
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

    bool installed() const { return m_installed; }
    void setDevicesOutput(const QByteArray& output);
    void setDevicesStatus(int status);
    void setDevicesDelay(double seconds);
    void setForwardStatus(int status);
    // The arguments of each call so far, one text a call.
    QStringList calls() const;

private:
    bool put(const QString& name, const QByteArray& contents) const;

    QString m_folder;
    bool m_installed = false;
};
