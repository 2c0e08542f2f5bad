// Recording a cancelled, shortened or moved shift: the seeded times, the dialog's checks and decision, the
// summary, and the flows (offer and cancellation) on a rota screen over scripted scheduling-service answers.
// The new times are UK wall-clock readings whatever the machine's zone.
#include "app/models/rota/pre_publish_checks.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/rota/open_shift_offers.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/shift_cancellation.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/record_table_model.h"
#include "tests/support/record_builders.h"
#include "tests/support/wait_until.h"
#include "tests/ui/rota/rota_actions_fakes.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

// Exercises shift cancellation from its pure helpers up to whole flows on a rota screen. The first
// tests check the seeded times and the summary text, then the dialog alone. The SlotFlowsTest
// cases install FakeCalls in place of the scheduling service, load a screen, start a flow and wait
// for its dialog or message bar. What the screen shows comes from scripted, while what the server
// knows comes from fake.published, and the flows are tested on how they handle a difference
// between the two. Times are built with at as UK wall-clock values and compared as UTC once sent.
UkWallClock at(const QDate &d, int h, int m = 0)
{
    return UkWallClock::at(d, QTime(h, m));
}

TEST(ShiftCancellationSeed, PatternTimesSeedTheNewTimesAndAnEndNotAfterTheStartMovesToTheNextDay)
{
    // UK clocks go forward in the early hours of 29 March 2026, so 22:00 to 08:00 lasts nine real
    // hours. The end must still read 08:00, which adding ten elapsed hours to the start would
    // miss.
    const QDate day(2026, 3, 28);
    struct Case
    {
        std::optional<ShiftPattern> pattern;
        UkWallClock start, end;
    };
    // Equal times count as ending a day later. With no pattern the times are 09:00 to 17:00.
    // Unreadable parts fall back one by one: "7" becomes 07:00, and "x:30" keeps its minutes and
    // takes 9 as the hour.
    const QList<Case> cases{
        {shiftPattern(u"n"_s, u"Night"_s, u"22:00"_s, u"08:00"_s), at(day, 22), at(day.addDays(1), 8)},
        {shiftPattern(u"e"_s, u"Equal"_s, u"10:00"_s, u"10:00"_s), at(day, 10), at(day.addDays(1), 10)},
        {std::nullopt, at(day, 9), at(day, 17)},
        {shiftPattern(u"w"_s, u"Odd"_s, u"7"_s, u"x:30"_s), at(day, 7), at(day, 9, 30)},
    };
    for (const Case &c : cases) {
        const auto [start, end] = ShiftCancellation::seededTimes(day, c.pattern);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST(ShiftCancellationSummary, VerbAndNoticeFollowTheRecordedResult)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 30.25 is exact in binary, so rounding ties to even would print 30.2 where 30.3 is expected.
    // Zero hours still counts as notice, and a negative figure switches to the "already started"
    // wording. An unknown kind reads as cancelled, and a NaN prints as 0.0.
    const QList<std::tuple<QString, double, QString>> cases{
        {u"curtailed"_s, 30.25,
         u"Ann's shift was shortened with 30.3 hours' notice. Recorded in the cancellation "
         "register."_s},
        {u"moved"_s, 0, u"Ann's shift was moved with 0.0 hours' notice. Recorded in the cancellation register."_s},
        {u"cancelled"_s, -1.5,
         u"Ann's shift was cancelled after it had already started. Recorded in the "
         "cancellation register."_s},
        {u"other"_s, nan,
         u"Ann's shift was cancelled with 0.0 hours' notice. Recorded in the cancellation "
         "register."_s},
    };
    for (const auto &[kind, hours, text] : cases)
        EXPECT_EQ(ShiftCancellation::cancellationSummary(CancelShiftResult{kind, hours}, u"Ann"_s), text);
}

TEST(CancelShiftDialogTest, ConfirmWaitsForAnEndAfterTheStartAndTheDecisionCarriesTimesOnlyWhenNeeded)
{
    const QDate day(2026, 6, 8);
    CancelShiftDialog dialog(u"Slot"_s, u"Ann"_s, day, shiftPattern(u"n"_s, u"Night"_s, u"22:00"_s, u"08:00"_s));
    // Shown because isVisible on the error label is true only when its window is visible too.
    dialog.show();
    auto *confirm = dialog.findChild<QPushButton *>(u"cancel-shift-confirm"_s);
    auto *error = dialog.findChild<QLabel *>(u"cancel-shift-times-error"_s);
    EXPECT_EQ(dialog.windowTitle(), u"Cancel, shorten or move shift"_s);
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel *>(u"cancel-shift-new-end-value"_s)->text(), u"Tue 09 Jun, 08:00"_s);

    QTest::mouseClick(dialog.findChild<QWidget *>(u"cancel-shift-kind-moved"_s), Qt::LeftButton);
    EXPECT_EQ(dialog.kind(), u"moved"_s);
    // 21:00 on the same day is an hour before the start. Once the kind is moved, that has to block
    // Confirm.
    dialog.setTimes(at(day, 22), at(day, 21));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), u"The new end must be after the new start."_s);

    // The day's picker, then the time's: each sets what was chosen; dismissing either leaves the value.
    const auto dayPicker = [&] { return dialog.findChild<DatePickerDialog *>(u"cancel-shift-picker"_s); };
    // The time picker opens after the day is accepted, so it is waited for. The result is null if
    // it never appears.
    const auto timePicker = [&] {
        TimePickerDialog *found = nullptr;
        (void)testsupport::waitUntil([&] { return (found = dialog.findChild<TimePickerDialog *>()) != nullptr; });
        return found;
    };
    // findChild also finds hidden dialogs, so this waits until the pickers are no longer children
    // of the dialog. Otherwise the next round could pick up an old one.
    const auto gone = [&] {
        return testsupport::waitUntil(
            [&] { return !dialog.findChild<DatePickerDialog *>() && !dialog.findChild<TimePickerDialog *>(); });
    };
    // Day and time are applied together. Step 1 accepts 9 June but dismisses the time, so the end
    // stays at 8 June 21:00. Step 2 takes both and gives 9 June 07:45.
    for (const int step : {0, 1, 2}) { // dismiss the day, dismiss the time, take both
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"cancel-shift-new-end-change"_s), Qt::LeftButton);
        DatePickerDialog *days = dayPicker();
        ASSERT_NE(days, nullptr);
        days->calendar()->setSelectedDate(day.addDays(1));
        if (step == 0) {
            days->reject();
        } else {
            days->findChild<QPushButton *>(u"cancel-shift-pick-dayOk"_s)->click();
            TimePickerDialog *times = timePicker();
            ASSERT_NE(times, nullptr);
            // The time picker starts from the current end, which the dismissed rounds must have
            // left at 21:00.
            EXPECT_EQ(times->typedField()->text(), u"21:00"_s);
            QTest::keyClicks(times->typedField(), u"07:45"_s); // the shown time is selected: typing replaces it
            if (step == 1)
                times->reject();
            else
                QTest::keyClick(times->typedField(), Qt::Key_Return);
        }
        ASSERT_TRUE(gone()) << step;
        EXPECT_EQ(dialog.newEnd(), step == 2 ? at(day.addDays(1), 7, 45) : at(day, 21)) << step;
    }
    // A day typed in the UK form moves the calendar with it, and Enter takes it; Enter takes the time shown.
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"cancel-shift-new-end-change"_s), Qt::LeftButton);
    DatePickerDialog *days = dayPicker();
    ASSERT_NE(days, nullptr);
    QLineEdit *typed = days->typedField();
    EXPECT_EQ(typed->text(), u"09/06/2026"_s) << "the day chosen last";
    // Selected first so that the typed date replaces the old text instead of being added to it.
    typed->selectAll();
    QTest::keyClicks(typed, u"10/6/2026"_s);
    // Read day first, and the month needs no leading zero: 10/6/2026 is 10 June.
    EXPECT_EQ(days->calendar()->selectedDate(), QDate(2026, 6, 10));
    QTest::keyClick(typed, Qt::Key_Return);
    TimePickerDialog *times = timePicker();
    ASSERT_NE(times, nullptr);
    // Nothing is typed here, so Enter keeps the 07:45 from step 2 and only the day changes.
    QTest::keyClick(times->typedField(), Qt::Key_Return);
    ASSERT_TRUE(gone());
    EXPECT_EQ(dialog.newEnd(), at(QDate(2026, 6, 10), 7, 45));
    EXPECT_TRUE(confirm->isEnabled());
    // Back to an end before the start, so that the kind alone decides whether Confirm is enabled
    // below.
    dialog.setTimes(at(day, 22), at(day, 21));

    dialog.setKind(u"cancelled"_s); // always allowed; the times are kept for a switch back
    EXPECT_TRUE(confirm->isEnabled());
    dialog.setKind(u"curtailed"_s);
    // Shortening checks the same pair of times. Confirm going off again shows that the switch to
    // cancelled kept the 22:00 to 21:00 values.
    EXPECT_FALSE(confirm->isEnabled());
    dialog.setTimes(at(day, 22), at(day.addDays(1), 6));
    dialog.findChild<QPlainTextEdit *>(u"cancel-shift-reason"_s)->setPlainText(u"  Client in hospital "_s);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(dialog.decision());
    EXPECT_EQ(dialog.decision()->kind, u"curtailed"_s);
    EXPECT_EQ(dialog.decision()->newEnd, at(day.addDays(1), 6));
    // The spaces around the typed reason are trimmed.
    EXPECT_EQ(dialog.decision()->reason, u"Client in hospital"_s);

    // Passing through moved and back to cancelled must leave no times in the decision, even though
    // the dialog was seeded with some.
    CancelShiftDialog plain(u"Slot"_s, u"Ann"_s, day, std::nullopt);
    plain.show();
    plain.setKind(u"moved"_s);
    plain.setKind(u"cancelled"_s);
    QTest::mouseClick(plain.findChild<QPushButton *>(u"cancel-shift-confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(plain.decision());
    EXPECT_FALSE(plain.decision()->newStart);
    EXPECT_FALSE(plain.decision()->newEnd);
    EXPECT_EQ(plain.decision()->reason, QString());
}

/// Scripted scheduling-service answers; records what was sent.
class FakeCalls final : public OpenShiftOffers::Calls
{
public:
    // Empty until a test adds to it, so by default the server knows no shift, whatever the screen
    // shows.
    QMap<QString, QString> published; ///< slot id -> server shift id
    // The last test's summary, "moved with 48.0 hours' notice", comes from these values.
    CancelShiftResult result{u"moved"_s, 48};
    bool failCancel = false;
    int cancels = 0, withdrawals = 0;
    // These hold the arguments of the latest call. shiftId is written by both createOffer and
    // cancelShift, so a test that uses both sees the later one.
    QString kind, reason, shiftId, offerNote;
    QStringList offeredTo;
    std::optional<QDateTime> start, end;

    QString siteIdOf(const QString &clientId) override { return u"site-"_s + clientId; }
    QCoro::Task<QMap<QString, QString>> shiftIds(QString, QString, QDate) override
    {
        co_return QMap<QString, QString>(published); // a copy: the compiler moves a returned member
    }
    QCoro::Task<OpenShiftModel> createOffer(QString note, QStringList ids, QString id) override
    {
        offerNote = note;
        offeredTo = ids;
        shiftId = id;
        OpenShiftModel o;
        o.id = u"offer-1"_s;
        o.status = OpenShiftStatus::open;
        co_return o;
    }
    QCoro::Task<OpenShiftModel> withdraw(QString id) override
    {
        ++withdrawals;
        OpenShiftModel o;
        o.id = id;
        // Echoes the id it was given, so any offer can be withdrawn without having been created
        // first.
        o.status = OpenShiftStatus::withdrawn;
        co_return o;
    }
    QCoro::Task<QList<OpenShiftModel>> offers(QString) override { co_return QList<OpenShiftModel>(); }
    QCoro::Task<CancelShiftResult> cancelShift(QString k, std::optional<QDateTime> s, std::optional<QDateTime> e,
                                               QString r, QString id) override
    {
        // The call is counted and its arguments stored before the possible throw, so a refused
        // cancellation can be checked like an accepted one.
        ++cancels;
        kind = k;
        start = s;
        end = e;
        reason = r;
        shiftId = id;
        if (failCancel)
            throw RotaApiException(409, u"Shift already cancelled"_s);
        co_return result;
    }
};

// Gives each test a loaded screen on which the first staff member holds slot in the live rota. The
// server side starts empty, so a test that needs the shift to exist there adds it to
// fake.published.
class SlotFlowsTest : public RotaActionsScreenTest
{
protected:
    void SetUp() override
    {
        RotaActionsScreenTest::SetUp();
        // The offers code keeps a pointer to this fixture's member, so TearDown has to clear it
        // before the fixture is destroyed.
        OpenShiftOffers::setCalls(&fake);
        // Must be in place before the screen is built, because the load that follows reads it.
        scripted.published.insert(slot, scripted.staff[0]);
        RotaSources sources = scripted.sources();
        // Right to work on file for both, so that the offer sheet may offer the shift.
        sources.rightToWork = []() -> QCoro::Task<RotaRightToWorkFacts> {
            RotaRightToWorkFacts facts;
            facts.checks << testsupport::passedRightToWorkCheck(u"ann"_s, QDate(2027, 12, 31))
                         << testsupport::passedRightToWorkCheck(u"bob"_s, QDate(2027, 12, 31));
            co_return facts;
        };
        screen = show(new RotaScreen(std::move(sources)));
        // The flows read the screen's loaded state, so no test body may start before the first
        // load ends.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->state().isLoading; }));
    }
    void TearDown() override
    {
        OpenShiftOffers::setCalls(nullptr);
        RotaActionsScreenTest::TearDown();
    }
    // The flows open their dialogs some time after they are started, so this polls the visible
    // top-level windows for one of type D. It returns null if none appears, and callers must
    // assert on that before using it.
    template<typename D>
    D *openDialog() const
    {
        D *found = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    const QString slot = slotOn(monday, u"long"_s);
    Scripted scripted;
    FakeCalls fake;
    RotaScreen *screen = nullptr;
};

TEST_F(SlotFlowsTest, ADraftOnlySlotOrAnUnreadableDateStopsWithItsMessageAndNoWrite)
{
    struct Case
    {
        QString slotId;
        std::function<QCoro::Task<void>(QPointer<RotaScreen>, QString, QString)> flow;
        QString message;
        bool draft = false;
    };
    // fake.published stays empty throughout, so the server knows no shift for any row. The
    // messages then depend on the flow, on draft or live mode, and on whether the screen shows
    // somebody in the slot. The bare id c1 has no date part, so the cancel flow stops at reading
    // the date.
    const QList<Case> cases{
        {slot, OpenShiftOffers::showOfferShiftSheet,
         u"This shift isn't published yet, so it can't be offered to other staff. Publish the rota first."_s, true},
        // Live, held on screen but not on the server: put there since the last save.
        {slot, OpenShiftOffers::showOfferShiftSheet,
         u"This shift isn't on the published rota yet, so it can't be offered to other staff. Save the rota to "
         u"publish it first."_s},
        // Live and empty: its shift was cancelled (the slot shows nobody since) or removed, or it never had one.
        {slotOn(monday.addDays(1), u"long"_s), OpenShiftOffers::showOfferShiftSheet,
         u"This shift is no longer on the published rota — it has been cancelled or removed, or was never filled "
         u"— so it can't be offered to other staff."_s},
        {slot, OpenShiftOffers::showOffersDialog,
         u"This shift isn't published yet, so it can't have been offered to other staff."_s, true},
        // Shown live but gone from the server: cancelled since (its offers withdrawn with it) or removed.
        {slot, OpenShiftOffers::showOffersDialog,
         u"This shift is no longer on the published rota — it has been cancelled or removed, and a cancelled "
         u"shift's offers are withdrawn with it."_s},
        {slot, ShiftCancellation::showCancelShiftDialog,
         u"This shift isn't published yet, so there is no notice to record. Publish the rota first, or remove the "
         "assignment from the draft."_s},
        {u"c1"_s, ShiftCancellation::showCancelShiftDialog,
         u"This slot's date couldn't be read, so the shift can't be identified to the scheduling service."_s},
    };
    for (const Case &c : cases) {
        // Clears the previous row's message, or the wait below would end at once on the old text.
        clearBar();
        screen->setDraftMode(c.draft);
        // The returned task is not awaited: it runs up to its first suspension, and the event loop
        // that waitUntil runs carries it on.
        c.flow(screen, c.slotId, u"c1"_s);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
        EXPECT_EQ(bar(), c.message);
        EXPECT_EQ(SnackBar::current(host.get())->kind(), SnackBar::Kind::error);
    }
    EXPECT_EQ(fake.cancels, 0);
}

TEST_F(SlotFlowsTest, AnOfferEndsInABarThatStaysWithWithdraw)
{
    // The offer must carry this server id and not the slot id.
    fake.published.insert(slot, u"shift-7"_s);
    OpenShiftOffers::showOfferShiftSheet(screen, slot, u"c1"_s);
    auto *sheet = openDialog<OfferShiftSheet>();
    ASSERT_NE(sheet, nullptr);
    QAbstractItemModel *list = sheet->findChild<QListView *>(u"offerCandidates"_s)->model();
    ASSERT_EQ(list->rowCount(), 1); // Ann works the slot itself
    list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"offerSend"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Shift offered to 1 staff."_s; }));
    EXPECT_EQ(fake.shiftId, u"shift-7"_s);
    EXPECT_EQ(fake.offeredTo, QStringList{u"bob"_s});
    EXPECT_EQ(fake.offerNote, QString());
    // Kept so that the check after the pause can tell this same bar from a new one with equal
    // text.
    SnackBar *offered = SnackBar::current(host.get());
    ASSERT_NE(offered->actionButton(), nullptr);
    EXPECT_EQ(offered->actionButton()->text(), u"Withdraw"_s);
    QTest::qWait(4500); // a plain bar would have gone by now
    ASSERT_EQ(SnackBar::current(host.get()), offered);
    QTest::mouseClick(offered->actionButton(), Qt::LeftButton);
    // Waits for both, since the service call and the message that follows it are separate steps.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return fake.withdrawals == 1 && bar().startsWith(u"Offer withdrawn"_s); }));
}

TEST_F(SlotFlowsTest, TheOfferSheetLeavesOutStaffTheAssignmentCheckBlocksOutright)
{
    // Copies an ordinary worker's fields and changes one thing, so each person differs from an
    // acceptable candidate for a single reason.
    const auto tweaked = [](const QString &id, const QString &name,
                            const std::function<void(EmployeeModel::Fields &)> &t) {
        EmployeeModel::Fields f = worker(id, name).fields();
        t(f);
        return EmployeeModel(f);
    };
    scripted.staff
        << tweaked(u"lee"_s, u"Lee"_s, [](auto &f) { f.serviceEndDate = QDateTime(monday.addDays(-30), QTime(0, 0)); })
        << tweaked(u"kit"_s, u"Kit"_s, [](auto &f) { f.dateOfBirth = QDateTime(monday.addYears(-17), QTime(0, 0)); })
        << tweaked(u"dan"_s, u"Dan"_s, [](auto &f) { f.employmentType = u"permanent"_s; }) // no check on file
        << tweaked(u"eve"_s, u"Eve"_s, [](auto &f) { f.holidays = {QDateTime(monday, QTime(0, 0))}; });
    RotaSources sources = scripted.sources();
    sources.rightToWork = []() -> QCoro::Task<RotaRightToWorkFacts> {
        RotaRightToWorkFacts facts;
        // Dan is left out here, so the missing check is what rules him out.
        for (const QString &id : {u"ann"_s, u"bob"_s, u"lee"_s, u"kit"_s, u"eve"_s})
            facts.checks << testsupport::passedRightToWorkCheck(id, QDate(2027, 12, 31));
        co_return facts;
    };
    // A second screen is needed because the one from SetUp loaded before these staff were added.
    RotaScreen *checked = show(new RotaScreen(std::move(sources)));
    // The legal-rule loads are counted apart from isLoading. Both must finish, or the sheet could
    // be judged on incomplete facts.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !checked->state().isLoading && checked->state().legalRuleLoadsRunning == 0; }));
    fake.published.insert(slot, u"shift-7"_s);
    OpenShiftOffers::showOfferShiftSheet(checked, slot, u"c1"_s);
    auto *sheet = openDialog<OfferShiftSheet>();
    ASSERT_NE(sheet, nullptr);
    QAbstractItemModel *list = sheet->findChild<QListView *>(u"offerCandidates"_s)->model();
    QStringList offered;
    for (int i = 0; i < list->rowCount(); ++i)
        offered << list->index(i, 0).data(RecordTableRoles::idRole).toString();
    // Sorted so that the order of the sheet's rows does not matter. Ann is missing because she
    // already holds the slot.
    offered.sort();
    // Lee has left, Kit may not work a 12-hour day at 17 and Dan has no right to work on file; Eve's leave
    // could still change, so she is offered the shift.
    EXPECT_EQ(offered, (QStringList{u"bob"_s, u"eve"_s}));
    sheet->reject();
}

TEST_F(SlotFlowsTest, AMoveSendsUkWallClockTimesAsUtcThenShowsTheSummaryAndReloads)
{
    fake.published.insert(slot, u"shift-7"_s);
    struct Case
    {
        bool fail;
        QString bar;
    };
    // The refusal runs first, which also shows that the same slot can be tried again on the same
    // screen afterwards.
    for (const Case &c : QList<Case>{{true, u"Shift already cancelled"_s},
                                     {false, u"Ann's shift was moved with 48.0 hours' notice. Recorded in the "
                                             "cancellation register."_s}}) {
        fake.failCancel = c.fail;
        clearBar();
        ShiftCancellation::showCancelShiftDialog(screen, slot, u"c1"_s);
        auto *dialog = openDialog<CancelShiftDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->setKind(u"moved"_s);
        // Summer time is an hour ahead of UTC, so 09:00 and 21:30 must be sent as 08:00 and 20:30.
        dialog->setTimes(at(monday, 9), at(monday, 21, 30)); // British Summer Time
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancel-shift-confirm"_s), Qt::LeftButton);
        // On a refusal the bar shows the service's own message, and on success the summary built
        // from its result.
        ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == c.bar; }));
        EXPECT_EQ(fake.kind, u"moved"_s);
        EXPECT_EQ(fake.start, QDateTime(monday, QTime(8, 0), QTimeZone::utc()));
        EXPECT_EQ(fake.end, QDateTime(monday, QTime(20, 30), QTimeZone::utc()));
        EXPECT_EQ(fake.reason, QString());
        // Any reload must finish before the next round opens a dialog on this screen.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->state().isLoading; }));
    }
    EXPECT_EQ(fake.cancels, 2);
}

} // namespace TAVRIN_UNIT
} // namespace
