/*
 * Returns the forced answer if one is set, otherwise asks the platform anew each time.
 */
#include "widgets/DesktopCompositing.h"

namespace {
DesktopCompositing::Answer s_forced = DesktopCompositing::Detect;
} // namespace

bool DesktopCompositing::active()
{
    if (s_forced != Detect)
        return s_forced == Composited;
    return detect();
}

void DesktopCompositing::force(Answer answer)
{
    s_forced = answer;
}
