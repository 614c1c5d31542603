#include "TestSupport.h"
#include "TopBarPictures.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "core/ProjectType.h"
#include "ui/RobotTypeSelect.h"
#include "ui/TopView.h"
#include "widgets/RobotInfo.h"

#include <QLabel>
#include <QPainter>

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
};

QUORIN_TEST_MAIN_2X(TestTopView2x)
#include "tst_topview2x.moc"
