#pragma once

#include <QString>
#include <QTimer>

class QObject;

namespace Net {

// Counts what a link's frame cutting threw away (bytes that make no frame, rejected frame headers
// among them) and reports it as a warning record at most once a second: the first bytes at once,
// what follows within the second when it is up. A robot that sends megabytes of garbage costs a
// line a second, not one per header. What is counted still when the report goes is reported then.
class RejectReport
{
public:
    static constexpr int PeriodMs = 1000;

    // Every report opens with the link's class name and the stream's name.
    RejectReport(const QObject* link, QString stream);
    ~RejectReport();
    RejectReport(const RejectReport&) = delete;
    RejectReport& operator=(const RejectReport&) = delete;

    void add(int skippedBytes, int rejectedHeaders);
    // Adds what the frame cutting of a stream (TcpFrameReassembler, SerialFrameStream) threw away
    // since the last call.
    template<typename Stream>
    void takeFrom(Stream& stream)
    {
        const int rejectedHeaders = stream.takeRejectedHeaders();
        add(stream.takeSkippedBytes(), rejectedHeaders);
    }

private:
    void report();

    const QObject* m_pLink;
    const QString m_strStream;
    QString m_strSource; // class and stream, read once the link is whole
    QTimer m_timer; // runs while the last report is less than a period old
    qint64 m_nSkippedBytes = 0;
    qint64 m_nRejectedHeaders = 0;
};

} // namespace Net
