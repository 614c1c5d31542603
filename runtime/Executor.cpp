#include "runtime/Executor.h"

#include "blocks/BaseShape.h"
#include "blocks/Block.h"
#include "blocks/ToolTipView.h"
#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "blocks/ScriptCanvas.h"
#include "net/ConnectorInstance.h"
#include "runtime/Scratch.h"
#include "runtime/Interpreter.h"
#include "runtime/RobotCommand.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QtEndian>

#include <boost/coroutine2/protected_fixedsize_stack.hpp>

#include <climits>
#include <cmath>
#include <utility>

#if defined(BOOST_USE_UCONTEXT)
// The sanitizer build switches the coroutine's stacks with ucontext and tells AddressSanitizer of
// every switch (BOOST_USE_UCONTEXT, BOOST_USE_ASAN). The system's Boost.Context library is built
// for its assembly switch and lacks the one member the ucontext switch keeps out of line: the
// record of what runs on this thread, at first the thread's own stack.
boost::context::detail::fiber_activation_record*& boost::context::detail::fiber_activation_record::current() noexcept
{
    thread_local fiber_activation_record s_threadStack;
    thread_local fiber_activation_record* s_running = &s_threadStack;
    return s_running;
}
#endif

// Stack size: one nesting level of evaluation (evalCmd, the primitive, a C block's loop over its
// substack) takes about 350 bytes in an optimised build and 1.4 KiB in a debug build with UBSan,
// so Interpreter::MaxNesting levels need at most 1.5 MiB; the rest is margin for the primitives'
// own frames. The pages are mapped on first touch, so the margin costs no memory. Deeper
// recursion than the interpreter allows would hit the guard page and end the process with a
// segmentation fault instead of writing past the stack.

Executor* Executor::m_pInstance = nullptr;

namespace {

// The command datagram of the link.
constexpr auto s_deviceChannel = static_cast<Net::Channel>(1);
// Bytes 11-14 of a device command or reply: the session id, big-endian.
constexpr int s_sessionOffset = 11;
constexpr int s_sessionEnd = s_sessionOffset + 4;

quint32 sessionOf(const QByteArray& frame)
{
    return qFromBigEndian<quint32>(frame.constData() + s_sessionOffset);
}

// Sets a flag for as long as it lives, also when the scope is left by an exception.
class FlagScope
{
public:
    explicit FlagScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

Executor::Executor(Scratch* scratch, QObject* parent)
    : QObject(parent)
    , m_pScratch(scratch)
    , m_pTimer(new QTimer(this))
{
    m_pTimer->setSingleShot(true);
    // Pauses are the script's own durations: kept to the millisecond.
    m_pTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pTimer, &QTimer::timeout, this, &Executor::onUITimeout);

    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    for (unsigned int word : {ReplyWord, ReplyWordAlt})
        facade->addHandle(word, this, &Executor::netResponse);
    // A lost link ends the run, and the robot is told to switch its devices off while the link
    // still holds on to it: a robot that only stalled reads those frames last.
    connect(facade, &Net::ConnectorInstance::linkEnding, this, &Executor::stopAndSwitchOffRobot);
    // One command stream at a time: a file transfer that starts ends the run first, and the
    // robot's devices are switched off before the file is announced.
    connect(facade, &Net::ConnectorInstance::transferStateChanged, this, [this](bool p_bUnderWay) {
        if (p_bUnderWay)
            stopAndSwitchOffRobot();
    });
}

Executor::~Executor()
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    facade->removeHandle(ReplyWord);
    facade->removeHandle(ReplyWordAlt);
    m_pScriptWatch.reset();
    m_pCoroutine.reset();
}

void Executor::createInstance(Scratch* scratch)
{
    if (!m_pInstance)
        m_pInstance = new Executor(scratch, nullptr);
}

void Executor::destroyInstance()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

Executor* Executor::getInstance()
{
    return m_pInstance;
}

int Executor::pauseMs(double seconds)
{
    const double ms = std::trunc(seconds * 1000);
    if (!(ms > 0))
        return 0;
    if (ms >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(ms);
}

void Executor::run(Block* block)
{
    if (m_inCoroutine) {
        qCWarning(lcRuntime) << "Executor::run called by the running script itself; ignored";
        return;
    }
    if (m_status == Idle) {
        createCoroutine();
        watchScript(block);
        m_pRunningCanvas = block ? block->getScriptsPane() : nullptr;
        m_runProjectType = CommonHelper::getInstance()->getProjectType();
        m_response.clear();
        m_awaitingReply = false;
    }
    if (!m_pCoroutine || !*m_pCoroutine) {
        destroyCoroutine();
        return;
    }
    const bool starting = m_status == Idle;
    {
        FlagScope inside(m_inCoroutine);
        (*m_pCoroutine)(block);
    }
    if (starting && m_status == Running)
        emit runStarted(m_pRunningCanvas.data());
    if (m_status == Running) {
        // Taken out first: the next yield stores the next step's action.
        const std::function<void()> action = std::exchange(m_action, nullptr);
        if (action)
            action();
    } else {
        destroyCoroutine();
    }
}

void Executor::stop()
{
    if (m_inCoroutine) {
        // A coroutine cannot destroy itself: leave it first and stop from outside. The yield
        // never returns, the stop unwinds it.
        yield([this] { stop(); });
        return;
    }
    destroyCoroutine();
}

Executor::RunRefusal Executor::runRefusal(bool wifiOnly)
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    const Net::Connector* connector = facade->getConnector();
    if (!connector || !connector->m_bConnected)
        return RunRefusal::NotLinked;
    if (wifiOnly && facade->m_connectType != Net::CONNECT_WIFI)
        return RunRefusal::WiredLink;
    if (facade->transferUnderWay())
        return RunRefusal::TransferUnderWay;
    if (!connector->m_bProgramState)
        return RunRefusal::NotProgramming;
    if (!getInstance())
        return RunRefusal::NoExecutor;
    return RunRefusal::None;
}

void Executor::stopAndSwitchOffRobot()
{
    if (m_status != Running)
        return;
    const int projectType = m_runProjectType;
    stop();
    RobotCommand::sendCloseDeviceFrames(projectType);
}

ScriptCanvas* Executor::runningCanvas() const
{
    return m_status == Running ? m_pRunningCanvas.data() : nullptr;
}

void Executor::createCoroutine()
{
    m_pCoroutine = std::make_unique<Coroutine::push_type>(
        boost::coroutines2::protected_fixedsize_stack(StackSize),
        [this](Coroutine::pull_type& sink) { body(sink); });
}

void Executor::destroyCoroutine()
{
    // Unwinds a suspended script: its primitives' locals are destroyed where they wait.
    m_pCoroutine.reset();
    m_pSink = nullptr;
    m_pFeedbackBlock = nullptr;
    m_awaitingReply = false;
    m_pScriptWatch.reset();
    m_pRunningCanvas = nullptr;
    setStatus(Idle);
}

void Executor::resume()
{
    if (m_status == Running)
        run(nullptr);
}

void Executor::setStatus(Status status)
{
    m_status = status;
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(StatusEventType)));
}

void Executor::body(Coroutine::pull_type& sink)
{
    m_pSink = &sink;
    setStatus(Running);
    Block* top = sink.get();
    const QVariant result = m_pScratch->m_pInterp->step(top);
    yield([this, top, result] { showResult(top, result); });
    setStatus(Idle);
    m_pSink = nullptr;
}

void Executor::yield(std::function<void()> action)
{
    if (!m_inCoroutine || !m_pSink)
        return;
    m_action = std::move(action);
    (*m_pSink)();
}

void Executor::yieldForRunFeedback(Block* block, std::function<void()> action)
{
    m_pFeedbackBlock = block;
    if (!action)
        action = [] { Executor::getInstance()->runFeedBackHandle(); };
    yield(std::move(action));
}

void Executor::yieldForNetwork(QByteArray& frame, std::function<void()> after)
{
    QByteArray bytes;
    bytes.swap(frame);
    // A reply kept by an earlier step is not this step's.
    m_response.clear();
    m_awaitingReply = bytes.size() >= s_sessionEnd;
    m_session = m_awaitingReply ? sessionOf(bytes) : 0;
    m_packets.clear();
    m_packets.append(bytes);
    qCDebug(lcRuntime) << "m_session " << m_session;
    yield([after] {
        Executor::getInstance()->networkHandle();
        if (after)
            after();
    });
    // The step is over, by its reply or by its time-out: a later reply with this id is stale.
    m_awaitingReply = false;
}

void Executor::yieldForNetwork(QList<QByteArray>& frames, std::function<void()> after)
{
    m_response.clear();
    m_packets.swap(frames);
    frames.clear();
    qCDebug(lcRuntime) << "m_session " << m_session;
    yield([after] {
        Executor::getInstance()->networkHandle();
        if (after)
            after();
    });
}

void Executor::networkHandle()
{
    qCDebug(lcRuntime) << " Executor::sendPacket ";
    QList<QByteArray> packets;
    packets.swap(m_packets);
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    for (QByteArray& packet : packets)
        facade->sendPacket(&packet, s_deviceChannel);
    m_pTimer->start(m_timing.replyTimeoutMs);
}

void Executor::resumeWait(int ms)
{
    m_pTimer->start(qMax(0, ms));
}

void Executor::runFeedBackHandle()
{
    if (m_pFeedbackBlock) {
        if (ScriptCanvas* pane = m_pFeedbackBlock->getScriptsPane())
            pane->updateRunFeedback(m_pFeedbackBlock);
    }
    m_pFeedbackBlock = nullptr;
    m_pTimer->start(m_timing.feedbackMs);
}

void Executor::resumeForNetwork(QByteArray& reply)
{
    m_response.swap(reply);
    if (m_status == Running)
        run(nullptr);
}

void Executor::netResponse(QByteArray* frame)
{
    QByteArray reply;
    reply.swap(*frame);
    if (reply.size() < s_sessionEnd)
        return;
    if (!m_awaitingReply || sessionOf(reply) != m_session)
        return;
    m_awaitingReply = false;
    m_session = 0;
    qCDebug(lcRuntime) << " Executor::netResponse  " << reply.toHex(' ');
    m_pTimer->stop();
    m_response = reply;
    if (m_status == Running)
        run(nullptr);
}

void Executor::onUITimeout()
{
    if (m_status == Running)
        run(nullptr);
}

bool Executor::event(QEvent* e)
{
    if (e->type() == static_cast<QEvent::Type>(StatusEventType)) {
        emit statusChanged(m_status);
        return true;
    }
    return QObject::event(e);
}

void Executor::showResult(Block* top, const QVariant& result)
{
    if (result.isValid()) {
        const bool real = result.userType() == QMetaType::Double || result.userType() == QMetaType::Float;
        const QString text = real ? QString::asprintf("%.2f", result.toDouble()) : result.toString();
        ToolTipView::showToolTip(text, top);
    }
    if (top) {
        if (ScriptCanvas* pane = top->getScriptsPane())
            pane->runFeedbackItem()->setVisible(false);
    }
    m_pTimer->start(m_timing.idleMs);
}

void Executor::watchScript(Block* top)
{
    m_pScriptWatch = std::make_unique<QObject>();
    if (!top)
        return;
    QObject* watch = m_pScriptWatch.get();
    top->allBlocksDo([this, watch](Block* block) {
        connect(block, &QObject::destroyed, watch, [this] {
            qCDebug(lcRuntime) << "a block of the running script was deleted; the run stops";
            stop();
        });
    });
}
