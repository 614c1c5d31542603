#pragma once

#include <QLabel>
#include <QMap>
#include <QPoint>

class Block;
class EditorHost;
class QPixmap;

// The drag overlay: a label over the main content widget that carries the image of a dragged
// block under the cursor, above every other widget, and keeps the block at the matching scene
// point of the current canvas. Without a drag it shows the image of the palette block under the
// mouse exactly over that block and hands the input it receives on to the palette, so that a
// press on it starts a palette drag.
class DragBlock : public QLabel
{
    Q_OBJECT
public:
    // `parent` is the main content widget.
    explicit DragBlock(QWidget* parent);
    ~DragBlock() override;

    // Starts a drag image whose block lies at the screen point; the caller keeps the pixmap.
    void init(QPixmap* pixmap, Block* block, QPoint globalPos);
    // Moves the image and the dragged block; a drag must be under way.
    void setPos(QPoint globalPos);
    // Ends the drag image; the block is hidden when asked (a drop over the palette).
    void cleanup(bool hideBlock);

    // Shows the palette block's image with its top-left corner at the screen point.
    void showHoverBlock(Block* block, QPoint globalTopLeft);
    // Forgets the cached hover images: the palette blocks they show change or go away.
    void cleanupPixmaps();
    QPixmap* createPixmap(Block* block);

    int cachedPixmapCount() const { return m_hoverPixmaps.size(); }

    // The dragged block, owned by the canvas; none without a drag.
    Block* m_pBlock = nullptr;
    // The palette block of the last hover image, an item of the palette's scene.
    Block* m_pHoverBlock = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    EditorHost* host() const;
    void forwardMouse(QMouseEvent* event);

    QMap<Block*, QPixmap*> m_hoverPixmaps;
    QWidget* m_pMainWidget;
};
