#pragma once

#include "net/LinkSettings.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace Net {

// Connector kinds. The facade reports 0 without a connector.
enum CONNECT_TYPE : int { CONNECT_NONE = 0, CONNECT_WIFI = 1, CONNECT_USB = 2, CONNECT_SERIAL = 3 };

// Where a finished frame goes (the Wi-Fi link's meaning; the USB link maps them onto its sockets).
enum Channel : int { CHANNEL_COMMAND_DATAGRAM = 1, CHANNEL_FILE_SOCKET = 2, CHANNEL_COMMAND_SOCKET = 3 };

// Connection attributes; an absent key reads as an empty text. Only the Wi-Fi link reads them.
class Attribute_t : public QMap<QString, QString>
{
public:
    static const QString SSID;
    static const QString SSID_PWD;
};

// One robot link of one kind. Received frames that the link itself does not handle leave through
// packetHandle; the bytes live only during the emission.
//
// The facade deletes a connector in Create and unlink, which a listener of these signals may call:
// emit last in a member function, and touch no member after an emission.
class Connector : public QObject
{
    Q_OBJECT
public:
    Connector(Attribute_t attributes, LinkSettings settings, QObject* parent = nullptr);
    ~Connector() override;

    // Ends the running transfer without a report: nothing more of it goes to the robot but the rest
    // of a Wi-Fi or USB package being written at that moment, which then ends it; none of its waits
    // runs on after that. Once its finished frame has gone the robot may hold the whole file: the
    // transfer is not taken back, nothing more of it is sent, and the robot's answer ends it as
    // when no cancel came (false).
    virtual bool cancel();
    // Logs the bytes as "0X0A 0XAA".
    static void ByteArrayPrint(const QByteArray& bytes);

    const LinkSettings& settings() const { return m_settings; }

    // Where a file upload stands: the request awaits the go-ahead, the packages go out, the
    // finished frame awaits the robot's completion reply. A reply that belongs to a transfer is
    // taken only at its stage; elsewhere it is logged and ignored.
    enum TransferStage { NoTransfer, Requesting, Sending, Finishing };
    Q_ENUM(TransferStage)
    TransferStage transferStage() const { return m_transferStage; }
    // The finished frame of the transfer has gone: only the robot's answer, or the wait for it,
    // ends it.
    bool transferPastReturn() const { return m_transferStage == Finishing; }
    // What a transfer cut short by the end of its link is told as once its finished frame has
    // gone: the robot may hold the file, so it has not failed.
    static QString endedUnconfirmedMessage();

public slots:
    virtual void linkToRobot() = 0;
    virtual void sendFile(QString path, int type, QString name, bool progress) = 0;
    virtual void getRealTimeData() = 0;
    // Drops the frame; the links that carry frames override it. The frame stays the caller's.
    virtual void sendPacket(QByteArray* frame, Net::Channel channel);
    virtual void sendRealTimeRequestData() = 0;
    virtual void keepLive() = 0;

signals:
    void onConnected();
    void onConnectErrorMessage(int p_ErrorId, QString p_Message);
    void onSendFileSuccess();
    void onSendFileErrorMessage(int p_ErrorId, QString p_Message);
    void onVersionCompatibleParse(bool bConnected);
    void onsendSensorType(QStringList data);
    void onsendSensorValue(QStringList data);
    void packetHandle(QByteArray* p_pPacket);
    void onsendCollectionValue(QStringList data);
    // Index of the package just sent, index of the last package. A listener may cancel the
    // transfer: nothing more of it goes, the finished frame after the last package neither.
    void onsigSendFileDataPackageProgress(qint64, qint64);
    // An up link is lost and about to let go of the robot, before its loss is reported: what a
    // listener sends now goes out before the connections close, without waiting for an answer
    // (a stopped run's switch-off frames). A listener must not delete the link.
    void linkEnding();

public:
    Attribute_t m_attribute;
    bool m_bConnected = false;
    bool m_bProgramState = true;
    bool m_bCanceled = false;
    int m_nCoreboxVersion = 0;
    QString m_strCoreboxVersion;
    int cnMP3FileVersion = 0;
    int enMP3FileVersion = 0;
    quint8 m_nCoreboxMajor = 0;
    int m_nCoreboxVersionAtConnect = 0;

protected:
    // Whether the upload stands at one of the stages a reply belongs to; a reply out of place is
    // logged.
    bool atStage(std::initializer_list<TransferStage> stages, const char* reply) const;

    const LinkSettings m_settings;
    TransferStage m_transferStage = NoTransfer;
    // The link's end (or the end of the attempt) was reported: the robot was let go, and nothing
    // connects to it or is sent to it again, by any path, until linkToRobot starts over.
    bool m_bLinkEnded = false;
};

} // namespace Net
