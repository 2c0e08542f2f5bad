// Keeps the office-staff session across restarts while the app lock is on: the server session token and
// the staff user's details, sealed with AES-256-GCM under a key derived from the lock PIN, in the
// protected per-user store. Only the PIN opens it.
#pragma once

#include "app/models/staff_user_model.h"
#include "app/base/service_holder.h"
#include "app/services/app_lock/pin_hasher.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class PreferenceStore;
class ProtectedStore;

/// Runs asynchronous operations one at a time, in the order they asked. Not thread-safe (UI thread).
class SerialTaskQueue
{
public:
    SerialTaskQueue() = default;
    SerialTaskQueue(const SerialTaskQueue &) = delete;
    SerialTaskQueue &operator=(const SerialTaskQueue &) = delete;

    /// Awaiting it waits for the turn; the turn lasts until the returned Turn is destroyed.
    class Turn
    {
    public:
        explicit Turn(SerialTaskQueue *queue) : m_queue(queue) {}
        Turn(Turn &&other) noexcept : m_queue(std::exchange(other.m_queue, nullptr)) {}
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn()
        {
            if (m_queue)
                m_queue->handOver();
        }

    private:
        SerialTaskQueue *m_queue;
    };

    struct TurnAwaiter
    {
        SerialTaskQueue *queue;
        bool await_ready() const noexcept
        {
            if (queue->m_busy)
                return false;
            queue->m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { queue->m_waiters.push_back(waiter); }
        Turn await_resume() const noexcept { return Turn(queue); }
    };

    TurnAwaiter next() { return TurnAwaiter{this}; }
    bool isBusy() const { return m_busy; }

private:
    void handOver()
    {
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        auto waiter = m_waiters.front();
        m_waiters.pop_front();
        waiter.resume(); // the turn passes on; the queue stays busy
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

/// The sealed record; immutable.
struct PersistedSession
{
    QString token;
    QString staffId;
    QString username;
    QString role = QStringLiteral("Staff");
    bool isDefaultAdmin = false;
    QDateTime createdAt;
    bool isAdminFromToken = false;
    bool mustChangePassword = false;

    /// The keys in the order above; "createdAt" as UTC ISO 8601.
    nlohmann::ordered_json toJson() const;
    /// None unless "token", "staffId" and "username" are texts and "createdAt" is an ISO 8601 text.
    /// Throws RecordTypeError when "createdAt" or "role" is present but not a text, or a flag is
    /// present but not a boolean.
    static std::optional<PersistedSession> fromJson(const nlohmann::ordered_json &json);
    StaffUserModel toStaffUser() const;

    friend bool operator==(const PersistedSession &, const PersistedSession &) = default;
};

enum class SessionUnsealStatus { absent, wrongPin, unusable, ok };

struct SessionUnsealResult
{
    SessionUnsealStatus status = SessionUnsealStatus::absent;
    std::optional<PersistedSession> session; ///< only with ok
};

class SessionVault
{
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString kBlobKey = QStringLiteral("tv_session_blob");

    /// Null stores are the process-wide ones, looked up at each call; they are not owned.
    explicit SessionVault(ProtectedStore *secrets = nullptr, PreferenceStore *preferences = nullptr,
                          PinHasher hasher = PinHasher(), Clock clock = {});

    static SessionVault &instance();
    static ServiceHolder<SessionVault> &holder();

    /// Seals and stores the session. Store failures are logged and swallowed.
    QCoro::Task<void> save(PersistedSession session, QString pin);
    /// As save, but does nothing when a clear was asked for after `ticket` was taken: a seal that began
    /// before a sign-out must never land after it. Gives whether it sealed.
    QCoro::Task<bool> saveUnlessClearedSince(PersistedSession session, QString pin, quint64 ticket);
    /// Taken at the start of an operation that will later save.
    quint64 ticket() const { return m_clearsAsked; }

    /// Throws RecordTypeError for a sealed record of the wrong shape (see PersistedSession::fromJson).
    QCoro::Task<SessionUnsealResult> unseal(QString pin);
    /// Deletes the sealed text whatever the marker says, then removes the marker.
    QCoro::Task<void> clear();
    QCoro::Task<bool> hasSession();

    /// A compact JSON Web Token whose payload's integer "exp" lies strictly after `now`.
    static bool tokenIsStillValid(const QString &token, const QDateTime &now);

private:
    ProtectedStore &secrets() const;
    PreferenceStore &preferences() const;
    QCoro::Task<bool> saveInTurn(PersistedSession session, QString pin);
    QCoro::Task<std::optional<QString>> readRaw();
    bool presenceMarker() const;
    bool setPresenceMarker(bool present);

    ProtectedStore *m_secrets;
    PreferenceStore *m_preferences;
    PinHasher m_hasher;
    Clock m_clock;
    SerialTaskQueue m_queue;
    quint64 m_clearsAsked = 0;
};
