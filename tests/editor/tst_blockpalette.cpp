/*
 * Drives the block palette, the category selector and the canvas through an editor fixture and
 * checks what a user would see: the categories a project type brings, where headers and blocks
 * lie, how scrolling and the selected category follow each other, and what presses and drags leave
 * behind. Setting the project type on the shared CommonHelper changes the palette's content, so
 * headers, blocks and anchors are read again after it. Project type, language and Specs::commands
 * outlive a single test, so their values must not leak into the next one. Drags are sent as press,
 * moves and release, and the undo stack's count tells how many steps they made.
 */
#include "TestSupport.h"
#include "BlockTestSupport.h"
#include "EditorFixture.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/Specs.h"
#include "editor/BlockCatalog.h"
#include "editor/BlockPalette.h"
#include "editor/CatalogItem.h"
#include "editor/CatalogSelector.h"
#include "editor/DragBlock.h"
#include "editor/ScriptsPane.h"
#include "editor/TrashPane.h"

#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using QuorinTest::EditorFixture;

namespace {

// The headers of the palette, top to bottom.
QList<BlockCatalog*> headers(BlockPalette* palette)
{
    // The scene returns its items in stacking order, which says nothing about their place, hence
    // the sort by y. An item that is no QGraphicsObject gives a null pointer here, which
    // qobject_cast passes on as null, so such items drop out.
    QList<BlockCatalog*> list;
    for (QGraphicsItem* item : palette->scene()->items()) {
        if (auto* header = qobject_cast<BlockCatalog*>(item->toGraphicsObject()))
            list.append(header);
    }
    std::sort(list.begin(), list.end(), [](BlockCatalog* a, BlockCatalog* b) { return a->y() < b->y(); });
    return list;
}

// The palette's blocks (top-level ones), top to bottom.
QList<Block*> paletteBlocks(BlockPalette* palette)
{
    // Blocks that sit inside another block have a parent item and a y relative to it, so they
    // would upset both the list and its order; they are left out.
    QList<Block*> list;
    for (QGraphicsItem* item : palette->scene()->items()) {
        Block* block = asBlock(item);
        if (block && !block->parentItem())
            list.append(block);
    }
    std::sort(list.begin(), list.end(), [](Block* a, Block* b) { return a->y() < b->y(); });
    return list;
}

// The ids come in the order of the headers on screen, so comparing this list checks the order of
// the sections as well as which ones exist.
QList<int> headerIds(BlockPalette* palette)
{
    QList<int> ids;
    for (BlockCatalog* header : headers(palette))
        ids.append(header->id());
    return ids;
}

// The row is taken by value, so the change stays in the returned copy and the block table keeps
// its own category.
QStringList withCategory(QStringList row, const QString& category)
{
    row[Specs::cat_index] = category;
    return row;
}

} // namespace

class TestBlockPalette : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // Qt Test runs this before each data row. The project type is set before the fixture is built,
    // so a test starts with the five categories of type 27, whatever type the test before it left
    // in the shared helper.
    void init()
    {
        CommonHelper::getInstance()->setProjectType(27);
        m_editor = std::make_unique<EditorFixture>();
    }

    // Runs after a failed check too, although the check returns from the test early, so an editor
    // does not live on into the next row.
    void cleanup()
    {
        m_editor.reset();
    }

    void categoriesOfEachRobotFamily_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QList<int>>("categories");
        QTest::newRow("type 8") << 8 << QList<int>{201, 202, 203, 6, 8};
        QTest::newRow("type 75") << 75 << QList<int>{201, 202, 203, 6, 8};
        QTest::newRow("type 27") << 27 << QList<int>{211, 212, 213, 6, 8};
        QTest::newRow("type 30") << 30 << QList<int>{211, 212, 213, 6, 8};
        QTest::newRow("type 10") << 10 << QList<int>{221, 222, 223, 6, 8};
        // No robot blocks of its own: the categories every model runs.
        QTest::newRow("type 12") << 12 << QList<int>{6, 8};
    }

    void categoriesOfEachRobotFamily()
    {
        QFETCH(int, projectType);
        QFETCH(QList<int>, categories);
        BlockPalette* palette = m_editor->m_pPalette;
        CommonHelper::getInstance()->setProjectType(projectType);

        QCOMPARE(headerIds(palette), categories);
        for (BlockCatalog* header : headers(palette))
            QCOMPARE(header->name(), Specs::nameForCategory(header->id()));
        QCOMPARE(palette->catAnchors().size(), categories.size());
        // The first header stands at y 55 while its anchor is 0: an anchor is the scroll value
        // that shows a header with that same space above it, not the header's own position.
        QCOMPARE(palette->catAnchors().first().offset, 0);

        // Blocks in table order within each section, of that section's category and colour.
        const QList<BlockCatalog*> sections = headers(palette);
        const QList<Block*> blocks = paletteBlocks(palette);
        QVERIFY(!blocks.isEmpty());
        // A block belongs to the section whose header is above it and whose successor's header is
        // below it. The last section has no successor, so 1e9 serves as a lower edge that no block
        // reaches.
        for (int i = 0; i < sections.size(); ++i) {
            const int id = sections.at(i)->id();
            const qreal top = sections.at(i)->y();
            const qreal bottom = i + 1 < sections.size() ? sections.at(i + 1)->y() : 1e9;
            QStringList shown;
            for (Block* block : blocks) {
                if (block->y() > top && block->y() < bottom) {
                    QCOMPARE(Specs::getSpec(block->m_op).at(Specs::cat_index).toInt(), id);
                    shown.append(block->m_op);
                }
            }
            QStringList expected;
            // The expected list is built from the table itself, in table order. The size test has
            // to come first, since separator rows are too short to have a category at that index.
            // The blocks shown were sorted by y, so the comparison fails on a wrong order as well
            // as on a missing or extra block.
            for (const QStringList& row : qAsConst(Specs::commands)) {
                if (row.size() >= 4 && row.at(Specs::cat_index).toInt() == id
                    && !g_obsoletedSpecs.contains(row.at(Specs::opcode_index)))
                    expected.append(row.at(Specs::opcode_index));
            }
            QCOMPARE(shown, expected);
        }
    }

    void obsoleteSelectorsNeverShown()
    {
        BlockPalette* palette = m_editor->m_pPalette;
        for (const QString& op : qAsConst(g_obsoletedSpecs))
            QVERIFY2(!Specs::getSpec(op).isEmpty(), qPrintable(op)); // the rows exist and still load
        // One project type for each of the three sets of robot categories, so the obsolete rows
        // are looked for in all the robot sections.
        for (int type : {8, 27, 10}) {
            CommonHelper::getInstance()->setProjectType(type);
            for (Block* block : paletteBlocks(palette))
                QVERIFY2(!g_obsoletedSpecs.contains(block->m_op), qPrintable(block->m_op));
        }
    }

    // Header and block places, separators after a block of the section only, obsolete rows
    // skipped without cancelling the separator after them, short rows and other categories
    // ending a run.
    void layoutOfHeadersBlocksAndSeparators()
    {
        // The table is replaced just for the loading and put back before the first check. A
        // failing QCOMPARE returns at once, and a later restore would then be skipped and leave
        // the short table to the following tests. The rows needed are also fetched first, while
        // the full table is in place.
        const QList<QStringList> saved = Specs::commands;
        const QStringList wait = Specs::getSpec(QStringLiteral("doWaitUntil"));
        const QStringList pause = Specs::getSpec(QStringLiteral("wait:elapsed:from:"));
        const QStringList plus = Specs::getSpec(QStringLiteral("+"));
        const QStringList loop = Specs::getSpec(QStringLiteral("doForever"));
        // Moved into category 6 so that the row is passed over for being obsolete. With its own
        // category it would count as a row of another section and end the run instead.
        const QStringList obsolete = withCategory(Specs::getSpec(QStringLiteral("t5_startMotor:")), QStringLiteral("6"));
        const QStringList doIf = Specs::getSpec(QStringLiteral("doIf"));
        const QStringList until = Specs::getSpec(QStringLiteral("doUntil"));
        const QStringList sep{QStringLiteral("-")};
        const QStringList wide{QStringLiteral("--")};
        // For category 6, the single dash adds 24 after the first block and the double dash 48
        // after the second. The second double dash follows a block of category 8, so it adds
        // nothing here but gives that section its 48. The dash after the obsolete row still counts
        // for doForever: 24. The two-item row ends the run after doIf, so the next dash adds 0,
        // and the last one adds 24 after doUntil.
        Specs::commands = {wait, sep, pause, wide, plus, wide, loop, obsolete, sep, doIf,
                           {QStringLiteral("x"), QStringLiteral("y")}, sep, until, sep};

        BlockPalette* palette = m_editor->m_pPalette;
        QVector<int> categories{6, 999, 8};
        palette->loadAllBlocks(categories);
        Specs::commands = saved;

        const QList<BlockCatalog*> sections = headers(palette);
        QCOMPARE(sections.size(), 2); // 999 has no category entry
        QCOMPARE(sections.first()->pos(), QPointF(20, 55));

        const QList<Block*> blocks = paletteBlocks(palette);
        QStringList ops;
        for (Block* block : blocks)
            ops.append(block->m_op);
        QCOMPARE(ops, (QStringList{"doWaitUntil", "wait:elapsed:from:", "doForever", "doIf", "doUntil", "+"}));

        auto height = [](Block* b) { return static_cast<int>(b->boundingRect().height()); };
        // The first block lies 60 below its header, at 115. From there each step is the block's
        // height, a fixed gap of 24 and the separator's extra: a block 30 high followed by a
        // single dash would put the next one at 115 + 30 + 24 + 24 = 193.
        int y = 55 + 60;
        const int extra[] = {24, 48, 24, 0, 24};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(blocks.at(i)->pos(), QPointF(20, y));
            y += height(blocks.at(i)) + 24 + extra[i];
        }
        // The next section: its header where the last block ended, its anchor 55 above that.
        QCOMPARE(sections.at(1)->pos(), QPointF(20, y));
        QCOMPARE(palette->catAnchors().at(1).id, 8);
        QCOMPARE(palette->catAnchors().at(1).offset, y - 55);
        QCOMPARE(blocks.at(5)->pos(), QPointF(20, y + 60));
        QCOMPARE(palette->nextY(), y + 60 + height(blocks.at(5)) + 24 + 48);
        // Palette blocks stay where they are; a drag out of the palette carries a copy, as the
        // drag tests below check.
        QVERIFY(!blocks.first()->flags().testFlag(QGraphicsItem::ItemIsMovable));
    }

    void categoryOfAScrollValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("index");
        // Offsets 0, 300, 700.
        QTest::newRow("first offset") << 0 << 0;
        QTest::newRow("inside the first") << 150 << 0;
        QTest::newRow("one before the second") << 299 << 0;
        QTest::newRow("just after the second") << 309 << 1;
        QTest::newRow("the second") << 300 << 1;
        QTest::newRow("one before the third, out of reach") << 690 << 1;
        QTest::newRow("the third") << 700 << 2;
        QTest::newRow("beyond the last") << 5000 << 2;
    }

    void categoryOfAScrollValue()
    {
        QFETCH(int, value);
        QFETCH(int, index);
        // The answer is the last anchor whose offset is not above the value, with no allowance for
        // being close: 299 still belongs to index 0, 300 to index 1, and 5000, past all offsets,
        // to index 2. Without anchors there is no category to name, and the answer is -1.
        const QList<BlockPalette::CatAnchor> anchors{{211, 0}, {212, 300}, {213, 700}};
        QCOMPARE(BlockPalette::categoryIndexAt(anchors, value), index);
        QCOMPARE(BlockPalette::categoryIndexAt({}, value), -1);
    }

    // The two connections the main content widget makes, in both directions.
    void selectorAndPaletteFollowEachOther()
    {
        auto selector = std::make_unique<CatalogSelector>(nullptr);
        BlockPalette* palette = m_editor->m_pPalette;
        connect(selector.get(), &CatalogSelector::selectedItemChanged, palette, &BlockPalette::onSelectedCatChanged);
        connect(palette, &BlockPalette::currentCatChanged, selector.get(), &CatalogSelector::onCurrentCatChanged);
        m_editor->showAndWait();
        QSignalSpy selected(selector.get(), &CatalogSelector::selectedItemChanged);
        QSignalSpy reported(palette, &BlockPalette::currentCatChanged);
        QScrollBar* bar = palette->verticalScrollBar();

        // Neighbouring indexes in this list differ, so every click is a real change of category,
        // and the palette has to scroll up as well as down.
        for (int index : {2, 4, 1, 3}) {
            QTest::mouseClick(selector->items().at(index), Qt::LeftButton);
            // A click goes round in a circle: the selector's signal scrolls the palette, and the
            // palette's report comes back to the selector. Exactly one signal shows that the
            // report does not set off another selection, which would let the two drive each other.
            QCOMPARE(selected.count(), 1);
            QCOMPARE(selected.takeFirst().first().toInt(), index);
            // The scroll may come to rest up to 9 away from the anchor, so the position is checked
            // with that tolerance, while the reported index and the selected button must match
            // exactly.
            QVERIFY(qAbs(bar->value() - palette->catAnchors().at(index).offset) <= 9);
            QCOMPARE(reported.last().first().toInt(), index);
            QCOMPARE(selector->selectedItem(), selector->items().at(index));
        }

        // The user scrolls the palette: the selector follows and says nothing.
        reported.clear();
        bar->setValue(palette->catAnchors().at(2).offset + 10);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(selector->selectedItem(), selector->items().at(2));
        bar->setValue(0);
        QCOMPARE(selector->selectedItem(), selector->items().at(0));
        QCOMPARE(selected.count(), 0);
    }

    // A model without robot blocks of its own (another series, a Tarsel code without a model
    // number) gets the common categories, whatever model was shown before; the selector shows
    // their two buttons, and both still lead to their sections.
    void modelsWithoutRobotBlocksGetTheCommonPalette_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("projectType");
        // Each type without robot blocks follows each of the three robot families, 21 rows in all,
        // because leftovers of the previous model could differ from family to family.
        for (int before : {8, 27, 10}) {
            for (int type : {12, 77, 35, 43, 55, 74, 170}) {
                QTest::newRow(qPrintable(QStringLiteral("type %1 after %2").arg(type).arg(before)))
                    << before << type;
            }
        }
    }
    void modelsWithoutRobotBlocksGetTheCommonPalette()
    {
        QFETCH(int, before);
        QFETCH(int, projectType);
        auto selector = std::make_unique<CatalogSelector>(nullptr);
        BlockPalette* palette = m_editor->m_pPalette;
        connect(selector.get(), &CatalogSelector::selectedItemChanged, palette, &BlockPalette::onSelectedCatChanged);
        connect(palette, &BlockPalette::currentCatChanged, selector.get(), &CatalogSelector::onCurrentCatChanged);
        // The selector has to be shown: a widget inside a hidden window answers false to
        // isVisible, and the checks below tell the buttons in use from the others by just that.
        selector->resize(176, 600);
        selector->show();
        m_editor->showAndWait();

        QScrollBar* bar = palette->verticalScrollBar();
        // The selected button is the one of the section at the palette's top.
        auto selectedSection = [&selector] {
            int section = -1;
            for (CatalogItem* item : selector->items()) {
                if (item->isVisible())
                    ++section;
                if (item == selector->selectedItem())
                    return section;
            }
            return -2;
        };

        CommonHelper::getInstance()->setProjectType(before);
        QCOMPARE(headerIds(palette).size(), 5);
        // The palette was left on its control section.
        QTest::mouseClick(selector->items().at(3), Qt::LeftButton);

        CommonHelper::getInstance()->setProjectType(projectType);
        QCOMPARE(headerIds(palette), (QList<int>{6, 8}));
        for (Block* block : paletteBlocks(palette)) {
            const int category = Specs::getSpec(block->m_op).at(Specs::cat_index).toInt();
            QVERIFY2(category == 6 || category == 8, qPrintable(block->m_op));
        }
        QList<bool> shown;
        for (CatalogItem* item : selector->items())
            shown.append(item->isVisible());
        // The robot buttons are hidden, not removed, so items() keeps its five entries, and the
        // common categories stay at positions 3 and 4 for every model.
        QCOMPARE(shown, (QList<bool>{false, false, false, true, true}));
        QCOMPARE(selectedSection(), BlockPalette::categoryIndexAt(palette->catAnchors(), bar->value()));

        bar->setValue(0);
        QCOMPARE(selector->selectedItem(), selector->items().at(3));
        bar->setValue(palette->catAnchors().at(1).offset);
        QCOMPARE(selector->selectedItem(), selector->items().at(4));
        // Created after the scrolling above, so that its counts cover the two clicks below and
        // nothing else.
        QSignalSpy selected(selector.get(), &CatalogSelector::selectedItemChanged);
        QTest::mouseClick(selector->items().at(3), Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        // The signal carries the section's index in the palette, not the button's place in the
        // list: button 3 sends 0 and button 4 sends 1. Sent as 3, the index would lie beyond the
        // two anchors there are.
        QCOMPARE(selected.first().first().toInt(), 0);
        QVERIFY(qAbs(bar->value() - palette->catAnchors().at(0).offset) <= 9);
        QCOMPARE(selector->selectedItem(), selector->items().at(3));
        QTest::mouseClick(selector->items().at(4), Qt::LeftButton);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.last().first().toInt(), 1);
        QVERIFY(qAbs(bar->value() - palette->catAnchors().at(1).offset) <= 9);
        QCOMPARE(selector->selectedItem(), selector->items().at(4));

        // Back to a robot model: every button, each leading to its own section again.
        CommonHelper::getInstance()->setProjectType(before);
        QCOMPARE(headerIds(palette).size(), 5);
        for (CatalogItem* item : selector->items())
            QVERIFY(item->isVisible());
        QCOMPARE(selectedSection(), BlockPalette::categoryIndexAt(palette->catAnchors(), bar->value()));
        // With all five buttons visible again, the button's place and the section's index are the
        // same number, so button 2 must lead to anchor 2.
        QTest::mouseClick(selector->items().at(2), Qt::LeftButton);
        QVERIFY(qAbs(bar->value() - palette->catAnchors().at(2).offset) <= 9);
    }

    // Even with a tall window the last section can come to the top.
    void lastCategoryScrollsToTheTop()
    {
        BlockPalette* palette = m_editor->m_pPalette;
        m_editor->showAndWait();
        palette->resize(300, 2000);
        const int last = palette->catAnchors().size() - 1;
        const int lastOffset = palette->catAnchors().at(last).offset;
        // A scroll bar reaches at most the scene's height less the view's. For a last offset of
        // 1500 and a view 2000 high, the scene must therefore be at least 3500 high, or the last
        // header would stop short of the top.
        QVERIFY(palette->sceneRect().height() >= lastOffset + 2000);
        palette->onSelectedCatChanged(last);
        QVERIFY(qAbs(palette->verticalScrollBar()->value() - lastOffset) <= 9);
        // The viewport's width, or the widest block's where that is wider.
        QCOMPARE(palette->sceneRect().width(), qMax(280.0, qreal(palette->contentWidth())));

        // An index just past the last anchor and a negative one are both ignored: the palette
        // stays where it was instead of reading outside the list of anchors.
        const int before = palette->verticalScrollBar()->value();
        palette->onSelectedCatChanged(last + 1);
        palette->onSelectedCatChanged(-1);
        QCOMPARE(palette->verticalScrollBar()->value(), before);
    }

    // Every block of every model, in every language, lies inside what the palette shows or can
    // scroll to; a palette as wide as it would like shows every block without scrolling.
    void everyBlockVisibleOrReachable_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("language");
        for (int type : {8, 27, 10}) {
            for (int language : {LanguageChanger::English, LanguageChanger::SChinese, LanguageChanger::TChinese})
                QTest::newRow(qPrintable(QStringLiteral("type %1, language %2").arg(type).arg(language)))
                    << type << language;
        }
    }
    void everyBlockVisibleOrReachable()
    {
        QFETCH(int, projectType);
        QFETCH(int, language);
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        CommonHelper::getInstance()->setProjectType(projectType);
        BlockPalette* palette = m_editor->m_pPalette;
        m_editor->showAndWait();
        QCoreApplication::processEvents();
        // Read after the language and the project type are set and waiting events have run, since
        // the widths tried below are taken from it and must fit the blocks now shown.
        const int preferred = palette->preferredWidth();
        // Three fixed widths, then the edge itself: one pixel below the preferred width a block
        // need only be reachable by scrolling, while from the preferred width on it must fit
        // without any.
        for (int width : {120, 191, 300, preferred - 1, preferred, preferred + 80}) {
            palette->resize(width, 600);
            QCoreApplication::processEvents();
            const int view = palette->viewport()->width();
            QScrollBar* bar = palette->horizontalScrollBar();
            for (Block* block : paletteBlocks(palette)) {
                // Measured from the scene's left edge, so that it can be compared with the
                // furthest point the view can show, its width plus the scroll bar's maximum: with
                // a view of 280 and a maximum of 40, a block may end at 320 and no further.
                const qreal right = block->sceneBoundingRect().right() - palette->sceneRect().left();
                QVERIFY2(right <= view + bar->maximum(),
                         qPrintable(QStringLiteral("%1 ends at %2 in a palette of %3 scrolling %4")
                                        .arg(block->m_op).arg(right).arg(view).arg(bar->maximum())));
                if (width >= preferred)
                    QVERIFY2(right <= view, qPrintable(block->m_op));
            }
            if (width >= preferred)
                QCOMPARE(bar->maximum(), 0);
        }
        // The language is shared by the whole process and init does not set it, so the last one
        // tried would otherwise stay on for the tests that follow.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
    }

    void pressAndReleaseWithoutMovingAddsNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("on a block") << "block";
        QTest::newRow("on a block's slot") << "slot";
        QTest::newRow("on a header") << "header";
    }

    void pressAndReleaseWithoutMovingAddsNothing()
    {
        QFETCH(QString, where);
        m_editor->showAndWait();
        Block* block = m_editor->paletteBlock(QStringLiteral("doRepeat"));
        QVERIFY(block);
        QPoint at = m_editor->palettePoint(block) + QPoint(6, 6);
        if (where == QLatin1String("slot"))
            at = m_editor->m_pPalette->mapFromScene(block->m_argGroups.first()->m_items.last().item()->sceneBoundingRect().center());
        else if (where == QLatin1String("header"))
            at = m_editor->m_pPalette->mapFromScene(headers(m_editor->m_pPalette).at(3)->scenePos() + QPointF(15, 15));
        // Counts all items of the canvas's scene before the press, so that a leftover shows up
        // even if it is not a stack of blocks.
        const int canvasItems = m_editor->m_pCanvas->scene()->items().size();

        m_editor->sendToPalette(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // The press alone already takes a copy of the block, also when it lands in the block's
        // slot; a header gives none. The release then has to get rid of that copy without an undo
        // step.
        QCOMPARE(m_editor->dragBlock().m_pBlock != nullptr, where != QLatin1String("header"));
        m_editor->sendToPalette(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

        QCOMPARE(m_editor->m_stack.count(), 0);
        QVERIFY(m_editor->canvasStacks().isEmpty());
        QCOMPARE(m_editor->m_pCanvas->scene()->items().size(), canvasItems);
        QVERIFY(!m_editor->dragBlock().m_pBlock);
        QVERIFY(!m_editor->dragBlock().isVisible());
    }

    void dragOntoTheCanvasAddsOneBlockInOneStep_data()
    {
        QTest::addColumn<bool>("oneMove");
        QTest::newRow("moves on the way") << false;
        // The copy lands under the cursor even when the first move is the last.
        QTest::newRow("a single move") << true;
    }

    void dragOntoTheCanvasAddsOneBlockInOneStep()
    {
        QFETCH(bool, oneMove);
        m_editor->showAndWait();
        Block* block = m_editor->paletteBlock(QStringLiteral("doRepeat"));
        const QPoint from = m_editor->palettePoint(block) + QPoint(6, 6);
        // The palette receives all events of this drag, even with the cursor over the canvas. The
        // target is therefore taken through global coordinates into the palette's own, where it
        // may lie outside the palette.
        const QPoint to = m_editor->m_pPalette->viewport()->mapFromGlobal(
            m_editor->m_pCanvas->viewport()->mapToGlobal(QPoint(400, 400)));

        m_editor->sendToPalette(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(m_editor->dragBlock().isVisible());
        const QList<QPoint> steps = oneMove ? QList<QPoint>{to} : QList<QPoint>{from + QPoint(3, 0), (from + to) / 2, to, to};
        for (const QPoint& step : steps)
            m_editor->sendToPalette(QEvent::MouseMove, step, Qt::NoButton, Qt::LeftButton);
        // The copy follows the image in the canvas's scene.
        Block* copy = m_editor->dragBlock().m_pBlock;
        QVERIFY(copy);
        // The block was gripped 6 right of and 6 below its corner, and that distance is kept on
        // the way: with the cursor at 400, the corner is at 400 - 6 = 394 in both directions.
        QCOMPARE(m_editor->m_pCanvas->mapFromScene(copy->scenePos()), QPoint(394, 394));
        m_editor->sendToPalette(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);

        QCOMPARE(m_editor->m_stack.count(), 1);
        const QList<Block*> stacks = m_editor->canvasStacks();
        QCOMPARE(stacks.size(), 1);
        // The pointer was taken before the release, as the drag image lets go of its block
        // afterwards. Finding the same object on the canvas shows that the drop uses the dragged
        // copy and makes no second one.
        QCOMPARE(stacks.first(), copy);
        QCOMPARE(copy->m_op, QStringLiteral("doRepeat"));
        QCOMPARE(m_editor->m_pCanvas->mapFromScene(copy->scenePos()), QPoint(394, 394));
        QVERIFY(!m_editor->dragBlock().isVisible());
        // The palette keeps its own block.
        QCOMPARE(block->scene(), m_editor->m_pPalette->scene());

        m_editor->m_stack.undo();
        QVERIFY(m_editor->canvasStacks().isEmpty());
    }

    // A palette copy dragged out and back onto the palette leaves nothing.
    void dragBackOntoThePaletteLeavesNothing()
    {
        m_editor->showAndWait();
        Block* block = m_editor->paletteBlock(QStringLiteral("doForever"));
        const QPoint from = m_editor->palettePoint(block) + QPoint(6, 6);
        const QPoint out = m_editor->m_pPalette->viewport()->mapFromGlobal(
            m_editor->m_pCanvas->viewport()->mapToGlobal(QPoint(300, 300)));
        m_editor->sendToPalette(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // The way leads over the canvas on purpose: the copy enters the canvas's scene there and
        // must be taken out again when the cursor returns, with nothing for the undo stack to
        // record.
        for (const QPoint& step : {from + QPoint(3, 0), out, QPoint(100, 100)})
            m_editor->sendToPalette(QEvent::MouseMove, step, Qt::NoButton, Qt::LeftButton);
        m_editor->sendToPalette(QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(m_editor->m_stack.count(), 0);
        QVERIFY(m_editor->canvasStacks().isEmpty());
    }

    void canvasBlockDroppedOnThePaletteIsDeletedInOneStep()
    {
        m_editor->showAndWait();
        ScriptsPane* canvas = m_editor->m_pCanvas;
        Block* block = m_editor->placeOnCanvas(QStringLiteral("doWaitUntil"), QPointF(400, 300));
        const QPoint from = canvas->mapFromScene(block->scenePos()) + QPoint(4, 4);
        // This drag began on the canvas, so the canvas gets the events, and a point above the
        // palette has to be expressed in the canvas's coordinates.
        const QPoint over = m_editor->canvasPointOf(QPoint(150, 300));
        TrashPane* trash = m_editor->m_pPalette->trashPane();

        // Presses and moves but does not release, so the state in the middle of the drag can be
        // checked. A move of 2 pixels is enough to start it, and the trash then covers the whole
        // palette.
        m_editor->dragOnCanvas(from, {from + QPoint(2, 0)});
        QVERIFY(trash->isVisible());
        QCOMPARE(trash->geometry(), QRect(0, 0, 300, 600));
        // The image carries the block, which has left the scene.
        QCOMPARE(m_editor->dragBlock().m_pBlock, block);
        QVERIFY(m_editor->dragBlock().isVisible());
        QVERIFY(!block->scene());
        m_editor->sendToCanvas(QEvent::MouseMove, over, Qt::NoButton, Qt::LeftButton);
        m_editor->sendToCanvas(QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);

        QVERIFY(!trash->isVisible());
        QVERIFY(!m_editor->dragBlock().isVisible());
        QCOMPARE(m_editor->m_stack.count(), 1);
        QVERIFY(m_editor->canvasStacks().isEmpty());
        // Undo brings back the very same Block object at its old position, so a deleted block has
        // to stay alive for as long as its step can be undone.
        m_editor->m_stack.undo();
        QCOMPARE(m_editor->canvasStacks(), QList<Block*>{block});
        QCOMPARE(block->pos(), QPointF(400, 300));
    }

    // A canvas drag that ends on the canvas moves the block in one step; it comes back into the
    // scene where the image left it.
    void canvasBlockMovedOnTheCanvas()
    {
        m_editor->showAndWait();
        ScriptsPane* canvas = m_editor->m_pCanvas;
        Block* block = m_editor->placeOnCanvas(QStringLiteral("doWaitUntil"), QPointF(400, 300));
        const QPoint from = canvas->mapFromScene(block->scenePos()) + QPoint(4, 4);
        m_editor->dragOnCanvas(from, {from + QPoint(2, 0), from + QPoint(60, 50), from + QPoint(100, 100)});
        m_editor->sendToCanvas(QEvent::MouseButtonRelease, from + QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(m_editor->m_stack.count(), 1);
        QCOMPARE(block->scene(), canvas->scene());
        QVERIFY(block->isVisible());
        // The block must move exactly as far as the cursor, from the press to the last move. Both
        // positions are mapped after the drag, so a canvas that scrolled meanwhile would shift
        // them alike.
        QCOMPARE(canvas->mapFromScene(block->scenePos()), canvas->mapFromScene(QPointF(400, 300)) + QPoint(100, 100));
    }

private:
    // Members are destroyed in reverse order of declaration, so standing before m_editor makes the
    // tables outlast the editor.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<EditorFixture> m_editor;
};

QUORIN_TEST_MAIN(TestBlockPalette)
#include "tst_blockpalette.moc"
