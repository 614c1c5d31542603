#pragma once

#include "core/LanguageListener.h"
#include "editor/ScriptsPane.h"

#include <QGraphicsView>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class Block;
class DragBlock;
class EditorHost;
class TrashPane;

// Selectors whose rows the palette never shows, although projects holding them still load.
extern QSet<QString> g_obsoletedSpecs;

// The scrollable column of block categories beside the script canvas. Each category of the
// current robot model lies under its header; a press on a block puts a copy of it on the current
// canvas and hands the copy to the canvas as the start of a drag, the drag overlay carrying its
// image. Its scroll position and the category selector follow each other.
class BlockPalette : public QGraphicsView, public LanguageListener
{
    Q_OBJECT
    friend class DragBlock;

public:
    // A category section: its id and the scroll value that brings its header to the top.
    struct CatAnchor
    {
        int id;
        int offset;
    };

    // `parent` is the main content widget.
    explicit BlockPalette(QWidget* parent);

    // The categories of a robot model in palette order; the common ones for a model without
    // robot blocks.
    static QVector<int> categoriesOf(int projectType);
    // The section index that a scroll value shows, over the sections' offsets.
    static int categoryIndexAt(const QList<CatAnchor>& anchors, int scrollValue);

    void loadAllBlocks(int projectType);
    void loadAllBlocks(QVector<int>& categories);
    void addBlocksForCategory(int category, int color);
    void addBlock(Block* block);
    // A new block of a specification row, the caller's.
    static Block* createBlock(QStringList row, int color);
    void emitCurrentCatChanged(int scrollValue);
    static QString scrollBarStyleSheet();
    Block* findBlock(QGraphicsItem* item);
    void sceneResize();
    TrashPane* trashPane() const { return m_pTrashPane; }

    // How far another widget may cover the palette's top: the first header still shows whole.
    static int coveredTopBand();
    // The width the widest block needs, margins included, in scene pixels.
    int contentWidth() const;
    // The widget width that shows every block whole, beside the vertical scroll bar.
    int preferredWidth() const;

    const QList<CatAnchor>& catAnchors() const { return m_catAnchors; }
    int nextY() const { return m_nextY; }

    void languageChanged(LanguageChanger* changer) override;

signals:
    void currentCatChanged(int p_Index);
    // After a reload or a language change, once the blocks have their new sizes.
    void preferredWidthChanged();

public slots:
    void onSelectedCatChanged(int p_Index);
    void onVerticalScrollBarValueChanged(int value);
    void onProjectTypeChanged(int p_type);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    EditorHost* host() const;
    DragBlock* dragBlock() const;
    // The palette's input as a gesture step of the canvas, for the block dragged out of it.
    void forwardToCanvas(void (ScriptsPane::*step)(ScriptsPane::MouseEvent&), QMouseEvent* event, Block* target);
    void hoverOver(QPoint viewPoint);

    QList<CatAnchor> m_catAnchors;
    int m_lastCatHeight = 0;
    int m_nextY = 0;
    QPoint m_dragOffset;
    QWidget* m_pMainWidget;
    TrashPane* m_pTrashPane = nullptr;
};
