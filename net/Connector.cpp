#include "net/Connector.h"

namespace Net {

Connector::Connector(CONNECT_TYPE type, Attribute_t attributes, QObject* parent)
    : QObject(parent)
    , m_type(type)
    , m_attributes(std::move(attributes))
{
}

bool Connector::isConnected() const
{
    return m_bConnected;
}

void Connector::linkToRobot()
{
}

void Connector::sendPacket(QByteArray*, Channel)
{
}

} // namespace Net
