#pragma once

#include <QtGlobal>

namespace Motor {

// One motor's settings in a four-motor command, one entry per port in port-menu order. A port
// the block does not name has every field 0.
struct MotorPorperty_t
{
    quint8 enable = 0;
    quint8 flagBit6 = 0;
    quint8 mode = 0;
    quint8 flagBit1 = 0; // 0 or 1
    quint8 isVariable = 0; // 0 or 1: speed holds a program variable's number
    quint16 param = 0;
    qint8 speed = 0;
};

// The packed byte: enable bit 7, flagBit6 bit 6, mode bits 2-3, flagBit1 bit 1, isVariable bit 0.
unsigned char motorPorpertyPack(const MotorPorperty_t& motor);
// The mode bits alone.
unsigned char modeFlag(signed char mode);

} // namespace Motor
