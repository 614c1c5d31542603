#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Net {

// Lists the devices attached over USB with the adb tool of the application folder, without
// waiting: the outcome comes as error(0, count), or error(1, 0) when adb fails or cannot start.
class UsbHelper : public QObject
{
    Q_OBJECT
public:
    explicit UsbHelper(QObject* parent = nullptr);
    ~UsbHelper() override;

    // SandBoxPath followed by "/adb".
    static QString adbPath();
    // The device identifiers in the output of "adb devices" (GB18030 text): the part before
    // "device" of each line that holds "device" but not "devices".
    static QStringList parseDevices(const QByteArray& output);

    // Starts a listing unless one is running.
    void checkUsbState();
    const QStringList& devices() const { return m_devices; }

signals:
    void error(int p_Error, int p_UsbDevicesNum);

private slots:
    void onUsbProcessfinished(int exitCode, QProcess::ExitStatus status);
    void onUsbProcessError(QProcess::ProcessError error);

private:
    QProcess* m_pProcess;
    QStringList m_devices;
};

} // namespace Net
