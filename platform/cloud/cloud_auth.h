// The organisation's cloud account: sign-in, tokens and the signed-in user the root application routes by.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

/// The signed-in cloud user.
struct CloudUser
{
    QString uid;
    QString email; ///< empty for accounts without one (custom-token sign-in)

    bool operator==(const CloudUser &other) const = default;
};

/// Accounts client behind an interface: the REST client in production, fakes in tests. Every
/// failure is a CloudAuthError carrying the service's code. Runs on the UI thread.
class CloudAuth : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CloudAuth() override = default;

    /// The signed-in user, or none.
    virtual std::optional<CloudUser> currentUser() const = 0;
    /// False until the sign-in kept from the last run has been restored or dropped; `userChanged`
    /// fires once it is known.
    virtual bool isUserKnown() const = 0;

    virtual QCoro::Task<CloudUser> signInWithEmailAndPassword(const QString &email, const QString &password) = 0;
    virtual QCoro::Task<CloudUser> signInWithCustomToken(const QString &token) = 0;
    /// Asks the service to send its password-reset e-mail.
    virtual QCoro::Task<void> sendPasswordResetEmail(const QString &email) = 0;
    /// Forgets the signed-in user locally; never fails.
    virtual void signOut() = 0;
    /// Signs the current user in again with their own e-mail and `password` (fresh tokens). Fails
    /// with "NO_CURRENT_USER" without a request when nobody is signed in, "USER_MISMATCH" when the
    /// credentials belong to another account.
    virtual QCoro::Task<void> reauthenticate(const QString &password) = 0;
    /// Deletes the signed-in account, then signs out. "NO_CURRENT_USER" when nobody is signed in.
    virtual QCoro::Task<void> deleteCurrentUser() = 0;
    /// The current user's ID token, refreshed through the secure token service when it is within
    /// five minutes of expiry (or always, with `forceRefresh`). "NO_CURRENT_USER" when nobody is signed in.
    virtual QCoro::Task<QString> idToken(bool forceRefresh = false) = 0;

    /// The process-wide client: the REST client over CloudOptions::active() unless a test installed another.
    static CloudAuth &instance();
    static void install(std::unique_ptr<CloudAuth> auth); ///< tests; nullptr restores the default

Q_SIGNALS:
    /// The user after every sign-in, sign-out, deletion or restore (none when signed out).
    void userChanged(const std::optional<CloudUser> &user);
};
