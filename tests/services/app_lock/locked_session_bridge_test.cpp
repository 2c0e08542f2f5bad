/*
 * Checks how VaultBackedLockedSession moves a signed-in session between the token service, the
 * staff session and a vault sealed with the PIN. Capturing reads the token, seals it with the user
 * and drops the stored copy; restoring unseals it, adopts the token in memory and logs the staff
 * in; releasing writes the token back and clears the vault. The token and staff fakes keep their
 * state in public fields, which the tests set and read directly. The last two tests hold the token
 * read halfway to show what a sign-out or a release does to a capture in progress.
 */
#include "app/services/app_lock/locked_session_bridge.h"
#include "tests/services/app_lock/vault_fixture.h"

#include "app/models/staff_user_model.h"

#include "tests/platform/stores/wait_task.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QCoroSignal>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using testwait::wait;

/// The rota-server service's token, with its ordinary store, and a gate that can hold `resolve`.
class FakeSessionToken final : public LockedSessionToken
{
public:
    // With holdResolve set, the call is suspended until open() renames the gate. The flag is read
    // once on entry, so clearing it later doesn't free a call that is already waiting.
    QCoro::Task<std::optional<QString>> resolve() override
    {
        calls.append(u"resolve"_s);
        if (holdResolve)
            co_await qCoro(&gate, &QObject::objectNameChanged);
        if (storeMissing)
            throw ProtectedStoreMissingError("no store");
        co_return std::optional<QString>(memory); // a copy: QCoro moves from a plain lvalue
    }
    // Sets both copies, whereas adopt() leaves `stored` alone; the tests tell the two paths apart
    // by that.
    QCoro::Task<void> store(QString token) override
    {
        calls.append(u"store"_s);
        memory = token;
        stored = token;
        co_return;
    }
    void adopt(const QString &token) override
    {
        calls.append(u"adopt"_s);
        memory = token;
    }
    // Only the stored copy goes; the one in memory stays usable for the running session.
    QCoro::Task<void> forgetStored() override
    {
        calls.append(u"forget"_s);
        stored.reset();
        co_return;
    }
    // Qt emits objectNameChanged only when the name really differs, so each call lengthens it by
    // one character.
    void open() { gate.setObjectName(gate.objectName() + u'x'); }

    std::optional<QString> memory;
    std::optional<QString> stored;
    bool storeMissing = false;
    bool holdResolve = false;
    QObject gate;
    QStringList calls;
};

/// The staff session; logging out drops the token and clears the vault, as the session service does.
class FakeStaff final : public LockedSessionStaff
{
public:
    FakeStaff(SessionVault &vault, FakeSessionToken &token) : m_vault(vault), m_token(token) {}
    std::optional<StaffUserModel> currentUser() const override { return user; }
    bool isAdmin() const override { return admin; }
    bool mustChangePassword() const override { return mustChange; }
    QCoro::Task<void> login(StaffUserModel u, bool isAdminFlag, bool mustChangeFlag) override
    {
        user = std::move(u);
        admin = isAdminFlag;
        mustChange = mustChangeFlag;
        co_return;
    }
    // The fields are reset before the wait for the vault, so the user and token are already gone
    // while it is being cleared.
    QCoro::Task<void> logout(QString reason) override
    {
        user.reset();
        lastReason = reason;
        m_token.memory.reset();
        m_token.stored.reset();
        co_await m_vault.clear();
    }

    std::optional<StaffUserModel> user;
    bool admin = false;
    bool mustChange = false;
    std::optional<QString> lastReason;

private:
    SessionVault &m_vault;
    FakeSessionToken &m_token;
};

class LockedSessionBridgeTest : public VaultFixture
{
protected:
    // Sets the fields directly instead of calling login() and store(), which keeps the call log
    // empty. Both flags are true, against a default of false, so that a flag lost on the way
    // through the vault shows.
    void signIn()
    {
        const PersistedSession s = liveSession();
        staff->user = s.toStaffUser();
        staff->admin = true;
        staff->mustChange = true;
        token->memory = s.token;
        token->stored = s.token;
    }

    // The order of these members matters: the staff fake and the bridge are built from the ones
    // above them, and destruction in reverse keeps the references to the vault valid until their
    // users are gone.
    SessionVault vault = makeVault();
    std::shared_ptr<FakeSessionToken> token = std::make_shared<FakeSessionToken>();
    std::shared_ptr<FakeStaff> staff = std::make_shared<FakeStaff>(vault, *token);
    VaultBackedLockedSession bridge{vault, token, staff};
};

TEST_F(LockedSessionBridgeTest, CaptureSealsTheSessionAndDropsTheStoredToken)
{
    signIn();
    wait(bridge.capture(u"123456"_s));
    EXPECT_TRUE(wait(bridge.hasPersistedSession()));
    EXPECT_EQ(token->stored, std::nullopt);
    EXPECT_EQ(token->memory, liveSession().token);

    // Opens the vault without the bridge, so what was sealed is checked independently of
    // restore().
    const SessionUnsealResult opened = wait(vault.unseal(u"123456"_s));
    ASSERT_EQ(opened.status, SessionUnsealStatus::ok);
    EXPECT_EQ(opened.session->username, u"ada.admin"_s);
    EXPECT_TRUE(opened.session->isAdminFromToken);
    EXPECT_TRUE(opened.session->mustChangePassword);
}

TEST_F(LockedSessionBridgeTest, CaptureWithoutAUserOrTokenClearsTheVaultAndLeavesTheTokenStore)
{
    // A sealed record is planted first; with an empty vault the check below would pass even if
    // capture() cleared nothing.
    storeSealed(sealText("{}", u"123456"_s));
    wait(bridge.capture(u"123456"_s));
    EXPECT_FALSE(wait(bridge.hasPersistedSession()));

    signIn();
    // Now there is a user but no token in memory. The vault is cleared again, yet the stored token
    // must stay, as no sealed copy replaces it.
    token->memory.reset();
    storeSealed(sealText("{}", u"123456"_s));
    wait(bridge.capture(u"123456"_s));
    EXPECT_FALSE(wait(bridge.hasPersistedSession()));
    EXPECT_EQ(token->stored, liveSession().token);
}

TEST_F(LockedSessionBridgeTest, AMissingTokenStoreEndsCaptureButNotRelease)
{
    signIn();
    wait(bridge.capture(u"123456"_s));
    token->storeMissing = true;
    // A different PIN makes an unwanted new seal visible, because the first PIN would then no
    // longer open the vault.
    wait(bridge.capture(u"654321"_s));
    // Nothing sealed anew and nothing cleared: the old PIN still opens.
    EXPECT_EQ(wait(vault.unseal(u"123456"_s)).status, SessionUnsealStatus::ok);

    wait(bridge.release());
    EXPECT_FALSE(wait(bridge.hasPersistedSession()));
}

TEST_F(LockedSessionBridgeTest, RestoreAdoptsTheTokenAndStartsTheSealedSession)
{
    signIn();
    wait(bridge.capture(u"123456"_s));
    // Plays a fresh start: user, flags and the token in memory are gone, and only the sealed copy
    // is left.
    staff->user.reset();
    staff->admin = staff->mustChange = false;
    token->memory.reset();
    token->calls.clear();

    // The wrong PIN comes first to show that a failed try leaves the sealed session in place for
    // the right one.
    EXPECT_EQ(wait(bridge.restore(u"000000"_s)), SessionRestoreOutcome::wrongPin);
    EXPECT_EQ(staff->user, std::nullopt);
    EXPECT_EQ(wait(bridge.restore(u"123456"_s)), SessionRestoreOutcome::restored);
    EXPECT_EQ(staff->user, liveSession().toStaffUser());
    EXPECT_TRUE(staff->admin);
    EXPECT_TRUE(staff->mustChange);
    EXPECT_EQ(token->memory, liveSession().token);
    EXPECT_EQ(token->stored, std::nullopt); // adopted in memory only
    EXPECT_THAT(token->calls, ::testing::ElementsAre(u"adopt"_s));

    wait(vault.clear());
    EXPECT_EQ(wait(bridge.restore(u"123456"_s)), SessionRestoreOutcome::nothingToRestore);
}

TEST_F(LockedSessionBridgeTest, AnExpiredSealedSessionEndsTheStaffSession)
{
    signIn();
    wait(bridge.capture(u"123456"_s));
    now = now.addDays(1);
    EXPECT_EQ(wait(bridge.restore(u"123456"_s)), SessionRestoreOutcome::unusable);
    EXPECT_EQ(staff->user, std::nullopt);
    // `lastReason` is set only in FakeStaff::logout(), so the bridge must have ended the session
    // through it.
    EXPECT_EQ(staff->lastReason,
              std::optional<QString>(u"Your saved sign-in on this device has expired. Sign in "
                                     u"again to carry on \u2014 your PIN still works once you have."_s));
    EXPECT_FALSE(wait(bridge.hasPersistedSession()));
}

TEST_F(LockedSessionBridgeTest, ReleaseWritesTheTokenBackAndClearsTheVault)
{
    signIn();
    wait(bridge.capture(u"123456"_s));
    ASSERT_EQ(token->stored, std::nullopt);
    wait(bridge.release());
    EXPECT_EQ(token->stored, liveSession().token);
    EXPECT_FALSE(wait(bridge.hasPersistedSession()));
}

TEST_F(LockedSessionBridgeTest, ASignOutDuringASealLeavesNothingToRestore)
{
    signIn();
    token->holdResolve = true;
    bool captured = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await bridge.capture(u"123456"_s);
        captured = true;
    };
    // A QCoro task starts running when it is called, so this gets as far as the gate and returns.
    // The lambda is a named variable because the suspended coroutine still uses its captures.
    run(); // waits in the token read
    wait(staff->logout(u"signed out"_s));
    // logout() has just reset this field. Without setting it again the capture would find no
    // token, and the test would not show that a seal overtaken by a sign-out is given up.
    token->memory = liveSession().token; // a late answer still carrying the old token
    token->open();
    EXPECT_TRUE(testsupport::waitUntil([&] { return captured; }, 5000));

    EXPECT_FALSE(wait(bridge.hasPersistedSession()));
    EXPECT_EQ(wait(vault.unseal(u"123456"_s)).status, SessionUnsealStatus::absent);
}

TEST_F(LockedSessionBridgeTest, SwitchingTheLockOffWaitsForAPendingSeal)
{
    signIn();
    token->holdResolve = true;
    bool captured = false;
    bool released = false;
    auto capture = [&]() -> QCoro::Task<void> {
        co_await bridge.capture(u"123456"_s);
        captured = true;
    };
    auto release = [&]() -> QCoro::Task<void> {
        co_await bridge.release();
        released = true;
    };
    capture();
    release();
    // Cleared before the gate opens, so a later resolve() does not stop there and wait for a
    // second open().
    token->holdResolve = false;
    token->open();
    EXPECT_TRUE(testsupport::waitUntil([&] { return captured && released; }, 5000));

    // The seal finished first (and dropped the stored token); the release then put it back.
    EXPECT_EQ(token->stored, liveSession().token);
    EXPECT_FALSE(wait(bridge.hasPersistedSession()));
    // The log ends with the write made by release(), so the capture's "forget" came before it and
    // could not wipe the restored token.
    EXPECT_EQ(token->calls.last(), u"store"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
