#pragma once

#include "core/FileFingerprint.h"
#include "project/ProjectLoadError.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class EditorContainer;
class MainWidget;
class QHBoxLayout;
class QUndoCommand;
class QUndoStack;
class ScratchStage;
class ScriptsPane;

// One open project: its script canvas in the editor frame, its stage with the sprites, and the
// undo history of the canvas's edits. It reads and writes its .sb2 file and shows the first
// sprite's scripts. While one of its scripts runs it keeps its undo history where it is; any
// other edit, and an undo or redo of another document, stops the running script first as the
// stop button does.
//
// The document is modified while its undo history is away from the state of the last load or
// save; once that state has fallen off the undo limit it stays modified until it is saved.
class DocumentView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int UndoLimit = 100;

    DocumentView(MainWidget* p_pMainWidget, QWidget* p_pParent);
    ~DocumentView() override;

    // The scroll-bar rules of the canvas's style sheet.
    static QString scrollBarStyleSheet();

    // Asked right before a save's temporary file, holding the whole project, replaces the file;
    // false keeps the file as it is.
    using ReplaceCheck = std::function<bool()>;

    // Binds the document to the path (also when loading fails) and reads the project from it;
    // the file's fingerprint is that of the bytes read.
    bool load(QString p_Path);
    // False, m_loadError saying why, when the file holds no project with a sprite to show.
    bool loadProject(QString p_Path);
    // What a save tells besides whether it succeeded.
    struct SaveReport
    {
        // Why the file could not be written, in the system's words (a full disk, another program
        // changing it), or empty when there was nothing to write or the check said no.
        QString reason;
        // What the user should know of a save that succeeded, or of one the check declined.
        QString notice;
        // A file that the save kept aside under a name of its own, which the reason or the
        // notice gives; empty for none.
        QString kept;
    };
    // Writes the project to the path and empties the undo history; the path the document is
    // bound to stays as it is (when it is that path, the fingerprint becomes that of the bytes
    // written). p_pOwn (if given) is the file at the path that the document last read or wrote,
    // or that the user chose to replace: the file saved gives no more than it did (ZipIO::
    // setOwnFile).
    bool save(QString p_Path, SaveReport* p_pReport = nullptr, const ReplaceCheck& p_Check = ReplaceCheck(),
              const FileFingerprint* p_pOwn = nullptr);
    bool saveProject(QString p_Path, SaveReport* p_pReport = nullptr, const ReplaceCheck& p_Check = ReplaceCheck(),
                     const FileFingerprint* p_pOwn = nullptr);
    bool IsModified() const;
    // Binds the document to the file at the path, taking the file's fingerprint as it is now; an
    // empty path unbinds it.
    void bindTo(const QString& p_Path);
    // Binds the document to the file at the path, known to hold what the fingerprint says.
    void bindTo(const QString& p_Path, const FileFingerprint& p_Stamp);
    // Whether the script that runs is on this document's canvas.
    bool runsScript() const;
    // Whether undo and redo would act now: there is a step to take and no script of this
    // document runs.
    bool canUndo() const;
    bool canRedo() const;

    // The MD5 of the project's JSON text in 32 lower-case hex digits; empty without a project.
    QString genHashCode();
    // The fingerprint kept in m_hash, taken when first asked after a load: a load only forgets the
    // one before, since writing a large project out to take it costs as much as a tenth of the
    // load, and nothing waits for it.
    QString hash();
    // Releases the canvas, the undo history and the project; a second call does nothing.
    void Clear();

    void setGeometry(const QRect& p_Rect);
    void updateGeometry(const QRect& p_Rect);
    QString GenerateCCode();

    EditorContainer* m_pEditorContainer = nullptr;
    ScriptsPane* m_pScriptPane = nullptr;
    // Null until a project is loaded, and for good when loading failed.
    ScratchStage* m_pStage = nullptr;
    // Empty until taken (hash()) or stamped.
    QString m_hash;
    QHBoxLayout* m_pLayout = nullptr;
    QUndoStack* m_pUndoStack = nullptr;
    // Empty for a document that was never saved.
    QString m_path;
    // The file at m_path as the document last read, wrote or was bound to it.
    FileFingerprint m_fileStamp;
    // The file as the last save wrote it, wherever that was: absent where it wrote none.
    FileFingerprint m_writtenStamp;
    // The name of the last downloaded program; never written into the project.
    QString m_programName;
    // Why the last load failed; kind None after one that succeeded.
    ProjectLoadError m_loadError;

signals:
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);

public slots:
    void addUndoCommand(QUndoCommand* p_pCommand);
    void undo();
    void redo();
};
