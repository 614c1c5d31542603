#include "net/ConnectorInstance.h"

#include "core/LogCategories.h"

namespace Net {

ConnectorInstance* ConnectorInstance::getInstance()
{
    static ConnectorInstance* s_instance = new ConnectorInstance();
    return s_instance;
}

Connector* ConnectorInstance::Create(CONNECT_TYPE type, Attribute_t attributes)
{
    delete m_pConnector;
    m_pConnector = new Connector(type, std::move(attributes), this);
    m_connectType = type;
    return m_pConnector;
}

void ConnectorInstance::unlink()
{
    const bool connected = m_pConnector && m_pConnector->isConnected();
    delete m_pConnector;
    m_pConnector = nullptr;
    m_lastConnectType = m_connectType;
    m_connectType = CONNECT_NONE;
    if (connected)
        emit connectErrorMessage(1, tr("连接已断开"));
}

void ConnectorInstance::enterBackground()
{
    qCDebug(lcLink) << "ConnectorInstance::enterBackground";
    emit connectErrorMessage(33, tr("请求失败"));
    m_wasConnected = m_pConnector && m_pConnector->isConnected();
    unlink();
}

void ConnectorInstance::enterForeground()
{
    qCDebug(lcLink) << "ConnectorInstance::enterForeground" << m_wasConnected;
    if (m_pConnector && m_pConnector->isConnected())
        return;
    if (!m_wasConnected)
        return;
    Create(static_cast<CONNECT_TYPE>(m_lastConnectType), Attribute_t())->linkToRobot();
}

} // namespace Net
