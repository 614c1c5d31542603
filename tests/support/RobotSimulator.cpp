/*
 * Plays the robot's side of the link over Wi-Fi, USB or serial for tests. Bytes from connections
 * are gathered per Stream and cut into frames by readStream(), while a datagram counts as one
 * frame; both end in handleFrame(), which records the frame and picks an answer. Answers to
 * connections pass through writeStream(), which may add garbage, join or split frames as the
 * options ask, and pump(), which writes the pieces. A file comes as a request, packages and an end
 * frame, kept between them in m_pTransfer. Delayed work looks its stream up in m_streams first,
 * since the connection may have gone.
 */
#include "RobotSimulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <zlib.h>

#include <utility>

namespace {

// Two start bytes, two of length, one of type, two of word, four zero bytes and the checksum: a
// frame without payload.
constexpr int kMinFrame = 12;
// Larger files are refused at the request, before memory is reserved for them.
constexpr int kLargestFile = 64 * 1024 * 1024;
const QString kApplicationFolder = QStringLiteral("/upload/apk/");

// The word is bytes 5 and 6, high byte first: A0 04 gives 0xA004. Frames too short to hold it give
// 0.
quint16 wordOf(const QByteArray& frame)
{
    return frame.size() > 6 ? quint16((quint8(frame.at(5)) << 8) | quint8(frame.at(6))) : 0;
}

quint32 bigEndian32(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint32 littleEndian32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

QByteArray be16(int value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(quint16(value), bytes.data());
    return bytes;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

quint32 crcOf(const QByteArray& bytes)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

QString hexWord(quint16 word)
{
    return QStringLiteral("0x") + QString::number(word, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

// Frames above this size are logged by their head only.
constexpr int kLoggedBytes = 64;

// The last byte must equal the sum of those before it, start bytes included, modulo 256, as
// frame() writes it.
bool checksumOk(const QByteArray& frame)
{
    quint8 sum = 0;
    for (int i = 0; i < frame.size() - 1; ++i)
        sum += quint8(frame.at(i));
    return !frame.isEmpty() && sum == quint8(frame.at(frame.size() - 1));
}

} // namespace

// One open connection or the serial port, with what is still to be read and written. The simulator
// owns the streams through m_streams; the device is owned elsewhere and may vanish first, hence
// the guarded pointer.
struct RobotSimulator::Stream
{
    ~Stream() { delete holdTimer; }

    QPointer<QIODevice> device;
    QString channel;
    QByteArray input;
    // Pieces in the order they go out; pump() gives each a write of its own.
    QList<QByteArray> outbox;
    bool waiting = false; // a split frame's second piece is due
    QByteArray held; // a frame held back to go out with the next one
    QList<QByteArray> repeats; // copies of a rejection due before the next frame received is taken
    QTimer* holdTimer = nullptr;
};

// The file being received, from the accepted request to the end frame. There is one at a time for
// the whole simulator, not one per stream.
struct RobotSimulator::Transfer
{
    bool serial = false;
    int requestKind = 0;
    int fileType = 0;
    quint32 size = 0;
    quint32 crc = 0;
    QString name;
    QByteArray data;
    bool awaitingResend = false; // a package was rejected and is due again (USB)
};

quint16 RobotSimulator::Received::word() const
{
    return wordOf(frame);
}

RobotSimulator::RobotSimulator(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_pHeartbeat(new QTimer(this))
{
    connect(m_pHeartbeat, &QTimer::timeout, this, &RobotSimulator::sendHeartbeat);
    m_clock.start();
}

RobotSimulator::~RobotSimulator()
{
    // The devices are children of this object and are deleted after this body has run. Cutting
    // their signals first keeps a late disconnection from reaching a stream already deleted.
    for (Stream* stream : qAsConst(m_streams)) {
        if (stream->device)
            stream->device->disconnect(this);
        delete stream;
    }
}

// Opens what the chosen link needs. Each step runs only while no reason for failure is set, so the
// first failure is the one reported.
bool RobotSimulator::start(QString* error)
{
    QString reason;
    if (!m_options.logPath.isEmpty()) {
        m_pLog = std::make_unique<QFile>(m_options.logPath);
        if (!m_pLog->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            reason = QStringLiteral("log %1: %2").arg(m_options.logPath, m_pLog->errorString());
    }
    if (reason.isEmpty() && !m_options.fileDirectory.isEmpty() && !QDir().mkpath(m_options.fileDirectory))
        reason = QStringLiteral("cannot make the folder %1").arg(m_options.fileDirectory);

    // Listens on this machine only. A port option of 0 lets the system choose a free port, which
    // the port methods then tell.
    const QHostAddress loopback(QHostAddress::LocalHost);
    const auto bindUdp = [&](QUdpSocket*& socket, quint16 port, const QString& channel) {
        socket = new QUdpSocket(this);
        if (!socket->bind(loopback, port)) {
            reason = QStringLiteral("UDP port %1: %2").arg(port).arg(socket->errorString());
            return;
        }
        connect(socket, &QUdpSocket::readyRead, this, [this, socket, channel] { readDatagrams(socket, channel); });
    };
    const auto listen = [&](QTcpServer*& server, quint16 port, const QString& channel) {
        server = new QTcpServer(this);
        if (!server->listen(loopback, port)) {
            reason = QStringLiteral("TCP port %1: %2").arg(port).arg(server->errorString());
            return;
        }
        connect(server, &QTcpServer::newConnection, this,
                [this, server, channel] { acceptConnection(server, channel); });
    };

    if (reason.isEmpty() && m_options.link == Wifi) {
        bindUdp(m_pDiscovery, m_options.discoveryPort, QStringLiteral("discovery"));
        if (reason.isEmpty())
            bindUdp(m_pUdp, m_options.udpPort, QStringLiteral("udp"));
    }
    if (reason.isEmpty() && m_options.link != Serial) {
        listen(m_pCommandServer, m_options.commandPort, QStringLiteral("command"));
        if (reason.isEmpty())
            listen(m_pFileServer, m_options.filePort, QStringLiteral("file"));
    }
    if (reason.isEmpty() && m_options.link == Serial) {
        m_pSerial = new QSerialPort(m_options.serialPort, this);
        if (!m_pSerial->open(QIODevice::ReadWrite)) {
            reason = QStringLiteral("serial port %1: %2").arg(m_options.serialPort, m_pSerial->errorString());
        } else {
            m_pSerial->setBaudRate(QSerialPort::Baud115200);
            m_pSerial->setDataBits(QSerialPort::Data8);
            m_pSerial->setParity(QSerialPort::NoParity);
            m_pSerial->setStopBits(QSerialPort::OneStop);
            m_pSerial->setFlowControl(QSerialPort::NoFlowControl);
            auto* stream = new Stream;
            stream->device = m_pSerial;
            stream->channel = QStringLiteral("serial");
            m_streams.append(stream);
            connect(m_pSerial, &QSerialPort::readyRead, this, [this, stream] { readStream(stream); });
            // A vanished other end reports read errors until the port is closed.
            connect(m_pSerial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
                if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
                    return;
                // The error may be raised from inside a call on the port, so closing waits for the
                // event loop. Several errors can queue up before that; the check for an open port
                // then records the loss once.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (m_pSerial->isOpen()) {
                            record({{QStringLiteral("event"), QStringLiteral("port lost")}});
                            m_pSerial->close();
                        }
                    },
                    Qt::QueuedConnection);
            });
        }
    }
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    // The serial link gets no timer: there a heartbeat answers the application's announcement.
    if (m_options.link != Serial && m_options.heartbeatMs > 0)
        m_pHeartbeat->start(m_options.heartbeatMs);
    QJsonObject started{{QStringLiteral("event"), QStringLiteral("started")}};
    started.insert(QStringLiteral("link"), QLatin1String(m_options.link == Wifi  ? "wifi"
                                                         : m_options.link == Usb ? "usb"
                                                                                 : "serial"));
    record(started);
    return true;
}

quint16 RobotSimulator::discoveryPort() const { return m_pDiscovery ? m_pDiscovery->localPort() : 0; }
quint16 RobotSimulator::udpPort() const { return m_pUdp ? m_pUdp->localPort() : 0; }
quint16 RobotSimulator::commandPort() const { return m_pCommandServer ? m_pCommandServer->serverPort() : 0; }
quint16 RobotSimulator::filePort() const { return m_pFileServer ? m_pFileServer->serverPort() : 0; }

QList<QByteArray> RobotSimulator::receivedWithWord(quint16 word) const
{
    QList<QByteArray> frames;
    for (const Received& item : m_received) {
        if (item.word() == word)
            frames << item.frame;
    }
    return frames;
}

int RobotSimulator::connectionCount() const
{
    // The serial port is a stream too but no socket, so it does not count.
    int count = 0;
    for (const Stream* stream : m_streams)
        count += qobject_cast<QTcpSocket*>(stream->device.data()) ? 1 : 0;
    return count;
}

QByteArray RobotSimulator::frame(quint8 type, quint16 word, const QByteArray& payload)
{
    QByteArray bytes;
    bytes.reserve(payload.size() + kMinFrame);
    // The length counts what follows it: type, word, four zero bytes, payload and checksum, so
    // payload plus 8. A payload of 3 bytes gives length 11 and a frame of 15 bytes.
    bytes.append(char(0xAA)).append(char(0x55)).append(be16(payload.size() + 8));
    bytes.append(char(type)).append(char(word >> 8)).append(char(word & 0xFF)).append(4, '\0').append(payload);
    quint8 sum = 0;
    for (char byte : qAsConst(bytes))
        sum += quint8(byte);
    return bytes.append(char(sum));
}

// There is no 0xAA among these bytes, so they cannot be taken for the start of a frame.
QByteArray RobotSimulator::garbageBytes()
{
    return QByteArray::fromHex("13 37 00 FF 55");
}

// Streams ----------------------------------------------------------------------------------------

void RobotSimulator::acceptConnection(QTcpServer* server, const QString& channel)
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        socket->setParent(this);
        // The servers go on listening after goAway(), so a new connection is accepted and ended at
        // once.
        if (m_bGone) {
            record({{QStringLiteral("event"), QStringLiteral("connection ended")}, {QStringLiteral("channel"), channel}});
            socket->disconnectFromHost();
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* stream = new Stream;
        stream->device = socket;
        stream->channel = channel;
        m_streams.append(stream);
        connect(socket, &QTcpSocket::readyRead, this, [this, stream] { readStream(stream); });
        // Deleted later: the disconnection may come from inside a write of this stream.
        connect(socket, &QTcpSocket::disconnected, this, [this, stream, socket] {
            // Taken off the list first, so that timers still pending for this stream find it gone
            // and leave it alone.
            m_streams.removeAll(stream);
            socket->deleteLater();
            QTimer::singleShot(0, [stream] { delete stream; });
        });
        record({{QStringLiteral("event"), QStringLiteral("connection")}, {QStringLiteral("channel"), channel}});
        emit connectionAccepted(channel);
        if (channel == QLatin1String("command") && m_options.heartbeatMs > 0) {
            QPointer<QTcpSocket> alive(socket);
            // Sent from the event loop, after the slots of connectionAccepted have run, so that a
            // new connection need not wait a whole interval. It goes to the other command streams
            // too.
            QTimer::singleShot(0, this, [this, alive] {
                if (alive)
                    sendHeartbeat();
            });
        }
    }
}

// Cuts the stream's bytes into frames and handles them in order. An incomplete frame at the end
// stays in the input until more arrives; bytes that belong to no frame are recorded as garbage and
// skipped.
void RobotSimulator::readStream(Stream* stream)
{
    if (!stream->device)
        return;
    stream->input += stream->device->readAll();
    // Frames are taken from a position; the bytes before it go once the loop ends.
    int at = 0;
    const QPointer<RobotSimulator> self(this);
    // Runs at each return. Handling a frame may have deleted the simulator or ended the stream, so
    // the input is touched only where both still exist.
    const auto consumed = qScopeGuard([this, self, stream, &at] {
        if (self && m_streams.contains(stream))
            stream->input.remove(0, at);
    });
    // The loop reads a copy of its own, which stays valid when a frame's handling ends the stream.
    const QByteArray input = stream->input;
    for (;;) {
        const int start = input.indexOf("\xAA\x55", at);
        // A 0xAA at the very end may be the first half of a start whose second byte is still to
        // come, so it is kept: of 13 AA only the 13 is dropped.
        const int end = start < 0 ? (input.endsWith(char(0xAA)) ? input.size() - 1 : input.size()) : start;
        if (end > at) {
            record({{QStringLiteral("event"), QStringLiteral("garbage")},
                    {QStringLiteral("channel"), stream->channel},
                    {QStringLiteral("hex"), QString::fromLatin1(input.mid(at, end - at).toHex(' ').toUpper())}});
            at = end;
        }
        // The length field ends at the fourth byte; without it the frame's size is not known yet.
        if (input.size() - at < 4)
            return;
        // The length leaves out the start bytes and itself, hence 4 more: 00 08 stands for a frame
        // of 12 bytes.
        const int total = ((quint8(input.at(at + 2)) << 8) | quint8(input.at(at + 3))) + 4;
        // Too short to be a frame, so this start was a chance match: only its two bytes are
        // skipped and the search goes on behind them.
        if (total < kMinFrame) {
            at += 2;
            continue;
        }
        if (input.size() - at < total)
            return;
        const QByteArray frame = input.mid(at, total);
        at += total;
        // A frame with a wrong checksum is dropped at its full stated length and gets no answer.
        if (!checksumOk(frame)) {
            record({{QStringLiteral("event"), QStringLiteral("checksum-error")},
                    {QStringLiteral("channel"), stream->channel},
                    {QStringLiteral("hex"), QString::fromLatin1(frame.left(kLoggedBytes).toHex(' ').toUpper())}});
            continue;
        }
        // The frames that came before the other end closed are all taken, as a robot takes what
        // it received; answers to a closed connection go nowhere.
        handleFrame(stream->channel, frame, stream, QHostAddress(), 0);
        // A slot of frameReceived or fileStored may have deleted the simulator; no member may be
        // used after that.
        if (!self)
            return;
    }
}

void RobotSimulator::readDatagrams(QUdpSocket* socket, const QString& channel)
{
    while (socket->hasPendingDatagrams()) {
        QByteArray datagram(int(socket->pendingDatagramSize()), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = socket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        // A failed read gives -1, taken as an empty datagram, which is then recorded as garbage.
        datagram.resize(int(qMax<qint64>(read, 0)));
        if (datagram.size() < kMinFrame || !datagram.startsWith("\xAA\x55") || !checksumOk(datagram)) {
            record({{QStringLiteral("event"), QStringLiteral("garbage")},
                    {QStringLiteral("channel"), channel},
                    {QStringLiteral("hex"), QString::fromLatin1(datagram.left(kLoggedBytes).toHex(' ').toUpper())}});
            continue;
        }
        handleFrame(channel, datagram, nullptr, sender, senderPort);
    }
}

// Applies the options in a fixed order: garbage before the frame, then joining with a held frame,
// then splitting. The pieces go behind those already waiting in the outbox.
void RobotSimulator::writeStream(Stream* stream, const QByteArray& frame)
{
    QByteArray bytes = m_options.garbage ? garbageBytes() + frame : frame;
    if (m_options.coalesceFrames) {
        // The first frame is held back; the next one goes out in the same write behind it. Where
        // none comes within coalesceWaitMs, the timer sends the held frame alone and unsplit.
        if (stream->held.isEmpty()) {
            stream->held = bytes;
            if (!stream->holdTimer) {
                stream->holdTimer = new QTimer;
                stream->holdTimer->setSingleShot(true);
                QObject::connect(stream->holdTimer, &QTimer::timeout, this, [this, stream] {
                    // The stream is looked up before it is used, as it may be deleted before the
                    // timeout is handled.
                    if (!m_streams.contains(stream) || stream->held.isEmpty())
                        return;
                    stream->outbox.append(std::exchange(stream->held, QByteArray()));
                    pump(stream);
                });
            }
            stream->holdTimer->start(m_options.coalesceWaitMs);
            return;
        }
        stream->holdTimer->stop();
        bytes.prepend(std::exchange(stream->held, QByteArray()));
    }
    if (m_options.splitFrames && bytes.size() > 1) {
        // Leaves at least one byte for the second piece. A frame of 15 bytes is cut into 7 and 8
        // by default, and into 14 and 1 with splitAt 20.
        const int cut = m_options.splitAt > 0 ? qMin(m_options.splitAt, bytes.size() - 1) : bytes.size() / 2;
        stream->outbox.append(bytes.left(cut));
        stream->outbox.append(bytes.mid(cut));
    } else {
        stream->outbox.append(bytes);
    }
    pump(stream);
}

// Writes the outbox in order. With splitFrames it writes one piece and comes back by timer for the
// next; while it waits, further calls only leave their pieces in the outbox.
void RobotSimulator::pump(Stream* stream)
{
    while (!stream->waiting && !stream->outbox.isEmpty() && stream->device && stream->device->isOpen()) {
        stream->device->write(stream->outbox.takeFirst());
        // Hands the bytes to the system now, so that a later piece does not join them in the
        // socket's buffer.
        if (auto* socket = qobject_cast<QTcpSocket*>(stream->device.data()))
            socket->flush();
        if (!m_options.splitFrames || stream->outbox.isEmpty())
            continue;
        // The next piece goes out later, so that it arrives in a read of its own.
        stream->waiting = true;
        QTimer::singleShot(m_options.splitDelayMs, this, [this, stream] {
            if (!m_streams.contains(stream))
                return;
            stream->waiting = false;
            pump(stream);
        });
    }
}

QList<RobotSimulator::Stream*> RobotSimulator::streams(const QString& channel) const
{
    QList<Stream*> found;
    for (Stream* stream : m_streams) {
        // The serial port carries what other links send on the command connection, so it is found
        // under that name as well.
        if (stream->channel == channel || (channel == QLatin1String("command") && stream->channel == QLatin1String("serial")))
            found << stream;
    }
    return found;
}

void RobotSimulator::sendHeartbeat()
{
    if (silent(SilentHeartbeat))
        return;
    // One byte for the programming state, then the version with its high byte first: version 258
    // while programming gives 01 01 02.
    const QByteArray payload = QByteArray(1, char(m_options.programming ? 1 : 0)) + be16(m_options.versionCode);
    for (Stream* stream : streams()) {
        if (stream->channel == QLatin1String("serial"))
            writeStream(stream, frame(quint8(m_options.robotType), m_options.serialHeartbeatWord, serialHeartbeatPayload()));
        else
            writeStream(stream, frame(quint8(m_options.robotType), 0xA004, payload));
    }
}

void RobotSimulator::sendFrame(quint16 word, const QByteArray& payload, const QString& channel)
{
    for (Stream* stream : streams(channel))
        writeStream(stream, frame(quint8(m_options.robotType), word, payload));
}

// Goes round the garbage, joining and splitting of writeStream(), but still behind the pieces
// waiting in the outbox.
void RobotSimulator::sendRaw(const QByteArray& bytes, const QString& channel)
{
    for (Stream* stream : streams(channel)) {
        stream->outbox.append(bytes);
        pump(stream);
    }
}

void RobotSimulator::closeConnections()
{
    for (Stream* stream : m_streams) {
        if (auto* socket = qobject_cast<QTcpSocket*>(stream->device.data()))
            socket->disconnectFromHost();
    }
}

// Sends the part of a file confirmation that was held back. False when nothing is held, the
// connection has gone or file replies are silenced; the held bytes are dropped in these cases too.
bool RobotSimulator::releaseConfirmation()
{
    // Both fields are emptied first, so a second call sends nothing. The stream pointer may be
    // stale and is only compared until it is found in the list.
    Stream* stream = std::exchange(m_pHeldStream, nullptr);
    const QByteArray bytes = std::exchange(m_heldConfirmation, QByteArray());
    if (bytes.isEmpty() || !m_streams.contains(stream) || silent(SilentFileReplies))
        return false;
    record({{QStringLiteral("event"), QStringLiteral("confirmation released")}});
    stream->outbox.append(bytes);
    pump(stream);
    return true;
}

void RobotSimulator::goAway()
{
    // Set before the connections are closed, so that a client reconnecting at once is turned away.
    m_bGone = true;
    m_pHeartbeat->stop();
    record({{QStringLiteral("event"), QStringLiteral("gone")}});
    closeConnections();
}

// Frames -----------------------------------------------------------------------------------------

void RobotSimulator::handleFrame(const QString& channel, const QByteArray& frame, Stream* stream,
                                 const QHostAddress& sender, quint16 senderPort)
{
    recordFrame(channel, frame);
    m_received.append({channel, frame});
    emit frameReceived(channel, frame);
    if (stream && !stream->repeats.isEmpty()) {
        // Taken off the stream before writing, so each copy goes out once. They precede the answer
        // to the frame just received, as a late repeat would.
        const QList<QByteArray> repeats = std::exchange(stream->repeats, {});
        for (const QByteArray& repeat : repeats) {
            if (m_options.heartbeatBeforeRepeat)
                sendHeartbeat();
            writeStream(stream, repeat);
        }
    }

    // A frame has at least 12 bytes by now, checked by both readers, so these positions exist.
    const quint8 command = quint8(frame.at(5));
    const quint8 sub = quint8(frame.at(6));
    // Frames from the discovery socket get no answer by this way; answerDiscovery() writes theirs.
    QUdpSocket* socket = channel == QLatin1String("udp") ? m_pUdp : nullptr;
    const auto answer = [&](quint16 word, const QByteArray& payload) {
        reply(stream, sender, senderPort, socket, word, payload);
    };

    if (command == 0x00 && sub == 0x01) {
        if (channel == QLatin1String("discovery") && !silent(SilentDiscovery))
            answerDiscovery(sender);
    } else if (command == 0x00 && sub == 0x0A) {
        if (silent(SilentVersionList))
            return;
        QJsonArray data;
        for (const auto& application : qAsConst(m_options.applications)) {
            data.append(QJsonObject{{QStringLiteral("packageName"), application.first},
                                    {QStringLiteral("verCode"), application.second}});
        }
        // The list goes out as compact JSON behind its length in two bytes: without applications,
        // {"data":[]} has 11 bytes and the payload starts with 00 0B.
        const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
        answer(0xA00A, be16(json.size()) + json);
    } else if (command == 0x00 && sub == 0x0B) {
        // An install request is only recorded; it gets no answer.
        record({{QStringLiteral("event"), QStringLiteral("install")}});
    } else if (command == 0x00 && sub != 0x04) {
        // The application's announcement: on the serial link it asks for a heartbeat reply.
        if (channel == QLatin1String("serial") && !silent(SilentHeartbeat))
            answer(m_options.serialHeartbeatWord, serialHeartbeatPayload());
    } else if ((command == 0x0A || command == 0x0D || command == 0x05) && frame.size() >= 16) {
        if (silent(SilentDeviceReplies))
            return;
        // A value set for the request's word wins over the common one. The answer starts with the
        // request's bytes 11 to 14; in a frame under 16 bytes the checksum would fall among them,
        // so such frames do not come here.
        const int value = m_options.deviceValues.value(wordOf(frame), m_options.deviceValue);
        answer(m_options.deviceReplyWord, frame.mid(11, 4) + be32(quint32(value)));
    } else if (command == 0x01) {
        handleFileFrame(sub, frame, stream);
    } else if (channel == QLatin1String("serial") && !silent(SilentSensors)) {
        // Wide values take two bytes, high byte first (300 gives 01 2C); the others keep their low
        // byte only.
        const auto bytesOf = [](const QList<int>& values, bool wide) {
            QByteArray bytes;
            for (int value : values)
                bytes += wide ? be16(value) : QByteArray(1, char(value));
            return bytes;
        };
        if (command == 0xA4 && sub == 0x0B)
            answer(0xF126, bytesOf(m_options.sensorTypes, false));
        else if (command == 0xA4 && sub == 0x06)
            answer(0xF122, bytesOf(m_options.sensorValues, true));
        else if (command == 0xA6 && sub == 0xA9)
            answer(0xF376, bytesOf(m_options.environmentValues, false));
        else if (command == 0xA6 && sub == 0x9C)
            answer(0xF371, bytesOf(m_options.grayValues, false));
    }
}

// Answers on the stream the frame came by, or by datagram to its sender. With neither a stream nor
// a socket nothing is sent.
void RobotSimulator::reply(Stream* stream, const QHostAddress& sender, quint16 senderPort, QUdpSocket* socket,
                           quint16 word, const QByteArray& payload)
{
    const QByteArray bytes = frame(quint8(m_options.robotType), word, payload);
    if (stream)
        writeStream(stream, bytes);
    else if (socket)
        socket->writeDatagram(bytes, sender, senderPort);
}

void RobotSimulator::answerDiscovery(const QHostAddress& sender)
{
    const quint32 address = QHostAddress(QHostAddress::LocalHost).toIPv4Address();
    const QByteArray payload = be32(address) + QByteArray(1, char(m_options.busy ? 0 : 1));
    // Goes to the port set in the options, not to the one the question came from. The payload is
    // the loopback address, 7F 00 00 01, then 1 for a free robot and 0 for a busy one.
    m_pDiscovery->writeDatagram(frame(quint8(m_options.robotType), 0xA0FF, payload), sender, m_options.pcUdpPort);
}

QByteArray RobotSimulator::serialHeartbeatPayload() const
{
    // Bytes 11-14 version, 15-16 unused, 17-18 Chinese audio, 19 unused, 20-21 English audio.
    return be32(m_options.serialVersion) + QByteArray(2, '\0') + be16(m_options.cnAudioVersion) + QByteArray(1, '\0')
           + be16(m_options.enAudioVersion);
}

// Takes a file in steps: 0x01 asks to send one and gets 0xA001, 0x03 brings a package, 0x04 ends
// the file and gets 0xA003 when size and CRC agree. 0x08 only asks whether a file is there
// already. A refusal at any of the steps is 0xA002. Packages and end frames without an accepted
// request are passed over in silence.
void RobotSimulator::handleFileFrame(quint8 sub, const QByteArray& frame, Stream* stream)
{
    const bool serial = m_options.link == Serial;
    const auto answer = [&](quint16 word, const QByteArray& payload = QByteArray()) {
        if (silent(SilentFileReplies))
            return;
        const int delayMs = word == 0xA003 ? m_options.fileConfirmationDelayMs : m_options.fileReplyDelayMs;
        const int copies = word == 0xA002 ? qMax(1, m_options.rejectionCopies) : 1;
        // Captures copies, since with a delay it runs after this function has returned.
        const auto send = [this, stream, word, payload, copies] {
            if (!stream)
                return;
            const QByteArray bytes = RobotSimulator::frame(quint8(m_options.robotType), word, payload);
            if (word == 0xA003 && m_options.holdConfirmation) {
                // With splitting on, the first piece goes out now and the rest is held; otherwise
                // cut stays 0 and the whole frame is held. releaseConfirmation() sends what is
                // left.
                int cut = 0;
                if (m_options.splitFrames)
                    cut = m_options.splitAt > 0 ? qMin(m_options.splitAt, bytes.size() - 1) : bytes.size() / 2;
                if (cut > 0) {
                    stream->outbox.append(bytes.left(cut));
                    pump(stream);
                }
                m_heldConfirmation = bytes.mid(cut);
                m_pHeldStream = stream;
                record({{QStringLiteral("event"), QStringLiteral("confirmation held")}, {QStringLiteral("sent"), cut}});
                return;
            }
            QByteArray write = bytes;
            // With three copies of a rejection, repeatAfterNextFrame sends one now and leaves two
            // until the next frame arrives; heartbeatBeforeRepeat sends rejection, heartbeat,
            // rejection, heartbeat, rejection; otherwise all three go out in one write.
            for (int i = 1; i < copies; ++i) {
                if (m_options.repeatAfterNextFrame) {
                    stream->repeats.append(bytes);
                } else if (m_options.heartbeatBeforeRepeat) {
                    writeStream(stream, std::exchange(write, bytes));
                    sendHeartbeat();
                } else {
                    write += bytes;
                }
            }
            writeStream(stream, write);
        };
        if (delayMs <= 0) {
            send();
            return;
        }
        QTimer::singleShot(delayMs, this, [this, stream, send] {
            // Checked again when the time is up: the connection may have closed or the replies
            // been silenced meanwhile.
            if (m_streams.contains(stream) && !silent(SilentFileReplies))
                send();
        });
    };
    const auto reject = [&](const QString& why) {
        record({{QStringLiteral("event"), QStringLiteral("rejected")}, {QStringLiteral("why"), why}});
        answer(0xA002);
    };
    // The last byte is the checksum, not payload.
    const int payloadEnd = frame.size() - 1;

    if (sub == 0x01 || sub == 0x08) {
        // Kind and type take bytes 11 and 12, the size 13 to 16 and the CRC 17 to 20; the name
        // starts at 21.
        if (payloadEnd < 21) {
            reject(QStringLiteral("short file request"));
            return;
        }
        // The serial request carries size and CRC big-endian and no name of its own.
        Transfer request;
        request.serial = serial;
        request.requestKind = quint8(frame.at(11));
        request.fileType = quint8(frame.at(12));
        request.size = serial ? bigEndian32(frame, 13) : littleEndian32(frame, 13);
        request.crc = serial ? bigEndian32(frame, 17) : littleEndian32(frame, 17);
        request.name = QString::fromUtf8(frame.mid(21, payloadEnd - 21));
        // A mere question: it returns before the transfer is reset, so a file under way is not
        // disturbed. The answer is 0 for a file already held and 1 for one still to be sent.
        if (sub == 0x08) {
            if (!silent(SilentFileExists))
                reply(stream, QHostAddress(), 0, nullptr, 0xA007,
                      QByteArray(1, fileHeld(request.name, request.size, request.crc) ? 0 : 1));
            return;
        }
        // A new request gives up an unfinished file, even where the request itself is then
        // rejected.
        m_pTransfer.reset();
        if (m_options.rejectRequests > 0) {
            --m_options.rejectRequests;
            reject(QStringLiteral("request rejected on purpose"));
            return;
        }
        // Plain names, or names in the robot's application folder.
        const QString plainName = request.name.startsWith(kApplicationFolder)
            ? request.name.mid(kApplicationFolder.size())
            : request.name;
        // The name must be a bare file name once the application folder is taken off: "a/b.bin"
        // becomes "b.bin" here, differs and is rejected. This keeps what is written later inside
        // fileDirectory.
        const QString safeName = QFileInfo(plainName).fileName();
        if (safeName.isEmpty() || safeName == QLatin1String("..") || safeName != plainName
            || request.size > quint32(kLargestFile)) {
            reject(QStringLiteral("unacceptable name or size"));
            return;
        }
        m_pTransfer = std::make_unique<Transfer>(request);
        m_pTransfer->data.reserve(int(request.size));
        answer(0xA001);
    } else if (sub == 0x03) {
        if (!m_pTransfer)
            return;
        if (m_options.rejectPackages > 0) {
            --m_options.rejectPackages;
            // The rejected data is not added. On USB the end frame is then passed over until a
            // package has been taken again.
            m_pTransfer->awaitingResend = m_options.link == Usb;
            reject(QStringLiteral("package rejected on purpose"));
            return;
        }
        if (m_options.ignorePackages > 0) {
            // The sender is told nothing; unless it sends the package again, the file fails the
            // size check at its end.
            --m_options.ignorePackages;
            record({{QStringLiteral("event"), QStringLiteral("ignored")}, {QStringLiteral("why"), QStringLiteral("package ignored on purpose")}});
            return;
        }
        m_pTransfer->awaitingResend = false;
        // Packages are joined in the order they arrive.
        m_pTransfer->data += frame.mid(11, payloadEnd - 11);
        // The serial link confirms each package taken; the other links answer only the request and
        // the end.
        if (serial)
            answer(0xA004);
    } else if (sub == 0x04) {
        if (!m_pTransfer)
            return;
        if (m_pTransfer->awaitingResend) {
            record({{QStringLiteral("event"), QStringLiteral("finished-before-resend")}});
            return;
        }
        // Moved out first, so the transfer is over whether the file proves whole or not.
        const std::unique_ptr<Transfer> done = std::move(m_pTransfer);
        const bool whole = quint32(done->data.size()) == done->size && crcOf(done->data) == done->crc;
        record({{QStringLiteral("event"), QStringLiteral("file")},
                {QStringLiteral("name"), done->name},
                {QStringLiteral("type"), done->fileType},
                {QStringLiteral("size"), done->data.size()},
                {QStringLiteral("ok"), whole}});
        if (!whole) {
            reject(QStringLiteral("size or CRC-32 differ"));
            return;
        }
        m_files.insert(done->name, done->data);
        // The copy in m_files is the one that counts: a file that cannot be written to the folder
        // is recorded as an error and still confirmed.
        if (!m_options.fileDirectory.isEmpty()) {
            QFile file(QDir(m_options.fileDirectory).filePath(QFileInfo(done->name).fileName()));
            if (!file.open(QIODevice::WriteOnly) || file.write(done->data) != done->data.size())
                record({{QStringLiteral("event"), QStringLiteral("error")}, {QStringLiteral("why"), file.errorString()}});
        }
        emit fileStored(done->name, done->data);
        answer(0xA003);
        if (confirmationHeld())
            emit confirmationHeldBack(done->name);
    }
}

// Whether a file with this very size and CRC is there. A copy in memory decides; the folder is
// asked only for a name not received in this run.
bool RobotSimulator::fileHeld(const QString& name, quint32 size, quint32 crc) const
{
    QByteArray contents = m_files.value(name);
    const QString safeName = QFileInfo(name).fileName();
    // The folder holds bare file names, so only a plain name or one directly in the application
    // folder can stand for a file in it.
    const bool onDisk = !safeName.isEmpty() && (safeName == name || name == kApplicationFolder + safeName);
    if (!m_files.contains(name) && !m_options.fileDirectory.isEmpty() && onDisk) {
        QFile file(QDir(m_options.fileDirectory).filePath(safeName));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        contents = file.readAll();
    } else if (!m_files.contains(name)) {
        return false;
    }
    return quint32(contents.size()) == size && crcOf(contents) == crc;
}

// Log --------------------------------------------------------------------------------------------

void RobotSimulator::recordFrame(const QString& channel, const QByteArray& frame)
{
    if (!m_pLog || !m_pLog->isOpen())
        return;
    QJsonObject entry{{QStringLiteral("channel"), channel},
                      {QStringLiteral("word"), hexWord(wordOf(frame))},
                      {QStringLiteral("type"), quint8(frame.at(4))},
                      {QStringLiteral("size"), frame.size()}};
    // Up to 64 bytes the frame is logged whole as "hex"; beyond that its first 64 go under "head",
    // while "size" still tells the full length.
    entry.insert(frame.size() > kLoggedBytes ? QStringLiteral("head") : QStringLiteral("hex"),
                 QString::fromLatin1(frame.left(kLoggedBytes).toHex(' ').toUpper()));
    record(entry);
}

void RobotSimulator::record(QJsonObject entry)
{
    if (!m_pLog || !m_pLog->isOpen())
        return;
    // Milliseconds since the simulator was made.
    entry.insert(QStringLiteral("ms"), m_clock.elapsed());
    m_pLog->write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    // Flushed for each entry, so the log is complete up to the last event even when the process is
    // killed.
    m_pLog->flush();
}
