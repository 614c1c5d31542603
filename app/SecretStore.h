#pragma once

#include <QString>

// The operating system's credential store, as Config needs it. Each call answers synchronously;
// a false result means the store did not take or give the secret.
class SecretStore
{
public:
    enum class ReadResult { Found, NotFound, Failed };

    virtual ~SecretStore() = default;

    virtual ReadResult read(const QString& key, QString* value) = 0;
    virtual bool write(const QString& key, const QString& value) = 0;
    virtual bool remove(const QString& key) = 0;
};
