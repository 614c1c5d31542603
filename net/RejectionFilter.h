#pragma once

#include <QTimer>

#include <functional>

namespace Net {

// Tells which of the robot's rejections (0xA002) answer the file request or package in hand. A
// rejection says nothing of what it rejects, and a robot may say one rejection twice: the second
// frame can come in any later read, also after what the link sent in answer to the first. Such a
// repeat comes before the robot's answer to that new request, so a rejection that follows an
// answered one, with no other answer between them, is held: the robot's next answer (a go-ahead,
// an acknowledgement, a completion, or a further rejection) shows it was the repeat; no answer
// within the link's wait shows it was the answer. Heartbeats and other frames tell nothing.
//
// So each rejection is answered once however its frames are cut into reads, and a link's limit
// of rejections counts the requests rejected, not the frames. A repeat may also outlive the
// transfer whose last rejection it repeats: the next transfer holds its first rejection as well,
// until the robot has answered it otherwise.
//
// A transfer given up before the robot had answered all that was sent for it (cancelled, timed
// out, replaced) may still be rejected, any number of times, and the robot answers in order: all
// of that comes before its answer to what the link sends next. So from then on every rejection is
// held, however many come, until the robot answers otherwise (they all belonged to what was given
// up) or the wait runs out after the last of them (one of them answered the request in hand).
class RejectionFilter
{
public:
    // `answerHeld` is called when the wait for the robot's answer runs out with a rejection held:
    // that rejection then answers the request in hand.
    explicit RejectionFilter(std::function<void()> answerHeld);

    enum Verdict {
        Answer, // it answers the request in hand: ask again (or give up at the limit)
        Held, // it may repeat the one answered before, or belong to a transfer given up: wait
              // for the robot's next answer
    };

    // A rejection came; one held is waited on for `waitMs` at most.
    Verdict rejected(int waitMs);
    // The robot answered the request in hand otherwise: a rejection held was a repeat.
    void answered();
    // The link's own wait for the robot's answer ran out: true when a rejection was held, which
    // then answers the request in hand.
    bool takeHeld();
    bool holding() const { return m_bHeld; }
    // The wait for the robot's answer runs.
    bool waiting() const { return m_wait.isActive(); }
    // A transfer begins or ends: a rejection held, and its wait, are dropped. The robot may still
    // repeat the rejection answered last.
    void reset();
    // A transfer ends before the robot has answered all of it, on a connection that stays: as
    // reset, and the robot may still reject what was sent for it.
    void abandon();
    // The connection the robot answers on was closed: nothing said on it is to come.
    void forget();

private:
    // A rejection was answered and the robot has not answered since: it may still repeat it.
    bool m_bRepeatMayCome = false;
    // A transfer was given up and the robot has not answered since: it may still reject any of it.
    bool m_bAbandoned = false;
    bool m_bHeld = false;
    // Runs while a rejection is held.
    QTimer m_wait;
    std::function<void()> m_answerHeld;
};

} // namespace Net
