#include "BlockPictureCompare.h"
#include "BlockTestSupport.h"
#include "LentScripts.h"
#include "TestSupport.h"

#include "core/LanguageChanger.h"
#include "scene/QGraphicsTextField.h"
#include "scene/IconButton.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockShape.h"
#include "blocks/BlockIO.h"
#include "blocks/Specs.h"
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"

#include <QGraphicsScene>
#include <QScopeGuard>

#include <memory>

// The layout and the look of read stacks, compared with references recorded from earlier builds:
// every item's place and size after reading and after language switches, and the rendered picture
// at two zoom levels within a small tolerance. QUORIN_UPDATE_REFERENCES=1 records them anew.
namespace {

// Two robot scripts: icons, menus, two argument rows, nested sensor and operator reporters, an
// if-else in a loop, and a final loop around an if, a wait and a loop on booleans.
const char* const s_stacks = R"([
  [["whenGreenFlag", [[]]],
   ["doRepeat", [["10"]], [
     ["t5_startMotor:", [["小电机", "A", "正转", "30"]]],
     ["t5_startSmallMotor:", [["A", "30"], ["C", "-50"]]],
     ["doIfElse", [[["&", [[["t5_touch:", [["自动"]]], ["<", [[["t5_grayscale:", [["自动"]]], "50"]]]]]]]],
       [["t5_led:", [["红"]]]],
       [["t5_speaker:", [["打招呼", "你好"]]]]],
     ["wait:elapsed:from:", [[["+", [[["*", [[["t5_supersonic-distance:", [["自动"]]], "2"]]], "3"]]]]]],
     ["t5_display-string:", [["hello"]]]]],
   ["t5_closeDevice:", [["电机"]]]],
  [["whenGreenFlag", [[]]],
   ["doForever", [[]], [
     ["doIf", [[["not", [[["|", [[["t5_touch:", [["自动"]]], ["=", [[["t5_grayscale:", [["自动"]]], "3"]]]]]]]]]]],
       [["t5_micphone:", [["0", "1"]]]]],
     ["doWaitUntil", [[[">", [[["-", [["10", "4"]]], "5"]]]]]],
     ["doUntil", [[["t5_color:", [["红"]]]]], [["t5_display-picture:", [["1"]]], ["t5_takephoto:", [["2"]]]]]]]]
])";

// Scratch 2.0 scripts, in the flat form of Scratch's own files, with blocks whose words no row of
// this program lays out: the clone blocks, procedure definitions and calls, parameters, and
// selectors no table knows, as blocks, as reporters in slots of both kinds of rows, in an
// extension's form and inside a loop.
const char* const s_scratchStacks = R"([
  [["whenGreenFlag"],
   ["doRepeat", 10, [["createCloneOf", "_myself_"]]],
   ["call", "jump %n times %b", 3, false],
   ["doWaitUntil", ["=", "1", ["randomFrom:to:", 1, 2]]],
   ["say:", ["randomFrom:to:", 1, 6]],
   ["noSuchBlock", "a", 7],
   ["PicoBoard\u001fsensor", "slider"],
   ["doForever", [["foo"]]]],
  [["whenCloned"],
   ["turnRight:", 15],
   ["deleteClone"]],
  [["procDef", "jump %n times %b", ["height", "fast"], [1, false], false],
   ["doIf", ["getParam", "fast", "b"], [["forward:", ["getParam", "height", "r"]]]]]
])";

QString rect(const QRectF& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString point(const QPointF& p)
{
    return QStringLiteral("@%1,%2").arg(p.x()).arg(p.y());
}

void describeBlock(Block* block, int depth, QStringList& out);

void describePart(const RowPart& part, int depth, QStringList& out)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    const QString where = point(part.pos()) + QLatin1Char(' ') + rect(part.boundingRect());
    QGraphicsItem* item = part.item();
    if (part.isLabel()) {
        out << indent + QStringLiteral("label '%1' ").arg(part.text()) + where;
    } else if (part.isIcon()) {
        out << indent + QStringLiteral("icon ") + where;
    } else if (BlockArg* slot = asBlockArg(item)) {
        QString line = indent + BlockArg::typeToString(slot->m_type) + QStringLiteral(" slot ") + where;
        if (slot->showsText())
            line += QStringLiteral(" text '%1' ").arg(slot->shownText()) + point(slot->textRect().topLeft());
        if (slot->hasMenuArrow())
            line += QStringLiteral(" menu ") + point(slot->menuArrowPos());
        out << line;
    } else if (Block* reporter = asBlock(item)) {
        describeBlock(reporter, depth, out);
    } else {
        out << indent + QStringLiteral("item ") + where;
    }
}

// Every item of the stack from the block down, in the order of the block's own lists.
void describeBlock(Block* first, int depth, QStringList& out)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    for (Block* block = first; block; block = block->m_nextBlock) {
        const BaseShape* s = block->m_shape;
        out << indent
                + QStringLiteral("block %1 %2 %3 outline %4 %5x%6 %7/%8")
                      .arg(block->m_op, point(block->pos()), rect(block->boundingRect()))
                      .arg(s->m_shapeType)
                      .arg(s->m_width)
                      .arg(s->m_topHeight)
                      .arg(s->m_substack1Height)
                      .arg(s->m_substack2Height);
        QList<ArgGroup*> rows;
        if (block->m_labelGroup)
            rows << block->m_labelGroup;
        rows << block->m_argGroups;
        for (ArgGroup* row : qAsConst(rows)) {
            out << indent + QStringLiteral(" row ") + point(QPointF(row->m_x, row->m_y));
            for (const RowPart& part : qAsConst(row->m_items))
                describePart(part, depth + 1, out);
        }
        if (block->m_elseLabel)
            describePart(*block->m_elseLabel, depth + 1, out);
        for (IconButton* button : qAsConst(block->m_iconButtons))
            out << indent + QStringLiteral(" button ") + point(button->pos());
        if (block->m_subStack1) {
            out << indent + QStringLiteral(" substack 1");
            describeBlock(block->m_subStack1, depth + 1, out);
        }
        if (block->m_subStack2) {
            out << indent + QStringLiteral(" substack 2");
            describeBlock(block->m_subStack2, depth + 1, out);
        }
    }
}

QStringList describeStacks(const QList<Block*>& stacks)
{
    QStringList out;
    for (Block* top : stacks)
        describeBlock(top, 0, out);
    return out;
}

// Parts of the block's rows (labels, icons, slots, reporters, the declaration) that reach past
// the right edge of its outline, as "selector: text".
QStringList partsPastOutline(Block* block)
{
    QStringList past;
    QList<ArgGroup*> rows;
    if (block->m_labelGroup)
        rows << block->m_labelGroup;
    rows << block->m_argGroups;
    for (ArgGroup* row : qAsConst(rows)) {
        for (const RowPart& part : qAsConst(row->m_items)) {
            const qreal right = part.pos().x() + part.boundingRect().right();
            if (right > block->m_shape->m_width)
                past << QStringLiteral("%1: '%2' ends at %3 of %4")
                            .arg(block->m_op, part.isLabel() ? part.text() : QStringLiteral("item"))
                            .arg(right)
                            .arg(block->m_shape->m_width);
        }
    }
    return past;
}

} // namespace

class TestBlockPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        const QJsonArray stacks = QuorinTest::parseArray(QString::fromUtf8(s_stacks));
        qreal y = 10;
        for (const QJsonValue& value : stacks) {
            QJsonArray blocks = value.toArray();
            Block* top = BlockIO::arrayToStack(blocks, g_currentFileVer, false);
            QVERIFY(top);
            top->setPos(10, y);
            y += 470;
            m_scene.addItem(top);
            m_stacks.append(top);
        }
        qreal x = 10;
        const QJsonArray scratchStacks = QuorinTest::parseArray(QString::fromUtf8(s_scratchStacks));
        for (const QJsonValue& value : scratchStacks) {
            QJsonArray blocks = value.toArray();
            Block* top = BlockIO::arrayToStack(blocks, 1, false);
            QVERIFY(top);
            top->setPos(x, 10);
            x += 330;
            m_scratchScene.addItem(top);
            m_scratchStacks.append(top);
        }
    }

    void cleanupTestCase()
    {
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
    }

    // Places and sizes of every item as read, in Chinese and back in English.
    void layoutAsBefore()
    {
        QStringList layout = describeStacks(m_stacks);
        layout << QStringLiteral("== Simplified Chinese");
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        layout << describeStacks(m_stacks);
        layout << QStringLiteral("== Traditional Chinese");
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::TChinese);
        layout << describeStacks(m_stacks);
        layout << QStringLiteral("== English");
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        layout << describeStacks(m_stacks);

        QuorinTest::compareBlockLayout(layout, QStringLiteral("layout.txt"));
    }

    void pictureAsBefore_data()
    {
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("100%") << QRectF(0, 0, 600, 780) << 1.0;
        QTest::newRow("150%") << QRectF(0, 0, 320, 300) << 1.5;
    }

    // Outlines, shadows, texts and icons as before, up to antialiasing noise.
    void pictureAsBefore()
    {
        QFETCH(QRectF, source);
        QFETCH(qreal, zoom);
        QuorinTest::compareBlockPicture(m_scene, source, zoom, QStringLiteral("stacks-%1.png").arg(qRound(zoom * 100)));
    }

    // Scratch 2.0 blocks whose words no row lays out show those words (or their selector) and
    // their values at their true size; Scratch's words stay in a language switch, and a copy,
    // which goes through this program's own form, looks the same, also where a procedure call
    // keeps its values in Scratch's flat form.
    void scratchBlocksLayoutAsBefore()
    {
        QStringList layout = describeStacks(m_scratchStacks);
        QList<Block*> copies;
        for (Block* top : qAsConst(m_scratchStacks)) {
            copies.append(BlockIO::stringToStack(BlockIO::stackToString(top, g_currentFileVer), g_currentFileVer, false));
            copies.last()->setPos(top->pos());
        }
        const QStringList copied = describeStacks(copies);
        qDeleteAll(copies);
        QCOMPARE(copied, layout);

        layout << QStringLiteral("== Simplified Chinese");
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        layout << describeStacks(m_scratchStacks);
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        QuorinTest::compareBlockLayout(layout, QStringLiteral("scratch-layout.txt"));
    }

    void scratchBlocksPictureAsBefore()
    {
        QuorinTest::compareBlockPicture(m_scratchScene, QRectF(0, 0, 990, 420), 1.0, QStringLiteral("scratch-100.png"));
    }

    void scratchProcedures_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<int>("language");
        for (const char* project : {"procedure", "procedures-number-number-boolean"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, English").arg(project))) << project << int(LanguageChanger::English);
            QTest::newRow(qPrintable(QStringLiteral("%1, Simplified Chinese").arg(project)))
                << project << int(LanguageChanger::SChinese);
            QTest::newRow(qPrintable(QStringLiteral("%1, Traditional Chinese").arg(project)))
                << project << int(LanguageChanger::TChinese);
        }
    }

    // The scripts of Scratch 2.0 projects with procedures, read in each language: every definition
    // hat is one rounded cap over its declaration with the command tab below, and every row (the
    // calls in Scratch's notation among them) stays inside its block. In English the scripts, one
    // below the other, look as recorded.
    void scratchProcedures()
    {
        QFETCH(QString, project);
        QFETCH(int, language);
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        const auto english = qScopeGuard([] { LanguageChanger::getInstance()->setLanguage(LanguageChanger::English); });
        std::unique_ptr<ScratchStage> stage(ProjectIO().decodeProjectFromZipFile(
            QuorinTest::fixturesDir() + QStringLiteral("/sb2/") + project + QStringLiteral(".sb2")));
        QVERIFY(stage);
        QGraphicsScene scene;
        const QuorinTest::LentScripts scripts(scene, stage->m_sprites.first()->scripts());

        QStringList past;
        int hats = 0;
        for (QGraphicsItem* item : stage->m_sprites.first()->allBlocks()) {
            Block* block = asBlock(item);
            past << partsPastOutline(block);
            if (block->m_op != Specs::PROCEDURE_DEF)
                continue;
            ++hats;
            // The cap spans the block and nothing more: no figure reaches beside it, and the cap
            // rises at most 17.5 above its corners at y 15. The tab hangs below the top part.
            const QRectF bounds = block->boundingRect();
            QCOMPARE(bounds.left(), -1.0);
            QCOMPARE(bounds.right(), block->m_shape->m_width + 1.0);
            QVERIFY2(bounds.top() > -4, qPrintable(rect(bounds)));
            QCOMPARE(bounds.bottom(), block->m_shape->m_topHeight + 3 + 1.0);
        }
        QVERIFY2(past.isEmpty(), qPrintable(past.join(QStringLiteral("; "))));
        QVERIFY(hats >= 2);

        if (language == LanguageChanger::English)
            QuorinTest::compareBlockPicture(scene, scripts.pictureArea(), 1.0, project + QStringLiteral("-100.png"));
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    QGraphicsScene m_scene;
    QList<Block*> m_stacks;
    QGraphicsScene m_scratchScene;
    QList<Block*> m_scratchStacks;
};

QUORIN_TEST_MAIN(TestBlockPicture)
#include "tst_blockpicture.moc"
