/*
 * Puts a substitute link behind the connection facade and keeps what is sent through it. The
 * factory given to the facade makes connectors that pass their frames to record(), which stores,
 * optionally forwards and then announces them. Replies go the other way, through inject() into the
 * facade's handlers.
 */
#include "FrameCapture.h"

#include "net/Connector.h"
#include "net/ConnectorInstance.h"
#include "net/FrameField.h"
#include "net/Protocol.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

namespace QuorinTest {

namespace {

// A link that is up and keeps what it is given to send.
class CaptureConnector : public Net::Connector
{
public:
    CaptureConnector(FrameCapture* capture, const Net::Attribute_t& attributes, const Net::LinkSettings& settings)
        : Net::Connector(attributes, settings)
        , m_pCapture(capture)
    {
        m_bConnected = true;
    }

    void linkToRobot() override {}
    void sendFile(QString, int, QString, bool) override {}
    void getRealTimeData() override {}
    void sendPacket(QByteArray* frame, Net::Channel) override { m_pCapture->record(*frame); }
    void sendRealTimeRequestData() override {}
    void keepLive() override {}

private:
    FrameCapture* m_pCapture;
};

// The bytes of a frame made by a builder.
QByteArray take(Net::CByteBuffer* frame)
{
    // Takes over the builder's buffer: the bytes are copied out before it is deleted, so the
    // caller must not use the pointer again.
    const QByteArray bytes = frame->bytes;
    delete frame;
    return bytes;
}

} // namespace

FrameCapture::FrameCapture()
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    // The factory captures this object's address, so the destructor has to take it out of the
    // facade again.
    facade->setConnectorFactory([this](int, const Net::Attribute_t& attributes, const Net::LinkSettings& settings) {
        return new CaptureConnector(this, attributes, settings);
    });
    facade->Create(Net::CONNECT_WIFI, Net::Attribute_t());
}

FrameCapture::~FrameCapture()
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    facade->unlink();
    facade->setConnectorFactory(nullptr);
}

void FrameCapture::forwardTo(quint16 udpPort)
{
    // A second call replaces the first robot: deleting the old socket also drops its readyRead
    // connection.
    delete m_pRobotSocket;
    m_pRobotSocket = new QUdpSocket(this);
    m_robotPort = udpPort;
    // Port 0 lets the system choose the local port, to which the robot's answers return.
    if (!m_pRobotSocket->bind(QHostAddress(QHostAddress::LocalHost), 0))
        qWarning() << "FrameCapture: no UDP socket on 127.0.0.1:" << m_pRobotSocket->errorString();
    connect(m_pRobotSocket, &QUdpSocket::readyRead, this, [this] {
        // Drains the socket, because readyRead is not emitted again for datagrams left waiting.
        while (m_pRobotSocket->hasPendingDatagrams())
            inject(m_pRobotSocket->receiveDatagram().data());
    });
}

void FrameCapture::record(const QByteArray& frame)
{
    // Stored before it is announced, so a slot on frameSent already finds the frame in sent().
    m_sent.append(frame);
    if (m_pRobotSocket)
        m_pRobotSocket->writeDatagram(frame, QHostAddress(QHostAddress::LocalHost), m_robotPort);
    emit frameSent(frame);
}

void FrameCapture::inject(QByteArray frame)
{
    Net::ConnectorInstance::getInstance()->onPacketHandle(&frame);
}

QByteArray FrameCapture::frame(quint16 word, const QByteArray& payload)
{
    // The command word goes in high byte first: 0x1234 becomes 0x12, then 0x34.
    return take(Net::buildFrame(1, static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word & 0xFF),
                                {Net::bytesOf(payload)}));
}

QByteArray FrameCapture::deviceCommand(quint32 session)
{
    return take(Net::Protocol::CompassValue(static_cast<int>(session)));
}

QByteArray FrameCapture::deviceReply(quint16 word, quint32 session, qint32 value)
{
    return take(Net::buildFrame(1, static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word & 0xFF),
                                {Net::i32(static_cast<int>(session)), Net::i32(value)}));
}

quint32 FrameCapture::sessionOf(const QByteArray& frame)
{
    // Needs a frame of at least 15 bytes; the length is not checked here.
    return qFromBigEndian<quint32>(frame.constData() + 11);
}

} // namespace QuorinTest
