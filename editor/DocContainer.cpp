#include "editor/DocContainer.h"

#include "core/CommonHelper.h"
#include "core/FileFingerprint.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "core/SandBox.h"
#include "core/VisibleText.h"
#include "editor/DocumentView.h"
#include "editor/ScriptsPane.h"
#include "net/ConnectorInstance.h"
#include "blocks/Block.h"
#include "blocks/BlockIO.h"
#include "project/ScratchStage.h"
#include "project/ZipIO.h"
#include "runtime/Executor.h"
#include "project/encodeBin.h"
#include "widgets/DownloadDialog.h"
#include "widgets/MessageDialog.h"
#include "widgets/QuestionFit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBoundaryFinder>
#include <QUndoStack>

QString g_lastFileDir;
const QString g_defaultFilePrefix = QStringLiteral("scratch_");
const QString g_projectFileSuffix = QStringLiteral(".sb2");

namespace {

const QString kEmptyProject = QStringLiteral(":/res/empty_project.sb2");
const QString kFileFilter = QStringLiteral("sb2 (*.sb2)");
// The kind of file announced to the robot for a program.
constexpr int kProgramFileType = 4;

const char* const kTabStyleSheet[] = {
    "QTabWidget:pane {border-top:0px;background:  transparent; top: -10px } ",
    "QTabWidget::tab-bar {left: 50px;}",
    "QTabBar::tab {min-height:30px; min-width:120px;max-width:%1px; } ",
    "QTabBar QToolButton { margin-left:-1px;margin-right:-1px; }",
    "QTabBar QToolButton::right-arrow { border-image: url(:/edit_area/res/images/edit_area/arrow_right_normal.png); }",
    "QTabBar QToolButton::right-arrow:hover { border-image: url(:/edit_area/res/images/edit_area/arrow_right_hover.png); }",
    "QTabBar QToolButton::right-arrow:pressed { border-image: url(:/edit_area/res/images/edit_area/arrow_right_pressed.png); }",
    "QTabBar QToolButton::left-arrow {border-image: url(:/edit_area/res/images/edit_area/arrow_left_normal.png); }",
    "QTabBar QToolButton::left-arrow:hover {border-image: url(:/edit_area/res/images/edit_area/arrow_left_hover.png); }",
    "QTabBar QToolButton::left-arrow:pressed {border-image: url(:/edit_area/res/images/edit_area/arrow_left_pressed.png); }",
    "QTabBar::close-button {image: url(:/edit_area/res/images/edit_area/delete_btn.png);subcontrol-position: right;}  ",
    "QTabBar::close-button:hover {image: url(:/edit_area/res/images/edit_area/delete_btn_hover.png)} ",
    "QTabBar::close-button:pressed {image: url(:/edit_area/res/images/edit_area/delete_btn_pressed.png)} ",
    "QTabBar::tab:selected {border-image: url(:/edit_area/res/images/edit_area/tab_selected.png); } ",
    "QTabBar::tab:!selected {border-image: url(:/edit_area/res/images/edit_area/tab_unselected.png);}",
};

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The file's name as tabs, toasts and questions show it: a direction control or a line break in
// it is spelled out, so that it can neither turn the sentence around it nor break it. For display
// only: paths, the default names and comparisons take the name itself.
QString shownNameOf(const QString& path)
{
    return VisibleText::escapeControls(fileNameOf(path));
}

// The file's whole path as a message that stays until clicked shows it, spelled out as
// shownNameOf() does: the saves of two files of one name in two folders are two messages, each
// saying which file it is about.
QString shownPathOf(const QString& path)
{
    return VisibleText::escapeControls(QFileInfo(path).absoluteFilePath());
}

// The tab's text for a shown name: a tab bar takes "&" for a shortcut mark, so each is doubled
// to show as written.
QString tabLabelOf(const QString& shownName)
{
    return QString(shownName).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// One text per file, so that two paths of one file compare equal: its canonical path (links
// followed, "." and ".." resolved) or, for a file that is not there, its folder's with its name.
QString fileIdentity(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/') + info.fileName();
}

// The folder the file dialogs start in: the last one used or, where that is gone (a missing
// documents folder), the nearest folder above it that exists. Handed a missing folder, the dialog
// would offer its name as the file name.
QString dialogFolder()
{
    const QString last = g_lastFileDir.isEmpty() ? QDir::homePath() : g_lastFileDir;
    QString folder = QDir::cleanPath(QFileInfo(last).absoluteFilePath());
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return QDir::homePath();
        folder = parent;
    }
    return folder;
}

QString withoutMarker(QString text)
{
    if (text.endsWith(QLatin1Char('*')))
        text.chop(1);
    return text;
}

int robotTypeOf(DocumentView* p_pView)
{
    return p_pView && p_pView->m_pStage ? p_pView->m_pStage->m_quorin.robotType : 0;
}

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    // The dialog would ask about replacing the name as typed, which the project suffix may still
    // be added to ("lesson.v2" becomes "lesson.v2.sb2"): the caller asks about the file written.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

// A project file name as the open dialog's filter and the window's project check know it: a
// name typed without ".sb2" (in any case) gets it.
QString withProjectSuffix(const QString& path)
{
    if (path.isEmpty() || path.endsWith(g_projectFileSuffix, Qt::CaseInsensitive))
        return path;
    return path + g_projectFileSuffix;
}

// The size limit of archives as the messages give it.
QString limitInMiB()
{
    return QString::number(double(ZipIO::archiveLimit()) / (1024 * 1024), 'g', 4);
}

int execPrompt(QMessageBox& box)
{
    return box.exec();
}

// The text cut to at most `length` UTF-16 units with an ellipsis, between two characters as the
// user sees them, so that no emoji or accented letter is broken at the cut.
QString shortened(const QString& text, int length)
{
    if (text.size() <= length)
        return text;
    // Only the start is looked at: a boundary depends on the text before it and the character
    // after it only, so those before the cut are the whole text's.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), qMin(text.size(), length + 2));
    int cut = 0;
    for (int next = finder.toNextBoundary(); next > 0 && next < length; next = finder.toNextBoundary()) {
        // Qt's finder parts a surrogate pair near the letters of some scripts: that is no boundary.
        if (text.at(next - 1).isHighSurrogate() && text.at(next).isLowSurrogate())
            continue;
        cut = next;
    }
    return text.left(cut) + QChar(0x2026);
}

} // namespace

int DocContainer::tabMaxWidth(const QFontMetrics& p_metrics)
{
    // Room for a name of about 30 characters beside the close button; longer names are elided.
    return p_metrics.horizontalAdvance(QString(30, QLatin1Char('n'))) + 24;
}

// ---- default names ----

int DocContainer::FileNameMgr::numberOf(DocumentView* p_pView) const
{
    for (auto it = m_fileNameMap.constBegin(); it != m_fileNameMap.constEnd(); ++it) {
        if (it.value() == p_pView)
            return it.key();
    }
    return -1;
}

QString DocContainer::FileNameMgr::NewFileName(DocumentView* p_pView)
{
    int n = 1;
    while (m_fileNameMap.contains(n))
        ++n;
    m_fileNameMap.insert(n, p_pView);
    qCDebug(lcEditor) << "m_fileNameMap.size:" << m_fileNameMap.size();
    return QStringLiteral("%1%2%3").arg(g_defaultFilePrefix).arg(n).arg(g_projectFileSuffix);
}

void DocContainer::FileNameMgr::UpdateFileName(DocumentView* p_pView)
{
    if (p_pView->m_path.isEmpty())
        return;
    QString name = fileNameOf(p_pView->m_path);
    if (!name.startsWith(g_defaultFilePrefix))
        return;
    name = name.mid(g_defaultFilePrefix.size());
    name.chop(g_projectFileSuffix.size());
    bool ok = false;
    const int n = name.toInt(&ok, 10);
    if (!ok)
        return;
    const int held = numberOf(p_pView);
    if (held >= 0 && held != n)
        m_fileNameMap.remove(held);
    m_fileNameMap.insert(n, p_pView);
    qCDebug(lcEditor) << "m_fileNameMap.size:" << m_fileNameMap.size();
}

void DocContainer::FileNameMgr::Remove(DocumentView* p_pView)
{
    m_fileNameMap.remove(qMax(0, numberOf(p_pView)));
}

void DocContainer::FileNameMgr::Forget(DocumentView* p_pView)
{
    const int held = numberOf(p_pView);
    if (held >= 0)
        m_fileNameMap.remove(held);
}

// ---- construction and queries ----

DocContainer::DocContainer(MainWidget* mainWidget, QWidget* parent)
    : QWidget(parent)
    , m_pTabWidget(nullptr)
    , m_pMainWidget(mainWidget)
    , m_getOpenFileName(&askOpenFileName)
    , m_getSaveFileName(&askSaveFileName)
    , m_execClosePrompt(&execPrompt)
    , m_execReplacePrompt(&execPrompt)
    , m_execOverwritePrompt(&execPrompt)
    , m_execDownloadPrompt(&execPrompt)
    , m_execNoticePrompt(&execPrompt)
{
    WRITE_LOG(-1, QStringLiteral(" DocContainer  begin "));
    if (g_lastFileDir.isEmpty())
        g_lastFileDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pTabWidget = new QTabWidget(this);
    m_pTabWidget->setTabsClosable(true);
    m_pTabWidget->setElideMode(Qt::ElideMiddle);
    QString styleSheet;
    for (const char* rule : kTabStyleSheet)
        styleSheet += QLatin1String(rule);
    m_pTabWidget->setStyleSheet(styleSheet.arg(tabMaxWidth(m_pTabWidget->tabBar()->fontMetrics())));
    layout->addWidget(m_pTabWidget, 1);

    connect(m_pTabWidget, &QTabWidget::tabCloseRequested, this, &DocContainer::documentCloseRequested);
    connectSignalSlot();
    connect(m_pTabWidget, &QTabWidget::tabBarDoubleClicked, this, &DocContainer::slotDoubleClickedBar);
    // A download belongs to its document until it has ended, whatever ended it.
    connect(Net::ConnectorInstance::getInstance(), &Net::ConnectorInstance::transferStateChanged, this,
            [this](bool p_bUnderWay) {
                if (!p_bUnderWay)
                    m_pDownloadingView = nullptr;
            });

    newDocument();
    WRITE_LOG(-1, QStringLiteral(" DocContainer newDocument  end "));
    WRITE_LOG(-1, QStringLiteral(" DocContainer  end "));
}

DocContainer::~DocContainer()
{
    // The tabs and documents go after this object's own members: what they signal while they
    // are deleted must not reach it.
    disconnect(m_pTabWidget, nullptr, this, nullptr);
    for (int i = 0; i < m_pTabWidget->count(); ++i)
        disconnect(m_pTabWidget->widget(i), nullptr, this, nullptr);
}

void DocContainer::connectSignalSlot()
{
    connect(m_pTabWidget, &QTabWidget::currentChanged, this, &DocContainer::documentCurrentChanged);
}

DocumentView* DocContainer::currentDocument() const
{
    return qobject_cast<DocumentView*>(m_pTabWidget->currentWidget());
}

int DocContainer::currentRobotType() const
{
    return robotTypeOf(currentDocument());
}

DocumentView* DocContainer::getDocumentByType(int type) const
{
    for (int i = 0; i < m_pTabWidget->count(); ++i) {
        DocumentView* view = getDocument(i);
        if (view && robotTypeOf(view) == type)
            return view;
    }
    return nullptr;
}

DocumentView* DocContainer::getDocument(QString path) const
{
    const QString file = fileIdentity(path);
    for (int i = 0; i < m_pTabWidget->count(); ++i) {
        DocumentView* view = getDocument(i);
        if (view && !view->m_path.isEmpty() && fileIdentity(view->m_path) == file)
            return view;
    }
    return nullptr;
}

DocumentView* DocContainer::getDocument(int index) const
{
    return qobject_cast<DocumentView*>(m_pTabWidget->widget(index));
}

QString DocContainer::tabText(DocumentView* p_pView) const
{
    return m_pTabWidget->tabText(m_pTabWidget->indexOf(p_pView)).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void DocContainer::setFileName(QString path)
{
    m_pTabWidget->setTabText(m_pTabWidget->currentIndex(), tabLabelOf(shownNameOf(path)));
}

// ---- new, open, tabs ----

DocumentView* DocContainer::newDocument()
{
    WRITE_LOG(-1, QStringLiteral(" DocContainer newDocument  begin "));
    auto* view = new DocumentView(m_pMainWidget, this);
    WRITE_LOG(-1, QStringLiteral(" DocContainer newDocument new DocumentView  end "));
    view->setGeometry(QRect(0, 0, width(), height()));
    addDocument(view);
    WRITE_LOG(-1, QStringLiteral(" DocContainer newDocument addDocument  end "));
    view->load(kEmptyProject);
    WRITE_LOG(-1, QStringLiteral(" DocContainer newDocument load  end "));
    view->bindTo(QString());
    if (view->m_pStage)
        view->m_pStage->m_quorin.robotType = CommonHelper::getInstance()->getProjectType();
    view->m_hash = view->genHashCode();
    updateTabText(view, m_fileNameMgr.NewFileName(view));
    WRITE_LOG(-1, QStringLiteral(" DocContainer newDocument  end "));
    return view;
}

bool DocContainer::tryOpenDocument(QString path)
{
    if (DocumentView* open = getDocument(path)) {
        setCurrentDocument(open);
        return true;
    }
    return openDocument(path) != nullptr;
}

DocumentView* DocContainer::openDocument(QString path)
{
    auto* view = new DocumentView(m_pMainWidget, this);
    view->setGeometry(QRect(0, 0, width(), height()));
    if (!view->load(path)) {
        // A tab without a project would take edits that no save could ever keep.
        const ProjectLoadError l_Error = view->m_loadError;
        delete view;
        MessageDialog::warning(openRefusal(shownNameOf(path), l_Error), nullptr);
        if (m_pTabWidget->count() == 0)
            newDocument();
        return nullptr;
    }
    addDocument(view);
    updateTabText(view, path);
    return view;
}

QString DocContainer::openRefusal(const QString& p_FileName, const ProjectLoadError& p_Error)
{
    switch (p_Error.kind) {
    case ProjectLoadError::NoFile: return tr("无法打开文件 %1：文件不存在").arg(p_FileName);
    case ProjectLoadError::Folder: return tr("无法打开文件 %1：这是一个文件夹").arg(p_FileName);
    case ProjectLoadError::NotAFile: return tr("无法打开文件 %1：这不是一个普通文件").arg(p_FileName);
    case ProjectLoadError::CannotRead:
        return tr("无法打开文件 %1：无法读取它（%2）").arg(p_FileName, p_Error.systemWords);
    case ProjectLoadError::EmptyFile: return tr("无法打开文件 %1：文件是空的").arg(p_FileName);
    case ProjectLoadError::TooLarge:
        return tr("无法打开文件 %1：文件超过本程序能打开的 %2 MiB").arg(p_FileName, limitInMiB());
    case ProjectLoadError::ContentsTooLarge:
        return tr("无法打开文件 %1：文件解压后的内容超过本程序能打开的 %2 MiB").arg(p_FileName, limitInMiB());
    case ProjectLoadError::NotAnArchive: return tr("无法打开文件 %1：它不是 Scratch 2.0 项目文件").arg(p_FileName);
    case ProjectLoadError::DamagedArchive: return tr("无法打开文件 %1：文件已损坏").arg(p_FileName);
    case ProjectLoadError::NoProject: return tr("无法打开文件 %1：文件中没有项目").arg(p_FileName);
    case ProjectLoadError::Scratch3Project:
        return tr("无法打开文件 %1：这是 Scratch 3 项目，本程序只能打开 Scratch 2.0 项目").arg(p_FileName);
    case ProjectLoadError::DamagedProjectText: return tr("无法打开文件 %1：项目内容已损坏").arg(p_FileName);
    case ProjectLoadError::NoSprite: return tr("无法打开文件 %1：项目中没有角色").arg(p_FileName);
    case ProjectLoadError::None: break;
    }
    return tr("无法打开文件 %1").arg(p_FileName);
}

void DocContainer::addDocument(DocumentView* p_pView)
{
    m_pTabWidget->addTab(p_pView, p_pView->m_path.isEmpty() ? QString() : tabLabelOf(shownNameOf(p_pView->m_path)));
    QCoreApplication::postEvent(this, new SetCurrentDocument(m_pTabWidget->count() - 1));
    connect(p_pView, &DocumentView::canRedoChanged, this, &DocContainer::onCanRedoChanged);
    connect(p_pView, &DocumentView::canUndoChanged, this, &DocContainer::onCanUndoChanged);
}

void DocContainer::updateTabText(DocumentView* p_pView, QString text)
{
    m_fileNameMgr.UpdateFileName(p_pView);
    const int l_TabIndex = m_pTabWidget->indexOf(p_pView);
    qCDebug(lcEditor) << "l_TabIndex =" << l_TabIndex;
    m_pTabWidget->setTabText(l_TabIndex,
                             tabLabelOf(shownNameOf(text)) + (p_pView->IsModified() ? QStringLiteral("*") : QString()));
    m_pTabWidget->setTabToolTip(l_TabIndex, VisibleText::escapeControls(text));
}

void DocContainer::setCurrentDocument(DocumentView* p_pView)
{
    m_pTabWidget->setCurrentWidget(p_pView);
}

bool DocContainer::event(QEvent* e)
{
    if (e->type() == SetCurrentDocument::EventType) {
        m_pTabWidget->setCurrentIndex(static_cast<SetCurrentDocument*>(e)->m_index);
        return true;
    }
    return QWidget::event(e);
}

// ---- saving ----

bool DocContainer::saveDocument(DocumentView* p_pView)
{
    if (!p_pView)
        return false;
    QString path = p_pView->m_path;
    FileFingerprint expected = p_pView->m_fileStamp;
    if (path.isEmpty()) {
        path = askSavePath(QDir(dialogFolder()).filePath(withoutMarker(tabText(p_pView))), p_pView, &expected);
        if (path.isEmpty())
            return false;
        // Bound before the write: a failed write still leaves the document bound to its file, as
        // it was when chosen.
        p_pView->bindTo(path, expected);
    }
    const bool saved = saveOver(p_pView, path, expected);
    updateTabText(p_pView, path);
    return saved;
}

bool DocContainer::saveOver(DocumentView* p_pView, const QString& p_Path, FileFingerprint p_Expected)
{
    // The file read, written or chosen bounds the rights of the file saved, with the file it
    // replaces; not one that another program put at the path since.
    const FileFingerprint own = p_Expected;
    QString refusal;
    if (!askOverwriteChanged(p_Path, p_Expected, &refusal)) {
        if (!refusal.isEmpty())
            MessageDialog::information(tr("保存文件失败：%1").arg(refusal), nullptr);
        return false;
    }
    // Writing a large project takes a while: another program's save may land meanwhile.
    return saveAsDocument(
        p_pView, p_Path, [this, &p_Path, &p_Expected, &refusal] { return askOverwriteChanged(p_Path, p_Expected, &refusal); },
        &own, &refusal);
}

bool DocContainer::saveAsDocument(DocumentView* p_pView, QString path, const std::function<bool()>& p_Check,
                                  const FileFingerprint* p_pOwn, const QString* p_pRefusal)
{
    DocumentView::SaveReport report;
    bool declined = false;
    DocumentView::ReplaceCheck check;
    if (p_Check)
        check = [&p_Check, &declined] {
            declined = !p_Check();
            return !declined;
        };
    const bool saved = p_pView->save(path, &report, check, p_pOwn);
    // A message that names a file kept aside stays until the user closes it: that name is where
    // the file is. So does one that tells more of a save (fewer rights kept). Such a message names
    // the file by its whole path: beside it is where a file is kept, and the message of a file of
    // the same name in another folder is another message, never taken for this one.
    const bool lasting = !report.kept.isEmpty() || !report.notice.isEmpty();
    const QString name = lasting ? shownPathOf(path) : shownNameOf(path);
    const auto show = [this, lasting](bool p_Warning, const QString& p_Text) {
        if (lasting)
            showLasting(p_Text);
        else if (p_Warning)
            MessageDialog::warning(p_Text, nullptr);
        else
            MessageDialog::information(p_Text, nullptr);
    };
    const auto failure = [lasting, &name](const QString& p_Why) {
        if (p_Why.isEmpty())
            return tr("保存文件失败");
        return lasting ? tr("保存文件 %1 失败：%2").arg(name, p_Why) : tr("保存文件失败：%1").arg(p_Why);
    };
    const QString notice = report.notice.isEmpty() ? QString() : QLatin1Char('\n') + report.notice;
    if (declined) {
        if (p_pRefusal && !p_pRefusal->isEmpty())
            show(false, failure(*p_pRefusal) + notice);
        else if (!report.notice.isEmpty())
            show(true, tr("文件 %1 没有保存。").arg(name) + notice);
        return false;
    }
    if (saved)
        show(!report.notice.isEmpty(), tr("文件 %1 保存成功！").arg(name) + notice);
    else
        show(false, failure(report.reason));
    return saved;
}

void DocContainer::showLasting(const QString& p_Text)
{
    if (!m_askingWindowClose) {
        MessageDialog::lastingWarning(p_Text, nullptr);
        return;
    }
    // The window may be gone before a toast over it is seen: the user closes the box, and the
    // close goes on.
    tell(m_execNoticePrompt, tr("Save File"), p_Text);
}

QString DocContainer::askSavePath(const QString& p_Proposal, DocumentView* p_pView, FileFingerprint* p_pChosen)
{
    const QString chosen = m_getSaveFileName(this, tr("Save File"), p_Proposal, kFileFilter);
    if (chosen.isEmpty())
        return QString();
    g_lastFileDir = QFileInfo(chosen).path();
    const QString path = withProjectSuffix(chosen);
    // Two tabs of one file would each replace what the other saved.
    DocumentView* holder = getDocument(path);
    if (holder && holder != p_pView) {
        MessageDialog::warning(tr("文件 %1 已在另一个标签页中打开，请先关闭它。").arg(shownNameOf(path)), nullptr);
        return QString();
    }
    // The answer covers the file as it is now, or the absence of one, reached as the save will
    // reach it: where it cannot be, the first word names why (a link of another user's).
    const FileFingerprint now = FileFingerprint::of(path);
    if (!now.wayError().isEmpty()) {
        MessageDialog::information(tr("保存文件失败：%1").arg(now.wayError()), nullptr);
        return QString();
    }
    const FileIdentity target = now.identity();
    if (now.exists() && !target.isFolder()) {
        // A named pipe, a socket or a device is not taken for a file that exists.
        const QString what = target.exists() && !target.isRegular() ? tr("%1 不是一个普通文件。") : tr("文件 %1 已经存在。");
        if (!confirmSave(m_execReplacePrompt, what.arg(shownNameOf(path)), tr("要替换它吗？"), tr("替换"),
                         QMessageBox::No))
            return QString();
    }
    if (p_pChosen)
        *p_pChosen = now;
    return path;
}

bool DocContainer::askOverwriteChanged(const QString& p_Path, FileFingerprint& p_Expected, QString* p_pRefusal)
{
    const FileFingerprint now = FileFingerprint::of(p_Path);
    p_pRefusal->clear();
    if (!now.wayError().isEmpty()) {
        qCInfo(lcEditor) << "not compared:" << p_Path << now.wayError();
        *p_pRefusal = now.wayError();
        return false;
    }
    // A file removed meanwhile does not count: the save simply writes it again.
    if (!now.exists() || now.sameAs(p_Expected))
        return true;
    qCInfo(lcEditor) << "changed since read, written or chosen:" << p_Path << "size" << p_Expected.size() << "->"
                     << now.size() << "modified" << p_Expected.lastModified() << "->" << now.lastModified()
                     << "read error" << now.readError();
    const QString name = shownNameOf(p_Path);
    // Unread, the file may or may not be another program's: the question says which is known.
    const QString text = now.readable()
        ? tr("文件 %1 已被其他程序修改，是否覆盖？").arg(name)
        : tr("无法读取文件 %1：%2。无法确定它是否已被其他程序修改，是否覆盖？").arg(name, now.readError());
    if (!confirmSave(m_execOverwritePrompt, text, QString(), tr("覆盖"), QMessageBox::Cancel))
        return false;
    p_Expected = now;
    return true;
}

bool DocContainer::confirmSave(const Prompt& p_Exec, const QString& p_Text, const QString& p_Details,
                               const QString& p_YesText, QMessageBox::StandardButton p_Refusal)
{
    return confirm(p_Exec, tr("Save File"), p_Text, p_Details, p_YesText, p_Refusal);
}

bool DocContainer::confirm(const Prompt& p_Exec, const QString& p_Title, const QString& p_Text,
                           const QString& p_Details, const QString& p_YesText, QMessageBox::StandardButton p_Refusal)
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(p_Title);
    // A name with markup in it reads as it is written.
    box.setTextFormat(Qt::PlainText);
    box.setText(p_Text);
    box.setInformativeText(p_Details);
    box.setStandardButtons(QMessageBox::Yes | p_Refusal);
    box.button(QMessageBox::Yes)->setText(p_YesText);
    box.button(p_Refusal)->setText(tr("取消"));
    box.setDefaultButton(p_Refusal);
    QuestionFit::fit(box);
    return p_Exec(box) == QMessageBox::Yes;
}

void DocContainer::tell(const Prompt& p_Exec, const QString& p_Title, const QString& p_Text)
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(p_Title);
    box.setTextFormat(Qt::PlainText);
    box.setText(p_Text);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(tr("确定"));
    QuestionFit::fit(box);
    p_Exec(box);
}

// ---- closing ----

bool DocContainer::closeDocument(int index)
{
    DocumentView* view = getDocument(index);
    if (!view || !askToClose(view))
        return false;
    removeDocument(view);
    return true;
}

bool DocContainer::askToClose(DocumentView* p_pView)
{
    if (p_pView->IsModified()) {
        QMessageBox box;
        box.setTextFormat(Qt::PlainText);
        box.setText(tr("文件 %1 已经修改.").arg(withoutMarker(tabText(p_pView))));
        box.setInformativeText(tr("需要保存文件吗?"));
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.button(QMessageBox::Save)->setText(tr("保存"));
        box.button(QMessageBox::Discard)->setText(tr("放弃"));
        box.button(QMessageBox::Cancel)->setText(tr("取消"));
        box.setDefaultButton(QMessageBox::Save);
        QuestionFit::fit(box);
        const int answer = m_execClosePrompt(box);
        // Closing after a save that wrote nothing would lose the edits.
        if (answer == QMessageBox::Save) {
            if (!saveDocument(p_pView))
                return false;
        } else if (answer != QMessageBox::Discard) {
            return false;
        }
    }
    return true;
}

void DocContainer::removeDocument(DocumentView* p_pView)
{
    endDownloadOf(p_pView);
    m_previousDocuments.removeAll(p_pView);
    m_fileNameMgr.Remove(p_pView);
    const int index = m_pTabWidget->indexOf(p_pView);
    // The run holds pointers into this document's blocks: it ends, and the robot switches its
    // devices off, before they go.
    if (p_pView->runsScript())
        Executor::getInstance()->stopAndSwitchOffRobot();
    p_pView->Clear();
    m_pTabWidget->removeTab(index);
    qCDebug(lcEditor) << "DocContainer::removeDocument" << p_pView;
    delete p_pView;
}

bool DocContainer::closeAllFile()
{
    const int n = m_pTabWidget->count();
    qCDebug(lcEditor) << "DocContainer::closeAllFile" << n;
    // Every question first, each document current while it is asked about: a Cancel leaves every
    // tab open.
    m_askingWindowClose = true;
    const auto asked = qScopeGuard([this] { m_askingWindowClose = false; });
    for (int i = 0; i < m_pTabWidget->count(); ++i) {
        DocumentView* view = getDocument(i);
        if (!view || !view->IsModified())
            continue;
        m_pTabWidget->setCurrentIndex(i);
        if (!askToClose(view))
            return false;
    }
    // Before a tab switch of the closing could drop the link under it.
    endDownloadOf(m_pDownloadingView);
    while (m_pTabWidget->count() > 0) {
        m_pTabWidget->setCurrentIndex(0);
        removeDocument(getDocument(0));
    }
    return true;
}

// ---- tab switch and action state ----

void DocContainer::addPreviousDoucment(DocumentView* p_pView)
{
    if (!m_previousDocuments.isEmpty() && m_previousDocuments.last() == p_pView)
        return;
    if (m_previousDocuments.size() >= 2)
        m_previousDocuments.removeFirst();
    m_previousDocuments.append(p_pView);
}

DocumentView* DocContainer::getPreviousDocument() const
{
    return m_previousDocuments.size() == 2 ? m_previousDocuments.first() : nullptr;
}

void DocContainer::documentCurrentChanged(int index)
{
    DocumentView* view = currentDocument();
    if (view)
        addPreviousDoucment(view);
    qCDebug(lcEditor) << "index =" << index;
    if (index == -1 || !view)
        return;
    const int type = robotTypeOf(view);
    if (type != 0 && type != CommonHelper::getInstance()->getProjectType()) {
        // The link goes with the model: a running script stops while the robot still hears.
        if (Executor* executor = Executor::getInstance())
            executor->stopAndSwitchOffRobot();
        CommonHelper::getInstance()->setProjectType(type);
        Net::ConnectorInstance::getInstance()->unlink();
    }
    refreshActions(false);
}

void DocContainer::refreshActions(bool refreshTabMarker)
{
    DocumentView* view = currentDocument();
    if (!view)
        return;
    updateRedoUndoStatus(view->canRedo(), view->canUndo());
    updateSaveButtonStatus(view->IsModified());
    if (refreshTabMarker)
        updateDocumentStatus(view->IsModified());
}

void DocContainer::onCanUndoChanged(bool)
{
    refreshActions(true);
}

void DocContainer::onCanRedoChanged(bool)
{
    refreshActions(true);
}

void DocContainer::updateRedoUndoStatus(bool canRedo, bool canUndo)
{
    emit redoUndoStatusChanged(canRedo, canUndo);
}

void DocContainer::updateSaveButtonStatus(bool modified)
{
    emit saveStatusChanged(modified);
}

void DocContainer::updateDocumentStatus(bool modified)
{
    const int index = m_pTabWidget->currentIndex();
    const QString text = m_pTabWidget->tabText(index);
    if (text.isEmpty())
        return;
    m_pTabWidget->setTabText(index, withoutMarker(text) + (modified ? QStringLiteral("*") : QString()));
}

// ---- slots of the top bar and the tab bar ----

void DocContainer::newActionTriggered(bool)
{
    newDocument();
}

void DocContainer::openActionTriggered(bool)
{
    const QString path = m_getOpenFileName(this, tr("Open File"), dialogFolder(), kFileFilter);
    if (path.isEmpty())
        return;
    g_lastFileDir = QFileInfo(path).path();
    tryOpenDocument(path);
}

void DocContainer::saveActionTriggered(bool)
{
    saveDocument(currentDocument());
}

void DocContainer::saveAsActionTriggered(bool)
{
    DocumentView* view = currentDocument();
    if (!view)
        return;
    FileFingerprint chosen;
    const QString path = askSavePath(dialogFolder(), view, &chosen);
    if (path.isEmpty())
        return;
    // A failed write leaves the document where it was.
    if (!saveOver(view, path, chosen))
        return;
    // The document moves to the file written, so that a later Save goes there; the default name
    // it may have held is free again, unless its new name carries one.
    view->bindTo(path, view->m_writtenStamp);
    m_fileNameMgr.Forget(view);
    updateTabText(view, path);
}

void DocContainer::closeActionTriggered(bool)
{
    closeDocument(m_pTabWidget->currentIndex());
    if (m_pTabWidget->count() == 0)
        newDocument();
}

void DocContainer::undoActionTriggered(bool checked)
{
    qCDebug(lcEditor) << "DocContainer::undoActionTriggered" << checked;
    if (DocumentView* view = currentDocument()) {
        view->undo();
        updateRedoUndoStatus(view->canRedo(), view->canUndo());
    }
}

void DocContainer::redoActionTriggered(bool checked)
{
    qCDebug(lcEditor) << "DocContainer::redoActionTriggered" << checked;
    if (DocumentView* view = currentDocument()) {
        view->redo();
        updateRedoUndoStatus(view->canRedo(), view->canUndo());
    }
}

void DocContainer::helpActionTriggered(bool) {}

void DocContainer::documentCloseRequested(int index)
{
    qCDebug(lcEditor) << "documentCloseRequested:" << index;
    if (m_pTabWidget->count() > 1)
        closeDocument(index);
}

void DocContainer::slotDoubleClickedBar(int)
{
    qCDebug(lcEditor) << "DocContainer::slotDoubleClickedBar(int index)";
}

void DocContainer::onSlotDialogDestroyed(QObject* p_pObject)
{
    qCDebug(lcEditor) << "DocContainer::onSlotDialogDestroyed" << p_pObject;
}

// ---- program download ----

namespace {

// Only the main script is the program; other stacks on the canvas are left out.
QJsonArray mainScriptOf(DocumentView* p_pView)
{
    QJsonArray l_Blocks;
    if (Block* main = p_pView->m_pScriptPane->mainBlock())
        BlockIO::stackToArray(main, l_Blocks, g_currentFileVer);
    return l_Blocks;
}

} // namespace

void DocContainer::downloadCurrentProgram()
{
    DocumentView* view = currentDocument();
    if (!view)
        return;
    view->m_pScriptPane->saveScripts(true);
    import::encodeBin l_Encoder;
    const bool l_HoldsBlock = l_Encoder.compile(mainScriptOf(view));
    // The questions are modal: the document may go while they are asked, and its program with it.
    const QPointer<DocumentView> l_pView(view);
    const auto gone = [&l_pView] {
        if (l_pView)
            return false;
        qCInfo(lcEditor) << "download not started: its document closed while the download was asked about";
        return true;
    };
    if (!askDownloadLeavingOut(view, l_Encoder, l_HoldsBlock) || gone())
        return;
    QString proposal = view->m_programName;
    // From the name itself, not from the tab, which spells it for display.
    if (proposal.isEmpty())
        proposal = (view->m_path.isEmpty() ? withoutMarker(tabText(view)) : fileNameOf(view->m_path))
                       .remove(g_projectFileSuffix);

    DownloadDialog dialog(nullptr);
    dialog.proposeName(proposal);
    // The dialog is modal: the script is the one compiled.
    connect(&dialog, &DownloadDialog::downloadFile, this, [this, &l_pView, &gone, &l_Encoder](const QString& p_Name) {
        if (!gone())
            startDownload(l_pView, p_Name, l_Encoder);
    });
    dialog.exec();
}

bool DocContainer::askDownloadLeavingOut(DocumentView* p_pView, const import::encodeBin& p_Program, bool p_HoldsBlock)
{
    // The first few are named; the rest are counted.
    constexpr int kNamedBlocks = 5;
    constexpr int kCaptionLength = 60;
    // Its robot blocks run online only.
    constexpr int kTarsel9 = 10;

    const QList<import::encodeBin::Omission>& l_Left = p_Program.leftOut();
    if (l_Left.isEmpty())
        return true;

    Block* main = p_pView->m_pScriptPane->mainBlock();
    QStringList l_Lines;
    bool l_OnlineOnly = false;
    for (int i = 0; i < l_Left.size(); ++i) {
        const import::encodeBin::Omission& l_Omission = l_Left.at(i);
        l_OnlineOnly = l_OnlineOnly || l_Omission.selector.startsWith(QLatin1String("t9_"));
        if (i >= kNamedBlocks)
            continue;
        Block* l_Block = BlockIO::blockAt(main, l_Omission.path);
        QString l_Caption = l_Block && l_Block->m_op == l_Omission.selector ? l_Block->caption() : QString();
        if (l_Caption.isEmpty())
            l_Caption = l_Omission.selector;
        l_Lines << QStringLiteral("• ") + VisibleText::escapeControls(shortened(l_Caption, kCaptionLength));
    }
    if (l_Left.size() > kNamedBlocks)
        l_Lines << tr("……还有 %1 个").arg(l_Left.size() - kNamedBlocks);
    qCInfo(lcEditor).noquote() << "download: the program leaves out" << l_Left.size() << "blocks:" << l_Lines.join(u' ');

    if (!p_HoldsBlock) {
        // Without these blocks the script is empty: refused as an empty one is, naming them.
        qCInfo(lcEditor).noquote() << "download refused:" << p_Program.errorString();
        tell(m_execDownloadPrompt, tr("下载程序"),
             p_Program.errorString() + QLatin1Char('\n') + tr("机器人的程序不能含有以下积木：") + QLatin1Char('\n')
                 + l_Lines.join(QLatin1Char('\n')));
        return false;
    }

    QString l_Details;
    if (l_OnlineOnly)
        l_Details = tr("%1 的机器人积木只能在线运行。").arg(mapProjectTypeName(kTarsel9)) + QLatin1Char('\n');
    l_Details += tr("是否下载不含这些积木的程序？");
    return confirm(m_execDownloadPrompt, tr("下载程序"),
                   tr("下载到机器人的程序中将没有以下积木：") + QLatin1Char('\n') + l_Lines.join(QLatin1Char('\n')),
                   l_Details, tr("仍然下载"), QMessageBox::Cancel);
}

void DocContainer::downloadProgram(QString l_Name)
{
    DocumentView* view = currentDocument();
    if (!view)
        return;
    import::encodeBin l_Encoder;
    l_Encoder.compile(mainScriptOf(view));
    startDownload(view, l_Name, l_Encoder);
}

void DocContainer::startDownload(DocumentView* p_pView, const QString& p_Name, import::encodeBin& p_Program)
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    // A transfer already under way is another's: this one is refused and that one goes on.
    const bool busy = facade->transferUnderWay();
    sendProgram(p_pView, p_Name, p_Program);
    if (!busy && facade->transferUnderWay())
        m_pDownloadingView = p_pView;
}

void DocContainer::endDownloadOf(DocumentView* p_pView)
{
    if (!p_pView || p_pView != m_pDownloadingView)
        return;
    m_pDownloadingView = nullptr;
    if (!Net::ConnectorInstance::getInstance()->cancel()) {
        qCInfo(lcEditor) << "a document closes whose program may be on the robot already: its answer is told";
        return;
    }
    qCInfo(lcEditor) << "the download of a document that closes is cancelled";
    emit downloadCancelled();
}

void DocContainer::sendProgram(DocumentView* p_pView, const QString& p_Name, import::encodeBin& p_Program)
{
    p_pView->m_programName = p_Name;
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    // The link may have gone while the name was asked for: nothing is written or sent then.
    if (!facade->isLinked()) {
        qCDebug(lcEditor) << "program" << p_Name << "not downloaded: no robot linked";
        MessageDialog::information(tr("请先连接机器人"), nullptr);
        return;
    }
    // Nor while another file is on its way to the robot, which goes on.
    if (facade->transferUnderWay()) {
        qCDebug(lcEditor) << "program" << p_Name << "not downloaded: another transfer is under way";
        MessageDialog::information(Net::ConnectorInstance::transferUnderWayMessage(), nullptr);
        return;
    }

    // The program file is written through the folder's handle, which the compiler never leaves.
    QString l_Why;
    const SandBox::Opened l_Folder = SandBox::open(SandBox::Folder::Temp);
    if (!l_Folder.ok() || !SandBox::writable(l_Folder, &l_Why)) {
        // It names the folder and stays so until the user acts: it stays until it was read.
        MessageDialog::lastingWarning(l_Folder.ok() ? l_Why : l_Folder.shown(), nullptr);
        return;
    }
    const QString l_FileName = p_Name + QStringLiteral(".bin");
    const QString path = l_Folder.path() + QLatin1Char('/') + l_FileName;

    // The compiler refuses a name that could leave the folder and a program of no block of the
    // script, and writes the file whole or not at all.
    if (!p_Program.write(p_Name, l_Folder.handle(), l_Folder.path(), l_FileName)) {
        qCDebug(lcEditor) << "生产下载文件失败" << p_Program.errorString();
        // One that names a file kept in the write's way stays until it is clicked.
        if (p_Program.keptFile().isEmpty())
            MessageDialog::warning(p_Program.errorString(), nullptr);
        else
            MessageDialog::lastingWarning(p_Program.errorString(), nullptr);
        return;
    }
    if (!facade->sendFile(path, kProgramFileType, p_Name, false))
        MessageDialog::information(Net::ConnectorInstance::transferUnderWayMessage(), nullptr);
}

void DocContainer::downloadElfProgram(QString) {}

void DocContainer::onDownElfFile(QString, QString) {}

void DocContainer::downloadProgram(QString&, QString&) {}

void DocContainer::downloadFiles(QStringList&, QString&, QString&, int) {}
