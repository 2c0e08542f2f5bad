// The thin wrapper over the organisation's cloud account used by the sign-in screens, the main
// layout's sign-out, the forced password change and the account deletion. Holds no state of its own.
#pragma once

#include "platform/cloud/cloud_auth.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace QCoro {
template<typename T>
class Task;
}

/// A check of AuthService itself failed ("No user logged in", "User email is missing").
class AuthServiceError : public std::runtime_error
{
public:
    explicit AuthServiceError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class AuthService
{
public:
    /// Over the process-wide cloud accounts client unless another is given.
    AuthService();
    explicit AuthService(CloudAuth &auth);

    /// Signs in with e-mail and password; the cloud failure (CloudAuthError) passes unchanged.
    QCoro::Task<std::optional<CloudUser>> signInWithEmail(const QString &email, const QString &password);
    /// Failures pass to the caller.
    QCoro::Task<void> sendPasswordResetEmail(const QString &email);
    /// The data folder of the local back end the accounts live in; empty for a cloud project, which sends
    /// its own reset e-mails (the local back end sends none).
    static QString localDataFolder();
    /// Never fails: every failure is swallowed.
    QCoro::Task<void> signOut();
    /// Re-authenticates the current user with their own e-mail and `password`. Throws AuthServiceError
    /// without contacting the service when nobody is signed in or the user has no e-mail.
    QCoro::Task<void> reauthenticate(const QString &password);
    /// The same checks and re-authentication, then deletes the current account.
    QCoro::Task<void> deleteAccount(const QString &password);
    /// The "changeOwnPassword" callable with {"currentPassword", "newPassword"}: the signed-in account
    /// (the organisation's, or an office-staff member's after their sign-in) sets its own password. A
    /// refusal is a CallableError.
    static QCoro::Task<void> changeOwnPassword(QString currentPassword, QString newPassword);

    static QString noUserMessage();
    static QString missingEmailMessage();

private:
    CloudUser requireUserWithEmail() const;
    CloudAuth &m_auth;
};
