/*
 * Adds a sprite's own keys to the record that ScratchObj reads and writes. Both directions run the
 * base class first on the same JSON object and then handle the keys of the sprite, so one flat
 * record holds both.
 */
#include "project/ScratchSprite.h"

#include "core/JsonRead.h"

ScratchSprite::ScratchSprite(QObject* p_pParent)
    : ScratchObj(p_pParent)
{
}

void ScratchSprite::writeJSON(QJsonObject& p_Json) const
{
    // The base fills p_Json first; a key inserted below would replace one of the same name.
    ScratchObj::writeJSON(p_Json);
    p_Json.insert(QStringLiteral("scratchX"), m_scratchX);
    p_Json.insert(QStringLiteral("scratchY"), m_scratchY);
    p_Json.insert(QStringLiteral("scale"), m_scale);
    p_Json.insert(QStringLiteral("direction"), m_direction);
    p_Json.insert(QStringLiteral("rotationStyle"), m_rotationStyle);
    p_Json.insert(QStringLiteral("isDraggable"), m_isDraggable);
    p_Json.insert(QStringLiteral("indexInLibrary"), m_indexInLibrary);
    p_Json.insert(QStringLiteral("visible"), m_visible);
    p_Json.insert(QStringLiteral("spriteInfo"), m_spriteInfo);
}

void ScratchSprite::readJSON(const QJsonObject& p_Json)
{
    ScratchObj::readJSON(p_Json);
    // Read without asking whether the key is there: a record without "scratchX" puts the sprite at
    // 0, whatever the member held before.
    m_scratchX = JsonRead::number(p_Json.value(QStringLiteral("scratchX")));
    m_scratchY = JsonRead::number(p_Json.value(QStringLiteral("scratchY")));
    // An absent key keeps the sprite's natural value; a value of the wrong kind reads as 0.
    if (p_Json.contains(QStringLiteral("scale")))
        m_scale = JsonRead::number(p_Json.value(QStringLiteral("scale")));
    if (p_Json.contains(QStringLiteral("direction")))
        m_direction = JsonRead::number(p_Json.value(QStringLiteral("direction")));
    m_rotationStyle = JsonRead::string(p_Json.value(QStringLiteral("rotationStyle")));
    m_isDraggable = JsonRead::boolean(p_Json.value(QStringLiteral("isDraggable")));
    m_indexInLibrary = JsonRead::integer(p_Json.value(QStringLiteral("indexInLibrary")));
    // Absent is not the same as false here: a record without "visible" leaves a new sprite shown.
    if (p_Json.contains(QStringLiteral("visible")))
        m_visible = JsonRead::boolean(p_Json.value(QStringLiteral("visible")));
    if (p_Json.contains(QStringLiteral("spriteInfo")))
        m_spriteInfo = p_Json.value(QStringLiteral("spriteInfo")).toObject();
}
