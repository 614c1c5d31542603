#include "FrameCapture.h"

#include "net/Connector.h"
#include "net/ConnectorInstance.h"

#include <QtEndian>

namespace QuorinTest {

namespace {

// A link that is up and keeps what it is given to send.
class CaptureConnector : public Net::Connector
{
public:
    explicit CaptureConnector(FrameCapture* capture)
        : Net::Connector(Net::CONNECT_WIFI, Net::Attribute_t())
        , m_pCapture(capture)
    {
    }

    bool isConnected() const override { return true; }
    void sendPacket(QByteArray* frame, Net::Channel) override { m_pCapture->record(*frame); }

private:
    FrameCapture* m_pCapture;
};

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

FrameCapture::FrameCapture()
{
    Net::ConnectorInstance::getInstance()->setConnector(new CaptureConnector(this));
}

FrameCapture::~FrameCapture()
{
    Net::ConnectorInstance::getInstance()->setConnector(nullptr);
}

void FrameCapture::record(const QByteArray& frame)
{
    m_sent.append(frame);
    emit frameSent(frame);
}

void FrameCapture::inject(QByteArray frame)
{
    Net::ConnectorInstance::getInstance()->onPacketHandle(&frame);
}

QByteArray FrameCapture::frame(quint16 word, const QByteArray& payload)
{
    QByteArray bytes;
    bytes.append('\xAA').append('\x55');
    const int total = 11 + payload.size() + 1;
    bytes.append(static_cast<char>((total - 4) >> 8)).append(static_cast<char>((total - 4) & 0xFF));
    bytes.append('\x01');
    bytes.append(static_cast<char>(word >> 8)).append(static_cast<char>(word & 0xFF));
    bytes.append(4, '\0');
    bytes.append(payload);
    quint8 sum = 0;
    for (char byte : qAsConst(bytes))
        sum = static_cast<quint8>(sum + static_cast<quint8>(byte));
    bytes.append(static_cast<char>(sum));
    return bytes;
}

QByteArray FrameCapture::deviceCommand(quint32 session)
{
    return frame(0xA100, bigEndian32(session));
}

QByteArray FrameCapture::deviceReply(quint16 word, quint32 session, qint32 value)
{
    return frame(word, bigEndian32(session) + bigEndian32(static_cast<quint32>(value)));
}

quint32 FrameCapture::sessionOf(const QByteArray& frame)
{
    return qFromBigEndian<quint32>(frame.constData() + 11);
}

} // namespace QuorinTest
