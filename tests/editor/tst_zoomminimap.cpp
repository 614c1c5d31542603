/*
 * Checks the canvas's zoom, floating buttons, mini-map and run outline through Qt Test. Most tests
 * open their own canvas fixture, drive it with button clicks or hand-made wheel and mouse events,
 * and then read back the scale, scroll bars and geometry. Events are delivered synchronously, so a
 * result can be read on the next line. The block tables are the one thing the tests share, and
 * they are set up before the first test runs.
 */
#include "BlockTestSupport.h"
#include "CanvasFixture.h"
#include "RunFixture.h"
#include "TestSupport.h"

#include "blocks/BaseShape.h"
#include "blocks/Block.h"
#include "blocks/BlockShape.h"
#include "editor/ZoomToolBar.h"
#include "editor/naviview.h"

#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>

namespace {

// p_Delta is the vertical angle delta, where 120 is one notch and negative turns towards the user.
// The event goes to the viewport because that is where a scroll area receives its wheel input.
void wheel(ScriptsPane& p_Pane, int p_Delta, Qt::KeyboardModifiers p_Modifiers)
{
    const QPointF l_At(100, 100);
    QWheelEvent l_Event(l_At, p_Pane.viewport()->mapToGlobal(l_At.toPoint()), QPoint(), QPoint(0, p_Delta),
                        Qt::NoButton, p_Modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p_Pane.viewport(), &l_Event);
}

// The left button is named as the cause of each event, even a move; p_Buttons alone says whether
// it is held while the event happens.
void sendMouse(QWidget* p_pTarget, QEvent::Type p_Type, QPoint p_At, Qt::MouseButtons p_Buttons)
{
    QMouseEvent l_Event(p_Type, p_At, p_pTarget->mapToGlobal(p_At), Qt::LeftButton, p_Buttons, Qt::NoModifier);
    QApplication::sendEvent(p_pTarget, &l_Event);
}

// The scene point in the middle of what the canvas shows.
QPointF shownCentre(const ScriptsPane& p_Pane)
{
    return p_Pane.mapToScene(p_Pane.viewport()->rect().center());
}

} // namespace

class TestZoomMiniMap : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test function.
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    void zoomStepsAndClamps_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("scale");
        // The expected value is widened from float because 1.1f is not exactly 1.1.
        QTest::newRow("one in") << true << 1 << double(1.1f);
        // Steps multiply: 1.1 to the ninth is about 2.358, still under the bound, while a tenth
        // would give 2.594 and is held at 2.5.
        QTest::newRow("nine in") << true << 9 << 2.3579476;
        QTest::newRow("ten in: the bound") << true << 10 << 2.5;
        QTest::newRow("twenty in") << true << 20 << 2.5;
        // Going out multiplies by 0.9: eight steps give about 0.430, and the ninth would give
        // 0.387 and is held at 0.4.
        QTest::newRow("eight out") << false << 8 << 0.4304672;
        QTest::newRow("nine out: the bound") << false << 9 << 0.4;
        QTest::newRow("twenty out") << false << 20 << 0.4;
    }

    // The buttons of the tool bar drive the steps.
    void zoomStepsAndClamps()
    {
        QFETCH(bool, in);
        QFETCH(int, steps);
        QFETCH(double, scale);
        QuorinTest::CanvasFixture l_Canvas;
        l_Canvas.show();
        QPushButton* l_pButton = in ? l_Canvas.pane.zoomToolBar()->m_pZoomIn : l_Canvas.pane.zoomToolBar()->m_pZoomOut;
        // Starting well inside the scene leaves room to scroll on all sides; at an edge the scroll
        // range could keep the centre from being held.
        l_Canvas.pane.centerOn(2250, 2250);
        const QPointF l_Centre = shownCentre(l_Canvas.pane);
        for (int i = 0; i < steps; ++i)
            QTest::mouseClick(l_pButton, Qt::LeftButton);
        // The tolerance absorbs the float rounding that builds up over repeated factors.
        QVERIFY2(qAbs(l_Canvas.pane.sceneScale() - scale) < 1e-6, qPrintable(QString::number(l_Canvas.pane.sceneScale(), 'g', 10)));
        QCOMPARE(l_Canvas.pane.transform(), QTransform::fromScale(l_Canvas.pane.sceneScale(), l_Canvas.pane.sceneScale()));
        // About the view's centre.
        QVERIFY((shownCentre(l_Canvas.pane) - l_Centre).manhattanLength() < 2 / l_Canvas.pane.sceneScale() + 1);
    }

    void wheelZoomsOnlyWithControl()
    {
        QuorinTest::CanvasFixture l_Canvas;
        l_Canvas.show();
        wheel(l_Canvas.pane, 120, Qt::ControlModifier);
        QCOMPARE(l_Canvas.pane.sceneScale(), double(1.05f));
        // A delta of zero counts as a step out: only a positive delta zooms in.
        wheel(l_Canvas.pane, 0, Qt::ControlModifier);
        QCOMPARE(l_Canvas.pane.sceneScale(), double(1.05f) * double(0.95f));
        wheel(l_Canvas.pane, -120, Qt::ControlModifier);
        QCOMPARE(l_Canvas.pane.sceneScale(), double(1.05f) * double(0.95f) * double(0.95f));
        // The last step pointed downwards, so a bar at 0 shows that a wheel step with Control does
        // not scroll as well.
        QCOMPARE(l_Canvas.pane.verticalScrollBar()->value(), 0);

        const double l_Scale = l_Canvas.pane.sceneScale();
        // The same downward step without Control scrolls and leaves the scale alone.
        wheel(l_Canvas.pane, -120, Qt::NoModifier);
        QCOMPARE(l_Canvas.pane.sceneScale(), l_Scale);
        QVERIFY(l_Canvas.pane.verticalScrollBar()->value() > 0);
    }

    void zoomNormalShowsTheTopLeftCorner()
    {
        QuorinTest::CanvasFixture l_Canvas;
        l_Canvas.show();
        l_Canvas.pane.onZoomIn();
        l_Canvas.pane.onZoomIn();
        // Both bars are moved off zero so that the reset has a position to undo as well as a
        // scale.
        l_Canvas.pane.horizontalScrollBar()->setValue(700);
        l_Canvas.pane.verticalScrollBar()->setValue(900);
        QTest::mouseClick(l_Canvas.pane.zoomToolBar()->m_pZoomNormal, Qt::LeftButton);
        QCOMPARE(l_Canvas.pane.sceneScale(), 1.0);
        QCOMPARE(l_Canvas.pane.transform(), QTransform());
        QCOMPARE(l_Canvas.pane.mapToScene(QPoint(0, 0)), QPointF(0, 0));
    }

    // A new canvas opens on the scene's top-left corner.
    void firstShownAtTheTopLeftCorner()
    {
        // Built without the fixture, so that the very first show is the one under test.
        ScriptsPane l_Pane(nullptr, nullptr);
        l_Pane.resize(700, 500);
        l_Pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l_Pane));
        QCOMPARE(l_Pane.mapToScene(QPoint(0, 0)), QPointF(0, 0));
        // Only the first show goes to the corner: after hiding and showing again, the user's
        // scroll position must survive, give or take a pixel.
        l_Pane.hide();
        l_Pane.horizontalScrollBar()->setValue(300);
        l_Pane.show();
        QVERIFY(qAbs(l_Pane.horizontalScrollBar()->value() - 300) <= 1);
    }

    void floatingWidgetSizes_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("eye");
        QTest::addColumn<QSize>("zoom");
        QTest::newRow("design") << QSize(1920, 1080) << QSize(40, 25) << QSize(50, 170);
        // Widths scale with the screen's width and heights with its height, and fractions are
        // dropped: 50 * 1440 / 1920 = 37.5 gives 37, and 25 * 877 / 1080 = 20.3 gives 20.
        QTest::newRow("smaller, truncated") << QSize(1440, 877) << QSize(30, 20) << QSize(37, 138);
        QTest::newRow("larger") << QSize(2560, 1440) << QSize(53, 33) << QSize(66, 226);
    }

    void floatingWidgetSizes()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, eye);
        QFETCH(QSize, zoom);
        QCOMPARE(ScriptsPane::eyeButtonSize(screen), eye);
        QCOMPARE(ScriptsPane::zoomToolBarSize(screen), zoom);
    }

    // The buttons float at the right edge; the mini-map below the eye, sized from the width.
    void placesFollowTheCanvasSize()
    {
        QuorinTest::CanvasFixture l_Canvas;
        l_Canvas.show(QSize(1000, 700));
        ScriptsPane& l_Pane = l_Canvas.pane;
        QPushButton* l_pEye = l_Pane.eyeButton();
        QCOMPARE(l_pEye->pos(), QPoint(1000 - l_pEye->width() - 20, 10));
        // QRect's bottom right is the last pixel inside the rectangle, hence the extra 1 beyond
        // the margins of 20 and 30.
        QCOMPARE(l_Pane.zoomToolBar()->geometry().bottomRight(), QPoint(1000 - 20 - 1, 700 - 30 - 1));

        const QRect l_Map = l_Pane.navigationView()->geometry();
        // The side is 0.35 of the canvas width plus 20: 350 + 20 = 370, and the left edge is 1000
        // - 370 - 20 = 610.
        QCOMPARE(l_Map, QRect(610, l_pEye->y() + l_pEye->height() + 10, 370, 370));
        QVERIFY(qAbs(l_Pane.navigationScale() - 0.35 * 1000 / 4500) < 1e-12);
        QCOMPARE(l_Pane.navigationView()->transform().m11(), l_Pane.navigationScale());

        // A second size on the same canvas shows that places are worked out again: 0.35 * 600 + 20
        // = 230.
        l_Canvas.show(QSize(600, 500));
        QCOMPARE(l_pEye->pos(), QPoint(600 - l_pEye->width() - 20, 10));
        QCOMPARE(l_Pane.navigationView()->geometry(), QRect(600 - 230 - 20, l_pEye->y() + l_pEye->height() + 10, 230, 230));
        QCOMPARE(l_Pane.zoomToolBar()->geometry().bottom(), 500 - 30 - 1);
    }

    void eyeShowsAndHidesTheMiniMap()
    {
        QuorinTest::CanvasFixture l_Canvas;
        l_Canvas.show();
        naviview* l_pMap = l_Canvas.pane.navigationView();
        QVERIFY(!l_pMap->isVisible());
        QTest::mouseClick(l_Canvas.pane.eyeButton(), Qt::LeftButton);
        QVERIFY(l_Canvas.pane.eyeButton()->isChecked());
        QVERIFY(l_pMap->isVisible());
        QTest::mouseClick(l_Canvas.pane.eyeButton(), Qt::LeftButton);
        QVERIFY(!l_pMap->isVisible());

        // Any press on the canvas hides it again.
        QTest::mouseClick(l_Canvas.pane.eyeButton(), Qt::LeftButton);
        QVERIFY(l_pMap->isVisible());
        // The point lies at the left, clear of the floating widgets. The eye must be unchecked
        // along with the hiding, or the next click on it would only uncheck it and show nothing.
        l_Canvas.click(QPoint(50, 300));
        QVERIFY(!l_pMap->isVisible());
        QVERIFY(!l_Canvas.pane.eyeButton()->isChecked());
    }

    void miniMapCentresTheCanvas()
    {
        QuorinTest::CanvasFixture l_Canvas;
        l_Canvas.show();
        ScriptsPane& l_Pane = l_Canvas.pane;
        // Zoomed to 1.1, so that mixing up scene points and canvas pixels would show.
        l_Pane.onZoomIn();
        QTest::mouseClick(l_Pane.eyeButton(), Qt::LeftButton);
        naviview* l_pMap = l_Pane.navigationView();
        QWidget* l_pMapViewport = l_pMap->viewport();

        // A click: the canvas shows the clicked scene point in its middle.
        const QPoint l_At(l_pMapViewport->width() * 3 / 4, l_pMapViewport->height() / 2);
        // Taken from the mini-map's own mapping before the press, as the expected centre.
        const QPointF l_Target = l_pMap->mapToScene(l_At);
        sendMouse(l_pMapViewport, QEvent::MouseButtonPress, l_At, Qt::LeftButton);
        QVERIFY((shownCentre(l_Pane) - l_Target).manhattanLength() < 20);
        sendMouse(l_pMapViewport, QEvent::MouseButtonRelease, l_At, Qt::NoButton);

        // A drag: the canvas follows the cursor.
        const QPoint l_From(l_pMapViewport->width() / 3, l_pMapViewport->height() / 3);
        const QPoint l_To(l_pMapViewport->width() / 2, l_pMapViewport->height() * 2 / 3);
        sendMouse(l_pMapViewport, QEvent::MouseButtonPress, l_From, Qt::LeftButton);
        // Mapped after the press and before the move, so it is the scene point under the cursor
        // when the move arrives.
        const QPointF l_DragTarget = l_pMap->mapToScene(l_To);
        sendMouse(l_pMapViewport, QEvent::MouseMove, l_To, Qt::LeftButton);
        QVERIFY((shownCentre(l_Pane) - l_DragTarget).manhattanLength() < 20);
        sendMouse(l_pMapViewport, QEvent::MouseButtonRelease, l_To, Qt::NoButton);

        // Moves without the button held leave the canvas where it is.
        const QPointF l_Shown = shownCentre(l_Pane);
        // l_From is away from the current centre, so a move wrongly taken for a drag would shift
        // the canvas.
        sendMouse(l_pMapViewport, QEvent::MouseMove, l_From, Qt::NoButton);
        QCOMPARE(shownCentre(l_Pane), l_Shown);
    }

    // The outline lies on the running block with its outline, mouth heights included.
    void runFeedbackFollowsTheBlock()
    {
        QuorinTest::CanvasFixture l_Canvas;
        l_Canvas.show();
        Block* l_pLoop = l_Canvas.place(
            QuorinTest::stackFromJson(QStringLiteral(R"([["doRepeat", 3, [["wait:elapsed:from:", 1], ["wait:elapsed:from:", 2]]]])")),
            120, 80);
        BaseShape* l_pOutline = l_Canvas.pane.runFeedbackItem();
        QVERIFY(!l_pOutline->isVisible());

        l_Canvas.pane.updateRunFeedback(l_pLoop);
        QVERIFY(l_pOutline->isVisible());
        QCOMPARE(l_pOutline->scenePos(), l_pLoop->scenePos());
        QCOMPARE(l_pOutline->m_shapeType, LoopShape);
        QCOMPARE(l_pOutline->m_width, l_pLoop->m_shape->m_width);
        QCOMPARE(l_pOutline->m_topHeight, l_pLoop->m_shape->m_topHeight);
        QCOMPARE(l_pOutline->m_substack1Height, l_pLoop->m_shape->m_substack1Height);
        // Guards the comparison above: the two waits stretch the mouth, so equal heights cannot
        // just be two empty defaults.
        QVERIFY(l_pOutline->m_substack1Height > BaseShape::EmptySubstackH);
        QVERIFY(l_pOutline->zValue() > l_pLoop->zValue());
        QVERIFY(!l_pOutline->castsShadow());

        // The second wait inside the loop. The same outline item must now take over another
        // block's place and shape; scene positions are compared because they hold whatever parent
        // each item has.
        Block* l_pInner = l_pLoop->m_subStack1->m_nextBlock;
        l_Canvas.pane.updateRunFeedback(l_pInner);
        QCOMPARE(l_pOutline->scenePos(), l_pInner->scenePos());
        QCOMPARE(l_pOutline->m_shapeType, l_pInner->m_shape->m_shapeType);
        QCOMPARE(l_pOutline->m_topHeight, l_pInner->m_shape->m_topHeight);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QUORIN_TEST_MAIN(TestZoomMiniMap)
#include "tst_zoomminimap.moc"
