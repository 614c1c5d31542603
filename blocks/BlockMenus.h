#pragma once

namespace scratch {

// The drop-down menu tables of block arguments.
class BlockMenus
{
public:
    static void initialize();
};

} // namespace scratch
