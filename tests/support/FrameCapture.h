#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QUdpSocket;

namespace QuorinTest {

// Stands in for the robot link: the frames sent through the connection facade are kept and
// announced, and replies reach the facade's handlers as the link's read handler hands them on.
// Only one may live at a time.
class FrameCapture : public QObject
{
    Q_OBJECT
public:
    FrameCapture();
    ~FrameCapture() override;

    QList<QByteArray> sent() const { return m_sent; }

    // Also sends every frame, as one datagram, to a robot at this UDP port of 127.0.0.1 (the
    // robot simulator's command port) and dispatches the datagrams it answers with.
    void forwardTo(quint16 udpPort);

    // Dispatches a received frame by its command word, as the facade does for the link.
    static void inject(QByteArray frame);
    // A robot frame: type 1, the command word, four zero bytes, the payload, the checksum.
    static QByteArray frame(quint16 word, const QByteArray& payload);
    // A device command (the compass query, whose payload is the session id) and a device reply
    // (session id and value, big-endian).
    static QByteArray deviceCommand(quint32 session);
    static QByteArray deviceReply(quint16 word, quint32 session, qint32 value);
    // The session id at bytes 11-14.
    static quint32 sessionOf(const QByteArray& frame);

    void record(const QByteArray& frame);

signals:
    void frameSent(QByteArray frame);

private:
    QList<QByteArray> m_sent;
    QUdpSocket* m_pRobotSocket = nullptr;
    quint16 m_robotPort = 0;
};

} // namespace QuorinTest
