/*
 * Builds stages and sprites from short JSON records or from a shared sample stage, then checks the
 * objects in memory: what allObjects and allBlocks list and in which order, how comments link to
 * blocks, and what gets deleted when. The order of allBlocks matters beyond its own test, because
 * a comment's block number is an index into it. Tests that parse scripts need the file version
 * settled before the scripts are read, since it decides how the block arrays are understood. Each
 * test makes its own objects; only the block tables are shared.
 */
#include "SampleProject.h"
#include "TestSupport.h"

#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/ScratchComment.h"
#include "blocks/BlockIO.h"
#include "project/ListWatcher.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"
#include "project/Variable.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

// Malformed text yields an empty object and no message, so a typo in a record shows up only as a
// failed comparison further on.
QJsonObject parseObject(const char* p_Json)
{
    return QJsonDocument::fromJson(QByteArray(p_Json)).object();
}

// The cast is unchecked, so the list must hold nothing but Block items. The selectors are copied
// out as strings and can still be compared after the blocks are gone.
QStringList selectors(const QList<QGraphicsItem*>& p_Blocks)
{
    QStringList l_Selectors;
    for (QGraphicsItem* l_pItem : p_Blocks)
        l_Selectors.append(static_cast<Block*>(l_pItem)->m_op);
    return l_Selectors;
}

// Two scripts; the first holds a reporter with a reporter inside it, an if-else with both
// substacks and a next block.
const char* s_twoScripts = R"({"objName": "A", "scripts": [
    [10, 20.5, [
        ["whenGreenFlag", [[]]],
        ["doIfElse", [[["<", [[["readVariable", "x"], "5"]]]]],
            [["wait:elapsed:from:", [["1"]]]],
            [["doForever", [[]], [["t5_closeDevice:", [["电机"]]]]]]],
        ["wait:elapsed:from:", [["2"]]]]],
    [300, 40, [["doRepeat", [["3"]], []]]]],
    "scriptComments": [[0, 0, 150, 80, true, 5, "forever"], [0, 0, 150, 80, true, 99, "far"]]})";

} // namespace

class TestProjectModel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once, ahead of the first test function.
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    void allObjects()
    {
        // A stage without sprites still lists itself, so callers never get an empty list from it.
        ScratchStage l_Empty;
        QCOMPARE(l_Empty.allObjects(), QList<ScratchObj*>{&l_Empty});
        QVERIFY(l_Empty.getSprites().isEmpty());

        std::unique_ptr<ScratchStage> l_pStage(QuorinTest::makeSampleStage());
        const QList<ScratchObj*> l_Objects = l_pStage->allObjects();
        QCOMPARE(l_Objects.size(), 3);
        // Sprites come first in their stored order and the stage comes last; a sprite asked on its
        // own lists just itself.
        QCOMPARE(l_Objects.at(0), l_pStage->m_sprites.at(0));
        QCOMPARE(l_Objects.at(1), l_pStage->m_sprites.at(1));
        QCOMPARE(l_Objects.at(2), l_pStage.get());
        QCOMPARE(l_pStage->m_sprites.at(1)->allObjects(), QList<ScratchObj*>{l_pStage->m_sprites.at(1)});
    }

    // Block numbers: a block, the reporters in its rows, its substacks, then its next block.
    void allBlocksOrder()
    {
        ScratchSprite l_Sprite;
        QVERIFY(l_Sprite.allBlocks().isEmpty());
        // A sprite read on its own has no stage to give it a version, so it is set by hand. It has
        // to happen before readJSON, because the script text is in the nested form that this
        // version selects.
        l_Sprite.m_fileVersion = g_currentFileVer;
        l_Sprite.readJSON(parseObject(s_twoScripts));

        const QList<QGraphicsItem*> l_Blocks = l_Sprite.allBlocks();
        // In the first script, "<" is number 2 and the reporter inside it 3; the first substack is
        // 4, the second is 5 with its inner block 6, and the block after doIfElse is 7. Numbering
        // runs on across scripts, so doRepeat in the second one is 8.
        QCOMPARE(selectors(l_Blocks),
                 QStringList({"whenGreenFlag", "doIfElse", "<", "readVariable", "wait:elapsed:from:", "doForever",
                              "t5_closeDevice:", "wait:elapsed:from:", "doRepeat"}));
        QCOMPARE(l_Sprite.scripts().size(), 2);
        QCOMPARE(l_Sprite.scripts().at(0)->pos(), QPointF(10, 20.5));
        QCOMPARE(l_Sprite.scripts().at(1)->pos(), QPointF(300, 40));
        // Asking again builds nothing new.
        QCOMPARE(l_Sprite.allBlocks(), l_Blocks);
    }

    // The stage's robot record is read before any script: its version selects the block-array
    // form of the stage and of every sprite.
    void robotRecordSelectsTheArrayForm_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("nested form, version 2") << QByteArray(R"({"quorin": {"fileVersion": 2}, "children": [
            {"objName": "A", "scripts": [[0, 0, [["doRepeat", [["7"]], [["wait:elapsed:from:", [["1"]]]]]]]]}],
            "scripts": [[0, 0, [["doRepeat", [["7"]], [["wait:elapsed:from:", [["1"]]]]]]]]})");
        QTest::newRow("flat form, no robot record") << QByteArray(R"({"children": [
            {"objName": "A", "scripts": [[0, 0, [["doRepeat", "7", [["wait:elapsed:from:", "1"]]]]]]}],
            "scripts": [[0, 0, [["doRepeat", "7", [["wait:elapsed:from:", "1"]]]]]]})");
    }
    // The two rows write the argument as [["7"]] and as plain "7", yet the same checks run on
    // both: either form must end up as the same block tree.
    void robotRecordSelectsTheArrayForm()
    {
        QFETCH(QByteArray, record);
        ScratchStage l_Stage;
        l_Stage.readJSON(QJsonDocument::fromJson(record).object());
        QCOMPARE(l_Stage.m_sprites.size(), 1);
        // allObjects covers the sprite and the stage, so one loop shows that the version reached
        // both.
        for (ScratchObj* l_pObject : l_Stage.allObjects()) {
            QCOMPARE(l_pObject->scripts().size(), 1);
            Block* l_pLoop = l_pObject->scripts().first();
            QCOMPARE(l_pLoop->m_op, QStringLiteral("doRepeat"));
            QVERIFY(l_pLoop->m_originalArray.isEmpty());
            QCOMPARE(l_pLoop->blockArg(0, 0)->m_value.toString(), QStringLiteral("7"));
            QVERIFY(l_pLoop->m_subStack1);
            QCOMPARE(l_pLoop->m_subStack1->m_op, QStringLiteral("wait:elapsed:from:"));
        }
    }

    void lookupsFindNothing()
    {
        ScratchSprite l_Sprite;
        l_Sprite.readJSON(parseObject(R"({"objName": "A", "variables": [{"name": "x", "value": 1}]})"));
        // Shows that the variable was really read, so the null result below is not down to an
        // empty sprite.
        QCOMPARE(l_Sprite.m_variables.size(), 1);
        QVERIFY(!l_Sprite.lookupOrCreateVar(QStringLiteral("x")));
        QVERIFY(!l_Sprite.lookupProcedure(QStringLiteral("jump")));
    }

    void clearPenLayerKeepsTheId()
    {
        ScratchStage l_Stage;
        l_Stage.readJSON(parseObject(R"({"children": [], "penLayerID": 3, "penLayerMD5": "p.png"})"));
        // Set directly, since the record carries only the layer's name and number, and there must
        // be data for the clearing to remove.
        l_Stage.m_penLayerData = QuorinTest::pngBytes(1);
        l_Stage.clearPenLayer();
        QVERIFY(l_Stage.m_penLayerData.isEmpty());
        QVERIFY(l_Stage.m_penLayerMD5.isEmpty());
        QCOMPARE(l_Stage.m_penLayerID, 3);
    }

    void updateScriptsAfterTranslation()
    {
        ScratchSprite l_Empty;
        l_Empty.updateScriptsAfterTranslation();
        QVERIFY(l_Empty.scripts().isEmpty());

        ScratchSprite l_Sprite;
        l_Sprite.m_fileVersion = g_currentFileVer;
        l_Sprite.readJSON(parseObject(s_twoScripts));
        // Guarded pointers turn null when their block is deleted; plain ones would dangle and
        // could not be tested after the rebuild.
        QList<QPointer<Block>> l_Old;
        for (QGraphicsItem* l_pItem : l_Sprite.allBlocks())
            l_Old.append(static_cast<Block*>(l_pItem));
        const QStringList l_Selectors = selectors(l_Sprite.allBlocks());
        for (ScratchComment* l_pComment : qAsConst(l_Sprite.m_comments))
            l_pComment->updateBlockRef(l_Sprite.allBlocks());
        // Nine blocks are numbered 0 to 8. Number 5 is doForever, so the first comment links to
        // it; 99 is out of range and leaves the second comment without a link.
        QCOMPARE(l_Sprite.m_comments.at(0)->m_pBlockRef.data(), l_Old.at(5).data());
        QVERIFY(!l_Sprite.m_comments.at(1)->m_pBlockRef);

        l_Sprite.updateScriptsAfterTranslation();
        // The old blocks must be gone as soon as the call returns, not at some later turn of the
        // event loop.
        for (const QPointer<Block>& l_pBlock : qAsConst(l_Old))
            QVERIFY(!l_pBlock);
        const QList<QGraphicsItem*> l_New = l_Sprite.allBlocks();
        QCOMPARE(selectors(l_New), l_Selectors);
        QCOMPARE(l_Sprite.scripts().at(0)->pos(), QPointF(10, 20.5));
        QCOMPARE(l_Sprite.scripts().at(1)->pos(), QPointF(300, 40));
        // updateBlockRef is not called again here, so the rebuild itself has to move the link from
        // the old block 5 to the new one.
        QCOMPARE(l_Sprite.m_comments.at(0)->m_pBlockRef.data(), l_New.at(5));
        QCOMPARE(l_Sprite.m_comments.at(0)->m_pBlockRef->m_op, QStringLiteral("doForever"));

        // A link that the new blocks cannot take up does not outlive its block.
        l_Sprite.m_comments.at(0)->m_blockID = 99;
        l_Sprite.updateScriptsAfterTranslation();
        QVERIFY(!l_Sprite.m_comments.at(0)->m_pBlockRef);
    }

    // Deleting a stage deletes its sprites and everything they own.
    void deletingTheStageDeletesEverything()
    {
        std::unique_ptr<ScratchStage> l_pStage(QuorinTest::makeSampleStage());
        // Filled before the stage is deleted, while the lists can still be walked. The stage is in
        // it too, as allObjects includes it.
        QList<QPointer<QObject>> l_Owned;
        for (ScratchObj* l_pObject : l_pStage->allObjects()) {
            l_Owned.append(l_pObject);
            for (QGraphicsItem* l_pItem : l_pObject->allBlocks())
                l_Owned.append(static_cast<Block*>(l_pItem));
            for (QObject* l_pVariable : qAsConst(l_pObject->m_variables))
                l_Owned.append(l_pVariable);
            for (QObject* l_pList : qAsConst(l_pObject->m_lists))
                l_Owned.append(l_pList);
            for (QObject* l_pComment : qAsConst(l_pObject->m_comments))
                l_Owned.append(l_pComment);
        }
        // Guards against a nearly empty sample, with which the loop below would pass without
        // proving much.
        QVERIFY(l_Owned.size() > 20);
        l_pStage.reset();
        for (const QPointer<QObject>& l_pObject : qAsConst(l_Owned))
            QVERIFY(!l_pObject);
    }

    void listOwner()
    {
        ScratchSprite l_Sprite;
        l_Sprite.readJSON(parseObject(R"({"objName": "A", "lists": [{"listName": "a"}, {"listName": "b"}]})"));
        QCOMPARE(l_Sprite.m_lists.size(), 2);
        QCOMPARE(l_Sprite.m_lists.at(1)->m_listName, QStringLiteral("b"));
        QCOMPARE(l_Sprite.m_lists.at(1)->m_pOwner, &l_Sprite);
        // With no position or size in the record, the geometry equals a default QRectF, all zeros.
        QCOMPARE(l_Sprite.m_lists.at(0)->m_geometry, QRectF());
    }

private:
    // A member, so that the tables outlive the stages and sprites local to each test.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN(TestProjectModel)
#include "tst_projectmodel.moc"
