/*
 * Checks widget geometry in pixels for an editor frame and for the scroll bars of a scroll area.
 * The layout test runs once per data row: it builds a frame around a content widget, compares each
 * piece with the row's rectangles, then changes margins and size and compares again. The scroll
 * bar test is independent and calls a free function directly.
 */
#include "TestSupport.h"

#include "editor/EditorContainer.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

class TestEditorContainer : public QObject
{
    Q_OBJECT
private slots:
    // Corners are 40x15 and strips 9 high, so at width 400 a strip gets 400 - 40 - 40 = 320; at
    // width 60 the result would be -20, and 0 is expected.
    void layout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRect>>("expected");
        // content, top left, top middle, top right, bottom left, bottom middle, bottom right
        QTest::newRow("wide") << QSize(400, 300)
                              << QList<QRect>{{5, 10, 390, 280}, {0, 0, 40, 15},   {40, 0, 320, 9},  {360, 0, 40, 15},
                                              {0, 285, 40, 15},  {40, 291, 320, 9}, {360, 285, 40, 15}};
        // Narrower than both corners: the strips have no width and the corners overlap.
        QTest::newRow("narrow") << QSize(60, 50)
                                << QList<QRect>{{5, 10, 50, 30}, {0, 0, 40, 15},  {40, 0, 0, 9},  {20, 0, 40, 15},
                                                {0, 35, 40, 15}, {40, 41, 0, 9}, {20, 35, 40, 15}};
    }

    void layout()
    {
        QFETCH(QSize, size);
        QFETCH(QList<QRect>, expected);
        // Declared on the stack as the root: destroying it also deletes the frame and, through the
        // frame, the content.
        QWidget l_Parent;
        auto* l_pContent = new QWidget();
        auto* l_pFrame = new EditorContainer(l_pContent, &l_Parent);
        QCOMPARE(l_pContent->parentWidget(), l_pFrame);
        l_pFrame->resize(size);
        // Qt holds back the resize event of a hidden widget until it is shown, so geometry is read
        // only after this.
        l_Parent.show();

        // Same order as the rectangles in each data row, since the loop pairs them by index.
        const QList<QWidget*> l_Pieces{l_pContent,         l_pFrame->m_pTopLeft,    l_pFrame->m_pTopMid,
                                       l_pFrame->m_pTopRight, l_pFrame->m_pBottomLeft, l_pFrame->m_pBottomMid,
                                       l_pFrame->m_pBottomRight};
        for (int i = 0; i < l_Pieces.size(); ++i)
            QCOMPARE(l_Pieces.at(i)->geometry(), expected.at(i));
        // The pieces lie above the content.
        QCOMPARE(l_pFrame->childAt(2, 12), l_pFrame->m_pTopLeft);
        QVERIFY(!l_pFrame->m_pTitle->isVisible());
        QCOMPARE(l_pFrame->m_pTitle->geometry(), QRect(0, 0, 90, 20));

        // A resize moves the far pieces at once; the content keeps its margins, even when the
        // owner changed them.
        l_pFrame->m_marginTop = 8;
        l_pFrame->m_marginBottom = 8;
        l_pFrame->resize(size + QSize(100, 40));
        // Side margins stay 5 each and the new vertical ones are 8 each: 100 - 10 = 90 and 40 - 16
        // = 24.
        QCOMPARE(l_pContent->geometry(), QRect(5, 8, size.width() + 90, size.height() + 24));
        // QRect::bottomRight() is the last pixel inside, hence 99 and 39 rather than 100 and 40.
        QCOMPARE(l_pFrame->m_pBottomRight->geometry().bottomRight(), QPoint(size.width() + 99, size.height() + 39));
        QVERIFY(!l_pFrame->m_pTitle->isVisible());
    }

    void scrollBarsAlongTheParent()
    {
        // A null area must be accepted without crashing.
        updateScrillBar(nullptr);
        QScrollArea l_Area;
        l_Area.resize(300, 200);
        l_Area.show();
        updateScrillBar(&l_Area);
        const QWidget* l_pParent = l_Area.horizontalScrollBar()->parentWidget();
        // Width is measured against the bar's own parent widget, less 22 on the left and 6 on the
        // right.
        QCOMPARE(l_Area.horizontalScrollBar()->geometry(), QRect(22, 0, l_pParent->width() - 28, 14));
        QCOMPARE(l_Area.verticalScrollBar()->geometry(),
                 QRect(0, 5, 14, l_Area.verticalScrollBar()->parentWidget()->height()));
    }
};

QUORIN_TEST_MAIN(TestEditorContainer)
#include "tst_editorcontainer.moc"
