#include "core/Config.h"
#include "core/CSS.h"
#include "core/KeychainSecretStore.h"
#include "core/LanguageChanger.h"
#include "blocks/LimiterLangListener.h"
#include "core/Log.h"
#include "app/FontConfigThread.h"
#include "app/MainWindow.h"
#include "core/Resources.h"
#include "app/ScratchApp.h"
#include "app/StartupProbe.h"
#include "widgets/SoundEffect.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/Specs.h"
#include "blocks/BlockIO.h"
#include "ui/RobotTypeSelect.h"

#include <fontconfig/fontconfig.h>

int main(int argc, char** argv)
{
    WRITE_LOG(-1, QStringLiteral(" main begin "));
    // Reading the system's font configuration takes a while and needs nothing of Qt: it runs
    // while the application connects to the display, and is awaited before the first font.
    FontConfigThread fontConfiguration([] { FcInit(); });

    // Nothing here draws with OpenGL: plain raster windows spare loading the GL driver at start.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);

    ScratchApp app(argc, argv);
    if (app.isAnotherInstanceRunning())
        return 0;

    initResources();
    fontConfiguration.wait();
    CSS::initialize();

    Specs specs;
    BlockIO blockIO(nullptr);
    scratch::BlockMenus::initialize();
    RobotTypeSelect::initialize();
    BlockArgLimiter::initialize();
    LimiterLangListener limiterLangListener;
    WRITE_LOG(-1, QStringLiteral(" main RobotTypeSelect::initialize end"));

    // The hotspot password lives in the operating system's credential store; the store outlives
    // every object below that may save the configuration.
    KeychainSecretStore secretStore;
    Config::setSecretStore(&secretStore);
    Config::load();
    WRITE_LOG(-1, QStringLiteral(" main Config::load end"));

    SoundEffect::initialize();

    // The stored language, else the system's (which getDefaultLang() stores).
    LanguageChanger* changer = LanguageChanger::getInstance();
    changer->setLanguage(static_cast<LanguageChanger::eLanguage>(getDefaultLang()));
    WRITE_LOG(-1, QStringLiteral(" main LanguageChanger::setLanguage end"));

    MainWindow window(nullptr);
    StartupProbe::watch(&window);
    window.showMaximized();
    app.deliverPendingFileOpens();

    if (argc >= 2) {
        QStringList files;
        for (int i = 1; i < argc; ++i) {
            const QString argument = QString::fromUtf8(argv[i]);
            WRITE_LOG(0, QStringLiteral("argv = ") + argument + QStringLiteral(" argc = ") + QString::number(argc));
            files.append(argument);
        }
        window.doubleClickOpenFile(files);
    }
    WRITE_LOG(-1, QStringLiteral(" main MainWindow::show end"));

    const int exitCode = app.exec();
    WRITE_LOG(-1, QStringLiteral(" main end"));
    SoundEffect::finalization();
    return exitCode;
}
