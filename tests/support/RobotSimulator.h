#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QIODevice;
class QSerialPort;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

// A robot controller on loopback, for tests and for running the editor without a robot. It plays
// one link: Wi-Fi (discovery answers, command datagrams, TCP command and file ports), USB (the TCP
// ports that adb would forward) or serial (frames on a serial port, such as one end of a
// pseudo-terminal pair). It answers as the robot does: heartbeats, device replies with the
// request's session id, file reception with size and CRC check, the file-existence answer, the
// list of application versions, the serial heartbeat and sensor replies. Every behaviour can be
// switched to provoke failures. Frames are built and cut here on their own, without the editor's
// code, so that its tests do not lean on what they test.
class RobotSimulator : public QObject
{
    Q_OBJECT
public:
    enum Link { Wifi, Usb, Serial };

    // What the robot leaves unanswered.
    enum Silence : int {
        SilentDiscovery = 0x01,
        SilentHeartbeat = 0x02,
        SilentDeviceReplies = 0x04,
        SilentFileReplies = 0x08, // go-ahead, rejection and done
        SilentFileExists = 0x10,
        SilentVersionList = 0x20,
        SilentSensors = 0x40,
        SilentAll = 0xFF,
    };

    struct Options
    {
        Link link = Wifi;
        // Ports to listen on; 0 takes a free one. USB uses the command and file ports.
        quint16 discoveryPort = 0;
        quint16 udpPort = 0;
        quint16 commandPort = 0;
        quint16 filePort = 0;
        // The editor's UDP port, where discovery answers go.
        quint16 pcUdpPort = 9999;
        // The robot's end of the serial link.
        QString serialPort;

        // Type byte of the robot's frames: its kind.
        int robotType = 1;
        // Controller version code of the Wi-Fi and USB heartbeat (16 bits).
        int versionCode = 10105;
        // Controller version of the serial heartbeat reply (four bytes, most significant first).
        quint32 serialVersion = 0x0408010A;
        int cnAudioVersion = 3;
        int enAudioVersion = 4;
        quint16 serialHeartbeatWord = 0xA006;
        bool busy = false;
        bool programming = true;
        // Period of the Wi-Fi and USB heartbeat; 0 sends none.
        int heartbeatMs = 1000;
        // Device replies: the command word, and the value (by the request's command word, else
        // deviceValue).
        quint16 deviceReplyWord = 0xA100;
        int deviceValue = 0;
        QMap<int, int> deviceValues;
        // The answer to the version request: package name and version code per application.
        QList<QPair<QString, int>> applications{{QStringLiteral("com.quorin.robot"), 1}};
        // Serial sensor replies.
        QList<int> sensorTypes{1, 0, 3, 2};
        QList<int> sensorValues{10, 256, 65535, 0};
        QList<int> environmentValues{1, 2, 3, 4, 5};
        QList<int> grayValues{5, 4, 3, 2, 1};

        // Where received files are kept (they are also kept in memory); empty: memory only.
        QString fileDirectory;
        // JSON-lines record of what was received; empty: none.
        QString logPath;

        // Failures.
        int silence = 0;
        int rejectRequests = 0; // answer this many file requests with a rejection first
        // Answer this many file packages with a rejection first. Over USB the robot then waits for
        // the package again: a finished frame that comes before it is not answered.
        int rejectPackages = 0;
        // Each rejection is sent this many times in a row: a robot that rejects one request or
        // package twice. The copies go at once, in one write.
        int rejectionCopies = 1;
        // The copies after the first wait for the next frame of the app on that connection (what
        // it sent for the first copy) and go just before the robot takes it: they arrive in a
        // later read than the first, after the app's answer to it.
        bool repeatAfterNextFrame = false;
        // A heartbeat goes before each copy after the first (on the command connections, or the
        // serial port), each copy in a write of its own.
        bool heartbeatBeforeRepeat = false;
        int ignorePackages = 0; // take no notice of this many file packages first: no data kept, no answer
        bool splitFrames = false; // write each frame in two pieces, apart in time
        int splitAt = 0; // where the first piece ends (bytes); 0 cuts frames in half
        bool coalesceFrames = false; // hold a frame back and write it with the next one
        bool garbage = false; // write garbage bytes before each frame
        int splitDelayMs = 40;
        int coalesceWaitMs = 300;
        // A slow robot: the go-ahead, a rejection and a package's acknowledgement go this late, and
        // the confirmation of a file received whole this late.
        int fileReplyDelayMs = 0;
        int fileConfirmationDelayMs = 0;
        // The confirmation of a file received whole waits for releaseConfirmation; with split
        // frames its first piece goes at once.
        bool holdConfirmation = false;
    };

    struct Received
    {
        QString channel; // "discovery", "udp", "command", "file" or "serial"
        QByteArray frame;
        quint16 word() const;
    };

    explicit RobotSimulator(Options options, QObject* parent = nullptr);
    ~RobotSimulator() override;

    // Binds, listens or opens as the link needs; false with the reason when that fails.
    bool start(QString* error = nullptr);
    // Behaviours may be switched while running.
    Options& options() { return m_options; }
    const Options& options() const { return m_options; }

    quint16 discoveryPort() const;
    quint16 udpPort() const;
    quint16 commandPort() const;
    quint16 filePort() const;

    const QList<Received>& received() const { return m_received; }
    QList<QByteArray> receivedWithWord(quint16 word) const;
    void clearReceived() { m_received.clear(); }
    // Files received whole, by name.
    const QMap<QString, QByteArray>& files() const { return m_files; }
    int connectionCount() const;

    // Sends one heartbeat now (Wi-Fi, USB: on every command connection).
    void sendHeartbeat();
    // A frame of the robot's on every command connection (or file connection), or the serial port.
    void sendFrame(quint16 word, const QByteArray& payload, const QString& channel = QStringLiteral("command"));
    // Raw bytes, as they are, on every command connection (or file connection) or the serial port.
    void sendRaw(const QByteArray& bytes, const QString& channel = QStringLiteral("command"));
    // The robot ends every TCP connection.
    void closeConnections();
    // Sends the confirmation held back (holdConfirmation), or what is left of it; false when none is.
    bool releaseConfirmation();
    bool confirmationHeld() const { return !m_heldConfirmation.isEmpty(); }
    // The robot goes away: it answers nothing more on any channel, sends no heartbeat, ends every
    // TCP connection and every one made to it later. It does not come back.
    void goAway();

    // A robot frame: start bytes, length, type, command word, four zero bytes, payload, checksum.
    static QByteArray frame(quint8 type, quint16 word, const QByteArray& payload);
    static QByteArray garbageBytes();

signals:
    void frameReceived(QString channel, QByteArray frame);
    void fileStored(QString name, QByteArray contents);
    // The confirmation of that file is held back (holdConfirmation).
    void confirmationHeldBack(QString name);
    void connectionAccepted(QString channel);

private:
    struct Stream;
    struct Transfer;

    void acceptConnection(QTcpServer* server, const QString& channel);
    void readStream(Stream* stream);
    void readDatagrams(QUdpSocket* socket, const QString& channel);
    void handleFrame(const QString& channel, const QByteArray& frame, Stream* stream, const QHostAddress& sender,
                     quint16 senderPort);
    void answerDiscovery(const QHostAddress& sender);
    void handleFileFrame(quint8 sub, const QByteArray& frame, Stream* stream);
    bool fileHeld(const QString& name, quint32 size, quint32 crc) const;
    QByteArray serialHeartbeatPayload() const;
    void reply(Stream* stream, const QHostAddress& sender, quint16 senderPort, QUdpSocket* socket, quint16 word,
               const QByteArray& payload);
    void writeStream(Stream* stream, const QByteArray& bytes);
    void pump(Stream* stream);
    void record(QJsonObject entry);
    void recordFrame(const QString& channel, const QByteArray& frame);
    bool silent(int what) const { return m_bGone || (m_options.silence & what) != 0; }
    // The command connections or the serial port, or the file connections.
    QList<Stream*> streams(const QString& channel = QStringLiteral("command")) const;

    Options m_options;
    QUdpSocket* m_pDiscovery = nullptr;
    QUdpSocket* m_pUdp = nullptr;
    QTcpServer* m_pCommandServer = nullptr;
    QTcpServer* m_pFileServer = nullptr;
    QSerialPort* m_pSerial = nullptr;
    QTimer* m_pHeartbeat = nullptr;
    QList<Stream*> m_streams;
    std::unique_ptr<Transfer> m_pTransfer;
    QList<Received> m_received;
    QMap<QString, QByteArray> m_files;
    std::unique_ptr<QFile> m_pLog;
    QElapsedTimer m_clock;
    bool m_bGone = false;
    // The confirmation held back, or its second piece, and the stream it goes on.
    QByteArray m_heldConfirmation;
    Stream* m_pHeldStream = nullptr;
};
