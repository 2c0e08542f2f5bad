/*
 * Keeps this device's push token in the signed-in member's token list, and maps a push message's
 * data to a screen. initialize asks the token source, subscribes to token changes and adds the
 * token; each change then goes through replaceToken, which removes the old token before adding the
 * new one. Both compare m_generation after their first wait, so a sign-out meanwhile stops them.
 * handleLogout needs the account and the staff session still signed in, because the document to
 * clean is looked up from them at that moment.
 */
#include "app/services/push/admin_push_service.h"

#include "app/models/doc_value.h"
#include "app/models/notification_model.h"
#include "app/services/logger_service.h"
#include "app/services/push/push_token_source.h"
#include "app/services/session_service.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/document_store.h"

#include <QDebug>
#include <QPointer>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

const QString &pushTokensKey()
{
    static const QString key = u"fcmTokens"_s;
    return key;
}

} // namespace

AdminPushService::AdminPushService()
    : AdminPushService(DocumentStore::instance(), CloudAuth::instance(), SessionService::instance(),
                       std::make_unique<NoPushTokenSource>())
{
}

// The store, account and session are borrowed and must stay alive while the service uses them; the
// token source is owned.
AdminPushService::AdminPushService(DocumentStore &store, CloudAuth &auth, SessionService &session,
                                   std::unique_ptr<PushTokenSource> tokens)
    : m_store(&store)
    , m_auth(&auth)
    , m_session(&session)
    , m_tokens(std::move(tokens))
{
}

AdminPushService::~AdminPushService() = default;

ServiceHolder<AdminPushService> &AdminPushService::holder()
{
    static ServiceHolder<AdminPushService> h(AppServices::Tier::services,
                                             [] { return std::make_unique<AdminPushService>(); });
    return h;
}

AdminPushService &AdminPushService::instance()
{
    return holder().instance();
}

AppScreen AdminPushService::targetScreenForPushData(const QVariantMap &data)
{
    const QVariant type = data.value(u"type"_s);
    // A missing or non-string type, say the number 7, is passed on as none rather than turned into
    // text.
    const std::optional<QString> wire =
        type.metaType().id() == QMetaType::QString ? std::optional<QString>(type.toString()) : std::nullopt;
    switch (notificationTypeFromWire(wire)) {
    case NotificationType::sickRequest:
    case NotificationType::holidayRequest:
        return AppScreen::holidays;
    case NotificationType::availabilitySubmitted:
        return AppScreen::shiftAvailability;
    case NotificationType::swapRequest:
        return AppScreen::swaps;
    case NotificationType::profileEditRequest:
        return AppScreen::profileRequests;
    case NotificationType::handoverNoteFollowUpDue:
    case NotificationType::periodicEntryOverdue:
        return AppScreen::handoverNotes;
    case NotificationType::taskOverdue:
        return AppScreen::checklists;
    case NotificationType::credentialExpiryDue:
        return AppScreen::compliance;
    case NotificationType::rightToWorkFollowUpDue:
        return AppScreen::rightToWork;
    case NotificationType::shiftNoShow:
        return AppScreen::attendance;
    // Without a default label, a compiler can warn when a new notification type has no case here.
    case NotificationType::other:
        break;
    }
    return AppScreen::dashboard;
}

std::optional<StorePath> AdminPushService::memberDocument() const
{
    const auto user = m_auth->currentUser();
    const auto &member = m_session->currentUser();
    // An empty id counts as missing, since it would leave a path segment blank. Ids u1 and s7 give
    // organizations/u1/staff_users/s7.
    if (!user || user->uid.isEmpty() || !member || member->staffId().isEmpty())
        return std::nullopt;
    return StorePath::parse(u"organizations"_s).child(user->uid).child(u"staff_users"_s).child(member->staffId());
}

QCoro::Task<void> AdminPushService::initialize()
{
    if (m_initialized)
        co_return;
    // Set before the first wait, so a second call made while the token is awaited returns at once
    // instead of subscribing twice.
    m_initialized = true;
    const quint64 generation = m_generation;
    QPointer<AdminPushService> self(this);
    std::optional<QString> token;
    try {
        token = co_await m_tokens->currentToken();
    } catch (...) {
        qDebug().noquote() << u"AdminPushService: could not get the device's push token: "_s
                                  + LoggerService::describe(std::current_exception());
    }
    // Signed out (or gone) while the platform answered: the token belongs to nobody now.
    if (!self || m_generation != generation)
        co_return;
    // Subscribed even when there is no token yet: one that arrives later is then registered
    // through replaceToken.
    m_tokenRefresh = connect(m_tokens.get(), &PushTokenSource::tokenRefreshed, this,
                             [this](const QString &fresh) { replaceToken(fresh); });
    if (!token || token->isEmpty())
        co_return;
    // Held before the write, so a token change or sign-out during it knows which token to remove.
    m_token = *token;
    co_await addToken(*token);
}

QCoro::Task<void> AdminPushService::replaceToken(QString token)
{
    if (token.isEmpty() || m_token == token)
        co_return;
    const std::optional<QString> previous = m_token;
    // Held before the removal is awaited, so a repeated signal for the same token stops at the
    // check above.
    m_token = token;
    const quint64 generation = m_generation;
    QPointer<AdminPushService> self(this);
    if (previous)
        co_await removeToken(*previous);
    if (!self || m_generation != generation)
        co_return;
    co_await addToken(token);
}

QCoro::Task<void> AdminPushService::addToken(QString token)
{
    try {
        const std::optional<StorePath> doc = memberDocument();
        if (!doc)
            co_return;
        // The store client has no array-union write: read the list and write it back with the token
        // added, keeping every other token and key.
        const DocumentSnapshot snapshot = co_await m_store->getDocument(*doc);
        QStringList tokens = DocReader(snapshot.data, "staff user").stringList(pushTokensKey());
        // Already listed, for example from an earlier run: no write and no duplicate.
        if (tokens.contains(token))
            co_return;
        tokens.append(token);
        DocMap fields;
        fields.set(pushTokensKey(), DocValue::fromStringList(tokens));
        co_await m_store->mergeDocument(*doc, fields);
    } catch (...) {
        qDebug().noquote() << u"AdminPushService: failed to register FCM token: "_s
                                  + LoggerService::describe(std::current_exception());
    }
}

QCoro::Task<void> AdminPushService::removeToken(QString token)
{
    try {
        const std::optional<StorePath> doc = memberDocument();
        if (!doc)
            co_return;
        DocMap fields;
        // Names just the one token to take out, so the list need not be read first.
        fields.set(pushTokensKey(), DocValue::arrayRemove(DocList(1, DocValue(token))));
        co_await m_store->mergeDocument(*doc, fields);
    } catch (...) {
        qDebug().noquote() << u"AdminPushService: failed to remove FCM token: "_s
                                  + LoggerService::describe(std::current_exception());
    }
}

QCoro::Task<void> AdminPushService::handleLogout()
{
    // Raised before any wait: an initialize that started with 0 finds 1 when it resumes and stops
    // before subscribing.
    ++m_generation;
    const std::optional<QString> token = m_token;
    QPointer<AdminPushService> self(this);
    if (token) {
        try {
            co_await removeToken(*token);
        } catch (...) {
            qDebug().noquote() << u"AdminPushService: handleLogout cleanup failed: "_s
                                      + LoggerService::describe(std::current_exception());
        }
    }
    if (!self)
        co_return;
    // Without this, the next initialize would add a second subscription and each token change
    // would be handled twice. m_initialized is cleared last, so initialize does nothing until the
    // removal has ended.
    disconnect(m_tokenRefresh);
    m_tokenRefresh = {};
    m_token.reset();
    m_initialized = false;
}
