// The Qt Multimedia player, built as a module of its own that SoundPlayer::createMediaPlayer
// loads when the first sound plays: the media framework and the libraries it stands on (sound
// server, decoders) are then not loaded at start-up.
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

extern "C" Q_DECL_EXPORT SoundPlayer* createMediaSoundPlayer(QObject* parent)
{
    return new MediaSoundPlayer(parent);
}
