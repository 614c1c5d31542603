/*
 * Checks how a comment attached to a script travels between its JSON array, its item on the canvas
 * and a saved project. The first tests work on single comments, the later ones on a sprite shown
 * in a script pane and on whole documents. A comment names its block by a number that indexes the
 * object's allBlocks(), and saveScripts(true) brings that number up to date, so the tests call it
 * before they read a number.
 */
#include "BlockTestSupport.h"
#include "CanvasFixture.h"
#include "RunFixture.h"
#include "TestSupport.h"

#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "editor/DocumentView.h"
#include "editor/MoveCommand.h"
#include "blocks/ScratchComment.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QJsonDocument>

#include <memory>

namespace {

// The test data is written with single quotes, which QJsonDocument does not accept, so it passes
// through QuorinTest::json first. Text that still fails to parse gives an empty array.
QJsonArray array(const char* p_Json)
{
    return QJsonDocument::fromJson(QuorinTest::json(p_Json)).array();
}

// Each comment of an object as its array without the block number, and the selector of the
// block it is linked to.
QStringList commentsWithTheirBlocks(ScratchObj* p_pObject)
{
    const QList<QGraphicsItem*> l_Blocks = p_pObject->allBlocks();
    QStringList l_Comments;
    for (ScratchComment* l_pComment : qAsConst(p_pObject->m_comments)) {
        QJsonArray l_Array = l_pComment->toJsonArray();
        // Element 5 is the block number. It is blanked after it is read, so two lists compare by
        // the selector of the linked block and not by its place in allBlocks(). A number outside
        // the list, such as -1, gives "-".
        const int l_Id = l_Array.at(5).toInt();
        l_Array[5] = QJsonValue();
        const QString l_Linked = l_Id >= 0 && l_Id < l_Blocks.size() ? asBlock(l_Blocks.at(l_Id))->m_op : QStringLiteral("-");
        l_Comments.append(QString::fromUtf8(QJsonDocument(l_Array).toJson(QJsonDocument::Compact)) + QStringLiteral(" on ") + l_Linked);
    }
    return l_Comments;
}

} // namespace

class TestScratchComment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void readAndWrittenAgain_data()
    {
        // The elements are x, y, width, height, open, block number and text, in that order.
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("open") << QByteArray("[10, 20, 150, 80, true, 2, 'note']") << QByteArray("[10, 20, 150, 80, true, 2, 'note']");
        QTest::newRow("closed keeps its open height") << QByteArray("[10, 20, 150, 120, false, 0, 'note']")
                                                      << QByteArray("[10, 20, 150, 120, false, 0, 'note']");
        QTest::newRow("closed with the title height opens to 200")
            << QByteArray("[10, 20, 150, 19, false, -1, 'note']") << QByteArray("[10, 20, 150, 200, false, -1, 'note']");
        // Truncation, not rounding: -20.9 becomes -20, and 150.7 becomes 150.
        QTest::newRow("fractions toward zero") << QByteArray("[10.5, -20.9, 150.7, 80.2, true, -1, '']")
                                               << QByteArray("[10, -20, 150, 80, true, -1, '']");
        QTest::newRow("short: no block, closed, no size")
            << QByteArray("[10, 20]") << QByteArray("[10, 20, 0, 0, false, -1, '']");
        QTest::newRow("null or fractional block number: no block")
            << QByteArray("[1, 2, 3, 4, true, null, 'a']") << QByteArray("[1, 2, 3, 4, true, -1, 'a']");
        // Each element falls back by itself: '150' is a text and gives width 0, while the 80
        // beside it is kept. The text 'true' counts as closed, 1.5 as no block and the number 7 as
        // an empty text.
        QTest::newRow("wrong types") << QByteArray("['x', {}, '150', 80, 'true', 1.5, 7]")
                                     << QByteArray("[0, 0, 0, 80, false, -1, '']");
    }

    void readAndWrittenAgain()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, written);
        std::unique_ptr<ScratchComment> l_pComment(ScratchComment::fromArray(array(read.constData())));
        QCOMPARE(l_pComment->toJsonArray(), array(written.constData()));
    }

    // What the user wrote shows; the placeholder stands in for an empty text only.
    void shownText()
    {
        std::unique_ptr<ScratchComment> l_pNote(ScratchComment::fromArray(array("[0, 0, 150, 80, true, -1, 'buy milk']")));
        // Read with a project, a comment makes its text item only when it is first shown.
        QVERIFY(!l_pNote->m_pContents);
        QGraphicsScene l_Scene;
        l_Scene.addItem(l_pNote.get());
        QVERIFY(l_pNote->m_pContents);
        QCOMPARE(l_pNote->m_pContents->toPlainText(), QStringLiteral("buy milk"));
        // A scene deletes the items it still holds. Taking the note out leaves the unique_ptr as
        // its only owner.
        l_Scene.removeItem(l_pNote.get());
        std::unique_ptr<ScratchComment> l_pEmpty(ScratchComment::fromArray(array("[0, 0, 150, 80, true, -1, '']")));
        QCOMPARE(l_pEmpty->contents()->toPlainText(), QStringLiteral("add comment here..."));
        // The placeholder is for display only and must not reach the written array.
        QCOMPARE(l_pEmpty->toJsonArray().at(6).toString(), QString());
    }

    // A comment follows its block when blocks go in above it, and loses it with its stack.
    void linkKeptThroughEdits()
    {
        QuorinTest::CanvasFixture l_Canvas;
        l_Canvas.show();
        ScratchSprite l_Sprite;
        Block* l_pTop = QuorinTest::stackFromJson(
            QStringLiteral(R"([["forward:", 1], ["turnRight:", 2], ["say:", "C"], ["think:", "D"]])"));
        l_pTop->setPos(300, 200);
        l_Sprite.scripts().append(l_pTop);
        // Block number 2 counts from 0 in this stack: forward: is 0, turnRight: is 1 and say: is
        // 2. Showing the sprite in the pane turns the number into m_pBlockRef.
        l_Sprite.m_comments.append(ScratchComment::fromArray(array("[500, 200, 150, 80, true, 2, 'on C']")));
        l_Canvas.pane.viewScriptsFor(&l_Sprite);
        l_Canvas.pane.saveScripts(true);
        ScratchComment* l_pComment = l_Sprite.m_comments.first();
        QCOMPARE(l_pComment->m_pBlockRef->m_op, QStringLiteral("say:"));
        const int l_Before = l_pComment->m_blockID;

        // A block inserted above the stack: the number moves on by one, the link stays.
        Block* l_pAbove = l_Canvas.place(QuorinTest::blockFromRow(QStringLiteral("wait:elapsed:from:")), 100, 100);
        l_pAbove->saveOriginalState();
        l_Canvas.stack.push(new MoveCommand(l_pTop, 1, l_pAbove, MoveCommand::Move, nullptr));
        l_Canvas.pane.saveScripts(true);
        QCOMPARE(l_pComment->m_blockID, l_Before + 1);
        QCOMPARE(asBlock(l_Sprite.allBlocks().at(l_pComment->m_blockID))->m_op, QStringLiteral("say:"));
        QCOMPARE(l_pComment->pos(), QPointF(500, 200));

        // Its stack deleted, the comment is written unlinked; undone, linked again.
        l_Canvas.pane.deleteBlock(l_pAbove);
        l_Canvas.pane.saveScripts(true);
        QCOMPARE(l_pComment->toJsonArray().at(5).toInt(), -1);
        l_Canvas.stack.undo();
        l_Canvas.pane.saveScripts(true);
        QCOMPARE(asBlock(l_Sprite.allBlocks().at(l_pComment->m_blockID))->m_op, QStringLiteral("say:"));
    }

    // Through a document's save and reopen, each comment keeps its place, size, text and block.
    void roundTripThroughAProjectFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("comments") << "comments.sb2";
        QTest::newRow("block and workspace comments") << "block-to-workspace-comments.sb2";
    }

    void roundTripThroughAProjectFile()
    {
        QFETCH(QString, name);
        QuorinTest::SandboxScope l_Sandbox;
        DocumentView l_View(nullptr, nullptr);
        QVERIFY(l_View.load(QuorinTest::fixturesDir() + QStringLiteral("/sb2/") + name));
        l_View.m_pScriptPane->saveScripts(true);
        ScratchObj* l_pSprite = l_View.m_pStage->m_sprites.first();
        const QStringList l_Before = commentsWithTheirBlocks(l_pSprite);
        QVERIFY(!l_Before.isEmpty());
        // At least one comment must be linked to a block, that is, have something other than "-"
        // after " on ". Otherwise the comparison below could pass without testing a link.
        QVERIFY(!l_Before.filter(QRegularExpression(QStringLiteral(" on [^-]"))).isEmpty());

        // The copy is written inside the sandbox, so the fixture file stays as it is for other
        // runs.
        const QString l_Path = l_Sandbox.filePath(QStringLiteral("again.sb2"));
        QVERIFY(l_View.save(l_Path));
        DocumentView l_Reopened(nullptr, nullptr);
        QVERIFY(l_Reopened.load(l_Path));
        l_Reopened.m_pScriptPane->saveScripts(true);
        QCOMPARE(commentsWithTheirBlocks(l_Reopened.m_pStage->m_sprites.first()), l_Before);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

// The class with Q_OBJECT stands in a .cpp file, so its generated moc code has to be included
// after it.
QUORIN_TEST_MAIN(TestScratchComment)
#include "tst_scratchcomment.moc"
