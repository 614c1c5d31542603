#pragma once

#include "app/LanguageListener.h"

// The block specification tables, rebuilt on every language switch.
class Specs : public LanguageListener
{
public:
    Specs();
    void languageChanged(LanguageChanger* changer) override;
};
