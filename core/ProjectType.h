#pragma once

#include <QString>

// Fixed mappings from a project type (robot model code) to its robot family, display name,
// application-information sub-command byte and controller version text.

int getRobotFamily(int type);
// The models with the CoreZ controller (types 8, 73 and 75): their controller firmware is updated
// as one file, where the other models update their robot applications.
bool isCoreZModel(int type);
int getSubCommandBit(int type);
QString mapProjectTypeName(int type);
// Version text of a controller version code, by the family of the *current* project type.
QString getStringofVersion(int code);

// Untranslated series name of a family (1..5), for translation in the context "CommonHelper".
const char* seriesName(int family);
// Model number shown after the series name ("5", "3S"); empty when the type has none.
QString modelNumber(int type);
