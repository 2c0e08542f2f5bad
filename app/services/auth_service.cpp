/*
 * Passes sign-in, password reset, re-authentication, deletion and sign-out on to one cloud
 * accounts client, held by reference, so a client handed in must outlive this object.
 * Re-authentication and deletion first check locally that somebody is signed in with an e-mail.
 * The password change goes through a server function instead of that client.
 */
#include "app/services/auth_service.h"

#include "platform/cloud/cloud_options.h"

#include "app/services/app_functions.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

AuthService::AuthService() : m_auth(CloudAuth::instance()) {}

AuthService::AuthService(CloudAuth &auth) : m_auth(auth) {}

QString AuthService::noUserMessage()
{
    return u"No user logged in"_s;
}
QString AuthService::missingEmailMessage()
{
    return u"User email is missing"_s;
}

QCoro::Task<std::optional<CloudUser>> AuthService::signInWithEmail(const QString &email, const QString &password)
{
    CloudUser user = co_await m_auth.signInWithEmailAndPassword(email, password);
    co_return std::optional<CloudUser>(std::move(user));
}

QString AuthService::localDataFolder()
{
    return CloudOptions::active().localDataFolder;
}

QCoro::Task<void> AuthService::sendPasswordResetEmail(const QString &email)
{
    co_await m_auth.sendPasswordResetEmail(email);
}

QCoro::Task<void> AuthService::signOut()
{
    try {
        m_auth.signOut();
    } catch (const std::exception &e) {
        // Signing out must never fail towards the caller; the local session is dropped regardless.
        qDebug() << "AuthService: sign-out failed:" << e.what();
    } catch (...) {
        qDebug() << "AuthService: sign-out failed";
    }
    // Nothing is awaited in this function, so this statement is what makes it a coroutine.
    co_return;
}

// The missing user is tested before the missing e-mail, and either one throws before a request is
// made. Callers here ignore the returned copy and rely on the throw, which reaches their own
// caller through the awaited task.
CloudUser AuthService::requireUserWithEmail() const
{
    const std::optional<CloudUser> user = m_auth.currentUser();
    if (!user)
        throw AuthServiceError(noUserMessage());
    if (user->email.isEmpty())
        throw AuthServiceError(missingEmailMessage());
    return *user;
}

QCoro::Task<void> AuthService::reauthenticate(const QString &password)
{
    requireUserWithEmail();
    co_await m_auth.reauthenticate(password);
}

QCoro::Task<void> AuthService::deleteAccount(const QString &password)
{
    requireUserWithEmail();
    // A failure thrown here ends the coroutine, so the deletion below runs only after a successful
    // re-authentication.
    co_await m_auth.reauthenticate(password);
    co_await m_auth.deleteCurrentUser();
}

QCoro::Task<void> AuthService::changeOwnPassword(QString currentPassword, QString newPassword)
{
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["currentPassword"] = currentPassword.toStdString();
    data["newPassword"] = newPassword.toStdString();
    co_await AppFunctions::call(u"changeOwnPassword"_s, std::move(data), CallableFunctions::Result::Object);
}
