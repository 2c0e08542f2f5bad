#include "app/ui/screens/auth/auth_gateway.h"

#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_error.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
/// The production gateway. The document-store service and the callable-functions client are not
/// part of the application yet: until they are, the first-login card stays away and a password change
/// is refused with a plain message. Replace the two bodies below when those services land
/// (fetchBootstrapCredentials of the document store; the "changeOwnPassword" callable).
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
        co_return std::optional<FirstLoginCredentials>();
    }

    QCoro::Task<void> changeOwnPassword(QString, QString) override
    {
        throw CallableError(u"unavailable"_s, u"Changing the password is not available in this version yet."_s);
        co_return;
    }
};

std::unique_ptr<AuthGateway> &authGatewaySlot()
{
    static std::unique_ptr<AuthGateway> gateway;
    return gateway;
}
} // namespace

AuthGateway &AuthGateway::instance()
{
    if (!authGatewaySlot())
        authGatewaySlot() = std::make_unique<ServiceAuthGateway>();
    return *authGatewaySlot();
}

void AuthGateway::install(std::unique_ptr<AuthGateway> gateway) { authGatewaySlot() = std::move(gateway); }
