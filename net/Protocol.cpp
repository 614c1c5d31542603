/*
 * Turns calls into T5 and T0 command frames. Each builder but NeckLight lists its fields, session
 * id first, and passes them with a sub-command to t5, which adds the fixed type and command bytes
 * and has buildFrame make the frame. The four-motor commands take a detour through allMotors,
 * which lays out the ports. No state is kept between calls. The order and width of the fields are
 * the wire format, so a reordered list or an i8 turned into i32 changes what the robot reads.
 */
#include "net/Protocol.h"

#include "net/FrameField.h"

namespace Net::Protocol {

namespace {

constexpr int SpeakerNameSize = 19;
constexpr int MotorCount = 4;

CByteBuffer* t5(unsigned char subCommand, std::initializer_list<FrameField> fields)
{
    return buildFrame(1, 0x0A, subCommand, fields);
}

// Takes its own copy, so resize can cut or pad it without touching the caller's text. "abc"
// becomes its 3 bytes and 16 zeros; a 19-byte name fills the field with no zero after it.
std::string speakerName(std::string name)
{
    name.resize(SpeakerNameSize, '\0');
    return name;
}

CByteBuffer* allMotors(unsigned char subCommand, int session, const std::vector<Motor::MotorPorperty_t>& motors)
{
    // The zero defaults of the struct make a port without an entry pack to 0, with param and speed
    // 0 as well.
    Motor::MotorPorperty_t ports[MotorCount];
    for (size_t i = 0; i < motors.size() && i < MotorCount; ++i)
        ports[i] = motors[i];
    // The values go out grouped by kind, not motor by motor: four packed bytes, four 16-bit
    // params, four speeds.
    return t5(subCommand, {i32(session),
                           i8(Motor::motorPorpertyPack(ports[0])), i8(Motor::motorPorpertyPack(ports[1])),
                           i8(Motor::motorPorpertyPack(ports[2])), i8(Motor::motorPorpertyPack(ports[3])),
                           i16(ports[0].param), i16(ports[1].param), i16(ports[2].param), i16(ports[3].param),
                           i8(ports[0].speed), i8(ports[1].speed), i8(ports[2].speed), i8(ports[3].speed)});
}

} // namespace

// Sub-command, then the fields in frame order.
CByteBuffer* OpenMotor(int s, int port, int direction, int speed) { return t5(0x01, {i32(s), i32(port), i32(direction), i32(speed)}); }
CByteBuffer* OpenSpeaker(int s, int first, int second) { return t5(0x02, {i32(s), i32(first), i32(second)}); }
// The flag sits behind the fixed-width name, so its position doesn't depend on the name's length.
CByteBuffer* OpenSpeaker(int s, const std::string& name, bool flag) { return t5(0x12, {i32(s), bytesOf(speakerName(name)), i8(flag ? 1 : 0)}); }
CByteBuffer* OpenLed(int s, int colour) { return t5(0x03, {i32(s), i32(colour)}); }
// Text and picture share sub-command 0x04; the number after the session id tells them apart, 0 for
// text and 1 for a picture.
CByteBuffer* DisplayString(int s, const std::string& text) { return t5(0x04, {i32(s), i32(0), bytesOf(text)}); }
CByteBuffer* DisplayPicture(int s, int picture) { return t5(0x04, {i32(s), i32(1), i32(picture)}); }
CByteBuffer* CloseDevice(int s, int kind) { return t5(0x05, {i32(s), i32(kind)}); }
// This and the next three equal CloseDevice with kind 0, 1, 2 or 3.
CByteBuffer* CloseMotor(int s) { return t5(0x05, {i32(s), i32(0)}); }
CByteBuffer* CloseSpeaker(int s) { return t5(0x05, {i32(s), i32(1)}); }
CByteBuffer* CloseLed(int s) { return t5(0x05, {i32(s), i32(2)}); }
CByteBuffer* CloseDisplay(int s) { return t5(0x05, {i32(s), i32(3)}); }
CByteBuffer* UltrasoundForObstacle(int s, int port) { return t5(0x06, {i32(s), i32(port)}); }
CByteBuffer* UltrasoundForLen(int s, int port) { return t5(0x07, {i32(s), i32(port)}); }
CByteBuffer* TouchSomething(int s, int port) { return t5(0x08, {i32(s), i32(port)}); }
CByteBuffer* RecognitionColor(int s, int second, int third) { return t5(0x09, {i32(s), i32(third), i32(second)}); }
CByteBuffer* DetectGray(int s, int port) { return t5(0x0A, {i32(s), i32(port)}); }
CByteBuffer* TakePhoto(int s, int index) { return t5(0x0B, {i32(s), i32(index)}); }
CByteBuffer* ResetClock(int s) { return t5(0x0C, {i32(s)}); }
CByteBuffer* SysTime(int s) { return t5(0x0D, {i32(s)}); }
CByteBuffer* CompassAdjust(int s) { return t5(0x0E, {i32(s)}); }
CByteBuffer* CompassValue(int s) { return t5(0x0F, {i32(s)}); }
CByteBuffer* GyroValue(int s, int axis) { return t5(0x10, {i32(s), i32(axis)}); }
CByteBuffer* MicrophoneRecode(int s, int index, int seconds) { return t5(0x11, {i32(s), i32(index), i32(seconds)}); }
CByteBuffer* ClosedLoopMotor(int s, int a, int b, int c) { return t5(0x17, {i32(s), i32(a), i32(b), i32(c)}); }
CByteBuffer* ClosedLoopMotorMode(int s, int a, int b, int c, int d, int e) { return t5(0x18, {i32(s), i32(a), i32(b), i32(c), i32(d), i32(e)}); }
// The four values take one byte each here, not four, and four zero bytes follow them.
CByteBuffer* BalanceCar(int s, int a, int b, int c, int d) { return t5(0x19, {i32(s), i8(a), i8(b), i8(c), i8(d), zeros(4)}); }
CByteBuffer* OpenAllSmallMotor(int s, const std::vector<Motor::MotorPorperty_t>& motors) { return allMotors(0x21, s, motors); }
CByteBuffer* OpenAllBigMotor(int s, const std::vector<Motor::MotorPorperty_t>& motors) { return allMotors(0x23, s, motors); }

// Calls buildFrame directly, because t5 would put in command byte 0x0A.
CByteBuffer* NeckLight(unsigned char a, unsigned char b, unsigned char c) { return buildFrame(1, 0xA3, 0x32, {i8(a), i8(b), i8(c)}); }

} // namespace Net::Protocol
