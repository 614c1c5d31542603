#include "core/SandBox.h"

QString SandBoxPath;
