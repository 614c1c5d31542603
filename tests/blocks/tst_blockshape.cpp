/*
 * Checks the size, outline, colours and shadow of block shapes, with no reference picture on disk.
 * The tests size a shape through its setters or public fields, then compare its bounding
 * rectangle, path or painted pixels with stated numbers or with a second shape built another way.
 * Single shapes are painted straight into a small image, while the shadow comparison fills two
 * scenes with the same outlines and renders both at several zooms. Shapes and scenes are made
 * afresh inside the test functions, so the tests do not depend on their order.
 */
#include "MessageCapture.h"
#include "TestSupport.h"

#include "core/CommonHelper.h"
#include "blocks/BlockShadow.h"
#include "blocks/BlockShape.h"
#include "blocks/BlockShape2.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QPainter>

namespace {

// Calls paint() directly, without a scene, so paint() must cope with a null style option and a
// null widget.
QImage render(BaseShape& shape)
{
    QImage image(260, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The shape's origin lands on pixel (4, 4), which leaves room for the one-unit margin to the
    // left and above; the tests that read single pixels add this 4 to their coordinates.
    painter.translate(4, 4);
    shape.paint(&painter, nullptr, nullptr);
    return image;
}

// Outlines of every kind, some at half-pixel positions; with Qt's own drop shadow on each when
// qtShadows is set.
void addOutlines(QGraphicsScene& scene, bool qtShadows)
{
    struct Outline
    {
        SHAPE_TYPE type;
        int width, topHeight, substack1, substack2;
        QPointF at;
    };
    // The substack heights matter to the loop and if-else kinds; the other rows pass 12, the least
    // height the setters accept. The if-else shape at y 60.5 and the number shape at x 10.5 make
    // the half-pixel cases.
    const Outline outlines[] = {
        {CmdShape, 120, 24, 12, 12, {10, 10}},       {HatShape, 130, 40, 12, 12, {150, 10}},
        {LoopShape, 160, 24, 60, 12, {10, 60}},      {IfElseShape, 140, 24, 30, 40, {190, 60.5}},
        {NumberShape, 40, 20, 12, 12, {10.5, 200}},  {BooleanShape, 60, 20, 12, 12, {70, 200}},
        {FinalLoopShape, 90, 24, 20, 12, {140, 220}}, {ProcHatShape, 110, 40, 12, 12, {10, 260}},
    };
    for (const Outline& o : outlines) {
        auto* shape = new BlockShape(o.type, 0x4A6CD4);
        shape->setWidthAndTopHeight(o.width, o.topHeight, false);
        shape->setSubstack1Height(o.substack1);
        shape->setSubstack2Height(o.substack2);
        shape->setPos(o.at);
        if (qtShadows) {
            // The shape's own shadow is switched off first, or the picture would show two shadows
            // on top of each other.
            shape->setCastsShadow(false);
            auto* shadow = new QGraphicsDropShadowEffect();
            // Offset, blur radius and colour must equal those of BlockShadow, which
            // coloursAndShadow() pins; change them in both places, or the two pictures drift
            // apart.
            shadow->setOffset(2, 2);
            shadow->setBlurRadius(4);
            shadow->setColor(QColor(0, 0, 0, 100));
            // The shape takes ownership of the effect, and the scene takes ownership of the shape
            // below, so nothing is deleted here.
            shape->setGraphicsEffect(shadow);
        }
        scene.addItem(shape);
    }
}

// Renders a fixed part of the scene rather than its items' bounds. Bounds could differ between the
// two kinds of shadow, and the pictures would then be shifted or scaled against each other. At
// zoom 0.75 the 340 x 320 units become 255 x 240 pixels.
QImage renderScene(QGraphicsScene& scene, qreal zoom)
{
    const QRectF source(0, 0, 340, 320);
    QImage image((source.size() * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), source.size() * zoom), source);
    return image;
}

// Returns the greatest gap found in a red, green or blue value, from 0 for equal colours to 255.
// Alpha is not compared. The loops run over the size of the first image, so the second must be at
// least as large.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = qMax(largest, qMax(qAbs(qRed(p) - qRed(q)),
                                         qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    }
    return largest;
}

} // namespace

// Qt Test pairs a slot named with _data with the test of the same name and runs that test once per
// row.
class TestBlockShape : public QObject
{
    Q_OBJECT
private slots:
    // In these rows the next block's y is the height of the bounds less 3. The command of top
    // height 18 has bounds 23 high (18, a 3-unit tab and a margin of 1 on both sides) and attaches
    // the next block at 20. The final command has no tab, so 20 and 17. An unknown type has an
    // empty path: just the margins remain, 2 x 2, and 2 - 3 gives -1.
    void boundsAndNextBlockY_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("topHeight");
        QTest::addColumn<int>("substack1");
        QTest::addColumn<int>("substack2");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<int>("nextY");

        // type, width, top height, substacks -> bounding rectangle (1-unit margin) and next y
        QTest::newRow("1 rect")           << 1  << 40 << 20 << 12 << 12 << QRectF(-1, -1, 42, 22)  << 19;
        QTest::newRow("2 boolean")        << 2  << 40 << 20 << 12 << 12 << QRectF(-1, -1, 42, 22)  << 19;
        QTest::newRow("3 number")         << 3  << 40 << 20 << 12 << 12 << QRectF(-1, -1, 42, 22)  << 19;
        QTest::newRow("4 command")        << 4  << 60 << 18 << 12 << 12 << QRectF(-1, -1, 62, 23)  << 20;
        QTest::newRow("5 final command")  << 5  << 60 << 18 << 12 << 12 << QRectF(-1, -1, 62, 20)  << 17;
        QTest::newRow("6 outline")        << 6  << 60 << 18 << 12 << 12 << QRectF(-1, -1, 62, 23)  << 20;
        QTest::newRow("7 hat")            << 7  << 120 << 30 << 12 << 12 << QRectF(-1, -1, 122, 35) << 32;
        QTest::newRow("9 loop")           << 9  << 80 << 24 << 12 << 12 << QRectF(-1, -1, 82, 54)  << 51;
        QTest::newRow("9 loop, tall")     << 9  << 80 << 24 << 40 << 12 << QRectF(-1, -1, 82, 82)  << 79;
        QTest::newRow("10 final loop")    << 10 << 80 << 24 << 12 << 12 << QRectF(-1, -1, 82, 51)  << 48;
        QTest::newRow("11 if-else")       << 11 << 80 << 24 << 12 << 20 << QRectF(-1, -1, 82, 89)  << 86;
        QTest::newRow("unknown type")     << 0  << 80 << 24 << 12 << 12 << QRectF(-1, -1, 2, 2)    << -1;
    }
    void boundsAndNextBlockY()
    {
        QFETCH(int, type);
        QFETCH(int, width);
        QFETCH(int, topHeight);
        QFETCH(int, substack1);
        QFETCH(int, substack2);
        QFETCH(QRectF, bounds);
        QFETCH(int, nextY);

        // The type travels as a plain int so that the row with 0, which is no known kind, can be
        // cast here as well.
        BlockShape shape(static_cast<SHAPE_TYPE>(type), 0x4A6CD4);
        shape.setWidthAndTopHeight(width, topHeight, false);
        shape.setSubstack1Height(substack1);
        shape.setSubstack2Height(substack2);
        QCOMPARE(shape.boundingRect(), bounds);
        QCOMPARE(shape.nextBlockY(), nextY);
    }

    // Unlike the shapes in the table above, a procedure hat attaches the next block exactly at its
    // top height, with no allowance for margin or tab: 40 gives 40. One shape is resized
    // throughout, so a value kept from the earlier size would show.
    void procedureHatAttachesBelowItsTop()
    {
        BlockShape shape(ProcHatShape, 0x632D99);
        for (int topHeight : {25, 40, 63}) {
            shape.setWidthAndTopHeight(90, topHeight, false);
            QCOMPARE(shape.nextBlockY(), topHeight);
        }
    }

    // The path is kept between calls; the size fields are public and also set directly.
    void outlineFollowsFieldsSetDirectly()
    {
        BlockShape shape(IfElseShape, 0x4A6CD4);
        shape.setWidthAndTopHeight(80, 24, false);
        // Asking for the bounds here makes the shape build its path at the old size. Without this
        // call the fields would change before the first build, and a stale path could not be
        // noticed.
        const QRectF first = shape.boundingRect();

        shape.m_width = 100;
        shape.m_substack1Height = 30;
        shape.m_dividerHeight = 20;
        // The comparison shape never had the old size, so its path cannot be stale. It gets the
        // same numbers, mostly through setters; the divider height is assigned directly on both.
        BlockShape fresh(IfElseShape, 0x4A6CD4);
        fresh.m_dividerHeight = 20;
        fresh.setWidthAndTopHeight(100, 24, false);
        fresh.setSubstack1Height(30);
        // Makes sure the new numbers do change the outline; otherwise the comparisons below would
        // pass with a stale path too.
        QVERIFY(shape.boundingRect() != first);
        QCOMPARE(shape.boundingRect(), fresh.boundingRect());
        QCOMPARE(shape.shape(), fresh.shape());

        // The kind counts as an input of the kept path as well: assigning the field must have the
        // same effect as calling setShape().
        shape.m_shapeType = CmdShape;
        fresh.setShape(CmdShape);
        QCOMPARE(shape.boundingRect(), fresh.boundingRect());
        QCOMPARE(shape.nextBlockY(), fresh.nextBlockY());
    }

    // Zooms above and below 1 make the shadows be drawn at other pixel sizes than the shape's own
    // units.
    void shadowLooksAsQtDropShadow_data()
    {
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("100%") << 1.0;
        QTest::newRow("150%") << 1.5;
        QTest::newRow("75%") << 0.75;
    }

    // The outlines' own shadows against Qt's drop shadow with the same settings, drawn twice so
    // that the second picture comes from the kept shadows. Rounding differs by a few levels.
    void shadowLooksAsQtDropShadow()
    {
        QFETCH(qreal, zoom);
        QGraphicsScene ours;
        addOutlines(ours, false);
        QGraphicsScene qts;
        addOutlines(qts, true);
        // Qt's picture is rendered once and serves as the reference for both passes.
        const QImage expected = renderScene(qts, zoom);
        for (int pass = 1; pass <= 2; ++pass) {
            const int difference = largestDifference(renderScene(ours, zoom), expected);
            QVERIFY2(difference <= 4, qPrintable(QStringLiteral("pass %1: %2 levels").arg(pass).arg(difference)));
        }
    }

    // Shadows are made for what the device shows: an outline far too wide for one picture casts
    // its shadow where it shows, as an ordinary one does, and one far beyond the device (a
    // transform gone wild) casts nothing, without counting its pixels in ints.
    void shadowOfHugeAndFarOutlines()
    {
        // Stands before any painting, so that warnings printed while the shapes are drawn are
        // there to be searched at the end.
        MessageCapture messages;
        BlockShape ordinary(CmdShape, 0x4A6CD4);
        ordinary.setWidthAndTopHeight(1000, 24, false);
        BlockShape huge(CmdShape, 0x4A6CD4);
        // The image shows 256 units to the right of the origin, so outlines 1000 and 100000000
        // wide both run off its right edge and must look alike in the visible part.
        huge.setWidthAndTopHeight(100000000, 24, false);
        QCOMPARE(largestDifference(render(huge), render(ordinary)), 0);

        QImage image(260, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // A cheap shared copy: QImage detaches when the painter writes to the other one, so this
        // one keeps the blank pixels.
        QImage untouched = image;
        // 1e12 lies far beyond the range of a 32-bit int, on either side of zero, and 1e308 is
        // close to the largest double, where further arithmetic can overflow to infinity.
        for (const qreal far : {1e12, -1e12, 1e308}) {
            // Made inside the loop so that each painter ends before the next one opens the same
            // image.
            QPainter painter(&image);
            painter.translate(far, far);
            ordinary.paint(&painter, nullptr, nullptr);
        }
        QCOMPARE(image, untouched);
        QVERIFY2(messages.messages().filter(QStringLiteral("QPainter")).isEmpty(),
                 qPrintable(messages.messages().join(QLatin1Char('\n'))));
    }

    // The flat shape reports its bare size, 30 x 20 from the origin, where BlockShape adds a unit
    // on all sides. The next y still follows the same rule of height less 3: 20 - 3 = 17.
    void flatShapeHasNoMargin()
    {
        BlockShape2 shape(RectShape, 0x4A6CD4);
        shape.setWidthAndTopHeight(30, 20, false);
        QCOMPARE(shape.boundingRect(), QRectF(0, 0, 30, 20));
        QCOMPARE(shape.nextBlockY(), 17);

        // Rounded corners: the corner pixel is only grazed where a plain rectangle fills it.
        BlockShape square(RectShape, 0x4A6CD4);
        square.setWidthAndTopHeight(30, 20, false);
        const QImage flat = render(shape);
        // Pixel (4, 4) is the shape's top left corner after the shift in render(). The pixel at
        // 15, 10 from there is the middle of the 30 x 20 shape and must be opaque, which rules out
        // a picture that is merely empty.
        QVERIFY(qAlpha(flat.pixel(4, 4)) < 128);
        QCOMPARE(qAlpha(render(square).pixel(4, 4)), 255);
        QCOMPARE(qAlpha(flat.pixel(4 + 15, 4 + 10)), 255);
    }

    // The least width of 100 is applied by setWidthAndTopHeight() and not by setWidth(): 60
    // becomes 100 through the first and stays 60 through the second. The repeated call shows that
    // the result does not grow or shrink when the same size is set again.
    void hatKeepsLeastWidth()
    {
        BlockShape hat(HatShape, 0xC88330);
        hat.setWidthAndTopHeight(60, 30, false);
        QCOMPARE(hat.m_width, 100);
        hat.setWidthAndTopHeight(60, 30, false);
        QCOMPARE(hat.m_width, 100);
        hat.setWidthAndTopHeight(140, 30, false);
        QCOMPARE(hat.m_width, 140);
        hat.setWidth(60);
        QCOMPARE(hat.m_width, 60);

        BlockShape command(CmdShape, 0xC88330);
        command.setWidthAndTopHeight(60, 30, false);
        QCOMPARE(command.m_width, 60);
    }

    // Both substack setters raise anything below 12 to 12, including zero and negative heights,
    // and a later small value brings a tall substack back to 12 rather than leaving it at 30.
    void substackKeepsLeastHeight()
    {
        BlockShape loop(LoopShape, 0xE1A91A);
        QCOMPARE(loop.m_substack1Height, BaseShape::EmptySubstackH);
        loop.setSubstack1Height(5);
        QCOMPARE(loop.m_substack1Height, 12);
        loop.setSubstack2Height(-3);
        QCOMPARE(loop.m_substack2Height, 12);
        loop.setSubstack1Height(30);
        QCOMPARE(loop.m_substack1Height, 30);
        loop.setSubstack1Height(0);
        QCOMPARE(loop.m_substack1Height, 12);
    }

    // The corner radius is half the height in whole units: 21 / 2 gives 10. The path starts on the
    // bottom edge one radius in from the left, hence (10, 21), while the bounds keep the full odd
    // height, 21 + 2 = 23.
    void oddHeightRoundsRadiusDown()
    {
        for (SHAPE_TYPE type : {BooleanShape, NumberShape}) {
            BlockShape shape(type, 0x5CB712);
            shape.setWidthAndTopHeight(50, 21, false);
            const QPainterPath path = shape.shape();
            QCOMPARE(QPointF(path.elementAt(0)), QPointF(10, 21));
            QCOMPARE(shape.boundingRect(), QRectF(-1, -1, 52, 23));
        }
    }

    // The two kinds must match pixel for pixel, alpha included, since whole images are compared
    // here.
    void commandOutlinePaintsLikeCommand()
    {
        BlockShape command(CmdShape, 0x4A6CD4);
        BlockShape outline(CmdOutlineShape, 0x4A6CD4);
        command.setWidthAndTopHeight(90, 24, false);
        outline.setWidthAndTopHeight(90, 24, false);
        QCOMPARE(render(outline), render(command));
    }

    // Setting the loop arrow flag must change neither the bounds nor a single pixel of the painted
    // loop.
    void loopArrowLeavesOutlineAlone()
    {
        BlockShape plain(LoopShape, 0xE1A91A);
        BlockShape arrow(LoopShape, 0xE1A91A);
        for (BlockShape* shape : {&plain, &arrow}) {
            shape->setWidthAndTopHeight(120, 24, false);
            shape->setSubstack1Height(40);
        }
        arrow.m_loopArrow = true;
        QCOMPARE(arrow.boundingRect(), plain.boundingRect());
        QCOMPARE(render(arrow), render(plain));
    }

    void finalShapesHaveNoTab()
    {
        // The tab hangs below the bottom edge between x 13 and 27.
        const QPointF underTab(20, 18 + 2);
        // The probe point lies 2 units below the bottom edge at 18, so it falls inside the 3-unit
        // tab of the command and outside the final command.
        BlockShape command(CmdShape, 0x4A6CD4);
        BlockShape final(FinalCmdShape, 0x4A6CD4);
        for (BlockShape* shape : {&command, &final})
            shape->setWidthAndTopHeight(60, 18, false);
        QVERIFY(command.shape().contains(underTab));
        QVERIFY(!final.shape().contains(underTab));
    }

    // The constructor derives two colours from the given one, at brightness 235 for the fill and
    // 255 for the line. setColor() behaves differently: it takes its colour unchanged for the fill
    // and the gradient and leaves the line colour as it was.
    void coloursAndShadow()
    {
        const QColor base(0x4A6CD4);
        BlockShape shape(CmdShape, 0x4A6CD4);
        const QColor fill = CommonHelper::colorWithBrightness(base, 235);
        QCOMPARE(shape.m_color, fill);
        QCOMPARE(shape.m_lineColor, CommonHelper::colorWithBrightness(base, 255));
        QCOMPARE(shape.m_pen.color(), shape.m_lineColor);
        QCOMPARE(shape.m_pen.widthF(), 1.0);
        QCOMPARE(shape.m_pen.capStyle(), Qt::RoundCap);
        QCOMPARE(shape.m_pen.joinStyle(), Qt::RoundJoin);

        // QBrush::gradient() returns null for a brush without a gradient, so the pointer is
        // checked before use. The static cast itself checks nothing.
        const auto* gradient = static_cast<const QLinearGradient*>(shape.m_brush.gradient());
        QVERIFY(gradient);
        QCOMPARE(gradient->finalStop(), QPointF(0, 50));
        const QGradientStops stops = gradient->stops();
        QCOMPARE(stops.size(), 3);
        QCOMPARE(stops.at(0).second, fill);
        QCOMPARE(stops.at(1).first, 0.5);
        // The middle stop is derived from the already adjusted fill, not from the base colour.
        QCOMPARE(stops.at(1).second, CommonHelper::colorWithBrightness(fill, 220));
        QCOMPARE(stops.at(2).second, fill);

        shape.setColor(0xFF8800);
        QCOMPARE(shape.m_color, QColor(0xFF8800));
        QCOMPARE(static_cast<const QLinearGradient*>(shape.m_brush.gradient())->stops().at(0).second,
                 QColor(0xFF8800));
        QCOMPARE(shape.m_lineColor, CommonHelper::colorWithBrightness(base, 255));

        QVERIFY(shape.castsShadow());
        QVERIFY(!BlockShape2(RectShape, 0x4A6CD4).castsShadow());
        QCOMPARE(BlockShadow::offset(), QPointF(2, 2));
        QCOMPARE(BlockShadow::blurRadius(), 4.0);
        QCOMPARE(BlockShadow::color(), QColor(0, 0, 0, 100));
    }

    // A reporter copy keeps the source's sizes. An insertion copy becomes a command 6 high, even
    // from a loop. Otherwise a target height above 0 goes to the first substack less 3 (40 gives
    // 37, 50 gives 47), and with a target of 0 the command takes the whole item height as its top,
    // while the hat keeps 24.
    void feedbackCopy_data()
    {
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<bool>("sourceIsHat");
        QTest::addColumn<bool>("reporter");
        QTest::addColumn<bool>("insertion");
        QTest::addColumn<int>("targetHeight");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("topHeight");
        QTest::addColumn<int>("substack1");

        // Source: width 120, top height 24, substacks 30 and 20, item 57 high.
        QTest::newRow("reporter copies as is")  << 4 << false << true  << false << 40 << 4 << 24 << 30;
        QTest::newRow("insertion bar")          << 9 << false << false << true  << 40 << 4 << 6  << 30;
        QTest::newRow("command silhouette")     << 4 << false << false << false << 0  << 4 << 57 << 30;
        QTest::newRow("hat keeps its top")      << 7 << true  << false << false << 0  << 7 << 24 << 30;
        QTest::newRow("C block wraps a stack")  << 9 << false << false << false << 40 << 9 << 24 << 37;
        QTest::newRow("if-else wraps a stack")  << 11 << false << false << false << 50 << 11 << 24 << 47;
    }
    void feedbackCopy()
    {
        QFETCH(int, sourceType);
        QFETCH(bool, sourceIsHat);
        QFETCH(bool, reporter);
        QFETCH(bool, insertion);
        QFETCH(int, targetHeight);
        QFETCH(int, type);
        QFETCH(int, topHeight);
        QFETCH(int, substack1);

        BlockShape source(static_cast<SHAPE_TYPE>(sourceType), 0x4A6CD4);
        source.setWidthAndTopHeight(120, 24, false);
        source.setSubstack1Height(30);
        source.setSubstack2Height(20);

        BlockShape feedback(RectShape, 0xFFFFFF);
        feedback.setColor(0x61FF70);
        // Brush and pen are saved after setColor(), so the checks below prove that copying the
        // geometry leaves the feedback's own colours in place.
        const QBrush brush = feedback.m_brush;
        const QPen pen = feedback.m_pen;
        // The item height of 57.6 is cut to 57, not rounded to 58, as the silhouette row expects.
        feedback.copyFeedbackGeometry(&source, 57.6, sourceIsHat, reporter, insertion, targetHeight);

        QCOMPARE(int(feedback.m_shapeType), type);
        QCOMPARE(feedback.m_width, 120);
        QCOMPARE(feedback.m_topHeight, topHeight);
        QCOMPARE(feedback.m_substack1Height, substack1);
        QCOMPARE(feedback.m_substack2Height, 20);
        QCOMPARE(feedback.m_color, QColor(0x61FF70));
        QCOMPARE(feedback.m_brush, brush);
        QCOMPARE(feedback.m_pen, pen);
        QVERIFY(!feedback.m_loopArrow);
    }
};

QUORIN_TEST_MAIN(TestBlockShape)
#include "tst_blockshape.moc"
