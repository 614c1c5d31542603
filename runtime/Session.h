#pragma once

#include <QObject>

// Hands out the session ids of robot command frames: each frame gets the next value, whose low
// 32 bits travel in the frame and come back in the robot's reply.
class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);

    // Increments the counter and gives the new value; the first call gives 1.
    qint64 next();
    // Sets the counter back to 0. Nothing calls it.
    void clear();

private:
    qint64 m_counter = 0;
};

// The counter of every robot command frame built online; lives as long as the process.
extern Session g_session;
