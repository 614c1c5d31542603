#pragma once

#include "widgets/SoundPlayer.h"

#include <QList>
#include <QUrl>

namespace QuorinTest {

// Records what SoundEffect asks of its player instead of playing.
class RecordingPlayer : public SoundPlayer
{
public:
    void setMedia(const QUrl& url) override { media << url; }
    void setVolume(int volume) override { volumes << volume; }
    void play() override { ++plays; }

    QList<QUrl> media;
    QList<int> volumes;
    int plays = 0;
};

} // namespace QuorinTest
