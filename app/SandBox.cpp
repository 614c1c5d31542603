/*
 * Defines the shared path string, empty until some code assigns it.
 */
#include "app/SandBox.h"

QString SandBoxPath;
