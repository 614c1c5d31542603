#pragma once

#include "project/ScratchObj.h"

#include <QJsonObject>
#include <QString>

// A sprite of the stage. Its own keys are carried from reading to writing; position, scale and
// direction keep fractional values.
class ScratchSprite : public ScratchObj
{
    Q_OBJECT
public:
    explicit ScratchSprite(QObject* p_pParent = nullptr);

    void writeJSON(QJsonObject& p_Json) const override;
    void readJSON(const QJsonObject& p_Json) override;

    double m_scratchX = 0;
    double m_scratchY = 0;
    double m_scale = 1;
    double m_direction = 90;
    QString m_rotationStyle = QStringLiteral("normal");
    bool m_isDraggable = false;
    int m_indexInLibrary = 0;
    bool m_visible = true;
    // "spriteInfo", held as read.
    QJsonObject m_spriteInfo;
};
