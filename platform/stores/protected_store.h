// The protected per-user key-value store (the platform's secret store), behind an interface so tests
// can use an in-memory store that fails on demand.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace QCoro {
template<typename T>
class Task;
}

/// A read, write or delete of the protected store failed (store locked, unavailable, denied...).
class ProtectedStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// This host has no protected store at all (no secret service, no backend). Callers that treat a missing
/// store differently from a failing one catch this before ProtectedStoreError.
class ProtectedStoreMissingError : public ProtectedStoreError
{
public:
    using ProtectedStoreError::ProtectedStoreError;
};

class ProtectedStore
{
public:
    virtual ~ProtectedStore() = default;

    /// The value under `key`, or none when the key holds nothing. Throws ProtectedStoreError.
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    /// Throws ProtectedStoreError.
    virtual QCoro::Task<void> write(const QString &key, const QString &value) = 0;
    /// Removing a key that holds nothing succeeds. Throws ProtectedStoreError.
    virtual QCoro::Task<void> remove(const QString &key) = 0;

    /// The process-wide store: the platform's secret store unless a test installed another. When the
    /// platform has no secret service running, the first failed call switches it to memory for the rest
    /// of the run (one warning); secrets are never written to disk in the clear.
    static ProtectedStore &instance();
    static void install(std::unique_ptr<ProtectedStore> store); ///< tests; nullptr restores the default
};
