/*
 * Lists attached USB devices through an adb child process without blocking. A check starts the
 * process; when it finishes, the outcome is passed on as one error() signal, and on success the
 * parsed device list is stored first, so a receiver can read it straight away.
 */
#include "net/UsbHelper.h"

#include "core/LogCategories.h"

#include <QTextCodec>

namespace Net {

UsbHelper::UsbHelper(QObject* parent)
    : QObject(parent)
    , m_pProcess(new AdbProcess(this))
{
    connect(m_pProcess, &AdbProcess::finished, this, &UsbHelper::onListingFinished);
}

QStringList UsbHelper::parseDevices(const QByteArray& output)
{
    // The heading "List of devices attached" is left out because it holds "devices". A line
    // "A1B2<tab>device" is simplified to "A1B2 device" and gives "A1B2".
    QTextCodec* codec = QTextCodec::codecForName("GB18030");
    const QString text = codec ? codec->toUnicode(output) : QString::fromLocal8Bit(output);
    QStringList devices;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.simplified();
        if (line.contains(QLatin1String("device")) && !line.contains(QLatin1String("devices")))
            devices << line.split(QStringLiteral("device")).first().simplified();
    }
    return devices;
}

void UsbHelper::checkUsbState(int limitMs)
{
    m_pProcess->start({QStringLiteral("devices")}, limitMs);
}

void UsbHelper::onListingFinished(AdbProcess::Outcome outcome, const QByteArray& output)
{
    switch (outcome) {
    case AdbProcess::Failed:
        emit error(Failed, 0);
        return;
    case AdbProcess::TimedOut:
        emit error(TimedOut, 0);
        return;
    case AdbProcess::NotStarted:
        emit error(NotStarted, 0);
        return;
    case AdbProcess::Succeeded:
        break;
    }
    // Replaced only on success: after a failed or timed-out listing the earlier list stays.
    m_devices = parseDevices(output);
    qCDebug(lcLink) << "USB devices:" << m_devices;
    emit error(Listed, m_devices.size());
}

} // namespace Net
