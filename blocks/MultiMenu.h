#pragma once

#include <QBrush>
#include <QGraphicsObject>
#include <QList>
#include <QMap>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Block;
class MMItem;

// The multi-select port row of a motor block's port slot: one checkable tile per port of the
// slot's menu, the ports the block drives checked. It stays open while the user toggles tiles;
// once a gesture on the canvas happens outside it, the block gets one argument row per checked
// port, as one undo step.
class MultiMenu : public QGraphicsObject
{
    Q_OBJECT
public:
    using CloseHandler = std::function<void(MultiMenu*)>;

    MultiMenu(Block* block, int argIndex, QString menuName, QGraphicsItem* parent);
    ~MultiMenu() override;

    // Opens a row at the cursor (screen coordinates) for a port slot of the block.
    static void multiMenuHandler(QPointF globalPos, Block* block, int argIndex, QString menuName);
    // Closes, and so applies, every open row that the cursor is outside of; the canvas calls it
    // whenever a gesture goes on.
    static void closeAll();
    // Brings the block's argument rows in line with the row's checked tiles.
    static void multiMotorHandler(MultiMenu* row);
    // Closes the rows of a block that left its canvas, and of blocks that are gone, without
    // applying them.
    static void discardRowsOf(Block* block);

    // Runs the completion handler; a row without one just goes.
    void close();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QList<MMItem*> m_items;
    QPointer<Block> m_block;
    int m_argIndex;
    QString m_menuName;
    CloseHandler m_onClose;
    QPen m_pen;
    QBrush m_brush;

private:
    // The port each argument row of the block holds at m_argIndex, row by row.
    static QStringList currentPorts(Block* block, int argIndex);
};

// Menu name -> the picture of each port, in port order.
extern const QMap<QString, QStringList> g_portImages;
// The rows open now, in the order they were opened.
extern QList<MultiMenu*> g_openMultiMenus;
