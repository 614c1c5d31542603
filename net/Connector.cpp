#include "net/Connector.h"

namespace Net {

const QString Attribute_t::SSID = QStringLiteral("SSID");
const QString Attribute_t::SSID_PWD = QStringLiteral("SSID_PWD");

Connector::Connector(CONNECT_TYPE type, Attribute_t attributes, QObject* parent)
    : QObject(parent)
    , m_type(type)
    , m_attributes(std::move(attributes))
{
}

bool Connector::isConnected() const
{
    return false;
}

void Connector::linkToRobot()
{
}

} // namespace Net
