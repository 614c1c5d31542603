#include "widgets/DesktopCompositing.h"

// The macOS window server always composites.
bool DesktopCompositing::detect()
{
    return true;
}
