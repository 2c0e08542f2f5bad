// What the sign-in screens need beyond the cloud account: the office-staff sign-in of the rota
// server, the first-login credentials of the owner and the password-change function. Behind an
// interface so screens can be driven with a fake in tests.
#pragma once

#include "app/models/office_staff_model.h"

#include <QString>

#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

/// The seeded administrator's first-login credentials (the organisation code may be empty).
struct FirstLoginCredentials
{
    QString username;
    QString password;
    QString organisationCode;
};

class AuthGateway
{
public:
    virtual ~AuthGateway() = default;

    /// The rota server's office-staff sign-in; throws the RotaApiException family or any other failure.
    virtual QCoro::Task<OfficeStaffLoginResult> loginOfficeStaff(QString organisationCode, QString username,
                                                                 QString password) = 0;
    /// None when the owner-only document is missing, its password is empty, or on any failure.
    virtual QCoro::Task<std::optional<FirstLoginCredentials>> fetchBootstrapCredentials() = 0;
    /// The "changeOwnPassword" callable with {"currentPassword", "newPassword"}; a refusal is a CallableError.
    virtual QCoro::Task<void> changeOwnPassword(QString currentPassword, QString newPassword) = 0;

    /// The process-wide gateway: the real services unless start-up or a test installed another.
    static AuthGateway &instance();
    static void install(std::unique_ptr<AuthGateway> gateway); ///< nullptr restores the default
};
