/*
 * Sends each secret operation to the primary store until that store is found missing, and from
 * then on to an in-memory store. The existence of m_memory is the switch: once it is set, the
 * primary is not called again. A primary call that completes sets m_primaryWorked, which rules out
 * a later switch.
 */
#include "platform/stores/fallback_protected_store.h"

#include "platform/stores/memory_protected_store.h"

#include <QCoroTask>
#include <QDebug>

FallbackProtectedStore::FallbackProtectedStore(std::unique_ptr<ProtectedStore> primary) : m_primary(std::move(primary))
{
}

// Defined here because destroying m_memory needs the complete MemoryProtectedStore type, which the
// header only declares.
FallbackProtectedStore::~FallbackProtectedStore() = default;

bool FallbackProtectedStore::switchToMemory()
{
    if (m_primaryWorked)
        return false;
    // Several calls can be waiting on the primary at once and all find it missing. The later ones
    // must keep the memory store already made, or values written to it meanwhile would be lost.
    if (!m_memory) {
        qWarning("FallbackProtectedStore: no secret service on this machine; secrets are kept in memory "
                 "for this run only and are lost when it ends");
        m_memory = std::make_unique<MemoryProtectedStore>();
    }
    return true;
}

QCoro::Task<std::optional<QString>> FallbackProtectedStore::read(const QString &key)
{
    if (!m_memory) {
        try {
            auto result = co_await m_primary->read(key);
            // Reached for an absent key too: an answer of none still proves that the store exists.
            m_primaryWorked = true;
            co_return result;
        } catch (const ProtectedStoreMissingError &) {
            if (!switchToMemory())
                throw;
        }
    }
    // The memory call stands outside the handler because co_await is not allowed inside a catch
    // block.
    co_return co_await m_memory->read(key);
}

QCoro::Task<void> FallbackProtectedStore::write(const QString &key, const QString &value)
{
    if (!m_memory) {
        try {
            co_await m_primary->write(key, value);
            m_primaryWorked = true;
            co_return;
        } catch (const ProtectedStoreMissingError &) {
            if (!switchToMemory())
                throw;
        }
    }
    co_await m_memory->write(key, value);
}

QCoro::Task<void> FallbackProtectedStore::remove(const QString &key)
{
    if (!m_memory) {
        try {
            co_await m_primary->remove(key);
            m_primaryWorked = true;
            co_return;
        } catch (const ProtectedStoreMissingError &) {
            if (!switchToMemory())
                throw;
        }
    }
    co_await m_memory->remove(key);
}
