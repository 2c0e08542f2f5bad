// An in-memory protected store: the stand-in for hosts without a secret service, and the test store that
// can be told to fail in each of the ways a real store fails.
#pragma once

#include "platform/stores/protected_store.h"

#include <QFlags>
#include <QHash>
#include <QStringList>

class MemoryProtectedStore final : public ProtectedStore
{
public:
    enum class Operation { Read = 0x1, Write = 0x2, Remove = 0x4 };
    Q_DECLARE_FLAGS(Operations, Operation)

    /// How an operation fails: the store reports a failure (ProtectedStoreError), the host has no store
    /// (ProtectedStoreMissingError), or something else goes wrong (std::logic_error).
    enum class Failure { None, StoreFailure, NoStore, Other };

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;

    /// From now on the given operations fail as told, for `key` only or for every key when it is empty.
    /// Failure::None lifts the rule for those operations and that key.
    void setFailure(Operations operations, Failure failure, const QString &key = {});

    /// Direct access for tests, bypassing failures and the journal.
    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    bool isEmpty() const { return m_values.isEmpty(); }
    /// Every call in order, as "read key", "write key" or "remove key" (failed calls included).
    const QStringList &journal() const { return m_journal; }
    void clearJournal() { m_journal.clear(); }

private:
    void throwIfFailing(Operation operation, const QString &key) const;

    QHash<QString, QString> m_values;
    QHash<QString, Failure> m_failures; ///< by "<operation>/<key>", key empty for every key
    QStringList m_journal;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MemoryProtectedStore::Operations)
