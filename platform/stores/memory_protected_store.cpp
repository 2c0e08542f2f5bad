/*
 * Serves secrets from a hash and can simulate store failures by rule. Each asynchronous operation
 * is journaled, then checked against the failure rules, and only then touches the values, so a
 * failed call is recorded but changes nothing. None of them suspends, so the work is done by the
 * time the call returns its task.
 */
#include "platform/stores/memory_protected_store.h"

#include <QCoroTask>

namespace {

// Builds the index of a failure rule: Read on "a" gives "1/a", and the rule for every key gives
// "1/".
QString memoryStoreRuleKey(MemoryProtectedStore::Operation operation, const QString &key)
{
    return QString::number(static_cast<int>(operation)) + u'/' + key;
}

} // namespace

QCoro::Task<std::optional<QString>> MemoryProtectedStore::read(const QString &key)
{
    m_journal.append(QStringLiteral("read ") + key);
    throwIfFailing(Operation::Read, key);
    co_return value(key);
}

QCoro::Task<void> MemoryProtectedStore::write(const QString &key, const QString &value)
{
    m_journal.append(QStringLiteral("write ") + key);
    throwIfFailing(Operation::Write, key);
    m_values.insert(key, value);
    // Without this co_return the function would not be a coroutine and would end without returning
    // a task.
    co_return;
}

QCoro::Task<void> MemoryProtectedStore::remove(const QString &key)
{
    m_journal.append(QStringLiteral("remove ") + key);
    throwIfFailing(Operation::Remove, key);
    m_values.remove(key);
    co_return;
}

void MemoryProtectedStore::setFailure(Operations operations, Failure failure, const QString &key)
{
    // Rules are stored per operation, so Read and Write together for "k" become the two entries
    // "1/k" and "2/k".
    for (Operation op : {Operation::Read, Operation::Write, Operation::Remove}) {
        if (!operations.testFlag(op))
            continue;
        // Lifting erases the entry, so a rule set for every key still applies to this key
        // afterwards.
        if (failure == Failure::None)
            m_failures.remove(memoryStoreRuleKey(op, key));
        else
            m_failures.insert(memoryStoreRuleKey(op, key), failure);
    }
}

std::optional<QString> MemoryProtectedStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void MemoryProtectedStore::setValue(const QString &key, const QString &value)
{
    m_values.insert(key, value);
}

void MemoryProtectedStore::throwIfFailing(Operation operation, const QString &key) const
{
    // The key's own rule wins; the rule for every key is consulted only when there is none.
    Failure failure = m_failures.value(memoryStoreRuleKey(operation, key), Failure::None);
    if (failure == Failure::None)
        failure = m_failures.value(memoryStoreRuleKey(operation, QString()), Failure::None);
    switch (failure) {
    case Failure::None:
        return;
    case Failure::StoreFailure:
        throw ProtectedStoreError("the protected store refused the operation");
    case Failure::NoStore:
        throw ProtectedStoreMissingError("no protected store on this host");
    case Failure::Other:
        // This type is not derived from ProtectedStoreError, so handlers for store errors let it
        // through.
        throw std::logic_error("unexpected failure in the protected store");
    }
}
