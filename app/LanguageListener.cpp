/*
 * Registers a listener with the shared LanguageChanger for its lifetime; the base languageChanged
 * does nothing.
 */
#include "app/LanguageListener.h"

#include "app/LanguageChanger.h"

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
