// Shared pieces of the app-lock service tests: in-memory stores, a hand-driven clock and a recording
// session bridge.
#pragma once

#include "app/services/app_lock/app_lock_service.h"
#include "app/services/app_lock/locked_session_bridge.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QStringList>

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

/// Records what the lock asked of the session and answers as told.
class RecordingLockedSession final : public LockedSessionStore
{
public:
    QCoro::Task<void> capture(QString pin) override
    {
        calls.append(QStringLiteral("capture ") + pin);
        if (captureThrows)
            throw std::runtime_error("vault unavailable");
        hasSession = hasSessionAfterCapture;
        co_return;
    }
    QCoro::Task<SessionRestoreOutcome> restore(QString pin) override
    {
        calls.append(QStringLiteral("restore ") + pin);
        if (holdRestore)
            co_await qCoro(&gate, &QObject::objectNameChanged);
        if (restoreThrows)
            throw std::runtime_error("record of the wrong shape");
        co_return restoreOutcome;
    }
    QCoro::Task<void> release() override
    {
        calls.append(QStringLiteral("release"));
        hasSession = false;
        co_return;
    }
    QCoro::Task<bool> hasPersistedSession() override { co_return hasSession; }

    /// Lets a held restore go on.
    void open() { gate.setObjectName(gate.objectName() + u'x'); }

    QStringList calls;
    QObject gate;
    bool holdRestore = false;
    bool hasSession = false;
    bool hasSessionAfterCapture = true;
    bool captureThrows = false;
    bool restoreThrows = false;
    SessionRestoreOutcome restoreOutcome = SessionRestoreOutcome::restored;
};

class AppLockFixture : public ::testing::Test
{
protected:
    static constexpr int kTestIterations = 3; ///< the stored count travels with the credential

    /// A service over the fixture's stores, as a fresh start of the application would make it.
    std::unique_ptr<AppLockService> makeService()
    {
        return std::make_unique<AppLockService>(
            std::make_unique<AppLockStorage>(&secrets, &preferences), PinHasher(kTestIterations),
            [this] { return now; }, bridge);
    }

    void advance(std::chrono::milliseconds by) { now = now.addMSecs(by.count()); }

    MemoryProtectedStore secrets;
    MemoryPreferenceStore preferences;
    std::shared_ptr<RecordingLockedSession> bridge = std::make_shared<RecordingLockedSession>();
    QDateTime now = QDateTime(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC); // across a clock change
};
