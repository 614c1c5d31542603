#pragma once

#include <QGraphicsView>

// The mini-map: a small view of the whole scene of a canvas, marking what the canvas shows; a
// press or a drag in it centres both views on the scene point under the cursor.
class naviview : public QGraphicsView
{
    Q_OBJECT
public:
    naviview(QGraphicsScene* p_pScene, QGraphicsView* p_pView, QWidget* p_pParent);

public slots:
    void naviupdateview();

protected:
    void mousePressEvent(QMouseEvent* p_pEvent) override;
    void mouseReleaseEvent(QMouseEvent* p_pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* p_pEvent) override;
    void mouseMoveEvent(QMouseEvent* p_pEvent) override;
    void wheelEvent(QWheelEvent* p_pEvent) override;
    void paintEvent(QPaintEvent* p_pEvent) override;
    void dragEnterEvent(QDragEnterEvent* p_pEvent) override;
    void dragMoveEvent(QDragMoveEvent* p_pEvent) override;
    void dropEvent(QDropEvent* p_pEvent) override;

private:
    void centreBothOn(const QPoint& p_ViewportPoint);

    bool m_pressed = false;
    QGraphicsView* m_pView;
};
