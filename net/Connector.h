#pragma once

#include <QMap>
#include <QObject>
#include <QString>

namespace Net {

// Connector kinds.
enum CONNECT_TYPE { CONNECT_NONE = 0, CONNECT_WIFI = 1, CONNECT_USB = 2, CONNECT_SERIAL = 3 };

// Connection attributes; only the Wi-Fi connector reads them. An absent key reads as empty.
class Attribute_t : public QMap<QString, QString>
{
public:
    static const QString SSID;     // the hotspot name, "SSID"
    static const QString SSID_PWD; // the hotspot password, "SSID_PWD"
};

// One robot link of one kind.
class Connector : public QObject
{
    Q_OBJECT
public:
    explicit Connector(CONNECT_TYPE type, Attribute_t attributes, QObject* parent = nullptr);

    CONNECT_TYPE type() const { return m_type; }
    virtual bool isConnected() const;
    virtual void linkToRobot();

protected:
    CONNECT_TYPE m_type;
    Attribute_t m_attributes;
};

} // namespace Net
