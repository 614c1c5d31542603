#pragma once

#include <QEvent>
#include <QFontMetrics>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>

class DocumentView;
class FileFingerprint;
class MainWidget;
struct ProjectLoadError;
class QTabWidget;

namespace import {
class encodeBin;
}

// The folder the open and save dialogs start in (or, when it is gone, the nearest folder above it
// that exists): the user's documents folder until a file is chosen in one of them, then that
// file's folder.
extern QString g_lastFileDir;
extern const QString g_defaultFilePrefix;
extern const QString g_projectFileSuffix;

// Posted to the container when a tab is added; makes that tab current once the event loop
// delivers it.
class SetCurrentDocument : public QEvent
{
public:
    static constexpr int EventType = 1120;

    explicit SetCurrentDocument(int p_Index)
        : QEvent(static_cast<QEvent::Type>(EventType))
        , m_index(p_Index)
    {
    }

    int m_index;
};

// The open documents as tabs: the file commands of the top bar (new, open, save, save as, close,
// undo, redo), the default names scratch_<n>.sb2, the "*" of modified documents, the save, undo
// and redo actions kept in step with the current document, the robot model switched with the
// document, and the download of the current document's program.
class DocContainer : public QWidget
{
    Q_OBJECT
public:
    // Hands out the default names: each new document holds the smallest free number until it
    // is closed, or until it is bound to a file whose name has the form of a default name.
    class FileNameMgr
    {
    public:
        virtual ~FileNameMgr() = default;

        QString NewFileName(DocumentView* p_pView);
        // Moves the document's number to the one its file name carries, if it has that form.
        void UpdateFileName(DocumentView* p_pView);
        void Remove(DocumentView* p_pView);
        // Releases the number the document holds, if any: its default name is shown no more.
        void Forget(DocumentView* p_pView);

        QMap<int, DocumentView*> m_fileNameMap;

    private:
        int numberOf(DocumentView* p_pView) const;
    };

    // The questions put to the user, in the form of QFileDialog's static functions and of
    // QMessageBox::exec. Tests replace them, so that nothing waits on a modal dialog.
    using FileDialog = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                             const QString& filter)>;
    // Shows a question and returns the button pressed; tests answer in its place.
    using Prompt = std::function<int(QMessageBox& box)>;

    DocContainer(MainWidget* mainWidget, QWidget* parent);
    ~DocContainer() override;

    // The widest a document tab grows, in the tab bar's font.
    static int tabMaxWidth(const QFontMetrics& p_metrics);

    void connectSignalSlot();

    DocumentView* currentDocument() const;
    int currentRobotType() const;
    DocumentView* getDocumentByType(int type) const;
    // The document bound to the file at the path, however the path spells it.
    DocumentView* getDocument(QString path) const;
    DocumentView* getDocument(int index) const;
    // The tab's text as it shows: the shown name, with the "*" of a modified document.
    QString tabText(DocumentView* p_pView) const;
    void setFileName(QString path);

    DocumentView* newDocument();
    // False when the file could not be opened.
    bool tryOpenDocument(QString path);
    // Null, with a message that says why, when the file holds no project that can be read: no
    // tab is added.
    DocumentView* openDocument(QString path);
    // The message that refuses to open the file of that name, with the reason.
    static QString openRefusal(const QString& p_FileName, const ProjectLoadError& p_Error);
    void addDocument(DocumentView* p_pView);
    void updateTabText(DocumentView* p_pView, QString text);
    // True when the document was written; false when the file dialog or the question about a
    // file changed elsewhere was cancelled, or the write failed. The file is compared before the
    // project is written and again right before the written file replaces it.
    bool saveDocument(DocumentView* p_pView);
    // Writes the document to the path with a toast saying how it went; p_Check is asked right
    // before the file is replaced, and its refusal writes nothing and shows nothing but where a
    // file in its way was kept, and the reason it left in p_pRefusal (if given), as a failure.
    // p_pOwn (if given) is the file that bounds the rights of the file saved
    // (DocumentView::save).
    bool saveAsDocument(DocumentView* p_pView, QString path,
                        const std::function<bool()>& p_Check = std::function<bool()>(),
                        const FileFingerprint* p_pOwn = nullptr, const QString* p_pRefusal = nullptr);
    // Writes the document to the path when the file there is as p_Expected says (what the
    // document read or wrote, or what the file was when chosen as its destination) or the user
    // agrees to overwrite it: compared before the project is written and again right before the
    // written file replaces it. False when the user cancelled or the write failed.
    bool saveOver(DocumentView* p_pView, const QString& p_Path, FileFingerprint p_Expected);
    // The file the document is to be saved to, asked in the save dialog (the proposal names its
    // folder and, optionally, the file) with the project suffix added. A file that another tab
    // holds is refused with a message; when the file exists, the user is asked whether to replace
    // it. Empty when refused or when the user cancelled either question. p_pChosen (if given)
    // receives the file as it was when the user was asked (or, with no file there, its absence):
    // the answer covers that file only.
    QString askSavePath(const QString& p_Proposal, DocumentView* p_pView, FileFingerprint* p_pChosen = nullptr);
    // Before a save replaces the file at the path: when the file is not as p_Expected says,
    // another program changed it: asks whether to overwrite it, or, when it cannot be read, says
    // so and asks the same. The file asked about becomes p_Expected. False when the user
    // cancelled, and, with the reason in p_pRefusal, where the way to the file cannot be walked
    // as a save walks it (a link of another user on it): nothing is asked then.
    bool askOverwriteChanged(const QString& p_Path, FileFingerprint& p_Expected, QString* p_pRefusal);
    // A question before a save replaces a file, answered through p_Exec: Yes (titled p_YesText)
    // or the refusal, which is the default. True for Yes.
    bool confirmSave(const Prompt& p_Exec, const QString& p_Text, const QString& p_Details, const QString& p_YesText,
                     QMessageBox::StandardButton p_Refusal);
    // The same question under any title.
    bool confirm(const Prompt& p_Exec, const QString& p_Title, const QString& p_Text, const QString& p_Details,
                 const QString& p_YesText, QMessageBox::StandardButton p_Refusal);
    // A warning under that title that the user closes with OK, shown through p_Exec.
    void tell(const Prompt& p_Exec, const QString& p_Title, const QString& p_Text);
    // False when the document stays open: the user cancelled, or chose to save and no file
    // was written.
    bool closeDocument(int index);
    // A document goes; a download it started ends as Cancel ends it (downloadCancelled), unless
    // its program may be on the robot already, whose answer is then told as it comes.
    void removeDocument(DocumentView* p_pView);
    // Asks about every modified document, in tab order, before any tab closes: false, with every
    // tab left open, when the user cancelled or a save asked for wrote nothing. The window goes
    // right after: a message of a save asked for that would stay until clicked is a box instead,
    // which the user closes before the next question.
    bool closeAllFile();
    void setCurrentDocument(DocumentView* p_pView);

    void updateRedoUndoStatus(bool canRedo, bool canUndo);
    void updateSaveButtonStatus(bool modified);
    void updateDocumentStatus(bool modified);

    void addPreviousDoucment(DocumentView* p_pView);
    DocumentView* getPreviousDocument() const;

    // Asks for the program's name and downloads the main script; when the program would not hold
    // some of its blocks as they stand, asks first whether to download without them. The script
    // is compiled once, before the question: the name given writes that program.
    void downloadCurrentProgram();
    // Whether to download the program compiled of the document's main script: true at once when
    // it holds every block; otherwise asks, naming the first blocks left out. When it holds none
    // of the script's blocks (p_HoldsBlock false) nothing is asked: the download is refused with
    // the compiler's reason, naming them.
    bool askDownloadLeavingOut(DocumentView* p_pView, const import::encodeBin& p_Program, bool p_HoldsBlock);
    // Writes the compiled program under the name and sends it to the robot linked, remembering the
    // name for the document; says why when nothing was written or no robot is linked.
    void sendProgram(DocumentView* p_pView, const QString& p_Name, import::encodeBin& p_Program);
    // sendProgram, remembering the document whose download started: closing it ends that
    // download.
    void startDownload(DocumentView* p_pView, const QString& p_Name, import::encodeBin& p_Program);
    void downloadProgram(QString& p_ElfFile, QString& p_CodeFile);
    void downloadFiles(QStringList& p_Files, QString& p_Name, QString& p_Path, int p_Type);

    bool event(QEvent* e) override;

    QTabWidget* m_pTabWidget;
    MainWidget* m_pMainWidget;
    QList<DocumentView*> m_previousDocuments;
    FileNameMgr m_fileNameMgr;

    FileDialog m_getOpenFileName;
    FileDialog m_getSaveFileName;
    Prompt m_execClosePrompt;
    Prompt m_execReplacePrompt;
    Prompt m_execOverwritePrompt;
    Prompt m_execDownloadPrompt;
    Prompt m_execNoticePrompt;

public slots:
    void newActionTriggered(bool checked = false);
    void openActionTriggered(bool checked = false);
    void saveActionTriggered(bool checked = false);
    void saveAsActionTriggered(bool checked = false);
    void closeActionTriggered(bool checked = false);
    void undoActionTriggered(bool checked = false);
    void redoActionTriggered(bool checked = false);
    void helpActionTriggered(bool checked = false);
    void documentCloseRequested(int index);
    void documentCurrentChanged(int index);
    void slotDoubleClickedBar(int index);
    void onCanUndoChanged(bool canUndo);
    void onCanRedoChanged(bool canRedo);
    void onSlotDialogDestroyed(QObject* p_pObject);

    void downloadProgram(QString l_Name);
    void downloadElfProgram(QString l_ProgramName);
    void onDownElfFile(QString p_ElfFile, QString p_CodeFile);

signals:
    // The states of the top bar's undo, redo and save actions; the main content widget, which
    // owns both, shows them.
    void redoUndoStatusChanged(bool canRedo, bool canUndo);
    void saveStatusChanged(bool modified);
    // The download of a document that closed was cancelled: nothing more of it reaches the robot.
    void downloadCancelled();

public:
    // Tells the states of the current document again (the tab's modified marker too when asked).
    void refreshActions(bool refreshTabMarker);

private:
    // The close question of a modified document and the save it asks for: true when the document
    // may go (unmodified, Discard, or Save that wrote it).
    bool askToClose(DocumentView* p_pView);
    // Cancels the download under way when that document started it. Once its finished frame has
    // gone it is not taken back: the document lets go of it, and the robot's answer is told.
    void endDownloadOf(DocumentView* p_pView);
    // A message of a save that stays until the user closes it: one that names a file kept aside,
    // or tells more of the save (fewer rights kept). A toast over the window; a box while the
    // window's close asks about the documents.
    void showLasting(const QString& p_Text);

    // The document whose program is on its way to the robot; null when no download of a
    // document is under way.
    DocumentView* m_pDownloadingView = nullptr;
    // While the window's close asks about the documents.
    bool m_askingWindowClose = false;
};
