#pragma once

// The robot selection dialog; its static model list is filled once at start-up.
class RobotTypeSelect
{
public:
    static void initialize();
};
