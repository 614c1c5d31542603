/*
 * Records in lists what a link is asked to send, and has the facade create such recorders through
 * a factory function. That function captures the factory object, which must therefore stay alive
 * as long as the facade holds the function; its destructor takes it out again.
 */
#include "FakeConnector.h"

#include "net/ConnectorInstance.h"

int FakeConnector::s_alive = 0;

FakeConnector::FakeConnector(int kind, Net::Attribute_t attributes, Net::LinkSettings settings)
    : Net::Connector(std::move(attributes), std::move(settings))
    , kind(kind)
{
    ++s_alive;
}

FakeConnector::~FakeConnector()
{
    --s_alive;
}

void FakeConnector::sendFile(QString path, int type, QString name, bool progress)
{
    m_bCanceled = false;
    sentFiles.append({path, type, name, progress});
}

void FakeConnector::sendPacket(QByteArray* frame, Net::Channel channel)
{
    // Stores the bytes rather than the pointer, so the record stays valid whatever the caller does
    // with its frame.
    packets.append({*frame, int(channel)});
}

FakeConnectorFactory::FakeConnectorFactory()
{
    Net::ConnectorInstance::getInstance()->setConnectorFactory(
        [this](int type, const Net::Attribute_t& attributes, const Net::LinkSettings& settings) {
            auto* connector = new FakeConnector(type, attributes, settings);
            m_last = connector;
            m_lastAttributes = attributes;
            ++m_made;
            return connector;
        });
}

FakeConnectorFactory::~FakeConnectorFactory()
{
    Net::ConnectorInstance::getInstance()->setConnectorFactory(nullptr);
}
