#pragma once

#include "net/Connector.h"

#include <QList>
#include <QPointer>

// A connector that records what the facade asks of it; tests emit its signals themselves.
class FakeConnector : public Net::Connector
{
    Q_OBJECT
public:
    struct SentFile
    {
        QString path;
        int type;
        QString name;
        bool progress;
    };

    FakeConnector(int kind, Net::Attribute_t attributes, Net::LinkSettings settings);
    ~FakeConnector() override;

    void linkToRobot() override { ++linkCount; }
    void sendFile(QString path, int type, QString name, bool progress) override;
    void getRealTimeData() override {}
    void sendPacket(QByteArray* frame, Net::Channel channel) override;
    void sendRealTimeRequestData() override {}
    void keepLive() override {}

    // Hands a received frame to the facade, as a link does with frames it has no handler for.
    void receive(QByteArray frame) { emit packetHandle(&frame); }

    int kind;
    int linkCount = 0;
    QList<SentFile> sentFiles;
    QList<QPair<QByteArray, int>> packets; // frame, channel

    static int s_alive;
};

// Makes the facade create fake connectors while it lives; the real factory comes back after.
class FakeConnectorFactory
{
public:
    FakeConnectorFactory();
    ~FakeConnectorFactory();
    FakeConnectorFactory(const FakeConnectorFactory&) = delete;
    FakeConnectorFactory& operator=(const FakeConnectorFactory&) = delete;

    // The connector made last, while it lives.
    FakeConnector* last() const { return m_last; }
    int made() const { return m_made; }
    Net::Attribute_t lastAttributes() const { return m_lastAttributes; }

private:
    QPointer<FakeConnector> m_last;
    int m_made = 0;
    Net::Attribute_t m_lastAttributes;
};
