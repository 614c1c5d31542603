/*
 * Turns calls into T9 command frames. Each builder passes its fields, session id first, to the
 * helper t9, which adds the type and command bytes. Sub-commands 0x01 to 0x11 have the same
 * numbers as in the T5 set, but from 0x12 on the numbers mean other things: 0x17 is SmartMotor
 * here and ClosedLoopMotor there. A frame built for the wrong model may thus ask for a different
 * action.
 */
#include "net/Protocol.h"

#include "net/FrameField.h"

namespace Net::Protocol::t9 {

namespace {
// Shares its name with the enclosing namespace. Inside that namespace a plain t9 finds this
// function first, so the calls below work as long as they stay in it.
CByteBuffer* t9(unsigned char subCommand, std::initializer_list<FrameField> fields)
{
    return buildFrame(10, 0x0D, subCommand, fields);
}
} // namespace

// Sub-command, then the fields in frame order.
CByteBuffer* OpenMotor(int s, int port, int direction, int speed) { return t9(0x01, {i32(s), i32(port), i32(direction), i32(speed)}); }
CByteBuffer* OpenSpeaker(int s, int category, int item) { return t9(0x02, {i32(s), i32(category), i32(item)}); }
CByteBuffer* OpenLed(int s, int colour) { return t9(0x03, {i32(s), i32(colour)}); }
// As in the T5 set, the number after the session id separates text (0) from a picture (1) under
// one sub-command.
CByteBuffer* DisplayString(int s, const std::string& text) { return t9(0x04, {i32(s), i32(0), bytesOf(text)}); }
CByteBuffer* DisplayPicture(int s, int picture) { return t9(0x04, {i32(s), i32(1), i32(picture)}); }
CByteBuffer* CloseDevice(int s, int kind) { return t9(0x05, {i32(s), i32(kind)}); }
// This and the next three are CloseDevice with the kind fixed at 0 to 3.
CByteBuffer* CloseMotor(int s) { return t9(0x05, {i32(s), i32(0)}); }
CByteBuffer* CloseSpeaker(int s) { return t9(0x05, {i32(s), i32(1)}); }
CByteBuffer* CloseLed(int s) { return t9(0x05, {i32(s), i32(2)}); }
CByteBuffer* CloseDisplay(int s) { return t9(0x05, {i32(s), i32(3)}); }
CByteBuffer* UltrasoundForObstacle(int s, int port) { return t9(0x06, {i32(s), i32(port)}); }
CByteBuffer* UltrasoundForLen(int s, int port) { return t9(0x07, {i32(s), i32(port)}); }
CByteBuffer* TouchSomething(int s, int port) { return t9(0x08, {i32(s), i32(port)}); }
// Second goes before third, the reverse of the T5 builder.
CByteBuffer* RecognitionColor(int s, int second, int third) { return t9(0x09, {i32(s), i32(second), i32(third)}); }
CByteBuffer* DetectGray(int s, int port) { return t9(0x0A, {i32(s), i32(port)}); }
CByteBuffer* TakePhoto(int s, int index) { return t9(0x0B, {i32(s), i32(index)}); }
CByteBuffer* ResetClock(int s) { return t9(0x0C, {i32(s)}); }
CByteBuffer* SysTime(int s) { return t9(0x0D, {i32(s)}); }
CByteBuffer* CompassAdjust(int s) { return t9(0x0E, {i32(s)}); }
CByteBuffer* CompassValue(int s) { return t9(0x0F, {i32(s)}); }
CByteBuffer* GyroValue(int s, int axis) { return t9(0x10, {i32(s), i32(axis)}); }
CByteBuffer* MicrophoneRecode(int s, int index, int seconds) { return t9(0x11, {i32(s), i32(index), i32(seconds)}); }
// Four zero bytes follow the port.
CByteBuffer* MagneticSensor(int s, int port) { return t9(0x12, {i32(s), i32(port), zeros(4)}); }
// The frequency is sent as raw float bytes amid integers: 1.0 is 0x3F800000 and goes out as 00 00
// 80 3F.
CByteBuffer* SmartLight(int s, int light, int mode, float frequency, int red, int green, int blue) { return t9(0x13, {i32(s), i32(light), i32(mode), floatLittleEndian(frequency), i32(red), i32(green), i32(blue)}); }
// Unlike the T5 overload, it neither pads the name nor adds a flag.
CByteBuffer* OpenSpeaker(int s, const std::string& name) { return t9(0x14, {i32(s), bytesOf(name)}); }
CByteBuffer* Flame(int s, int port) { return t9(0x15, {i32(s), i32(port)}); }
CByteBuffer* Temperature(int s, int port) { return t9(0x16, {i32(s), i32(port)}); }
CByteBuffer* SmartMotor(int s, int motor, int direction, int angle) { return t9(0x17, {i32(s), i32(motor), i32(direction), i32(angle)}); }
// The switch is widened to a 32-bit 1 or 0.
CByteBuffer* MagneticPlug(int s, int port, bool on) { return t9(0x18, {i32(s), i32(port), i32(on ? 1 : 0)}); }
CByteBuffer* Infrared(int s) { return t9(0x19, {i32(s)}); }
CByteBuffer* Volume(int s) { return t9(0x1A, {i32(s)}); }
CByteBuffer* Lighteness(int s) { return t9(0x1B, {i32(s)}); }

} // namespace Net::Protocol::t9
