/*
 * Collects the log messages Qt emits while an object lives. Construction installs handler() and
 * makes the object the current target; destruction puts back the handler and target found before,
 * so objects must end in reverse order of construction.
 */
#include "MessageCapture.h"

namespace {
MessageCapture* s_current = nullptr;
}

MessageCapture::MessageCapture()
    : m_outer(s_current)
{
    s_current = this;
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    s_current = m_outer;
}

bool MessageCapture::contains(const QString& part) const
{
    for (const QString& message : m_messages) {
        if (message.contains(part))
            return true;
    }
    return false;
}

int MessageCapture::lineCount() const
{
    int lines = 0;
    for (const QString& message : m_messages)
        lines += message.count(QLatin1Char('\n')) + 1;
    return lines;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (s_current) {
        s_current->m_messages.append(message);
        // Debug messages are stored but not passed on.
        if (s_current->m_previous && type != QtDebugMsg)
            s_current->m_previous(type, context, message);
    }
}
