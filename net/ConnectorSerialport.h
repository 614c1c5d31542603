#pragma once

#include "net/Connector.h"
#include "net/Functor.h"
#include "net/RejectReport.h"
#include "net/RejectionFilter.h"
#include "net/SerialFrameStream.h"
#include "net/SerialportHelper.h"

#include <QList>
#include <QMap>
#include <QSerialPort>
#include <QTimer>

namespace Net {

// The robot link over a USB serial port: finds and opens the port, keeps the link alive with a
// heartbeat request that the robot answers with its type and controller version, watches for
// silence, cuts the byte stream into frames and dispatches them by command word, sends files in
// packages that the robot acknowledges one by one, and queries the robot's sensors. It carries no
// device commands: sendPacket drops every frame.
class ConnectorSerialport : public Connector
{
    Q_OBJECT
public:
    // Wait of the sensor queries; those of the file transfer are in the link settings.
    static constexpr int SensorTimeoutMs = 1000;
    // Longest blocking wait for a package to be written out.
    static constexpr int PackageWriteWaitMs = 30000;

    ConnectorSerialport(Attribute_t attributes, LinkSettings settings, QObject* parent = nullptr);
    ~ConnectorSerialport() override;

    void linkToRobot() override;
    void sendFile(QString path, int type, QString name, bool progress) override;
    // Ends the transfer at once; the heartbeat it paused resumes. Past the finished frame the
    // robot's answer (its confirmation or a rejection), or the wait for it, ends it.
    bool cancel() override;
    void getRealTimeData() override;
    void sendRealTimeRequestData() override;
    void keepLive() override;

    // Opens the robot's port with the link's settings; false when there is none or it does not open.
    bool openSerialPort();
    void sendHeartBeatRequest();
    // Takes the bytes of one read and puts the frames they complete in line for dispatch from the
    // event loop: a handler may lead to the link being deleted, which must not happen inside the
    // port's own notification.
    void parseData(const QByteArray& data);

    void initializeHandle();
    void uninitializeHandle();

    // Reply handlers, by command word.
    void heartbeatHandle(QByteArray* packet); // 0xA006, 0xA012, 0xA052
    void continueSendFileHandle(QByteArray* packet); // 0xA001
    void sendFileErrorHandle(QByteArray* packet); // 0xA002
    void sendFileSuccessHandle(QByteArray* packet); // 0xA003
    void datagramBeatHandle(QByteArray* packet); // 0xA004
    void sensorValueHandle(QByteArray* packet); // 0xF122
    void sensorTypeHandle(QByteArray* packet); // 0xF126
    void collectValueHandle(QByteArray* packet); // 0xF376
    void graySensorValueHandle(QByteArray* packet); // 0xF371

    // The three frame senders of a transfer.
    void requestSendDatagram();
    void sendDatagram();
    void sendFinished();

    // The sensor queries.
    void getEnvironmentCollectionData();
    void getPortSensorType();
    void getPortSensorValue();
    void getGraySensorValue();

    // The serial link's own file request: size and CRC-32 big-endian, the name always "ProgramA".
    static QByteArray fileRequestFrame(int projectType, int fileType, const QByteArray& contents);

    // Not used by the system.
    int getDataListSize() const { return dataList.size(); }
    int getcurrentPackageID() const { return m_nCurrentPackage; }
    // Cuts the file contents into packages of 116 bytes.
    void splitData();
    // 8-bit sum of the bytes first to last, both included.
    static quint8 checkSum(const QByteArray& bytes, int first, int last);
    // Sum of the bytes from first up to end; positions past the bytes count as 0.
    static int getMask(const QByteArray& bytes, int first, int end);
    bool serialPortState() const { return m_comreader.isOpen(); }
    // A wait of the transfer runs: for the go-ahead, a package's answer or the confirmation, or
    // for the robot's answer with a rejection held.
    bool transferWaiting() const;
    const RejectionFilter& rejections() const { return m_rejections; }
    bool changeSerialPortState() const { return m_comreader.isOpen(); }

public slots:
    void readyReadSlot();
    void onSerialPortError(QSerialPort::SerialPortError serialPortError);
    // One slot for the request, package, sensor, heartbeat and gray-sensor timers.
    void onReceivetimeout();
    // The watchdog: nothing from the robot for too long.
    void onHeartbeatTimeout();
    // The robot has not confirmed a file whose finished frame went out.
    void onConfirmationTimeout();

private slots:
    void dispatchPending();

private:
    void onPortLost(QSerialPort::SerialPortError reason);
    void dispatch(QByteArray* frame);
    // Writes to the port when it is open; -1 otherwise.
    qint64 writeFrame(const QByteArray& frame);
    // Discards unread and unsent bytes, and the part of a frame kept for later.
    void discardPending();
    void sendQuery(const char* debugText, unsigned char command, unsigned char subCommand, const QByteArray& payload);
    // Restarts the watchdog and reads count values of width bytes from byte 11 of a sensor reply;
    // empty when the frame is too short to hold them all.
    QStringList readSensorReply(const QByteArray& frame, int count, int width, const char* debugText);

    void onRequestTimeout();
    void onPackageTimeout();
    void onSensorTimeout();
    void onHeartBeatTimerTimeout();
    void onRealTimeRequestTimeout();

    // A rejection answers the request or package in hand: the package goes again, or the
    // transfer fails at the limit. A rejection of the finished frame fails it at once.
    void answerRejection();
    // Ends a transfer that failed without the robot's answer (time-outs, failed writes):
    // heartbeat and watchdog resume, then the message.
    void transferFailed(const QString& message);
    // Ends the transfer under way without a report; true when there was one.
    bool endTransfer();
    // The same for a transfer given up before the robot answered all of it (cancelled, failed
    // without its answer, replaced): a rejection that comes before the robot's next other answer
    // may belong to it.
    bool abandonTransfer();
    // Heartbeat and watchdog run again, unless the port is closed or the link has ended.
    void resumeHeartbeat();
    // The link (or the attempt to make it) is over: an up link tells of its end first
    // (linkEnding), nothing of it runs on, the port closes, one message tells it, and a transfer
    // under way ends with one report after it: failed, or past its finished frame
    // endedUnconfirmedMessage. Emits last.
    void endLink(const QString& message);
    // The link is over without a message (it was told already): timers stopped, port closed.
    void stopLink();

    QSerialPort m_comreader;
    int m_nFailureCount = 0; // rejected or unwritten packages of the current file request
    QTimer m_packageTimer;
    QTimer m_requestTimer;
    QTimer m_sensorTimer;
    QTimer m_heartBeatTimer;
    QTimer m_watchdogTimer;
    QTimer m_realTimeRequestTimer;
    QTimer m_confirmationTimer;
    RejectionFilter m_rejections{[this] { answerRejection(); }};
    QMap<int, int> m_packageResendCounts; // by package index
    int m_nCurrentPackage = 0;
    int m_nRequestResendCount = 0;
    QMap<int, int> m_realTimeDataPackageCount; // re-sends of the type query (1) and value query (2)
    QList<QByteArray> dataList; // packages of the current file
    int m_nHeartbeatMisses = 0; // requests sent since the last heartbeat reply
    int m_nEnvironmentCount = 0;
    int m_nGrayRequestCount = 0;
    bool m_bReplyReceived = false; // an environment or gray-sensor reply came
    int m_nFileType = 0;
    bool m_bProgress = false;
    QString m_strFilePath;
    QByteArray m_fileContents;
    int m_nFileSize = 0;
    bool m_bPolling = false;
    bool m_bTypeQueryPhase = false; // the last port-sensor query asked for the types
    SerialFrameStream m_stream;
    RejectReport m_rejects{this, QStringLiteral("serial port")};
    SerialportHelper m_serialportHelper;
    QMap<unsigned int, FunctorBase*> m_handles;
    QList<QByteArray> m_pending; // frames cut, not dispatched yet
    bool m_bDispatchScheduled = false;
    bool m_bPortLost = false;
    bool m_bRobotAnswered = false; // a heartbeat reply came since linkToRobot
};

} // namespace Net
