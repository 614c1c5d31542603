/*
 * Runs socat as a child process that holds two linked pseudo-terminals open for as long as it
 * lives. start() names a link for each end in the folder and returns once both exist; stop(),
 * which the destructor calls too, ends the process.
 */
#include "PtyPair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {
QString socatProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("socat"));
}
} // namespace

PtyPair::~PtyPair()
{
    stop();
}

bool PtyPair::available()
{
    return !socatProgram().isEmpty();
}

bool PtyPair::start(const QString& folder, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!available())
        return fail(QStringLiteral("socat is not installed"));
    m_robotEnd = QDir(folder).filePath(QStringLiteral("robot-tty"));
    m_appEnd = QDir(folder).filePath(QStringLiteral("app-tty"));
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(socatProgram(), {QStringLiteral("pty,raw,echo=0,link=") + m_robotEnd,
                                   QStringLiteral("pty,raw,echo=0,link=") + m_appEnd});
    if (!m_socat.waitForStarted(10000))
        return fail(QStringLiteral("socat does not start: %1").arg(m_socat.errorString()));
    QElapsedTimer clock;
    clock.start();
    while (!(QFile::exists(m_robotEnd) && QFile::exists(m_appEnd))) {
        // Checked on each round, so a socat that ends early is reported without the full ten
        // seconds' wait. After a timeout socat still runs until stop().
        if (m_socat.state() != QProcess::Running || clock.elapsed() > 10000)
            return fail(QStringLiteral("socat made no pseudo-terminals in %1").arg(folder));
        QThread::msleep(10);
    }
    return true;
}

void PtyPair::stop()
{
    if (m_socat.state() == QProcess::NotRunning)
        return;
    m_socat.terminate();
    // Killed only where it ignores the request to end for ten seconds.
    if (!m_socat.waitForFinished(10000)) {
        m_socat.kill();
        m_socat.waitForFinished(10000);
    }
}
