// The Qt Multimedia player, built as a module of its own that SoundPlayer::createMediaPlayer
// loads when the first sound plays: the media framework and the libraries it stands on (sound
// server, decoders) are then not loaded at start-up.
#include "widgets/SoundPlayer.h"

#include "core/LogCategories.h"

#include <QMediaPlayer>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <atomic>

namespace {

// The media backend passes the framework's warnings on as "Warning: <text>" in the default
// category, anew for every sound: without a sound server each sound adds "Failed to connect:
// Connection refused". Each such text reaches the terminal once.
std::atomic<QtMessageHandler> s_nextHandler{nullptr};

void showBackendWarningsOnce(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool defaultCategory = !context.category || qstrcmp(context.category, "default") == 0;
    if (type == QtWarningMsg && defaultCategory && message.startsWith(QLatin1String("Warning: "))) {
        static QMutex mutex;
        static QSet<QString> shown;
        const QMutexLocker lock(&mutex);
        if (shown.contains(message))
            return;
        shown.insert(message);
    }
    if (const QtMessageHandler next = s_nextHandler.load())
        next(type, context, message);
}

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
    if (!s_nextHandler)
        s_nextHandler = qInstallMessageHandler(&showBackendWarningsOnce);
    return new MediaSoundPlayer(parent);
}
