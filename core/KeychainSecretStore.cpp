/*
 * Turns QtKeychain's asynchronous jobs into blocking calls. Reading, writing and removing each
 * build a job for the service and key, pass it to run() and sort the Outcome it returns into
 * success, a missing entry or a failure. A failure leaves its text in m_errorString; a later
 * success does not clear it, so the text means something only straight after a failed call.
 */
#include "core/KeychainSecretStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

const QString KeychainSecretStore::DefaultService = QStringLiteral("QuorinScratch");

KeychainSecretStore::KeychainSecretStore(const QString& service, int timeoutMs)
    : m_service(service)
    , m_timeoutMs(timeoutMs)
{
}

KeychainSecretStore::Outcome KeychainSecretStore::run(QKeychain::Job* job)
{
    // The job deletes itself once it has finished, also when that is after our timeout: the
    // connection below ends with the loop, so a late answer touches nothing of ours.
    job->setAutoDelete(true);
    Outcome outcome;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job* finishedJob) {
        outcome.finished = true;
        outcome.error = finishedJob->error();
        outcome.errorString = finishedJob->errorString();
        // Only a read job carries text: for the other jobs the cast gives null and the text stays
        // empty.
        if (auto* readJob = qobject_cast<QKeychain::ReadPasswordJob*>(finishedJob))
            outcome.text = readJob->textData();
        loop.quit();
    });
    // With the loop as its receiver, the timer does nothing once run() has returned.
    QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(). Its quit() then came before exec() and has no effect on it,
    // so entering the loop would wait out the whole timeout.
    if (!outcome.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // After a timeout the error is still 0, which is also QKeychain::NoError: callers have to test
    // finished before they look at error.
    if (!outcome.finished)
        outcome.errorString = QStringLiteral("no answer within %1 ms").arg(m_timeoutMs);
    return outcome;
}

void KeychainSecretStore::noteFailure(const char* operation, const Outcome& outcome)
{
    m_errorString = QStringLiteral("credential store %1 failed: %2").arg(QLatin1String(operation), outcome.errorString);
}

SecretStore::ReadResult KeychainSecretStore::read(const QString& key, QString* value)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const Outcome outcome = run(job);
    // The caller's value is written on this path alone; on NotFound and Failed it keeps what it
    // held.
    if (outcome.finished && outcome.error == QKeychain::NoError) {
        *value = outcome.text;
        return ReadResult::Found;
    }
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound)
        return ReadResult::NotFound;
    noteFailure("read", outcome);
    return ReadResult::Failed;
}

bool KeychainSecretStore::write(const QString& key, const QString& value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    const Outcome outcome = run(job);
    if (outcome.finished && outcome.error == QKeychain::NoError)
        return true;
    noteFailure("write", outcome);
    return false;
}

bool KeychainSecretStore::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const Outcome outcome = run(job);
    // An entry that is already gone counts as removed, so removing a key twice succeeds both
    // times.
    if (outcome.finished && (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound))
        return true;
    noteFailure("remove", outcome);
    return false;
}
