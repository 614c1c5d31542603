#pragma once

#include <QObject>

class Block;
class Scratch;

// Runs one script online at a time; a singleton made by createInstance().
class Executor : public QObject
{
    Q_OBJECT
public:
    enum Status { Running = 1, Idle = 2 };

    static void createInstance(Scratch* scratch);
    static Executor* getInstance();
    static void destroyInstance();

    Scratch* scratch() const { return m_pScratch; }

    // Starts running the stack from its top block when idle; the status becomes Running.
    void run(Block* block);
    // Ends the script that runs, if any; the status becomes Idle.
    void stop();

    // Read directly by the run button and the canvas.
    int m_status = Idle;

signals:
    // Delivered through the event loop after each change of the status.
    void statusChanged(int p_status);

private:
    explicit Executor(Scratch* scratch);
    ~Executor() override = default;

    void setStatus(Status status);

    Scratch* m_pScratch;
    static Executor* s_pInstance;
};
