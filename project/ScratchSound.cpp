/*
 * Keeps a sound's keys between reading and writing project.json. The bytes in soundData stay out
 * of the JSON, where soundID and md5 stand for the sound.
 */
#include "project/ScratchSound.h"

#include "core/JsonRead.h"

#include <QJsonObject>

ScratchSound::ScratchSound() = default;

void ScratchSound::writeJSON(QJsonObject& p_Json) const
{
    p_Json.insert(QStringLiteral("soundName"), soundName);
    p_Json.insert(QStringLiteral("soundID"), soundID);
    p_Json.insert(QStringLiteral("md5"), md5);
    p_Json.insert(QStringLiteral("sampleCount"), sampleCount);
    p_Json.insert(QStringLiteral("rate"), rate);
    p_Json.insert(QStringLiteral("format"), format);
}

void ScratchSound::readJSON(const QJsonObject& p_Json)
{
    soundName = JsonRead::string(p_Json.value(QStringLiteral("soundName")));
    soundID = JsonRead::integer(p_Json.value(QStringLiteral("soundID")));
    md5 = JsonRead::string(p_Json.value(QStringLiteral("md5")));
    sampleCount = JsonRead::integer(p_Json.value(QStringLiteral("sampleCount")));
    rate = JsonRead::integer(p_Json.value(QStringLiteral("rate")));
    format = JsonRead::string(p_Json.value(QStringLiteral("format")));
}

void ScratchSound::prepareToSave()
{
}

void ScratchSound::convertMP3IfNeeded()
{
}

// The size field between the two tags is not compared with the real length. Twelve bytes are the
// least that hold "RIFF", the four size bytes and "WAVE" at offset 8, so a shorter array gives
// false.
bool ScratchSound::isWAV(const QByteArray& p_Bytes)
{
    return p_Bytes.size() >= 12 && p_Bytes.startsWith("RIFF") && p_Bytes.mid(8, 4) == "WAVE";
}
