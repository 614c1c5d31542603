#pragma once

#include "project/ScratchObj.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class ScratchSprite;

// The stage of a project, the top-level record of project.json. It owns its sprites; deleting it
// deletes them with their scripts.
class ScratchStage : public ScratchObj
{
    Q_OBJECT
public:
    // The record "info", held as read.
    struct Info_t final : public JsonSerializable
    {
        void writeJSON(QJsonObject& p_Json) const override;
        void readJSON(const QJsonObject& p_Json) override;

        bool videoOn = false;
        QString userAgent;
        int scriptCount = 0;
        int spriteCount = 0;
        QString flashVersion;
        QString swfVersion;
        // The members of the record that the fields above do not hold (an extension's block
        // definitions, a project id, ...), written back as read.
        QJsonObject others;
    };

    // The record "quorin": the robot model the project was made for and the file version.
    struct Quorin_t final : public JsonSerializable
    {
        // Always declares the version that this system writes.
        void writeJSON(QJsonObject& p_Json) const override;
        void readJSON(const QJsonObject& p_Json) override;

        // Project type code of the robot model; the document layer sets and reads it.
        int robotType = 0;
        // The version read; selects the form in which the block arrays are read.
        int fileVersion = 0;
    };

    // The tempo of a stage whose record gives none.
    static constexpr double DefaultTempo = 60;

    explicit ScratchStage(QObject* p_pParent = nullptr);
    ~ScratchStage() override;

    void writeJSON(QJsonObject& p_Json) const override;
    // Reads "quorin" first: its file version decides how every object's scripts are read.
    void readJSON(const QJsonObject& p_Json) override;
    // The sprites in their order, then the stage.
    QList<ScratchObj*> allObjects() override;

    QList<ScratchObj*> getSprites() const;

    // Empties the pen-layer image and its md5 text; the pen-layer id stays.
    void clearPenLayer();
    // Neither has any effect; the project writer calls them before it writes.
    void savePenLayer();
    void updateInfo();

    QList<ScratchSprite*> m_sprites;
    // Variable watcher records (children with "sliderMin"), written back unchanged.
    QJsonArray m_rawWatchers;
    QByteArray m_penLayerData;
    QString m_penLayerMD5;
    // Image id of the pen layer in the archive; negative for none. Given anew by each save while
    // the pen layer has bytes, kept as read while it has none.
    int m_penLayerID = -1;
    // Beats per minute; the tempo blocks allow fractional values.
    double m_tempoBPM = DefaultTempo;
    double m_videoAlpha = 0.5;
    Info_t m_info;
    Quorin_t m_quorin;
};
