// The accounts client over the identity and secure-token REST protocols.
#pragma once

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_options.h"

#include <QDateTime>
#include <QNetworkAccessManager>

#include <functional>
#include <optional>

class ProtectedStore;

/// Keeps the signed-in user's tokens in memory and, when given a protected store, the user and the
/// refresh token there (never in the clear elsewhere), so the sign-in survives a restart.
class RestCloudAuth final : public CloudAuth
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RestCloudAuth)
public:
    using Clock = std::function<QDateTime()>;
    /// How long one account request may take, as long as a callable function call.
    static constexpr int defaultTimeoutMs = 60000;

    /// Without `persistence` the user is known (none) at once; with it, call restore().
    explicit RestCloudAuth(const CloudOptions &options, ProtectedStore *persistence = nullptr,
                           QObject *parent = nullptr);
    ~RestCloudAuth() override;

    /// Tests: the clock that decides when the ID token is due for a refresh.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    /// Tests: the time limit of each request; past it the request fails with "NETWORK_REQUEST_FAILED",
    /// "The request timed out".
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

    /// Reads the sign-in kept from the last run; a missing or unreadable one leaves nobody signed in.
    /// Ends with `userChanged`. Never fails.
    QCoro::Task<void> restore();

    std::optional<CloudUser> currentUser() const override;
    bool isUserKnown() const override { return m_known; }
    QCoro::Task<CloudUser> signInWithEmailAndPassword(const QString &email, const QString &password) override;
    QCoro::Task<CloudUser> signInWithCustomToken(const QString &token) override;
    QCoro::Task<void> sendPasswordResetEmail(const QString &email) override;
    void signOut() override;
    QCoro::Task<void> reauthenticate(const QString &password) override;
    QCoro::Task<void> deleteCurrentUser() override;
    QCoro::Task<QString> idToken(bool forceRefresh = false) override;

    /// The protected-store key of the kept sign-in.
    QString persistenceKey() const;

private:
    struct Session
    {
        CloudUser user;
        QString idToken;
        QString refreshToken;
        QDateTime expiresAt; ///< UTC
    };

    void adopt(Session session);
    void persist();
    void setUser(std::optional<CloudUser> user);

    CloudOptions m_options;
    ProtectedStore *m_persistence;
    QNetworkAccessManager m_network;
    Clock m_clock;
    std::optional<Session> m_session;
    bool m_known;
    int m_timeoutMs = defaultTimeoutMs;
};
