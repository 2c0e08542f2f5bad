// Push-token bookkeeping against the local back end: the device token in the office-staff member's
// "fcmTokens", its removal at sign-out, the reset, and the screen a push message opens.
#include "app/services/push/admin_push_service.h"

#include "app/models/doc_value.h"
#include "app/models/staff_user_model.h"
#include "app/services/push/push_token_source.h"
#include "app/services/session_service.h"
#include "platform/cloud/cloud_error.h"
#include "tests/services/firestore_service/store_fixture.h"
#include "tests/support/wait_until.h"

#include <QTest>
#include <QVariantMap>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using storetest::run;

/// A device whose push platform hands out `token`.
class ScriptedTokens final : public PushTokenSource
{
public:
    // Empty until a test sets it. currentToken() reads it when called, so set it before
    // initialize().
    std::optional<QString> token;
    QCoro::Task<std::optional<QString>> currentToken() override { co_return token; }
    // Only raises the signal and leaves `token` as it was, so currentToken() would still hand out
    // the earlier value afterwards.
    void refresh(const QString &t) { Q_EMIT tokenRefreshed(t); }
};

/// Counts the store calls and refuses merges while `refuseMerges` is set.
class WatchedStore final : public storetest::ForwardingStore
{
public:
    using ForwardingStore::ForwardingStore;
    // Not a coroutine: the call is counted the moment it is made, and the inner store's task is
    // returned as it is.
    QCoro::Task<DocumentSnapshot> getDocument(const StorePath &d, int t) override
    {
        ++calls;
        return m_inner.getDocument(d, t);
    }
    QCoro::Task<void> mergeDocument(const StorePath &d, const DocMap &m) override
    {
        // Counted ahead of the refusal check, so a refused merge counts as a call too.
        ++calls;
        // With no coroutine here, the error leaves the call itself instead of waiting in the
        // returned task. A caller that makes and awaits the call inside one try block catches
        // either form.
        if (refuseMerges)
            throw DocumentStoreError(u"PERMISSION_DENIED"_s, u"refused"_s);
        return m_inner.mergeDocument(d, m);
    }
    // Covers reads and merges made through this wrapper. What a test does directly on m_store is
    // not counted, so seeding and checking leave the number alone.
    int calls = 0;
    bool refuseMerges = false;
};

/// Collects debug lines while it lives.
class DebugLines
{
public:
    // Sets the target list before installing the handler, so the first message already has
    // somewhere to go. Keep one instance alive at a time: the list pointer is shared, and the
    // destructor of a second instance would clear it for the first.
    DebugLines()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&DebugLines::handle);
    }
    ~DebugLines()
    {
        // The handler goes before the pointer is cleared, and both before m_lines is destroyed, so
        // later messages reach the previous handler and not a dead list.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    bool contains(const QString &prefix) const
    {
        // Matches the start of a line only, since the text of the error may follow the fixed
        // wording.
        return std::any_of(m_lines.cbegin(), m_lines.cend(), [&](const QString &l) { return l.startsWith(prefix); });
    }

private:
    // Stores the text without its type, so contains() cannot tell a debug line from a warning.
    // Nothing is passed on to the previous handler while the object lives.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (s_lines)
            s_lines->append(text);
    }
    // Qt takes a plain function pointer as message handler, which cannot carry an object, so the
    // current list is reached through this static.
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// Gives each test a service wired to a counted store and a scripted token source, with a session
// of its own.
class AdminPushServiceTest : public storetest::StoreFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below dereference m_store and m_auth.
        StoreFixture::SetUp();
        m_watched = std::make_unique<WatchedStore>(*m_store);
        auto tokens = std::make_unique<ScriptedTokens>();
        // The raw pointer is taken before ownership moves into the service; after the move
        // `tokens` is null.
        m_tokens = tokens.get();
        m_push = std::make_unique<AdminPushService>(*m_watched, *m_auth, m_session, std::move(tokens));
    }
    void TearDown() override
    {
        // Takes things down in reverse order of building: the service was given the watched store
        // by reference, and the watched store wraps m_store, so each user goes before what it
        // uses.
        m_push.reset();
        m_watched.reset();
        StoreFixture::TearDown();
    }
    void signInStaff(const QString &staffId)
    {
        run(m_session.loginStaff(StaffUserModel(staffId, u"jo"_s, false, u"admin"_s, QDateTime::currentDateTime()),
                                 true, false));
    }
    StorePath memberDoc(const QString &staffId) const
    {
        return StorePath::parse(u"organizations"_s).child(m_uid).child(u"staff_users"_s).child(staffId);
    }
    // Reads through m_store, not m_watched, so looking at the result never changes the call count.
    QStringList storedTokens(const QString &staffId)
    {
        return DocReader(run(m_store->getDocument(memberDoc(staffId))).data).stringList(u"fcmTokens"_s);
    }

    SessionService m_session;
    std::unique_ptr<WatchedStore> m_watched;
    // Owned by m_push and valid only until that is reset.
    ScriptedTokens *m_tokens = nullptr;
    std::unique_ptr<AdminPushService> m_push;
};

TEST_F(AdminPushServiceTest, WithoutAPushPlatformNothingIsRegisteredAndSignOutOnlyResets)
{
    // A second service beside m_push, which this test never initializes, so the calls counted at
    // the end can only come from this one.
    AdminPushService desktop(*m_watched, *m_auth, m_session, std::make_unique<NoPushTokenSource>());
    signInStaff(u"s1"_s);
    run(desktop.initialize());
    // Initialization counts as done even when the source has no token to give.
    EXPECT_TRUE(desktop.isInitialized());
    EXPECT_EQ(desktop.token(), std::nullopt);
    run(desktop.handleLogout());
    EXPECT_FALSE(desktop.isInitialized());
    EXPECT_EQ(m_watched->calls, 0); // no token held: the store is never reached
}

TEST_F(AdminPushServiceTest, TokenJoinsTheMembersListAndLeavesItAtSignOut)
{
    // The list already holds "dev", so registering the same token must not add it again.
    run(m_store->setDocument(memberDoc(u"s1"_s), {{u"fcmTokens"_s, DocValue::fromStringList({u"other"_s, u"dev"_s})},
                                                  {u"role"_s, DocValue(u"admin"_s)}}));
    signInStaff(u"s1"_s);
    m_tokens->token = u"dev"_s;
    run(m_push->initialize());
    run(m_push->initialize()); // a second time changes nothing
    // The comparison includes order: "dev" may be neither doubled nor moved in front of "other".
    EXPECT_EQ(storedTokens(u"s1"_s), (QStringList{u"other"_s, u"dev"_s}));

    // Every copy leaves the list; other tokens and keys stay; `onNavigate` is kept.
    run(m_store->setDocument(memberDoc(u"s1"_s),
                             {{u"fcmTokens"_s, DocValue::fromStringList({u"dev"_s, u"other"_s, u"dev"_s})},
                              {u"role"_s, DocValue(u"admin"_s)}}));
    m_push->onNavigate = [](const QVariantMap &) {};
    run(m_push->handleLogout());
    EXPECT_EQ(storedTokens(u"s1"_s), QStringList{u"other"_s});
    // The untouched role shows that removal merges the token list into the document and does not
    // replace the document.
    EXPECT_EQ(run(m_store->getDocument(memberDoc(u"s1"_s))).data.value(u"role"_s), DocValue(u"admin"_s));
    EXPECT_FALSE(m_push->isInitialized());
    EXPECT_EQ(m_push->token(), std::nullopt);
    ASSERT_TRUE(m_push->onNavigate);
}

TEST_F(AdminPushServiceTest, RefreshedTokenReplacesTheOldOneUntilSignOut)
{
    signInStaff(u"s2"_s); // no document yet: registering creates it
    m_tokens->token = u"t1"_s;
    run(m_push->initialize());
    EXPECT_EQ(storedTokens(u"s2"_s), QStringList{u"t1"_s});

    m_tokens->refresh(u"t2"_s);
    // The signal gives the test no task to await, so the stored list is polled until it holds
    // exactly "t2"; "t1" must be gone as well.
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedTokens(u"s2"_s) == QStringList{u"t2"_s}; }, 10000));
    EXPECT_EQ(m_push->token(), u"t2"_s);

    run(m_push->handleLogout());
    EXPECT_TRUE(storedTokens(u"s2"_s).isEmpty());
    // Taken after sign-out has finished, so the removal itself is included and a later increase
    // could only come from the refresh.
    const int calls = m_watched->calls;
    m_tokens->refresh(u"t3"_s); // no longer followed
    EXPECT_EQ(m_watched->calls, calls);
    EXPECT_EQ(m_push->token(), std::nullopt);
}

TEST_F(AdminPushServiceTest, RemovalReachesTheStoreOnlyWithAMemberAndAnAccount)
{
    struct Case
    {
        const char *name;
        bool staff;
        bool account;
    };
    // The order matters: signing out of the account is not undone, so that case comes last. Both
    // cases share m_push, which the sign-out at the end of each round resets.
    for (const Case c : {Case{"no staff session", false, true}, Case{"no cloud account", true, false}}) {
        SCOPED_TRACE(c.name);
        m_tokens->token = u"dev"_s;
        if (c.staff)
            signInStaff(u"s1"_s);
        else
            run(m_session.logoutStaff());
        if (!c.account)
            m_auth->signOut();
        // Zeroed after the session and account are arranged, so the count covers just initialize()
        // and handleLogout().
        m_watched->calls = 0;
        run(m_push->initialize());
        EXPECT_EQ(m_push->token(), u"dev"_s); // held, but nobody to file it under
        run(m_push->handleLogout());
        EXPECT_EQ(m_watched->calls, 0);
        EXPECT_FALSE(m_push->isInitialized());
    }
}

TEST_F(AdminPushServiceTest, ARefusedRemovalIsADebugLineAndTheResetStillHappens)
{
    signInStaff(u"s1"_s);
    m_tokens->token = u"dev"_s;
    run(m_push->initialize());
    // Set only after initialize(), so that the token is registered first and there is something to
    // remove.
    m_watched->refuseMerges = true;
    DebugLines lines;
    EXPECT_NO_THROW(run(m_push->handleLogout()));
    EXPECT_TRUE(lines.contains(u"AdminPushService: failed to remove FCM token: "_s));
    EXPECT_FALSE(m_push->isInitialized());
    EXPECT_EQ(m_push->token(), std::nullopt);
    EXPECT_EQ(storedTokens(u"s1"_s), QStringList{u"dev"_s}); // the refused write changed nothing
}

TEST(AdminPushScreens, PushTypeOpensItsScreen)
{
    struct Case
    {
        // A QVariant, so that a case can hold a number or no value at all besides a string.
        QVariant type;
        AppScreen screen;
    };
    // Matching is exact: "Task_Overdue" differs from "task_overdue" only in case and still falls
    // back to the dashboard, as do an unknown name, the number 7 and a missing type.
    const std::vector<Case> cases = {
        {u"sick_request"_s, AppScreen::holidays},
        {u"holiday_request"_s, AppScreen::holidays},
        {u"availability_submitted"_s, AppScreen::shiftAvailability},
        {u"swap_request"_s, AppScreen::swaps},
        {u"profile_edit_request"_s, AppScreen::profileRequests},
        {u"handover_note_follow_up_due"_s, AppScreen::handoverNotes},
        {u"periodic_entry_overdue"_s, AppScreen::handoverNotes},
        {u"task_overdue"_s, AppScreen::checklists},
        {u"credential_expiry_due"_s, AppScreen::compliance},
        {u"right_to_work_follow_up_due"_s, AppScreen::rightToWork},
        {u"shift_no_show"_s, AppScreen::attendance},
        {u"Task_Overdue"_s, AppScreen::dashboard},
        {u"something_new"_s, AppScreen::dashboard},
        {QVariant(7), AppScreen::dashboard},
        {QVariant(), AppScreen::dashboard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toString().toStdString());
        QVariantMap data{{u"other"_s, u"x"_s}};
        // For the invalid QVariant the key is left out altogether, which tests a message without a
        // type.
        if (c.type.isValid())
            data.insert(u"type"_s, c.type);
        EXPECT_EQ(AdminPushService::targetScreenForPushData(data), c.screen);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
