#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <boost/coroutine2/coroutine.hpp>

#include <cstddef>
#include <functional>
#include <memory>

class Block;
class QTimer;
class Scratch;
class ScriptCanvas;

// Runs one script at a time online, on the GUI thread inside a stackful coroutine. Whenever the
// script waits (the run-feedback outline, a pause, a robot reply) the coroutine yields back to
// the event loop with an after-yield action, and the executor's single timer or the matching
// robot reply resumes it. A singleton made by createInstance().
class Executor : public QObject
{
    Q_OBJECT
public:
    enum Status { Running = 1, Idle = 2 };

    // The posted event that turns into statusChanged.
    static constexpr int StatusEventType = 1120;
    // Command words of the robot's device replies; both are handled alike.
    static constexpr unsigned int ReplyWord = 0xA100;
    static constexpr unsigned int ReplyWordAlt = 0xA10F;
    // Stack of the script's coroutine, guarded below by an inaccessible page. It holds
    // Interpreter::MaxNesting nested evaluations with a wide margin (see Executor.cpp).
    static constexpr std::size_t StackSize = 4 * 1024 * 1024;

    // The executor's own waits in milliseconds. Tests shorten them; the program keeps these.
    struct Timing
    {
        int feedbackMs = 50;
        int pollMs = 20;
        int replyTimeoutMs = 2000;
        int idleMs = 3000;
    };

    using Coroutine = boost::coroutines2::coroutine<Block*>;

    // What keeps a script from starting on the linked robot, in the order it is checked: no
    // linked robot, a wired link (only where online runs need Wi-Fi), a file transfer under way,
    // the robot's programming state off, no executor.
    enum class RunRefusal { None, NotLinked, WiredLink, TransferUnderWay, NotProgramming, NoExecutor };
    static RunRefusal runRefusal(bool wifiOnly);

    static void createInstance(Scratch* scratch);
    static void destroyInstance();
    static Executor* getInstance();

    // A pause of so many seconds as timer milliseconds: truncated toward zero and kept within
    // 0 … INT_MAX (not a number gives 0), so that any value a reporter supplies starts the timer.
    static int pauseMs(double seconds);

    // Starts a run at a top block when idle; resumes the suspended run (the block is ignored)
    // when running.
    void run(Block* block);
    // Ends the run at once, unwinding the script's stack; harmless when idle.
    void stop();
    // Stops a running script as the stop button does: the run ends, then the robot is told to
    // switch its devices off, in the frames of the robot model the run was started for. Nothing
    // when idle. Also called when the link is lost (the facade's linkEnding), before it closes.
    void stopAndSwitchOffRobot();
    // The canvas that shows the running script; null while idle and for a script on no canvas.
    // Nothing may change that canvas's blocks while the run holds them.
    ScriptCanvas* runningCanvas() const;
    void createCoroutine();
    void destroyCoroutine();
    // Resumes the suspended run. Nothing calls it.
    void resume();
    void setStatus(Status status);

    // Called by the script's code only: stores the action, suspends the script and returns when
    // it is resumed. Outside the running script there is nothing to suspend: returns at once and
    // the action is not called.
    void yield(std::function<void()> action);
    // Remembers the block to outline and yields; the default action is runFeedBackHandle().
    void yieldForRunFeedback(Block* block, std::function<void()> action = nullptr);
    // One command frame whose reply is awaited (its session id at bytes 11-14). The bytes are
    // taken over; `after` runs after the frame is sent.
    void yieldForNetwork(QByteArray& frame, std::function<void()> after);
    // Several command frames, no reply awaited. The list's frames are taken over.
    void yieldForNetwork(QList<QByteArray>& frames, std::function<void()> after);

    // After-yield actions.
    void networkHandle();
    void resumeWait(int ms);
    void runFeedBackHandle();

    // Puts a reply in place and resumes the run. Nothing calls it.
    void resumeForNetwork(QByteArray& reply);
    // Reply handler of the connection facade for the two reply words.
    void netResponse(QByteArray* frame);

    const Timing& timing() const { return m_timing; }
    void setTiming(const Timing& timing) { m_timing = timing; }

    bool event(QEvent* e) override;

    // 1 running, 2 idle.
    int m_status = Idle;
    // The reply of the current network step, whole; the robot primitives read and empty it.
    QByteArray m_response;

signals:
    // Posted: the status current when the event is delivered.
    void statusChanged(int p_status);
    // At once, when a run has started (before the event loop runs again): the canvas that shows
    // it, null for a script on no canvas. What must not change during the run is locked here.
    void runStarted(ScriptCanvas* canvas);

public slots:
    void onUITimeout();

private:
    Executor(Scratch* scratch, QObject* parent);
    ~Executor() override;

    void body(Coroutine::pull_type& sink);
    void showResult(Block* top, const QVariant& result);
    // Stops the run as soon as a block of the script is deleted, before anything could use it.
    void watchScript(Block* top);

    std::unique_ptr<Coroutine::push_type> m_pCoroutine;
    Coroutine::pull_type* m_pSink = nullptr;
    std::function<void()> m_action;
    Scratch* m_pScratch;
    QTimer* m_pTimer;
    Block* m_pFeedbackBlock = nullptr;
    QList<QByteArray> m_packets;
    // The session id that the pending network step awaits, while m_awaitingReply is set.
    quint32 m_session = 0;
    // Set only while a one-frame network step is pending: a reply resumes nothing else.
    bool m_awaitingReply = false;
    // Set while the coroutine executes (between the switch into it and its yield).
    bool m_inCoroutine = false;
    // Holds the connections to the running script's blocks; gone with the run.
    std::unique_ptr<QObject> m_pScriptWatch;
    // Where the run started: its canvas, and the project type its robot frames are built for.
    QPointer<ScriptCanvas> m_pRunningCanvas;
    int m_runProjectType = 0;
    Timing m_timing;

    static Executor* m_pInstance;
};
