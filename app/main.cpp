#include "app/Config.h"
#include "app/CSS.h"
#include "app/LanguageChanger.h"
#include "app/LimiterLangListener.h"
#include "app/Log.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/SandBox.h"
#include "app/ScratchApp.h"
#include "app/SoundEffect.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/Specs.h"
#include "project/BlockIO.h"
#include "ui/RobotTypeSelect.h"

int main(int argc, char** argv)
{
    WRITE_LOG(-1, QStringLiteral(" main begin "));

    ScratchApp app(argc, argv);
    if (app.isAnotherInstanceRunning())
        return 0;

    initResources();
    SandBoxPath = QCoreApplication::applicationDirPath();
    CSS::initialize();

    Specs specs;
    BlockIO blockIO(nullptr);
    scratch::BlockMenus::initialize();
    RobotTypeSelect::initialize();
    BlockArgLimiter::initialize();
    LimiterLangListener limiterLangListener;
    WRITE_LOG(-1, QStringLiteral(" main RobotTypeSelect::initialize end"));

    Config::load();
    WRITE_LOG(-1, QStringLiteral(" main Config::load end"));

    SoundEffect::initialize();

    LanguageChanger* changer = LanguageChanger::getInstance();
    int language = LanguageChanger::defaultLang();
    if (language < 1) {
        language = getSystemLang();
        LanguageChanger::setDefaultLang(static_cast<LanguageChanger::eLanguage>(language));
    }
    changer->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
    WRITE_LOG(-1, QStringLiteral(" main LanguageChanger::setLanguage end"));

    MainWindow window(nullptr);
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
