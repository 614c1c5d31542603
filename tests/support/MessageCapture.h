#pragma once

#include <QStringList>
#include <QtGlobal>

// Captures qDebug/qWarning output while it lives (and still forwards it).
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();

    QStringList messages() const { return m_messages; }
    bool contains(const QString& part) const;
    // The lines these messages make on a terminal: a message may hold line ends.
    int lineCount() const;
    void clear() { m_messages.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_messages;
    QtMessageHandler m_previous;
    MessageCapture* m_outer;
};
