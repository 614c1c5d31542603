#pragma once

#include "core/SecretStore.h"

#include <QMap>

// An in-memory credential store for tests; setFailing(true) makes it refuse every call, as a
// machine without a credential service does.
class MemorySecretStore : public SecretStore
{
public:
    ReadResult read(const QString& key, QString* value) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    QString errorString() const override;

    void setFailing(bool failing) { m_failing = failing; }

    QMap<QString, QString> entries;
    int calls = 0;

private:
    bool m_failing = false;
};

// Installs a store for Config while it lives, and the previous one after.
class SecretStoreScope
{
public:
    explicit SecretStoreScope(SecretStore* store);
    ~SecretStoreScope();

private:
    SecretStore* m_previous;
};
