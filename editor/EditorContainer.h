#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QAbstractScrollArea;
class QLabel;

// The decorated frame around a document's canvas: one content widget laid out within fixed
// margins, and six border pictures (four corners, two edge strips) painted over its top and
// bottom edges.
class EditorContainer : public QWidget
{
    Q_OBJECT
public:
    EditorContainer(QWidget* p_pContent, QWidget* p_pParent);

    // Places every child for a frame of the rectangle's size; its position is not used.
    void updateGeometry(const QRect& p_Rect);
    void setGeometry(const QRect& p_Rect);

    // Its owner may delete it before the frame goes.
    QPointer<QWidget> m_pContent;
    QWidget* m_pTopLeft;
    QWidget* m_pTopMid;
    QWidget* m_pTopRight;
    QWidget* m_pBottomLeft;
    QWidget* m_pBottomMid;
    QWidget* m_pBottomRight;
    // Never shown.
    QLabel* m_pTitle;
    int m_titleWidth = 90;
    int m_titleHeight = 20;
    // The owner may change them before the first layout.
    int m_marginLeft = 5;
    int m_marginRight = 5;
    int m_marginTop = 10;
    int m_marginBottom = 10;

protected:
    void resizeEvent(QResizeEvent* p_pEvent) override;
};

// Lays a scroll area's bars along its parent's edges; nothing for a null area.
void updateScrillBar(QAbstractScrollArea* p_pArea);
