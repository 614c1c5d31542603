#pragma once

// Input limits for typed-in argument values, per selector and argument index.
class BlockArgLimiter
{
public:
    static void initialize();
};
