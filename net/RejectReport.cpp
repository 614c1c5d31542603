/*
 * Gathers counts of discarded bytes and writes them to the log at a limited rate. add reports at
 * once when the timer is idle and otherwise just counts; the timer then reports the rest.
 */
#include "net/RejectReport.h"

#include "core/Log.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace Net {

RejectReport::RejectReport(const QObject* link, QString stream)
    : m_pLink(link)
    , m_strStream(std::move(stream))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(PeriodMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_nSkippedBytes > 0) {
            report();
            // Restarts only after a report, so a quiet second leaves the timer idle and the next
            // bytes are logged at once.
            m_timer.start();
        }
    });
}

RejectReport::~RejectReport()
{
    // Counts above 0 mean add has already set m_strSource, so the link isn't touched here.
    if (m_nSkippedBytes > 0)
        report();
}

void RejectReport::add(int skippedBytes, int rejectedHeaders)
{
    if (skippedBytes <= 0)
        return;
    // className is looked up through a virtual call, which would name a base class while the link
    // is still being constructed.
    if (m_strSource.isEmpty())
        m_strSource = QStringLiteral("%1 %2").arg(QString::fromLatin1(m_pLink->metaObject()->className()), m_strStream);
    m_nSkippedBytes += skippedBytes;
    m_nRejectedHeaders += rejectedHeaders;
    if (!m_timer.isActive()) {
        report();
        m_timer.start();
    }
}

void RejectReport::report()
{
    WRITE_LOG(1, QStringLiteral("%1: skipped %2 bytes from the robot that make no frame, %3 rejected frame headers "
                                "among them (reported once a second at most)")
                     .arg(m_strSource)
                     .arg(m_nSkippedBytes)
                     .arg(m_nRejectedHeaders));
    m_nSkippedBytes = 0;
    m_nRejectedHeaders = 0;
}

} // namespace Net
