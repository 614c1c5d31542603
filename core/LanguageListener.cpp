/*
 * Ties an object's registration with the LanguageChanger to its lifetime; the default reaction to
 * a switch is to do nothing.
 */
#include "core/LanguageListener.h"

#include "core/LanguageChanger.h"

LanguageListener::LanguageListener()
{
    LanguageChanger::getInstance()->addListener(this);
}

LanguageListener::~LanguageListener()
{
    LanguageChanger::getInstance()->removeListener(this);
}

void LanguageListener::languageChanged(LanguageChanger*)
{
}
