#include "widgets/SoundPlayer.h"

#include "core/LogCategories.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace {

// Stands in when the media module cannot be loaded: sounds are not heard, as without an audio
// device.
class SilentSoundPlayer : public SoundPlayer
{
public:
    using SoundPlayer::SoundPlayer;

    void setMedia(const QUrl&) override {}
    void setVolume(int) override {}
    void play() override {}
};

// The folder of the library this code is in: the media module is built beside it.
QString libraryFolder()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&SoundPlayer::createMediaPlayer), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

QString SoundPlayer::mediaModulePath()
{
    return QDir(libraryFolder()).absoluteFilePath(QStringLiteral("quorin_media"));
}

SoundPlayer* SoundPlayer::createMediaPlayer(QObject* parent)
{
    return createPlayerFromModule(mediaModulePath(), parent);
}

SoundPlayer* SoundPlayer::createPlayerFromModule(const QString& modulePath, QObject* parent)
{
    using Factory = SoundPlayer* (*)(QObject*);
    QLibrary module(modulePath);
    // The module stays loaded: the players it makes live until the program ends.
    const auto factory = reinterpret_cast<Factory>(module.resolve("createMediaSoundPlayer"));
    if (!factory) {
        qCWarning(lcWidgets) << "SoundEffect: no sound player:" << module.errorString();
        return new SilentSoundPlayer(parent);
    }
    return factory(parent);
}
