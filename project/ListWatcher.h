#pragma once

#include "project/JsonSerializable.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariant>

class ScratchObj;

// A list of the stage or a sprite with the geometry and visibility of its watcher.
class ListWatcher : public QObject, public JsonSerializable
{
    Q_OBJECT
public:
    explicit ListWatcher(QObject* p_pParent = nullptr);

    // The record stores the geometry as x, y, width and height.
    void writeJSON(QJsonObject& p_Json) const override;
    void readJSON(const QJsonObject& p_Json) override;

    QString m_listName;
    // The object from whose "lists" the watcher was read; not owned.
    ScratchObj* m_pOwner = nullptr;
    QList<QVariant> m_contents;
    bool m_isPersistent = false;
    // Dragged watchers stand at fractional positions.
    QRectF m_geometry;
    bool m_visible = false;
};
