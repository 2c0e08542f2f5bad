/*
 * Drives a real AppLockGate wrapped around a QLineEdit and checks when it swaps that content for
 * the lock screen. The gate combines two sources, the lock state of the AppLockService and the
 * sign-in state of the SessionService, so the tests change either one and read the result through
 * isLockShown() and the visibility of the content. Time comes from the fixture's clock, which
 * advance() moves, so idle periods pass without real waiting. A test prepares the service first
 * and calls makeGate() after that, because the gate is handed a raw pointer to it.
 */
#include "app/ui/screens/lock/app_lock_gate.h"
#include "app/ui/screens/lock/app_lock_screen.h"
#include "app/ui/widgets/pin_entry_pad.h"

#include "app/services/session_service.h"

#include "tests/platform/stores/wait_task.h"
#include "tests/services/app_lock/app_lock_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace std::chrono_literals;
using testwait::wait;

class AppLockGateTest : public AppLockFixture
{
protected:
    void SetUp() override { service = makeService(); }

    void makeGate()
    {
        content = new QLineEdit();
        content->setObjectName(u"app-lock-content"_s);
        gate = std::make_unique<AppLockGate>(content, service.get(), &session);
        gate->resize(800, 600);
        gate->show();
    }

    void signIn()
    {
        wait(session.loginStaff(StaffUserModel(u"s-1"_s, u"ada"_s, true, u"Manager"_s, now), true, false));
    }

    // Looked up afresh on each call rather than cached; it yields null when the gate has no lock
    // screen among its children, so tests assert isLockShown() before using the result.
    AppLockScreen *lockScreen() const { return gate->findChild<AppLockScreen *>(); }

    std::unique_ptr<AppLockService> service;
    SessionService session;
    QLineEdit *content = nullptr;
    // Declared after the service and the session it was given pointers to, so it is destroyed
    // before them.
    std::unique_ptr<AppLockGate> gate;
};

TEST_F(AppLockGateTest, AnUnreadablePinCoversNothingUntilAStaffMemberSignsIn)
{
    secrets.setValue(u"tv_lock_pin"_s, u"garbage"_s);
    preferences.setBool(u"tv_lock_configured"_s, true);
    wait(service->load());
    ASSERT_TRUE(service->isLocked());
    makeGate();
    // The service is already locked here, yet the gate stays open because nobody is signed in.
    EXPECT_FALSE(gate->isLockShown());
    EXPECT_TRUE(content->isVisible());

    signIn();
    ASSERT_TRUE(gate->isLockShown());
    EXPECT_FALSE(content->isVisible());
    // With an unreadable PIN there is nothing to compare an entry with, so the lock screen appears
    // without its pad.
    EXPECT_FALSE(lockScreen()->findChild<PinEntryPad *>()->isVisible());
    AppLockBackButtonBlocker blocker(*service, session);
    EXPECT_TRUE(blocker.didPopRoute());
}

TEST_F(AppLockGateTest, ASealedSessionShowsTheLockBeforeAnyoneSignsIn)
{
    wait(service->enable(u"123456"_s));
    bridge->hasSession = true;
    auto restarted = makeService();
    // The swap must come before makeGate(): replacing the service later would destroy the object
    // behind the gate's pointer.
    service = std::move(restarted);
    wait(service->load());
    makeGate();
    ASSERT_TRUE(gate->isLockShown());

    QTest::keyClicks(lockScreen()->findChild<PinEntryPad *>(), u"123456"_s);
    // Unlocking runs asynchronously after the sixth digit, so the result is polled for up to five
    // seconds.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !gate->isLockShown(); }, 5000));
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(bridge->calls.contains(u"restore 123456"_s));
    AppLockBackButtonBlocker blocker(*service, session);
    EXPECT_FALSE(blocker.didPopRoute());
}

TEST_F(AppLockGateTest, InputAnywhereKeepsTheLockAwayAndSixtySecondsWithoutItBringThemOn)
{
    wait(service->enable(u"123456"_s));
    makeGate();
    signIn();
    EXPECT_TRUE(service->isIdleWatchRunning());

    const auto activityMovesWith = [&](const std::function<void()> &input, const char *name) {
        // The clock moves before the input, so the expected time differs from the one left by the
        // previous step and an event that went unnoticed fails the check.
        advance(10s);
        input();
        EXPECT_EQ(service->lastActivity(), std::optional<QDateTime>(now)) << name;
    };
    activityMovesWith([&] { QTest::mouseClick(content, Qt::LeftButton); }, "click");
    activityMovesWith([&] { QTest::mouseMove(content, QPoint(20, 5)); }, "move");
    activityMovesWith([&] { QTest::keyClick(content, Qt::Key_A); }, "key");
    activityMovesWith(
        [&] {
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // sendEvent() delivers synchronously, so lastActivity() can be compared as soon as the
            // lambda returns.
            QCoreApplication::sendEvent(content, &wheel);
        },
        "wheel");
    EXPECT_EQ(content->text(), u"a"_s); // the screens still get their input

    // The wheel step set the last activity to the current time, so this lands one second beyond
    // the sixty-second limit.
    advance(61s);
    EXPECT_TRUE(testsupport::waitUntil([&] { return gate->isLockShown(); }, 5000));
    EXPECT_FALSE(content->isVisible());

    // Signing out lifts the lock; the PIN stays for the next session.
    wait(session.logoutStaff());
    EXPECT_FALSE(gate->isLockShown());
    EXPECT_FALSE(service->isIdleWatchRunning());
    EXPECT_TRUE(service->isEnabled());
}

TEST_F(AppLockGateTest, ThePrivacyCoverHidesTheWindowWhileItIsNotInFront)
{
    wait(service->enable(u"123456"_s));
    makeGate();
    signIn();
    QWidget *cover = gate->findChild<QWidget *>(u"app-privacy-cover"_s);
    // Calling the handler directly avoids depending on the desktop really moving focus between
    // windows.
    gate->onApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(cover->isVisible());
    advance(61s);
    gate->onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(cover->isVisible());
    // No polling here: the 61 seconds spent inactive must already count when the window returns,
    // so the content is not exposed between cover and lock.
    EXPECT_TRUE(gate->isLockShown());
}

TEST_F(AppLockGateTest, ForgottenPinSignsOutAndTheStaffSignInShowsTheReason)
{
    wait(service->enable(u"123456"_s));
    makeGate();
    signIn();
    service->lockNow();
    ASSERT_TRUE(gate->isLockShown());
    // The callback stands for the sign-out step; it passes the reason to logoutStaff(), which
    // keeps it for takeSignInAgainReason() below.
    wait(forgottenPinSignOut(*service, [&](QString reason) { return session.logoutStaff(std::move(reason)); }));
    EXPECT_FALSE(gate->isLockShown());
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(session.currentUser().has_value());
    EXPECT_EQ(session.takeSignInAgainReason(), std::optional<QString>(forgottenPinReason()));
}

} // namespace TAVRIN_UNIT
} // namespace
