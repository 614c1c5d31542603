#pragma once

#include "net/Connector.h"
#include "net/ConnectorFactory.h"
#include "net/Functor.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <functional>

class QTimer;

namespace Net {

// The facade over the one robot link: creates and drops the connector, forwards sends to it,
// relays its signals, dispatches received frames by command word to registered handlers, and
// runs single-file transfers and the download queue. Created on first use, never deleted.
class ConnectorInstance : public QObject
{
    Q_OBJECT
public:
    struct DownloadItem
    {
        QString path;
        QString name; // the name on the robot
        int type; // file type code; 11 marks robot application files, looked up before sending
    };

    static constexpr unsigned int FileExistsReply = 0xA007;
    static constexpr int FileExistsTimeoutMs = 3000;

    static ConnectorInstance* getInstance();

    // Replaces the connector (the old one goes without a message). Kinds 1 to 3 read the link
    // settings first; settings that cannot be used leave no connector and are reported.
    void Create(CONNECT_TYPE type, Attribute_t attributes);
    void linkToRobot();
    void unlink();
    // The frame stays the caller's.
    void sendPacket(QByteArray* frame, Net::Channel channel);
    Connector* getConnector() const { return m_pConnector; }
    // A connector is there and linked to its robot.
    bool isLinked() const { return m_pConnector && m_pConnector->m_bConnected; }
    int type() const { return m_connectType; }
    int coreboxVersion() const;
    QString getCoreboxVersion() const;

    void enterBackground();
    void enterForeground();

    // Installs a handler for a command word, deleting the one there.
    template <class T> void addHandle(unsigned int p_Command, T* p_pObject, void (T::*p_Method)(QByteArray*))
    {
        removeHandle(p_Command);
        m_handles.insert(p_Command, new Functor<T>(p_pObject, p_Method));
    }
    void removeHandle(unsigned int p_Command);
    bool hasHandle(unsigned int p_Command) const { return m_handles.contains(p_Command); }

    // File transfers. One runs at a time: while one is under way another is refused (false),
    // nothing of it is sent or reported, and the one under way goes on.
    bool sendFile(QString path, int type, QString name, bool progress);
    // Takes the items over (the caller's list is left empty) and starts the queue; refused, the
    // caller keeps its list.
    bool download(QList<DownloadItem>& items);
    // One queue step.
    void fileExists();
    // Asks the robot whether it holds the file; the answer (0xA007) or a time-out follows.
    void fileExists(int type, QString path, QString name);
    void next();
    // Ends the transfer under way without a report; true when it has ended. A file whose finished
    // frame has gone may be on the robot already: it is not taken back, the files queued after it
    // are dropped, and the robot's answer is reported as it comes (false).
    bool cancel();
    void sendStartInstallApkCommand();

    template <class T> void setFileExistsHandle(T* object, void (T::*method)(QByteArray*))
    {
        delete m_pFileExistsHandle;
        m_pFileExistsHandle = new Functor<T>(object, method);
    }
    // Removes the file-exists handle when it calls into p_pObject; another owner's handle stays.
    void removeFileExistsHandle(const void* p_pObject);
    bool hasFileExistsHandle(const void* p_pObject) const;
    // An empty function stands for the default.
    void setSendFileSuccessHandle(std::function<void()> handle);
    void setSendFileProgressHandle(std::function<void(qint64, qint64)> handle);
    void resetSendFileSuccessHandle();
    void resetSendFileProgressHandle();

    void fileExistsResponeHandle(QByteArray* packet);
    void fileExistsResponeInternalHandle(QByteArray* packet);

    bool isIdle() const { return m_bIdle; }
    // A single file or the queue is under way: from sendFile or download until it has finished,
    // failed or been cancelled. A queue whose link was dropped stays under way, to go on when a
    // link comes up again.
    bool transferUnderWay() const { return !m_bIdle; }
    // Why another transfer is refused, for the user.
    static QString transferUnderWayMessage();
    const QList<DownloadItem>& files() const { return m_files; }
    QTimer* fileExistsTimer() const { return m_pFileExistsTimer; }

    // Tests put a fake connector behind the facade; an empty factory restores the real one.
    void setConnectorFactory(ConnectorFactory factory);

    // Kind of the connector that the last Create asked for; 0 before any and after unlink.
    int m_connectType = CONNECT_NONE;
    // Kind that unlink dropped; enterForeground creates it again.
    int m_lastConnectType = CONNECT_NONE;

signals:
    void connected();
    void connectErrorMessage(int p_ErrorId, QString p_Message);
    void versionCompatibleParse(bool bConnected);
    void sendSensorType(QStringList data);
    void sendSensorValue(QStringList data);
    void sendCollectionValue(QStringList data);
    void sendFileSuccess();
    void sendFileErrorMessage(int p_ErrorId, QString p_Message);
    // Queue steps begun, queue length at the start.
    void sigSendFileCountProgress(qint64, qint64);
    void sigSendFileDataPackageProgress(qint64, qint64);
    // The link's linkEnding: it is lost and closes its connections once the listeners return.
    void linkEnding();
    // transferUnderWay() changed; a transfer starting says so before anything of it is sent.
    void transferStateChanged(bool p_bUnderWay);

public slots:
    void onPacketHandle(QByteArray* p_pPacket);
    void onConnected();
    void onConnectErrorMessage(int p_ErrorId, QString p_Message);
    void onSendFileSuccess();
    void onSendFileErrorMessage(int p_ErrorId, QString p_Message);
    void onFileExistsTimeout();
    void onSigSendFileDataPackageProgress(qint64, qint64);

private:
    ConnectorInstance();
    ~ConnectorInstance() override;

    void bindSlot(Connector* connector);
    // A send with no connector fails at once; true when there is one.
    bool requireConnector();
    // Calls a copy: the handle may replace itself.
    void callSuccessHandle();
    void setIdle(bool p_bIdle);
    // Deletes the connector. A queue under way waits for the next link to go on. A single file
    // under way has ended: what to tell of it (failed, or past its finished frame that the robot
    // may hold it); empty when none was under way.
    QString dropConnector();

    static ConnectorInstance* m_pInstance;

    Connector* m_pConnector = nullptr;
    bool m_bConnectedBeforeBackground = false;
    // The attributes of the last Create, for the re-link after the background drop.
    Attribute_t m_lastAttributes;
    QMap<unsigned int, FunctorBase*> m_handles;
    ConnectorFactory m_factory;

    QList<DownloadItem> m_files;
    int m_nStarted = 0;
    int m_nTotal = 0;
    QTimer* m_pFileExistsTimer;
    bool m_bIdle = true;
    // The queue lost its link while under way: the next link that comes up takes it on.
    bool m_bInterrupted = false;
    bool m_bProgress = false;
    FunctorBase* m_pFileExistsHandle = nullptr;
    std::function<void()> m_successHandle;
    std::function<void(qint64, qint64)> m_progressHandle;
};

} // namespace Net
