#include "widgets/SoundPlayer.h"

#include "core/LogCategories.h"

#include <QMediaPlayer>

namespace {

class MediaSoundPlayer : public SoundPlayer
{
public:
    explicit MediaSoundPlayer(QObject* parent)
        : SoundPlayer(parent)
        , m_pPlayer(new QMediaPlayer(this))
    {
        // Without an audio device a sound is simply not heard; the user is not told.
        connect(m_pPlayer, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
                [this](QMediaPlayer::Error) {
                    qCDebug(lcWidgets) << "SoundEffect: not played:" << m_pPlayer->errorString();
                });
    }

    void setMedia(const QUrl& url) override { m_pPlayer->setMedia(url); }
    void setVolume(int volume) override { m_pPlayer->setVolume(volume); }
    void play() override { m_pPlayer->play(); }

private:
    QMediaPlayer* m_pPlayer;
};

} // namespace

SoundPlayer* SoundPlayer::createMediaPlayer(QObject* parent)
{
    return new MediaSoundPlayer(parent);
}
