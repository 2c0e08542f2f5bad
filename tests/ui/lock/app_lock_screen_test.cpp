/*
 * Checks the lock screen from its text helpers up to complete unlock attempts. The static text
 * functions and the PinEntryPad are tested alone first; the fixture tests then type into the pad
 * of a real AppLockScreen, which submits the PIN to an AppLockService whose session bridge is a
 * controllable fake. Checks finish asynchronously, so tests wait on isSubmitting(), the pad's
 * state or its error text before they assert. Lockout periods are moved along with the fixture's
 * clock, while short real waits give the screen time to notice.
 */
#include "app/ui/screens/lock/app_lock_screen.h"
#include "app/ui/widgets/pin_entry_pad.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"

#include "tests/platform/stores/wait_task.h"
#include "tests/services/app_lock/app_lock_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace std::chrono_literals;
using testwait::wait;

TEST(AppLockScreenTexts, RemainingTimeRoundsUpToSecondsThenMinutes)
{
    // Rounding up happens in two steps: 1001 ms becomes 2 seconds, and 59001 ms becomes 60
    // seconds, which is then written as 1 minute. Above a minute the same rule applies, so 61 s
    // reads as 2 minutes. Rounding down would announce the end of a delay too early.
    const std::pair<std::chrono::milliseconds, QString> cases[] = {
        {1ms, u"1 second"_s},   {1000ms, u"1 second"_s}, {1001ms, u"2 seconds"_s},
        {30s, u"30 seconds"_s}, {59s, u"59 seconds"_s},  {59001ms, u"1 minute"_s},
        {60s, u"1 minute"_s},   {61s, u"2 minutes"_s},   {3600s, u"60 minutes"_s},
    };
    for (const auto &[remaining, text] : cases)
        EXPECT_EQ(AppLockScreen::formatRemaining(remaining), text) << remaining.count();
}

TEST(AppLockScreenTexts, TheMessageCountsTheTriesLeftBeforeADelay)
{
    // The arguments are an error text, the remaining lockout, whether the last entry was wrong,
    // and the number of failures. Failures alone, without the wrong-entry flag, produce no
    // message.
    EXPECT_EQ(AppLockScreen::message(std::nullopt, std::nullopt, false, 2), std::nullopt);
    EXPECT_EQ(AppLockScreen::message(std::nullopt, std::nullopt, true, 1),
              std::optional<QString>(u"Incorrect PIN. 2 tries left before a delay."_s));
    // The count shown is three minus the failures: one failure leaves 2 tries, two leave 1, and
    // the third drops the count altogether.
    EXPECT_EQ(AppLockScreen::message(std::nullopt, std::nullopt, true, 2),
              std::optional<QString>(u"Incorrect PIN. 1 try left before a delay."_s));
    EXPECT_EQ(AppLockScreen::message(std::nullopt, std::nullopt, true, 3), std::optional<QString>(u"Incorrect PIN."_s));
    // A running lockout takes precedence over the wrong-entry text, and an error text, as in the
    // next case, takes precedence over both.
    EXPECT_EQ(AppLockScreen::message(std::nullopt, 30s, true, 4),
              std::optional<QString>(u"Too many attempts. Try again in 30 seconds."_s));
    EXPECT_EQ(AppLockScreen::message(u"boom"_s, 30s, true, 4), std::optional<QString>(u"boom"_s));
    // The failure text names the reset button as it is labelled.
    EXPECT_TRUE(AppLockScreen::checkFailedText().contains(u"\"Forgotten your PIN?\""_s));
}

TEST(PinEntryPad, TheKeyboardTakesDigitsOnlyAndPassesOtherKeysOn)
{
    PinEntryPad pad;
    pad.show();
    QSignalSpy completed(&pad, &PinEntryPad::completed);
    // The letter in the middle is skipped without disturbing the digits around it.
    QTest::keyClicks(&pad, u"12a45"_s);
    EXPECT_EQ(pad.digits(), u"1245"_s);

    // The event is built by hand because keyClicks() gives no access to the accepted flag
    // afterwards. An ignored key can travel on to a parent widget, while a digit must stop at the
    // pad.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, u"b"_s);
    QCoreApplication::sendEvent(&pad, &letter);
    EXPECT_FALSE(letter.isAccepted());
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, u"6"_s);
    QCoreApplication::sendEvent(&pad, &digit);
    EXPECT_TRUE(digit.isAccepted());
    EXPECT_EQ(completed.count(), 0);

    // This is the sixth digit, after 1, 2, 4, 5 and 6, so it alone triggers completed(), with the
    // whole PIN as the signal's first argument.
    QTest::keyClick(&pad, Qt::Key_7, Qt::NoModifier);
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toString(), u"124567"_s);
    QTest::keyClick(&pad, Qt::Key_8, Qt::NoModifier); // a seventh digit is ignored
    EXPECT_EQ(pad.digits(), u"124567"_s);
    EXPECT_EQ(completed.count(), 1);

    pad.clear();
    QTest::keyClick(&pad, Qt::Key_Backspace); // nothing to delete
    EXPECT_EQ(pad.digits(), QString());
}

TEST(PinEntryPad, TapsAndDeleteWorkOnlyWhileEnabled)
{
    PinEntryPad pad;
    pad.show();
    auto *one = pad.findChild<QPushButton *>(u"app-lock-key-1"_s);
    auto *del = pad.findChild<QPushButton *>(u"app-lock-key-delete"_s);
    ASSERT_TRUE(one && del);
    EXPECT_EQ(del->accessibleName(), u"Delete"_s);
    QTest::mouseClick(one, Qt::LeftButton);
    QTest::mouseClick(one, Qt::LeftButton);
    QTest::mouseClick(del, Qt::LeftButton);
    // Two taps on 1 followed by one delete leave a single digit, which the disabled part below
    // must keep unchanged.
    EXPECT_EQ(pad.digits(), u"1"_s);

    pad.setPadEnabled(false);
    QTest::mouseClick(one, Qt::LeftButton);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, u"2"_s);
    QCoreApplication::sendEvent(&pad, &typed);
    EXPECT_TRUE(typed.isAccepted()); // swallowed, not taken
    QTest::keyClick(&pad, Qt::Key_Delete);
    EXPECT_EQ(pad.digits(), u"1"_s);
    EXPECT_FALSE(one->isEnabled());
}

// Starts each test from the same state: PIN 123456 is enabled and the service is locked. Tests
// that need another starting point change the fake bridge or the stored secret before they build
// their screen.
class AppLockScreenTest : public AppLockFixture
{
protected:
    void SetUp() override
    {
        service = makeService();
        // A fatal failure in SetUp() keeps the test body from running, so no test continues
        // without a PIN.
        ASSERT_TRUE(wait(service->enable(u"123456"_s)));
        service->lockNow();
    }

    std::unique_ptr<AppLockScreen> makeScreen()
    {
        // The sign-out callback only records the reason and finishes at once, so tests can tell
        // whether, how often and why the screen asked for a sign-out.
        auto screen = std::make_unique<AppLockScreen>(*service, [this](QString reason) -> QCoro::Task<void> {
            signOutReasons.append(reason);
            co_return;
        });
        screen->show();
        return screen;
    }

    static PinEntryPad *padOf(AppLockScreen &screen) { return screen.findChild<PinEntryPad *>(u"app-lock-pad"_s); }

    /// Types a PIN and waits until the check has finished.
    static void enter(AppLockScreen &screen, const QString &pin)
    {
        QTest::keyClicks(padOf(screen), pin);
        // A failed ASSERT leaves only this helper; the calling test goes on and reports its own
        // expectations.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isSubmitting(); }, 5000));
    }

    std::unique_ptr<AppLockService> service;
    QStringList signOutReasons;
};

TEST_F(AppLockScreenTest, TheControlsStayDisabledWhileACheckRuns)
{
    bridge->holdRestore = true; // the check stays under way until the sealed session answers
    auto screen = makeScreen();
    PinEntryPad *pad = padOf(*screen);
    QTest::keyClicks(pad, u"123456"_s);
    // Waiting for the recorded call proves that the check has reached the bridge and is held
    // there, so the following assertions look at a check truly in progress.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bridge->calls.contains(u"restore 123456"_s); }, 5000));
    EXPECT_TRUE(screen->isSubmitting());
    EXPECT_FALSE(pad->isPadEnabled());
    QTest::keyClicks(pad, u"999999"_s); // ignored while the check runs
    EXPECT_EQ(bridge->calls.count(u"restore 123456"_s), 1);

    // The outcome has to be set before open() lets the held check continue, otherwise the check
    // could finish with the previous outcome.
    bridge->restoreOutcome = SessionRestoreOutcome::wrongPin;
    bridge->open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isSubmitting(); }, 5000));
    EXPECT_TRUE(pad->isPadEnabled());
    EXPECT_EQ(pad->digits(), QString());
    // The first failure of the test, so three minus one leaves two tries.
    EXPECT_EQ(pad->errorText(), u"Incorrect PIN. 2 tries left before a delay."_s);
}

TEST_F(AppLockScreenTest, ALockoutDisablesThePadAndCountsDown)
{
    auto screen = makeScreen();
    PinEntryPad *pad = padOf(*screen);
    enter(*screen, u"111111"_s);
    enter(*screen, u"111111"_s);
    EXPECT_EQ(pad->errorText(), u"Incorrect PIN. 1 try left before a delay."_s);
    // The third failure uses up the tries that carry no delay; only the fourth starts the
    // 30-second lockout.
    enter(*screen, u"111111"_s);
    EXPECT_EQ(pad->errorText(), u"Incorrect PIN."_s);
    enter(*screen, u"111111"_s);
    EXPECT_EQ(pad->errorText(), u"Too many attempts. Try again in 30 seconds."_s);
    EXPECT_FALSE(pad->isPadEnabled());

    // 29 of the 30 seconds have passed, so one remains and the text switches to the singular. The
    // polling leaves the screen real time to refresh its countdown.
    advance(29s);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return pad->errorText() == u"Too many attempts. Try again in 1 second."_s; }, 3000));
    advance(1s);
    EXPECT_TRUE(testsupport::waitUntil([&] { return pad->isPadEnabled(); }, 3000));
    // The end of the delay gives the pad back but does not forget the failures, so the wrong-entry
    // text returns in place of the countdown.
    EXPECT_EQ(pad->errorText(), u"Incorrect PIN."_s);

    enter(*screen, u"123456"_s);
    EXPECT_FALSE(service->isLocked());
}

TEST_F(AppLockScreenTest, AScreenShownDuringALockoutCountsDownAtOnce)
{
    // The failures go straight to the service before a screen exists, so the lockout can reach the
    // new screen only through the service's state.
    for (int i = 0; i < 4; ++i)
        wait(service->confirmPin(u"000000"_s));
    auto screen = makeScreen();
    // Checked without waiting: the text and the disabled pad must be right from the start, not
    // after a first countdown tick.
    EXPECT_EQ(padOf(*screen)->errorText(), u"Too many attempts. Try again in 30 seconds."_s);
    EXPECT_FALSE(padOf(*screen)->isPadEnabled());
    advance(31s);
    EXPECT_TRUE(testsupport::waitUntil([&] { return padOf(*screen)->isPadEnabled(); }, 3000));
}

TEST_F(AppLockScreenTest, AnErrorDuringTheCheckIsShownAndNotCounted)
{
    // The PIN entered below is the correct one, so the failure comes from the bridge alone. It
    // must neither count as a wrong entry nor unlock.
    bridge->restoreThrows = true;
    auto screen = makeScreen();
    enter(*screen, u"123456"_s);
    EXPECT_EQ(padOf(*screen)->errorText(), AppLockScreen::checkFailedText());
    EXPECT_EQ(padOf(*screen)->digits(), QString());
    EXPECT_EQ(service->failedAttempts(), 0);
    EXPECT_TRUE(service->isLocked());
}

TEST_F(AppLockScreenTest, AnUnreadablePinOffersOnlyToSignInAgain)
{
    secrets.setValue(u"tv_lock_pin"_s, u"garbage"_s);
    // A second service reads the damaged value, as after a restart; the one from SetUp() loaded
    // nothing from it.
    auto restarted = makeService();
    wait(restarted->load());
    ASSERT_TRUE(restarted->pinUnreadable());
    // This test never signs out, so the sign-out callback is left empty.
    AppLockScreen screen(*restarted, {});
    screen.show();
    EXPECT_FALSE(padOf(screen)->isVisible());
    EXPECT_TRUE(screen.findChild<QLabel *>(u"app-lock-body"_s)->text().startsWith(u"Your PIN could not be read"_s));
    EXPECT_EQ(screen.findChild<QPushButton *>(u"app-lock-forgotten"_s)->text(), u"Sign in again"_s);
}

TEST_F(AppLockScreenTest, TheForgottenPinDialogCancelsOrSwitchesTheLockOffAndSignsOut)
{
    auto screen = makeScreen();
    auto *forgotten = screen->findChild<QPushButton *>(u"app-lock-forgotten"_s);
    ASSERT_EQ(forgotten->text(), u"Forgotten your PIN?"_s);

    // Presses the forgotten-PIN button, waits for the dialog to become visible and clicks the
    // named button in it. It then waits until the dialog is no longer a child of the screen, so
    // that a second call cannot pick up the box of the first.
    const auto answer = [&](const QString &button) {
        forgotten->click();
        QMessageBox *box = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return (box = screen->findChild<QMessageBox *>(u"app-lock-forgotten-dialog"_s)) != nullptr
                       && box->isVisible();
            },
            3000));
        box->findChild<QPushButton *>(button)->click();
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return screen->findChild<QMessageBox *>(u"app-lock-forgotten-dialog"_s) == nullptr; }, 3000));
    };

    answer(u"app-lock-forgotten-cancel"_s);
    EXPECT_TRUE(service->isEnabled());
    EXPECT_TRUE(service->isLocked());
    EXPECT_TRUE(signOutReasons.isEmpty());

    answer(u"app-lock-forgotten-sign-out"_s);
    // The reason arrives last in this chain, so once it is recorded the lock must already be off
    // and the bridge released.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !signOutReasons.isEmpty(); }, 3000));
    EXPECT_FALSE(service->isEnabled());
    EXPECT_EQ(bridge->calls.last(), u"release"_s);
    EXPECT_EQ(signOutReasons, QStringList{forgottenPinReason()});
}

} // namespace TAVRIN_UNIT
} // namespace

namespace {
namespace TAVRIN_UNIT {

// Has no SetUp() of its own, so these tests build the screen over a service with no PIN enabled
// and no lock requested.
class AppLockScreenLook : public AppLockFixture
{};

TEST_F(AppLockScreenLook, DrawsTheProgramsOwnGlyphs)
{
    std::unique_ptr<AppLockService> service = makeService();
    AppLockScreen screen(*service, {});
    auto *icon = screen.findChild<ShellIconLabel *>(u"app-lock-icon"_s);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->iconName(), u"lock"_s);
    // The label's icon name is only a string; this check proves that a glyph is registered under
    // it.
    EXPECT_TRUE(ShellIcons::has(u"lock"_s));
    EXPECT_TRUE(ShellIcons::has(u"backspace"_s));
    auto *del = screen.findChild<QPushButton *>(u"app-lock-key-delete"_s);
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->icon().isNull());
}

} // namespace TAVRIN_UNIT
} // namespace
