/*
 * Keeps preferences in a hash of variants, where bools and strings share one key space, so a set
 * replaces whatever the key held before. Each operation first passes through throwIfFailing, so a
 * simulated failure leaves the hash untouched.
 */
#include "platform/stores/memory_preference_store.h"

std::optional<bool> MemoryPreferenceStore::boolValue(const QString &key) const
{
    throwIfFailing();
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    // The variant converts between types: a stored string "false", "0" or "" reads as false, other
    // strings as true.
    return it->toBool();
}

std::optional<QString> MemoryPreferenceStore::stringValue(const QString &key) const
{
    throwIfFailing();
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    // A value stored as a bool reads back as "true" or "false".
    return it->toString();
}

void MemoryPreferenceStore::setBool(const QString &key, bool value)
{
    throwIfFailing();
    m_values.insert(key, value);
}

void MemoryPreferenceStore::setString(const QString &key, const QString &value)
{
    throwIfFailing();
    m_values.insert(key, value);
}

void MemoryPreferenceStore::remove(const QString &key)
{
    throwIfFailing();
    m_values.remove(key);
}

bool MemoryPreferenceStore::contains(const QString &key) const
{
    throwIfFailing();
    return m_values.contains(key);
}

void MemoryPreferenceStore::throwIfFailing() const
{
    if (m_failing)
        throw PreferenceStoreError("the preference store is unavailable");
}
