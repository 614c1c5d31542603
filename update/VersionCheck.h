#pragma once

#include "core/AppVersion.h"

#include <QString>

// Whether the connected robot's controller runs a version recent enough for this application or
// for a firmware update, and the controller's version in the form shown to the user.
// The application's own version text, g_scratchVersion, stays in core/AppVersion.h, where the
// about box reads it too.

// False when the project type's row asks for a higher controller version; project types that
// the table does not list are always compatible. Versions compare as unsigned 32-bit numbers.
bool checkCoreboxVersionCompatiable(int p_projectType, int p_version);
// The same rule over the table of controllers that can take a firmware update.
bool checkFrimwareUpdateVersionCompatiable(int p_projectType, int p_version);

// For the CoreZ models (project types 8, 73, 75): each dotted part as a two-digit upper-case
// hexadecimal byte ("4.8.1.2" gives "04.08.01.02", "" gives "00.00.00.00"); for every other
// current project type the text unchanged.
QString toCoreboxVersionHex(QString p_version);

// The four bytes of a value, most significant first, as "%02d.%02d.%02d.%02d" and
// "%02X.%02X.%02X.%02X".
QString toDottedDec(int p_value);
QString toDottedHex(int p_value);
