/*
 * Squeezes a motor's switches and mode into one byte; param and speed travel outside it.
 */
#include "net/Motor.h"

namespace Motor {

unsigned char motorPorpertyPack(const MotorPorperty_t& motor)
{
    // enable 1, flagBit6 1, mode 2, flagBit1 1 and isVariable 0 give 0x80 + 0x40 + 0x08 + 0x02 =
    // 0xCA.
    return static_cast<unsigned char>((motor.enable != 0 ? 0x80 : 0) | (motor.flagBit6 == 1 ? 0x40 : 0)
                                      | modeFlag(static_cast<signed char>(motor.mode)) | (motor.flagBit1 << 1)
                                      | motor.isVariable);
}

unsigned char modeFlag(signed char mode)
{
    return static_cast<unsigned char>((mode << 2) & 0x0C);
}

} // namespace Motor
