#include "AdbStandIn.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

AdbStandIn::AdbStandIn(const QString& folder)
    : m_folder(folder)
{
    const QString script = QDir(folder).filePath(QStringLiteral("adb"));
    QFile::remove(script);
    m_installed = QFile::copy(QuorinTest::sourceDir() + QStringLiteral("/tools/robot-sim/adb"), script)
                  && QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                  && put(QStringLiteral("adb-calls.log"), QByteArray());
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
