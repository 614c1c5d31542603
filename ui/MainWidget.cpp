#include "ui/MainWidget.h"

#include "blocks/BaseShape.h"
#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "editor/BlockPalette.h"
#include "editor/CatalogSelector.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "editor/DragBlock.h"
#include "editor/ScriptsPane.h"
#include "net/ConnectorInstance.h"
#include "runtime/Executor.h"
#include "runtime/RobotCommand.h"
#include "ui/ConnectorDialig.h"
#include "ui/RobotTypeSelect.h"
#include "ui/TopView.h"
#include "update/VersionCheck.h"
#include "widgets/MessageDialog.h"
#include "widgets/ProgressDialog.h"
#include "widgets/RunButton.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsPathItem>
#include <QMap>
#include <QPushButton>
#include <QStackedLayout>

#include <algorithm>
#include <cmath>

namespace {

// Enables or disables a top-bar action and shows the matching picture.
void setActionState(QAction* action, bool enabled, const QString& icon)
{
    static const QString folder = QStringLiteral(":/topview/res/images/topview/");
    if (!action)
        return;
    action->setEnabled(enabled);
    action->setIcon(QIcon(folder + icon + (enabled ? QString() : QStringLiteral("-disable")) + QStringLiteral(".png")));
}

// Share of the widget's height and width: the top bar's height, the tabs' top and left edge.
constexpr double s_topViewHeight = 169.0 / 1078.0;
constexpr double s_docContainerTop = 118.0 / 1078.0;
constexpr int s_topViewMinimumHeight = 80;

int share(int length, double factor)
{
    return static_cast<int>(length * factor);
}

bool isConnected()
{
    return Net::ConnectorInstance::getInstance()->isLinked();
}

// Project types warned about an old controller; grows for the life of the process.
QMap<int, bool>& warnedTypes()
{
    static QMap<int, bool> s_warned;
    return s_warned;
}

} // namespace

MainWidget::MainWidget(Scratch*, QWidget* parent)
    : QWidget(parent)
{
    WRITE_LOG(-1, QStringLiteral(" MainWidget begin "));
    m_pTopView = new TopView(this);
    m_pTopView->setMinimumHeight(s_topViewMinimumHeight);
    WRITE_LOG(-1, QStringLiteral(" MainWidget TopView end "));

    // The selector and the palette stand where resizeEvent puts them, beside the document tabs.
    m_pCatalogSelector = new CatalogSelector(this);
    WRITE_LOG(-1, QStringLiteral(" MainWidget CatalogSelector end "));

    m_pDragBlock = new DragBlock(this);

    m_pBlockPalette = new BlockPalette(this);
    WRITE_LOG(-1, QStringLiteral(" MainWidget BlockPalette end "));

    connect(m_pCatalogSelector, &CatalogSelector::selectedItemChanged, m_pBlockPalette,
            &BlockPalette::onSelectedCatChanged);
    connect(m_pBlockPalette, &BlockPalette::currentCatChanged, m_pCatalogSelector,
            &CatalogSelector::onCurrentCatChanged);
    connect(m_pTopView->m_pRunButton, &RunButton::buttonClicked, this, &MainWidget::onRunScriptTriggered);
    connect(m_pTopView->m_pDownloadBtn, &QPushButton::released, this, &MainWidget::onDownloadButtonClicked);
    connect(m_pTopView->m_pRobotSwitch, &QPushButton::released, this, &MainWidget::onRobotSwitchTriggered);
    connect(m_pTopView, &TopView::linkButtonClicked, this, &MainWidget::onLinkButtonClicked);
    if (Executor* executor = Executor::getInstance()) {
        connect(executor, &Executor::runStarted, this, &MainWidget::onScriptRunStarted);
        connect(executor, &Executor::statusChanged, this, &MainWidget::onScriptRunStatusChanged);
    } else {
        qCWarning(lcUi) << "no executor: the run button will not follow the script's status";
    }

    m_pDocContainer = new DocContainer(this, this);
    m_pDocContainer->setObjectName(QStringLiteral("RZMView"));
    wireDocumentActions();
    WRITE_LOG(-1, QStringLiteral(" MainWidget DocContainer end "));

    connect(m_pBlockPalette, &BlockPalette::preferredWidthChanged, this, &MainWidget::placePieces);

    m_pTopView->raise();
    m_pDocContainer->raise();

    bindConnectorSlot();
    WRITE_LOG(-1, QStringLiteral(" MainWidget end "));
}

MainWidget::~MainWidget()
{
    closeProgressDialog();
    delete m_pTopView;
    delete m_pCatalogSelector;
    delete m_pBlockPalette;
    delete m_pDocContainer;
    delete m_pDragBlock;
}

void MainWidget::wireDocumentActions()
{
    DocContainer* docs = m_pDocContainer;
    connect(m_pTopView->m_pNewAction, &QAction::triggered, docs, &DocContainer::newActionTriggered);
    connect(m_pTopView->m_pOpenAction, &QAction::triggered, docs, &DocContainer::openActionTriggered);
    connect(m_pTopView->m_pSaveAction, &QAction::triggered, docs, &DocContainer::saveActionTriggered);
    connect(m_pTopView->m_pSaveAsAction, &QAction::triggered, docs, &DocContainer::saveAsActionTriggered);
    connect(m_pTopView->m_pCloseAction, &QAction::triggered, docs, &DocContainer::closeActionTriggered);
    connect(m_pTopView->m_pUndoAction, &QAction::triggered, docs, &DocContainer::undoActionTriggered);
    connect(m_pTopView->m_pRedoAction, &QAction::triggered, docs, &DocContainer::redoActionTriggered);
    connect(m_pTopView->m_pHelpAction, &QAction::triggered, docs, &DocContainer::helpActionTriggered);
    connect(docs, &DocContainer::redoUndoStatusChanged, this, [this](bool canRedo, bool canUndo) {
        setActionState(m_pTopView->m_pRedoAction, canRedo, QStringLiteral("redo"));
        setActionState(m_pTopView->m_pUndoAction, canUndo, QStringLiteral("undo"));
    });
    connect(docs, &DocContainer::saveStatusChanged, this,
            [this](bool modified) { setActionState(m_pTopView->m_pSaveAction, modified, QStringLiteral("save")); });
    connect(docs, &DocContainer::downloadCancelled, this, &MainWidget::onDownloadCancelled);
    // The first document was opened before the top bar listened.
    docs->refreshActions(false);
}

void MainWidget::bindConnectorSlot()
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    connect(facade, &Net::ConnectorInstance::connected, this, &MainWidget::onConnected);
    connect(facade, &Net::ConnectorInstance::connectErrorMessage, this, &MainWidget::onConnectErrorMessage);
    connect(facade, &Net::ConnectorInstance::sendFileSuccess, this, &MainWidget::onSendFileSuccess);
    connect(facade, &Net::ConnectorInstance::sendFileErrorMessage, this, &MainWidget::onSendFileErrorMessage);
    connect(facade, &Net::ConnectorInstance::sigSendFileDataPackageProgress, this,
            &MainWidget::onSendFileDataPackageProgress);
    connect(facade, &Net::ConnectorInstance::versionCompatibleParse, this, &MainWidget::onVersionCompatibleParse);
    // The run button is off while a file goes to the robot, from the start of the transfer.
    connect(facade, &Net::ConnectorInstance::transferStateChanged, m_pTopView, &TopView::updateRunButtonEnabled);
}

ScriptsPane* MainWidget::currentScriptPane()
{
    DocumentView* view = currentDcoumnetView();
    return view ? view->m_pScriptPane : nullptr;
}

DocumentView* MainWidget::currentDcoumnetView() const
{
    return m_pDocContainer ? m_pDocContainer->currentDocument() : nullptr;
}

QRect MainWidget::topViewGeometry(const QSize& size)
{
    return QRect(0, 0, size.width(), share(size.height(), s_topViewHeight));
}

int MainWidget::paletteWidth(int p_width, int p_preferred)
{
    // At least a fifth of the width, as wide as its widest block up to half of it, so that the
    // blocks show whole in a window as narrow as a scaled 1920 x 1080 screen (960 units) gives;
    // a palette held narrower scrolls sideways.
    return std::max(p_width / 5, std::min(p_preferred, p_width / 2));
}

QRect MainWidget::selectorGeometry(const QSize& size)
{
    const int top = columnTop(size);
    return QRect(0, top, size.width() * 2 / 15, size.height() - top);
}

QRect MainWidget::paletteGeometry(const QSize& size, int p_preferred)
{
    const QRect selector = selectorGeometry(size);
    return QRect(selector.right() + 1, selector.top(), paletteWidth(size.width(), p_preferred), selector.height());
}

QRect MainWidget::docContainerGeometry(const QSize& size, int p_palettePreferred)
{
    const int left = paletteGeometry(size, p_palettePreferred).right() + 1;
    const int top = share(size.height(), s_docContainerTop);
    return QRect(left, top, size.width() - left, size.height() - top);
}

int MainWidget::columnTop(const QSize& size)
{
    // The top bar keeps a least height; it covers no more of the palette than its top margin
    // above the first header, so that header shows whole below the bar.
    const int barBottom = std::max(s_topViewMinimumHeight, share(size.height(), s_topViewHeight));
    return std::max(0, barBottom - BlockPalette::coveredTopBand());
}

void MainWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePieces();
}

void MainWidget::placePieces()
{
    const int preferred = m_pBlockPalette->preferredWidth();
    m_pTopView->setGeometry(topViewGeometry(size()));
    m_pCatalogSelector->setGeometry(selectorGeometry(size()));
    m_pBlockPalette->setGeometry(paletteGeometry(size(), preferred));
    m_pDocContainer->setGeometry(docContainerGeometry(size(), preferred));
}

// Run and stop.

void MainWidget::onRunScriptTriggered(bool p_bRun)
{
    // The button is enabled on a Wi-Fi link only.
    switch (Executor::runRefusal(false)) {
    case Executor::RunRefusal::NotLinked:
        MessageDialog::information(tr("运行前请先连接机器人"), nullptr);
        return;
    case Executor::RunRefusal::TransferUnderWay:
        MessageDialog::information(tr("机器人正在接收文件，接收完成前不能运行"), nullptr);
        return;
    case Executor::RunRefusal::NotProgramming:
        MessageDialog::information(tr("请开启机器人的编程状态"), nullptr);
        return;
    case Executor::RunRefusal::NoExecutor:
        qCWarning(lcUi) << "no executor: nothing to run or stop";
        return;
    case Executor::RunRefusal::WiredLink:
    case Executor::RunRefusal::None:
        break;
    }
    Executor* executor = Executor::getInstance();
    m_pTopView->m_pRunButton->setRun(!p_bRun);
    if (executor->m_status == Executor::Idle) {
        ScriptsPane* pane = currentScriptPane();
        if (!pane || !pane->mainBlock()) {
            qCWarning(lcUi) << "no canvas with a main script to run";
            m_pTopView->m_pRunButton->setRun(true);
            return;
        }
        pane->saveScripts(true);
        executor->run(pane->mainBlock());
    } else {
        executor->stopAndSwitchOffRobot();
    }
}

void MainWidget::stopScriptRunHandle()
{
    RobotCommand::sendCloseDeviceFrames();
}

void MainWidget::onScriptRunStarted(ScriptCanvas* p_pCanvas)
{
    showRunLock(true, qobject_cast<ScriptsPane*>(p_pCanvas));
}

void MainWidget::onScriptRunStatusChanged(int p_status)
{
    // The status is the one current at delivery: a run stopped and another started since is
    // the one shown.
    const bool running = p_status == Executor::Running;
    Executor* executor = Executor::getInstance();
    showRunLock(running, running && executor ? qobject_cast<ScriptsPane*>(executor->runningCanvas()) : nullptr);
}

void MainWidget::showRunLock(bool p_bRunning, ScriptsPane* p_pPane)
{
    m_pTopView->m_pRunButton->setRun(!p_bRunning);
    // A script on no canvas locks the current one.
    ScriptsPane* locked = p_bRunning ? (p_pPane ? p_pPane : currentScriptPane()) : nullptr;
    // The canvas of a run that has ended, even when its end is still to be delivered, is free.
    ScriptsPane* released = m_pRunningPane ? m_pRunningPane.data() : (p_bRunning ? nullptr : currentScriptPane());
    if (released && released != locked) {
        released->setEnabled(true);
        released->runFeedbackItem()->setVisible(false);
    }
    m_pRunningPane = locked;
    if (locked)
        locked->setEnabled(false);
    m_pBlockPalette->setEnabled(!p_bRunning);
    // Undo and redo of the document that runs are off for the length of the run.
    m_pDocContainer->refreshActions(false);
}

void MainWidget::stopRunBeforeUnlink()
{
    if (Executor* executor = Executor::getInstance())
        executor->stopAndSwitchOffRobot();
}

// Link and robot switch.

void MainWidget::onLinkButtonClicked()
{
    WRITE_LOG(-1, QStringLiteral("MainWidget::onLinkButtonClicked begin  %1").arg(1));
    if (m_pTopView->m_pLinkStack->currentIndex() == 0) {
        stopRunBeforeUnlink();
        Net::ConnectorInstance::getInstance()->unlink();
        m_pTopView->setConnected(false);
        return;
    }
    if (!m_pConnectorDialog)
        m_pConnectorDialog = new ConnectorDialig(this);
    m_pConnectorDialog->setProgressVisible(false);
    m_pConnectorDialog->exec();
    delete m_pConnectorDialog;
    m_pConnectorDialog = nullptr;
    WRITE_LOG(-1, QStringLiteral("MainWidget::onLinkButtonClicked exec  %1").arg(1));
}

void MainWidget::onConnected()
{
    m_pTopView->setConnected(true);
    m_pTopView->updateRunButtonEnabled();
    if (m_pConnectorDialog) {
        m_pConnectorDialog->setProgressVisible(false);
        m_pConnectorDialog->close();
    }
    MessageDialog::information(tr("连接成功"), this);
}

void MainWidget::onConnectErrorMessage(int, QString p_Message)
{
    WRITE_LOG(-1, QStringLiteral("MainWidget::onConnectErrorMessage begin  %1").arg(1));
    m_pTopView->setConnected(false);
    m_pTopView->updateRunButtonEnabled();
    // The run button is disabled now: a script left running could no longer be stopped.
    Executor* executor = Executor::getInstance();
    if (executor && executor->m_status == Executor::Running)
        executor->stop();
    if (m_pConnectorDialog) {
        m_pConnectorDialog->setProgressVisible(false);
        m_pConnectorDialog->close();
    }
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && isVisible())
        MessageDialog::information(p_Message, this);
    WRITE_LOG(-1, QStringLiteral("MainWidget::onConnectErrorMessage end  %1").arg(1));
}

QString MainWidget::oldControllerWarning(int p_language)
{
    if (p_language == LanguageChanger::English) {
        return QStringLiteral("The currently connected version of\n") +
               QStringLiteral(" the robot firmware is too low.\n") +
               QStringLiteral("Please set the network for the robot \n") + QStringLiteral("and upgrade the firmware.");
    }
    return QStringLiteral("%1\n%2").arg(tr("当前连接的机器人固件版本过低，"), tr("请为机器人设置网络并升级固件！"));
}

bool MainWidget::oldControllerWarned(int p_projectType)
{
    return warnedTypes().contains(p_projectType);
}

void MainWidget::onVersionCompatibleParse(bool bConnected)
{
    const int version = Net::ConnectorInstance::getInstance()->coreboxVersion();
    if (version <= 0 || !bConnected)
        return;
    const int projectType = CommonHelper::getInstance()->getProjectType();
    if (oldControllerWarned(projectType) || checkCoreboxVersionCompatiable(projectType, version))
        return;
    MessageDialog::information(oldControllerWarning(LanguageChanger::getInstance()->language()), nullptr);
    warnedTypes().insert(projectType, true);
}

void MainWidget::onRobotSwitchTriggered()
{
    RobotTypeSelect dialog(this);
    connect(&dialog, &RobotTypeSelect::robotTypeSelected, this, &MainWidget::onRobotTypeSelected);
    dialog.exec();
}

void MainWidget::onRobotTypeSelected(int p_RobotType)
{
    if (p_RobotType != m_pDocContainer->currentRobotType()) {
        stopRunBeforeUnlink();
        m_pTopView->setConnected(false);
        Net::ConnectorInstance::getInstance()->unlink();
    }
    if (DocumentView* view = m_pDocContainer->getDocumentByType(p_RobotType))
        m_pDocContainer->setCurrentDocument(view);
    else
        m_pDocContainer->newDocument();
    const int projectType = CommonHelper::getInstance()->getProjectType();
    const QString name =
        projectType == 170 ? QStringLiteral("R381号") : CommonHelper::getInstance()->mapProjectTypeName(projectType);
    MessageDialog::information(tr("已选择") + QLatin1Char(' ') + name, this);
}

// Download and transfer messages.

void MainWidget::onDownloadButtonClicked()
{
    if (!isConnected()) {
        MessageDialog::information(tr("请先连接机器人"), nullptr);
        return;
    }
    // The file under way is not replaced: this download is refused, and that one goes on.
    if (Net::ConnectorInstance::getInstance()->transferUnderWay()) {
        MessageDialog::information(Net::ConnectorInstance::transferUnderWayMessage(), nullptr);
        return;
    }
    // A program is not sent while a script drives the robot: the run stops as the stop button
    // stops it, before the name is asked for.
    if (Executor* executor = Executor::getInstance())
        executor->stopAndSwitchOffRobot();
    m_transferKind = ProgramTransfer;
    m_pDocContainer->downloadCurrentProgram();
}

void MainWidget::onSendFileSuccess()
{
    m_transferKind = AudioTransfer;
    MessageDialog::information(tr("下载成功"), this);
}

void MainWidget::onSendFileErrorMessage(int, QString p_Message)
{
    // A transfer that failed reports no last package: its dialog would stay with stale progress.
    closeProgressDialog();
    m_transferKind = AudioTransfer;
    MessageDialog::information(p_Message, this);
}

void MainWidget::onDownloadCancelled()
{
    // A cancelled transfer reports nothing more: its dialog would stay with stale progress.
    closeProgressDialog();
    m_transferKind = AudioTransfer;
    MessageDialog::information(tr("下载已取消"), this);
}

void MainWidget::onSendFileDataPackageProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    // The facade reports the index of the package just sent and of the file's last package.
    if (bytesSent < 0 || bytesTotal <= 0)
        return;
    if (!m_pProgressDlg) {
        if (m_transferKind == FirmwareTransfer) {
            m_pProgressDlg = new ProgressDialog(tr("固件更新"), this);
            m_pProgressDlg->setContent(
                tr("为保证软件正常使用，我们正在为你更新必要的STM32固件，更新成功后，控制器会自动重启"));
        } else if (m_transferKind == ProgramTransfer) {
            m_pProgressDlg = new ProgressDialog(tr("下载程序"), this);
            m_pProgressDlg->setContent(tr("正在下载程序，请稍候"));
        } else {
            m_pProgressDlg = new ProgressDialog(tr("音频更新"), this);
            m_pProgressDlg->setContent(tr("正在为你更新必要的音频资源，请稍后"));
        }
        m_pProgressDlg->show();
    }
    m_pProgressDlg->setProgressValue(bytesSent, qMax(bytesSent, bytesTotal));
    if (bytesSent >= bytesTotal) {
        m_pProgressDlg->setProgressValue(1, 1);
        closeProgressDialog();
    }
}

void MainWidget::closeProgressDialog()
{
    if (!m_pProgressDlg)
        return;
    m_pProgressDlg->close();
    delete m_pProgressDlg;
    m_pProgressDlg = nullptr;
}
