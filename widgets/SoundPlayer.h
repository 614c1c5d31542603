#pragma once

#include <QObject>
#include <QUrl>

// What SoundEffect needs of a media player. The real one plays through Qt Multimedia and
// never blocks: loading and playing happen in the media framework.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setMedia(const QUrl& url) = 0;
    virtual void setVolume(int volume) = 0;
    virtual void play() = 0;

    // The Qt Multimedia player.
    static SoundPlayer* createMediaPlayer(QObject* parent);
};
