#pragma once

#include "runtime/Interpreter.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

class Block;
class Scratch;

// The blocks of the T0 robot model (selectors "t0_…") run online, with the frames of the T5
// model: motor and speaker blocks send one frame per argument group and pause, the close-motor
// block waits for its reply at most 50 ms, sensor blocks report the value of the robot's reply.
class T0_Prims : public QObject
{
    Q_OBJECT
public:
    T0_Prims(Scratch* p_pScratch, Interpreter::Interpreter* p_pInterpreter, QObject* p_pParent = nullptr);

    void addPrimsTo(Interpreter::Interpreter::PrimitiveTable& table);

    QVariant primt0SmallMotor(Block* block);
    // Sends nothing: no block of the palette has this selector.
    QVariant primt0TwoSmallMotor(Block* block);
    QVariant primt0CloseMotor(Block* block);
    QVariant primt0Speaker(Block* block);
    QVariant primt0SupersonicObstacle(Block* block);
    QVariant primt0SupersonicDistance(Block* block);
    QVariant primt0Touch(Block* block);
    QVariant primt0Color(Block* block);
    QVariant primt0Grayscale(Block* block);

    // The value of a device reply as an int; the reply is emptied. Null when it is empty or too
    // short to hold a value.
    QVariant responseValue(QByteArray& reply);

    Scratch* m_pScratch;
    Interpreter::Interpreter* m_pInterpreter;

private:
    // The reply to the query just sent.
    QVariant response();
};
