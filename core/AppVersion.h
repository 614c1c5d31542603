#pragma once

#include <QString>

// The application's own version text, as shown to the user and sent to the robot.
extern const QString g_scratchVersion;
