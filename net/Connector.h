#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

namespace Net {

// Connector kinds.
enum CONNECT_TYPE { CONNECT_NONE = 0, CONNECT_WIFI = 1, CONNECT_USB = 2, CONNECT_SERIAL = 3 };

// The way a frame is sent: command datagram, file socket, command socket.
enum Channel : int { CHANNEL_COMMAND_DATAGRAM = 1, CHANNEL_FILE_SOCKET = 2, CHANNEL_COMMAND_SOCKET = 3 };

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
    // Sends a finished frame; the caller keeps it. A link that cannot send frames drops it.
    virtual void sendPacket(QByteArray* frame, Channel channel);

    // True while the link to the robot is up; read directly by the top bar and the run flow.
    bool m_bConnected = false;

protected:
    CONNECT_TYPE m_type;
    Attribute_t m_attributes;
};

} // namespace Net
