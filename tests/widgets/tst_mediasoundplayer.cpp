#include "MessageCapture.h"
#include "TestSupport.h"

#include "widgets/SoundEffect.h"
#include "widgets/SoundPlayer.h"

#include <QtTest>

#include <memory>

// The Qt Multimedia player where no sound server runs. Its own binary: the capture stands where
// the program's terminal stands, installed before the player's module is loaded.
class TestMediaSoundPlayer : public QObject
{
    Q_OBJECT
private slots:
    // The media backend warns about the missing server at every sound; the terminal gets each
    // warning once.
    void noSoundServerWarnsOnce()
    {
        QuorinTest::SandboxScope sandbox;
        qputenv("PULSE_SERVER", "unix:" + sandbox.filePath(QStringLiteral("no-server")).toLocal8Bit());
        MessageCapture terminal;
        const auto backendWarnings = [&terminal] {
            QStringList warnings;
            for (const QString& message : terminal.messages()) {
                if (message.startsWith(QLatin1String("Warning: ")))
                    warnings << message;
            }
            return warnings;
        };

        QObject owner;
        SoundPlayer* player = SoundPlayer::createMediaPlayer(&owner);
        player->setMedia(SoundEffect::ConnectSound);
        player->setVolume(100);
        player->play();
        if (!QTest::qWaitFor([&] { return !backendWarnings().isEmpty(); }, 10000))
            QSKIP("the media backend gave no warning: no sound output to try is installed");
        for (const QUrl& sound : {SoundEffect::DisconnectSound, SoundEffect::DeleteSound, SoundEffect::ConnectSound}) {
            player->setMedia(sound);
            player->play();
            QTest::qWait(1500);
        }
        const QStringList warnings = backendWarnings();
        QCOMPARE(warnings.size(), QSet<QString>(warnings.cbegin(), warnings.cend()).size());
    }
};

QUORIN_TEST_MAIN(TestMediaSoundPlayer)
#include "tst_mediasoundplayer.moc"
