#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace Net {

// What the system says about one serial port.
struct SerialPortCandidate
{
    QString portName;
    QString description;
    QString manufacturer;
    QString serialNumber;
    QString systemLocation;
};

// Finds the robot's serial port: the one a setting names, else the first port whose description
// names the robot's USB-serial adapter.
class SerialportHelper : public QObject
{
    Q_OBJECT
public:
    // Part of the description of the robot's USB-serial adapter (case-sensitive).
    static const QString RobotPortDescription;

    explicit SerialportHelper(QObject* parent = nullptr);

    // A port name or path that wins over the search; empty searches.
    void setConfiguredPort(const QString& name) { m_configuredPort = name; }

    // Whether the robot's port is there.
    bool checkSerialportIsExist() const;
    // The robot's port name or path; empty when there is none.
    QString robotPort() const;

    // The system's serial ports, in the order the system lists them.
    static QList<SerialPortCandidate> availablePorts();
    // Index of the first port whose description holds RobotPortDescription, -1 when none does.
    // Writes each port looked at to the debug log.
    static int robotPortIndex(const QList<SerialPortCandidate>& ports);
    // Whether a named port is listed by the system or exists as a path.
    static bool portExists(const QString& name, const QList<SerialPortCandidate>& ports);

private:
    QString m_configuredPort;
};

} // namespace Net
