#pragma once

#include <QObject>

class Scratch;

// Runs one script online at a time; a singleton made by createInstance().
class Executor : public QObject
{
    Q_OBJECT
public:
    static void createInstance(Scratch* scratch);
    static Executor* getInstance();
    static void destroyInstance();

    Scratch* scratch() const { return m_pScratch; }

private:
    explicit Executor(Scratch* scratch);
    ~Executor() override = default;

    Scratch* m_pScratch;
    static Executor* s_pInstance;
};
