#include "blocks/BlockArgLimiter.h"

void BlockArgLimiter::initialize()
{
}
