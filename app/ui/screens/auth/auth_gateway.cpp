/*
 * Connects the sign-in screens to the real services through one replaceable object. A caller asks
 * AuthGateway::instance(), which passes the question to a holder that was given a factory for the
 * production class. The production methods forward to a service and hand its answer back, and the
 * first-login read also reshapes that answer into the screens' own struct.
 */
#include "app/ui/screens/auth/auth_gateway.h"

#include "app/base/service_holder.h"
#include "app/models/bootstrap_credentials.h"
#include "app/services/auth_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
/// The production gateway: the rota server for the office-staff sign-in, the document store for the
/// owner's first-login credentials and the "changeOwnPassword" callable for the forced change.
class ServiceAuthGateway final : public AuthGateway
{
public:
    QCoro::Task<OfficeStaffLoginResult> loginOfficeStaff(QString organisationCode, QString username,
                                                         QString password) override
    {
        co_return co_await RotaApiService::instance().loginOfficeStaff(organisationCode, username, password);
    }

    QCoro::Task<std::optional<FirstLoginCredentials>> fetchBootstrapCredentials() override
    {
        const std::optional<BootstrapCredentials> stored =
            co_await FirestoreService::instance().fetchBootstrapCredentials();
        if (!stored)
            co_return std::optional<FirstLoginCredentials>();
        // Copied field by field so that the screens need not know the stored model:
        // seededAdminUsername becomes username and orgCode becomes organisationCode.
        co_return std::optional<FirstLoginCredentials>(
            FirstLoginCredentials{stored->seededAdminUsername, stored->seededAdminPassword, stored->orgCode});
    }

    QCoro::Task<void> changeOwnPassword(QString currentPassword, QString newPassword) override
    {
        co_await AuthService::changeOwnPassword(std::move(currentPassword), std::move(newPassword));
    }
};

ServiceHolder<AuthGateway> &authGatewaySlot()
{
    // Being local to the function, the holder is built on the first call, so instance() and
    // install() can be used without depending on the initialisation order of other source files.
    static ServiceHolder<AuthGateway> holder(AppServices::Tier::screens,
                                             [] { return std::make_unique<ServiceAuthGateway>(); });
    return holder;
}
} // namespace

AuthGateway &AuthGateway::instance()
{
    return authGatewaySlot().instance();
}

void AuthGateway::install(std::unique_ptr<AuthGateway> gateway)
{
    authGatewaySlot().install(std::move(gateway));
}
