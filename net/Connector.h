#pragma once

#include <QMap>
#include <QObject>
#include <QString>

namespace Net {

// Connector kinds.
enum CONNECT_TYPE { CONNECT_NONE = 0, CONNECT_WIFI = 1, CONNECT_USB = 2, CONNECT_SERIAL = 3 };

// Connection attributes (hotspot name and password).
using Attribute_t = QMap<QString, QString>;

// One robot link of one kind.
class Connector : public QObject
{
    Q_OBJECT
public:
    explicit Connector(CONNECT_TYPE type, Attribute_t attributes, QObject* parent = nullptr);

    CONNECT_TYPE type() const { return m_type; }
    virtual bool isConnected() const;
    virtual void linkToRobot();

    // True while the link to the robot is up; read directly by the top bar and the run flow.
    bool m_bConnected = false;
    // Whether the robot is in its programming state; scripts run online only then. The Wi-Fi
    // link sets it from the robot's heartbeat replies, the other links leave it set.
    bool m_bProgramState = true;

protected:
    CONNECT_TYPE m_type;
    Attribute_t m_attributes;
};

} // namespace Net
