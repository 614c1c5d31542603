#pragma once

// The factors by which dialog layouts given in design units become pixels; never changed.
inline constexpr double g_fScaleX = 0.4;
inline constexpr double g_fScaleY = 0.4;
