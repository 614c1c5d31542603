#pragma once

#include "runtime/Interpreter.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

class Block;
class Scratch;

// The blocks of the T5 robot model (selectors "t5_…") run online: command blocks send one frame
// per argument group (the motor blocks one frame for all four ports) and pause; sensor blocks
// send one frame and report the value of the robot's reply, null when none came in time.
class T5_Prims : public QObject
{
    Q_OBJECT
public:
    T5_Prims(Scratch* p_pScratch, Interpreter::Interpreter* p_pInterpreter, QObject* p_pParent = nullptr);

    void addPrimsTo(Interpreter::Interpreter::PrimitiveTable& table);

    QVariant primMotor(Block* block);
    QVariant primSmallMotor(Block* block);
    QVariant primBigMotor(Block* block);
    QVariant primCloseDevice(Block* block);
    QVariant primSpeaker(Block* block);
    QVariant primLed(Block* block);
    QVariant primDisplayString(Block* block);
    QVariant primDisplayPicture(Block* block);
    QVariant primMicphone(Block* block);
    QVariant primTakephoto(Block* block);
    QVariant primSupersonicObstacle(Block* block);
    QVariant primSupersonicDistance(Block* block);
    QVariant primTouch(Block* block);
    QVariant primColor(Block* block);
    QVariant primGrayscale(Block* block);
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
    // The reply to the query just sent.
    QVariant response();
};
