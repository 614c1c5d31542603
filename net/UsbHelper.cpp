#include "net/UsbHelper.h"

#include "core/LogCategories.h"
#include "core/SandBox.h"

#include <QTextCodec>

namespace Net {

UsbHelper::UsbHelper(QObject* parent)
    : QObject(parent)
    , m_pProcess(new QProcess(this))
{
    m_pProcess->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_pProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &UsbHelper::onUsbProcessfinished);
    connect(m_pProcess, &QProcess::errorOccurred, this, &UsbHelper::onUsbProcessError);
}

UsbHelper::~UsbHelper()
{
    m_pProcess->disconnect(this);
    delete m_pProcess;
}

QString UsbHelper::adbPath()
{
    return SandBoxPath + QStringLiteral("/adb");
}

QStringList UsbHelper::parseDevices(const QByteArray& output)
{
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

void UsbHelper::checkUsbState()
{
    if (m_pProcess->state() != QProcess::NotRunning) {
        qCDebug(lcLink) << "adb devices still running";
        return;
    }
    qCDebug(lcLink) << "adb devices:" << adbPath();
    m_pProcess->start(adbPath(), {QStringLiteral("devices")}, QIODevice::ReadWrite);
}

void UsbHelper::onUsbProcessfinished(int exitCode, QProcess::ExitStatus status)
{
    if (status != QProcess::NormalExit || exitCode != 0) {
        qCDebug(lcLink) << "adb devices failed:" << exitCode << status << m_pProcess->readAll();
        m_pProcess->close();
        emit error(1, 0);
        return;
    }
    m_devices = parseDevices(m_pProcess->readAll());
    qCDebug(lcLink) << "USB devices:" << m_devices;
    m_pProcess->close();
    emit error(0, m_devices.size());
}

void UsbHelper::onUsbProcessError(QProcess::ProcessError error)
{
    // A process that ran reports through finished; one that never started only here.
    if (error != QProcess::FailedToStart)
        return;
    qCDebug(lcLink) << "adb cannot start:" << adbPath() << m_pProcess->errorString();
    emit this->error(1, 0);
}

} // namespace Net
