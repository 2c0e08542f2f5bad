// The frame's status: badges and the organisation header in every frame from a scripted source, and
// the live source over the local back end's document store.
#include "app/services/core/child_entity_label.h"
#include "app/services/core/text_notifier.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/live/live_value.h"
#include "app/services/push/admin_push_service.h"
#include "app/services/session_service.h"
#include "app/ui/layout/live_shell_status_source.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/nav_rail.h"
#include "app/ui/layout/nav_sidebar.h"
#include "app/ui/layout/notification_bell.h"
#include "app/ui/layout/shell_app_bar.h"
#include "platform/cloud/document_store.h"
#include "tests/services/firestore_service/store_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

/// A source whose values the test sets.
class ScriptedStatusSource final : public ShellStatusSource
{
public:
    // An unset count means the number is not known. The badge test expects it to look the same as
    // zero, so both states are needed as inputs.
    std::optional<int> pending;
    std::optional<int> unread;
    std::optional<QString> name;
    QString clients = u"Clients"_s;

    std::optional<int> pendingLeaveCount() const override { return pending; }
    std::optional<int> unreadNotificationCount() const override { return unread; }
    std::optional<QString> organisationName() const override { return name; }
    QString clientsWord() const override { return clients; }
    // Setting a field tells nobody. A test changes the fields it wants and then calls this, so the
    // frame reads the whole batch on one signal.
    void publish() { Q_EMIT changed(); }
};

namespace {
namespace TAVRIN_UNIT {

// The role may be empty: the header test passes an empty one to reach the fallback word "Staff".
StaffUserModel shellStatusStaff(const QString &role)
{
    return StaffUserModel(u"s1"_s, u"amy"_s, false, role, QDateTime::currentDateTime());
}

// Visibility is judged against the direct parent, so a badge in a sidebar or rail that the current
// width hides still reports its text. A hidden badge reads as empty even if old text remains in
// it.
QString shownText(const QLabel *label)
{
    return label && label->isVisibleTo(label->parentWidget()) ? label->text() : QString();
}

class ShellStatusFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SessionService::holder().reset();
        // The layout asks this factory for its source and owns what it gets. The raw pointer kept
        // in scripted is therefore usable only while that layout lives. The lambda captures the
        // fixture, which is why TearDown replaces the factory.
        ShellStatusSource::setFactory([this] {
            auto source = std::make_unique<ScriptedStatusSource>();
            scripted = source.get();
            return source;
        });
    }
    void TearDown() override
    {
        AdminPushService::holder().reset(); // it holds this test's session
        ShellStatusSource::setFactory({});
        SessionService::holder().reset();
    }
    ScriptedStatusSource *scripted = nullptr;
};

TEST_F(ShellStatusFrame, BadgesReadTheSameInSidebarRailAndAppBar)
{
    testsupport::runTask(SessionService::instance().loginStaff(shellStatusStaff(u"Manager"_s), false, false));
    MainLayout layout;
    layout.resize(1280, 720);
    layout.show();
    ASSERT_NE(scripted, nullptr);

    struct Case
    {
        std::optional<int> count;
        QString text;
    };
    // 99 is the last count shown exactly and 100 the first one capped. Zero and unknown both give
    // an empty text.
    const std::vector<Case> cases = {{std::nullopt, u""_s}, {0, u""_s},      {7, u"7"_s},
                                     {99, u"99"_s},         {100, u"99+"_s}, {4321, u"99+"_s}};
    for (const Case &c : cases) {
        // Both counts get the same value, so one expected text serves the leave badges and the
        // bells.
        scripted->pending = c.count;
        scripted->unread = c.count;
        scripted->publish();
        const std::string at = c.count ? std::to_string(*c.count) : "unknown";
        EXPECT_EQ(shownText(layout.sidebar()->leaveBadge()), c.text) << at;
        EXPECT_EQ(layout.sidebar()->bell()->counterText(), c.text) << at;
        // At a width of 1280 the sidebar frame is in use, yet the rail must already hold the right
        // count for when the window narrows.
        EXPECT_EQ(shownText(layout.rail()->leaveBadge()), c.text) << at;
        EXPECT_EQ(layout.rail()->bell()->counterText(), c.text) << at;
        EXPECT_EQ(layout.appBar()->bell()->counterText(), c.text) << at;
    }
}

TEST_F(ShellStatusFrame, HeaderShowsTheOrganisationOnceKnownAndTheRoleOrStaff)
{
    testsupport::runTask(SessionService::instance().loginStaff(shellStatusStaff(QString()), false, false));
    MainLayout layout;
    layout.show();
    auto *org = layout.sidebar()->findChild<QLabel *>(u"sidebarOrgName"_s);
    auto *role = layout.sidebar()->findChild<QLabel *>(u"sidebarRole"_s);
    // The scripted name is still unset here, which is what the loading text stands for.
    EXPECT_EQ(org->text(), u"Loading..."_s);
    EXPECT_EQ(role->text(), u"Staff"_s);

    scripted->name = u"Sunrise Care"_s;
    scripted->clients = u"Residents"_s;
    scripted->publish();
    EXPECT_EQ(org->text(), u"Sunrise Care"_s);
    // The drawer has its own sidebar object, so the same published values have to reach it as
    // well.
    EXPECT_EQ(layout.drawerSidebar()->findChild<QLabel *>(u"sidebarOrgName"_s)->text(), u"Sunrise Care"_s);
    EXPECT_EQ(layout.sidebar()->itemFor(AppScreen::clients)->text(), u"Residents"_s);

    // A name too long for two lines is cut at a word with the whole name in the tooltip.
    const QString longName = u"Brookfield Community Care and Support Services Partnership Limited"_s;
    scripted->name = longName;
    scripted->publish();
    EXPECT_TRUE(org->text().endsWith(u"\u2026"_s)) << org->text().toStdString();
    // The ellipsis is one character of the string. Without it, what is left must be an unchanged
    // beginning of the full name.
    EXPECT_TRUE(longName.startsWith(org->text().chopped(1))) << org->text().toStdString();
    EXPECT_EQ(org->toolTip(), longName);

    // Signing in again while the layout is open must refresh the role. The label is looked up
    // anew, so the check does not depend on the earlier label object being kept.
    testsupport::runTask(SessionService::instance().loginStaff(shellStatusStaff(u"Admin"_s), true, false));
    EXPECT_EQ(layout.sidebar()->findChild<QLabel *>(u"sidebarRole"_s)->text(), u"Admin"_s);
}

/// The live source against the local back end's document store, signed in as a new organisation.
class ShellLiveStatus : public storetest::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The service refers to the fixture's store, account and files, so it is installed after
        // the base set-up and dropped before the base tear-down.
        FirestoreService::holder().install(std::make_unique<FirestoreService>(*m_store, *m_auth, *m_files));
    }
    void TearDown() override
    {
        // The feed factory is static and the leave test's one captures a local variable by
        // reference, so it must not outlast the test.
        LiveShellStatusSource::setPendingLeaveFeed({});
        FirestoreService::holder().reset();
        ChildEntityLabel::instance().reset();
        StoreFixture::TearDown();
    }
};

TEST_F(ShellLiveStatus, FollowsTheOrganisationDocumentAndTheUnreadCount)
{
    LiveShellStatusSource source;
    // A new organisation has no name yet: the header says so instead of loading for ever.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.organisationName().has_value(); }));
    EXPECT_EQ(source.organisationName(), ShellStatusSource::unnamedOrganisation());
    EXPECT_TRUE(source.logoUrl().isEmpty());

    testsupport::runTask(service().updateOrganizationFields(
        {{u"name"_s, DocValue(u"Sunrise Care"_s)}, {u"logoUrl"_s, DocValue(u"http://127.0.0.1:1/logo.jpg"_s)}}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.organisationName() == u"Sunrise Care"_s; }));
    EXPECT_EQ(source.logoUrl(), QUrl(u"http://127.0.0.1:1/logo.jpg"_s));

    // Waiting for a known zero first gives a fixed starting point. Of the two documents written
    // next just n1 is unread, so the count must settle at 1.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.unreadNotificationCount() == 0; }));
    const StorePath notes = service().orgCollection(u"notifications"_s);
    testsupport::runTask(store().setDocument(notes.child(u"n1"_s), {{u"read"_s, DocValue(false)}}));
    testsupport::runTask(store().setDocument(notes.child(u"n2"_s), {{u"read"_s, DocValue(true)}}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.unreadNotificationCount() == 1; }));

    QSignalSpy spy(&source, &ShellStatusSource::changed);
    ChildEntityLabel::instance().plural().setValue(u"Residents"_s);
    // The word is read straight after it was set, with no wait: it comes from a value in this
    // process, not from the store.
    EXPECT_EQ(source.clientsWord(), u"Residents"_s);
    EXPECT_GE(spy.count(), 1);
}

TEST_F(ShellLiveStatus, PendingLeaveComesFromTheInstalledFeedOnlyAndStopsWithTheSource)
{
    {
        LiveShellStatusSource source;
        EXPECT_EQ(source.pendingLeaveCount(), std::nullopt); // no feed: no badge, not a guess
    }
    QPointer<LiveValue<std::optional<int>>> feed;
    LiveShellStatusSource::setPendingLeaveFeed([&](QObject *owner) {
        // The source passes itself as the owner. Being its child is what ends the feed together
        // with the source.
        feed = new LiveValue<std::optional<int>>(owner);
        return feed.data();
    });
    {
        LiveShellStatusSource source;
        QSignalSpy spy(&source, &ShellStatusSource::changed);
        feed->set(120);
        EXPECT_EQ(source.pendingLeaveCount(), 120);
        feed->set(120);
        feed->set(std::nullopt); // a failed poll
        EXPECT_EQ(source.pendingLeaveCount(), std::nullopt);
        feed->set(3);
        feed->fail(u"the feed ended"_s); // a broken feed shows no badge rather than an old count
        EXPECT_EQ(source.pendingLeaveCount(), std::nullopt);
        // The first 120 signals once, the repeated 120 not at all, then the empty value, the 3 and
        // the failure once each: four in total.
        EXPECT_EQ(spy.count(), 4);
        EXPECT_FALSE(feed.isNull());
    }
    EXPECT_TRUE(feed.isNull()); // the feed stops with the source
}

} // namespace TAVRIN_UNIT
} // namespace
