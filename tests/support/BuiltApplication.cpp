/*
 * Finds the built application, copies it into a sandbox folder and observes it from outside,
 * through its log files and its standard error. Failures come back as empty texts or false, so the
 * calling test decides whether to skip or fail. raisedBySecondStart does its polling through
 * waitFor.
 */
#include "BuiltApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace QuorinTest {

QString builtApplication()
{
    const QString binary = qEnvironmentVariable("QUORIN_APP_BINARY");
    return !binary.isEmpty() && QFile::exists(binary) ? binary : QString();
}

QString privateApplicationCopy(const QString& application, const QString& folder, const QString& name)
{
    // The process id keeps test programs running at the same time apart: "guard" in process 4711
    // gives guard_4711.
    const QString copy = QDir(folder).filePath(QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid()));
    if (!QFile::copy(application, copy)
        || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return copy;
}

QString applicationLog(const QString& folder)
{
    QString text;
    const QStringList files = QDir(folder + QStringLiteral("/log")).entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(folder + QStringLiteral("/log/") + name);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is asked before the clock, so it gets one try even with a time of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

bool raisedBySecondStart(QProcess& first, int timeoutMs)
{
    QByteArray output;
    return waitFor(
        [&] {
            // Each read empties the process's buffer, so the pieces are collected: the message may
            // arrive split over two polls.
            output += first.readAllStandardError();
            return output.contains("SingleApplication::newLocalSocketConnection raise");
        },
        timeoutMs);
}

} // namespace QuorinTest
