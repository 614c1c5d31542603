#pragma once

#include <QObject>
#include <QString>

class ScratchRuntime;
namespace Interpreter {
class Interpreter;
}

// The process-wide project object: made once by the main window, it creates the interpreter and
// is handed to the canvases and the pop-up menus.
class Scratch : public QObject
{
    Q_OBJECT
public:
    explicit Scratch(QObject* p_pParent = nullptr);
    ~Scratch() override;

    // Neither has any effect; the interpreter calls threadStarted() after it restarts a script.
    void showBubble(const QString& p_Text, int p_X, int p_Y, double p_Width);
    void threadStarted();

    static Scratch* app;

    // Consulted by the interpreter when it starts, steps and restarts scripts; always false.
    bool m_isRunFeedbackMode = false;
    // No runtime object is ever made, so calls into it are skipped.
    ScratchRuntime* m_pRuntime = nullptr;
    Interpreter::Interpreter* m_pInterp = nullptr;
};
