#include "blocks/BlockMenus.h"

namespace scratch {

void BlockMenus::initialize()
{
}

} // namespace scratch
