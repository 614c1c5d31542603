#include "blocks/Specs.h"

Specs::Specs() = default;

void Specs::languageChanged(LanguageChanger*)
{
}
