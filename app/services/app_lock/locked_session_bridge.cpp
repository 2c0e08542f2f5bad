/*
 * Moves the office-staff session between the running services and the PIN-sealed vault. Two small
 * adapters forward token and staff calls to the shared services, and the bridge works only through
 * their interfaces. Capturing seals token and user together and then drops the ordinary stored
 * token; restoring opens the vault, adopts the token and logs the user in; releasing writes the
 * token back and empties the vault. Those three operations take turns on one queue, while the
 * vault has a queue of its own, so a clear asked for elsewhere can still overtake a capture and is
 * caught by a ticket.
 */
#include "app/services/app_lock/locked_session_bridge.h"

#include "app/models/staff_user_model.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/session_service.h"
#include "app/services/app_lock/session_vault.h"
#include "platform/stores/protected_store.h"

#include <QCoroTask>
#include <QDebug>

namespace {

/// The token as the shared rota-server service holds it.
class LockedSessionRotaApiToken final : public LockedSessionToken
{
public:
    QCoro::Task<std::optional<QString>> resolve() override
    {
        co_return co_await RotaApiService::instance().resolveSessionToken();
    }
    QCoro::Task<void> store(QString token) override
    {
        co_await RotaApiService::instance().setSessionToken(std::optional<QString>(std::move(token)));
    }
    void adopt(const QString &token) override { RotaApiService::instance().adoptSessionToken(token); }
    QCoro::Task<void> forgetStored() override { co_await RotaApiService::instance().forgetPersistedSessionToken(); }
};

/// The office-staff session as the shared session service holds it.
class LockedSessionServiceStaff final : public LockedSessionStaff
{
public:
    std::optional<StaffUserModel> currentUser() const override { return SessionService::instance().currentUser(); }
    bool isAdmin() const override { return SessionService::instance().isAdmin(); }
    bool mustChangePassword() const override { return SessionService::instance().mustChangePassword(); }
    QCoro::Task<void> login(StaffUserModel user, bool isAdmin, bool mustChangePassword) override
    {
        co_await SessionService::instance().loginStaff(std::move(user), isAdmin, mustChangePassword);
    }
    QCoro::Task<void> logout(QString signInAgainReason) override
    {
        co_await SessionService::instance().logoutStaff(std::optional<QString>(std::move(signInAgainReason)));
    }
};

} // namespace

std::shared_ptr<LockedSessionStore> defaultLockedSession()
{
    return std::make_shared<VaultBackedLockedSession>(SessionVault::instance(),
                                                      std::make_shared<LockedSessionRotaApiToken>(),
                                                      std::make_shared<LockedSessionServiceStaff>());
}

VaultBackedLockedSession::VaultBackedLockedSession(SessionVault &vault, std::shared_ptr<LockedSessionToken> token,
                                                   std::shared_ptr<LockedSessionStaff> staff)
    : m_vault(vault)
    , m_token(std::move(token))
    , m_staff(std::move(staff))
    , m_queue(std::make_unique<SerialTaskQueue>())
{
}

VaultBackedLockedSession::~VaultBackedLockedSession() = default;

QString VaultBackedLockedSession::expiredReason()
{
    return QStringLiteral("Your saved sign-in on this device has expired. Sign in again to carry on \u2014 your "
                          "PIN still works once you have.");
}

QCoro::Task<void> VaultBackedLockedSession::capture(QString pin)
{
    // The turn is held until the coroutine ends, so it spans every await below; dropping it
    // earlier would let a restore or release run in the middle of a seal.
    auto turn = co_await m_queue->next();
    // Any clear asked for from here on (a sign-out, the lock switched off) cancels this seal.
    const quint64 ticket = m_vault.ticket();
    // With nobody signed in, a sealed session left from before must not stay restorable, so the
    // vault is emptied rather than left alone.
    if (!m_staff->currentUser()) {
        co_await m_vault.clear();
        co_return;
    }
    std::optional<QString> token;
    try {
        // Only a missing store is handled here; any other failure passes to the caller before the
        // vault is touched.
        token = co_await m_token->resolve();
    } catch (const ProtectedStoreMissingError &error) {
        qDebug().noquote() << QStringLiteral("LockedSession: no preferences plugin to read the token: ")
                                  + QString::fromUtf8(error.what());
        co_return;
    }
    if (!token) {
        co_await m_vault.clear();
        co_return;
    }
    // Resolving the token suspends, and the user may have signed out in that time, so the earlier
    // check no longer counts and the user is read again.
    const std::optional<StaffUserModel> user = m_staff->currentUser();
    if (!user)
        co_return; // signed out meanwhile; the sign-out cleared the vault
    PersistedSession session;
    session.token = *token;
    session.staffId = user->staffId();
    session.username = user->username();
    session.role = user->role();
    session.isDefaultAdmin = user->isDefaultAdmin();
    session.createdAt = user->createdAt();
    session.isAdminFromToken = m_staff->isAdmin();
    session.mustChangePassword = m_staff->mustChangePassword();
    // False means the vault was cleared after the ticket was taken, or the marker or the sealed
    // text could not be written. The ordinary token then stays where it is, so the session is not
    // lost.
    if (!co_await m_vault.saveUnlessClearedSince(std::move(session), std::move(pin), ticket))
        co_return;
    // The plaintext copy goes only after the vault has been read back and found to hold a text.
    // Forgetting it first could leave no stored copy at all if the seal did not last.
    if (co_await m_vault.hasSession())
        co_await m_token->forgetStored();
}

QCoro::Task<SessionRestoreOutcome> VaultBackedLockedSession::restore(QString pin)
{
    auto turn = co_await m_queue->next();
    SessionUnsealResult result = co_await m_vault.unseal(std::move(pin));
    // An absent session or a wrong PIN returns without touching the token or the staff session, so
    // another attempt starts from the same state.
    switch (result.status) {
    case SessionUnsealStatus::absent:
        co_return SessionRestoreOutcome::nothingToRestore;
    case SessionUnsealStatus::wrongPin:
        co_return SessionRestoreOutcome::wrongPin;
    case SessionUnsealStatus::unusable:
        // The PIN was right but the content is no use, for example an expired token, so the staff
        // session is ended with a reason the user can read.
        co_await m_staff->logout(expiredReason());
        co_return SessionRestoreOutcome::unusable;
    case SessionUnsealStatus::ok:
        break;
    }
    // The vault fills in the session whenever the status is ok, so the dereference holds here.
    const PersistedSession &session = *result.session;
    // The token is adopted in memory only, which keeps the plaintext out of the ordinary store
    // while the lock is on. It comes before the login, so the token is in place once the staff
    // session starts.
    m_token->adopt(session.token);
    co_await m_staff->login(session.toStaffUser(), session.isAdminFromToken, session.mustChangePassword);
    co_return SessionRestoreOutcome::restored;
}

QCoro::Task<void> VaultBackedLockedSession::release()
{
    auto turn = co_await m_queue->next();
    try {
        // Storing comes before the vault is cleared, so the sealed copy outlives the write. A
        // failure other than a missing store leaves this method here and the vault keeps its
        // content.
        if (const std::optional<QString> token = co_await m_token->resolve())
            co_await m_token->store(*token);
    } catch (const ProtectedStoreMissingError &error) {
        qDebug().noquote() << QStringLiteral("LockedSession: could not restore the plaintext token: ")
                                  + QString::fromUtf8(error.what());
    }
    co_await m_vault.clear();
}

QCoro::Task<bool> VaultBackedLockedSession::hasPersistedSession()
{
    // Takes no turn on the bridge's queue; the vault's own queue orders this read against its
    // saves and clears.
    co_return co_await m_vault.hasSession();
}
