#pragma once

#include <QGraphicsObject>
#include <QGraphicsView>
#include <QPoint>
#include <QSizeF>

class Block;
class MainWidget;
class QGraphicsPathItem;
class QUndoCommand;
class Scratch;

// The invisible item under which the stacks of a canvas hang.
class RootItem : public QGraphicsObject
{
    Q_OBJECT
public:
    RootItem();

    void setSize(QSizeF size);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QSizeF m_size;
};

// The script canvas of one document: a view over a scene of its own, in which the stacks hang
// under one invisible root item. Every edit of its scripts leaves through addUndoCommand, which
// the document connects to its undo stack.
class ScriptsPane : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr int SceneSize = 4500;

    ScriptsPane(Scratch* app, MainWidget* mainWidget);

    void addChild(QGraphicsItem* item);
    void addBlock(Block* block);
    void deleteBlock(Block* block);

    // The cursor position of the last press, in viewport pixels.
    QPoint pressPoint() const { return m_pressPoint; }
    // Whether the scripts shown belong to the stage; copies of stacks are read with it.
    bool showsStage() const { return m_showsStage; }
    void setShowsStage(bool stage) { m_showsStage = stage; }

    RootItem* rootItem() const { return m_pRoot; }

    // The green outline on the block that a running script carries out; hidden while no block
    // runs. The executor hides it when the script ends.
    QGraphicsPathItem* runFeedbackItem() const { return m_pRunFeedback; }
    // Moves the outline onto the block, shaped like it, and shows it.
    void updateRunFeedback(Block* block);

    // The canvas of an item: the first view of its scene that is a ScriptsPane, or null.
    static ScriptsPane* of(const QGraphicsItem* item);

signals:
    void addUndoCommand(QUndoCommand* p_pUndoCommand);
    void undo();
    void redo();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Scratch* m_pApp;
    MainWidget* m_MainWidget;
    QPoint m_pressPoint;
    bool m_showsStage = false;
    RootItem* m_pRoot;
    QGraphicsPathItem* m_pRunFeedback;
};
