/*
 * Lays borrowed scripts out on a scene. A scene deletes the items it still holds, so this object
 * must go before the scene does.
 */
#include "LentScripts.h"

#include "blocks/Block.h"

#include <QGraphicsScene>
#include <QtMath>

namespace QuorinTest {

LentScripts::LentScripts(QGraphicsScene& scene, const QList<Block*>& scripts)
    : m_scene(scene)
    , m_scripts(scripts)
{
    qreal y = 10;
    for (Block* top : scripts) {
        top->setPos(10, y);
        scene.addItem(top);
        // An item's own rectangle leaves out its children, so both are united: a script ending at
        // 90 puts the next at 105.
        y = top->sceneBoundingRect().united(top->mapRectToScene(top->childrenBoundingRect())).bottom() + 15;
    }
}

LentScripts::~LentScripts()
{
    for (Block* top : qAsConst(m_scripts))
        m_scene.removeItem(top);
}

QRectF LentScripts::pictureArea() const
{
    const QRectF items = m_scene.itemsBoundingRect();
    return QRectF(0, 0, qCeil(items.right()) + 10, qCeil(items.bottom()) + 10);
}

} // namespace QuorinTest
