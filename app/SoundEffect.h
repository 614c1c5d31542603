#pragma once

// The interface sounds; switched on or off by the user.
class SoundEffect
{
public:
    static void initialize();
    static void finalization();
    static bool isEnable();
};
