// The one fake of the cloud accounts client for tests of every layer: no network, scripted answers, and
// a record of what was asked.
#pragma once

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_error.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace testsupport {

class FakeCloudAuth : public CloudAuth
{
public:
    /// The organisation account most tests sign in as.
    static CloudUser owner() { return CloudUser{QStringLiteral("org-1"), QStringLiteral("owner@example.org")}; }

    /// Signed in as this user (none: signed out). setUser() also tells the listeners.
    std::optional<CloudUser> user;
    /// What idToken() gives; none: "id-token-of-<uid>".
    std::optional<QString> token;
    /// idToken() fails with this code when set.
    std::optional<QString> tokenFailureCode;
    /// The e-mail sign-in fails with "INVALID_PASSWORD".
    bool failSignIn = false;
    /// Whom a custom-token sign-in signs in; none: nobody (the sign-in yields an empty user).
    std::optional<CloudUser> customTokenUser;

    /// "signIn <email>|<password>", "reset <email>" and "signOut", in order.
    QStringList calls;
    /// The custom tokens signed in with, in order.
    QStringList customTokens;
    int tokenRequests = 0;

    void setUser(std::optional<CloudUser> next)
    {
        user = std::move(next);
        Q_EMIT userChanged(user);
    }

    std::optional<CloudUser> currentUser() const override { return user; }
    bool isUserKnown() const override { return true; }
    QCoro::Task<CloudUser> signInWithEmailAndPassword(const QString &email, const QString &password) override
    {
        calls << QStringLiteral("signIn ") + email + QStringLiteral("|") + password;
        if (failSignIn)
            throw CloudAuthError(QStringLiteral("INVALID_PASSWORD"), QStringLiteral("INVALID_PASSWORD"), 400);
        setUser(CloudUser{user ? user->uid : QStringLiteral("org1"), email});
        co_return CloudUser(*user);
    }
    QCoro::Task<CloudUser> signInWithCustomToken(const QString &customToken) override
    {
        customTokens << customToken;
        if (customTokenUser)
            setUser(customTokenUser);
        co_return user.value_or(CloudUser{});
    }
    QCoro::Task<void> sendPasswordResetEmail(const QString &email) override
    {
        calls << QStringLiteral("reset ") + email;
        co_return;
    }
    void signOut() override
    {
        calls << QStringLiteral("signOut");
        setUser(std::nullopt);
    }
    QCoro::Task<void> reauthenticate(const QString &) override { co_return; }
    QCoro::Task<void> deleteCurrentUser() override { co_return; }
    QCoro::Task<QString> idToken(bool) override
    {
        ++tokenRequests;
        if (tokenFailureCode)
            throw CloudAuthError(*tokenFailureCode, QStringLiteral("scripted"));
        if (!user)
            throw CloudAuthError(QStringLiteral("NO_CURRENT_USER"), QStringLiteral("No user logged in"));
        co_return token ? QString(*token) : QStringLiteral("id-token-of-") + user->uid;
    }
};

} // namespace testsupport
