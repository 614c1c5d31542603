/*
 * Keeps credentials in a map, counts the calls that read or change it, and swaps stores in Config
 * for a scope.
 */
#include "MemorySecretStore.h"

#include "core/Config.h"

SecretStore::ReadResult MemorySecretStore::read(const QString& key, QString* value)
{
    ++calls;
    if (m_failing)
        return ReadResult::Failed;
    // A missing key leaves the caller's value untouched.
    if (!entries.contains(key))
        return ReadResult::NotFound;
    *value = entries.value(key);
    return ReadResult::Found;
}

bool MemorySecretStore::write(const QString& key, const QString& value)
{
    ++calls;
    if (m_failing)
        return false;
    entries.insert(key, value);
    return true;
}

bool MemorySecretStore::remove(const QString& key)
{
    ++calls;
    if (m_failing)
        return false;
    // Removing an absent key succeeds too.
    entries.remove(key);
    return true;
}

QString MemorySecretStore::errorString() const
{
    return m_failing ? QStringLiteral("test store refuses") : QString();
}

SecretStoreScope::SecretStoreScope(SecretStore* store)
    : m_previous(Config::secretStore())
{
    Config::setSecretStore(store);
}

SecretStoreScope::~SecretStoreScope()
{
    // Nested scopes must end in reverse order, or an earlier store comes back too soon.
    Config::setSecretStore(m_previous);
}
