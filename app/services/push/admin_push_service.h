// The office application's push-notification state: this device's push token, kept in the signed-in
// office-staff member's token list of the document store, the subscription that follows token
// changes, and the callback that opens the screen a push message is about. Sign-out takes the
// device's token out of the member's list so the cloud side stops pushing to this device for them.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/core/app_screen.h"
#include "platform/cloud/store_path.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class CloudAuth;
class DocumentStore;
class PushTokenSource;
class SessionService;

class AdminPushService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminPushService)

public:
    /// Opens the screen of a push message, given the message's data.
    using NavigateCallback = std::function<void(const QVariantMap &data)>;

    /// The process-wide store, accounts client and staff session, and a device without push.
    AdminPushService();
    AdminPushService(DocumentStore &store, CloudAuth &auth, SessionService &session,
                     std::unique_ptr<PushTokenSource> tokens);
    ~AdminPushService() override;

    static AdminPushService &instance();
    static ServiceHolder<AdminPushService> &holder();

    /// Once until the next sign-out: takes the device's token (when the device has one), adds it to
    /// the signed-in member's "fcmTokens" and follows the token's changes. Never fails.
    QCoro::Task<void> initialize();
    /// Removes the held token from the member's list (a failure is a debug line), then always drops
    /// the subscription and the token and leaves the service uninitialised. `onNavigate` stays.
    QCoro::Task<void> handleLogout();

    /// The screen a push message opens, by its "type" (a notification wire value).
    static AppScreen targetScreenForPushData(const QVariantMap &data);

    bool isInitialized() const { return m_initialized; }
    const std::optional<QString> &token() const { return m_token; }

    /// Set by the main layout while it is shown.
    NavigateCallback onNavigate;

private:
    /// organizations/{uid}/staff_users/{staffId} of the signed-in account and office-staff member, or
    /// none when either is missing.
    std::optional<StorePath> memberDocument() const;
    QCoro::Task<void> addToken(QString token);
    QCoro::Task<void> removeToken(QString token);
    QCoro::Task<void> replaceToken(QString token);

    DocumentStore *m_store;
    CloudAuth *m_auth;
    SessionService *m_session;
    std::unique_ptr<PushTokenSource> m_tokens;
    bool m_initialized = false;
    std::optional<QString> m_token;
    QMetaObject::Connection m_tokenRefresh;
    quint64 m_generation = 0; ///< bumped by every sign-out: a late token of the old session is dropped
};
