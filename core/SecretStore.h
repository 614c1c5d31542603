#pragma once

#include <QString>

// The operating system's credential store, as Config needs it: one secret per key. Every call
// answers before it returns; a store that does not answer counts as failed.
class SecretStore
{
public:
    enum class ReadResult { Found, NotFound, Failed };

    virtual ~SecretStore() = default;

    virtual ReadResult read(const QString& key, QString* value) = 0;
    virtual bool write(const QString& key, const QString& value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual bool remove(const QString& key) = 0;

    // Why the last call failed, for the log; never holds a secret.
    virtual QString errorString() const = 0;
};
