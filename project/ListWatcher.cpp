/*
 * Stores a list and its watcher as one flat JSON object and reads them back. Both methods use the
 * same keys, so a key changed in one must change in the other. The owner is not part of the
 * record.
 */
#include "project/ListWatcher.h"

#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>

ListWatcher::ListWatcher(QObject* p_pParent)
    : QObject(p_pParent)
{
}

void ListWatcher::writeJSON(QJsonObject& p_Json) const
{
    QJsonArray l_Contents;
    // Going through QVariant lets text and number items keep their kind in the JSON array.
    for (const QVariant& l_Item : m_contents)
        l_Contents.append(QJsonValue::fromVariant(l_Item));
    p_Json.insert(QStringLiteral("listName"), m_listName);
    p_Json.insert(QStringLiteral("contents"), l_Contents);
    p_Json.insert(QStringLiteral("isPersistent"), m_isPersistent);
    p_Json.insert(QStringLiteral("x"), m_geometry.left());
    p_Json.insert(QStringLiteral("y"), m_geometry.top());
    p_Json.insert(QStringLiteral("width"), m_geometry.width());
    p_Json.insert(QStringLiteral("height"), m_geometry.height());
    p_Json.insert(QStringLiteral("visible"), m_visible);
}

void ListWatcher::readJSON(const QJsonObject& p_Json)
{
    m_listName = JsonRead::string(p_Json.value(QStringLiteral("listName")));
    // Items are appended to what m_contents already holds, so read into a fresh watcher; a missing
    // or non-array value adds nothing.
    for (const QJsonValue& l_Item : p_Json.value(QStringLiteral("contents")).toArray())
        m_contents.append(l_Item.toVariant());
    m_isPersistent = JsonRead::boolean(p_Json.value(QStringLiteral("isPersistent")));
    m_geometry = QRectF(JsonRead::number(p_Json.value(QStringLiteral("x"))),
                        JsonRead::number(p_Json.value(QStringLiteral("y"))),
                        JsonRead::number(p_Json.value(QStringLiteral("width"))),
                        JsonRead::number(p_Json.value(QStringLiteral("height"))));
    m_visible = JsonRead::boolean(p_Json.value(QStringLiteral("visible")));
}
