#pragma once

#include <QWidget>

class QPushButton;

// The column of zoom buttons floating over the canvas: zoom in, zoom out, normal size.
class ZoomToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit ZoomToolBar(QWidget* p_pParent);

    QPushButton* m_pZoomIn;
    QPushButton* m_pZoomOut;
    QPushButton* m_pZoomNormal;

signals:
    void zoomIn();
    void zoomOut();
    void zoomNormal();
};
