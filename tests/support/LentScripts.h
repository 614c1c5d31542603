#pragma once

#include <QList>
#include <QRectF>

class Block;
class QGraphicsScene;

namespace QuorinTest {

// Scripts that a sprite owns, lent to a scene one below the other (from 10, 10, 15 apart) and
// taken out of it again when this goes.
class LentScripts
{
public:
    LentScripts(QGraphicsScene& scene, const QList<Block*>& scripts);
    ~LentScripts();
    LentScripts(const LentScripts&) = delete;
    LentScripts& operator=(const LentScripts&) = delete;

    // The area from the scene's origin that holds all of the scene's items with 10 to spare.
    QRectF pictureArea() const;

private:
    QGraphicsScene& m_scene;
    QList<Block*> m_scripts;
};

} // namespace QuorinTest
