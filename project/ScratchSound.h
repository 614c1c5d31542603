#pragma once

#include "project/JsonSerializable.h"

#include <QByteArray>
#include <QString>

// A sound of the stage or a sprite: its project.json keys and its sound file bytes. A plain
// value; the project keeps and writes it back but never plays it.
class ScratchSound final : public JsonSerializable
{
public:
    ScratchSound();

    void writeJSON(QJsonObject& p_Json) const override;
    void readJSON(const QJsonObject& p_Json) override;

    // Called by the project writer before media ids are assigned.
    void prepareToSave();
    // Called by the project reader on every sound that received its bytes.
    void convertMP3IfNeeded();

    // Whether the bytes are a RIFF WAVE file.
    static bool isWAV(const QByteArray& p_Bytes);

    QString soundName;
    // Sound id in the archive: given anew by each save while the sound has bytes, kept as read
    // while it has none.
    int soundID = 0;
    QByteArray soundData;
    QString md5;
    int sampleCount = 0;
    int rate = 0;
    QString format;
};
