// The office-staff session of this process: the signed-in staff user, the admin and
// must-change-password flags, and the one-shot reason shown by the next staff sign-in screen.
// Lives in memory only; listeners hear `changed` after every change.
#pragma once

#include "app/models/staff_user_model.h"
#include "app/base/service_holder.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

class SessionService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionService)

public:
    /// What ending a session must also clear outside this service: the server session token (held
    /// by the rota-server service, which removes its stored copy) and the sealed session vault.
    /// Start-up wires both; an unset step is skipped.
    struct Teardown
    {
        std::function<QCoro::Task<void>()> dropServerToken;
        std::function<QCoro::Task<void>()> clearVault;
    };

    SessionService() = default;
    ~SessionService() override = default;

    static SessionService &instance();
    static ServiceHolder<SessionService> &holder();

    void setTeardown(Teardown teardown) { m_teardown = std::move(teardown); }

    const std::optional<StaffUserModel> &currentUser() const { return m_user; }
    bool isAdmin() const { return m_isAdmin; }
    bool mustChangePassword() const { return m_mustChangePassword; }
    const std::optional<QString> &signInAgainReason() const { return m_reason; }

    /// Starts a session (clears any pending sign-in-again reason) and notifies.
    QCoro::Task<void> loginStaff(StaffUserModel user, bool isAdmin, bool mustChangePassword);
    /// Ends the session: clears it in memory and sets the reason (none when not given), then drops
    /// the server token and clears the vault. Every step is attempted and the listeners are always
    /// told; afterwards the first failure, if any, is rethrown.
    QCoro::Task<void> logoutStaff(std::optional<QString> signInAgainReason = std::nullopt);
    /// The pending reason, which is forgotten.
    std::optional<QString> takeSignInAgainReason();

    static QString passwordChangedReason();
    static QString forgottenPinReason();
    static QString expiredSavedSignInReason();

Q_SIGNALS:
    void changed();

private:
    std::optional<StaffUserModel> m_user;
    bool m_isAdmin = false;
    bool m_mustChangePassword = false;
    std::optional<QString> m_reason;
    Teardown m_teardown;
};
