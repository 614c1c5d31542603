/*
 * Turns calls into P5 command frames. Each builder lists its fields with the session id first and
 * passes them to p5, which adds the type and command bytes shared by the whole set. No state is
 * kept between calls. Parameter width varies from command to command, so a new builder can't
 * simply copy its neighbour's fields.
 */
#include "net/Protocol.h"

#include "net/FrameField.h"

namespace Net::Protocol {

namespace {
// The one place that fixes type byte 16 and command byte 0x05; a change here reaches every P5
// builder.
CByteBuffer* p5(unsigned char subCommand, std::initializer_list<FrameField> fields)
{
    return buildFrame(16, 0x05, subCommand, fields);
}
} // namespace

// Sub-command, then the fields in frame order.
CByteBuffer* P5_Move(int s, int a, int b) { return p5(0x01, {i32(s), i8(a), i32(b)}); }
CByteBuffer* P5_Rotate(int s, int a, int b) { return p5(0x02, {i32(s), i8(a), i32(b)}); }
// Mixed widths: a is one byte, b and c are 32-bit.
CByteBuffer* P5_Wise(int s, int a, int b, int c) { return p5(0x03, {i32(s), i8(a), i32(b), i32(c)}); }
CByteBuffer* P5_Stop(int s) { return p5(0x04, {i32(s)}); }
CByteBuffer* P5_Motor(int s, int a) { return p5(0x05, {i32(s), i32(a)}); }
CByteBuffer* P5_StopMotor(int s) { return p5(0x06, {i32(s)}); }
CByteBuffer* P5_Neck1(int s, int a) { return p5(0x07, {i32(s), i32(a)}); }
CByteBuffer* P5_Neck2(int s, int a) { return p5(0x08, {i32(s), i32(a)}); }
// Sub-command 0x09 has no builder here, so the numbering jumps from 0x08 to 0x0A.
CByteBuffer* P5_StopVoice(int s) { return p5(0x0A, {i32(s)}); }
// Here a is one byte, whereas the motor and neck commands above send it as 32-bit.
CByteBuffer* P5_Led1(int s, int a) { return p5(0x0B, {i32(s), i8(a)}); }
CByteBuffer* P5_Led2(int s, int a, int b) { return p5(0x0C, {i32(s), i8(a), i8(b)}); }
CByteBuffer* P5_Led3(int s, int a, int b) { return p5(0x0D, {i32(s), i8(a), i8(b)}); }
CByteBuffer* P5_Led4(int s, int a, int b) { return p5(0x0E, {i32(s), i8(a), i8(b)}); }
CByteBuffer* P5_FindBar(int s, int a) { return p5(0x0F, {i32(s), i8(a)}); }
CByteBuffer* P5_FindDistance(int s, int a) { return p5(0x10, {i32(s), i8(a)}); }
CByteBuffer* P5_FindObject(int s, int a) { return p5(0x11, {i32(s), i8(a)}); }
// 0x12 is left out of the numbering as well.
CByteBuffer* P5_GetGray(int s, int a) { return p5(0x13, {i32(s), i8(a)}); }
CByteBuffer* P5_GetCompassAngle(int s) { return p5(0x14, {i32(s)}); }
CByteBuffer* P5_GetGyro(int s, int a) { return p5(0x15, {i32(s), i8(a)}); }
CByteBuffer* P5_GetHang(int s, int a) { return p5(0x16, {i32(s), i8(a)}); }
// Four zero bytes follow the parameter as a fixed part of the frame.
CByteBuffer* P5_Microphone(int s, int a) { return p5(0x17, {i32(s), i8(a), zeros(4)}); }
CByteBuffer* P5_ResetTime(int s) { return p5(0x18, {i32(s)}); }
CByteBuffer* P5_GetSystemTime(int s) { return p5(0x19, {i32(s)}); }
// A fixed 32-bit 0 stands between session id and text, as in the T5 DisplayString.
CByteBuffer* P5_Display(int s, const std::string& text) { return p5(0x1A, {i32(s), i32(0), bytesOf(text)}); }
CByteBuffer* P5_GetTouch(int s) { return p5(0x1B, {i32(s)}); }
CByteBuffer* P5_Camera(int s) { return p5(0x1C, {i32(s)}); }
CByteBuffer* P5_CompassZero(int s) { return p5(0x1D, {i32(s)}); }
CByteBuffer* P5_Voice1(int s, int a) { return p5(0x1E, {i32(s), i8(a)}); }
CByteBuffer* P5_Voice2(int s, int a) { return p5(0x1F, {i32(s), i8(a)}); }
CByteBuffer* P5_Voice3(int s, int a) { return p5(0x20, {i32(s), i8(a)}); }

} // namespace Net::Protocol
