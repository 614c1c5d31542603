#pragma once

#include "net/AdbProcess.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Net {

// Lists the devices attached over USB with the adb tool of the application folder, without
// waiting: the outcome comes as error(Listed, count), error(Failed, 0) when adb fails,
// error(NotStarted, 0) when it cannot start (startError() says why), or error(TimedOut, 0) when it
// gives no answer within the time limit (its process ended).
class UsbHelper : public QObject
{
    Q_OBJECT
public:
    enum Result { Listed = 0, Failed = 1, TimedOut = 2, NotStarted = 3 };

    explicit UsbHelper(QObject* parent = nullptr);

    // SandBoxPath followed by "/adb".
    static QString adbPath() { return AdbProcess::path(); }
    // The device identifiers in the output of "adb devices" (GB18030 text): the part before
    // "device" of each line that holds "device" but not "devices".
    static QStringList parseDevices(const QByteArray& output);

    // Starts a listing that may take up to limitMs, unless one is running.
    void checkUsbState(int limitMs);
    bool isListing() const { return m_pProcess->isRunning(); }
    const QStringList& devices() const { return m_devices; }
    QString startError() const { return m_pProcess->startError(); }

signals:
    void error(int p_Error, int p_UsbDevicesNum);

private slots:
    void onListingFinished(Net::AdbProcess::Outcome outcome, const QByteArray& output);

private:
    AdbProcess* m_pProcess;
    QStringList m_devices;
};

} // namespace Net
