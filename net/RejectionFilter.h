#pragma once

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
// of rejections counts the requests rejected, not the frames.
class RejectionFilter
{
public:
    enum Verdict {
        Answer, // it answers the request in hand: ask again (or give up at the limit)
        Held, // it may repeat the one answered before: wait for the robot's next answer
    };

    // A rejection came.
    Verdict rejected();
    // The robot answered the request in hand otherwise: a rejection held was a repeat.
    void answered();
    // The wait for the robot's answer ran out: true when a rejection was held, which then answers
    // the request in hand.
    bool takeHeld();
    bool holding() const { return m_bHeld; }
    // A transfer begins or ends.
    void reset();

private:
    // A rejection was answered and the robot has not answered since: it may still repeat it.
    bool m_bRepeatMayCome = false;
    bool m_bHeld = false;
};

} // namespace Net
