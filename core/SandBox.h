#pragma once

#include <QString>

// The application's folder: root of config/, log/, temp/, firmware/, version/ and the adb tool.
// Empty until start-up sets it; tests point it at a temporary folder.
extern QString SandBoxPath;
