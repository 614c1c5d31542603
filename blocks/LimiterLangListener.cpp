/*
 * Runs the argument limits' initialization again when a language change is reported.
 */
#include "blocks/LimiterLangListener.h"

#include "blocks/BlockArgLimiter.h"

void LimiterLangListener::languageChanged(LanguageChanger*)
{
    BlockArgLimiter::initialize();
}
