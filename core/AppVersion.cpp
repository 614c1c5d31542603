/*
 * Defines the version text that the header declares.
 */
#include "core/AppVersion.h"

// Without the header's extern, const would make this local to the file.
const QString g_scratchVersion = QStringLiteral("1.0.1.3");
