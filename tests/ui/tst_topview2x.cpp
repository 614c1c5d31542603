#include "RunFixture.h"
#include "TestSupport.h"
#include "TopBarPictures.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "core/ProjectType.h"
#include "editor/BlockPalette.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "ui/MainWidget.h"
#include "ui/RobotTypeSelect.h"
#include "ui/TopView.h"
#include "widgets/RobotInfo.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <memory>

// The top bar on screens of two device pixels per unit, as QT_SCALE_FACTOR=2 makes them (a 2732 x
// 1536 screen at scale 2): texts are drawn unhinted and wider there.
namespace {

// Columns of the image holding a pixel that passes the test, within the rows.
QPair<int, int> inkedColumns(const QImage& image, int top, int bottom, const std::function<bool(QRgb)>& inked)
{
    int left = -1;
    int right = -1;
    for (int y = qMax(0, top); y <= qMin(image.height() - 1, bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (inked(image.pixel(x, y))) {
                left = left < 0 ? x : qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return {left, right};
}

} // namespace

class TestTopView2x : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        RobotTypeSelect::initialize();
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
    }

    void menuArrowsShowClearOfTheirLabels_data() { QuorinTest::addMenuArrowTable(); }

    // Each menu button shows a solid arrow, no dot, that keeps a clear gap of a unit or more to
    // the label's last letter (tst_topview: the same at scale 1).
    void menuArrowsShowClearOfTheirLabels()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        QuorinTest::verifyMenuArrows(QRect(QPoint(0, 0), size), language);
    }

    // A choice from a menu by the pointer, which leaves the menu's button for the menu and
    // clicks there, leaves the button without its hover frame (tst_topview: the same at scale 1).
    void menuChoiceLeavesNoHoverFrame_data() { QuorinTest::addMenuChoiceTable(); }
    void menuChoiceLeavesNoHoverFrame()
    {
        QFETCH(bool, help);
        QuorinTest::verifyMenuChoiceLeavesNoHoverFrame(QRect(QPoint(0, 0), QSize(1366, 117)), help);
    }

    void robotNameHasRoomInItsBar_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("Tarsel 5") << 27;
        QTest::newRow("Brannic 9") << 41;
    }

    // In the top bar of a window filling 1366 x 768 units the name bar leaves four units or more
    // on either side of the name, and keeps inside the frame above it.
    void robotNameHasRoomInItsBar()
    {
        QFETCH(int, type);
        CommonHelper::getInstance()->setProjectType(type);
        TopView top;
        top.onProjectTypeChanged(type);
        top.setGeometry(QRect(QPoint(0, 0), QSize(1366, 117)));
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QCoreApplication::processEvents();

        RobotInfo* info = top.m_pRobotInfo;
        auto* name = info->findChild<QLabel*>(QStringLiteral("m_robotName"));
        auto* frame = info->findChild<QLabel*>(QStringLiteral("m_robotIcon"));
        QCOMPARE(name->text(), mapProjectTypeName(type));
        const qreal ratio = 2.0;
        QImage image(info->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        info->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        image = image.convertToFormat(QImage::Format_ARGB32);

        const QRect nameRect(name->mapTo(info, QPoint(0, 0)) * ratio, name->size() * ratio);
        const int middle = nameRect.center().y();
        const QPair<int, int> bar = inkedColumns(image, middle, middle, [](QRgb c) { return qAlpha(c) > 128; });
        const QPair<int, int> text = inkedColumns(image, nameRect.top(), nameRect.bottom(), [](QRgb c) {
            return qAlpha(c) > 200 && qRed(c) > 225 && qGreen(c) > 225 && qBlue(c) > 225;
        });
        QVERIFY2(bar.first >= 0 && text.first >= 0, "no bar or no name drawn");
        const QString where = QStringLiteral("bar %1..%2, name %3..%4 (pixels)")
                                  .arg(bar.first).arg(bar.second).arg(text.first).arg(text.second);
        QVERIFY2(text.first - bar.first >= 4 * ratio && bar.second - text.second >= 4 * ratio, qPrintable(where));

        const QRect frameRect(frame->mapTo(info, QPoint(0, 0)) * ratio, frame->size() * ratio);
        QVERIFY2(bar.first > frameRect.left() && bar.second < frameRect.right(), qPrintable(where));
    }

    void fitsAScaled1920Screen_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << int(LanguageChanger::English);
        QTest::newRow("simplified Chinese") << int(LanguageChanger::SChinese);
        QTest::newRow("traditional Chinese") << int(LanguageChanger::TChinese);
    }

    // The main content in a window maximised on a 1920 x 1080 screen at scale 2 (960 x 530 units):
    // the robot picture fills most of its frame, and the palette is as wide as its widest block,
    // with no scroll bar across.
    void fitsAScaled1920Screen()
    {
        QFETCH(int, language);
        if (!m_run) {
            m_tables = std::make_unique<QuorinTest::BlockTables>();
            m_run = std::make_unique<QuorinTest::RunFixture>();
        }
        CommonHelper::getInstance()->setProjectType(27);
        MainWidget widget(&m_run->scratch, nullptr);
        widget.resize(960, 530);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        BlockPalette* palette = widget.blockPalette();
        QTRY_COMPARE(palette->geometry(), MainWidget::paletteGeometry(widget.size(), palette->preferredWidth()));

        RobotInfo* info = widget.topView()->m_pRobotInfo;
        auto* frame = info->findChild<QLabel*>(QStringLiteral("m_robotIcon"));
        auto* picture = info->findChild<QWidget*>(QStringLiteral("m_pIcon"));
        const QRect frameRect(frame->mapTo(&widget, QPoint(0, 0)), frame->size());
        const QRect pictureRect(picture->mapTo(&widget, QPoint(0, 0)), picture->size());
        // The picture keeps its proportions: the box's shorter side is its size.
        const int side = qMin(pictureRect.width(), pictureRect.height());
        const QString boxes = QStringLiteral("frame %1 x %2, picture box %3 x %4")
                                  .arg(frameRect.width()).arg(frameRect.height())
                                  .arg(pictureRect.width()).arg(pictureRect.height());
        QVERIFY2(frameRect.contains(pictureRect), qPrintable(boxes));
        QVERIFY2(side * 4 >= qMin(frameRect.width(), frameRect.height()) * 3, qPrintable(boxes));

        const QRectF shown = palette->mapToScene(palette->viewport()->rect()).boundingRect();
        for (QGraphicsItem* item : palette->scene()->items()) {
            if (item->parentItem() || !asBlock(item))
                continue;
            const QRectF block = item->sceneBoundingRect();
            QVERIFY2(block.right() <= shown.right(),
                     qPrintable(QStringLiteral("block %1 ends at %2, the palette shows up to %3")
                                    .arg(asBlock(item)->m_op).arg(block.right()).arg(shown.right())));
        }
        QVERIFY(!palette->horizontalScrollBar()->isVisible());
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
    }

    void cleanupTestCase()
    {
        m_run.reset();
        m_tables.reset();
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<QuorinTest::RunFixture> m_run;
};

QUORIN_TEST_MAIN_2X(TestTopView2x)
#include "tst_topview2x.moc"
