#pragma once

#include <QRect>
#include <QWidget>

// The trash overlay over the palette: a translucent dark sheet with an open bin in its middle,
// shown while a canvas block is dragged; a block dropped there is deleted.
class TrashPane : public QWidget
{
    Q_OBJECT
public:
    explicit TrashPane(QWidget* parent);

    // Where the bin lies in an overlay of that size.
    static QRect iconGeometry(QSize size);

    QWidget* m_pTrashIcon;
    QWidget* m_pTrashBackground;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The bin's picture is decoded the first time the overlay shows.
    void showEvent(QShowEvent* event) override;

private:
    void layoutChildren();
};
