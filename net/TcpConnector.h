#pragma once

#include "net/Connector.h"
#include "net/Functor.h"
#include "net/RejectReport.h"
#include "net/RejectionFilter.h"
#include "net/TcpFrameReassembler.h"

#include <QAbstractSocket>
#include <QEvent>
#include <QList>
#include <QMap>

#include <functional>

class QTcpSocket;
class QTimer;

namespace Net {

// What the Wi-Fi and USB links share: a command and a file TCP connection to the robot, the
// robot's frames cut out of each by their length and handed to the link's reply handlers by
// command word (or to the facade), the heartbeat watchdog, and the upload of a file in packages
// under the robot's go-ahead, rejection and completion replies.
//
// Received frames are dispatched from the event loop, never from inside a socket's own signal or
// a blocking wait, so a handler may lead to the link being deleted; the sockets then go with
// deleteLater.
class TcpConnector : public Connector
{
    Q_OBJECT
public:
    // The event the link posts to itself to send the next package.
    static constexpr QEvent::Type SendPackageEvent = QEvent::Type(1101);
    // A data frame of a whole package is this long.
    static constexpr int PackageFrameSize = 16384;
    static constexpr int ConnectWaitMs = 1000;
    static constexpr int PackageWriteWaitMs = 30000;
    // Rejections of one upload answered by a retry, counted by what they reject (RejectionFilter),
    // not by their frames; the next one ends it.
    static constexpr int NakLimit = 6;

    TcpConnector(Attribute_t attributes, LinkSettings settings, QObject* parent = nullptr);
    ~TcpConnector() override;

    // Reads the file whole and asks the robot to take it. A file that cannot be read is reported
    // at once and nothing is sent.
    void sendFile(QString path, int type, QString name, bool progress) override;
    // A package posted already goes, and the package loop ends the transfer after it; otherwise
    // the transfer ends at once. After the finished frame a rejection is no longer answered by
    // asking again: it ends the transfer as failed.
    bool cancel() override;
    void getRealTimeData() override {}
    void sendRealTimeRequestData() override {}
    void keepLive() override {}
    bool event(QEvent* event) override;

    // The robot's address that both sockets connect to.
    QString host() const { return m_strHost; }
    bool fileSocketConnected() const { return m_bFileConnected; }
    QTcpSocket* commandSocket() const { return m_pCommandSocket; }
    QTcpSocket* fileSocket() const { return m_pFileSocket; }
    QTimer* heartbeatTimer() const { return m_pHeartbeatTimer; }
    // Runs while the upload waits for the robot: for the go-ahead, between packages, for the
    // completion reply. When it runs out the upload has failed, unless a rejection is held.
    QTimer* transferTimer() const { return m_pTransferTimer; }
    // A wait of the upload runs: the link's own, or the one for the robot's answer with a
    // rejection held.
    bool transferWaiting() const;
    const RejectionFilter& rejections() const { return m_rejections; }

public slots:
    // Hands one frame to its reply handler, or to the facade when the link has none for it.
    void parseData(QByteArray data);

protected slots:
    void onFileTcpConnected();
    void onFileTcpDisconnected();
    void onFileTcpError();
    void onFileTcpStateChanged(QAbstractSocket::SocketState state);
    void onFileTcpReadyRead();
    // Connects the command socket anew, waiting up to ConnectWaitMs. False when it is not
    // connected; a failure is reported, and the link may be gone once it returns false. After the
    // link's end it connects nothing and reports nothing.
    bool commandTCPConnect();
    virtual void onCommandConnected();
    void onCommandReadyRead();
    void onCommandTcpStateChanged(QAbstractSocket::SocketState state);
    void onHeartbeatTimeout();
    void onTransferTimeout();
    void startSendFile();
    void sendDatagram();
    void sendFinished();

protected:
    template <class T> void addHandle(unsigned int word, T* object, void (T::*method)(QByteArray*))
    {
        delete m_handles.take(word);
        m_handles.insert(word, new Functor<T>(object, method));
    }
    void uninitializeHandle();

    virtual quint16 commandPort() const = 0;
    virtual quint16 filePort() const = 0;
    // The link's debug records; the USB link also writes them to the log file.
    virtual void logRecord(const QString& text) const;
    // The watchdog's report.
    virtual QString heartbeatLostMessage() const;
    // A text translated in the context of the link class that emits it.
    QString message(const char* source) const;

    // Connects the file socket unless it is connected, waiting up to ConnectWaitMs. A failure is
    // reported, and the link may be gone once it returns false. After the link's end it connects
    // nothing and reports nothing.
    bool newConnect();
    void startTCPSend();
    // Bytes at..at+3 of a frame as a dotted IPv4 address; the frame holds them.
    static QString dottedAddress(const QByteArray& frame, int at);
    // A socket may be inside one of its own signals when the link goes: it is closed at once,
    // without a signal, and deleted from the event loop.
    static void retire(QAbstractSocket* socket);
    // Writes the frame and releases it; the bytes written or -1.
    static qint64 writeFrame(QTcpSocket* socket, QByteArray* frame);
    // A channel-2 frame: on the file socket, connecting it first when needed.
    void sendOnFileSocket(const QByteArray* frame);
    // Puts frames of a socket in line for dispatch from the event loop.
    void receive(const QList<QByteArray>& frames, const QAbstractSocket* from);
    // Aborts the socket; its frames not dispatched yet are dropped (its robot is dropped).
    void abortSocket(QAbstractSocket* socket);
    // Drops the rejections received and not dispatched yet: they came before the request now sent.
    void dropPendingRejections();
    // Stops the package loop of the current upload.
    void stopPackages();
    // Ends the upload under way without a report; true when there was one.
    bool endTransfer();
    // The same for an upload given up before the robot answered all of it (cancelled, timed out,
    // replaced): a rejection that comes before the robot's next other answer may belong to it.
    bool abandonTransfer();
    // The link is down: an up link tells of its end first (linkEnding), then its connections
    // close, and an upload under way ends with one report after the link's own. From then
    // on no connection of the link opens until linkToRobot. Emits last.
    void reportLinkLost(const QString& text);
    // Closes the connections to the robot as dropping the link does, and stops the watchdog, so
    // that a robot the window no longer shows as linked is free and gets no more keep-alives.
    virtual void closeConnections();
    // Takes in what a socket holds unread: a program held up (a busy machine, a suspended
    // laptop) may find the robot's frames there when a timer of its own falls due first.
    void readWaiting(QTcpSocket* socket);
    // Reports a link message; an upload under way ends with one report after it: failed, or past
    // its finished frame endedUnconfirmedMessage. Emits last.
    void reportEndingTransfer(const QString& text);
    // Writes a frame on the command socket while it is connected; false, and nothing written,
    // when it is not (the link has ended, or never came up).
    bool writeCommand(const QByteArray& frame);

    void broadcastResponseHandle(QByteArray* frame);
    void continueSendFileHandle(QByteArray* frame);
    void sendFileErrorHandle(QByteArray* frame);
    void sendFileSuccessHandle(QByteArray* frame);
    // The retries are used up: no more packages, the transfer failed.
    void failTransfer();
    // What the link sends for a rejection that answers the request in hand, within the limit.
    virtual void askAgain() = 0;

    QString m_strHost;
    QTcpSocket* m_pCommandSocket;
    QTcpSocket* m_pFileSocket;
    bool m_bFileConnected = false;
    QTimer* m_pHeartbeatTimer;
    QTimer* m_pTransferTimer;

    int m_nRequestKind = 3;
    int m_nFileType = 4;
    QString m_strFileName;
    QString m_strFilePath;
    bool m_bProgress = false;
    QByteArray m_fileBytes;
    int m_nNakCount = 0;
    QList<QByteArray> m_packages;
    int m_nPackageIndex = 0;
    // A package is being written out: a cancel lets it finish, and it ends the transfer.
    bool m_bWritingPackage = false;

private slots:
    void dispatchPending();

private:
    class PackageEvent;

    void read(QTcpSocket* socket, TcpFrameReassembler& frames, RejectReport& rejects, const char* name);
    // A rejection answers the request in hand: the link asks again, or gives up at the limit.
    void answerRejection();

    QMap<unsigned int, FunctorBase*> m_handles;
    TcpFrameReassembler m_commandFrames;
    TcpFrameReassembler m_fileFrames;
    RejectReport m_commandRejects{this, QStringLiteral("command connection")};
    RejectReport m_fileRejects{this, QStringLiteral("file connection")};
    struct PendingFrame
    {
        QByteArray frame;
        const QAbstractSocket* from;
    };
    // Drops the frames not dispatched yet that match; how many went.
    int dropPending(const std::function<bool(const PendingFrame&)>& match);
    QList<PendingFrame> m_pending;
    bool m_bDispatchScheduled = false;
    RejectionFilter m_rejections{[this] { answerRejection(); }};
    // Counts package loops; a posted package event of an earlier loop is dropped.
    int m_nPackageLoop = 0;
};

} // namespace Net
