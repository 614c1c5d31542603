#pragma once

#include "net/CByteBuffer.h"
#include "net/Motor.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>
#include <vector>

// Builders of every frame the editor sends to a robot. Each returns a new frame that the caller
// owns and deletes once its bytes are sent or taken. Texts travel as their bytes, with no length
// and no terminator; a text too long for the frame's 16-bit length field is cut to fit.
namespace Net::Protocol {

// Device commands of the T5 and T0 models: type byte 1, command byte 0x0A; the session id first.
CByteBuffer* OpenMotor(int session, int port, int direction, int speed);
CByteBuffer* OpenSpeaker(int session, int first, int second);
// The sound name cut or zero-padded to 19 bytes, then the flag.
CByteBuffer* OpenSpeaker(int session, const std::string& name, bool flag);
CByteBuffer* OpenLed(int session, int colour);
CByteBuffer* DisplayString(int session, const std::string& text);
CByteBuffer* DisplayPicture(int session, int picture);
CByteBuffer* CloseDevice(int session, int kind);
CByteBuffer* CloseMotor(int session);
CByteBuffer* CloseSpeaker(int session);
CByteBuffer* CloseLed(int session);
CByteBuffer* CloseDisplay(int session);
CByteBuffer* UltrasoundForObstacle(int session, int port);
CByteBuffer* UltrasoundForLen(int session, int port);
CByteBuffer* TouchSomething(int session, int port);
// The third parameter goes first.
CByteBuffer* RecognitionColor(int session, int second, int third);
CByteBuffer* DetectGray(int session, int port);
CByteBuffer* TakePhoto(int session, int index);
CByteBuffer* ResetClock(int session);
CByteBuffer* SysTime(int session);
CByteBuffer* CompassAdjust(int session);
CByteBuffer* CompassValue(int session);
CByteBuffer* GyroValue(int session, int axis);
CByteBuffer* MicrophoneRecode(int session, int index, int seconds);
CByteBuffer* ClosedLoopMotor(int session, int a, int b, int c);
CByteBuffer* ClosedLoopMotorMode(int session, int a, int b, int c, int d, int e);
CByteBuffer* BalanceCar(int session, int a, int b, int c, int d);
// Four motors in port order: packed bytes, then params, then speeds. Missing entries count as
// unnamed ports; entries past the fourth are ignored.
CByteBuffer* OpenAllSmallMotor(int session, const std::vector<Motor::MotorPorperty_t>& motors);
CByteBuffer* OpenAllBigMotor(int session, const std::vector<Motor::MotorPorperty_t>& motors);
// Type byte 1, command 0xA3 / 0x32, no session id.
CByteBuffer* NeckLight(unsigned char a, unsigned char b, unsigned char c);

// Device commands of the P5 model: type byte 16, command byte 0x05.
CByteBuffer* P5_Move(int session, int a, int b);
CByteBuffer* P5_Rotate(int session, int a, int b);
CByteBuffer* P5_Wise(int session, int a, int b, int c);
CByteBuffer* P5_Stop(int session);
CByteBuffer* P5_Motor(int session, int a);
CByteBuffer* P5_StopMotor(int session);
CByteBuffer* P5_Neck1(int session, int a);
CByteBuffer* P5_Neck2(int session, int a);
CByteBuffer* P5_StopVoice(int session);
CByteBuffer* P5_Led1(int session, int a);
CByteBuffer* P5_Led2(int session, int a, int b);
CByteBuffer* P5_Led3(int session, int a, int b);
CByteBuffer* P5_Led4(int session, int a, int b);
CByteBuffer* P5_FindBar(int session, int a);
CByteBuffer* P5_FindDistance(int session, int a);
CByteBuffer* P5_FindObject(int session, int a);
CByteBuffer* P5_GetGray(int session, int a);
CByteBuffer* P5_GetCompassAngle(int session);
CByteBuffer* P5_GetGyro(int session, int a);
CByteBuffer* P5_GetHang(int session, int a);
CByteBuffer* P5_Microphone(int session, int a);
CByteBuffer* P5_ResetTime(int session);
CByteBuffer* P5_GetSystemTime(int session);
CByteBuffer* P5_Display(int session, const std::string& text);
CByteBuffer* P5_GetTouch(int session);
CByteBuffer* P5_Camera(int session);
CByteBuffer* P5_CompassZero(int session);
CByteBuffer* P5_Voice1(int session, int a);
CByteBuffer* P5_Voice2(int session, int a);
CByteBuffer* P5_Voice3(int session, int a);

// Device commands of the T9 model: type byte 10, command byte 0x0D.
namespace t9 {
CByteBuffer* OpenMotor(int session, int port, int direction, int speed);
CByteBuffer* OpenSpeaker(int session, int category, int item);
// The name's bytes at their own length.
CByteBuffer* OpenSpeaker(int session, const std::string& name);
CByteBuffer* OpenLed(int session, int colour);
CByteBuffer* DisplayString(int session, const std::string& text);
CByteBuffer* DisplayPicture(int session, int picture);
CByteBuffer* CloseDevice(int session, int kind);
CByteBuffer* CloseMotor(int session);
CByteBuffer* CloseSpeaker(int session);
CByteBuffer* CloseLed(int session);
CByteBuffer* CloseDisplay(int session);
CByteBuffer* UltrasoundForObstacle(int session, int port);
CByteBuffer* UltrasoundForLen(int session, int port);
CByteBuffer* TouchSomething(int session, int port);
// Parameters in their own order.
CByteBuffer* RecognitionColor(int session, int second, int third);
CByteBuffer* DetectGray(int session, int port);
CByteBuffer* TakePhoto(int session, int index);
CByteBuffer* ResetClock(int session);
CByteBuffer* SysTime(int session);
CByteBuffer* CompassAdjust(int session);
CByteBuffer* CompassValue(int session);
CByteBuffer* GyroValue(int session, int axis);
CByteBuffer* MicrophoneRecode(int session, int index, int seconds);
CByteBuffer* MagneticSensor(int session, int port);
// The frequency as its float bytes, least significant first.
CByteBuffer* SmartLight(int session, int light, int mode, float frequency, int red, int green, int blue);
CByteBuffer* Flame(int session, int port);
CByteBuffer* Temperature(int session, int port);
CByteBuffer* SmartMotor(int session, int motor, int direction, int angle);
CByteBuffer* MagneticPlug(int session, int port, bool on);
CByteBuffer* Infrared(int session);
CByteBuffer* Volume(int session);
CByteBuffer* Lighteness(int session);
} // namespace t9

// Link messages. The type byte is getGoConnectType of the current project type.
unsigned char checkSum(const QByteArray& data, int from, int to);
int getGoConnectType(int projectType);
QByteArray* appInfo(QString, QString);
QByteArray* keeplivefeedback(QString, QString);
QByteArray* getApkVerCode();
QByteArray* startInstallApk();
QByteArray* sendApkVerCode(const QByteArray& text);
// Hotspot name + "," + password in Latin-1; the password is never logged.
QByteArray* boardcast(const QString& ssid, const QString& password);
// Reads the file at path, by a way no other user can change (a file that cannot be read is
// described as empty); size and CRC-32 travel least significant byte first.
QByteArray* fileRequestPacket(unsigned char command, unsigned char subCommand, int requestKind, int fileType,
                              const QString& path, const QString& name);
// The same request describing these bytes.
QByteArray* fileRequestPacketFor(unsigned char command, unsigned char subCommand, int requestKind, int fileType,
                                 const QByteArray& contents, const QString& name);
QByteArray* startSendFileRequest(int requestKind, int fileType, const QString& path, const QString& name);
QByteArray* startSendFileRequestFor(int requestKind, int fileType, const QByteArray& contents, const QString& name);
QByteArray* fileExists(int, const QString& path, const QString& name);
QByteArray* sendFileData(const QByteArray* package);
QByteArray* sendFileFinished();
QByteArray* sendFaceTrackRequest(unsigned char value);
// Packages of packageSize - 12 bytes, so that each data frame is packageSize bytes long.
QList<QByteArray> splitData(int packageSize, const QByteArray& data);
QByteArray* steeringControl(bool on);
QByteArray* getAllSteeringValue();

} // namespace Net::Protocol
