/*
 * Tests of DocumentView from loading to teardown. A sample project is encoded once into a sandbox
 * folder, and the tests open it in fresh views, change it through the scripts pane or the undo
 * stack, and compare the result with the model, the saved archive or a second view. Several tests
 * share the connector and executor outside the view, to show how edits and a running script affect
 * each other. Many checks read the view's members directly, so the tests are tied to its internals
 * as well as to its public calls.
 */
#include "BlockTestSupport.h"
#include "FakeConnector.h"
#include "FrameCapture.h"
#include "LinkTestSupport.h"
#include "RunFixture.h"
#include "SampleProject.h"
#include "TestSupport.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "core/CommonHelper.h"
#include "net/ConnectorInstance.h"
#include "net/Protocol.h"
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "editor/DocumentView.h"
#include "editor/EditorContainer.h"
#include "editor/ScriptsPane.h"

#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QUndoCommand>
#include <QUndoStack>

#include <cerrno>
#include <memory>

namespace {

// An edit that only counts: pushing applies it, undoing takes it back.
class CountCommand : public QUndoCommand
{
public:
    explicit CountCommand(int* p_pCounter)
        : m_pCounter(p_pCounter)
    {
    }
    void redo() override { ++*m_pCounter; }
    void undo() override { --*m_pCounter; }

private:
    // Not owned. It is touched only in redo and undo, not on destruction, so the counter may go
    // out of scope before the undo stack that still holds the command.
    int* m_pCounter;
};

// The result of load is dropped here. A test that must know whether the load worked looks at
// m_pStage, which stays null after a failed one.
std::unique_ptr<DocumentView> openView(const QString& p_Path)
{
    auto l_pView = std::make_unique<DocumentView>(nullptr, nullptr);
    l_pView->load(p_Path);
    return l_pView;
}

// Reads the saved archive rather than the view, so a comparison covers what was really written. A
// project without the key gives an empty array.
QJsonArray childRecords(const QString& p_Path)
{
    return QuorinTest::projectJsonOf(p_Path).value(QStringLiteral("children")).toArray();
}

} // namespace

// Qt Test runs initTestCase once before the tests, and cleanup after each test function and each
// data row, also when that one failed.
class TestDocumentView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Built before the sample stage and held in a member, so the tables exist before the first
        // block is made and last for the whole run.
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        std::unique_ptr<ScratchStage> l_pStage(QuorinTest::makeSampleStage());
        m_samplePath = m_sandbox.filePath(QStringLiteral("sample.sb2"));
        // The other tests open this archive; if it cannot be written, the failure here keeps them
        // from running at all.
        QVERIFY(ProjectIO().encodeProjectAsZipFile(l_pStage.get(), m_samplePath));
    }

    void cleanup()
    {
        // The connector instance is shared by the process, so a link made by one test has to be
        // dropped before the next begins.
        Net::ConnectorInstance::getInstance()->unlink();
    }

    // The first sprite is shown; an edit saved and reopened is there, and everything else of the
    // project is written back unchanged.
    void loadEditSaveReopen()
    {
        std::unique_ptr<DocumentView> l_pView = openView(m_samplePath);
        QVERIFY(l_pView->m_pStage);
        QCOMPARE(l_pView->m_path, m_samplePath);
        ScratchObj* l_pShown = l_pView->m_pScriptPane->viewedObject();
        QCOMPARE(l_pShown, l_pView->m_pStage->m_sprites.first());
        QCOMPARE(l_pShown->m_objName, QStringLiteral("机器人"));
        QVERIFY(!l_pView->m_pScriptPane->showsStage());
        QVERIFY(!l_pView->IsModified());

        // The new block gets a position before it is handed to addBlock, and the odd pair 900, 700
        // makes it easy to find again among the stacks of the reopened sprite.
        Block* l_pAdded = QuorinTest::blockFromRow(QStringLiteral("wait:elapsed:from:"));
        l_pView->m_pScriptPane->addChild(l_pAdded);
        l_pAdded->setPos(900, 700);
        l_pView->m_pScriptPane->addBlock(l_pAdded);
        QVERIFY(l_pView->IsModified());

        const QString l_Saved = m_sandbox.filePath(QStringLiteral("edited.sb2"));
        QVERIFY(l_pView->save(l_Saved));
        // Saving does not rebind the document.
        QCOMPARE(l_pView->m_path, m_samplePath);

        std::unique_ptr<DocumentView> l_pReopened = openView(l_Saved);
        QVERIFY(l_pReopened->m_pStage);
        ScratchObj* l_pSprite = l_pReopened->m_pScriptPane->viewedObject();
        l_pReopened->m_pScriptPane->saveScripts(true);
        // Each stack becomes text such as "wait:elapsed:from:@900,700", so one lookup checks
        // operation and position together, and a failure prints all the stacks.
        QStringList l_Tops;
        for (Block* l_pTop : l_pSprite->scripts())
            l_Tops.append(QStringLiteral("%1@%2,%3").arg(l_pTop->m_op).arg(l_pTop->x()).arg(l_pTop->y()));
        QVERIFY2(l_Tops.contains(QStringLiteral("wait:elapsed:from:@900,700")), qPrintable(l_Tops.join(' ')));

        // The other sprite and the stage's scripts are as they were.
        const QJsonArray l_Before = childRecords(m_samplePath);
        const QJsonArray l_After = childRecords(l_Saved);
        // The edited sprite is the first child and is expected to differ, so only the record at
        // index 1 has to be equal.
        QCOMPARE(l_After.size(), l_Before.size());
        QCOMPARE(l_After.at(1), l_Before.at(1));
        QCOMPARE(QuorinTest::projectJsonOf(l_Saved).value(QStringLiteral("scripts")),
                 QuorinTest::projectJsonOf(m_samplePath).value(QStringLiteral("scripts")));
    }

    void hashStableForUnchangedDocument()
    {
        std::unique_ptr<DocumentView> l_pView = openView(m_samplePath);
        // Taken when asked, not by the load.
        QVERIFY(l_pView->m_hash.isEmpty());
        // hash() stores its value in m_hash, while genHashCode() returns a value worked out from
        // the present content. On an unedited document the two agree, and so does a second view of
        // the same file.
        const QString l_Hash = l_pView->hash();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(l_Hash).hasMatch());
        QCOMPARE(l_pView->m_hash, l_Hash);
        QCOMPARE(l_pView->genHashCode(), l_Hash);
        QCOMPARE(openView(m_samplePath)->hash(), l_Hash);

        Block* l_pAdded = QuorinTest::blockFromRow(QStringLiteral("wait:elapsed:from:"));
        l_pView->m_pScriptPane->addChild(l_pAdded);
        // addBlock records the edit as an undo step: the hash changes with it, and a single undo
        // brings the old hash back.
        l_pView->m_pScriptPane->addBlock(l_pAdded);
        QVERIFY(l_pView->genHashCode() != l_Hash);
        l_pView->undo();
        QCOMPARE(l_pView->genHashCode(), l_Hash);
    }

    // Modified means "differs from the last load or save", also after more edits than the
    // undo history keeps.
    void modifiedThroughEditsUndoSaveAndTheLimit()
    {
        std::unique_ptr<DocumentView> l_pView = openView(m_samplePath);
        QSignalSpy l_CanUndo(l_pView.get(), &DocumentView::canUndoChanged);
        QSignalSpy l_CanRedo(l_pView.get(), &DocumentView::canRedoChanged);
        int l_Count = 0;

        l_pView->addUndoCommand(new CountCommand(&l_Count));
        QCOMPARE(l_Count, 1);
        QVERIFY(l_pView->IsModified());
        // takeLast removes the record it reads, so a later check cannot pass on this old signal.
        QCOMPARE(l_CanUndo.takeLast().at(0).toBool(), true);
        l_pView->undo();
        QCOMPARE(l_Count, 0);
        QVERIFY(!l_pView->IsModified());
        QCOMPARE(l_CanRedo.takeLast().at(0).toBool(), true);
        l_pView->redo();
        QVERIFY(l_pView->IsModified());

        // A failed save keeps history and state.
        QVERIFY(!l_pView->save(m_sandbox.filePath(QStringLiteral("no/such/folder/x.sb2"))));
        QVERIFY(l_pView->IsModified());
        QVERIFY(l_pView->m_pUndoStack->canUndo());

        // A save that works empties the history in both directions, and the emptied state becomes
        // the unmodified one.
        QVERIFY(l_pView->save(m_sandbox.filePath(QStringLiteral("saved.sb2"))));
        QVERIFY(!l_pView->IsModified());
        QVERIFY(!l_pView->m_pUndoStack->canUndo());
        QVERIFY(!l_pView->m_pUndoStack->canRedo());
        QCOMPARE(l_CanUndo.last().at(0).toBool(), false);

        // The counter stands at 1 here, and 150 pushes take it to 151. The stack keeps the newest
        // 100 steps, so undoing them all ends at 151 - 100 = 51.
        for (int i = 0; i < 150; ++i)
            l_pView->addUndoCommand(new CountCommand(&l_Count));
        QCOMPARE(l_pView->m_pUndoStack->count(), DocumentView::UndoLimit);
        while (l_pView->m_pUndoStack->canUndo())
            l_pView->undo();
        QCOMPARE(l_Count, 51);
        // The saved state lay before the 50 dropped steps and can no longer be reached, so an
        // empty undo list must not be taken for an unmodified document.
        QVERIFY(l_pView->IsModified());
        // Undoing and redoing with nothing to take does nothing.
        l_pView->undo();
        QCOMPARE(l_Count, 51);

        // Back within the limit, undoing to the saved state is unmodified again.
        QVERIFY(l_pView->save(m_sandbox.filePath(QStringLiteral("saved.sb2"))));
        for (int i = 0; i < DocumentView::UndoLimit; ++i)
            l_pView->addUndoCommand(new CountCommand(&l_Count));
        while (l_pView->m_pUndoStack->canUndo())
            l_pView->undo();
        QVERIFY(!l_pView->IsModified());
    }

    void editsStopARunningScript()
    {
        QuorinTest::RunFixture l_Run(true);
        std::unique_ptr<DocumentView> l_pView = openView(m_samplePath);
        // This script belongs to no document, so the view's undo is not blocked by the run. The
        // wait of 30 outlasts the checks, so the status changes only when something stops it.
        std::unique_ptr<Block> l_pScript(QuorinTest::stackFromJson(QStringLiteral(R"([["wait:elapsed:from:", 30]])")));
        int l_Count = 0;

        l_Run.executor()->run(l_pScript.get());
        QCOMPARE(l_Run.executor()->m_status, Executor::Running);
        // The history is empty, so neither call changes the document, and the run must go on. Only
        // a step that is really taken stops it.
        l_pView->undo();
        l_pView->redo();
        QCOMPARE(l_Run.executor()->m_status, Executor::Running);

        l_pView->addUndoCommand(new CountCommand(&l_Count));
        QCOMPARE(l_Run.executor()->m_status, Executor::Idle);

        // The edit above left one step on the stack, so this undo has something to take back and
        // stops the second run.
        l_Run.executor()->run(l_pScript.get());
        l_pView->undo();
        QCOMPARE(l_Run.executor()->m_status, Executor::Idle);
    }

    void aRunningScriptKeepsItsDocument_data()
    {
        QTest::addColumn<bool>("here");  // the edit is made to the document that runs
        QTest::addColumn<QString>("edit"); // "edit", "undo" or "redo"
        QTest::addColumn<int>("count");   // the counter after the edit
        QTest::newRow("an edit of the document that runs") << true << "edit" << 2;
        QTest::newRow("an edit of another document") << false << "edit" << 2;
        QTest::newRow("undo of another document") << false << "undo" << 1;
        QTest::newRow("redo of another document") << false << "redo" << 3;
    }
    // While a script of the document runs, its undo and redo are off and do nothing. An edit
    // that comes all the same, or one of another document, stops the run first as the stop
    // button does: the robot gets the frames that switch its devices off.
    void aRunningScriptKeepsItsDocument()
    {
        QFETCH(bool, here);
        QFETCH(QString, edit);
        QFETCH(int, count);
        QuorinTest::RunFixture l_Run(true);
        CommonHelper::getInstance()->setProjectType(27);
        // The factory has to exist before Create is called, since the connector that Create makes
        // is then fetched from it with last().
        FakeConnectorFactory l_Factory;
        Net::ConnectorInstance::getInstance()->Create(Net::CONNECT_WIFI, Net::Attribute_t());
        FakeConnector* l_pRobot = l_Factory.last();
        std::unique_ptr<DocumentView> l_pView = openView(m_samplePath);
        std::unique_ptr<DocumentView> l_pOther = openView(m_samplePath);
        int l_Count = 0;
        // Each document: one step to undo, one to redo.
        for (DocumentView* l_pDoc : {l_pView.get(), l_pOther.get()}) {
            l_pDoc->addUndoCommand(new CountCommand(&l_Count));
            l_pDoc->addUndoCommand(new CountCommand(&l_Count));
            l_pDoc->undo();
        }
        // Both documents share the counter, and each adds 1 + 1 - 1 = 1. From 2, an undo leads to
        // 1 and a redo to 3.
        QCOMPARE(l_Count, 2);
        Block* l_pMain = l_pView->m_pScriptPane->mainBlock();
        // Hanging the script under the main block of this view's pane is what ties the run to the
        // document, so runsScript() is true here and false for the other view.
        l_pMain->insertBlock(QuorinTest::stackFromJson(QStringLiteral(R"([["wait:elapsed:from:", 30]])")));

        l_Run.executor()->run(l_pMain);
        QVERIFY(l_pView->runsScript());
        QVERIFY(!l_pOther->runsScript());
        QVERIFY(!l_pView->canUndo());
        QVERIFY(!l_pView->canRedo());
        QVERIFY(l_pOther->canUndo());
        l_pView->undo();
        l_pView->redo();
        QCOMPARE(l_Count, 2);
        QCOMPARE(l_Run.executor()->m_status, Executor::Running);
        // Nothing has been sent yet, so the packets counted further down all come from the stop.
        QVERIFY(l_pRobot->packets.isEmpty());

        DocumentView* l_pEdited = here ? l_pView.get() : l_pOther.get();
        if (edit == QLatin1String("edit"))
            l_pEdited->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        else if (edit == QLatin1String("undo"))
            l_pEdited->undo();
        else
            l_pEdited->redo();
        QCOMPARE(l_Count, count);
        QCOMPARE(l_Run.executor()->m_status, Executor::Idle);
        QVERIFY(!l_pView->runsScript());
        QCOMPARE(l_pRobot->packets.size(), 4);
        // The first session number is taken from the frame, not assumed. The four frames must then
        // carry consecutive numbers, for device kinds 0 to 3 in that order: a first number of 7
        // means 7, 8, 9 and 10.
        const quint32 l_First = QuorinTest::FrameCapture::sessionOf(l_pRobot->packets.at(0).first);
        for (int l_Kind = 0; l_Kind < 4; ++l_Kind) {
            QCOMPARE(l_pRobot->packets.at(l_Kind).first,
                     QuorinTest::takeFrame(Net::Protocol::CloseDevice(int(l_First) + l_Kind, l_Kind)));
        }
        // With the run over, undo is available again: in each row this document still has at least
        // its first step.
        QVERIFY(l_pView->canUndo());
    }

    // A load that fails says why: a status that cannot be read (a link that leads to itself on the
    // way) is no sign that nothing is there, and is told as the system's reason.
    void loadFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        // The enum values are cast because the column is declared as int, and Qt Test checks the
        // type of what is streamed into it.
        QTest::newRow("no file") << "missing.sb2" << QByteArray() << int(ProjectLoadError::NoFile);
        QTest::newRow("not a zip") << "garbage.sb2" << QByteArray("PK\3\4 not really") << int(ProjectLoadError::DamagedArchive);
        QTest::newRow("a status that cannot be read") << "loop/inside.sb2" << QByteArray() << int(ProjectLoadError::CannotRead);
    }

    void loadFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        const QString l_Path = m_sandbox.filePath(name);
        if (!content.isEmpty())
            QVERIFY(QuorinTest::writeFile(l_Path, content));
        const QString l_Loop = m_sandbox.filePath(QStringLiteral("loop"));
        // The link's target is its own relative name, so resolving any path through it fails with
        // ELOOP. The test asks isSymLink because exists() follows the link and would say false
        // even when it is there.
        if (name.startsWith(QLatin1String("loop/")) && !QFileInfo(l_Loop).isSymLink())
            QVERIFY(QFile::link(QStringLiteral("loop"), l_Loop));
        DocumentView l_View(nullptr, nullptr);
        QVERIFY(!l_View.load(l_Path));
        QCOMPARE(int(l_View.m_loadError.kind), kind);
        if (kind == ProjectLoadError::CannotRead)
            QCOMPARE(l_View.m_loadError.systemWords, qt_error_string(ELOOP));
        // The path is kept even though the load failed, while the stage stays null. With no stage
        // the hash is empty, the view counts as unmodified, and save refuses without creating a
        // file.
        QCOMPARE(l_View.m_path, l_Path);
        QVERIFY(!l_View.m_pStage);
        QVERIFY(l_View.genHashCode().isEmpty());
        QVERIFY(!l_View.IsModified());
        const QString l_Target = m_sandbox.filePath(QStringLiteral("never.sb2"));
        QVERIFY(!l_View.save(l_Target));
        QVERIFY(!QFile::exists(l_Target));
    }

    void stageWithoutSpritesIsRefused()
    {
        ScratchStage l_Stage;
        const QString l_Path = m_sandbox.filePath(QStringLiteral("nosprites.sb2"));
        // Writing such a project succeeds, so the refusal below comes from load's own demand for a
        // sprite and not from a damaged archive.
        QVERIFY(ProjectIO().encodeProjectAsZipFile(&l_Stage, l_Path));
        DocumentView l_View(nullptr, nullptr);
        QVERIFY(!l_View.load(l_Path));
        QVERIFY(!l_View.m_pStage);
    }

    // Every Scratch 2.0 project with a sprite opens with its first sprite's stacks on the canvas.
    void openScratchFixtures_data()
    {
        QTest::addColumn<QString>("path");
        const QDir l_Dir(QuorinTest::fixturesDir() + QStringLiteral("/sb2"));
        for (const QString& l_Name : l_Dir.entryList({QStringLiteral("*.sb2")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(l_Name)) << l_Dir.filePath(l_Name);
    }

    void openScratchFixtures()
    {
        QFETCH(QString, path);
        // A separate decode serves as the yardstick. It may give null, so the pointer is tested
        // before the sprites: the view must load exactly those files that decode and have at least
        // one sprite.
        std::unique_ptr<ScratchStage> l_pExpected(ProjectIO().decodeProjectFromZipFile(path));
        DocumentView l_View(nullptr, nullptr);
        const bool l_Loaded = l_View.load(path);
        QCOMPARE(l_Loaded, l_pExpected && !l_pExpected->m_sprites.isEmpty());
        if (!l_Loaded)
            return;
        const int l_Stacks = l_pExpected->m_sprites.first()->scripts().size();
        int l_OnCanvas = 0;
        // Only direct children of the root are visited, so a stack counts once however many blocks
        // hang below it. The pane's own main block is left out because it does not come from the
        // project.
        for (QGraphicsItem* l_pChild : l_View.m_pScriptPane->rootItem()->childItems())
            l_OnCanvas += asBlock(l_pChild) && l_pChild != l_View.m_pScriptPane->mainBlock() ? 1 : 0;
        QCOMPARE(l_OnCanvas, l_Stacks);
    }

    // The canvas reads copies of the stage's stacks with the stage's flag.
    void stageScriptsSetTheStageFlag()
    {
        std::unique_ptr<ScratchStage> l_pStage(QuorinTest::makeSampleStage());
        {
            ScriptsPane l_Pane(nullptr, nullptr);
            l_Pane.viewScriptsFor(l_pStage.get());
            QVERIFY(l_Pane.showsStage());
        }
        ScriptsPane l_Pane(nullptr, nullptr);
        // The flag is set beforehand, so the false expected below can only come from
        // viewScriptsFor clearing it for a sprite, not from the initial value.
        l_Pane.setShowsStage(true);
        l_Pane.viewScriptsFor(l_pStage->m_sprites.at(1));
        QVERIFY(!l_Pane.showsStage());
    }

    void clearReleasesEverythingOnce()
    {
        std::unique_ptr<DocumentView> l_pView = openView(m_samplePath);
        // A QPointer turns null when its object is destroyed, so these can be checked after Clear
        // without touching freed memory.
        QPointer<ScriptsPane> l_pPane = l_pView->m_pScriptPane;
        QPointer<ScratchStage> l_pStage = l_pView->m_pStage;
        l_pPane->saveScripts(true);
        // This block is taken from the sprite's own list, so the test also covers what the stage
        // owns, not just what the pane shows.
        QPointer<Block> l_pBlock = l_pStage->m_sprites.first()->scripts().constLast();
        QVERIFY(l_pBlock);
        int l_Count = 0;
        l_pView->addUndoCommand(new CountCommand(&l_Count));

        l_pView->Clear();
        QVERIFY(!l_pPane);
        QVERIFY(!l_pStage);
        QVERIFY(!l_pBlock);
        QVERIFY(!l_pView->m_pUndoStack);
        QVERIFY(!l_pView->IsModified());
        // A second Clear finds the pointers already null and must do nothing. The same holds for
        // the destructor, which runs at the reset below.
        l_pView->Clear();
        // The frame survives its content.
        l_pView->m_pEditorContainer->resize(300, 200);
        l_pView.reset();
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    QuorinTest::SandboxScope m_sandbox;
    // Set once in initTestCase. The tests only read this file and save under other names, so they
    // do not depend on the order they run in.
    QString m_samplePath;
};

QUORIN_TEST_MAIN(TestDocumentView)
#include "tst_documentview.moc"
