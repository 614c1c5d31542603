#pragma once

// Whether the desktop blends translucent windows with what lies below them. Without that (light
// Linux desktops, remote sessions) the transparent parts of a window show black.
class DesktopCompositing
{
public:
    static bool active();

    // Tests force an answer; Detect asks the desktop again.
    enum Answer { Detect, Composited, NotComposited };
    static void force(Answer answer);

private:
    // The platform's own answer (widgets/platform/).
    static bool detect();
};
