#pragma once

#include <QObject>
#include <QUrl>

class SoundPlayer;

// The three interface sounds of the script canvas and the user's choice of whether they play,
// stored under "SoundEffect.Enable". One instance lives between initialize() and finalization();
// every static operation works on it.
class SoundEffect : public QObject
{
    Q_OBJECT
public:
    // Takes the player (tests pass a recording one); by default plays through Qt Multimedia,
    // with a player made when the first sound plays.
    static void initialize(SoundPlayer* player = nullptr);
    static void finalization();

    static void setEnable(bool enable);
    static bool isEnable();

    static void playConnectEffect();
    static void playDisconnectEffect();
    static void playDeleteEffect();

    void play(QUrl url);

    // The stored value's meaning: absent or empty is on, else on when it is a non-zero integer.
    static bool enabledFromStoredValue(const QString& value);

    static const QString ConfigKey;
    static const QUrl ConnectSound;
    static const QUrl DisconnectSound;
    static const QUrl DeleteSound;

private:
    explicit SoundEffect(SoundPlayer* player);

    SoundPlayer* m_pPlayer = nullptr;
    bool m_bEnable = true;
};

extern SoundEffect* g_SoundEffect;
