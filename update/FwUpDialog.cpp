/*
 * Finds out whether newer robot software exists, downloads it and passes it to the robot, showing
 * the progress in one dialog. A query on a worker thread ends in getmyReply, which reads either
 * one firmware offer (CoreZ models) or a list of applications (robot family 1). Firmware is
 * checked by size and CRC-32 and then sent as a single file; applications are fetched one after
 * another, and the robot is then asked whether it holds the version file before a queue is sent.
 * fileName, seriesDir, localFile and downloadReply describe the one current download, so downloads
 * cannot overlap. Closing sets m_closing, which stops a late query answer, retry or lookup answer
 * from acting.
 */
#include "update/FwUpDialog.h"

#include "core/AtomicFile.h"
#include "core/CSS.h"
#include "core/CommonHelper.h"
#include "core/Config.h"
#include "core/FolderEntries.h"
#include "core/ForeignFile.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "core/RegularFile.h"
#include "core/SandBox.h"
#include "core/VisibleText.h"
#include "net/CRC32.h"
#include "net/ConnectorInstance.h"
#include "core/JsonRead.h"
#include "update/AsyncJob.h"
#include "update/UpdateRequest.h"
#include "update/UpdateSettings.h"
#include "update/VersionCheck.h"
#include "widgets/GifWidget.h"
#include "widgets/StatusRow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const int FwUpDialog::QueryTimeoutMs = 3000;
// Tries for each application, the first one included; replyCoreXDownload sets the counter back
// after a success.
const int FwUpDialog::DownloadAttempts = 3;
const int FwUpDialog::RetryPauseMs = 1000;

namespace {

// The "series" of the application-list query by robot family; families without a row have no
// list.
struct SeriesRow
{
    int family;
    const char* series;
};

const SeriesRow kApplicationSeries[] = {
    // robot family, series
    {1, "r"},
    {2, "p"},
    {5, "w"},
    {3, "y3"},
};

const char* const kFirmwareSeries = "R0";
const char* const kVersionFileName = "updateVerCode.json";

// Robot-side kinds of the files this dialog sends.
const int kFirmwareFileKind = 3;
const int kApplicationFileKind = 11;

Net::ConnectorInstance* facade()
{
    return Net::ConnectorInstance::getInstance();
}

int projectType()
{
    return CommonHelper::getInstance()->getProjectType();
}

QString countText(qint64 p_n, qint64 p_total)
{
    return QStringLiteral("%1/%2").arg(p_n).arg(p_total);
}

QString percentText(qint64 p_done, qint64 p_total)
{
    // The total must not be zero, which the callers check first. Three significant digits are
    // kept: 2 of 7 gives "28.6%".
    return QString::number(100.0 * double(p_done) / double(p_total), 'g', 3) + QLatin1Char('%');
}

// The series folder of a project type's downloads: "R0" for the CoreZ models, "R9" for type 10,
// "R5" for the others.
QString seriesOf(int p_projectType)
{
    if (isCoreZModel(p_projectType))
        return QLatin1String(kFirmwareSeries);
    return p_projectType == 10 ? QStringLiteral("R9") : QStringLiteral("R5");
}

QString seriesFolder(const QString& p_series)
{
    // The path ends in a slash, so a file or subfolder name can be appended directly.
    return SandBox::path(SandBox::Folder::Firmware) + QLatin1Char('/') + p_series + QLatin1Char('/');
}

// The downloads' folder below the firmware folder.
QString downloadsBelow(const QString& p_series, bool p_firmware)
{
    // Gives "R0/download" for firmware of series R0, and plain "R5" for applications of series R5.
    // It must name the same folder as downloadFolder does.
    return p_firmware ? p_series + QStringLiteral("/download") : p_series;
}

// How an unusable entry of a list is named to the user: its file name as given, controls and
// direction controls spelled out, else its package name, else its place in the list.
QString shownEntryName(const QString& p_name, const QString& p_packageName, int p_index)
{
    const QString shown = VisibleText::escapeControls(p_name);
    if (!shown.isEmpty())
        return shown;
    if (!p_packageName.isEmpty())
        return VisibleText::escapeControls(p_packageName);
    // The place is counted from one for the user: index 0 is shown as "#1".
    return QStringLiteral("#%1").arg(p_index + 1);
}

// Where an uploaded application file (or the version file) lands on the robot.
QString robotSideName(const QString& p_fileName)
{
    // The version file, for example, becomes "/upload/apk/updateVerCode.json".
    return QStringLiteral("/upload/%1/%2").arg(QStringLiteral("apk"), p_fileName);
}

} // namespace

QString currentVersion()
{
    // The two kinds of robot report their version through different facade calls, and each has its
    // own conversion to text.
    if (isCoreZModel(projectType()))
        return toCoreboxVersionHex(facade()->getCoreboxVersion());
    return getStringofVersion(facade()->coreboxVersion());
}

FwUpDialog::FwUpDialog(QWidget* parent)
    : InternalDialog(tr("检查") + firmwareText() + tr("是否需要升级"), QStringList(), parent)
{
    setSize(500, 360);

    auto* layout = new QVBoxLayout(m_pContentWidget);
    auto* row = new StatusRow(tr("正在检测新版本"), m_pContentWidget);
    statusLabel = row->m_pLabel;
    statusLabel->setObjectName(QStringLiteral("FwUpDialog-status"));
    gifWidget = row->m_pGifWidget;

    QFont smallFont = CSS::font();
    smallFont.setPixelSize(12);

    // Until an answer arrives this holds the current version as a placeholder, which is why it
    // starts hidden.
    latestVersionLabel = new QLabel(tr("最新版本:") + currentVersion(), m_pContentWidget);
    latestVersionLabel->setObjectName(QStringLiteral("FwUpDialog-latest"));
    latestVersionLabel->setAlignment(Qt::AlignCenter);
    latestVersionLabel->setFont(smallFont);
    latestVersionLabel->hide();

    currentVersionLabel = new QLabel(tr("当前版本:") + currentVersion(), m_pContentWidget);
    currentVersionLabel->setObjectName(QStringLiteral("FwUpDialog-current"));
    currentVersionLabel->setAlignment(Qt::AlignCenter);
    currentVersionLabel->setFont(smallFont);

    noteLabel = new QLabel(m_pContentWidget);
    noteLabel->setObjectName(QStringLiteral("FwUpDialog-note"));
    noteLabel->setAlignment(Qt::AlignCenter);
    noteLabel->setWordWrap(true);
    noteLabel->setFont(smallFont);
    noteLabel->hide();

    progressBar = new QProgressBar(m_pContentWidget);
    progressBar->setObjectName(QStringLiteral("FwUpDialog-progress"));
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setFixedSize(500 / 2, 30);
    progressBar->setFont(smallFont);
    progressBar->hide();

    layout->addWidget(row, 2);
    layout->addWidget(noteLabel, 1);
    layout->addWidget(latestVersionLabel, 1, Qt::AlignCenter);
    layout->addWidget(currentVersionLabel, 1, Qt::AlignCenter);
    layout->addWidget(progressBar, 1, Qt::AlignCenter);

    setButtons({tr("取消")});
    connect(this, &DialogFrame::buttonClicked, this, &FwUpDialog::onButtonClicked);
    // Connected before gotoCheck gives the watcher a future, so a query that ends at once is not
    // missed.
    connect(&replyWatcher, &QFutureWatcher<QByteArray>::finished, this, &FwUpDialog::getmyReply);
}

FwUpDialog::~FwUpDialog()
{
    // A dialog deleted without having been closed must still drop its download and withdraw its
    // handles from the facade.
    if (!m_closing)
        runCloseSteps();
}

QString FwUpDialog::firmwareText()
{
    return isCoreZModel(projectType()) ? tr("固件") : tr("机器人软件");
}

QString FwUpDialog::queryAddress(int p_projectType, const QString& p_coreboxVersion)
{
    // The version is percent-encoded because it becomes a query value. This test precedes the
    // family table, so a CoreZ model gets the firmware query whatever its family.
    if (isCoreZModel(p_projectType)) {
        return UpdateSettings::firmwareUrl() + QStringLiteral("?series=") + QLatin1String(kFirmwareSeries)
            + QStringLiteral("&verName=") + QString::fromLatin1(QUrl::toPercentEncoding(p_coreboxVersion));
    }
    const int family = getRobotFamily(p_projectType);
    // Family 3, for example, asks with "?series=y3". A family without a row falls through to the
    // empty address.
    for (const SeriesRow& row : kApplicationSeries) {
        if (row.family == family)
            return UpdateSettings::applicationListUrl() + QStringLiteral("?series=") + QLatin1String(row.series);
    }
    return QString();
}

QString FwUpDialog::safeFileName(const QString& p_name)
{
    // Both separators: a name meant for another system must not climb out of the folder there
    // either.
    const int cut = std::max(p_name.lastIndexOf(QLatin1Char('/')), p_name.lastIndexOf(QLatin1Char('\\')));
    // Without a separator both searches give -1 and the whole name is kept. "../a\b.apk" becomes
    // "b.apk", and a name ending in a separator becomes empty, which callers treat as unusable.
    const QString name = p_name.mid(cut + 1);
    // These two name folders, not files.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    // A control character (a NUL above all) would cut the name short where the file is made.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return name;
}

QString FwUpDialog::downloadFolder(int p_projectType)
{
    const QString folder = seriesFolder(seriesOf(p_projectType));
    // CoreZ firmware lies one level deeper than the applications: "R0/download/" against, for
    // example, "R5/".
    return isCoreZModel(p_projectType) ? folder + QStringLiteral("download/") : folder;
}

QString FwUpDialog::versionFilePath()
{
    return Config::configFolder() + QLatin1Char('/') + QLatin1String(kVersionFileName);
}

// The query --------------------------------------------------------------------------------------

void FwUpDialog::gotoCheck()
{
    // The address is built here, on the GUI thread, so that the worker needs neither the facade
    // nor the project type.
    const QString address = queryAddress(projectType(), facade()->getCoreboxVersion());
    qCDebug(lcUpdate) << "FwUpDialog::gotoCheck" << QThread::currentThread() << "\n requesturl =" << address;
    // checkfw is static, so the address takes the object's place in runAsync. The worker holds no
    // pointer to the dialog, which may therefore be destroyed while the query runs.
    replyWatcher.setFuture(Utils::runAsync(nullptr, QThread::InheritPriority, &FwUpDialog::checkfw, address));
}

QByteArray FwUpDialog::checkfw(QString p_address)
{
    // Blocks the worker thread for the request; the body travels back as the future's result.
    return UpdateRequest::get(p_address, QueryTimeoutMs, UpdateRequest::NoRedirects);
}

void FwUpDialog::getmyReply()
{
    // The watcher may still deliver the end of a query after the close steps have run; the widgets
    // are then left alone.
    if (m_closing)
        return;
    const QFuture<QByteArray> future = replyWatcher.future();
    // A future that ended without a result has nothing for result() to return, so the count is
    // checked first. No result and an empty body are both shown as a missing connection.
    const QByteArray result = future.resultCount() > 0 ? future.result() : QByteArray();
    if (result.isEmpty())
        showNoData();
    else
        replyGetedJson(result);
}

void FwUpDialog::replyGetedJson(const QByteArray& p_reply)
{
    const int type = projectType();
    // Tested before the family, so that a CoreZ model which also belongs to family 1 is read as a
    // firmware offer, not as a list.
    if (isCoreZModel(type))
        parseCoreZJson(p_reply);
    else if (getRobotFamily(type) == 1)
        parseJson(p_reply);
    else
        qCDebug(lcUpdate) << "FwUpDialog::replyGetedJson: no reader for robot family" << getRobotFamily(type);
}

void FwUpDialog::parseJson(QByteArray p_json)
{
    QJsonObject reply;
    if (!UpdateRequest::readObject(p_json, &reply))
        return;

    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    // Counts the usable entries of this list. It stays fixed during the downloads while mApkInfo
    // shrinks, and the difference between the two is the progress shown.
    readyUpdateCount = 0;
    const QString controllerPackage = UpdateSettings::controllerPackage();
    QStringList unusable;
    for (int i = 0; i < data.size(); ++i) {
        // Entries that are not objects are passed over silently; they are not named among the
        // unusable ones.
        if (!data.at(i).isObject())
            continue;
        const QJsonObject entry = data.at(i).toObject();
        ApkInfo_t info;
        info.packageName = JsonRead::string(entry.value(QStringLiteral("packageName")));
        info.verName = JsonRead::string(entry.value(QStringLiteral("verName")));
        info.verCode = JsonRead::integer(entry.value(QStringLiteral("verCode")));
        info.apkname = JsonRead::string(entry.value(QStringLiteral("apkname")));
        info.FilePath = JsonRead::string(entry.value(QStringLiteral("FilePath")));
        qCDebug(lcUpdate) << "packageName =" << info.packageName << "verName =" << info.verName
                          << "verCode =" << info.verCode << "apkname =" << info.apkname << "FilePath =" << info.FilePath;
        // The controller application's version stands for the whole list as the latest version
        // shown.
        if (info.packageName == controllerPackage)
            verName = info.verName;

        // An entry that cannot be stored in its folder or fetched over the web is not offered.
        const QString offeredName = info.apkname;
        info.apkname = safeFileName(info.apkname);
        if (info.apkname.isEmpty() || !UpdateRequest::isWebAddress(info.FilePath)) {
            WRITE_LOG(1, QStringLiteral("FwUpDialog: application %1 of the list has no usable file name or no http or "
                                        "https address; it is not offered")
                             .arg(i));
            unusable << shownEntryName(offeredName, info.packageName, i);
            continue;
        }
        // Count and list grow together, so readyUpdateCount equals the number of entries this list
        // added to mApkInfo.
        ++readyUpdateCount;
        mApkInfo.append(info);
    }
    const QString unusableText = tr("以下文件无法使用：%1").arg(unusable.join(QStringLiteral(", ")));
    // A list of nothing usable is a failed check: no version file is written from it.
    if (!unusable.isEmpty() && readyUpdateCount == 0) {
        showFailure(tr("更新检查失败"));
        showNote(unusableText);
        return;
    }
    // An empty list is no failure: nothing is written and the dialog reports the software as up to
    // date.
    if (!data.isEmpty()) {
        Config config;
        QString errorText;
        // The whole reply is stored, not just the usable entries. It has to succeed before an
        // update is offered, since the version file is sent along with the applications.
        if (!config.updateLocalConfig(reply, &errorText)) {
            // The robot would be sent the old version file with the new applications.
            mApkInfo.clear();
            readyUpdateCount = 0;
            showFailure(tr("更新检查失败"));
            showNote(tr("版本文件无法写入：%1").arg(errorText));
            return;
        }
    }
    if (readyUpdateCount > 0)
        needUpdate = true;
    qCDebug(lcUpdate) << "FwUpDialog::parseJson -> readyUpdateCount:" << readyUpdateCount;
    updateWidgetState();
    // Shown last, beside the offer, so the user learns what the update will leave out.
    if (!unusable.isEmpty())
        showNote(unusableText);
}

void FwUpDialog::parseCoreZJson(QByteArray p_json)
{
    QJsonObject reply;
    if (!UpdateRequest::readObject(p_json, &reply))
        return;

    const QJsonValue dataValue = reply.value(QStringLiteral("data"));
    if (dataValue.isObject()) {
        const QJsonObject data = dataValue.toObject();
        const int code = JsonRead::integer(data.value(QStringLiteral("code")));
        verName = JsonRead::string(data.value(QStringLiteral("verName")));
        // Size and CRC are kept as the text the service gave; firmwareMatches turns them into
        // numbers and refuses the file if either cannot be read.
        fileLen = JsonRead::string(data.value(QStringLiteral("FileLen")));
        fileCrc = JsonRead::string(data.value(QStringLiteral("FileCrc")));
        const QString offeredName = JsonRead::string(data.value(QStringLiteral("FileName")));
        // An unusable name becomes empty here, and the offer is still shown. onButtonClicked stops
        // before the download when fileName is empty.
        fileName = safeFileName(offeredName);
        needUpdate = code == 1;
        qCDebug(lcUpdate) << "code =" << code << "verName =" << verName << "FileLen =" << fileLen
                          << "FileCrc =" << fileCrc << "FileName =" << offeredName;
    }
    updateWidgetState();
}

// What the dialog shows ---------------------------------------------------------------------------

void FwUpDialog::clearView()
{
    // Clears what belongs to the checking stage. The progress bar is left out because the progress
    // slots call this and show the bar right afterwards.
    latestVersionLabel->hide();
    currentVersionLabel->hide();
    noteLabel->hide();
    gifWidget->m_pMovie->stop();
    gifWidget->hide();
}

void FwUpDialog::showButtons(const QStringList& p_texts)
{
    QStringList current;
    for (const QPushButton* button : qAsConst(m_buttons))
        current << button->text();
    // The progress slots call this at each report, so the buttons are set anew only when their
    // texts really change.
    if (current != p_texts)
        setButtons(p_texts);
}

void FwUpDialog::updateWidgetState()
{
    // Only this branch adds the second button, which onButtonClicked takes as the order to start.
    if (needUpdate) {
        latestVersionLabel->setText(tr("最新版本:") + toCoreboxVersionHex(verName));
        latestVersionLabel->show();
        statusLabel->setText(tr("发现新版本") + firmwareText());
        gifWidget->m_pMovie->stop();
        gifWidget->hide();
        showButtons({tr("暂不升级"), tr("马上升级")});
    } else {
        latestVersionLabel->setText(tr("最新版本:") + verName);
        latestVersionLabel->hide();
        statusLabel->setText(tr("当前") + firmwareText() + tr("已经是最新版本"));
        gifWidget->m_pMovie->stop();
        gifWidget->hide();
    }
}

void FwUpDialog::refuseWhileTransferring()
{
    // showFailure must come before showNote, because it hides the note through clearView.
    showFailure(tr("更新失败"));
    showNote(Net::ConnectorInstance::transferUnderWayMessage());
}

void FwUpDialog::showNote(const QString& p_text)
{
    noteLabel->setText(p_text);
    noteLabel->show();
}

void FwUpDialog::showNoData()
{
    statusLabel->setText(tr("请连接网络"));
    gifWidget->m_pMovie->stop();
    gifWidget->hide();
}

void FwUpDialog::showFailure(const QString& p_what)
{
    // Hides the note as well, so a caller with a reason to give calls showNote after this.
    clearView();
    progressBar->hide();
    statusLabel->setText(firmwareText() + p_what);
    showButtons({tr("关闭")});
}

void FwUpDialog::onDownloadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // Nothing can be shown without a total: zero would divide by zero in percentText, and -1 is
    // Qt's mark for an unknown size.
    if (bytesTotal == 0 || bytesTotal == -1)
        return;
    qCDebug(lcUpdate) << "FwUpDialog::onDownloadProgress" << bytesSent << bytesTotal << percentText(bytesSent, bytesTotal);
    clearView();
    // For applications the two values count files, not bytes: replyCoreXDownload emits 1 and 3
    // after the first of three. Equal values mean the last file has arrived.
    if (bytesSent == bytesTotal) {
        statusLabel->setText(firmwareText() + tr("下载完成.") + countText(bytesSent, bytesSent));
        progressBar->setMaximum(int(bytesSent));
    } else {
        statusLabel->setText(tr("In the") + firmwareText() + tr("下载中...") + countText(bytesSent, bytesTotal));
        progressBar->setMaximum(int(bytesTotal));
    }
    progressBar->setValue(int(bytesSent));
    progressBar->show();
    showButtons({tr("取消")});
}

void FwUpDialog::onCoreZLocalDownloadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // The firmware's progress comes straight from the network reply and is in bytes; the total is
    // -1 when the server gives no length.
    if (bytesTotal == 0 || bytesTotal == -1)
        return;
    qCDebug(lcUpdate) << "FwUpDialog::onCoreZLocalDownloadProgress" << bytesSent << bytesTotal
                      << percentText(bytesSent, bytesTotal);
    clearView();
    if (bytesSent == bytesTotal) {
        statusLabel->setText(firmwareText() + tr("下载完成."));
        progressBar->setMaximum(int(bytesSent));
    } else {
        statusLabel->setText(tr("In the") + firmwareText() + tr("下载中..."));
        progressBar->setMaximum(int(bytesTotal));
    }
    progressBar->setValue(int(bytesSent));
    progressBar->show();
    showButtons({tr("取消")});
}

void FwUpDialog::onDownloadDataPackageProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // Besides the missing total, a negative count is turned away, since the bar's range starts at
    // zero.
    if (bytesSent < 0 || bytesTotal <= 0)
        return;
    qCDebug(lcUpdate) << "FwUpDialog::onDownloadDataPackageProgress" << bytesSent << bytesTotal
                      << percentText(bytesSent, bytesTotal);
    clearView();
    // The larger value is the maximum, so a count beyond the total still fills the bar: 12 of 10
    // sets both maximum and value to 12.
    progressBar->setMaximum(int(std::max(bytesSent, bytesTotal)));
    progressBar->setValue(int(bytesSent));
    progressBar->show();
    if (bytesSent < bytesTotal) {
        statusLabel->setText(tr("In the") + firmwareText() + tr("传输中..."));
        showButtons({tr("取消")});
    } else {
        statusLabel->setText(firmwareText() + tr("传输完成"));
        // The transfer is over, so the button now offers to close instead of to cancel.
        showButtons({tr("关闭")});
    }
}

void FwUpDialog::onCoreXSendFileCountProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // The values are file counts here: which file of the queue is being sent, and how many there
    // are.
    UpdateFileCountProgress(bytesSent, bytesTotal);
}

void FwUpDialog::UpdateFileCountProgress(qint64 p_n, qint64 p_total)
{
    qCDebug(lcUpdate) << "FwUpDialog::UpdateFileCountProgress" << p_n << p_total;
    clearView();
    statusLabel->setText(tr("In the") + firmwareText() + tr("传输中...") + countText(p_n, p_total));
    // Each new file starts the bar again from zero; onDownloadApkDataPackageProgress then moves it
    // with the packages of that file.
    progressBar->setMaximum(100);
    progressBar->setValue(0);
}

void FwUpDialog::onDownloadApkDataPackageProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    qCDebug(lcUpdate) << "FwUpDialog::onDownloadApkDataPackageProgress" << bytesSent << bytesTotal;
    clearView();
    progressBar->show();
    const qlonglong larger = std::max(bytesSent, bytesTotal);
    // With 0 of 0 the old range stays, because a range from 0 to 0 would turn the bar into Qt's
    // busy indicator.
    if (bytesSent < bytesTotal || larger != 0) {
        progressBar->setMaximum(int(larger));
        progressBar->setValue(int(bytesSent));
    }
}

void FwUpDialog::ShowInstallApkWidget()
{
    qCDebug(lcUpdate) << "FwUpDialog::ShowInstallApkWidget";
    clearView();
    statusLabel->setText(tr("请前往机器人端确认安装."));
    progressBar->setMaximum(100);
    progressBar->setValue(100);
    // Reached in two ways: after the queue has been sent, and directly when the robot already
    // holds the version file. In both cases the robot is told to start installing.
    sendStartInstallApkCommand();
    showButtons({tr("关闭")});
}

void FwUpDialog::sendStartInstallApkCommand()
{
    facade()->sendStartInstallApkCommand();
}

// Buttons and closing ------------------------------------------------------------------------------

void FwUpDialog::onButtonClicked(int p_Index)
{
    // The first button is the closing one in each set the dialog shows: cancel, not now, or close.
    if (p_Index == 0) {
        close();
        return;
    }
    const int type = projectType();
    // The second button works once per dialog. m_updateStarted stays set after a failure, so the
    // user opens the dialog again for a new attempt.
    if (p_Index != 1 || !needUpdate || getRobotFamily(type) != 1 || m_updateStarted)
        return;
    m_updateStarted = true;
    QString why;
    // Old files must go first: downloadedApps later lists every .bin and .apk file of the user in
    // the folder, so leftovers would be sent to the robot with the new ones.
    if (!clearApkDir(&why)) {
        showFailure(tr("下载失败"));
        showNote(why);
        return;
    }
    // Applications take their names and addresses from the list; only the firmware path below
    // needs fileName from the offer.
    if (!isCoreZModel(type)) {
        downloadTarselApk(seriesOf(projectType()));
        return;
    }
    if (fileName.isEmpty()) {
        WRITE_LOG(1, QStringLiteral("FwUpDialog: the firmware offer names no file; nothing is downloaded"));
        showFailure(tr("下载失败"));
        return;
    }
    // The name is percent-encoded so that a space, ? or # in it stays part of the path.
    downloadApp(QLatin1String(kFirmwareSeries), UpdateSettings::fileServerRoot() + QStringLiteral("/stmfile/")
                                                    + QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
}

void FwUpDialog::closeEvent(QCloseEvent* event)
{
    runCloseSteps();
    InternalDialog::closeEvent(event);
}

void FwUpDialog::reject()
{
    runCloseSteps();
    InternalDialog::reject();
}

void FwUpDialog::runCloseSteps()
{
    // Set first, so that a query answer, a waiting retry or a lookup answer arriving later finds
    // the dialog closing and does nothing.
    m_closing = true;
    dropDownload();
    // Only a dialog that has asked something of the robot cancels there; otherwise closing it
    // would stop a transfer started elsewhere.
    if (m_robotAsked) {
        facade()->cancel();
        facade()->resetSendFileSuccessHandle();
        facade()->resetSendFileProgressHandle();
    }
    // The handle set in askForVersionFile refers to this dialog and must not outlive it.
    facade()->removeFileExistsHandle(this);
}

// Downloads ---------------------------------------------------------------------------------------

bool FwUpDialog::clearApkDir(QString* p_pWhy)
{
    const int type = projectType();
    // Opens the folder that downloadApp will write to for the same project type. Only a failure to
    // open it stops the update; files that cannot be removed are logged and stay.
    const SandBox::Opened folder = SandBox::open(SandBox::Folder::Firmware, downloadsBelow(seriesOf(type), isCoreZModel(type)));
    if (!folder.ok()) {
        *p_pWhy = folder.shown();
        return false;
    }
    // Only the files the program put there go: a link, a folder or another user's file stays.
    int error = 0;
    const QList<QByteArray> names = FolderEntries::names(folder.handle(), &error);
    if (error != 0)
        WRITE_LOG(1, QStringLiteral("FwUpDialog: %1 cannot be listed, its old files stay: %2")
                         .arg(folder.path(), qt_error_string(error)));
    for (const QByteArray& name : names) {
        const int removal = FolderEntries::removeOwnFile(folder.handle(), name);
        // ENOENT means the file has gone in the meantime, which is the wanted end. EPERM marks an
        // entry that is deliberately kept, so it is logged with level 0 instead of 1.
        if (removal != 0 && removal != ENOENT)
            WRITE_LOG(removal == EPERM ? 0 : 1, QStringLiteral("FwUpDialog: %1/%2 not removed: %3")
                                                    .arg(folder.path(), QFile::decodeName(name),
                                                         removal == EPERM ? QStringLiteral("a link, a folder or another user's file")
                                                                          : qt_error_string(removal)));
    }
    return true;
}

// Starts one download and returns at once. The caller sets fileName beforehand; the reply's
// finished signal leads on to replyCoreZDownload or replyCoreXDownload.
void FwUpDialog::downloadApp(QString p_series, QString p_url)
{
    if (!UpdateRequest::isWebAddress(p_url)) {
        WRITE_LOG(1, QStringLiteral("FwUpDialog: a download address that is not http or https is not fetched"));
        showFailure(tr("下载失败"));
        return;
    }
    const bool firmware = isCoreZModel(projectType());
    // Remembered so that the check, the removal and the listing of the downloads later open the
    // folder this one is written to.
    seriesDir = p_series;
    // The download is written through the folder's handle, held by the file until it is done.
    QString why;
    const SandBox::Opened downloads = SandBox::open(SandBox::Folder::Firmware, downloadsBelow(p_series, firmware));
    // The two failures keep their reasons in different places, so the note below takes either the
    // text for a folder that cannot be opened or the one for a folder that cannot be written.
    if (!downloads.ok() || !SandBox::writable(downloads, &why)) {
        showFailure(tr("下载失败"));
        showNote(downloads.ok() ? why : downloads.shown());
        return;
    }
    const QString destination = downloads.path() + QLatin1Char('/') + fileName;

    // Must come before localFile is replaced: it stops the former reply and discards its file, so
    // no data of the old download can reach the new file.
    dropDownload();
    localFile = std::make_unique<AtomicFile>(downloads.handle(), downloads.path(), fileName);
    localFile->setOwnerOnly(true);
    if (!localFile->open()) {
        WRITE_LOG(1, QStringLiteral("FwUpDialog: %1 cannot be written: %2").arg(destination, localFile->errorString()));
        showFailure(tr("下载失败"));
        return;
    }

    if (!downloadManager)
        downloadManager = new QNetworkAccessManager(this);
    // Strict parsing takes the address as it stands, without Qt's tolerant corrections.
    QNetworkRequest request{QUrl(p_url, QUrl::StrictMode)};
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = downloadManager->get(request);
    downloadReply = reply;
    if (firmware) {
        // The handler is given its own reply, so it can compare it with downloadReply and ignore
        // one that is no longer current.
        connect(reply, &QNetworkReply::finished, this, [this, reply] { replyCoreZDownload(reply); });
        connect(reply, &QNetworkReply::downloadProgress, this, &FwUpDialog::onCoreZLocalDownloadProgress);
    } else {
        connect(reply, &QNetworkReply::finished, this, [this, reply] { replyCoreXDownload(reply); });
        // Runs once for each application, on the dialog's own signal; the unique connection keeps
        // one report from being shown several times.
        connect(this, &FwUpDialog::downloadProgress, this, &FwUpDialog::onDownloadProgress, Qt::UniqueConnection);
    }
    connect(reply, &QNetworkReply::readyRead, this, &FwUpDialog::onReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &FwUpDialog::onRedirected);
    qCDebug(lcUpdate) << "filepath = " << destination;
    qCDebug(lcUpdate) << "download App" << p_url;
}

void FwUpDialog::downloadTarselApk(QString p_series)
{
    // An empty list is a normal case: replyCoreXDownload calls this after the last application
    // too, and nothing must start then.
    if (mApkInfo.isEmpty())
        return;
    // The first entry stays in the list until its download succeeds, so a retry fetches the same
    // application again.
    fileName = mApkInfo.first().apkname;
    downloadApp(p_series, mApkInfo.first().FilePath);
}

void FwUpDialog::onReadyRead()
{
    if (!downloadReply || !localFile || !localFile->isOpen())
        return;
    // A failed file fails on each further write, so only the first failure is put in the debug
    // output. The download itself runs on, and endDownload settles the result.
    const bool failedBefore = localFile->failed();
    if (!localFile->write(downloadReply->readAll()) && !failedBefore)
        qCDebug(lcUpdate) << "FwUpDialog: writing" << localFile->fileName() << "failed:" << localFile->errorString();
}

void FwUpDialog::onRedirected(QUrl url)
{
    qCDebug(lcUpdate) << "FwUpDialog::onRedirected(url)" << url;
}

void FwUpDialog::dropDownload()
{
    if (downloadReply) {
        QNetworkReply* reply = downloadReply;
        // The member is cleared and the signals cut before abort(), because abort() emits
        // finished. The handler would otherwise take the cancelled download for a failed one and
        // start a retry.
        downloadReply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
        if (localFile)
            localFile->discard();
    }
}

void FwUpDialog::removeDownload(const QString& p_path)
{
    // Only the firmware path removes a download, hence the fixed "true" for its subfolder. The
    // file is found by fileName in the opened folder; p_path serves the log alone.
    const SandBox::Opened folder =
        SandBox::open(SandBox::Folder::Firmware, downloadsBelow(seriesDir, true), SandBox::Missing::Fail);
    // When the folder cannot be opened, EPERM merely marks the failure; the log then gives the
    // folder's own reason.
    const int removal = folder.ok() ? FolderEntries::removeOwnFile(folder.handle(), QFile::encodeName(fileName)) : EPERM;
    if (removal != 0)
        WRITE_LOG(1, QStringLiteral("FwUpDialog: %1 not removed: %2")
                         .arg(p_path, folder.ok() ? qt_error_string(removal) : folder.reason()));
}

QStringList FwUpDialog::downloadedApps() const
{
    // Listed through the folder's handle: the regular files of the user's own that the downloads
    // left there, by name; a link, a folder or another user's file is no download.
    const SandBox::Opened folder = SandBox::open(SandBox::Folder::Firmware, seriesDir, SandBox::Missing::Fail);
    if (!folder.ok())
        return {};
    int error = 0;
    QStringList names;
    for (const QByteArray& name : FolderEntries::names(folder.handle(), &error)) {
        const QString shown = QFile::decodeName(name);
        struct stat status;
        // The suffix is compared without regard to case, so "A.APK" counts. AT_SYMLINK_NOFOLLOW
        // examines a link itself instead of its target, and the regular-file test then rejects it.
        if ((shown.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive) || shown.endsWith(QLatin1String(".apk"), Qt::CaseInsensitive))
            && ::fstatat(folder.handle(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_uid == ::geteuid())
            names.append(shown);
    }
    if (error != 0)
        WRITE_LOG(1, QStringLiteral("FwUpDialog: %1 cannot be listed: %2").arg(folder.path(), qt_error_string(error)));
    // A folder listing has no dependable order; sorting makes the queue the same for the same
    // files.
    std::sort(names.begin(), names.end());
    QStringList files;
    for (const QString& name : qAsConst(names))
        files.append(folder.path() + QLatin1Char('/') + name);
    return files;
}

bool FwUpDialog::firmwareMatches(const QString& p_path, QString* p_pNote) const
{
    bool sizeRead = false;
    // Decimal digits only: a size such as "0x10" fails to parse, and the firmware is then refused
    // without being opened.
    const qint64 expectedSize = fileLen.toLongLong(&sizeRead, 10);
    bool crcRead = false;
    const uint expectedCrc = fileCrc.toUInt(&crcRead, 10);
    // Read through the downloads folder's handle, as it was written.
    const SandBox::Opened folder =
        SandBox::open(SandBox::Folder::Firmware, downloadsBelow(seriesDir, true), SandBox::Missing::Fail);
    QFile file(p_path);
    QString why = folder.reason();
    ForeignFile foreign;
    // The order matters: the file is opened only when both numbers were read and the folder is
    // open, since openOwn needs the folder's handle.
    if (!sizeRead || !crcRead || !folder.ok()
        || RegularFile::openOwn(file, folder.handle(), QFile::encodeName(fileName), QIODevice::ReadOnly, &why, &foreign)
               != RegularFile::Result::Opened) {
        qCDebug(lcUpdate) << "FwUpDialog: firmware size" << fileLen << "or CRC" << fileCrc << "unreadable, or"
                          << p_path << "cannot be read:" << why;
        // A note is written only for a file that counts as foreign. The caller relies on this: an
        // empty note makes it log a mismatch with the offer.
        if (foreign.isForeign()) {
            WRITE_LOG(1, QStringLiteral("FwUpDialog: %1 is not read: %2").arg(p_path, why));
            *p_pNote = tr("无法读取文件：%1").arg(VisibleText::escapeControls(QDir::toNativeSeparators(p_path))) + QLatin1Char('\n')
                + foreign.shown();
        }
        return false;
    }
    // The size is compared first, which spares reading a file that is too short or too long.
    if (file.size() != expectedSize) {
        qCDebug(lcUpdate) << "FwUpDialog: firmware of" << file.size() << "bytes, the service gave" << expectedSize;
        return false;
    }
    const CRC32* crc32 = CRC32::globalInstance();
    uint crc = 0;
    // The running CRC is passed into the next call, so the chunks give the CRC of the whole file:
    // 150 KiB is read as 64, 64 and 22 KiB.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        // Nothing read before the end means a read error; returning also keeps the loop from
        // running forever.
        if (chunk.isEmpty())
            return false;
        crc = crc32->cyg_ether_crc32_accumulate(crc, reinterpret_cast<const unsigned char*>(chunk.constData()),
                                                uint(chunk.size()));
    }
    qCDebug(lcUpdate) << "FwUpDialog: firmware CRC" << crc << "the service gave" << expectedCrc;
    return crc == expectedCrc;
}

bool FwUpDialog::endDownload(QNetworkReply* reply)
{
    qCDebug(lcUpdate) << "FwUpDialog: download of" << fileName << "ended, status"
                      << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool received = reply->error() == QNetworkReply::NoError;
    // Fetches what arrived after the last readyRead. It must run before downloadReply is cleared,
    // because onReadyRead reads through that member.
    if (received)
        onReadyRead();
    downloadReply = nullptr;
    reply->deleteLater();
    // The file is committed only after an error-free reply; a failed commit ends in the same
    // branch as a network error. localFile is set here, as downloadApp creates it before the
    // reply.
    if (received && localFile->commit()) {
        qCDebug(lcUpdate) << "success";
        return true;
    }
    localFile->discard();
    // The reason comes from the side that failed: the file when all data had arrived, the network
    // otherwise.
    const QString reason = received ? localFile->errorString() : reply->errorString();
    qCDebug(lcUpdate) << "error =" << reason;
    WRITE_LOG(1, QStringLiteral("FwUpDialog: the download of %1 failed: %2").arg(localFile->fileName(), reason));
    return false;
}

void FwUpDialog::replyCoreZDownload(QNetworkReply* reply)
{
    // A reply replaced or dropped since then must not end the current download.
    if (reply != downloadReply)
        return;
    if (!endDownload(reply)) {
        WRITE_LOG(1, QStringLiteral("FwUpDialog: the firmware download failed; nothing is sent"));
        showFailure(tr("下载失败"));
        return;
    }
    const QString path = localFile->fileName();
    QString note;
    if (!firmwareMatches(path, &note)) {
        if (note.isEmpty())
            WRITE_LOG(1, QStringLiteral("FwUpDialog: the downloaded firmware differs in size or CRC-32 from the offer; "
                                        "nothing is sent"));
        // Firmware that failed the check is not left in the folder.
        removeDownload(path);
        showFailure(tr("校验失败"));
        // After showFailure, which would hide the note again.
        if (!note.isEmpty())
            showNote(note);
        return;
    }
    connect(facade(), &Net::ConnectorInstance::sigSendFileDataPackageProgress, this,
            &FwUpDialog::onDownloadDataPackageProgress, Qt::UniqueConnection);
    // m_robotAsked is set only once the facade has accepted the file, so closing after a refusal
    // leaves the other transfer alone.
    if (facade()->sendFile(path, kFirmwareFileKind, fileName, false))
        m_robotAsked = true;
    else
        refuseWhileTransferring();
}

void FwUpDialog::replyCoreXDownload(QNetworkReply* reply)
{
    if (reply != downloadReply)
        return;
    if (!endDownload(reply)) {
        // With three attempts, the first and second failure each lead to a retry after the pause,
        // and the third ends the update. The timer belongs to the dialog and dies with it.
        if (++m_attempts < DownloadAttempts) {
            QTimer::singleShot(RetryPauseMs, this, [this] {
                if (!m_closing)
                    downloadTarselApk(seriesOf(projectType()));
            });
            return;
        }
        WRITE_LOG(1, QStringLiteral("FwUpDialog: an application download failed %1 times; nothing is sent")
                         .arg(DownloadAttempts));
        showFailure(tr("下载失败"));
        return;
    }
    // Each application has its own count of attempts, so failures of one do not shorten the tries
    // of the next.
    m_attempts = 0;
    mApkInfo.removeFirst();
    // The entry is removed before this, so the difference counts it as finished: three ready and
    // two left gives 1 of 3.
    emit downloadProgress(readyUpdateCount - mApkInfo.size(), readyUpdateCount);
    // After the last application the robot is asked about the version file; the call below then
    // finds the list empty and returns.
    if (mApkInfo.isEmpty())
        askForVersionFile();
    downloadTarselApk(seriesOf(projectType()));
}

// Upload and install ------------------------------------------------------------------------------

void FwUpDialog::askForVersionFile()
{
    // Nothing is asked of a robot that another file is on its way to.
    if (facade()->transferUnderWay()) {
        refuseWhileTransferring();
        return;
    }
    // From here on, closing the dialog has to cancel at the robot. The flag is set after the busy
    // test above, so a transfer of someone else's is never cancelled.
    m_robotAsked = true;
    // The handler is in place before the question goes out, so the answer finds it.
    facade()->setFileExistsHandle(this, &FwUpDialog::jsonfileExistsHandle);
    facade()->fileExists(kApplicationFileKind, versionFilePath(), robotSideName(QLatin1String(kVersionFileName)));
}

void FwUpDialog::jsonfileExistsHandle(QByteArray* p_reply)
{
    if (m_closing)
        return;
    // An answer too short to hold the byte counts as "not held".
    const bool held = p_reply && p_reply->size() > 11 && p_reply->at(11) == 0;
    qCDebug(lcUpdate) << "FwUpDialog::jsonfileExistsHandle held =" << held;
    // With the version file already on the robot nothing is uploaded, and the installation starts
    // at once.
    if (held) {
        ShowInstallApkWidget();
        return;
    }

    QList<Net::ConnectorInstance::DownloadItem> queue;
    for (const QString& file : downloadedApps()) {
        qCDebug(lcUpdate) << "dir =" << file;
        queue.append({file, robotSideName(QFileInfo(file).fileName()), kApplicationFileKind});
    }
    // The version file is added behind the applications, so the queue has at least this one entry.
    queue.append({versionFilePath(), robotSideName(QLatin1String(kVersionFileName)), kApplicationFileKind});

    showButtons({tr("取消")});
    connect(facade(), &Net::ConnectorInstance::sigSendFileCountProgress, this,
            &FwUpDialog::onCoreXSendFileCountProgress, Qt::UniqueConnection);
    // Another transfer may have started since the lookup was sent, so the facade can still refuse
    // here.
    if (!facade()->download(queue)) {
        // The lookup is answered: nothing of the dialog's is left with the facade to withdraw.
        m_robotAsked = false;
        refuseWhileTransferring();
        return;
    }
    // Success and progress come from the event loop, after these are in place.
    facade()->setSendFileSuccessHandle([this] { ShowInstallApkWidget(); });
    // Both handles capture this dialog, which is why runCloseSteps resets them while m_robotAsked
    // is set. The values count packages of the file being sent.
    facade()->setSendFileProgressHandle(
        [this](qint64 package, qint64 lastPackage) { onDownloadApkDataPackageProgress(package, lastPackage); });
}
