/*
 * Provides empty start and end hooks; isEnable() answers true.
 */
#include "app/SoundEffect.h"

void SoundEffect::initialize()
{
}

void SoundEffect::finalization()
{
}

bool SoundEffect::isEnable()
{
    return true;
}
