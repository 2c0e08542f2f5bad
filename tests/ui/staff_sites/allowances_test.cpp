// The shift allowances screen over a scripted source: the load states and their texts, the newest load
// winning, what an edit sends, the reference lines, the rows and the printed subtitle.
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/screens/staff_sites/allowance_edit_dialog.h"
#include "app/ui/screens/staff_sites/shift_type_allowances_screen.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/staff_sites/fake_teams_source.h"
#include "tests/support/wait_until.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace teamstest;

// Drives the shift allowances screen, its edit dialog and their text builders against a scripted
// source that hands out answers or errors and records what it is asked to do. A screen test fills
// `source` first and then opens the screen, which starts a load by itself, so it has to wait for
// allowances() or loadError() to hold a value before it reads anything. Loads can be held at a
// gate, which lets a test choose when and in what order the answers arrive. Edits go through the
// real modal dialog and are checked by what the source recorded. The last two tests need neither
// screen nor source.
ShiftTypeAllowance allowance(const QString &type, const QString &label, std::optional<qint64> pence,
                             bool expected = true, QList<ShiftTypeAllowanceHistoryEntry> history = {})
{
    ShiftTypeAllowance a;
    a.shiftType = type;
    a.label = label;
    a.description = label + u" shifts"_s;
    a.allowancePence = pence;
    a.allowanceExpected = expected;
    a.history = history;
    // The start date is copied from the first history entry, so a test has to list the current
    // rate first. With 1 Apr 2026 before next month's change, the row reads "Since 1 Apr 2026".
    // Without a rate or a history the date stays unset.
    if (pence && !history.isEmpty())
        a.effectiveFrom = history.first().effectiveFrom;
    return a;
}

ShiftTypeAllowanceHistoryEntry entry(const QDate &from, qint64 pence, bool current)
{
    ShiftTypeAllowanceHistoryEntry e;
    // Midnight in local time, so the date shown is the date passed in whatever the machine's time
    // zone.
    e.effectiveFrom = QDateTime(from, QTime(0, 0));
    e.allowancePence = pence;
    e.isCurrent = current;
    return e;
}

class AllowancesTest : public TeamsScreenTest
{
protected:
    // As a member it is built after the base class but before SetUp and the test body, so the
    // screen and the expectations built on fixedToday() see the same day.
    const ScopedAppClock m_clock{testsupport::fixedNow()};

    ShiftTypeAllowancesScreen *open() { return show(new ShiftTypeAllowancesScreen(host.get(), &source)); }
    /// Taps the row, fills the dialog's amount and presses `button`.
    void edit(ShiftTypeAllowancesScreen *screen, int row, const QString &amount,
              const QString &button = u"allowanceSave"_s)
    {
        // Reads the loaded list, so a load must have finished before this is called. The call has
        // to come back while the dialog is still open, because the lines below work that dialog.
        screen->editAllowance(screen->allowances()->at(row));
        // A failed ASSERT here leaves this helper and not the test that called it, so the test
        // body carries on to its own waits.
        ASSERT_TRUE(testsupport::waitUntil(
            [] { return qobject_cast<AllowanceEditDialog *>(QApplication::activeModalWidget()); }));
        auto *dialog = qobject_cast<AllowanceEditDialog *>(QApplication::activeModalWidget());
        dialog->amount()->setText(amount);
        auto *press = dialog->findChild<QPushButton *>(button);
        // The Clear button exists just for a type with a rate. Asking for it on another row stops
        // here instead of clicking a null widget.
        ASSERT_NE(press, nullptr) << button.toStdString();
        QTest::mouseClick(press, Qt::LeftButton);
        settle();
    }
};

TEST_F(AllowancesTest, LoadFailuresShowTheServersDetailOrTheFixedTextWithTryAgain)
{
    // One case where the server sent a detail, which is shown as it came, and one timeout, which
    // has no detail and gets the fixed sentence. Both must end in the same failed state.
    const struct
    {
        std::exception_ptr error;
        QString shown;
    } cases[] = {{std::make_exception_ptr(RotaApiException(403, u"Forbidden"_s)), u"Forbidden"_s},
                 {std::make_exception_ptr(RotaApiTimeoutException()),
                  u"The request timed out. Please check your connection and try again."_s}};
    for (const auto &c : cases) {
        source.allowancesError = c.error;
        ShiftTypeAllowancesScreen *screen = open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->loadError().has_value(); }));
        EXPECT_EQ(*screen->loadError(), c.shown);
        EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::failed);
        EXPECT_EQ(screen->findChild<QLabel *>(u"errorRetryMessage"_s)->text(), c.shown);
        EXPECT_EQ(screen->findChild<QPushButton *>(u"errorRetryButton"_s)->text(), u"Try again"_s);
        // With no list loaded there is nothing to print. The action comes back once the retry
        // brings content.
        EXPECT_FALSE(screen->printAction()->isEnabled());

        // "Try again" shows the spinner until the answer.
        source.allowancesError = nullptr;
        source.allowances = {allowance(u"sleep_in"_s, u"Sleep-in"_s, 6500)};
        // Holding the retry keeps the screen in its loading state long enough to be checked. It
        // must be set before the click, since the click starts the load.
        source.holdAllowances = true;
        QTest::mouseClick(screen->findChild<QPushButton *>(u"errorRetryButton"_s), Qt::LeftButton);
        EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::loading);
        openGate(source.held.last()->gate);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->allowances().has_value(); }));
        EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
        EXPECT_TRUE(screen->printAction()->isEnabled());
        // Both cases share one source, so the hold is lifted and the old entries dropped before
        // the next screen opens. Otherwise its first load would be held as well, and last() could
        // pick a stale entry.
        source.holdAllowances = false;
        source.held.clear();
        delete screen;
    }
}

TEST_F(AllowancesTest, OnlyTheNewestLoadsAnswerIsApplied)
{
    // Set before the screen opens, so that the load it starts by itself is held too and becomes
    // held[0].
    source.holdAllowances = true;
    ShiftTypeAllowancesScreen *screen = open();
    source.allowances = {allowance(u"sleep_in"_s, u"Sleep-in"_s, 7000)};
    screen->load(); // a second load overlaps the first
    ASSERT_EQ(source.held.size(), 2);
    // The older load gets an answer of its own, 100 pence against 7000 for the newer one, so the
    // final amount tells which of the two was applied.
    source.held[0]->answer = {allowance(u"sleep_in"_s, u"Sleep-in"_s, 100)};
    openGate(source.held[1]->gate);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->allowances().has_value(); }));
    openGate(source.held[0]->gate); // the older answer arrives late
    settle();
    // There is no event to wait for when the right outcome is that nothing changes. The short wait
    // gives the late answer time to be applied wrongly before the amount is read.
    QTest::qWait(20);
    EXPECT_EQ(screen->allowances()->at(0).allowancePence, 7000);
}

TEST_F(AllowancesTest, AnEditSendsPenceFromTheDateAndABlankClearsOnlyAConfiguredType)
{
    source.allowances = {allowance(u"sleep_in"_s, u"Sleep-in"_s, 6500),
                         allowance(u"on_call"_s, u"On call"_s, std::nullopt)};
    ShiftTypeAllowancesScreen *screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->allowances().has_value(); }));

    edit(screen, 0, u"0.125"_s);
    // The write is recorded before the screen has finished with it. Waiting for isSaving() to fall
    // as well lets the load count below include the reload.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isSaving() && source.allowanceSets.size() == 1; }));
    EXPECT_EQ(source.allowanceSets[0].type, u"sleep_in"_s);
    // 0.125 pounds is 12.5 pence, and the half penny is rounded up to 13.
    EXPECT_EQ(source.allowanceSets[0].pence, 13);
    EXPECT_EQ(source.allowanceSets[0].from, testsupport::fixedToday());
    EXPECT_EQ(source.allowanceLoads, 2); // reloaded after the change

    // One penny above the 10,000 pound limit. No write is sent, and the same dialog is used again
    // below for the blank amount.
    edit(screen, 1, u"10000.01"_s); // refused in the dialog, which stays open
    auto *dialog = qobject_cast<AllowanceEditDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(
        dialog->findChild<QLabel *>(u"allowanceAmountError"_s)->text(),
        u"That is over \u00A310,000 for one shift. This field is in POUNDS \u2014 for \u00A350.00, enter 50.00."_s);
    EXPECT_EQ(dialog->findChild<QPushButton *>(u"allowanceClear"_s), nullptr); // not configured: no Clear
    dialog->amount()->clear();
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"allowanceSave"_s), Qt::LeftButton);
    // One load on opening, one after the first edit, and this one. A blank for a type without a
    // rate still reloads the list although nothing is written.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.allowanceLoads == 3; }));
    EXPECT_TRUE(source.allowanceClears.isEmpty()); // nothing to clear: only the reload

    edit(screen, 0, u""_s, u"allowanceClear"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.allowanceClears.size() == 1; }));
    EXPECT_EQ(source.allowanceClears[0], u"sleep_in"_s);

    // A refusal from the server carries its detail into the bar. The timeout further down gives a
    // fixed sentence without one.
    source.allowanceWriteError = std::make_exception_ptr(RotaApiException(422, u"effective_from is in the past"_s));
    edit(screen, 0, u"50"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Could not save: effective_from is in the past"_s);
    source.allowanceWriteError = std::make_exception_ptr(RotaApiTimeoutException());
    edit(screen, 0, u"50"_s);
    // The bar from the refusal may still be up, so waiting for some text would pass at once. The
    // wait is for the exact sentence.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Could not save the allowance."_s; }));
}

TEST_F(AllowancesTest, RowsShowRatesChangesAndTheUnconfigured)
{
    const QDate today = testsupport::fixedToday();
    // The first day of the month after the fixed today, so the second entry is a coming change
    // whatever date the clock is set to.
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    // One row with a rate and a planned change, one that should carry an allowance but has none,
    // and one with a rate of zero that is not expected to carry any.
    source.allowances = {
        allowance(u"sleep_in"_s, u"Sleep-in"_s, 6500, true,
                  {entry(QDate(2026, 4, 1), 6500, true), entry(nextMonth, 7000, false)}),
        allowance(u"waking_night"_s, u"Waking night"_s, std::nullopt),
        allowance(u"standard"_s, u"Standard"_s, 0, false),
    };
    ShiftTypeAllowancesScreen *screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->allowances().has_value(); }));
    QAbstractItemModel *model = screen->list()->model();
    EXPECT_EQ(model->index(0, 0).data(TileRoles::subtitle).toString(), u"Sleep-in shifts\nSince 1 Apr 2026"_s);
    // The expected date is built with the C locale, whose month names are English on any machine.
    EXPECT_EQ(model->index(0, 0).data(TileRoles::accent).toString(),
              u"Changing to \u00A370.00 on "_s + QLocale::c().toString(nextMonth, u"d MMM yyyy"_s));
    EXPECT_EQ(model->index(0, 0).data(TileRoles::trailing).toString(), u"\u00A365.00"_s);
    EXPECT_EQ(model->index(1, 0).data(TileRoles::subtitle).toString(),
              u"Not configured \u2014 this type is normally paid an allowance"_s);
    EXPECT_EQ(model->index(1, 0).data(TileRoles::trailing).toString(), u"Not configured"_s);
    // Zero is a rate and is shown as an amount. An absent rate is what reads "Not configured".
    EXPECT_EQ(model->index(2, 0).data(TileRoles::trailing).toString(), u"\u00A30.00"_s);

    // Only the waking night counts towards the 1: it is expected to have an allowance and has no
    // rate. The standard row has a rate and is not expected to.
    EXPECT_EQ(
        ShiftTypeAllowancesScreen::printSubtitle(*screen->allowances()),
        u"Rates and their history \u00B7 1 type that normally carry an allowance are NOT configured \u00B7 These are "
        "the employer's own rates. There is no statutory allowance, and nothing here says an allowance satisfies "
        "the minimum wage."_s);
    // With an empty list the count is zero and its clause is left out instead of reading "0
    // types".
    EXPECT_EQ(
        ShiftTypeAllowancesScreen::printSubtitle({}),
        u"Rates and their history \u00B7 These are the employer's own rates. There is no statutory allowance, and "
        "nothing here says an allowance satisfies the minimum wage."_s);

    screen->printRates();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty(); }));
    EXPECT_EQ(source.printed[0].request.title, u"Shift Allowances"_s);
    EXPECT_EQ(source.printed[0].request.emptyMessage, u"No allowances configured."_s);
    EXPECT_TRUE(source.printed[0].fileName.startsWith(u"shift-allowances-"_s));
}

TEST_F(AllowancesTest, KeepsItsOwnTitleBarInEveryWindowSize)
{
    host->resize(700, 700); // medium: other screens hand their title to the shell's bar
    ShiftTypeAllowancesScreen *screen = open();
    settle();
    // The screen hands no title to the shell, so the title label inside the screen has to stay
    // visible at this width.
    EXPECT_FALSE(controller->content().title().has_value());
    auto *title = screen->findChild<QLabel *>(u"allowancesTitle"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), u"Shift Allowances"_s);
}

TEST(AllowanceReference, LinesSayHowEachTypeCounts)
{
    ShiftTypeBehaviourRow sleep;
    sleep.key = u"sleep_in"_s;
    // Not counting the whole span leaves two outcomes. With a source named in wtrCountsFrom the
    // line speaks of awake time; without one, as for the standby row below, none of it counts.
    sleep.wtrCountsWholeSpan = false;
    sleep.wtrCountsFrom = u"awake_minutes"_s;
    // The keys are shown with spaces for underscores and joined by commas: "awake periods, call
    // outs".
    sleep.requirements = {u"awake_periods"_s, u"call_outs"_s};
    sleep.interruptsRest = false;
    EXPECT_EQ(ShiftTypeAllowancesScreen::behaviourLines(sleep),
              (QStringList{u"Only the recorded awake time counts as working time."_s,
                           u"Needs awake periods, call outs recorded before it can be priced."_s,
                           u"Does not interrupt a daily rest period."_s}));
    // Apart from night work this row keeps its defaults, which count the whole shift and add no
    // line about rest.
    ShiftTypeBehaviourRow night;
    night.nightWork = true;
    EXPECT_EQ(ShiftTypeAllowancesScreen::behaviourLines(night),
              (QStringList{u"The whole shift counts as working time."_s, u"Counts as night work."_s}));
    ShiftTypeBehaviourRow standby;
    standby.wtrCountsWholeSpan = false;
    EXPECT_EQ(ShiftTypeAllowancesScreen::behaviourLines(standby), QStringList{u"None of it counts as working time."_s});
}

TEST(AllowanceDialog, ShowsTheHistoryNewestFirstAndTheDateRange)
{
    // Passed to the dialog directly, so the date range does not depend on the application clock.
    // From this day, 1 Jan 2024 to 1 Jan 2028 can be chosen.
    const QDate today(2026, 12, 15);
    // The history goes in oldest first and is shown newest first. The "(current)" mark follows
    // isCurrent and not the position, so it lands on the second line.
    ShiftTypeAllowance a = allowance(u"sleep_in"_s, u"Sleep-in"_s, 6500, true,
                                     {entry(QDate(2026, 4, 1), 6500, true), entry(QDate(2027, 1, 1), 7000, false)});
    AllowanceEditDialog dialog(a, nullptr, today);
    EXPECT_EQ(dialog.amount()->text(), u"65.00"_s);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"allowanceHistory"_s)->text(),
              u"\u00A370.00 from 1 Jan 2027\n\u00A365.00 from 1 Apr 2026  (current)"_s);
    EXPECT_EQ(dialog.dateEdit()->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(dialog.dateEdit()->maximumDate(), QDate(2028, 1, 1));
    dialog.amount()->setText(u"-1"_s);
    dialog.save();
    EXPECT_EQ(dialog.findChild<QLabel *>(u"allowanceAmountError"_s)->text(),
              u"Enter an amount in pounds, e.g. 50.00"_s);
    // A refused amount leaves the result empty, so the caller has nothing to send.
    EXPECT_FALSE(dialog.result().has_value());
}

} // namespace TAVRIN_UNIT
} // namespace
