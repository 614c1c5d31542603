#include "net/ConnectorInstance.h"

#include <QDebug>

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

void ConnectorInstance::setConnector(Connector* p_pConnector)
{
    if (p_pConnector == m_pConnector)
        return;
    delete m_pConnector;
    m_pConnector = p_pConnector;
    m_connectType = p_pConnector ? p_pConnector->type() : CONNECT_NONE;
    if (p_pConnector)
        p_pConnector->setParent(this);
}

void ConnectorInstance::sendPacket(QByteArray* frame, Channel channel)
{
    if (m_pConnector)
        m_pConnector->sendPacket(frame, channel);
}

void ConnectorInstance::removeHandle(unsigned int word)
{
    delete m_handles.take(word);
}

void ConnectorInstance::onPacketHandle(QByteArray* p_pPacket)
{
    const int size = p_pPacket->size();
    const auto byte = [p_pPacket](int index) { return static_cast<unsigned int>(static_cast<quint8>(p_pPacket->at(index))); };
    const unsigned int word = (size >= 6 ? byte(5) << 8 : 0) | (size > 6 ? byte(6) : 0);
    if (FunctorBase* handler = m_handles.value(word, nullptr))
        handler->call(p_pPacket);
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
    qDebug() << "ConnectorInstance::enterBackground";
    emit connectErrorMessage(33, tr("请求失败"));
    m_wasConnected = m_pConnector && m_pConnector->isConnected();
    unlink();
}

void ConnectorInstance::enterForeground()
{
    qDebug() << "ConnectorInstance::enterForeground" << m_wasConnected;
    if (m_pConnector && m_pConnector->isConnected())
        return;
    if (!m_wasConnected)
        return;
    Create(static_cast<CONNECT_TYPE>(m_lastConnectType), Attribute_t())->linkToRobot();
}

} // namespace Net
