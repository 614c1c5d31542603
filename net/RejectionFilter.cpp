#include "net/RejectionFilter.h"

namespace Net {

RejectionFilter::Verdict RejectionFilter::rejected()
{
    if (m_bRepeatMayCome && !m_bHeld) {
        m_bHeld = true;
        return Held;
    }
    // Of a held rejection and this one, one repeats the rejection answered before and the other
    // answers the request in hand; what is sent now may be rejected and repeated in turn.
    m_bHeld = false;
    m_bRepeatMayCome = true;
    return Answer;
}

void RejectionFilter::answered()
{
    m_bHeld = false;
    m_bRepeatMayCome = false;
}

bool RejectionFilter::takeHeld()
{
    if (!m_bHeld)
        return false;
    m_bHeld = false;
    m_bRepeatMayCome = true;
    return true;
}

void RejectionFilter::reset()
{
    m_bHeld = false;
    m_bRepeatMayCome = false;
}

} // namespace Net
