/*
 * Plays short interface sounds through one global instance, which also holds the on/off setting in
 * memory. initialize reads the setting from Config, and setEnable updates both copies. Without an
 * instance the play functions do nothing, while the setting can still be read and changed in
 * Config.
 */
#include "widgets/SoundEffect.h"

#include "core/Config.h"
#include "core/LogCategories.h"
#include "widgets/SoundPlayer.h"


SoundEffect* g_SoundEffect = nullptr;

const QString SoundEffect::ConfigKey = QStringLiteral("SoundEffect.Enable");
const QUrl SoundEffect::ConnectSound(QStringLiteral("qrc:/sounds/res/sounds/connectionMusic.mp3"));
const QUrl SoundEffect::DisconnectSound(QStringLiteral("qrc:/sounds/res/sounds/disconnectMusic.mp3"));
const QUrl SoundEffect::DeleteSound(QStringLiteral("qrc:/sounds/res/sounds/deleteMusic.mp3"));

SoundEffect::SoundEffect(SoundPlayer* player)
    : QObject(nullptr)
    , m_pPlayer(player)
{
    // The player is then deleted with this object. A null player is allowed; play creates one when
    // needed.
    if (m_pPlayer)
        m_pPlayer->setParent(this);
}

void SoundEffect::initialize(SoundPlayer* player)
{
    // A repeated call replaces the instance, and the old one takes its player with it.
    delete g_SoundEffect;
    g_SoundEffect = new SoundEffect(player);
    g_SoundEffect->m_bEnable = enabledFromStoredValue(Config::getValue(ConfigKey));
}

void SoundEffect::finalization()
{
    delete g_SoundEffect;
    g_SoundEffect = nullptr;
}

bool SoundEffect::enabledFromStoredValue(const QString& value)
{
    // A setting with no stored value counts as on.
    if (value.isEmpty())
        return true;
    bool isNumber = false;
    const qlonglong number = value.toLongLong(&isNumber, 10);
    // "0" gives off, "1" or "-1" on; text that is not a whole number, such as "true", gives off.
    return isNumber && number != 0;
}

void SoundEffect::setEnable(bool enable)
{
    if (g_SoundEffect)
        g_SoundEffect->m_bEnable = enable;
    Config::setValue(ConfigKey, enable ? QStringLiteral("1") : QStringLiteral("0"));
    Config::save();
}

bool SoundEffect::isEnable()
{
    if (g_SoundEffect)
        return g_SoundEffect->m_bEnable;
    return enabledFromStoredValue(Config::getValue(ConfigKey));
}

void SoundEffect::playConnectEffect()
{
    if (g_SoundEffect)
        g_SoundEffect->play(ConnectSound);
}

void SoundEffect::playDisconnectEffect()
{
    if (g_SoundEffect)
        g_SoundEffect->play(DisconnectSound);
}

void SoundEffect::playDeleteEffect()
{
    if (g_SoundEffect)
        g_SoundEffect->play(DeleteSound);
}

void SoundEffect::play(QUrl url)
{
    // Checked before the player is made, so switched-off sound does not load the media framework.
    if (!m_bEnable)
        return;
    // Made for the first sound: a media player loads the media framework, which start-up does
    // not need.
    if (!m_pPlayer)
        m_pPlayer = SoundPlayer::createMediaPlayer(this);
    m_pPlayer->setMedia(url);
    m_pPlayer->setVolume(100);
    m_pPlayer->play();
    qCDebug(lcWidgets).noquote() << QStringLiteral("SoundEffect::play ") + url.toString();
}
