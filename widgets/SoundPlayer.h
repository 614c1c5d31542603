#pragma once

#include <QObject>
#include <QString>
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

    // The Qt Multimedia player, from the media module beside the widgets library (loaded with
    // the first player, so that start-up does not load the media framework).
    static SoundPlayer* createMediaPlayer(QObject* parent);
    // The player the module at `modulePath` makes; a silent one, with a warning in the log, when
    // the module cannot be loaded.
    static SoundPlayer* createPlayerFromModule(const QString& modulePath, QObject* parent);
    static QString mediaModulePath();
};
