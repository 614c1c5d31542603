/*
 * Drives the sound effect switch through its static calls and checks three things: what reaches
 * the player, what reaches the config file and when the media framework gets loaded. Each test
 * runs in a fresh sandbox with the config loaded from it, then usually calls start(), which can
 * seed a stored value before handing over a recording player. Played sounds are read back from
 * that recorder, while the stored choice is read from the file itself. The last two tests use
 * players made by the widgets' own code instead of the recorder.
 */
#include "LoggingRules.h"
#include "MessageCapture.h"
#include "RecordingPlayer.h"
#include "TestSupport.h"

#include "core/Config.h"
#include "widgets/SoundEffect.h"
#include "widgets/SoundPlayer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using QuorinTest::RecordingPlayer;

#ifdef Q_OS_LINUX
// Looks for the library's file name among the files mapped into this process. An unreadable map
// also counts as not loaded.
bool mediaFrameworkLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5Multimedia.so");
}
#endif

// Parses the file on disk, so a value held only in Config's memory doesn't show. A file that is
// missing or isn't JSON gives an empty object.
QJsonObject storedConfig()
{
    QFile file(Config::configFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestSoundEffect : public QObject
{
    Q_OBJECT
private:
    RecordingPlayer* m_player = nullptr;
    std::unique_ptr<QuorinTest::SandboxScope> m_sandbox;

    // A null string leaves the config as it is, which lets a test start with the key absent or
    // with a value saved earlier. Any other string is saved and loaded again, so the effect starts
    // from what the file gives back.
    void start(const QString& stored)
    {
        if (!stored.isNull()) {
            Config::setValue(SoundEffect::ConfigKey, stored);
            Config::save();
            Config::load();
        }
        m_player = new RecordingPlayer;
        SoundEffect::initialize(m_player);
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<QuorinTest::SandboxScope>();
        Config::load();
    }
    // The effect is shut down while its sandbox still exists. The player pointer is cleared
    // because it isn't used past that point.
    void cleanup()
    {
        SoundEffect::finalization();
        m_player = nullptr;
        m_sandbox.reset();
    }

    void storedValueRules_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("2") << QStringLiteral("2") << true;
        // Any whole decimal number other than zero means on, so -1 is on and 00 is off. Text that
        // isn't such a number, 0x1 included, means off.
        QTest::newRow("-1") << QStringLiteral("-1") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("00") << QStringLiteral("00") << false;
        QTest::newRow("text") << QStringLiteral("on") << false;
        QTest::newRow("hexadecimal") << QStringLiteral("0x1") << false;
    }
    void storedValueRules()
    {
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        QCOMPARE(SoundEffect::enabledFromStoredValue(value), enabled);
        // An empty value is passed as null so that start() leaves the key absent instead of
        // storing an empty string.
        start(value.isEmpty() ? QString() : value);
        QCOMPARE(SoundEffect::isEnable(), enabled);
    }

    void absentKeyMeansOnAndStaysAbsent()
    {
        start(QString());
        QVERIFY(SoundEffect::isEnable());
        SoundEffect::playDeleteEffect();
        QCOMPARE(m_player->plays, 1);
        // Saving after a play would write out a default that starting or playing had slipped into
        // the config.
        Config::save();
        QVERIFY(Config::getValue(SoundEffect::ConfigKey).isEmpty());
        QVERIFY(!storedConfig().contains(SoundEffect::ConfigKey));
    }

    void eachEffectPlaysItsSound()
    {
        start(QString());
        MessageCapture messages;
        // The rule has to be in force before the plays, since the message checked below is debug
        // output.
        LoggingRules rules(QStringLiteral("quorin.widgets.debug=true"));
        SoundEffect::playConnectEffect();
        SoundEffect::playDisconnectEffect();
        SoundEffect::playDeleteEffect();
        QCOMPARE(m_player->media, (QList<QUrl>{QUrl("qrc:/sounds/res/sounds/connectionMusic.mp3"),
                                                QUrl("qrc:/sounds/res/sounds/disconnectMusic.mp3"),
                                                QUrl("qrc:/sounds/res/sounds/deleteMusic.mp3")}));
        QCOMPARE(m_player->volumes, (QList<int>{100, 100, 100}));
        QCOMPARE(m_player->plays, 3);
        QVERIFY(messages.contains(QStringLiteral("SoundEffect::play qrc:/sounds/res/sounds/deleteMusic.mp3")));
        // QFile takes resource paths with a leading colon, not qrc URLs:
        // qrc:/sounds/res/sounds/deleteMusic.mp3 becomes :/sounds/res/sounds/deleteMusic.mp3.
        for (const QUrl& sound : m_player->media)
            QVERIFY2(QFile::exists(QLatin1Char(':') + sound.path()), qPrintable(sound.toString()));
    }

    void switchedOffPlaysNothingAndIsStored()
    {
        start(QString());
        SoundEffect::setEnable(false);
        QVERIFY(!SoundEffect::isEnable());
        QCOMPARE(Config::getValue(SoundEffect::ConfigKey), QStringLiteral("0"));
        // The test doesn't call Config::save(), so setEnable() itself must have written the file.
        QCOMPARE(storedConfig().value(SoundEffect::ConfigKey).toString(), QStringLiteral("0"));

        MessageCapture messages;
        SoundEffect::playConnectEffect();
        SoundEffect::playDisconnectEffect();
        SoundEffect::playDeleteEffect();
        QVERIFY(m_player->media.isEmpty());
        QCOMPARE(m_player->plays, 0);
        QVERIFY(!messages.contains(QStringLiteral("SoundEffect::play")));

        SoundEffect::setEnable(true);
        QCOMPARE(storedConfig().value(SoundEffect::ConfigKey).toString(), QStringLiteral("1"));
        SoundEffect::playConnectEffect();
        QCOMPARE(m_player->plays, 1);

        // The stored choice holds at the next start.
        SoundEffect::setEnable(false);
        SoundEffect::finalization();
        Config::load();
        // Null keeps the stored 0 in place; passing a value here would overwrite the choice being
        // tested.
        start(QString());
        QVERIFY(!SoundEffect::isEnable());
    }

    // Without an audio device the real player only fails quietly in the media framework.
    // The real player is made when the first sound plays, not at start-up, and only then is the
    // media framework loaded.
    void realPlayerWithoutAudioDeviceDoesNotBlock()
    {
        SoundEffect::initialize();
        QVERIFY(SoundEffect::isEnable());
        QVERIFY(g_SoundEffect->findChildren<SoundPlayer*>().isEmpty());
#ifdef Q_OS_LINUX
        // This holds only if no earlier test in the process has left the framework loaded, which
        // is why the others play through the recorder.
        QVERIFY(!mediaFrameworkLoaded());
#endif
        SoundEffect::playConnectEffect();
        QCOMPARE(g_SoundEffect->findChildren<SoundPlayer*>().size(), 1);
#ifdef Q_OS_LINUX
        QVERIFY(mediaFrameworkLoaded());
#endif
        SoundEffect::playDeleteEffect();
        // Runs the event loop for 100 ms so that the player's pending events are handled before
        // shutdown.
        QTest::qWait(100);
        // cleanup() calls this again, so a second finalization must be harmless.
        SoundEffect::finalization();
        QVERIFY(!g_SoundEffect);
    }

    // Without its module the player stays silent, and the log says why.
    void missingMediaModuleGivesASilentPlayer()
    {
        MessageCapture messages;
        QObject owner;
        // Nothing is put at this path in the new sandbox, so loading fails, yet the caller still
        // gets a usable player owned by the given parent.
        SoundPlayer* player =
            SoundPlayer::createPlayerFromModule(m_sandbox->filePath(QStringLiteral("quorin_media")), &owner);
        QVERIFY(player);
        QCOMPARE(player->parent(), &owner);
        player->setMedia(SoundEffect::DeleteSound);
        player->setVolume(100);
        player->play();
        QVERIFY(messages.contains(QStringLiteral("no sound player")));
    }
};

QUORIN_TEST_MAIN(TestSoundEffect)
#include "tst_soundeffect.moc"
