// The application shell: badges, width classes, the app bar controller, home routing, the main
// layout's navigation, the three sign-in screens and the staff session.
#include "app/main/cloud_account_watch.h"
#include "tests/support/app_theme_scope.h"
#include "app/main/home_route.h"
#include "app/main/rota_app.h"
#include "app/main/startup.h"
#include "app/services/app_lock/session_vault.h"
#include "app/services/core/org_signals.h"
#include "app/services/push/admin_push_service.h"
#include "app/ui/layout/placeholder_screen.h"
#include "app/ui/layout/screen_registry.h"
#include "app/services/session_service.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/leave_question.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/layout/nav_rail.h"
#include "app/ui/theme/shell_theme.h"
#include "platform/cloud/cloud_options.h"

#include <QApplication>
#include "app/ui/layout/shell_app_bar.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/layout/shell_status_source.h"
#include "app/ui/layout/nav_sidebar.h"
#include "app/ui/screens/auth/auth_gateway.h"
#include "app/ui/screens/auth/change_password_screen.h"
#include "app/ui/screens/auth/login_screen.h"
#include "app/ui/screens/auth/staff_login_screen.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/widgets/first_frame.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_error.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/support/fake_cloud_auth.h"
#include "tests/support/run_task.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QCheckBox>
#include <QClipboard>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QLabel>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

// Stands in for the sign-in back end. It writes down what the screens send and answers from its
// fields, so a test can check the exact texts and steer success or failure without a network.
class ShellFakeGateway final : public AuthGateway
{
public:
    QStringList calls;
    // Null means the call succeeds. A stored exception is thrown inside the coroutine, so the
    // screen meets it where it awaits the call, as it would a real failure.
    std::exception_ptr loginFailure;
    std::exception_ptr changeFailure;
    // The defaults describe a successful admin sign-in. The staff sign-in test relies on the first
    // flag being true when it expects isAdmin() afterwards.
    OfficeStaffLoginResult result{u"s1"_s, u"Manager"_s, true, false};

    QCoro::Task<OfficeStaffLoginResult> loginOfficeStaff(QString code, QString user, QString password) override
    {
        // The call is noted before a failure is thrown, so a refused attempt still shows up. The
        // parts are joined with bars, and an empty part stays visible: "ORG1|amy|" means an empty
        // password was sent.
        calls << code + u"|"_s + user + u"|"_s + password;
        if (loginFailure)
            std::rethrow_exception(loginFailure);
        co_return result;
    }
    // While this is unset no first-login credentials are offered. A test has to fill it before it
    // builds the staff sign-in screen.
    std::optional<FirstLoginCredentials> bootstrap;
    QCoro::Task<std::optional<FirstLoginCredentials>> fetchBootstrapCredentials() override
    {
        co_return std::optional<FirstLoginCredentials>(bootstrap);
    }
    QCoro::Task<void> changeOwnPassword(QString current, QString fresh) override
    {
        // The current password comes first, then the new one, both without any trimming. That lets
        // a test see blanks the screen kept, as in " old |brand-new-1".
        calls << current + u"|"_s + fresh;
        if (changeFailure)
            std::rethrow_exception(changeFailure);
        co_return;
    }
};

// Replaces the preferences, the cloud account and the sign-in gateway with in-memory fakes and
// starts every test without a staff session. Tests set the fakes' fields, drive real widgets with
// keys and clicks, then read back what the fakes recorded.
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto prefs = std::make_unique<MemoryPreferenceStore>();
        // The plain pointer is taken before the move, because install() becomes the owner and the
        // local unique_ptr is empty afterwards. The account and gateway fakes follow the same
        // order.
        preferences = prefs.get();
        PreferenceStore::install(std::move(prefs));
        auto auth = std::make_unique<testsupport::FakeCloudAuth>();
        cloud = auth.get();
        CloudAuth::install(std::move(auth));
        auto fakeGateway = std::make_unique<ShellFakeGateway>();
        gateway = fakeGateway.get();
        AuthGateway::install(std::move(fakeGateway));
        // Drops a session left by an earlier test, so the next call to instance() starts with
        // nobody signed in.
        SessionService::holder().reset();
        ShellStatusSource::setFactory({});
    }
    void TearDown() override
    {
        AdminPushService::holder().reset(); // it holds the accounts client and session of this test
        AuthGateway::install(nullptr);
        CloudAuth::install(nullptr);
        PreferenceStore::install(nullptr);
        SessionService::holder().reset();
        ShellStatusSource::setFactory({});
    }

    // Sends real key events, so handlers that react to typing run too. Old text is cleared first,
    // which lets a test call this again on the same field. A failed ASSERT leaves just this
    // helper, not the calling test.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *edit = root->findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // An error label is found by its field's name plus "Error". A missing or hidden label counts
    // as no error, so text left in a hidden label does not confuse a check.
    static QString errorOf(QWidget *root, const QString &name)
    {
        auto *label = root->findChild<QLabel *>(name + u"Error"_s);
        return label && label->isVisibleTo(root) ? label->text() : QString();
    }
    static void click(QWidget *root, const QString &name)
    {
        auto *button = root->findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Without a snack bar the result is an empty text, so callers can wait for it to become
    // non-empty.
    static QString snackText(QWidget *root)
    {
        SnackBar *bar = SnackBar::current(root);
        return bar ? bar->text() : QString();
    }

    // These three point at objects owned by the installed services. They are good from SetUp until
    // TearDown replaces the services.
    MemoryPreferenceStore *preferences = nullptr;
    testsupport::FakeCloudAuth *cloud = nullptr;
    ShellFakeGateway *gateway = nullptr;
};

namespace {
namespace TAVRIN_UNIT {
// The role says "Manager", but admin rights come from the separate flag given to loginStaff, so
// tests can use this same person as an admin or not.
StaffUserModel shellStaff()
{
    return StaffUserModel(u"s1"_s, u"amy"_s, false, u"Manager"_s, QDateTime::currentDateTime());
}

TEST(ShellBadge, ShowsNothingAtZeroOrUnknownAndCapsAt99)
{
    // The cap lies between 99 and 100: 99 is still written out, while 100 and 2500 both become
    // "99+".
    const std::vector<std::pair<std::optional<int>, QString>> cases = {
        {std::nullopt, u""_s}, {0, u""_s}, {1, u"1"_s}, {99, u"99"_s}, {100, u"99+"_s}, {2500, u"99+"_s}};
    for (const auto &[count, text] : cases)
        EXPECT_EQ(shellBadgeText(count), text) << (count ? *count : -1);
}

TEST(ShellScreenSize, ThresholdsAt600And840)
{
    // The lower bound belongs to the wider class: 599 is compact and 600 is already medium, 839 is
    // medium and 840 expanded.
    EXPECT_EQ(screenSizeForWidth(599), ScreenSize::compact);
    EXPECT_EQ(screenSizeForWidth(600), ScreenSize::medium);
    EXPECT_EQ(screenSizeForWidth(839), ScreenSize::medium);
    EXPECT_EQ(screenSizeForWidth(840), ScreenSize::expanded);
    // Every ordered comparison with NaN is false, so a width that is not a number must fall
    // through to the widest class rather than to a narrow one.
    EXPECT_EQ(screenSizeForWidth(std::nan("")), ScreenSize::expanded);
}

TEST(ShellAppBarControllerTest, ClearOnEmptyIsSilentAndSetAlwaysNotifies)
{
    ShellAppBarController controller;
    QSignalSpy spy(&controller, &ShellAppBarController::changed);
    controller.clear();
    // Clearing an empty bar changes nothing and stays silent. Setting the same title twice still
    // counts twice, which gives 2, and clearing the filled bar makes it 3.
    EXPECT_EQ(spy.count(), 0);
    controller.set(u"Rota"_s);
    controller.set(u"Rota"_s);
    EXPECT_EQ(spy.count(), 2);
    controller.clear();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(controller.content().isEmpty());
}

TEST(ShellHomeRoute, FollowsCloudStateThenStaffSession)
{
    struct Case
    {
        HomeRouteInput in;
        HomeRoute out;
    };
    // A flag matters only once those before it are true. With the first one false the route is
    // progress even though the next two are set. With the first three true, the fourth decides
    // between the password change and the main layout.
    const std::vector<Case> cases = {
        {{false, true, true, false}, HomeRoute::progress},
        {{true, false, true, true}, HomeRoute::login}, // a held staff user never outlives the cloud sign-out
        {{true, true, false, false}, HomeRoute::staffLogin},
        {{true, true, true, true}, HomeRoute::changePassword},
        {{true, true, true, false}, HomeRoute::mainLayout},
    };
    for (const Case &c : cases)
        EXPECT_EQ(homeRouteFor(c.in), c.out);
}

TEST_F(ShellFixture, EveryNavigationClearsTheAppBarAndAdminOnlyDestinationsStayHidden)
{
    // The two flags are admin rights and the duty to change the password. With both false this
    // user reaches the main layout but is not offered the admin destinations.
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, false));
    MainLayout layout;
    layout.resize(700, 600); // medium frame: the shell app bar carries the screen's title
    layout.show();
    // The title arrives after the event loop has run, not while the layout is being built, so the
    // test has to wait for it before reading it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return layout.appBarController()->content().title().has_value(); }));
    EXPECT_EQ(*layout.appBarController()->content().title(), u"Dashboard"_s);

    QSignalSpy cleared(layout.appBarController(), &ShellAppBarController::changed);
    layout.navigateTo(AppScreen::rota);
    // Checked right after navigating and before any waiting: the bar has to be cleared at once, so
    // that the previous title is not left standing until the new screen sets its own.
    ASSERT_GE(cleared.count(), 1);
    EXPECT_EQ(layout.shownScreen(), AppScreen::rota);
    ASSERT_TRUE(testsupport::waitUntil([&] { return layout.appBarController()->content().title() == u"Rota"_s; }));

    EXPECT_FALSE(layout.offeredScreens().contains(AppScreen::sites));
    EXPECT_FALSE(layout.offeredScreens().contains(AppScreen::adminSettings));
    layout.handleDashboardNavigate(DashboardNavigation{AppScreen::orgProfile, {}, {}, {}});
    // Without admin rights a request for the organisation profile ends on the dashboard. The rota
    // was shown before, so simply staying put would fail here.
    EXPECT_EQ(layout.shownScreen(), AppScreen::dashboard);

    // The bell's destination highlights nothing.
    layout.navigateTo(AppScreen::notifications);
    // The notifications screen is reached by the bell and has no item to mark. The highlight of
    // the previous destination must therefore go too.
    for (AppScreen s : layout.offeredScreens())
        EXPECT_FALSE(layout.sidebar()->itemFor(s)->isChecked());

    // Compact frame: a screen that set no title shows its label.
    layout.resize(500, 600);
    layout.appBarController()->clear();
    EXPECT_EQ(layout.appBar()->title(), u"Notifications"_s);
}

TEST_F(ShellFixture, LabelsWithAnAmpersandShowItAsWritten)
{
    // Each ampersand is doubled on its own, so one becomes two and a pair becomes four. The
    // function does not treat an existing pair as already escaped.
    EXPECT_EQ(buttonText(u"Tasks & Checklists"_s), u"Tasks && Checklists"_s);
    EXPECT_EQ(buttonText(u"A && B"_s), u"A &&&& B"_s);
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, false));
    MainLayout layout;
    layout.resize(1280, 720);
    layout.show();
    for (AppScreen screen : {AppScreen::checklists, AppScreen::timesheets}) {
        QToolButton *item = layout.sidebar()->itemFor(screen);
        ASSERT_NE(item, nullptr);
        // A doubled "&" is drawn as one "&", never as a shortcut mark under the next letter.
        EXPECT_EQ(item->text(), buttonText(layout.labelFor(screen)));
        // Makes sure the sample is still useful: if a label lost its ampersand, the comparison
        // above would pass without testing the doubling.
        EXPECT_TRUE(layout.labelFor(screen).contains(u'&'));
    }
}

TEST_F(ShellFixture, PushMessagesNavigateOnlyWhileTheLayoutIsShown)
{
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, false));
    {
        MainLayout layout;
        // The layout puts its handler in place while it is being built, so no show() is needed.
        // The handler runs in the calling code, which is why the new destination can be read on
        // the next line.
        ASSERT_TRUE(AdminPushService::instance().onNavigate);
        AdminPushService::instance().onNavigate(QVariantMap{{u"type"_s, u"swap_request"_s}});
        EXPECT_EQ(layout.shownScreen(), AppScreen::swaps);
    }
    EXPECT_FALSE(AdminPushService::instance().onNavigate); // removed with the layout
    // The service was created during this test and holds its session, so it is dropped before the
    // fixture takes that session away.
    AdminPushService::holder().reset();
}

TEST_F(ShellFixture, AdminsSeeTheSystemDestinations)
{
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), true, false));
    MainLayout layout;
    EXPECT_TRUE(layout.offeredScreens().contains(AppScreen::sites));
    layout.navigateTo(AppScreen::adminSettings);
    EXPECT_EQ(layout.shownScreen(), AppScreen::adminSettings);
}

TEST_F(ShellFixture, LoginChecksTheFormOnlyOnLoginAndSendsTrimmedTexts)
{
    // Stored before the screen is built, because the check box takes its state from the preference
    // at that point.
    preferences->setBool(u"remember_me"_s, false);
    LoginScreen screen;
    screen.show();
    EXPECT_FALSE(screen.findChild<QCheckBox *>(u"loginRememberMe"_s)->isChecked());

    type(&screen, u"loginEmail"_s, u"no-at-sign"_s);
    // Five characters, one below the accepted length. Together with the address lacking an at sign
    // this makes both fields wrong, so one click must report both.
    type(&screen, u"loginPassword"_s, u"12345"_s);
    EXPECT_EQ(errorOf(&screen, u"loginEmail"_s), QString()); // nothing while typing
    click(&screen, u"loginButton"_s);
    EXPECT_EQ(errorOf(&screen, u"loginEmail"_s), u"Enter a valid email"_s);
    EXPECT_EQ(errorOf(&screen, u"loginPassword"_s), u"Password too short"_s);
    // With a wrong form no request leaves the screen.
    EXPECT_TRUE(cloud->calls.isEmpty());

    // Six characters with leading blanks pass the check but go out without them.
    type(&screen, u"loginEmail"_s, u"  boss@care.example  "_s);
    // Two blanks and four letters make six characters, enough for the length check. The password
    // sent is "abcd", so the check looks at the text before it is trimmed.
    type(&screen, u"loginPassword"_s, u"  abcd"_s);
    screen.findChild<QCheckBox *>(u"loginRememberMe"_s)->setChecked(true);
    click(&screen, u"loginButton"_s);
    // The click only starts the sign-in. The screen is done when it is no longer busy, and just
    // then are the recorded call and the stored preference final.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(cloud->calls, QStringList{u"signIn boss@care.example|abcd"_s});
    EXPECT_EQ(preferences->boolValue(u"remember_me"_s), std::optional<bool>(true));
}

TEST_F(ShellFixture, EveryLoginFailureShowsTheSameTextAndKeepsThePreference)
{
    LoginScreen screen;
    screen.show();
    // The fixture starts with empty preferences, so this shows what the box does on a first run.
    EXPECT_TRUE(screen.findChild<QCheckBox *>(u"loginRememberMe"_s)->isChecked()); // missing counts as true
    cloud->failSignIn = true;
    type(&screen, u"loginEmail"_s, u"a@b.c"_s);
    type(&screen, u"loginPassword"_s, u"wrongpass"_s);
    click(&screen, u"loginButton"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(snackText(&screen), u"Incorrect email or password. Please try again."_s);
    // The choice is written after a successful sign-in. A refused attempt must leave the
    // preference as it was, here absent.
    EXPECT_FALSE(preferences->contains(u"remember_me"_s));

    // A failing preference write after a good sign-in reads the same, yet the account stays signed in.
    cloud->failSignIn = false;
    preferences->setFailing(true);
    // Both fields still hold their text from the failed attempt, so this click sends the same
    // sign-in again.
    click(&screen, u"loginButton"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(snackText(&screen), u"Incorrect email or password. Please try again."_s);
    EXPECT_TRUE(cloud->user.has_value());
}

TEST_F(ShellFixture, ForgotPasswordNeedsAnAddressButSkipsTheFormChecks)
{
    LoginScreen screen;
    screen.show();
    // An address of blanks alone counts as none once trimmed, so the screen asks for one and sends
    // nothing.
    type(&screen, u"loginEmail"_s, u"   "_s);
    click(&screen, u"loginForgotPassword"_s);
    EXPECT_EQ(snackText(&screen), u"Please enter your email address first"_s);
    EXPECT_TRUE(cloud->calls.isEmpty());
    // This text would fail the check made on sign-in, but a reset request does not use that check.
    // It goes out trimmed and the account service decides about it.
    type(&screen, u"loginEmail"_s, u" not-an-address "_s);
    click(&screen, u"loginForgotPassword"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(cloud->calls, QStringList{u"reset not-an-address"_s});
    EXPECT_EQ(snackText(&screen), u"Password reset email sent!"_s);
}

TEST_F(ShellFixture, ForgotPasswordOnTheLocalBackEndSendsNothingAndSaysHowThePasswordIsSet)
{
    // The active options are shared by the whole process, so they are kept here and put back
    // afterwards. Filling in the local data folder is what turns the reset request into an
    // instruction.
    const CloudOptions before = CloudOptions::active();
    CloudOptions local = before;
    local.localDataFolder = u"/home/amy/.local/share/Cadrelle/tavrin"_s;
    CloudOptions::setActive(local);
    LoginScreen screen;
    screen.show();
    type(&screen, u"loginEmail"_s, u" office@rosehouse.example "_s);
    click(&screen, u"loginForgotPassword"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !snackText(&screen).isEmpty(); }));
    CloudOptions::setActive(before);
    EXPECT_TRUE(cloud->calls.isEmpty()) << "no reset request is made where no mail can leave";
    // Two values in this text come from the test: the data folder, put in quotes, and the typed
    // address without its surrounding blanks.
    EXPECT_EQ(snackText(&screen),
              u"No e-mail is sent from here: this organisation's account is kept on this computer. To choose a new "
              "password, run this on this computer, then sign in with it:\ntavrin-server set-password --data "
              "\"/home/amy/.local/share/Cadrelle/tavrin\" --email office@rosehouse.example"_s);
    EXPECT_NE(snackText(&screen), u"Password reset email sent!"_s);
}

TEST_F(ShellFixture, StaffLoginShowsTheReasonOnceAndSignsInWithTrimmedFields)
{
    // Signing out with a reason leaves that reason in the session for the next staff sign-in
    // screen to pick up.
    QCoro::waitFor(SessionService::instance().logoutStaff(SessionService::passwordChangedReason()));
    {
        // Building the screen is enough to take the reason out of the session, which is why this
        // first one is never shown and the second one has no notice.
        StaffLoginScreen screen;
        auto *notice = screen.findChild<QWidget *>(u"staffLoginSignInAgainNotice"_s);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->findChild<QLabel *>(u"staffLoginSignInAgainText"_s)->text(),
                  u"Password changed. Please sign in again with your new password."_s);
    }
    StaffLoginScreen screen;
    screen.show();
    EXPECT_EQ(screen.findChild<QWidget *>(u"staffLoginSignInAgainNotice"_s), nullptr);

    click(&screen, u"staffLoginButton"_s);
    // The empty form is stopped at the screen, so the gateway sees no call.
    EXPECT_EQ(errorOf(&screen, u"staffLoginOrgCode"_s), u"Required"_s);
    EXPECT_TRUE(gateway->calls.isEmpty());

    type(&screen, u"staffLoginOrgCode"_s, u" ORG1 "_s);
    type(&screen, u"staffLoginUsername"_s, u" amy "_s);
    type(&screen, u"staffLoginPassword"_s, u"   "_s); // blanks pass "Required" and are sent empty
    click(&screen, u"staffLoginButton"_s);
    // The screen signs the user into the session after the gateway has answered. Waiting for the
    // user therefore covers the whole path from the click to the session.
    ASSERT_TRUE(testsupport::waitUntil([&] { return SessionService::instance().currentUser().has_value(); }));
    EXPECT_EQ(gateway->calls, QStringList{u"ORG1|amy|"_s});
    EXPECT_EQ(SessionService::instance().currentUser()->username(), u"amy"_s);
    // The admin right is taken from the gateway's answer; nothing typed on the screen carries it.
    EXPECT_TRUE(SessionService::instance().isAdmin());
}

TEST_F(ShellFixture, EnterInAnyFieldSubmitsAndTheFirstFieldTakesTheFocus)
{
    // The password screen in the last block belongs to a staff user who has to change the
    // password, so such a user is signed in first.
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, true));
    const auto press = [](QWidget *root, const QString &field) {
        QTest::keyClick(root->findChild<QLineEdit *>(field), Qt::Key_Return);
    };
    {
        LoginScreen screen;
        screen.show();
        // The focus is set once the event loop runs. Asking the screen for its focus widget also
        // works when the window is not the active one on the desktop.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen.focusWidget() == screen.findChild<QLineEdit *>(u"loginEmail"_s); }));
        type(&screen, u"loginEmail"_s, u"a@b.c"_s);
        type(&screen, u"loginPassword"_s, u"secret1"_s);
        press(&screen, u"loginEmail"_s);
        // Both conditions are needed: a screen that has not started yet is not busy either, so the
        // recorded call proves that Enter did something.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isBusy() && !cloud->calls.isEmpty(); }));
        EXPECT_EQ(cloud->calls, QStringList{u"signIn a@b.c|secret1"_s});
    }
    {
        StaffLoginScreen screen;
        screen.show();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen.focusWidget() == screen.findChild<QLineEdit *>(u"staffLoginOrgCode"_s); }));
        type(&screen, u"staffLoginOrgCode"_s, u"C1"_s);
        type(&screen, u"staffLoginUsername"_s, u"amy"_s);
        type(&screen, u"staffLoginPassword"_s, u"pw"_s);
        // Enter is pressed in the middle field on purpose, as a form that reacted in its last
        // field alone would fail here.
        press(&screen, u"staffLoginUsername"_s);
        ASSERT_TRUE(testsupport::waitUntil([&] { return gateway->calls.size() == 1; }));
        EXPECT_EQ(gateway->calls.last(), u"C1|amy|pw"_s);
    }
    {
        ChangePasswordScreen screen;
        screen.show();
        type(&screen, u"changePasswordCurrent"_s, u"old-pass"_s);
        type(&screen, u"changePasswordNew"_s, u"new-pass-1"_s);
        type(&screen, u"changePasswordConfirm"_s, u"new-pass-1"_s);
        press(&screen, u"changePasswordConfirm"_s);
        // The gateway still holds the staff sign-in from the block before, so the password change
        // is its second call.
        ASSERT_TRUE(testsupport::waitUntil([&] { return gateway->calls.size() == 2; }));
        EXPECT_EQ(gateway->calls.last(), u"old-pass|new-pass-1"_s);
    }
}

// During a start the sign-in card (which fades in from nothing) is made right after the first frame: the
// frame before shows the backdrop alone. Keys typed before then make it at once and land in it.
namespace {
// Holds the process-wide "first frame awaited" state for one block. Leaving the block reports the
// frame as drawn, also when an ASSERT returns early.
struct ShellFirstFrameScope
{
    ShellFirstFrameScope() { FirstFrame::expect(); }
    ~ShellFirstFrameScope() { FirstFrame::drawn(); } // never left waiting for the next test
};
} // namespace

TEST_F(ShellFixture, FirstFrameRunsWhatWaitsInOrderOnceAndNeverForAGoneOwner)
{
    QStringList ran;
    {
        const ShellFirstFrameScope start;
        QWidget first;
        // This owner is deleted while its work is still waiting. The work must be dropped with it,
        // because running it would reach into a widget that no longer exists.
        auto gone = std::make_unique<QWidget>();
        QWidget last;
        FirstFrame::afterDrawn(&first, [&] { ran << u"first"_s; });
        FirstFrame::afterDrawn(gone.get(), [&] { ran << u"gone"_s; });
        FirstFrame::afterDrawn(&last, [&] { ran << u"last"_s; });
        EXPECT_TRUE(FirstFrame::pending());
        EXPECT_TRUE(ran.isEmpty());
        gone.reset();
        FirstFrame::drawn();
        // What is left runs in the order it was handed over, inside the call to drawn() itself, so
        // no waiting is needed.
        EXPECT_EQ(ran, (QStringList{u"first"_s, u"last"_s}));
        EXPECT_FALSE(FirstFrame::pending());
        FirstFrame::drawn(); // a second report runs nothing again
        EXPECT_EQ(ran.size(), 2);
    }
    QWidget later;
    FirstFrame::afterDrawn(&later, [&] { ran << u"later"_s; }); // nothing awaited: at once
    EXPECT_EQ(ran.last(), u"later"_s);
}

TEST_F(ShellFixture, DuringAStartTheSignInCardComesAfterTheFirstFrameOrWithTheFirstKey)
{
    preferences->setBool(u"remember_me"_s, false);
    // Returns all fields of that name, not just the first, so a size of 1 also proves that the
    // card was not built twice.
    const auto emails = [](QWidget &screen) { return screen.findChildren<QLineEdit *>(u"loginEmail"_s); };
    {
        const ShellFirstFrameScope start;
        LoginScreen screen;
        screen.show();
        EXPECT_NE(screen.findChild<QWidget *>(u"authBackdrop"_s), nullptr);
        // The screen is shown but its card does not exist yet. The test checks for both the field
        // and the card, since either one would mean the work was done before the first frame.
        EXPECT_TRUE(emails(screen).isEmpty());
        EXPECT_EQ(screen.findChild<QWidget *>(u"card"_s), nullptr);
        // Reporting the frame builds the card within this call, so the fields can be looked up
        // directly afterwards.
        FirstFrame::drawn();
        ASSERT_EQ(emails(screen).size(), 1);
        EXPECT_TRUE(emails(screen).first()->isVisible());
        EXPECT_FALSE(screen.findChild<QCheckBox *>(u"loginRememberMe"_s)->isChecked()); // the stored choice
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen.focusWidget() == emails(screen).first(); }));
    }
    {
        // A fast typist: the keys reach the window before its first frame is reported.
        const ShellFirstFrameScope start;
        LoginScreen screen;
        screen.show();
        // The keys below go to the window itself, so it has to be on screen before they are sent.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        ASSERT_TRUE(emails(screen).isEmpty());
        // No field exists to receive the keys, so they are sent to the window handle. The first
        // key builds the card and must also land in it: the "a" may not be lost, or the text would
        // read "@b.c".
        for (const char key : std::string("a@b.c"))
            QTest::keyClick(screen.windowHandle(), key);
        ASSERT_EQ(emails(screen).size(), 1);
        EXPECT_EQ(emails(screen).first()->text(), u"a@b.c"_s);
        // The report comes after the card was already made by typing. It must neither build a
        // second card nor empty the field.
        FirstFrame::drawn();
        ASSERT_EQ(emails(screen).size(), 1); // made once
        EXPECT_EQ(emails(screen).first()->text(), u"a@b.c"_s);
        EXPECT_EQ(screen.focusWidget(), emails(screen).first());
    }
}

TEST_F(ShellFixture, FirstLoginCardMasksThePasswordCopiesItAndFillsTheFormWithoutSending)
{
    struct Case
    {
        QString code;
        QStringList rows;
        QString codeFieldAfter;
    };
    // With a code the card has three rows and fills the code field. Without one the code row is
    // missing and the text typed before stays in the field.
    const std::vector<Case> cases = {
        {u"KQ5WHG"_s, {u"OrganisationCode"_s, u"Username"_s, u"Password"_s}, u"KQ5WHG"_s},
        {QString(), {u"Username"_s, u"Password"_s}, u"typed"_s}, // an empty code leaves the field alone
    };
    for (const Case &c : cases) {
        // Set before the screen is built, since the screen asks for the credentials by itself and
        // the card appears when the answer is in.
        gateway->bootstrap = FirstLoginCredentials{u"admin"_s, u"s3cr3t-Pw"_s, c.code};
        StaffLoginScreen screen;
        screen.show();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen.findChild<QWidget *>(u"staffLoginBootstrapCard"_s) != nullptr; }));
        QStringList rows;
        // A row is recognised by its copy button, whose name ends in the row's name. The rows are
        // gathered in a fixed order so that the lists can be compared directly.
        for (const QString &row : {u"OrganisationCode"_s, u"Username"_s, u"Password"_s})
            if (screen.findChild<QToolButton *>(u"staffLoginBootstrapCopy"_s + row))
                rows << row;
        EXPECT_EQ(rows, c.rows) << c.code.toStdString();

        auto *password = screen.findChild<QLabel *>(u"staffLoginBootstrapValuePassword"_s);
        // The label must not contain even part of the password while it is masked. Checking a
        // fragment catches a mask that covers only some of it.
        EXPECT_FALSE(password->text().contains(u"s3cr3t"_s));
        screen.findChild<QToolButton *>(u"staffLoginBootstrapCopyPassword"_s)->click();
        EXPECT_EQ(QApplication::clipboard()->text(), u"s3cr3t-Pw"_s); // the real one, while masked
        EXPECT_EQ(snackText(&screen), u"Password copied"_s);
        screen.findChild<QToolButton *>(u"staffLoginBootstrapReveal"_s)->click();
        EXPECT_EQ(password->text(), u"s3cr3t-Pw"_s);

        // A known text in the code field makes the two outcomes different: replaced by "KQ5WHG" in
        // the first case, still "typed" in the second.
        type(&screen, u"staffLoginOrgCode"_s, u"typed"_s);
        click(&screen, u"staffLoginUseBootstrapCredentials"_s);
        EXPECT_EQ(screen.findChild<QLineEdit *>(u"staffLoginOrgCode"_s)->text(), c.codeFieldAfter);
        EXPECT_EQ(screen.findChild<QLineEdit *>(u"staffLoginUsername"_s)->text(), u"admin"_s);
        auto *field = screen.findChild<QLineEdit *>(u"staffLoginPassword"_s);
        EXPECT_EQ(field->text(), u"s3cr3t-Pw"_s);
        EXPECT_TRUE(gateway->calls.isEmpty()); // nothing is sent
        // The filled password field holds the focus, so Enter then signs in.
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen.focusWidget() == field; }));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !gateway->calls.isEmpty(); }));
        // The call is taken out of the list, not just read, because the next round expects an
        // empty list before Enter is pressed.
        EXPECT_EQ(gateway->calls.takeLast(), c.codeFieldAfter + u"|admin|s3cr3t-Pw"_s);
        // Each round ends with a sign-in, so the user is signed out again to give the next screen
        // the same start.
        QCoro::waitFor(SessionService::instance().logoutStaff());
    }
}

TEST(ShellStaffLoginErrors, TextChosenByFailureType)
{
    // The parameter is generic so that the exception keeps its own type when it is wrapped. The
    // text is chosen by that type, and a common base class as parameter would cut it down to the
    // base.
    const auto text = [](auto failure) {
        return rotaapi::userText(std::make_exception_ptr(failure), StaffLoginScreen::loginWords());
    };
    // A refusal by the server carries a text meant for the user, and it is passed on unchanged.
    // The time-out, network and certificate failures below get fixed wording instead.
    EXPECT_EQ(text(RotaApiException(401, u"Invalid username or password"_s)), u"Invalid username or password"_s);
    EXPECT_EQ(text(RotaApiTimeoutException()), u"The request timed out. Please check your connection and try again."_s);
    EXPECT_EQ(text(RotaApiNetworkUnavailableException()), u"No internet connection. Please try again."_s);
    EXPECT_EQ(text(RotaApiSslException()), u"A secure connection could not be established. Please try again."_s);
    // A cause's or a cloud code's developer text is the log's.
    EXPECT_EQ(text(RotaApiUnknownException(nullptr, u"bad body"_s)), u"Login error. Please try again."_s);
    EXPECT_EQ(text(std::runtime_error("INVALID_CUSTOM_TOKEN")), u"Login error. Please try again."_s);
}

TEST(ShellLoginErrors, HeldBackAndUnansweredSignInsSayWhy)
{
    const auto text = [](auto failure) {
        return rotaapi::userText(std::make_exception_ptr(failure), LoginScreen::signInWords());
    };
    EXPECT_EQ(text(CloudAuthError(u"TOO_MANY_ATTEMPTS_TRY_LATER"_s, u"Too many unsuccessful sign-in attempts."_s, 400)),
              u"Too many unsuccessful sign-in attempts."_s);
    // The code says no more than that the request failed. The detail text mentions a time-out, and
    // the user must get the time-out wording, not that of wrong credentials.
    EXPECT_EQ(text(CloudAuthError(u"NETWORK_REQUEST_FAILED"_s, u"The request timed out"_s)),
              u"The request timed out. Please check your connection and try again."_s);
    const QString unavailable = u"The local back end could not start: cannot open the database"_s;
    EXPECT_EQ(text(CloudAuthError(u"UNAVAILABLE"_s, unavailable, 503)), unavailable);
    // A wrong password and an unknown address read the same, so the message does not tell whether
    // an account exists. An internal error falls back to this text too, without showing its
    // detail.
    for (const char *code : {"INVALID_PASSWORD", "EMAIL_NOT_FOUND", "USER_DISABLED", "INTERNAL_ERROR"})
        EXPECT_EQ(text(CloudAuthError(QString::fromLatin1(code), u"detail"_s, 400)),
                  LoginScreen::incorrectCredentialsMessage());
    EXPECT_EQ(text(std::runtime_error("boom")), LoginScreen::incorrectCredentialsMessage());
}

TEST_F(ShellFixture, ForcedChangeChecksAndSendsPasswordsAsTyped)
{
    // The second flag makes the password change compulsory; it has to survive a failed attempt
    // further down.
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, true));
    ChangePasswordScreen screen;
    screen.show();
    struct Case
    {
        QString fresh, confirm, newError, confirmError;
    };
    // The first entry has seven characters, one too few. In the second just the trailing blank
    // differs, which proves the texts are compared untrimmed. The third is ten characters long and
    // matches, so its outer blanks alone are at fault. The last equals the current password typed
    // in the loop.
    const std::vector<Case> cases = {
        {u"1234567"_s, u"1234567"_s, u"Must be at least 8 characters"_s, u""_s},
        {u"12345678"_s, u"12345678 "_s, u""_s, u"Passwords do not match"_s},
        {u" secret99 "_s, u" secret99 "_s, u"Must not begin or end with a space"_s, u""_s},
        {u"old-pass-1"_s, u"old-pass-1"_s, u"Must differ from the current password"_s, u""_s},
    };
    for (const Case &c : cases) {
        type(&screen, u"changePasswordCurrent"_s, u"old-pass-1"_s);
        type(&screen, u"changePasswordNew"_s, c.fresh);
        type(&screen, u"changePasswordConfirm"_s, c.confirm);
        click(&screen, u"changePasswordButton"_s);
        EXPECT_EQ(errorOf(&screen, u"changePasswordNew"_s), c.newError) << c.fresh.toStdString();
        EXPECT_EQ(errorOf(&screen, u"changePasswordConfirm"_s), c.confirmError) << c.fresh.toStdString();
    }
    // None of the four rejected forms may have reached the gateway.
    EXPECT_TRUE(gateway->calls.isEmpty());

    gateway->changeFailure =
        std::make_exception_ptr(CallableError(u"permission-denied"_s, u"Current password is wrong"_s));
    type(&screen, u"changePasswordCurrent"_s, u" old "_s);
    type(&screen, u"changePasswordNew"_s, u"brand-new-1"_s);
    type(&screen, u"changePasswordConfirm"_s, u"brand-new-1"_s);
    click(&screen, u"changePasswordButton"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(snackText(&screen), u"Current password is wrong"_s);
    // A refused change must not lift the duty, or the user could go on with the old password.
    EXPECT_TRUE(SessionService::instance().mustChangePassword());

    gateway->changeFailure = nullptr;
    // The fields kept their text after the failure, so one more click repeats the same request,
    // now accepted.
    click(&screen, u"changePasswordButton"_s);
    // A successful change ends the staff session. The user has to sign in again with the new
    // password, and the reason left behind explains that on the next screen.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !SessionService::instance().currentUser().has_value(); }));
    EXPECT_EQ(gateway->calls.last(), u" old |brand-new-1"_s); // current password exactly as typed
    EXPECT_EQ(SessionService::instance().takeSignInAgainReason(), SessionService::passwordChangedReason());
    EXPECT_TRUE(cloud->calls.isEmpty()); // the organisation stays signed in
}

TEST(ShellSession, LogoutAttemptsEveryStepNotifiesAndThenReportsTheFailure)
{
    // A session of its own rather than the shared one, so the failing steps set here cannot reach
    // other tests.
    SessionService session;
    QStringList steps;
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is then stored in the task and appears where the session awaits the step.
    session.setTeardown({[&]() -> QCoro::Task<void> {
                             steps << u"token"_s;
                             throw std::runtime_error("store locked");
                             co_return;
                         },
                         [&]() -> QCoro::Task<void> {
                             steps << u"vault"_s;
                             co_return;
                         }});
    QCoro::waitFor(session.loginStaff(shellStaff(), true, true));
    QSignalSpy spy(&session, &SessionService::changed);
    bool threw = false;
    // The lambda needs a name because its coroutine reads the captured variables through the
    // lambda object, which must live until the task is done.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await session.logoutStaff(u"why"_s);
        } catch (const std::runtime_error &) {
            threw = true;
        }
    };
    QCoro::waitFor(run());
    EXPECT_TRUE(threw);
    // The second step ran although the first one threw, so a locked store does not keep the vault
    // from being cleared.
    EXPECT_EQ(steps, (QStringList{u"token"_s, u"vault"_s}));
    // One signal covers the whole sign-out. Listeners thus do not see a state in which the user is
    // gone but the admin right is still set.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(session.currentUser());
    EXPECT_FALSE(session.isAdmin());
    // Taking the reason also removes it: the first call returns "why" and the second one nothing.
    // This is what makes a notice appear once.
    EXPECT_EQ(session.takeSignInAgainReason(), std::optional<QString>(u"why"_s));
    EXPECT_EQ(session.takeSignInAgainReason(), std::nullopt);

    // A later sign-in drops a reason nobody has shown.
    session.setTeardown({});
    QCoro::waitFor(session.logoutStaff(u"again"_s));
    QCoro::waitFor(session.loginStaff(shellStaff(), false, false));
    EXPECT_EQ(session.signInAgainReason(), std::nullopt);
}

/// The confirmation dialog the main layout opened, once it shows.
QWidget *shellOpenDialog()
{
    // Stays null if no dialog shows up in time. The wait's own result is dropped because callers
    // check the pointer.
    QWidget *found = nullptr;
    (void)testsupport::waitUntil([&] {
        // The dialog is a window of its own and not a child of the layout, so it is looked for
        // among the top-level widgets. The visibility test skips one that is closed but not
        // deleted yet.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"confirmDialog"_s && w->isVisible())
                found = w;
        return found != nullptr;
    });
    return found;
}

TEST_F(ShellFixture, RootRoutesBySignInStateAndSignOutReturnsToTheOrganisationSignIn)
{
    CloudAccountWatch watch(*cloud);
    RotaApp app;
    app.resize(1280, 720);
    app.show();
    EXPECT_EQ(app.route(), HomeRoute::login);
    EXPECT_NE(qobject_cast<LoginScreen *>(app.home()), nullptr);

    cloud->setUser(CloudUser{u"org1"_s, u"boss@care.example"_s});
    EXPECT_EQ(app.route(), HomeRoute::staffLogin);
    // The office-staff sign-in's custom token keeps the organisation's uid: nothing is ended.
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), true, true));
    // The uid is unchanged and only the address is empty. Comparing addresses instead of uids
    // would take this for another account and end the staff session.
    cloud->setUser(CloudUser{u"org1"_s, QString()});
    EXPECT_EQ(app.route(), HomeRoute::changePassword);
    EXPECT_TRUE(SessionService::instance().currentUser().has_value());

    // The same person signs in again, this time without the duty to change the password, which
    // moves the route on to the main layout.
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), true, false));
    EXPECT_EQ(app.route(), HomeRoute::mainLayout);
    auto *layout = qobject_cast<MainLayout *>(app.home());
    ASSERT_NE(layout, nullptr);

    // Cancelling the sign-out changes nothing.
    preferences->setBool(u"remember_me"_s, true);
    layout->sidebar()->findChild<QToolButton *>(u"signOutItem"_s)->click();
    QWidget *dialog = shellOpenDialog();
    ASSERT_NE(dialog, nullptr);
    // Watches for the first dialog's deletion. Both dialogs have the same name, so the first has
    // to be gone before the second one is searched for.
    const QPointer<QWidget> first = dialog;
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"confirmDialogCancel"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.isNull(); })); // closed, answered and gone
    EXPECT_EQ(app.route(), HomeRoute::mainLayout);
    EXPECT_EQ(preferences->boolValue(u"remember_me"_s), std::optional<bool>(true));

    // The layout pointer is still good: cancelling left the route alone, so the home widget was
    // not replaced.
    layout->sidebar()->findChild<QToolButton *>(u"signOutItem"_s)->click();
    dialog = shellOpenDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"confirmDialogConfirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app.route() == HomeRoute::login; }));
    // Confirming stores false over the true set above. Staff user and organisation account are
    // both signed out, hence the route back to the first sign-in.
    EXPECT_EQ(preferences->boolValue(u"remember_me"_s), std::optional<bool>(false));
    EXPECT_FALSE(SessionService::instance().currentUser().has_value());
    EXPECT_FALSE(cloud->user.has_value());
}

TEST_F(ShellFixture, AnAccountThatLeavesEndsTheStaffSessionAndTheNextSignInShowsNoNotice)
{
    QStringList teardown;
    // Both steps just write their name, so the list shows which ones ran and in what order.
    const auto wireTeardown = [&] {
        SessionService::instance().setTeardown({[&]() -> QCoro::Task<void> {
                                                    teardown << u"token"_s;
                                                    co_return;
                                                },
                                                [&]() -> QCoro::Task<void> {
                                                    teardown << u"vault"_s;
                                                    co_return;
                                                }});
    };
    wireTeardown();
    cloud->setUser(CloudUser{u"org1"_s, u"boss@care.example"_s});
    // The watch is created while the first organisation is signed in, so that account is the one
    // it compares later changes with.
    CloudAccountWatch watch(*cloud);
    QSignalSpy ended(&watch, &CloudAccountWatch::staffSessionEnded);
    QSignalSpy resets(&OrgSignals::instance(), &OrgSignals::organisationSignedOut);
    RotaApp app;
    app.show();

    // Signed out from anywhere while a staff user is held: the organisation sign-in shows at once
    // and the staff session, its server token and the vault go.
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), true, false));
    EXPECT_EQ(app.route(), HomeRoute::mainLayout);
    cloud->signOut();
    // The route changes inside signOut() itself, while ending the staff session takes longer and
    // is waited for separately. The main layout is therefore not left open during the clean-up.
    EXPECT_EQ(app.route(), HomeRoute::login);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended.count() == 1; }));
    EXPECT_FALSE(SessionService::instance().currentUser().has_value());
    EXPECT_EQ(teardown, (QStringList{u"token"_s, u"vault"_s}));
    EXPECT_EQ(resets.count(), 1);

    // A different account replacing this one does the same, also with no staff user held, and a
    // reason left by the previous organisation's session is not carried over.
    cloud->setUser(CloudUser{u"org1"_s, u"boss@care.example"_s});
    // Leaves a reason behind with no staff user held. This sign-out runs the two steps as well, so
    // the list is emptied before the account changes.
    QCoro::waitFor(SessionService::instance().logoutStaff(SessionService::passwordChangedReason()));
    // The route stays on the staff sign-in throughout, so the route alone cannot show that the
    // screen was renewed. The old widget is remembered for that comparison.
    const QPointer<QWidget> previousStaffLogin = app.home();
    teardown.clear();
    cloud->setUser(CloudUser{u"org2"_s, u"other@care.example"_s});
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended.count() == 2; }));
    EXPECT_EQ(teardown, (QStringList{u"token"_s, u"vault"_s}));
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(app.route(), HomeRoute::staffLogin);
    auto *fresh = qobject_cast<StaffLoginScreen *>(app.home());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, previousStaffLogin.data()); // the new organisation gets its own screen
    EXPECT_EQ(fresh->findChild<QWidget *>(u"staffLoginSignInAgainNotice"_s), nullptr);

    // A failing clean-up is logged; the session still ends.
    SessionService::instance().setTeardown({[]() -> QCoro::Task<void> {
                                                throw std::runtime_error("keychain locked");
                                                co_return;
                                            },
                                            {}});
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, false));
    cloud->signOut();
    // The signal comes a third time even though the step threw, and the user is gone by then.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended.count() == 3; }));
    EXPECT_FALSE(SessionService::instance().currentUser().has_value());
}

TEST_F(ShellFixture, StartUpSignsOutAndClearsTheVaultOnlyWhenRememberMeIsFalse)
{
    struct Case
    {
        const char *name;
        std::optional<bool> stored;
        bool signedOut;
    };
    // Only a stored false signs out. A missing value counts as yes, so someone who starts for the
    // first time is not signed out.
    const std::vector<Case> cases = {
        {"missing (first run)", std::nullopt, false}, {"true", true, false}, {"false", false, true}};
    for (const Case &c : cases) {
        auto secrets = std::make_unique<MemoryProtectedStore>();
        MemoryProtectedStore *store = secrets.get();
        ProtectedStore::install(std::move(secrets));
        // The vault is dropped after the new store is installed, so that the one made next works
        // on this round's store and not on the previous one.
        SessionVault::holder().reset();
        // The content does not matter; the test looks at whether the entry is still there
        // afterwards.
        store->setValue(SessionVault::kBlobKey, u"sealed"_s);
        // The preferences last through all rounds, so the value from the round before must go, or
        // "missing" could not be told from "true".
        preferences->remove(u"remember_me"_s);
        if (c.stored)
            preferences->setBool(u"remember_me"_s, *c.stored);
        cloud->setUser(CloudUser{u"org1"_s, u"boss@care.example"_s});
        // Earlier calls are dropped so that a recorded sign-out can only come from the check
        // itself.
        cloud->calls.clear();

        testsupport::runTask(Startup::checkRememberMe());
        EXPECT_EQ(cloud->calls.contains(u"signOut"_s), c.signedOut) << c.name;
        EXPECT_EQ(cloud->user.has_value(), !c.signedOut) << c.name;
        EXPECT_EQ(store->value(SessionVault::kBlobKey).has_value(), !c.signedOut) << c.name;
    }
    // The vault goes before the store it was made with is taken away.
    SessionVault::holder().reset();
    ProtectedStore::install(nullptr);
}

TEST_F(ShellFixture, ResizingAcrossWidthClassesKeepsTheOpenScreenAndItsState)
{
    // A plain text field serves as the screen because its typed text is state that a rebuilt
    // screen would lose.
    ScreenRegistry::registerScreen(AppScreen::rota, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        auto *screen = new QLineEdit(parent);
        screen->setObjectName(u"rotaProbe"_s);
        return screen;
    });
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, false));
    MainLayout layout;
    layout.resize(1280, 720);
    layout.show();
    layout.navigateTo(AppScreen::rota);
    auto *probe = qobject_cast<QLineEdit *>(layout.currentScreen());
    ASSERT_NE(probe, nullptr);
    QTest::keyClicks(probe, u"half-typed"_s);

    struct Step
    {
        int width;
        ScreenSize frame;
        bool sidebar, rail, appBar;
    };
    // The widths pass through all three classes and end where they began, so both directions are
    // covered. In each row exactly one of the sidebar, rail and app bar is visible.
    const std::vector<Step> steps = {
        {700, ScreenSize::medium, false, true, false}, // a screen with no title: no app bar in the rail frame
        {500, ScreenSize::compact, false, false, true},
        {1280, ScreenSize::expanded, true, false, false},
    };
    for (const Step &step : steps) {
        layout.resize(step.width, 720);
        EXPECT_EQ(layout.frame(), step.frame) << step.width;
        EXPECT_EQ(layout.sidebar()->isVisible(), step.sidebar) << step.width;
        EXPECT_EQ(layout.rail()->isVisible(), step.rail) << step.width;
        EXPECT_EQ(layout.appBar()->isVisible(), step.appBar) << step.width;
        // The same object must still be shown. Equal text alone could also come from a new screen
        // that copied it.
        EXPECT_EQ(layout.currentScreen(), probe) << step.width;
        EXPECT_EQ(probe->text(), u"half-typed"_s) << step.width;
    }
    // In the compact frame the app bar carries the label; the drawer's sidebar navigates and closes.
    layout.resize(500, 720);
    EXPECT_EQ(layout.appBar()->title(), u"Rota"_s);
    QTest::mouseClick(layout.appBar()->menuButton(), Qt::LeftButton);
    EXPECT_TRUE(layout.isDrawerOpen());
    QTest::mouseClick(layout.drawerSidebar()->itemFor(AppScreen::groups), Qt::LeftButton);
    EXPECT_FALSE(layout.isDrawerOpen());
    // The chosen destination is shown and the drawer is shut straight after the click, with no
    // event loop turn in between.
    EXPECT_EQ(layout.shownScreen(), AppScreen::groups);
    // The registry is shared by the whole process; a factory left in it would give later tests
    // this text field as their rota.
    ScreenRegistry::unregisterScreen(AppScreen::rota);
}

TEST_F(ShellFixture, DestinationsWithoutTheirScreenSayPlainlyTheyAreNotAvailable)
{
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), true, false));
    MainLayout layout;
    layout.resize(700, 720); // the rail frame shows the placeholder's title in the app bar
    layout.show();
    // Counts the destinations really looked at. If all of them had a screen, the loop would skip
    // everything and pass, which the last check prevents.
    int checked = 0;
    for (AppScreen screen : layout.offeredScreens()) {
        if (ScreenRegistry::hasScreen(screen))
            continue;
        layout.navigateTo(screen);
        const QString label = layout.labelFor(screen);
        auto *page = qobject_cast<PlaceholderScreen *>(layout.currentScreen());
        ASSERT_NE(page, nullptr) << label.toStdString();
        QStringList texts;
        for (const QLabel *l : page->findChildren<QLabel *>())
            texts << l->text();
        EXPECT_TRUE(texts.contains(label + u" is not available yet"_s)) << label.toStdString();
        EXPECT_TRUE(texts.contains(PlaceholderScreen::message())) << label.toStdString();
        EXPECT_TRUE(page->findChildren<QPushButton *>().isEmpty()) << label.toStdString(); // offers nothing
        // The placeholder sets its title after the event loop has run, as other screens do.
        // Waiting for this label also proves that the previous placeholder's title was replaced.
        ASSERT_TRUE(testsupport::waitUntil([&] { return layout.appBarController()->content().title() == label; }))
            << label.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

/// A destination holding work it would lose, answering the leave question as told.
class ShellLeavingScreen final : public QWidget, public LeaveQuestion
{
public:
    // While this is true the screen counts as holding unsaved work and may be asked; the answer
    // false stands for staying.
    bool work = true;
    bool answer = false;
    int asked = 0;
    bool hasWorkToLose() const override { return work; }
    QCoro::Task<bool> confirmLeave() override
    {
        // Counted before answering, so a test can tell a question that was refused from one that
        // was never put.
        ++asked;
        const bool a = answer;
        co_return a;
    }
    // Called once the user has agreed to lose the work. From then on hasWorkToLose() is false, so
    // leaving needs no second question.
    void workGivenUp() override { work = false; }
};

TEST_F(ShellFixture, TheShownScreenIsAskedBeforeNavigationAndSignOut)
{
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, false));
    QPointer<ShellLeavingScreen> leaving;
    ScreenRegistry::registerScreen(AppScreen::customRotaView, [&leaving](const ScreenContext &, QWidget *parent) {
        auto *screen = new ShellLeavingScreen;
        screen->setParent(parent);
        leaving = screen;
        // The cast gives the lambda the plain widget type a screen factory returns; the watched
        // pointer keeps the exact type for the test.
        return static_cast<QWidget *>(screen);
    });
    MainLayout layout;
    layout.resize(1200, 700);
    layout.show();
    layout.navigateTo(AppScreen::customRotaView);
    ASSERT_TRUE(leaving);

    // "Keep editing": nothing moves, and signing out stops before its own question.
    layout.navigateTo(AppScreen::dashboard);
    // navigateTo() cannot return an answer, because the question is asked in a coroutine. The
    // count shows that it was put; the unchanged screen then shows that it was respected.
    ASSERT_TRUE(testsupport::waitUntil([&] { return leaving && leaving->asked == 1; }));
    EXPECT_EQ(layout.shownScreen(), AppScreen::customRotaView);
    testsupport::runTask(layout.handleLogout());
    // The second question belongs to the sign-out. Refusing it ends handleLogout() without a
    // confirmation dialog, or else this awaited task would hang on an unanswered one.
    EXPECT_EQ(leaving->asked, 2);
    EXPECT_TRUE(SessionService::instance().currentUser().has_value());
    EXPECT_EQ(layout.shownScreen(), AppScreen::customRotaView);

    // "Discard changes": the navigation goes on, and the screen is not asked twice.
    leaving->answer = true;
    // Goes through the dashboard's own way of navigating, so the question is proved to guard that
    // path as well as navigateTo().
    layout.handleDashboardNavigate(DashboardNavigation{AppScreen::dashboard, {}, {}, {}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return layout.shownScreen() == AppScreen::dashboard; }));
    ScreenRegistry::unregisterScreen(AppScreen::customRotaView);
}

// A screen opened as a page over a destination (a linked admin screen, a staff member's grid) carries its
// way back in its own bar: that bar stays at every width, where a destination's bar gives way to the app bar.
TEST_F(ShellFixture, APageOverADestinationKeepsItsBackButtonAtEveryWidth)
{
    ScreenRegistry::registerScreen(AppScreen::rota, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new QLabel(u"Rota probe"_s, parent);
    });
    QCoro::waitFor(SessionService::instance().loginStaff(shellStaff(), false, false));
    MainLayout layout;
    layout.resize(1280, 720);
    layout.show();
    layout.navigateTo(AppScreen::rota);
    QWidget *host = layout.currentScreen();
    ASSERT_NE(host, nullptr);
    // The page is made without a parent and watched, so the end of the test can see that closing
    // it also deletes it.
    QPointer<ShellScreen> page = new ShellScreen;
    page->setMayLiveOutsideShell(true);
    page->setScreenTitle(u"Records & Retention"_s);
    PageOver::addBackButton(page);
    auto task = PageOver::openWithOwnBar(host, page);
    // One width for each frame class, then back to 500, so the bar is also checked after it has
    // been through the widest frame.
    for (const int width : {500, 700, 1280, 500}) {
        layout.resize(width, 720);
        // Lets the pending layout and visibility changes take effect before the button is looked
        // at.
        QCoreApplication::processEvents();
        auto *back = page->findChild<QToolButton *>(u"pageBackButton"_s);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isVisible()) << width;
        EXPECT_TRUE(page->ownTitleBar()->isVisible()) << width;
    }
    page->findChild<QToolButton *>(u"pageBackButton"_s)->click();
    // Going back deletes the page, not merely hides it. The registered factory is removed only
    // after that.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page; }));
    ScreenRegistry::unregisterScreen(AppScreen::rota);
}

TEST(ShellPageOver, CoversTheHostUntilBackAndThenResumes)
{
    QWidget host;
    host.resize(800, 600);
    host.show();
    QPointer<QLabel> page = new QLabel(u"Clients page"_s);
    bool resumed = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await PageOver::open(&host, page, u"Clients"_s);
        resumed = true;
    };
    // The coroutine runs at once up to its co_await, so the cover already exists on the next line.
    // The named lambda stays alive for as long as the task uses its captures.
    auto task = run();
    PageOver *over = PageOver::current(&host);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->geometry(), host.rect());
    EXPECT_EQ(over->page(), page.data());
    host.resize(900, 500); // it follows the host
    EXPECT_EQ(over->geometry(), host.rect());
    EXPECT_FALSE(resumed);
    QTest::mouseClick(over->findChild<QToolButton *>(u"pageBackButton"_s), Qt::LeftButton);
    // Both halves matter: the caller continues, and the page handed over has been deleted.
    ASSERT_TRUE(testsupport::waitUntil([&] { return resumed && !page; }));
    EXPECT_EQ(PageOver::current(&host), nullptr);
}

TEST(ShellPageOver, HidesTheDestinationUnderItInBothThemes)
{
    // The scope object applies each theme in turn within this test, since a background could be
    // filled in one theme and left open in the other.
    testsupport::AppThemeScope theme;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        theme.apply(dark);
        // A destination of loud red under a page that paints nothing of its own.
        QWidget host;
        host.resize(600, 400);
        QPalette red = host.palette();
        red.setColor(QPalette::Window, Qt::red);
        host.setPalette(red);
        host.setAutoFillBackground(true);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // The bare widget paints no background, so anything that hides the red must come from the
        // cover itself.
        auto task = PageOver::open(&host, new QWidget(), u"Staff"_s);
        QCoreApplication::processEvents();
        const QImage shot = host.grab().toImage();
        // The points are given in the host's units and scaled to the picture. On a display with a
        // factor of 2 the picture is 1200 wide, so (300, 200) becomes (600, 400). One point lies
        // in the middle and two near the edges, where a gap would show.
        for (const QPoint at : {QPoint(300, 200), QPoint(5, 395), QPoint(595, 100)})
            EXPECT_NE(shot.pixelColor(at * shot.width() / host.width()), QColor(Qt::red)) << at.x() << "," << at.y();
        // Closed while the host still exists, so that the waiting task can finish before the next
        // theme builds its own host.
        PageOver::current(&host)->closePage();
        QCoreApplication::processEvents();
    }
}

} // namespace TAVRIN_UNIT
} // namespace
