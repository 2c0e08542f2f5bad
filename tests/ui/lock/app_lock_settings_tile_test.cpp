/*
 * Operates the app lock settings tile as a user would, through its switch, its rows and the PIN
 * dialogs they open. Each action opens a dialog that is a child of the tile, and the tile stays
 * busy until the flow has ended, so the tests find the dialog with page(), type into its pad and
 * then call waitIdle(). Results are read both from the controls and from the AppLockService, which
 * has to agree with them.
 */
#include "app/ui/widgets/app_lock_settings_tile.h"
#include "app/ui/widgets/pin_entry_pad.h"

#include "tests/platform/stores/wait_task.h"
#include "tests/services/app_lock/app_lock_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace std::chrono_literals;
using testwait::wait;

class AppLockSettingsTileTest : public AppLockFixture
{
protected:
    void SetUp() override
    {
        service = makeService();
        tile = std::make_unique<AppLockSettingsTile>(service.get());
        tile->show();
    }

    /// The PIN page now open, by its object name.
    QDialog *page(const QString &name)
    {
        QDialog *found = nullptr;
        // A non-void function cannot use ASSERT, so a timeout is only recorded here and the result
        // may be null; callers assert the pointer before using it.
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                found = tile->findChild<QDialog *>(name);
                return found && found->isVisible();
            },
            3000))
            << name.toStdString();
        return found;
    }
    static PinEntryPad *padOf(QDialog *p) { return p->findChild<PinEntryPad *>(u"app-lock-page-pad"_s); }
    static QString titleOf(QDialog *p) { return p->findChild<QLabel *>(u"app-lock-page-title"_s)->text(); }
    bool waitIdle()
    {
        // The busy state covers the whole flow, including work that follows the last digit, so
        // controls and service are compared only after it ends.
        return testsupport::waitUntil([&] { return !tile->isBusy(); }, 5000);
    }
    QCheckBox *lockSwitch() { return tile->findChild<QCheckBox *>(u"app-lock-switch"_s); }
    QPushButton *row(const QString &name) { return tile->findChild<QPushButton *>(name); }

    /// Switches the lock on through the tile with `pin`.
    void switchOn(const QString &pin)
    {
        lockSwitch()->click();
        QDialog *setPage = page(u"app-lock-set-pin-page"_s);
        ASSERT_TRUE(setPage);
        // The same dialog asks for the PIN and then for its confirmation, and its pad empties
        // between them, so the entry is typed twice into one page.
        QTest::keyClicks(padOf(setPage), pin);
        QTest::keyClicks(padOf(setPage), pin);
        ASSERT_TRUE(waitIdle());
    }

    std::unique_ptr<AppLockService> service;
    // Declared after the service so that it is destroyed first; it holds a raw pointer to it.
    std::unique_ptr<AppLockSettingsTile> tile;
};

TEST_F(AppLockSettingsTileTest, SwitchingOnAsksTwiceAndStartsAgainWhenTheEntriesDiffer)
{
    EXPECT_FALSE(lockSwitch()->isChecked());
    EXPECT_FALSE(row(u"app-lock-change-pin"_s)->isVisible());
    lockSwitch()->click();
    QDialog *setPage = page(u"app-lock-set-pin-page"_s);
    ASSERT_TRUE(setPage);
    EXPECT_TRUE(tile->isBusy());
    // The switch is blocked while a page is open, which keeps a second flow from starting over the
    // first.
    EXPECT_FALSE(lockSwitch()->isEnabled());
    EXPECT_EQ(titleOf(setPage), u"Set your 6-digit PIN"_s);

    QTest::keyClicks(padOf(setPage), u"123456"_s);
    EXPECT_EQ(titleOf(setPage), u"Confirm your PIN"_s);
    QTest::keyClicks(padOf(setPage), u"654321"_s);
    // A mismatch returns to the first step and discards both entries, so 123456 is not kept as
    // half of a new pair and nothing has been stored.
    EXPECT_EQ(titleOf(setPage), u"Set your 6-digit PIN"_s);
    EXPECT_EQ(padOf(setPage)->errorText(), u"Those PINs didn't match. Start again."_s);
    EXPECT_FALSE(secrets.value(u"tv_lock_pin"_s).has_value());

    QTest::keyClicks(padOf(setPage), u"246810"_s);
    QTest::keyClicks(padOf(setPage), u"246810"_s);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(service->isEnabled());
    EXPECT_TRUE(lockSwitch()->isChecked());
    EXPECT_TRUE(lockSwitch()->isEnabled());
    EXPECT_TRUE(row(u"app-lock-change-pin"_s)->isVisible());
    EXPECT_TRUE(row(u"app-lock-lock-now"_s)->isVisible());
    // Asking the service to confirm the PIN shows that the second pair was stored, not merely that
    // the switch moved.
    EXPECT_TRUE(wait(service->confirmPin(u"246810"_s)));
}

TEST_F(AppLockSettingsTileTest, CancellingTheSetPageLeavesTheLockOff)
{
    lockSwitch()->click();
    QDialog *setPage = page(u"app-lock-set-pin-page"_s);
    ASSERT_TRUE(setPage);
    setPage->findChild<QPushButton *>(u"app-lock-page-cancel"_s)->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(service->isEnabled());
    // The click had already asked for the switch to go on, so cancelling has to bring it back in
    // line with the service.
    EXPECT_FALSE(lockSwitch()->isChecked());
}

TEST_F(AppLockSettingsTileTest, SwitchingOffNeedsTheCurrentPinOnTheSameLadder)
{
    switchOn(u"123456"_s);
    lockSwitch()->click();
    QDialog *confirmPage = page(u"app-lock-confirm-pin-page"_s);
    ASSERT_TRUE(confirmPage);
    EXPECT_EQ(titleOf(confirmPage), u"Enter your 6-digit PIN"_s);
    PinEntryPad *pad = padOf(confirmPage);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(pad, u"000000"_s);
        // Each entry is checked asynchronously, so the loop waits for the counter to reach 1, 2
        // and 3 before it types the next PIN; digits typed during a check could be lost.
        ASSERT_TRUE(testsupport::waitUntil([&] { return service->failedAttempts() == i + 1; }, 3000));
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return pad->errorText() == u"Incorrect PIN."_s; }, 3000));
    // The fourth failure starts the lockout, as on the lock screen, but this page shows a fixed
    // text without a countdown.
    QTest::keyClicks(pad, u"000000"_s);
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return pad->errorText() == u"Too many attempts. Try again later."_s; }, 3000));
    EXPECT_FALSE(pad->isPadEnabled());
    EXPECT_TRUE(service->isLockedOut()); // the lock screen is held off as well

    // Leaving during the lockout must not count as permission to switch off, so the lock and the
    // switch both stay on.
    confirmPage->findChild<QPushButton *>(u"app-lock-page-cancel"_s)->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(service->isEnabled());
    EXPECT_TRUE(lockSwitch()->isChecked());

    // One second more than the 30-second delay, so the newly opened page accepts digits again.
    advance(31s);
    lockSwitch()->click();
    confirmPage = page(u"app-lock-confirm-pin-page"_s);
    ASSERT_TRUE(confirmPage);
    EXPECT_TRUE(padOf(confirmPage)->isPadEnabled());
    QTest::keyClicks(padOf(confirmPage), u"123456"_s);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(lockSwitch()->isChecked());
    EXPECT_EQ(bridge->calls.last(), u"release"_s);
}

TEST_F(AppLockSettingsTileTest, ChangingThePinReplacesItAndResetsTheCounter)
{
    switchOn(u"123456"_s);
    // One failure is recorded first, otherwise the counter would read 0 at the end whether or not
    // the change reset it.
    wait(service->confirmPin(u"000000"_s));
    row(u"app-lock-change-pin"_s)->click();
    QDialog *confirmPage = page(u"app-lock-confirm-pin-page"_s);
    ASSERT_TRUE(confirmPage);
    EXPECT_FALSE(row(u"app-lock-change-pin"_s)->isEnabled());
    QTest::keyClicks(padOf(confirmPage), u"123456"_s);
    // The confirm page gives way to the set page only after the current PIN is accepted, so both
    // dialogs belong to one flow.
    QDialog *setPage = page(u"app-lock-set-pin-page"_s);
    ASSERT_TRUE(setPage);
    QTest::keyClicks(padOf(setPage), u"777777"_s);
    QTest::keyClicks(padOf(setPage), u"777777"_s);
    ASSERT_TRUE(waitIdle());
    // Read before the old PIN is tried below, because that wrong attempt would itself raise the
    // counter.
    EXPECT_EQ(service->failedAttempts(), 0);
    EXPECT_FALSE(wait(service->confirmPin(u"123456"_s)));
    EXPECT_TRUE(wait(service->confirmPin(u"777777"_s)));
}

TEST_F(AppLockSettingsTileTest, LockNowLocksAtOnce)
{
    switchOn(u"123456"_s);
    row(u"app-lock-lock-now"_s)->click();
    // Locking happens within the click, with no page and no PIN asked, so there is nothing to wait
    // for.
    EXPECT_TRUE(service->isLocked());
}

} // namespace TAVRIN_UNIT
} // namespace
