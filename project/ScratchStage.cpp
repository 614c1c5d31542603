/*
 * Turns the stage and everything below it into the top-level record of project.json and back.
 * Reading takes the file version from "quorin" first, hands it to the stage and to each new sprite
 * before their own reading, and then sorts "children" into sprites and raw watcher records.
 * Writing joins the two lists again into one "children" array. The stage holds the only owning
 * pointers to its sprites, and the lists it gives out are built anew and own nothing.
 */
#include "project/ScratchStage.h"

#include "blocks/BlockIO.h"
#include "core/JsonRead.h"
#include "project/ScratchSprite.h"

#include <QJsonObject>
#include <QStringList>

namespace {

// The members of "info" that Info_t holds in fields of its own.
const QStringList& infoFieldKeys()
{
    // Has to name the same keys as the two functions of Info_t below. A key handled there but left
    // out here would also stay in the other members, held twice.
    static const QStringList s_Keys{QStringLiteral("videoOn"),      QStringLiteral("userAgent"),
                                    QStringLiteral("scriptCount"),  QStringLiteral("spriteCount"),
                                    QStringLiteral("flashVersion"), QStringLiteral("swfVersion")};
    return s_Keys;
}

} // namespace

void ScratchStage::Info_t::writeJSON(QJsonObject& p_Json) const
{
    // The other members go in first, so that a field wins should both hold the same key.
    for (auto l_It = others.begin(); l_It != others.end(); ++l_It)
        p_Json.insert(l_It.key(), l_It.value());
    p_Json.insert(QStringLiteral("videoOn"), videoOn);
    p_Json.insert(QStringLiteral("userAgent"), userAgent);
    p_Json.insert(QStringLiteral("scriptCount"), scriptCount);
    p_Json.insert(QStringLiteral("spriteCount"), spriteCount);
    p_Json.insert(QStringLiteral("flashVersion"), flashVersion);
    p_Json.insert(QStringLiteral("swfVersion"), swfVersion);
}

void ScratchStage::Info_t::readJSON(const QJsonObject& p_Json)
{
    videoOn = JsonRead::boolean(p_Json.value(QStringLiteral("videoOn")));
    userAgent = JsonRead::string(p_Json.value(QStringLiteral("userAgent")));
    scriptCount = JsonRead::integer(p_Json.value(QStringLiteral("scriptCount")));
    spriteCount = JsonRead::integer(p_Json.value(QStringLiteral("spriteCount")));
    flashVersion = JsonRead::string(p_Json.value(QStringLiteral("flashVersion")));
    swfVersion = JsonRead::string(p_Json.value(QStringLiteral("swfVersion")));
    // Copies the whole record and then takes out the known keys: {"videoOn": true, "x": 1} leaves
    // {"x": 1}. The assignment also drops what an earlier read left behind.
    others = p_Json;
    for (const QString& l_Key : infoFieldKeys())
        others.remove(l_Key);
}

void ScratchStage::Quorin_t::writeJSON(QJsonObject& p_Json) const
{
    p_Json.insert(QStringLiteral("robotType"), robotType);
    p_Json.insert(QStringLiteral("fileVersion"), g_currentFileVer);
}

void ScratchStage::Quorin_t::readJSON(const QJsonObject& p_Json)
{
    robotType = JsonRead::integer(p_Json.value(QStringLiteral("robotType")));
    fileVersion = JsonRead::integer(p_Json.value(QStringLiteral("fileVersion")));
}

ScratchStage::ScratchStage(QObject* p_pParent)
    : ScratchObj(p_pParent)
{
}

ScratchStage::~ScratchStage()
{
    // The sprites are made without a QObject parent, so nothing else deletes them.
    qDeleteAll(m_sprites);
    m_sprites.clear();
}

void ScratchStage::writeJSON(QJsonObject& p_Json) const
{
    ScratchObj::writeJSON(p_Json);

    QJsonArray l_Children;
    for (const ScratchSprite* l_pSprite : m_sprites) {
        QJsonObject l_Record;
        l_pSprite->writeJSON(l_Record);
        l_Children.append(l_Record);
    }
    // Watchers follow all sprites, so a mixed order is not kept: sprite, watcher, sprite is
    // written as sprite, sprite, watcher.
    for (const QJsonValue& l_Watcher : m_rawWatchers)
        l_Children.append(l_Watcher);

    QJsonObject l_Info;
    m_info.writeJSON(l_Info);
    QJsonObject l_Quorin;
    m_quorin.writeJSON(l_Quorin);

    p_Json.insert(QStringLiteral("penLayerMD5"), m_penLayerMD5);
    p_Json.insert(QStringLiteral("penLayerID"), m_penLayerID);
    p_Json.insert(QStringLiteral("tempoBPM"), m_tempoBPM);
    p_Json.insert(QStringLiteral("videoAlpha"), m_videoAlpha);
    p_Json.insert(QStringLiteral("children"), l_Children);
    p_Json.insert(QStringLiteral("info"), l_Info);
    p_Json.insert(QStringLiteral("quorin"), l_Quorin);
}

void ScratchStage::readJSON(const QJsonObject& p_Json)
{
    // Has to come before the base class reads, which finds the version in m_fileVersion. Without
    // the key the version stays as it was.
    if (p_Json.contains(QStringLiteral("quorin"))) {
        m_quorin.readJSON(p_Json.value(QStringLiteral("quorin")).toObject());
        m_fileVersion = m_quorin.fileVersion;
    }

    ScratchObj::readJSON(p_Json);

    m_penLayerMD5 = JsonRead::string(p_Json.value(QStringLiteral("penLayerMD5")));
    if (p_Json.contains(QStringLiteral("penLayerID")))
        m_penLayerID = JsonRead::integer(p_Json.value(QStringLiteral("penLayerID")), m_penLayerID);
    // Unlike the pen-layer id and videoAlpha, which keep their present value when the key is
    // absent, the tempo goes back to DefaultTempo.
    m_tempoBPM = JsonRead::number(p_Json.value(QStringLiteral("tempoBPM")), DefaultTempo);
    if (p_Json.contains(QStringLiteral("videoAlpha")))
        m_videoAlpha = JsonRead::number(p_Json.value(QStringLiteral("videoAlpha")));
    m_info.readJSON(p_Json.value(QStringLiteral("info")).toObject());

    // Both loops append, so a second read would add to the children of the first. A child with
    // neither "objName" nor "sliderMin" is dropped; one that is no object turns into an empty
    // record and is dropped too.
    const QJsonArray l_Children = p_Json.value(QStringLiteral("children")).toArray();
    for (const QJsonValue& l_Child : l_Children) {
        const QJsonObject l_Record = l_Child.toObject();
        if (!l_Record.contains(QStringLiteral("objName")))
            continue;
        auto* l_pSprite = new ScratchSprite();
        // Set before readJSON, since a sprite's record carries no version that is looked at here.
        l_pSprite->m_fileVersion = m_quorin.fileVersion;
        l_pSprite->readJSON(l_Record);
        m_sprites.append(l_pSprite);
    }
    // A record with "objName" is a sprite, even when it also carries "sliderMin".
    for (const QJsonValue& l_Child : l_Children) {
        const QJsonObject l_Record = l_Child.toObject();
        if (l_Record.contains(QStringLiteral("sliderMin")) && !l_Record.contains(QStringLiteral("objName")))
            m_rawWatchers.append(l_Record);
    }
}

QList<ScratchObj*> ScratchStage::allObjects()
{
    QList<ScratchObj*> l_Objects = getSprites();
    l_Objects.append(this);
    return l_Objects;
}

QList<ScratchObj*> ScratchStage::getSprites() const
{
    // Copied pointer by pointer, because a QList of ScratchSprite pointers does not convert to one
    // of ScratchObj pointers. Changing the result leaves m_sprites as it is.
    QList<ScratchObj*> l_Sprites;
    l_Sprites.reserve(m_sprites.size());
    for (ScratchSprite* l_pSprite : m_sprites)
        l_Sprites.append(l_pSprite);
    return l_Sprites;
}

void ScratchStage::clearPenLayer()
{
    m_penLayerData.clear();
    m_penLayerMD5 = QString();
}

void ScratchStage::savePenLayer()
{
}

void ScratchStage::updateInfo()
{
}
