/*
 * Checks the bubble ToolTipView draws in a graphics scene: its size, its arrow, its place above a
 * target and the ways it goes away. Some tests build a bubble directly; the others go through the
 * static showToolTip() and read the static list m_toolTips to find the bubble shown. That list
 * outlives a single test, so cleanup() empties it each time. A hidden bubble may live on until
 * deferred deletes are processed, so tests flush those before they expect a pointer to be null.
 */
#include "TestSupport.h"

#include "blocks/ToolTipView.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPointer>
#include <QTimer>

namespace {

void flushDeferredDeletes()
{
    // deleteLater() normally waits for the event loop, which a running test function does not
    // return to. The null receiver covers every object with such an event pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The lowest point of the outline: the arrow's tip.
QPointF arrowTip(const QPainterPath& path)
{
    // Starting above y = 0 lets a first point at y = 0 count. The comparison is strict, so the
    // first of several equally low points wins.
    QPointF tip(0, -1);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF point = path.elementAt(i);
        if (point.y() > tip.y())
            tip = point;
    }
    return tip;
}

} // namespace

class TestToolTipView : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row. Hiding comes first, so that
    // deletes it schedules are carried out by the flush.
    void cleanup()
    {
        ToolTipView::hideAll();
        flushDeferredDeletes();
    }

    void sizeRule_data()
    {
        QTest::addColumn<QRectF>("label");
        QTest::addColumn<QSize>("bubble");
        QTest::newRow("whole units") << QRectF(0, 0, 100, 17) << QSize(116, 38);
        // 100.9 is cut to 100 and 17.6 to 17, then 16 and 21 are added; rounding would give 117 by
        // 39.
        QTest::newRow("fractions truncated") << QRectF(0, 0, 100.9, 17.6) << QSize(116, 38);
        QTest::newRow("empty label") << QRectF() << QSize(16, 21);
    }
    void sizeRule()
    {
        QFETCH(QRectF, label);
        QFETCH(QSize, bubble);
        QCOMPARE(ToolTipView::sizeForLabel(label), bubble);
    }

    void bubbleFitsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("message") << QStringLiteral("0 ~ 100");
        QTest::newRow("chinese") << QStringLiteral("两位小数数值类型");
        QTest::newRow("empty") << QString();
    }
    void bubbleFitsItsText()
    {
        QFETCH(QString, text);
        // Measured with the item's default font, so the expected size follows the fonts of the
        // machine instead of fixed numbers.
        const QRectF label = QGraphicsSimpleTextItem(text).boundingRect();
        const QSize expected(int(label.width()) + 16, int(label.height()) + 21);

        ToolTipView bubble(text, true, nullptr);
        QCOMPARE(bubble.bubbleWidth(), expected.width());
        QCOMPARE(bubble.bubbleHeight(), expected.height());
        QCOMPARE(bubble.boundingRect(), QRectF(QPointF(0, 0), QSizeF(expected)));
    }

    void setTextResizes()
    {
        ToolTipView bubble(QStringLiteral("1"), true, nullptr);
        const int narrow = bubble.bubbleWidth();
        bubble.setText(QStringLiteral("a much longer message"));
        QVERIFY(bubble.bubbleWidth() > narrow);
        // The scene repaints and finds items by boundingRect(), so it has to follow the new text
        // too.
        QCOMPARE(bubble.boundingRect().width(), qreal(bubble.bubbleWidth()));
    }

    void arrowSide()
    {
        ToolTipView left(QStringLiteral("left"), true, nullptr);
        // With true the tip lies 5 units from the left edge, with false 5 from the right, both at
        // the full height.
        QCOMPARE(arrowTip(left.outline()), QPointF(5, left.bubbleHeight()));
        ToolTipView right(QStringLiteral("right"), false, nullptr);
        QCOMPARE(arrowTip(right.outline()), QPointF(right.bubbleWidth() - 5, right.bubbleHeight()));
    }

    void showsAboveTarget()
    {
        QGraphicsScene scene;
        // The default pen is 1 wide and adds half a unit on each side, so the bounding width is
        // 41, not 40.
        auto* target = new QGraphicsRectItem(0, 0, 40, 20);
        target->setPos(50, 100);
        scene.addItem(target);

        ToolTipView::showToolTip(QStringLiteral("0 ~ 100"), target);
        QCOMPARE(ToolTipView::m_toolTips.size(), 1);
        ToolTipView* bubble = ToolTipView::m_toolTips.first();
        QCOMPARE(bubble->scene(), &scene);
        // Without a parent, pos() is in scene coordinates, as the comparisons below take it.
        QVERIFY(!bubble->parentItem());
        const int height = bubble->bubbleHeight();
        // Origin at the target's point (bounding width, -height): the arrow tip touches the
        // target's top line 5 units right of that point.
        QCOMPARE(bubble->pos(), QPointF(50 + 41, 100 - height));
        // The tip (5, height) plus the position (91, 100 - height) gives (96, 100): the height
        // cancels out, whatever the font.
        QCOMPARE(bubble->mapToScene(arrowTip(bubble->outline())), QPointF(50 + 41 + 5, 100));
    }

    void oneBubbleAtATime()
    {
        QGraphicsScene scene;
        auto* target = scene.addRect(0, 0, 30, 20);

        ToolTipView::showToolTip(QStringLiteral("first"), target);
        // value(0) yields null on an empty list, where first() would assert. The QPointer turns
        // null once the bubble is destroyed.
        QPointer<ToolTipView> first = ToolTipView::m_toolTips.value(0);
        QVERIFY(first);
        ToolTipView::showToolTip(QStringLiteral("second"), target);

        QCOMPARE(ToolTipView::m_toolTips.size(), 1);
        QVERIFY(ToolTipView::m_toolTips.first() != first);
        // Either is accepted: destroyed at once, or hidden and out of the scene while its delete
        // is pending.
        QVERIFY(!first || (!first->isVisible() && !first->scene()));
        flushDeferredDeletes();
        QVERIFY(first.isNull());

        int bubblesInScene = 0;
        for (QGraphicsItem* item : scene.items()) {
            // The target is a plain item, for which toGraphicsObject() is null; the cast passes
            // null on and it is not counted.
            if (qobject_cast<ToolTipView*>(item->toGraphicsObject()))
                ++bubblesInScene;
        }
        QCOMPARE(bubblesInScene, 1);
    }

    void targetOutsideSceneHidesOthers()
    {
        QGraphicsScene scene;
        auto* target = scene.addRect(0, 0, 30, 20);
        ToolTipView::showToolTip(QStringLiteral("shown"), target);
        QCOMPARE(ToolTipView::m_toolTips.size(), 1);

        // Never added to a scene, so there is nowhere to show the text; the bubble already shown
        // must go all the same.
        QGraphicsRectItem loose(0, 0, 30, 20);
        ToolTipView::showToolTip(QStringLiteral("nowhere"), &loose);
        QVERIFY(ToolTipView::m_toolTips.isEmpty());
        ToolTipView::showToolTip(QStringLiteral("null"), nullptr);
        QVERIFY(ToolTipView::m_toolTips.isEmpty());
    }

    void goneAfterFourSeconds()
    {
        QGraphicsScene scene;
        auto* target = scene.addRect(0, 0, 30, 20);
        ToolTipView::showToolTip(QStringLiteral("bye"), target);
        QPointer<ToolTipView> bubble = ToolTipView::m_toolTips.value(0);
        QVERIFY(bubble);

        QTimer* timer = bubble->timer();
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 4000);
        // Leaves up to a second for a slow machine between showing and checking.
        QVERIFY(timer->remainingTime() > 3000);

        // Let the four seconds pass at once.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QVERIFY(ToolTipView::m_toolTips.isEmpty());
        QVERIFY(!bubble || !bubble->scene());
        flushDeferredDeletes();
        QVERIFY(bubble.isNull());
    }

    void anyTimeoutHidesEveryListedBubble()
    {
        QGraphicsScene scene;
        auto* target = scene.addRect(0, 0, 30, 20);
        ToolTipView::showToolTip(QStringLiteral("listed"), target);
        ToolTipView unlisted(QStringLiteral("own timer"), true, nullptr);
        // The timer of one bubble fires and the list holding another is emptied: the timeout acts
        // on the list, not just on its own bubble.
        QVERIFY(QMetaObject::invokeMethod(unlisted.timer(), "timeout"));
        QVERIFY(ToolTipView::m_toolTips.isEmpty());
    }

    void bubbleDestroyedWithScene()
    {
        auto* scene = new QGraphicsScene;
        ToolTipView::showToolTip(QStringLiteral("tip"), scene->addRect(0, 0, 30, 20));
        QCOMPARE(ToolTipView::m_toolTips.size(), 1);
        // The scene deletes its items, the bubble among them. The list must drop the pointer then,
        // or the hideAll() below would reach a destroyed object.
        delete scene;
        QVERIFY(ToolTipView::m_toolTips.isEmpty());
        ToolTipView::hideAll();
    }

    void hideAllWithoutBubbles()
    {
        QVERIFY(ToolTipView::m_toolTips.isEmpty());
        ToolTipView::hideAll();
        QVERIFY(ToolTipView::m_toolTips.isEmpty());
    }
};

QUORIN_TEST_MAIN(TestToolTipView)
#include "tst_tooltipview.moc"
