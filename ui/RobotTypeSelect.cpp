#include "ui/RobotTypeSelect.h"

void RobotTypeSelect::initialize()
{
}
