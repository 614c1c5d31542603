#pragma once

#include "widgets/InternalDialog.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class AtomicFile;
class GifWidget;
class QCloseEvent;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

// Brings the connected robot up to date: asks the update service what is offered (the controller
// firmware of the CoreZ models, the robot applications of the others), shows it, and on the
// user's word downloads it into firmware/, checks it and hands it to the robot through the
// connection facade, the applications followed by the install command.
// The menu builds it on the stack without a parent, calls gotoCheck() and runs exec().
class FwUpDialog : public InternalDialog
{
    Q_OBJECT
public:
    // One robot application offered by the service.
    struct ApkInfo_t
    {
        QString packageName;
        QString verName;
        int verCode = 0;
        QString apkname; // the file name it is stored and uploaded under
        QString FilePath; // where it is downloaded from
    };

    static const int QueryTimeoutMs;
    // Tries of one application download, and the pause before each repetition.
    static const int DownloadAttempts;
    static const int RetryPauseMs;

    explicit FwUpDialog(QWidget* parent = nullptr);
    ~FwUpDialog() override;

    // "固件" for the CoreZ models, "机器人软件" for the others, by the current project type.
    static QString firmwareText();
    // The query of a project type; empty for a family the service has no list for. The
    // controller's version text is asked for only by the CoreZ models.
    static QString queryAddress(int p_projectType, const QString& p_coreboxVersion);
    // The last path component of a file name from a reply; empty when it has none.
    static QString safeFileName(const QString& p_name);
    // The firmware folder (SandBox) + "/" + the series folder of a project type + "/" (+
    // "download/" for the CoreZ models): where its downloads go.
    static QString downloadFolder(int p_projectType);
    static QString versionFilePath();

    // Starts the query of the service on a worker thread.
    void gotoCheck();
    // The query itself, on the worker: the body of the answer, empty when none came in time.
    static QByteArray checkfw(QString p_address);

    void replyGetedJson(const QByteArray& p_reply);
    void parseJson(QByteArray p_json);
    void parseCoreZJson(QByteArray p_json);
    void updateWidgetState();

    // Empties the download folder of the current project type of the files the program put there.
    // False, with what the user is told, where the folder cannot be used.
    bool clearApkDir(QString* p_pWhy);
    void downloadApp(QString p_series, QString p_url);
    void downloadTarselApk(QString p_series);
    // The robot's answer to the question about the version file.
    void jsonfileExistsHandle(QByteArray* p_reply);

    void UpdateFileCountProgress(qint64 p_n, qint64 p_total);
    void ShowInstallApkWidget();
    void sendStartInstallApkCommand();

    // Escape ends the dialog through here: the close steps come first, as for close().
    void reject() override;

signals:
    // Applications downloaded so far, applications offered.
    void downloadProgress(qlonglong bytesSent, qlonglong bytesTotal);

public slots:
    void onButtonClicked(int p_Index);
    void getmyReply();
    void replyCoreZDownload(QNetworkReply* reply);
    void replyCoreXDownload(QNetworkReply* reply);
    void onDownloadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onCoreZLocalDownloadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onDownloadDataPackageProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onCoreXSendFileCountProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onDownloadApkDataPackageProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onReadyRead();
    void onRedirected(QUrl url);

protected:
    void closeEvent(QCloseEvent* event) override;

    // Withdraws everything that could still reach the dialog: the download, the facade's
    // transfer and the handles given to it.
    void runCloseSteps();
    // Hides the version lines and stops and hides the animation.
    void clearView();
    // Replaces the button row when it shows other texts.
    void showButtons(const QStringList& p_texts);
    // The end of an update that cannot go on: what failed, and "关闭".
    void showFailure(const QString& p_what);
    // Another file is on its way to the robot: the facade refused this one, which ends the update.
    void refuseWhileTransferring();
    // A line under the status that names what the user should know besides it.
    void showNote(const QString& p_text);
    void showNoData();
    void askForVersionFile();
    // Whether the downloaded firmware has the size and CRC-32 that the service gave. A file that is
    // not the user's own is not read: p_pNote then says whose it is or who may write it.
    bool firmwareMatches(const QString& p_path, QString* p_pNote) const;
    // The applications downloaded for the series, their paths in file name order.
    QStringList downloadedApps() const;
    // Removes the downloaded firmware, at p_path, from its folder.
    void removeDownload(const QString& p_path);
    // Ends the current download without its finishing slot being called.
    void dropDownload();
    // The common end of a download: what is left written, the file closed, the reply let go.
    // True when the file arrived whole and was written.
    bool endDownload(QNetworkReply* reply);

    QFutureWatcher<QByteArray> replyWatcher;
    QLabel* statusLabel = nullptr;
    GifWidget* gifWidget = nullptr;
    QLabel* latestVersionLabel = nullptr;
    QLabel* currentVersionLabel = nullptr;
    QLabel* noteLabel = nullptr;
    QNetworkAccessManager* downloadManager = nullptr;
    QNetworkReply* downloadReply = nullptr;
    QProgressBar* progressBar = nullptr;
    QList<ApkInfo_t> mApkInfo;
    QString verName;
    QString fileLen;
    QString fileCrc;
    QString fileName;
    // Takes the current download's place in its folder only once it has arrived whole.
    std::unique_ptr<AtomicFile> localFile;
    QString seriesDir;
    bool needUpdate = false;
    int readyUpdateCount = 0;

    bool m_updateStarted = false;
    // The dialog asked the robot through the facade (the lookup, or a transfer the facade took):
    // closing withdraws it. A transfer of another owner's is not touched.
    bool m_robotAsked = false;
    bool m_closing = false;
    int m_attempts = 0;
};

// The robot's controller version as shown: the hexadecimal form of the CoreZ models' version
// text, the version text of the others' version code.
QString currentVersion();
