/*
 * Holds the staff session in memory and moves it between signed in and signed out. loginStaff and
 * logoutStaff replace the user, the flags and the reason together before they emit changed, so a
 * listener reads a consistent state. A reason given to logoutStaff waits until
 * takeSignInAgainReason collects it or the next loginStaff drops it.
 */
#include "app/services/session_service.h"

#include "app/services/logger_service.h"

#include <qcoro/qcorotask.h>

#include <exception>

using namespace Qt::StringLiterals;

ServiceHolder<SessionService> &SessionService::holder()
{
    static ServiceHolder<SessionService> h(AppServices::Tier::services,
                                           [] { return std::make_unique<SessionService>(); });
    return h;
}

SessionService &SessionService::instance()
{
    return holder().instance();
}

QString SessionService::passwordChangedReason()
{
    return u"Password changed. Please sign in again with your new password."_s;
}

QString SessionService::forgottenPinReason()
{
    return u"The app lock was turned off because the PIN was forgotten. Sign in again, then set a new PIN in Admin Settings."_s;
}

QString SessionService::expiredSavedSignInReason()
{
    return u"Your saved sign-in on this device has expired. Sign in again to carry on \u2014 your PIN still works once you have."_s;
}

QCoro::Task<void> SessionService::loginStaff(StaffUserModel user, bool isAdmin, bool mustChangePassword)
{
    m_user = std::move(user);
    m_mustChangePassword = mustChangePassword;
    m_isAdmin = isAdmin;
    m_reason.reset();
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> SessionService::logoutStaff(std::optional<QString> signInAgainReason)
{
    m_user.reset();
    m_isAdmin = false;
    m_mustChangePassword = false;
    m_reason = std::move(signInAgainReason);

    // Every clean-up step is attempted even when an earlier one fails, so a failing token removal
    // never leaves the vault (or the listeners) behind.
    std::exception_ptr firstFailure;
    // Work on a copy, since setTeardown could replace m_teardown while a step is suspended at its
    // co_await.
    const Teardown teardown = m_teardown;
    if (teardown.dropServerToken) {
        try {
            co_await teardown.dropServerToken();
        } catch (...) {
            LoggerService::error(u"Could not drop the server session token"_s, std::current_exception());
            firstFailure = std::current_exception();
        }
    }
    if (teardown.clearVault) {
        try {
            co_await teardown.clearVault();
        } catch (...) {
            LoggerService::error(u"Could not clear the session vault"_s, std::current_exception());
            // Keep the earlier failure: when both steps throw, both are logged but the token error
            // is the one rethrown.
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    // Must stay ahead of the rethrow, which ends the coroutine.
    Q_EMIT changed();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

std::optional<QString> SessionService::takeSignInAgainReason()
{
    std::optional<QString> reason = std::move(m_reason);
    // Moving from an optional leaves it engaged with a moved-from string, so this reset is what
    // makes a second call return none.
    m_reason.reset();
    return reason;
}
