#include "blocks/MultiMenu.h"

#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/MMItem.h"
#include "blocks/AddArgGroupCommand.h"
#include "blocks/RemoveArgGroupCommand.h"
#include "blocks/ScriptCanvas.h"

#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QUndoCommand>
#include <QVector>

namespace {

const char* const s_portImage = ":/images/res/images/port.png";
const int s_margin = 10;
const int s_tileSpacing = 20;
// The row colour of a block without an outline.
const int s_plainColor = 0xA0A0A0;

const QStringList s_motorPortMenus = {"motor-port-2", "motor-port-4", "motor-port-5", "motor-port-6"};

} // namespace

const QMap<QString, QStringList> g_portImages = {
    {"motor-port-2", QVector<QString>(2, s_portImage).toList()},
    {"motor-port-4", QVector<QString>(4, s_portImage).toList()},
    {"motor-port-5", QVector<QString>(5, s_portImage).toList()},
};

QList<MultiMenu*> g_openMultiMenus;

MultiMenu::MultiMenu(Block* block, int argIndex, QString menuName, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_block(block)
    , m_argIndex(argIndex)
    , m_menuName(std::move(menuName))
{
    const QStringList ports = currentPorts(block, m_argIndex);
    const QStringList values = scratch::BlockMenus::m_menusData.value(m_menuName);
    const QStringList labels = scratch::BlockMenus::m_translation.value(m_menuName);
    const QStringList images = g_portImages.value(m_menuName);

    int offset = 0;
    for (int i = 0; i < values.size(); ++i) {
        // A menu short of labels or pictures shows the value, or no picture.
        auto* tile = new MMItem(labels.value(i, values.at(i)), images.value(i), this);
        tile->setChecked(ports.contains(values.at(i)));
        tile->setPos(offset + s_margin, s_margin);
        offset = static_cast<int>(offset + tile->boundingRect().width() + s_tileSpacing);
        m_items.append(tile);
    }

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(4);
    shadow->setColor(QColor(0, 0, 0, 100));
    setGraphicsEffect(shadow);

    const QColor color = block && block->m_shape ? block->m_shape->m_color : QColor(QRgb(s_plainColor));
    m_pen = QPen(CommonHelper::colorWithBrightness(color, 255), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QColor face = CommonHelper::colorWithBrightness(color, 235);
    const QColor band = CommonHelper::colorWithBrightness(face, 220);
    QLinearGradient gradient(0, 0, 0, boundingRect().height());
    gradient.setColorAt(0, face);
    gradient.setColorAt(0.25, band);
    gradient.setColorAt(0.75, band);
    gradient.setColorAt(1, face);
    m_brush = QBrush(gradient);
}

MultiMenu::~MultiMenu()
{
    // A row may go with its scene before it was closed.
    g_openMultiMenus.removeAll(this);
}

QStringList MultiMenu::currentPorts(Block* block, int argIndex)
{
    QStringList ports;
    if (!block)
        return ports;
    for (ArgGroup* group : qAsConst(block->m_argGroups)) {
        // A row without a slot there holds no port, but keeps its place in the list.
        BlockArg* slot = group->blockArg(argIndex);
        ports.append(slot ? slot->m_value.toString() : QString());
    }
    return ports;
}

void MultiMenu::multiMenuHandler(QPointF globalPos, Block* block, int argIndex, QString menuName)
{
    // Off a canvas a row could never be closed or applied: none is opened.
    ScriptCanvas* pane = block ? block->getScriptsPane() : nullptr;
    if (!pane)
        return;

    auto* row = new MultiMenu(block, argIndex, menuName, nullptr);
    pane->scene()->addItem(row);
    const QPoint cursor(static_cast<int>(globalPos.x()), static_cast<int>(globalPos.y()));
    row->setPos(pane->mapToScene(pane->viewport()->mapFromGlobal(cursor)));
    if (s_motorPortMenus.contains(menuName))
        row->m_onClose = &MultiMenu::multiMotorHandler;
    g_openMultiMenus.append(row);
}

void MultiMenu::closeAll()
{
    const QPoint cursor = QCursor::pos();
    QList<MultiMenu*> closed;
    const QList<MultiMenu*> open = g_openMultiMenus;
    for (MultiMenu* row : open) {
        ScriptCanvas* pane = row->m_block ? row->m_block->getScriptsPane() : nullptr;
        if (!pane) {
            discardRowsOf(row->m_block);
            continue;
        }
        const QPointF p = pane->mapToScene(pane->viewport()->mapFromGlobal(cursor));
        qCDebug(lcBlocks) << " mouse: p " << p;
        if (QRectF(row->pos(), row->boundingRect().size()).contains(p))
            continue;
        row->close();
        closed.append(row);
    }
    for (MultiMenu* row : qAsConst(closed))
        g_openMultiMenus.removeAll(row);
}

void MultiMenu::discardRowsOf(Block* block)
{
    const QList<MultiMenu*> open = g_openMultiMenus;
    for (MultiMenu* row : open) {
        if (row->m_block && row->m_block != block)
            continue;
        g_openMultiMenus.removeAll(row);
        row->hide();
        row->deleteLater();
    }
}

void MultiMenu::close()
{
    if (m_onClose)
        m_onClose(this);
    else
        deleteLater();
}

void MultiMenu::multiMotorHandler(MultiMenu* row)
{
    Block* block = row->m_block;
    ScriptCanvas* pane = block ? block->getScriptsPane() : nullptr;
    if (!pane) {
        row->deleteLater();
        return;
    }

    const QStringList values = scratch::BlockMenus::m_menusData.value(row->m_menuName);
    const QStringList ports = currentPorts(block, row->m_argIndex);
    // The block's rows as the step leaves them, child command by child command, and the menu
    // position of each row's port (-1 for a port outside the menu). Each child's index is counted
    // in the list as it stands when that child runs, so that redo and undo both land exactly.
    QList<ArgGroup*> rows = block->m_argGroups;
    QList<int> rowPorts;
    for (const QString& port : ports)
        rowPorts.append(values.indexOf(port));

    auto* step = new QUndoCommand();
    QList<int> added;
    bool anyChecked = false;
    for (int i = 0; i < row->m_items.size() && i < values.size(); ++i) {
        const bool checked = row->m_items.at(i)->m_checked;
        anyChecked = anyChecked || checked;
        // Only the first row holding a port counts for it.
        const int j = ports.indexOf(values.at(i));
        if (j >= 0 && !checked) {
            ArgGroup* group = block->m_argGroups.at(j);
            const int at = rows.indexOf(group);
            rows.removeAt(at);
            rowPorts.removeAt(at);
            new RemoveArgGroupCommand(block, group, at, step);
        } else if (j < 0 && checked) {
            added.append(i);
        }
    }
    // The block always drives a port: with none checked, the first.
    if (!anyChecked && !values.isEmpty())
        added.append(0);

    for (int i : qAsConst(added)) {
        ArgGroup* group = block->createArgGroup();
        group->setArg(row->m_argIndex, QVariant(values.at(i)));
        // In port order: right after the last row whose port comes before this one.
        int at = 0;
        for (int k = 0; k < rowPorts.size(); ++k) {
            if (rowPorts.at(k) >= 0 && rowPorts.at(k) < i)
                at = k + 1;
        }
        rows.insert(at, group);
        rowPorts.insert(at, i);
        new AddArgGroupCommand(block, group, at, step);
    }

    if (step->childCount() > 0)
        emit pane->addUndoCommand(step);
    else
        delete step;
    row->deleteLater();
}

QRectF MultiMenu::boundingRect() const
{
    if (m_items.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QRectF tile = m_items.first()->boundingRect();
    return QRectF(0, 0, static_cast<int>(m_items.size() * (tile.width() + s_tileSpacing)),
                  static_cast<int>(tile.height() + 2 * s_margin));
}

void MultiMenu::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawRoundedRect(boundingRect(), 3, 3);
}
