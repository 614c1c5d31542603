#pragma once

#include "net/Connector.h"
#include "net/Functor.h"

#include <QByteArray>
#include <QMap>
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
    // Takes over a connector made elsewhere (a stand-in link), replacing the current one.
    void setConnector(Connector* p_pConnector);

    // Hands a finished frame to the connector; dropped without one. The caller keeps the frame.
    void sendPacket(QByteArray* frame, Channel channel);

    // Reply handlers by command word (byte 5 << 8 | byte 6 of a frame); the map owns them and a
    // handler already there for the word is deleted first.
    template<typename T>
    void addHandle(unsigned int word, T* object, void (T::*method)(QByteArray*))
    {
        delete m_handles.value(word, nullptr);
        m_handles.insert(word, new Functor<T>(object, method));
    }
    void removeHandle(unsigned int word);

    void enterBackground();
    void enterForeground();

    // Kind of the connector that the last Create built; 0 before any and after unlink.
    int m_connectType = CONNECT_NONE;
    // Kind that unlink dropped; used by enterForeground.
    int m_lastConnectType = CONNECT_NONE;

signals:
    void connectErrorMessage(int p_ErrorId, QString p_Message);

public slots:
    // Gives a received frame to the handler of its command word; dropped when there is none.
    void onPacketHandle(QByteArray* p_pPacket);

private:
    ConnectorInstance() = default;

    QMap<unsigned int, FunctorBase*> m_handles;

    Connector* m_pConnector = nullptr;
    bool m_wasConnected = false;
};

} // namespace Net
