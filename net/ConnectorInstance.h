#pragma once

#include "net/Connector.h"

#include <QObject>

namespace Net {

// The facade over the one active robot link; created on first use, never deleted.
class ConnectorInstance : public QObject
{
    Q_OBJECT
public:
    static ConnectorInstance* getInstance();

    Connector* Create(CONNECT_TYPE type, Attribute_t attributes);
    // Starts the connection attempt of the current connector; nothing without one.
    void linkToRobot();
    void unlink();
    Connector* connector() const { return m_pConnector; }

    void enterBackground();
    void enterForeground();

    // Kind of the connector that the last Create built; 0 before any and after unlink.
    int m_connectType = CONNECT_NONE;
    // Kind that unlink dropped; used by enterForeground.
    int m_lastConnectType = CONNECT_NONE;

signals:
    void connectErrorMessage(int p_ErrorId, QString p_Message);

private:
    ConnectorInstance() = default;

    Connector* m_pConnector = nullptr;
    bool m_wasConnected = false;
};

} // namespace Net
