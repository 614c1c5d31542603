#include "editor/DocumentView.h"

#include "core/JsonTextWriter.h"
#include "core/LogCategories.h"
#include "core/VisibleText.h"
#include "project/ProjectIO.h"
#include "runtime/Scratch.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "editor/EditorContainer.h"
#include "editor/ScriptsPane.h"
#include "runtime/Executor.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QUndoStack>

namespace {

// A silent stop would leave the robot's motors and LED as the script left them.
void stopRunningScript()
{
    if (Executor* l_pExecutor = Executor::getInstance())
        l_pExecutor->stopAndSwitchOffRobot();
}

} // namespace

DocumentView::DocumentView(MainWidget* p_pMainWidget, QWidget* p_pParent)
    : QWidget(p_pParent)
{
    m_pScriptPane = new ScriptsPane(Scratch::app, p_pMainWidget);
    m_pScriptPane->setObjectName(QStringLiteral("m_pScriptPane"));
    m_pScriptPane->setParent(this);
    m_pScriptPane->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    m_pLayout = new QHBoxLayout();
    m_pLayout->setContentsMargins(10, 10, 10, 10);
    m_pLayout->setSpacing(0);

    m_pUndoStack = new QUndoStack(this);
    m_pUndoStack->setUndoLimit(UndoLimit);
    connect(m_pUndoStack, &QUndoStack::canUndoChanged, this, &DocumentView::canUndoChanged);
    connect(m_pUndoStack, &QUndoStack::canRedoChanged, this, &DocumentView::canRedoChanged);
    setLayout(m_pLayout);

    m_pScriptPane->setStyleSheet(QStringLiteral("QWidget {background:transparent;border: none;}"
                                                "QWidget#m_pScriptPane {border-left: 2px solid rgba(255,255,255,50%);}"
                                                "QWidget#m_pScriptPane {border-right: 2px solid rgba(255,255,255,50%);}"
                                                "QWidget#m_pScriptPane {background:rgba(0,0,0,15%);}")
                                 + scrollBarStyleSheet());

    m_pEditorContainer = new EditorContainer(m_pScriptPane, this);
    m_pEditorContainer->m_marginLeft = 5;
    m_pEditorContainer->m_marginRight = 5;
    m_pEditorContainer->m_marginTop = 8;
    m_pEditorContainer->m_marginBottom = 8;
    m_pLayout->addWidget(m_pEditorContainer, 3);

    m_hash = genHashCode();
    m_pScriptPane->update();

    connect(m_pScriptPane, &ScriptsPane::addUndoCommand, this, &DocumentView::addUndoCommand);
    connect(m_pScriptPane, &ScriptsPane::redo, this, &DocumentView::redo);
    connect(m_pScriptPane, &ScriptsPane::undo, this, &DocumentView::undo);
}

DocumentView::~DocumentView()
{
    qCDebug(lcEditor) << "DocumentView::~DocumentView()";
    Clear();
}

QString DocumentView::scrollBarStyleSheet()
{
    return QStringLiteral(
        "QScrollBar:horizontal {border: none;background: rgba(0,0,0,90%); height: 15px;margin: 4px 10px 4px 10px; "
        "left:100px;right:100px}"
        "QScrollBar:vertical {border: none;background: rgba(0,0,0,90%); width: 15px;margin: 10px 4px 10px 4px;}"
        "QScrollBar::handle { background: rgb(113,216,217);min-width: 10px; max-width: 15px;} "
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical, QScrollBar::add-page:horizontal, "
        "QScrollBar::sub-page:horizontal {background:rgba(255,255,255,50%);}"
        "QScrollBar::add-line:horizontal { border: none;background: transparent;width: 10px;subcontrol-position: "
        "right;subcontrol-origin: margin;}"
        "QScrollBar::sub-line:horizontal {border: none;background: transparent;width: 10px;subcontrol-position: left; "
        "subcontrol-origin: margin;}"
        "QScrollBar::add-line:vertical { border: none;background: transparent;height: 10px;subcontrol-position: "
        "bottom;subcontrol-origin: margin;}"
        "QScrollBar::sub-line:vertical {border: none;background: transparent;height: 10px;subcontrol-position: top; "
        "subcontrol-origin: margin;}"
        "QScrollBar:left-arrow {border-image: url(:/block_palette/res/images/block_palette/ScrollBar/scroll_left.png);}"
        "QScrollBar:right-arrow {border-image: "
        "url(:/block_palette/res/images/block_palette/ScrollBar/scroll_right.png);}"
        "QScrollBar:up-arrow {border-image: url(:/block_palette/res/images/block_palette/ScrollBar/scroll_up.png);}"
        "QScrollBar:down-arrow {border-image: "
        "url(:/block_palette/res/images/block_palette/ScrollBar/scroll_down.png);}");
}

bool DocumentView::load(QString p_Path)
{
    bindTo(p_Path, FileFingerprint());
    const bool l_Loaded = loadProject(p_Path);
    if (l_Loaded)
        m_hash.clear();
    return l_Loaded;
}

bool DocumentView::loadProject(QString p_Path)
{
    m_loadError = ProjectLoadError();
    ScratchStage* l_pStage = nullptr;
    // A status that cannot be read is no sign that nothing is there: the read tells why. A built-in
    // resource has none.
    const bool l_Resource = p_Path.startsWith(QLatin1Char(':'));
    const FileIdentity l_File = l_Resource ? FileIdentity() : FileIdentity::of(p_Path);
    if (l_File.isFolder()) {
        m_loadError.kind = ProjectLoadError::Folder;
    } else if (!l_Resource && !l_File.exists() && l_File.readError() == 0) {
        m_loadError.kind = ProjectLoadError::NoFile;
    } else {
        ProjectIO l_IO(nullptr, nullptr);
        l_pStage = l_IO.decodeProjectFromZipFile(p_Path);
        // Of the bytes read: a file rewritten while or after it is read counts as changed.
        m_fileStamp = l_IO.readFingerprint();
        if (!l_pStage)
            m_loadError = l_IO.loadError();
        else if (l_pStage->m_sprites.isEmpty())
            m_loadError.kind = ProjectLoadError::NoSprite;
    }
    if (!l_pStage || m_loadError.kind != ProjectLoadError::None) {
        qCWarning(lcEditor).noquote() << "cannot open" << VisibleText::escapeControls(p_Path) << "-"
                                      << m_loadError.logText();
        delete l_pStage;
        return false;
    }
    if (!m_pScriptPane) {
        delete l_pStage;
        return false;
    }
    // The commands refer to the blocks of the project shown so far.
    m_pUndoStack->clear();
    m_pScriptPane->viewScriptsFor(l_pStage->m_sprites.first());
    delete m_pStage;
    m_pStage = l_pStage;
    m_pUndoStack->setClean();
    return true;
}

bool DocumentView::save(QString p_Path, SaveReport* p_pReport, const ReplaceCheck& p_Check, const FileFingerprint* p_pOwn)
{
    if (!saveProject(p_Path, p_pReport, p_Check, p_pOwn)) {
        // A save that failed after its file took the place (the file system failed while the save
        // looked at it, say) leaves the document's own bytes there: the next save takes them for
        // the document's, not for another program's.
        if (p_Path == m_path && m_writtenStamp.exists() && FileFingerprint::of(p_Path).sameAs(m_writtenStamp))
            m_fileStamp = m_writtenStamp;
        return false;
    }
    if (p_Path == m_path)
        m_fileStamp = m_writtenStamp;
    m_pUndoStack->clear();
    return true;
}

bool DocumentView::saveProject(QString p_Path, SaveReport* p_pReport, const ReplaceCheck& p_Check,
                               const FileFingerprint* p_pOwn)
{
    if (p_pReport)
        *p_pReport = SaveReport();
    if (!m_pStage) {
        qCWarning(lcEditor) << "nothing to save to" << p_Path;
        return false;
    }
    if (m_pScriptPane)
        m_pScriptPane->saveScripts(true);
    ProjectIO l_IO(nullptr, nullptr);
    FileFingerprint l_Written;
    // The fingerprint comes from the bytes written: read back from the file, it could be another
    // program's save that landed right after this one.
    l_IO.setReplaceCheck([&p_Check, &l_Written](const QByteArray& p_Archive, const FileIdentity& p_File) {
        if (p_Check && !p_Check())
            return false;
        l_Written = FileFingerprint::ofBytes(p_Archive, p_File);
        return true;
    });
    if (p_pOwn)
        l_IO.setOwnFile(*p_pOwn);
    const bool l_Saved = l_IO.encodeProjectAsZipFile(m_pStage, p_Path);
    m_writtenStamp = l_Saved ? l_Written.withRights(l_IO.writtenRights()) : l_Written;
    if (p_pReport) {
        p_pReport->reason = l_Saved ? QString() : l_IO.errorString();
        p_pReport->notice = l_IO.notice();
        p_pReport->kept = l_IO.keptFile();
    }
    return l_Saved;
}

bool DocumentView::IsModified() const
{
    return m_pUndoStack && !m_pUndoStack->isClean();
}

void DocumentView::bindTo(const QString& p_Path)
{
    bindTo(p_Path, FileFingerprint::of(p_Path));
}

void DocumentView::bindTo(const QString& p_Path, const FileFingerprint& p_Stamp)
{
    m_path = p_Path;
    m_fileStamp = p_Stamp;
}

bool DocumentView::runsScript() const
{
    const Executor* l_pExecutor = Executor::getInstance();
    return l_pExecutor && m_pScriptPane && l_pExecutor->runningCanvas() == m_pScriptPane;
}

bool DocumentView::canUndo() const
{
    return m_pUndoStack && m_pUndoStack->canUndo() && !runsScript();
}

bool DocumentView::canRedo() const
{
    return m_pUndoStack && m_pUndoStack->canRedo() && !runsScript();
}

void DocumentView::addUndoCommand(QUndoCommand* p_pCommand)
{
    // The edit has been made already (a dropped stack is detached): it is kept, and the run that
    // may hold its blocks ends first.
    stopRunningScript();
    if (!m_pUndoStack) {
        delete p_pCommand;
        return;
    }
    m_pUndoStack->push(p_pCommand);
}

void DocumentView::undo()
{
    if (!canUndo())
        return;
    stopRunningScript();
    m_pUndoStack->undo();
}

void DocumentView::redo()
{
    if (!canRedo())
        return;
    stopRunningScript();
    m_pUndoStack->redo();
}

QString DocumentView::genHashCode()
{
    if (!m_pStage)
        return QString();
    if (m_pScriptPane)
        m_pScriptPane->saveScripts(true);
    QJsonObject l_Project;
    m_pStage->writeJSON(l_Project);
    const QByteArray l_Text = JsonTextWriter::indented(l_Project);
    return QString::fromLatin1(QCryptographicHash::hash(l_Text, QCryptographicHash::Md5).toHex());
}

QString DocumentView::hash()
{
    if (m_hash.isEmpty())
        m_hash = genHashCode();
    return m_hash;
}

void DocumentView::Clear()
{
    qCDebug(lcEditor) << "DocumentView::Clear()";
    if (m_pScriptPane)
        m_pScriptPane->saveScripts(true);
    if (m_pUndoStack) {
        // The commands go first, while the blocks they refer to still exist.
        m_pUndoStack->clear();
        delete m_pUndoStack;
        m_pUndoStack = nullptr;
    }
    // The canvas goes before the stage: it hands its stacks back to the sprite and takes them out
    // of its scene, so that they are deleted outside any scene. Deleted inside it, every item
    // would make the scene update its index, at a cost that grows with the scene.
    delete m_pScriptPane;
    m_pScriptPane = nullptr;
    delete m_pStage;
    m_pStage = nullptr;
}

void DocumentView::setGeometry(const QRect& p_Rect)
{
    QWidget::setGeometry(p_Rect);
}

void DocumentView::updateGeometry(const QRect&)
{
}

QString DocumentView::GenerateCCode()
{
    return QString();
}
