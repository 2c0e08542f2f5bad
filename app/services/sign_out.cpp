/*
 * Runs the office sign-out as one coroutine that awaits each step before starting the next, so a
 * throw at any point goes straight to the single catch.
 */
#include "app/services/sign_out.h"

#include "app/services/app_settings.h"
#include "app/services/auth_service.h"
#include "app/services/logger_service.h"
#include "app/services/push/admin_push_service.h"
#include "app/services/session_service.h"

#include <qcoro/qcorotask.h>

#include <exception>

using namespace Qt::StringLiterals;

namespace signout {

QCoro::Task<void> signOutOfOrganisation()
{
    try {
        AppSettings::rememberMe.set(false);
        co_await AdminPushService::instance().handleLogout();
        // logoutStaff rethrows its first clean-up failure, in which case auth.signOut is not
        // reached.
        co_await SessionService::instance().logoutStaff();
        AuthService auth;
        co_await auth.signOut();
    } catch (...) {
        // The steps already done stay done; the rest are skipped.
        LoggerService::error(u"Could not sign out"_s, std::current_exception());
    }
}

} // namespace signout
