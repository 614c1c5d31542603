#pragma once

#include "editor/EditorHost.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class BlockPalette;
class CatalogSelector;
class ConnectorDialig;
class DocContainer;
class DocumentView;
class DragBlock;
class ProgressDialog;
class Scratch;
class ScriptCanvas;
class ScriptsPane;
class TopView;

// The main window's central widget: it owns the top bar, the category selector, the palette, the
// drag overlay and the document tabs, lays them out, and carries the run, link, robot-switch and
// download flows by turning the top bar's buttons, the executor's status and the connection
// facade's reports into button states, dialogs and short messages.
class MainWidget : public QWidget, public EditorHost
{
    Q_OBJECT
public:
    // Transfers the progress dialog can describe; a program carries the file type of a program.
    enum TransferKind { FirmwareTransfer = 3, ProgramTransfer = 4, AudioTransfer = 17 };

    MainWidget(Scratch* scratch, QWidget* parent);
    ~MainWidget() override;

    ScriptsPane* currentScriptPane() override;
    DocumentView* currentDcoumnetView() const;
    BlockPalette* blockPalette() override { return m_pBlockPalette; }
    DragBlock& dragBlock() override { return *m_pDragBlock; }
    TopView* topView() const { return m_pTopView; }
    void bindConnectorSlot();
    void stopScriptRunHandle();

    // Where the pieces stand in a widget of that size, for a palette that would like to be
    // p_palettePreferred wide: the top bar across the top; below it the category selector, the
    // palette and the document tabs side by side, the selector and the palette reaching a little
    // under the bar.
    static QRect topViewGeometry(const QSize& size);
    static QRect selectorGeometry(const QSize& size);
    static QRect paletteGeometry(const QSize& size, int p_palettePreferred);
    static QRect docContainerGeometry(const QSize& size, int p_palettePreferred);
    static int paletteWidth(int p_width, int p_preferred);
    // The old-controller warning in a language (LanguageChanger's values).
    static QString oldControllerWarning(int p_language);
    // Project types warned about an old controller since the process started.
    static bool oldControllerWarned(int p_projectType);

    DocContainer* m_pDocContainer = nullptr;
    TopView* m_pTopView = nullptr;
    BlockPalette* m_pBlockPalette = nullptr;
    CatalogSelector* m_pCatalogSelector = nullptr;
    ConnectorDialig* m_pConnectorDialog = nullptr;
    ProgressDialog* m_pProgressDlg = nullptr;
    int m_transferKind = AudioTransfer;
    DragBlock* m_pDragBlock = nullptr;

public slots:
    void onRunScriptTriggered(bool p_bRun);
    void onScriptRunStarted(ScriptCanvas* p_pCanvas);
    void onScriptRunStatusChanged(int p_status);
    void onLinkButtonClicked();
    void onConnected();
    void onConnectErrorMessage(int p_ErrorId, QString p_Message);
    void onVersionCompatibleParse(bool bConnected);
    void onRobotSwitchTriggered();
    void onRobotTypeSelected(int p_RobotType);
    void onDownloadButtonClicked();
    void onSendFileSuccess();
    void onSendFileErrorMessage(int p_ErrorId, QString p_Message);
    // The download of a document that closed has been cancelled.
    void onDownloadCancelled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onSendFileDataPackageProgress(qlonglong bytesSent, qlonglong bytesTotal);

private:
    void closeProgressDialog();
    // The run button's face, the lock of the running canvas and the palette, undo and redo, for
    // a run on that canvas or for none.
    void showRunLock(bool p_bRunning, ScriptsPane* p_pPane);
    // A script running on the robot stops as the stop button stops it, while the link that
    // carries the close frames is still there.
    void stopRunBeforeUnlink();
    void placePieces();
    // Connects the top bar's document actions and the document tabs both ways.
    void wireDocumentActions();
    static int columnTop(const QSize& size);

    // The canvas locked for the run: it is released even when another document has become
    // current since, or another run has started.
    QPointer<ScriptsPane> m_pRunningPane;
};
