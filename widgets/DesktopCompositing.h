#pragma once

// Whether the desktop blends translucent windows with what lies below them. Without that (light
// Linux desktops, remote sessions) the transparent parts of a window show black.
class DesktopCompositing
{
public:
    static bool active();
};
