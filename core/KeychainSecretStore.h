#pragma once

#include "core/SecretStore.h"

namespace QKeychain {
class Job;
}

// SecretStore over QtKeychain: the Secret Service on Linux, the login keychain on macOS. Each
// job runs to completion in a local event loop (user input held back) bounded by a timeout;
// a timeout or an error counts as a failed store. There is deliberately no plain-text fallback.
class KeychainSecretStore : public SecretStore
{
public:
    static const QString DefaultService;
    static constexpr int DefaultTimeoutMs = 10000;

    explicit KeychainSecretStore(const QString& service = DefaultService, int timeoutMs = DefaultTimeoutMs);

    ReadResult read(const QString& key, QString* value) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    QString errorString() const override { return m_errorString; }

private:
    struct Outcome
    {
        bool finished = false;
        int error = 0;
        QString errorString;
        QString text;
    };

    Outcome run(QKeychain::Job* job);
    void noteFailure(const char* operation, const Outcome& outcome);

    QString m_service;
    int m_timeoutMs;
    QString m_errorString;
};
