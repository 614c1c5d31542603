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
    void unlink();
    Connector* connector() const { return m_pConnector; }
    // The active connector, or null before the first Create and after unlink.
    Connector* getConnector() const { return m_pConnector; }
    // The kind given to the last Create; 0 after unlink.
    int type() const { return m_connectType; }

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
