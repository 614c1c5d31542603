/*
 * Checks the block pictures the editor shows under the cursor and the bin overlay shown over the
 * palette. Sizes and style sheets are tested as plain function results, while the later tests send
 * mouse and wheel events to a whole editor and then read the overlay's position, visibility and
 * cache. A block's picture has a margin of 5 pixels, so the overlay lies 5 left of and above the
 * block's corner. Each test row gets a fresh editor, but the block tables and the singletons for
 * project type and language are shared between rows.
 */
#include "TestSupport.h"
#include "BlockTestSupport.h"
#include "EditorFixture.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "blocks/Block.h"
#include "editor/BlockPalette.h"
#include "editor/DragBlock.h"
#include "editor/QWidgetUtils.h"
#include "editor/ScriptsPane.h"
#include "editor/TrashPane.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>
#include <QtTest>

#include <memory>

using QuorinTest::EditorFixture;

namespace {

// The loops include bottom() and right() because QRect counts them as the last row and column
// inside: a rectangle of height 1 at row 7 has top and bottom 7 and is read once. An empty
// rectangle gives true without a pixel being read. The area has to lie within the image, as
// QImage::pixel gives no real colour outside it.
bool transparentRect(const QImage& image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

// Tests strips one pixel high from the top down. A blank image gives -1, which lies below the
// range the margin test accepts, so a block that isn't drawn at all fails there too.
int firstOpaqueRow(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        if (!transparentRect(image, QRect(0, y, image.width(), 1)))
            return y;
    }
    return -1;
}

} // namespace

class TestDragImages : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the tables stay in place while one editor after another
    // is built and torn down.
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    // Runs before each data row. The project type is set before the fixture is built, so the
    // editor starts with it instead of changing to it later.
    void init()
    {
        CommonHelper::getInstance()->setProjectType(8);
        m_editor = std::make_unique<EditorFixture>();
    }

    void cleanup()
    {
        m_editor.reset();
    }

    // The image is the screen scaled by the zoom and cut to whole pixels, plus 10 pixels each way
    // for the margins. At 1.1, 1440 x 877 becomes 1584 x 964.7, cut to 964, which gives 1594 x
    // 974; rounding would give 975.
    void imageSizeFollowsScreenAndZoom_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<QSize>("image");
        QTest::newRow("identity") << QSize(1440, 877) << 1.0 << QSize(1450, 887);
        QTest::newRow("zoomed 1.1, truncated") << QSize(1440, 877) << 1.1 << QSize(1594, 974);
        QTest::newRow("zoomed out") << QSize(800, 600) << 0.5 << QSize(410, 310);
    }

    void imageSizeFollowsScreenAndZoom()
    {
        QFETCH(QSize, screen);
        QFETCH(qreal, zoom);
        QFETCH(QSize, image);
        QCOMPARE(QWidgetUtils::blockPixmapSize(screen, QTransform::fromScale(zoom, zoom)), image);
    }

    // The block's origin at (5, 5), nothing above or left of it, at any zoom; the block leaves
    // the scene and the parent it had.
    void renderedBlockSitsAtTheMargin()
    {
        QGraphicsScene other;
        auto* holder = new QGraphicsRectItem(0, 0, 10, 10);
        other.addItem(holder);
        Block* block = QuorinTest::blockFromRow(QStringLiteral("doWaitUntil"));
        block->setParentItem(holder);
        block->setPos(40, 70);

        const QSize screen = QGuiApplication::primaryScreen()->availableSize();
        // The second pass renders a block without scene or parent, since the first took it out of
        // both. The renderer has to work from either state.
        for (qreal zoom : {1.0, 1.5}) {
            const QTransform matrix = QTransform::fromScale(zoom, zoom);
            std::unique_ptr<QPixmap> pixmap(QWidgetUtils::readBlockPixmap2(block, matrix));
            QCOMPARE(pixmap->size(), QWidgetUtils::blockPixmapSize(screen, matrix));
            const QImage image = pixmap->toImage();
            // The outline reaches a pixel beyond the block's origin, scaled with it, and smoothing one more.
            const int overhang = qCeil(-block->boundingRect().top() * zoom);
            // The matrix swaps x and y, so the rows of the turned image are the columns of the
            // first and the same scan checks the left margin. With the bounding rectangle's top at
            // -1 and a zoom of 1.5, the overhang is ceil(1.5) = 2 and the first painted row must
            // lie between 2 and 5.
            for (const QImage& side : {image, image.transformed(QTransform(0, 1, 1, 0, 0, 0))}) {
                const int first = firstOpaqueRow(side);
                QVERIFY2(first >= 5 - overhang - 1 && first <= 5, qPrintable(QString::number(first)));
            }
            const QRectF drawn(QPointF(5, 5), block->boundingRect().size() * zoom);
            QVERIFY(qAlpha(image.pixel(drawn.center().toPoint())) > 0);
            // A point near the corner is painted at both zooms, so the block begins at the margin
            // and not further in.
            QVERIFY(qAlpha(image.pixel(QPoint(5 + 12, 5 + 4))) > 0);
            // The strip starts a whole block width past the right edge: for a block 100 wide at
            // zoom 1 that is 105 + 100 = 205. Nothing but the block may be painted into the
            // picture.
            QVERIFY(transparentRect(image, QRect(drawn.right() + drawn.width(), 0, 20, image.height())));
            QVERIFY(!block->scene());
            QVERIFY(!block->parentItem());
        }
        // With neither a scene nor a parent to own the block, the test has to delete it.
        delete block;
    }

    void buttonStyleSheet()
    {
        QCOMPARE(QWidgetUtils::ButtonIconStyleSheet(QStringLiteral("b"), QStringLiteral("n.png"), QStringLiteral("h.png"),
                                                    QStringLiteral("p.png")),
                 QStringLiteral("QPushButton#b{border-image: url(n.png);} QPushButton#b:hover{border-image: url(h.png);} "
                                "QPushButton#b:pressed{border-image: url(p.png);}"));
    }

    void trashPaneGeometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("bin");
        // In both rows the bin is three tenths of the pane's width, 1.3 times as high as wide, and
        // centred with halves cut off. For 300 x 600: width 90, height 117, x = (300 - 90) / 2 =
        // 105, y = (600 - 117) / 2 = 241.5, cut to 241.
        QTest::newRow("300 x 600") << QSize(300, 600) << QRect(105, 241, 90, 117);
        QTest::newRow("200 x 400") << QSize(200, 400) << QRect(70, 161, 60, 78);
    }

    // The bin's picture is named (and so decoded) only once the overlay first shows.
    void trashPaneBinPictureWhenShown()
    {
        TrashPane pane(nullptr);
        pane.resize(200, 300);
        QCOMPARE(pane.m_pTrashIcon->styleSheet(), QString());
        pane.show();
        QVERIFY(pane.m_pTrashIcon->styleSheet().contains(QLatin1String("trash_open.png")));
        const QImage shown = pane.m_pTrashIcon->grab().toImage();
        pane.hide();
        pane.show();
        QCOMPARE(pane.m_pTrashIcon->grab().toImage(), shown);
    }

    void trashPaneGeometry()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, bin);
        TrashPane pane(nullptr);
        pane.resize(size);
        // The pane has to be shown first, as childAt below passes over children that aren't
        // visible.
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QCOMPARE(pane.m_pTrashIcon->geometry(), bin);
        QCOMPARE(pane.m_pTrashBackground->geometry(), QRect(QPoint(0, 0), size));
        // The bin lies above the sheet.
        QCOMPARE(pane.childAt(bin.center()), pane.m_pTrashIcon);

        // The palette keeps its overlay as large as itself.
        m_editor->showAndWait();
        m_editor->m_pPalette->resize(size);
        m_editor->m_pPalette->trashPane()->setVisible(true);
        QCOMPARE(m_editor->m_pPalette->trashPane()->geometry(), QRect(QPoint(0, 0), size));
        QCOMPARE(m_editor->m_pPalette->trashPane()->m_pTrashIcon->geometry(), bin);
    }

    // The overlay's image lies so that the block in it is where the block item is put.
    void dragImageAndBlockMoveTogether()
    {
        m_editor->showAndWait();
        ScriptsPane* canvas = m_editor->m_pCanvas;
        DragBlock& overlay = m_editor->dragBlock();
        Block* block = m_editor->placeOnCanvas(QStringLiteral("doWaitUntil"), QPointF(0, 0));
        QPixmap pixmap(200, 100);

        for (const QPoint& at : {QPoint(500, 200), QPoint(620, 340)}) {
            const QPoint global = canvas->viewport()->mapToGlobal(at - QPoint(300, 0));
            // The first point starts the drag through init, the second moves the running drag
            // through setPos, and both must place overlay and block alike. The overlay's corner
            // goes 5 pixels left of and above the cursor, the block's origin to the cursor itself:
            // (200, 200), then (320, 340) in the viewport.
            if (!overlay.m_pBlock)
                overlay.init(&pixmap, block, global);
            else
                overlay.setPos(global);
            QCOMPARE(overlay.geometry(), QRect(m_editor->mapFromGlobal(global) - QPoint(5, 5), QSize(200, 100)));
            QCOMPARE(canvas->mapFromScene(block->scenePos()), at - QPoint(300, 0));
            QVERIFY(overlay.isVisible());
        }
        // The flag decides about the block item: false leaves it visible, true hides it along with
        // the overlay. The overlay also lets go of its block, and init can then start the next
        // drag.
        overlay.cleanup(false);
        QVERIFY(!overlay.isVisible() && !overlay.m_pBlock && block->isVisible());

        overlay.init(&pixmap, block, canvas->viewport()->mapToGlobal(QPoint(10, 10)));
        overlay.cleanup(true);
        QVERIFY(!overlay.isVisible() && !block->isVisible());
    }

    // Hovering shows the block's image exactly over it, rendered once until the palette
    // reloads or the language changes.
    void hoverImagesAreCached()
    {
        m_editor->showAndWait();
        DragBlock& overlay = m_editor->dragBlock();
        QWidget* viewport = m_editor->m_pPalette->viewport();
        Block* block = m_editor->paletteBlock(QStringLiteral("doRepeat"));
        const QPoint corner = m_editor->palettePoint(block);

        // The second move goes one pixel right within the same block, so it must reuse the first
        // picture and the count stays 1.
        for (int i = 0; i < 2; ++i) {
            EditorFixture::send(viewport, QEvent::MouseMove, corner + QPoint(8 + i, 8), Qt::NoButton, Qt::NoButton);
            QVERIFY(overlay.isVisible());
            QCOMPARE(overlay.m_pHoverBlock, block);
            QCOMPARE(overlay.cachedPixmapCount(), 1);
        }
        QCOMPARE(overlay.pos() + QPoint(5, 5), m_editor->mapFromGlobal(viewport->mapToGlobal(corner)));

        // Off every block: hidden.
        EditorFixture::send(viewport, QEvent::MouseMove, QPoint(280, corner.y() + 8), Qt::NoButton, Qt::NoButton);
        QVERIFY(!overlay.isVisible());

        // Setting the type that is already set still empties the cache and clears the hover block,
        // so the overlay keeps no pointer to an item from before the reload. The test looks its
        // block up again for the same reason.
        CommonHelper::getInstance()->setProjectType(8);
        QCOMPARE(overlay.cachedPixmapCount(), 0);
        QVERIFY(!overlay.m_pHoverBlock);
        block = m_editor->paletteBlock(QStringLiteral("doRepeat"));
        EditorFixture::send(viewport, QEvent::MouseMove, m_editor->palettePoint(block) + QPoint(8, 8), Qt::NoButton, Qt::NoButton);
        QCOMPARE(overlay.cachedPixmapCount(), 1);

        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
        // The language lives in a singleton, so the one set last stays for the tests that follow.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        QCOMPARE(overlay.cachedPixmapCount(), 0);
    }

    // A press on the hover image starts the same drag as a press on the block.
    void dragFromTheHoverImage()
    {
        m_editor->showAndWait();
        DragBlock& overlay = m_editor->dragBlock();
        Block* block = m_editor->paletteBlock(QStringLiteral("doIf"));
        const QPoint corner = m_editor->palettePoint(block);
        EditorFixture::send(m_editor->m_pPalette->viewport(), QEvent::MouseMove, corner + QPoint(8, 8), Qt::NoButton, Qt::NoButton);
        QVERIFY(overlay.isVisible());

        // Positions on the overlay: the block's corner lies at (5, 5) of it.
        const QPoint grip(5 + 8, 5 + 8);
        // The press alone puts a copy of the palette block into the overlay, before any move.
        EditorFixture::send(&overlay, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        Block* copy = overlay.m_pBlock;
        QVERIFY(copy);
        QCOMPARE(copy->m_op, QStringLiteral("doIf"));
        const QPoint target = m_editor->m_pCanvas->viewport()->mapToGlobal(QPoint(250, 300));
        // The overlay moves under the cursor: each point is mapped when it is sent.
        const QPoint start = overlay.mapToGlobal(grip);
        for (const QPoint& step : {start + QPoint(3, 0), target})
            EditorFixture::send(&overlay, QEvent::MouseMove, overlay.mapFromGlobal(step), Qt::NoButton, Qt::LeftButton);
        EditorFixture::send(&overlay, QEvent::MouseButtonRelease, overlay.mapFromGlobal(target), Qt::LeftButton, Qt::NoButton);

        QCOMPARE(m_editor->m_stack.count(), 1);
        // The block on the canvas is the very copy made at the press. It lies at the target less
        // the 8 pixels it is held by: (250, 300) gives (242, 292).
        QCOMPARE(m_editor->canvasStacks(), QList<Block*>{copy});
        QCOMPARE(m_editor->m_pCanvas->mapFromScene(copy->scenePos()), QPoint(250 - 8, 300 - 8));
    }

    // The wheel over the hover image scrolls the palette; the image follows its block and goes
    // when the block scrolls above the top line.
    void wheelOverTheHoverImageScrollsThePalette()
    {
        m_editor->showAndWait();
        DragBlock& overlay = m_editor->dragBlock();
        BlockPalette* palette = m_editor->m_pPalette;
        palette->verticalScrollBar()->setValue(0);
        Block* block = m_editor->paletteBlock(QStringLiteral("doRepeat"));
        palette->verticalScrollBar()->setValue(palette->mapToScene(0, 0).y() > block->y() - 200 ? 0 : 0);
        const QPoint corner = m_editor->palettePoint(block);
        EditorFixture::send(palette->viewport(), QEvent::MouseMove, corner + QPoint(8, 8), Qt::NoButton, Qt::NoButton);
        QVERIFY(overlay.isVisible());
        const QPoint before = overlay.pos();

        const QPointF at(10, 10);
        // An angle delta of -120 is one wheel notch towards the user, which scrolls down. The
        // event is sent directly, so it has been handled by the time the scroll bar is read.
        QWheelEvent wheel(at, overlay.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const int value = palette->verticalScrollBar()->value();
        QApplication::sendEvent(&overlay, &wheel);
        const int scrolled = palette->verticalScrollBar()->value() - value;
        QVERIFY(scrolled > 0);
        // While the block stays below 65 the image follows it by the scrolled distance: a corner
        // at 200 with 60 scrolled ends at 140. If the notch takes the block higher, this check is
        // skipped.
        if (corner.y() - scrolled > 65) {
            QVERIFY(overlay.isVisible());
            QCOMPARE(overlay.pos(), before - QPoint(0, scrolled));
        }
        // No mouse or wheel event comes with this change, so the scrolling itself has to hide the
        // image.
        palette->verticalScrollBar()->setValue(static_cast<int>(block->y()) - 20);
        QVERIFY(!overlay.isVisible());
    }

private:
    // Declared before the editor and so destroyed after it, as members go in reverse order.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<EditorFixture> m_editor;
};

QUORIN_TEST_MAIN(TestDragImages)
#include "tst_dragimages.moc"
