/*
 * Settles which serial port to use by one rule, shared by the presence check and the lookup of the
 * name: a configured port is checked for existence, and without one the descriptions of the listed
 * ports are searched. No result is kept, so each call lists the ports anew and its answer can
 * change as adapters come and go.
 */
#include "net/SerialportHelper.h"

#include "core/LogCategories.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace Net {

const QString SerialportHelper::RobotPortDescription = QStringLiteral("USB2.0-Serial");

SerialportHelper::SerialportHelper(QObject* parent)
    : QObject(parent)
{
}

QList<SerialPortCandidate> SerialportHelper::availablePorts()
{
    QList<SerialPortCandidate> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    // The values are matched to the fields of SerialPortCandidate by position; all are strings, so
    // a wrong order would still compile.
    for (const QSerialPortInfo& info : infos)
        ports.append({info.portName(), info.description(), info.manufacturer(), info.serialNumber(), info.systemLocation()});
    return ports;
}

int SerialportHelper::robotPortIndex(const QList<SerialPortCandidate>& ports)
{
    for (int i = 0; i < ports.size(); ++i) {
        const SerialPortCandidate& port = ports.at(i);
        qCDebug(lcLink) << "Name : " << port.portName;
        qCDebug(lcLink) << "Description : " << port.description;
        qCDebug(lcLink) << "Manufacturer: " << port.manufacturer;
        qCDebug(lcLink) << "Serial Number: " << port.serialNumber;
        qCDebug(lcLink) << "System Location: " << port.systemLocation;
        if (port.description.contains(RobotPortDescription))
            return i;
    }
    return -1;
}

bool SerialportHelper::portExists(const QString& name, const QList<SerialPortCandidate>& ports)
{
    for (const SerialPortCandidate& port : ports) {
        // Either form matches, for example ttyUSB0 or /dev/ttyUSB0.
        if (port.portName == name || port.systemLocation == name)
            return true;
    }
    // Pseudo-terminals and links to ports are never listed.
    return QFileInfo::exists(name);
}

QString SerialportHelper::robotPort() const
{
    const QList<SerialPortCandidate> ports = availablePorts();
    if (!m_configuredPort.isEmpty()) {
        const bool exists = portExists(m_configuredPort, ports);
        qCDebug(lcLink) << "serial port from the link settings:" << m_configuredPort << (exists ? "present" : "missing");
        // A missing configured port gives an empty name and does not fall back to the search, so
        // no other adapter is picked in its place.
        return exists ? m_configuredPort : QString();
    }
    const int index = robotPortIndex(ports);
    return index < 0 ? QString() : ports.at(index).portName;
}

bool SerialportHelper::checkSerialportIsExist() const
{
    return !robotPort().isEmpty();
}

} // namespace Net
