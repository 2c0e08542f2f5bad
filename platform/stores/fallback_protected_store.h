// The default protected store: the platform's secret store, or memory for this run when the platform has
// no secret service (a bare Linux box, CI). Secrets never go to disk in the clear.
#pragma once

#include "platform/stores/protected_store.h"

class MemoryProtectedStore;

class FallbackProtectedStore final : public ProtectedStore
{
public:
    explicit FallbackProtectedStore(std::unique_ptr<ProtectedStore> primary);
    ~FallbackProtectedStore() override;

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;

    /// True once the primary store was found missing and memory serves instead.
    bool isUsingMemory() const { return m_memory != nullptr; }

private:
    /// Called when the primary store threw ProtectedStoreMissingError. Before any call of the primary
    /// store has succeeded it switches to memory and gives true; afterwards it gives false and the
    /// caller rethrows, since a store that once worked and now fails is a real failure to report.
    bool switchToMemory();

    std::unique_ptr<ProtectedStore> m_primary;
    std::unique_ptr<MemoryProtectedStore> m_memory;
    bool m_primaryWorked = false;
};
