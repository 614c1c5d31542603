#pragma once

#include "runtime/Interpreter.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

class Block;
class Scratch;

// The blocks of the T9 robot model (selectors "t9_…") run online: command blocks send one frame
// per argument group and pause, sensor blocks report the value of the robot's reply. Besides the
// T5 devices the model has a smart motor, a smart light, an electromagnet and magnetic, flame,
// light, temperature and volume sensors.
class T9_Prims : public QObject
{
    Q_OBJECT
public:
    T9_Prims(Scratch* p_pScratch, Interpreter::Interpreter* p_pInterpreter, QObject* p_pParent = nullptr);

    void addPrimsTo(Interpreter::Interpreter::PrimitiveTable& table);

    QVariant primSmartMotor(Block* block);
    QVariant primMotor(Block* block);
    QVariant primSmallMotor(Block* block);
    QVariant primBigMotor(Block* block);
    QVariant primCloseDevice(Block* block);
    QVariant primSpeaker(Block* block);
    QVariant primLed(Block* block);
    QVariant primDisplayString(Block* block);
    QVariant primDisplayPicture(Block* block);
    QVariant primSupersonicObstacle(Block* block);
    QVariant primSupersonicDistance(Block* block);
    QVariant primMicphone(Block* block);
    QVariant primTouch(Block* block);
    QVariant primColor(Block* block);
    QVariant primGrayscale(Block* block);
    QVariant primTakephoto(Block* block);
    QVariant primSmartLight(Block* block);
    QVariant primMagneticPlug(Block* block);
    QVariant primMagneticSensor(Block* block);
    QVariant primFlame(Block* block);
    QVariant primLighteness(Block* block);
    QVariant primTemperature(Block* block);
    QVariant primVolume(Block* block);
    QVariant primCompassValue(Block* block);
    QVariant primAdjectCompass(Block* block);
    QVariant primGyroValue(Block* block);
    QVariant primResetTime(Block* block);
    QVariant primSystemTime(Block* block);

    // The value of a device reply as an int; the reply is emptied. Null when it is empty or too
    // short to hold a value.
    QVariant responseValue(QByteArray& reply);

    Scratch* m_pScratch;
    Interpreter::Interpreter* m_pInterpreter;

private:
    // One motor frame per group: port, direction and speed at these arguments (a direction
    // argument of -1: direction 0).
    void sendMotors(Block* block, int portArg, int directionArg, int speedArg);
    // The reply to the query or command just sent.
    QVariant response();
};
