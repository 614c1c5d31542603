#pragma once

#include "core/LanguageListener.h"

// Rebuilds the argument input limits after every language switch.
class LimiterLangListener : public LanguageListener
{
public:
    void languageChanged(LanguageChanger* changer) override;
};
