#include "net/RejectionFilter.h"

#include "core/LogCategories.h"

#include <utility>

namespace Net {

RejectionFilter::RejectionFilter(std::function<void()> answerHeld)
    : m_answerHeld(std::move(answerHeld))
{
    m_wait.setSingleShot(true);
    QObject::connect(&m_wait, &QTimer::timeout, [this] {
        if (!takeHeld())
            return;
        qCDebug(lcLink) << "no answer of the robot since the rejection held: it answers the request in hand";
        m_answerHeld();
    });
}

RejectionFilter::Verdict RejectionFilter::rejected(int waitMs)
{
    if (m_bAbandoned) {
        // The robot's answer to the request in hand comes after this one, whatever it is.
        m_bHeld = true;
        m_wait.start(waitMs);
        qCDebug(lcLink) << "rejection (0xA002) may belong to a transfer given up: held until the robot answers again, "
                           "at most"
                        << waitMs << "ms";
        return Held;
    }
    if (m_bRepeatMayCome && !m_bHeld) {
        m_bHeld = true;
        m_wait.start(waitMs);
        qCDebug(lcLink) << "rejection (0xA002) may repeat the one answered before: held until the robot answers again, "
                           "at most"
                        << waitMs << "ms";
        return Held;
    }
    m_wait.stop();
    // Of a held rejection and this one, one repeats the rejection answered before and the other
    // answers the request in hand; what is sent now may be rejected and repeated in turn.
    m_bHeld = false;
    m_bRepeatMayCome = true;
    return Answer;
}

void RejectionFilter::answered()
{
    if (m_bHeld)
        qCDebug(lcLink) << "the rejection held repeated the one answered before: dropped";
    m_wait.stop();
    m_bHeld = false;
    m_bRepeatMayCome = false;
    m_bAbandoned = false;
}

bool RejectionFilter::takeHeld()
{
    m_wait.stop();
    if (!m_bHeld)
        return false;
    m_bHeld = false;
    m_bRepeatMayCome = true;
    // What the robot said of a transfer given up came before its answer.
    m_bAbandoned = false;
    return true;
}

void RejectionFilter::reset()
{
    m_wait.stop();
    m_bHeld = false;
}

void RejectionFilter::abandon()
{
    reset();
    m_bAbandoned = true;
}

void RejectionFilter::forget()
{
    reset();
    m_bRepeatMayCome = false;
    m_bAbandoned = false;
}

} // namespace Net
