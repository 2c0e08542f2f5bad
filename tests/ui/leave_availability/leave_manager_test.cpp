// The leave manager over a scripted source: what it shows (balance, banner, tiles), waiting for the
// organisation, adding, declining and revoking, and the review: the order of the calls on approval (the
// chosen values first, then the conflict check and the approval), the conflict dialog, the cover warning,
// the paid amount following new dates, each call failing in turn, amendments, and the holiday pay panel
// whose preview goes stale when the amount changes.
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/leave_availability/annual_leave_records_screen.h"
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/screens/leave_availability/leave_review.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/ui/leave_availability/fake_leave_source.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace leavetest;

// Runs a leave manager page against a fake source that records the calls made to it. A test
// scripts `source` first, since the page reads it while loading, then calls `open()`, drives the
// page or its dialogs, and compares the recorded calls and the snack bar text. Work finishes in
// the event loop, so results are polled for and not read straight after a click. Members are
// destroyed in reverse order, so `page` goes before the `source` it points to.
class LeaveManagerTest : public ::testing::Test
{
protected:
    // Declared first, so the fixed time is in force before the other members are built and until
    // they are gone. The date in the printed file name depends on it.
    const ScopedAppClock m_clock{testsupport::fixedNow()};

    // Each test starts with an empty in-memory preference store, so no setting carries over from
    // another test. The directory holds three people, which is where "of 3 staff" in the cover
    // warning comes from. Ann sits at index 0, and later tests replace her there.
    void SetUp() override
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        source.directory->employees = {ann, testsupport::employee(u"e2"_s, u"Ben"_s),
                                       testsupport::employee(u"e3"_s, u"Cal"_s)};
    }
    // The order matters: dialogs are marked for deletion, then the page goes with whatever it
    // still owns, then pending events run. The preference store is taken away last, so nothing in
    // that teardown runs without one.
    void TearDown() override
    {
        // `topLevelWidgets()` returns a list of its own and `deleteLater()` defers the deletion,
        // so the loop does not walk over destroyed widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->deleteLater();
        page.reset();
        QCoreApplication::processEvents();
        PreferenceStore::install(nullptr);
    }

    // Builds the page for Ann, shows it and waits until the first load has ended, whether it
    // succeeded or failed. It has to be shown because `dialog()` accepts visible dialogs alone and
    // the tile clicks need laid out rows. A timeout is recorded as a failure, but the page is
    // still returned.
    LeaveManagerPage *open()
    {
        page = std::make_unique<LeaveManagerPage>(ann, nullptr, &source);
        page->resize(900, 800);
        page->show();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !page->isLoading(); }));
        return page.get();
    }
    // Removes the message of an earlier step, so that a wait for the same text cannot be satisfied
    // by the old bar. Deleting null is harmless when no bar is up.
    void clearBar() { delete SnackBar::current(page.get()); }
    // Gives an empty string when no bar is showing, so it can be polled before the message
    // arrives.
    QString bar() const
    {
        const SnackBar *b = SnackBar::current(page.get());
        return b ? b->text() : QString();
    }
    // Polls until a dialog of type `D` below the page, or below `within`, is visible. Closed
    // dialogs that are still children are skipped, which lets a test open the same kind twice. It
    // gives null after a timeout, so callers assert on the result before using it.
    template<typename D>
    D *dialog(QWidget *within = nullptr)
    {
        D *found = nullptr;
        QWidget *scope = within ? within : page.get();
        (void)testsupport::waitUntil([&] {
            for (D *d : scope->findChildren<D *>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    // Request ids of one tile list in the order of its rows, so a comparison checks both the
    // sorting into lists and the order within a list.
    QStringList ids(const QString &which) const
    {
        QStringList out;
        RecordTableModel<TimeOffRequestModel> *m = page->tileModel(which);
        for (int row = 0; row < m->rowCount(); ++row)
            out << m->at(row).id;
        return out;
    }
    QString subtitle(const QString &which, int row) const
    {
        return page->tileModel(which)->index(row, 0).data(TileRoles::subtitle).toString();
    }
    /// Starts the review of `r` and gives its dialog.
    LeaveReviewDialog *review(const TimeOffRequestModel &r, bool amend = false)
    {
        page->reviewRequest(r, amend);
        return dialog<LeaveReviewDialog>();
    }
    // `before` must be read from `source.loads` ahead of the action that causes the reload. Both
    // conditions are needed: `isLoading()` alone may still be false because the reload has not
    // begun, and the counter alone may have moved while the answers are outstanding.
    void waitForReload(int before)
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return source.loads > before && !page->isLoading(); }));
    }

    // Entitlement 20 less 5 taken leaves 15, the figure that the balance and overspend tests build
    // on.
    const EmployeeModel ann = testsupport::employee(u"e1"_s, u"Ann Brown"_s, u"Carer"_s, [](EmployeeModel::Fields &f) {
        f.annualLeaveEntitlement = 20;
        f.holidayTaken = 5;
    });
    FakeLeaveSource source;
    std::unique_ptr<LeaveManagerPage> page;
    // The usual range of these tests. Both ends count, so 3 to 5 March is three days.
    const QDate mar3{2026, 3, 3};
    const QDate mar5{2026, 3, 5};
};

// One request for each combination of status and type that matters. Type and status together
// choose the list, and the denied and cancelled requests must turn up in none of them.
TEST_F(LeaveManagerTest, ShowsTheBalanceAndSortsRequestsIntoTheirLists)
{
    // With the organisation on hours, the balance and the paid part are in hours, while the length
    // of a leave is still given in days.
    source.directory->organization = organization(u"hours"_s);
    source.requests = {
        request(u"p1"_s, mar3, mar5, TimeOffRequestStatus::pending, u"annual"_s, std::nullopt, u"Wedding"_s),
        request(u"ps"_s, mar3, mar3, TimeOffRequestStatus::pending, u"sick"_s),
        request(u"b1"_s, QDate(2026, 1, 5), QDate(2026, 1, 7), TimeOffRequestStatus::approved, u"annual"_s, 22.5),
        request(u"b2"_s, QDate(2026, 2, 9), QDate(2026, 2, 10), TimeOffRequestStatus::approved, u"unpaid"_s, 2.0),
        request(u"hs"_s, QDate(2026, 1, 1), QDate(2026, 1, 1), TimeOffRequestStatus::approved, u"sick"_s),
        request(u"d1"_s, mar3, mar5, TimeOffRequestStatus::denied),
        request(u"c1"_s, mar3, mar5, TimeOffRequestStatus::cancelled),
    };
    open();
    EXPECT_EQ(page->titleLabel()->text(), u"Ann Brown - Leave"_s);
    // `name` is the stem of the object names: "balanceTaken" leads to the labels
    // "balanceTakenValue" and "balanceTakenUnit".
    struct Figure
    {
        QString name;
        QString value;
    };
    for (const Figure &f : {Figure{u"balanceEntitlement"_s, u"20"_s}, Figure{u"balanceTaken"_s, u"5"_s},
                            Figure{u"balanceRemaining"_s, u"15"_s}}) {
        ASSERT_NE(page->findChild<QLabel *>(f.name + u"Value"_s), nullptr) << f.name.toStdString();
        EXPECT_EQ(page->findChild<QLabel *>(f.name + u"Value"_s)->text(), f.value);
        EXPECT_EQ(page->findChild<QLabel *>(f.name + u"Unit"_s)->text(), u"hours"_s);
    }
    // The whole box is absent, not merely hidden, so `findChild` must give null.
    EXPECT_EQ(page->findChild<QWidget *>(u"balanceCarriedOver"_s), nullptr) << "no carried over at zero";

    // `d1` and `c1` have the same dates as `p1`, so their absence here is due to their status
    // alone.
    EXPECT_EQ(ids(u"pending"_s), QStringList{u"p1"_s});
    // The source gives `b1` (5 January) before `b2` (9 February), so this order can only come from
    // the page's own sorting.
    EXPECT_EQ(ids(u"booked"_s), (QStringList{u"b2"_s, u"b1"_s})) << "newest start first";
    EXPECT_EQ(ids(u"sickPending"_s), QStringList{u"ps"_s});
    EXPECT_EQ(ids(u"sickHistory"_s), QStringList{u"hs"_s});
    EXPECT_EQ(subtitle(u"pending"_s, 0), u"Holiday · Wedding"_s);
    // 9 to 10 February is two days. The request does carry a paid amount of 2.0, which the
    // subtitle must leave out.
    EXPECT_EQ(subtitle(u"booked"_s, 0), u"Unpaid · 2 days"_s) << "only annual leave carries a paid part";
    EXPECT_EQ(subtitle(u"booked"_s, 1), u"Holiday · 3 days · 22.5 hours paid"_s);
    EXPECT_EQ(page->tileModel(u"pending"_s)->index(0, 0).data().toString(), u"03 Mar 2026 — 05 Mar 2026"_s);
    EXPECT_TRUE(page->emptyHint(u"pending"_s)->isHidden());
    EXPECT_TRUE(page->emptyHint(u"sick"_s)->isHidden());
    EXPECT_TRUE(page->addButton()->isEnabled());
    EXPECT_FALSE(page->bookingAction()->isVisible()) << "not linked to the phone app";
    // The call asks for voided records too, and it is made once for one load. The banner test
    // shows that a voided record does not count as the record of its year.
    EXPECT_EQ(source.callsOf({u"getAnnualLeaveRecords"_s}), QStringList{u"getAnnualLeaveRecords e1 voided=true"_s});
}

// With no requests at all, each section shows its own hint, and the holiday pay calculations are
// not fetched because there is no annual leave they could belong to.
TEST_F(LeaveManagerTest, EmptyListsSayWhatIsMissing)
{
    open();
    EXPECT_EQ(page->emptyHint(u"pending"_s)->text(), u"No pending holiday requests."_s);
    EXPECT_FALSE(page->emptyHint(u"pending"_s)->isHidden());
    EXPECT_EQ(page->emptyHint(u"booked"_s)->text(), u"No booked holiday."_s);
    EXPECT_EQ(page->emptyHint(u"sick"_s)->text(), u"No sick leave recorded."_s);
    EXPECT_FALSE(page->emptyHint(u"sick"_s)->isHidden());
    EXPECT_TRUE(source.callsOf({u"getHolidayPayCalculations"_s}).isEmpty()) << "no annual request, no call";
}

// The banner names a leave year that has ended without a valid record. The table feeds the
// decision directly with a day, then the last part checks the visible banner and its text.
TEST_F(LeaveManagerTest, BannerAsksForTheRecordOfAFinishedLeaveYear)
{
    AnnualLeaveRecordModel live;
    live.staffId = u"e1"_s;
    live.leaveYearStart = QDate(2026, 1, 1);
    // A copy of `live` that differs in `voidedAt` alone, so the second and third cases isolate the
    // effect of voiding.
    AnnualLeaveRecordModel withdrawn = live;
    withdrawn.voidedAt = QDateTime(QDate(2027, 1, 5), QTime(9, 0));
    // `startMonth` is the month in which the organisation's leave year begins. An empty `window`
    // means that no year is to be reported.
    struct Case
    {
        int startMonth;
        QDate today;
        QList<AnnualLeaveRecordModel> records;
        bool recordsFail;
        std::optional<LeaveYearWindow> window;
    };
    const LeaveYearWindow y2026{QDate(2026, 1, 1), QDate(2026, 12, 31)};
    // The year judged is the last one finished on `today`. With an April start, 10 May 2026 looks
    // back at the year that ended on 31 March 2026, before the 6 April 2026 limit, so nothing is
    // reported. On 1 April 2027 the year 1 April 2026 to 31 March 2027 ended the day before, so it
    // is.
    const QList<Case> cases = {
        {1, QDate(2027, 2, 1), {}, false, y2026},
        {1, QDate(2027, 2, 1), {live}, false, std::nullopt},
        {1, QDate(2027, 2, 1), {withdrawn}, false, y2026},
        {1, QDate(2027, 2, 1), {}, true, std::nullopt},  // records that failed to load are never missing
        {1, QDate(2026, 5, 1), {}, false, std::nullopt}, // the year ended before 6 April 2026
        {4, QDate(2026, 5, 10), {}, false, std::nullopt},
        {4, QDate(2027, 4, 1), {}, false, LeaveYearWindow{QDate(2026, 4, 1), QDate(2027, 3, 31)}},
    };
    open();
    for (const Case &c : cases) {
        source.directory->organization = organization(u"days"_s, 4, c.startMonth);
        source.records = c.records;
        // An empty `exception_ptr` makes the call succeed again. Without this reset the failing
        // case would also silence the last case, which expects a window.
        source.failures[u"getAnnualLeaveRecords"_s] =
            c.recordsFail ? std::make_exception_ptr(std::runtime_error("offline")) : std::exception_ptr();
        const int before = source.loads;
        page->load();
        waitForReload(before);
        // The day is passed in, so the table does not depend on the fixed clock of the fixture.
        EXPECT_EQ(page->leaveYearMissingARecord(c.today), c.window) << c.today.toString(Qt::ISODate).toStdString();
    }
    // Shown with its dates on the day the page judges it.
    source.directory->organization = organization(u"days"_s, 4, 1);
    source.records = {};
    source.failures.clear();
    // Set before the load, so the banner is judged for a day on which the 2026 leave year is over.
    page->setToday([] { return QDate(2027, 2, 1); });
    const int before = source.loads;
    page->load();
    waitForReload(before);
    EXPECT_FALSE(page->missingRecordBanner()->isHidden());
    EXPECT_EQ(page->findChild<QLabel *>(u"missingStatutoryRecordText"_s)->text(),
              u"The leave year 01 Jan 2026 — 31 Dec 2026 has ended and this staff member has no statutory leave record "
              "for it. Regulation 16B has applied since 6 April 2026 and records are produced on demand, not "
              "automatically."_s);
    // Changing the day is enough to judge the banner again; no reload is asked for. On 1 May 2026
    // the last finished year is 2025, which ended before the rules applied.
    page->setToday([] { return QDate(2026, 5, 1); });
    EXPECT_TRUE(page->missingRecordBanner()->isHidden());
}

// Only the organisation call fails here; the requests would have loaded. The page must treat the
// load as a whole, because without the organisation the unit of the amounts is unknown.
TEST_F(LeaveManagerTest, AFailedLoadKeepsThePageAndWaitsForTheOrganisation)
{
    source.directory->organizationError = serverError(503, u"maintenance"_s);
    source.requests = {request(u"p1"_s, mar3, mar5)};
    open();
    EXPECT_TRUE(bar().startsWith(u"Failed to load leave data: "_s)) << bar().toStdString();
    EXPECT_FALSE(page->ready());
    EXPECT_FALSE(page->addButton()->isEnabled());
    EXPECT_TRUE(ids(u"pending"_s).isEmpty()) << "nothing of the failed load is shown";
    // Called directly, since the disabled button would stop a click. This shows that the methods
    // themselves refuse while the page is not ready.
    page->reviewRequest(request(u"p1"_s, mar3, mar5));
    page->addLeave();
    // The absence of a dialog cannot be waited for, so the event loop gets a short time in which a
    // wrongly opened one would appear.
    QTest::qWait(20);
    EXPECT_EQ(page->findChild<LeaveReviewDialog *>(), nullptr) << "no review in a unit nobody knows";
    EXPECT_EQ(page->findChild<AddLeaveDialog *>(), nullptr);
}

// The dialog checks the range first and then the amount, and stays open with its own message when
// either is refused. Only a valid form reaches the source.
TEST_F(LeaveManagerTest, AddLeaveChecksTheAmountAndSendsWhatWasChosen)
{
    // Hours with a step of 4: 10 is refused because 2 is left over, and 12 is accepted as three
    // steps.
    source.directory->organization = organization(u"hours"_s, 4);
    open();
    page->addLeave();
    auto *add = dialog<AddLeaveDialog>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->paidFormField()->findChild<QLabel *>(u"addLeavePaidHelp"_s)->text(),
              u"Must be a multiple of 4 hours"_s);
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
    // The bar is looked up on the dialog, not on the page, because refusals are shown where the
    // form is.
    EXPECT_EQ(SnackBar::current(add)->text(), u"Please pick a date range."_s);
    add->setRange(mar3, mar5);
    EXPECT_EQ(add->datesLabel()->text(), u"03 Mar 2026 — 05 Mar 2026 (3 days)"_s);
    QTest::keyClicks(add->paidField(), u"10"_s);
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
    EXPECT_EQ(SnackBar::current(add)->text(), u"Paid hours must be a multiple of 4."_s);
    // `keyClicks` adds to what is there, so without clearing the field would hold "1012".
    add->paidField()->clear();
    QTest::keyClicks(add->paidField(), u"12"_s);
    // The blanks around the note test the trimming: the recorded call ends in "note=Trip".
    QTest::keyClicks(add->noteField(), u"  Trip  "_s);
    const int before = source.loads;
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
    waitForReload(before);
    EXPECT_EQ(source.callsOf({u"createLeave"_s}),
              QStringList{u"createLeave e1 2026-03-03..2026-03-05 annual paid=12 note=Trip"_s});
    EXPECT_EQ(bar(), u"Leave added."_s);

    // A tracked-only type hides the amount and sends none.
    page->addLeave();
    // The first dialog has been closed, so the visible one found here is the new one.
    add = dialog<AddLeaveDialog>();
    ASSERT_NE(add, nullptr);
    // Index 1 is the sick type, as the recorded call below confirms.
    add->typeBox()->setCurrentIndex(1);
    EXPECT_TRUE(add->paidFormField()->isHidden());
    EXPECT_EQ(add->trackedOnly()->text(), u"Tracked only — not deducted from the holiday balance."_s);
    // An unusable amount in the hidden field must neither block the form nor be sent. The call
    // still goes out with "paid=none".
    QTest::keyClicks(add->paidField(), u"nan"_s);
    add->setRange(mar3, mar3);
    source.failures[u"createLeave"_s] = std::make_exception_ptr(std::runtime_error("offline"));
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
    // The log was not cleared, so the failing call is the second `createLeave`. It is recorded
    // even though it fails.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.callsOf({u"createLeave"_s}).size() == 2; }));
    EXPECT_EQ(source.callsOf({u"createLeave"_s}).last(),
              u"createLeave e1 2026-03-03..2026-03-03 sick paid=none note="_s);
    // The call is logged before its failure reaches the page, so the message needs a wait of its
    // own.
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar() == u"Failed to add leave. Please try again."_s; }))
        << bar().toStdString();
}

// Declining a pending request and revoking an approved one both end in `declineLeave`. The flag
// changes only the wording of the dialog and of the messages, as far as the table checks.
TEST_F(LeaveManagerTest, DeclineAndRevokeSendTheTrimmedReason)
{
    struct Case
    {
        bool revoke;
        QString typed;
        QString call;
        QString message;
        QString title;
    };
    // The second case leaves the reason empty, which is allowed and sent as an empty note. The
    // first has blanks around the text, which must be cut off.
    const QList<Case> cases = {
        {false, u" too busy "_s, u"declineLeave p1 note=too busy"_s, u"Request declined."_s, u"Decline Request?"_s},
        {true, QString(), u"declineLeave p1 note="_s, u"Leave revoked."_s, u"Revoke Approved Leave?"_s},
    };
    open();
    QSignalSpy changed(page.get(), &LeaveManagerPage::leaveChanged);
    for (const Case &c : cases) {
        // The log, the bar and the spy are reset for each case, so that the single call, the
        // message and the count of one belong to this round.
        source.calls.clear();
        clearBar();
        changed.clear();
        page->declineRequest(request(u"p1"_s, mar3, mar5), c.revoke);
        auto *d = dialog<ReasonDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), c.title);
        EXPECT_EQ(d->confirmButton()->text(), c.revoke ? u"Revoke"_s : u"Decline"_s);
        QTest::keyClicks(d->reasonField(), c.typed);
        const int before = source.loads;
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        waitForReload(before);
        EXPECT_EQ(source.callsOf({u"declineLeave"_s}), QStringList{c.call});
        EXPECT_EQ(bar(), c.message);
        EXPECT_EQ(changed.count(), 1) << "lists of this person's leave elsewhere follow the decision";
    }
    changed.clear();
    // A message from the server follows the colon in the bar, unlike the plain "Please try again."
    // that other errors lead to.
    source.failures[u"declineLeave"_s] = serverError(409, u"Already revoked."_s);
    page->declineRequest(request(u"p1"_s, mar3, mar5), true);
    auto *d = dialog<ReasonDialog>();
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar() == u"Failed to revoke: Already revoked."_s; }));
    // Read after the failure message has arrived, so a signal sent along with the refusal would
    // have been counted.
    EXPECT_EQ(changed.count(), 0) << "a refused change changes nothing";
}

// Follows one approval from end to end. The amendment goes out first, the conflict check runs on
// the amended leave, and the approval waits for Continue in the conflict dialog.
TEST_F(LeaveManagerTest, ApprovalSendsTheChosenValuesBeforeTheCheckAndTheApproval)
{
    source.requests = {request(u"p1"_s, mar3, mar5)};
    const QDateTime early(QDate(2026, 3, 6), QTime(7, 0));
    // One shift is releasable, on Friday 6 March from 07:00 to 15:00 at a named site. The other is
    // not, and lies three days earlier without a site, so its line has no "at" part. The first
    // falls inside the leave only after the range is extended.
    source.conflicts.conflicts = {
        LeaveShiftConflict{u"Rose House"_s, early, early.addSecs(8 * 3600), true},
        LeaveShiftConflict{std::nullopt, early.addDays(-3), early.addDays(-3).addSecs(3600), false}};
    // The closing message is built from the shifts that the approval reports as released, so this
    // is scripted separately from the conflicts.
    source.released = {source.conflicts.conflicts[0]};
    open();
    LeaveReviewDialog *r = review(source.requests[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), u"Approve Holiday Leave"_s);
    EXPECT_EQ(r->paidField()->text(), u"3"_s) << "days: the day count filled in";
    // The prefilled 3 becomes 4 with the extra day, because nobody has typed an amount yet.
    r->setRange(mar3, QDate(2026, 3, 6));
    EXPECT_EQ(r->datesLabel()->text(), u"03 Mar 2026 — 06 Mar 2026 (4 days)"_s);
    EXPECT_EQ(r->paidField()->text(), u"4"_s) << "an untouched amount follows the dates";
    // From here on the amount counts as typed. The range is then changed twice, and 2.5 must
    // survive both changes.
    r->paidField()->setText(u"2.5"_s);
    r->setRange(mar3, mar5);
    EXPECT_EQ(r->paidField()->text(), u"2.5"_s) << "a typed amount is never overwritten";
    r->setRange(mar3, QDate(2026, 3, 6));
    QTest::keyClicks(r->noteField(), u" Enjoy "_s);
    QTest::mouseClick(r->confirmButton(), Qt::LeftButton);

    auto *conflicts = dialog<LeaveConflictDialog>();
    ASSERT_NE(conflicts, nullptr);
    // The log is read while the conflict dialog is open, so the absence of `approveLeave` proves
    // that the approval really waits. The amendment carries the new end date, the typed 2.5 and
    // the trimmed note.
    EXPECT_EQ(source.callsOf({u"amendLeave"_s, u"getLeaveShiftConflicts"_s, u"approveLeave"_s}),
              (QStringList{u"amendLeave p1 2026-03-03..2026-03-06 paid=2.5 note=Enjoy suppress=true"_s,
                           u"getLeaveShiftConflicts p1"_s}))
        << "the check reads the dates already changed";
    auto text = [&](const QString &name) { return conflicts->findChild<QLabel *>(name)->text(); };
    EXPECT_EQ(text(u"conflictReleasableHeading"_s), u"1 rostered shift will be released"_s);
    EXPECT_EQ(text(u"conflictReleasableLines"_s), u"Fri 6 Mar, 07:00-15:00 at Rose House"_s);
    EXPECT_EQ(text(u"conflictKeptHeading"_s), u"1 shift will NOT be changed"_s);
    EXPECT_EQ(text(u"conflictKeptLines"_s), u"Tue 3 Mar, 07:00-08:00"_s);
    EXPECT_EQ(conflicts->findChild<QLabel *>(u"conflictUnknown"_s), nullptr);
    // Counted now, just before Continue, so that the wait is for the reload that follows the
    // approval.
    const int before = source.loads;
    QTest::mouseClick(conflicts->continueButton(), Qt::LeftButton);
    waitForReload(before);
    EXPECT_EQ(source.callsOf({u"approveLeave"_s}), QStringList{u"approveLeave p1"_s});
    EXPECT_EQ(bar(),
              u"Request approved — 1 shift released and now needing cover: Fri 6 Mar, 07:00-15:00 at Rose House"_s);
}

// Two rounds on the same sick request. Back in the conflict dialog ends the first without an
// approval, and a check without findings lets the second run straight through.
TEST_F(LeaveManagerTest, BackStopsTheApprovalAndNoConflictsShowNoDialog)
{
    source.requests = {request(u"p1"_s, mar3, mar5, TimeOffRequestStatus::pending, u"sick"_s)};
    const QDateTime at(mar3, QTime(7, 0));
    // Two releasable shifts check the plural wording of the heading, next to the singular in the
    // previous test.
    source.conflicts.conflicts = {LeaveShiftConflict{std::nullopt, at, at.addSecs(3600), true},
                                  LeaveShiftConflict{std::nullopt, at.addDays(1), at.addDays(1).addSecs(3600), true}};
    open();
    LeaveReviewDialog *r = review(source.requests[0]);
    ASSERT_NE(r, nullptr);
    // For a tracked type the amount field does not exist in the review, so the getter gives null.
    // In the add dialog it is there but hidden.
    EXPECT_EQ(r->paidField(), nullptr);
    EXPECT_EQ(r->trackedOnly()->text(),
              u"This leave type is tracked only — it books the days but is not deducted from the holiday balance."_s);
    QTest::mouseClick(r->confirmButton(), Qt::LeftButton);
    auto *conflicts = dialog<LeaveConflictDialog>();
    ASSERT_NE(conflicts, nullptr);
    EXPECT_EQ(conflicts->findChild<QLabel *>(u"conflictReleasableHeading"_s)->text(),
              u"2 rostered shifts will be released"_s);
    QTest::mouseClick(conflicts->backButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return bar() == u"Not approved — the request stays pending with the dates and paid amount you chose."_s;
    })) << bar().toStdString();
    // Going back does not undo the amendment already sent, which is why the message says that the
    // chosen dates and amount stay.
    EXPECT_TRUE(source.callsOf({u"approveLeave"_s}).isEmpty());
    EXPECT_EQ(source.callsOf({u"amendLeave"_s}),
              QStringList{u"amendLeave p1 2026-03-03..2026-03-05 paid=none note= suppress=true"_s});

    source.conflicts.conflicts.clear();
    // Clears the first round's calls, so that the approval checked below can only come from the
    // second.
    source.calls.clear();
    r = review(source.requests[0]);
    ASSERT_NE(r, nullptr);
    const int before = source.loads;
    QTest::mouseClick(r->confirmButton(), Qt::LeftButton);
    waitForReload(before);
    // `findChild` also finds hidden children, so this requires that the first round's dialog is
    // gone as well as that no new one was made.
    EXPECT_EQ(page->findChild<LeaveConflictDialog *>(), nullptr);
    EXPECT_EQ(source.callsOf({u"approveLeave"_s}), QStringList{u"approveLeave p1"_s});
    EXPECT_EQ(bar(), u"Request approved."_s);
}

// Lets one call fail at a time and compares the calls made up to that point. A failed amendment
// must prevent the check and the approval, and a failed approval comes after both.
TEST_F(LeaveManagerTest, EachFailingCallStopsWhereItShould)
{
    struct Case
    {
        QString failing;
        bool amend;
        QStringList calls; ///< of amendLeave, getLeaveShiftConflicts, approveLeave
        QString message;
    };
    const QList<Case> cases = {
        {u"amendLeave"_s, false, {u"amendLeave"_s}, u"Failed to approve. Please try again."_s},
        {u"approveLeave"_s,
         false,
         {u"amendLeave"_s, u"getLeaveShiftConflicts"_s, u"approveLeave"_s},
         u"Failed to approve. Please try again."_s},
        {u"amendLeave"_s, true, {u"amendLeave"_s}, u"Failed to amend. Please try again."_s},
    };
    source.requests = {request(u"p1"_s, mar3, mar5)};
    open();
    for (const Case &c : cases) {
        source.calls.clear();
        // Needed because the first two cases end in the same message, and the old bar would
        // satisfy the second wait at once.
        clearBar();
        // Emptied first so that the failure of the previous case does not stop the sequence too
        // early.
        source.failures.clear();
        source.failures[c.failing] = std::make_exception_ptr(std::runtime_error("offline"));
        LeaveReviewDialog *r = review(source.requests[0], c.amend);
        ASSERT_NE(r, nullptr);
        QTest::mouseClick(r->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == c.message; }))
            << c.failing.toStdString() << bar().toStdString();
        QStringList names;
        // Keeps the word before the first blank: "amendLeave p1 ..." becomes "amendLeave". Only
        // the order of the calls is compared here, as their arguments are checked in other tests.
        for (const QString &call : source.callsOf({u"amendLeave"_s, u"getLeaveShiftConflicts"_s, u"approveLeave"_s}))
            names << call.section(u' ', 0, 0);
        EXPECT_EQ(names, c.calls) << c.failing.toStdString();
    }

    // A check that fails says nothing is known and still lets the approval through.
    source.failures.clear();
    // The check is the one step whose failure does not end the approval. It opens the conflict
    // dialog with a note in place of the lists, and leaves the decision to the user.
    source.failures[u"getLeaveShiftConflicts"_s] = std::make_exception_ptr(std::runtime_error("offline"));
    clearBar();
    LeaveReviewDialog *r = review(source.requests[0]);
    ASSERT_NE(r, nullptr);
    QTest::mouseClick(r->confirmButton(), Qt::LeftButton);
    auto *conflicts = dialog<LeaveConflictDialog>();
    ASSERT_NE(conflicts, nullptr);
    EXPECT_EQ(conflicts->findChild<QLabel *>(u"conflictUnknown"_s)->text(),
              u"The shift check could not be run, so nothing is known either way about what this leave collides with. "
              "You can still approve."_s);
    QTest::mouseClick(conflicts->continueButton(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar() == u"Request approved."_s; }));
}

// Saving an amendment to booked leave is a single call. It runs no conflict check, yet the answer
// may still name shifts that were released, and the bar must list them.
TEST_F(LeaveManagerTest, AmendingNamesTheShiftsAnAddedDayReleased)
{
    source.requests = {request(u"b1"_s, mar3, mar5, TimeOffRequestStatus::approved, u"annual"_s, 3.0)};
    open();
    LeaveReviewDialog *r = review(source.requests[0], true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), u"Amend Holiday Leave"_s);
    EXPECT_EQ(r->confirmButton()->text(), u"Save"_s);
    r->setRange(mar3, QDate(2026, 3, 6));
    // The range now covers four days, but the amount came with the request and is not a prefilled
    // count, so it does not follow the dates.
    EXPECT_EQ(r->paidField()->text(), u"3"_s) << "a stored amount stays";
    const QDateTime at(QDate(2026, 3, 6), QTime(7, 0));
    // Scripted before Save is clicked, since it is the answer to the amendment. `released` belongs
    // to the approval and is not used on this path.
    source.amendReleased = {LeaveShiftConflict{std::nullopt, at, at.addSecs(3600), true}};
    const int before = source.loads;
    QTest::mouseClick(r->confirmButton(), Qt::LeftButton);
    waitForReload(before);
    // The amendment goes out with "suppress=false" here, while the one sent ahead of an approval
    // has "suppress=true".
    EXPECT_EQ(source.callsOf({u"amendLeave"_s, u"getLeaveShiftConflicts"_s, u"approveLeave"_s}),
              QStringList{u"amendLeave b1 2026-03-03..2026-03-06 paid=3 note= suppress=false"_s})
        << "no conflict check and no approval";
    EXPECT_EQ(bar(), u"Leave amended — 1 shift released and now needing cover: Fri 6 Mar, 07:00-08:00"_s);
}

// Checks the review in hours: the cover warning informs without blocking, while an invalid amount
// keeps the dialog open and sends nothing.
TEST_F(LeaveManagerTest, ReviewWarnsOfThinCoverAndChecksTheAmount)
{
    source.directory->organization = organization(u"hours"_s, 4);
    // Ben is off on 3 March. Ann counts as off on every day of her own request, so that day has 2
    // of 3 staff off, and 4 and 5 March have 1 of 3.
    source.approvedDays = {{u"e2"_s, {mar3}}};
    source.requests = {request(u"p1"_s, mar3, mar5)};
    open();
    LeaveReviewDialog *r = review(source.requests[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->paidField()->text().isEmpty()) << "hours are never filled in";
    EXPECT_FALSE(r->coverBox()->isHidden());
    EXPECT_EQ(r->coverText()->text(),
              u"Coverage may be thin: 2 of 3 staff off on 3 Mar; 1 of 3 staff off on 4 Mar; 1 of 3 staff off on 5 Mar. "
              "You can still approve."_s);
    struct Case
    {
        QString typed;
        QString message;
    };
    // "nan" can be parsed as a floating-point value without being an amount, so it needs refusing
    // as much as a negative one. 10 is a valid number that breaks the step of 4.
    for (const Case &c :
         {Case{u"nan"_s, u"Enter a valid paid amount."_s}, Case{u"-1"_s, u"Enter a valid paid amount."_s},
          Case{u"10"_s, u"Paid hours must be a multiple of 4."_s}}) {
        r->paidField()->setText(c.typed);
        QTest::mouseClick(r->confirmButton(), Qt::LeftButton);
        EXPECT_EQ(SnackBar::current(r)->text(), c.message);
        EXPECT_TRUE(r->isVisible());
    }
    // After three refused attempts and a cancel, neither call may be in the log. The short wait
    // lets a call that was queued by mistake show up.
    r->reject();
    QTest::qWait(20);
    EXPECT_TRUE(source.callsOf({u"amendLeave"_s, u"approveLeave"_s}).isEmpty()) << "Cancel sends nothing";
}

// The warning compares the paid amount with what is left, and the confirm button stays enabled
// whatever the result. An amount equal to the balance gives no warning.
TEST_F(LeaveManagerTest, PayingMoreThanTheBalanceHoldsIsSaidAndStillAllowed)
{
    // Ann: entitlement 20, taken 5, so 15 days are left.
    const struct
    {
        const char *what;
        TimeOffRequestModel request;
        bool amend;
        QString typed;
        QString warning; ///< empty: none shown
    } cases[] = {
        {"within the balance", request(u"p1"_s, mar3, mar5), false, u"15"_s, {}},
        {"over it", request(u"p1"_s, mar3, mar5), false, u"17"_s,
         u"This is more than the holiday balance: 15 days left, 17 days paid, which leaves -2 days. You can still "
         "approve."_s},
        // Booked leave is already in "Taken": its own 3 days count as left again when it is amended.
        {"amending booked leave within it",
         request(u"b1"_s, mar3, mar5, TimeOffRequestStatus::approved, u"annual"_s, 3.0),
         true,
         u"18"_s,
         {}},
        {"amending booked leave over it",
         request(u"b1"_s, mar3, mar5, TimeOffRequestStatus::approved, u"annual"_s, 3.0), true, u"18.5"_s,
         u"This is more than the holiday balance: 18 days left, 18.5 days paid, which leaves -0.5 days. You can "
         "still save."_s},
    };
    open();
    for (const auto &c : cases) {
        LeaveReviewDialog *r = review(c.request, c.amend);
        ASSERT_NE(r, nullptr) << c.what;
        // The field is prefilled, so its text is selected first and the typed amount replaces it.
        // Otherwise "15" typed after "3" would read "315".
        r->paidField()->selectAll();
        QTest::keyClicks(r->paidField(), c.typed);
        // For booked leave the 3 days stored with it are added back: 15 + 3 = 18 are available. So
        // 18 passes and 18.5 leaves -0.5.
        EXPECT_EQ(r->balanceWarning()->isHidden(), c.warning.isEmpty()) << c.what;
        EXPECT_EQ(r->balanceWarningText()->text(), c.warning) << c.what;
        EXPECT_TRUE(r->confirmButton()->isEnabled()) << c.what;
        // Closed before the next case, so that `dialog()` cannot pick up this review when it looks
        // for the next one.
        r->reject();
        QTest::qWait(20);
    }

    // No entitlement at all: two days are over it.
    source.directory->employees[0] = testsupport::employee(
        u"e1"_s, u"Ann Brown"_s, u"Carer"_s, [](EmployeeModel::Fields &f) { f.annualLeaveEntitlement = 0; });
    // The reload takes the employee from the directory again, so the balance falls from 15 to 0
    // without a new page.
    page->load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->isLoading(); }));
    // 3 to 4 March fills in 2 days. The warning must be there at once, without anything being
    // typed: 0 - 2 = -2.
    LeaveReviewDialog *r = review(request(u"p2"_s, mar3, mar3.addDays(1)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->paidField()->text(), u"2"_s);
    EXPECT_EQ(r->balanceWarningText()->text(),
              u"This is more than the holiday balance: 0 days left, 2 days paid, which leaves -2 days. You can still "
              "approve."_s);
    r->reject();
}

// The records open as a page laid over this one, and both ways back must remove it. The loop runs
// the opening twice, so it also shows that the page can be opened again after it was left.
TEST_F(LeaveManagerTest, LeaveRecordsOpenOverThePageWithAWayBack)
{
    open();
    const struct
    {
        const char *how;
        std::function<void(PageOver *)> leave;
    } ways[] = {
        {"the back arrow", [](PageOver *over) { over->findChild<QToolButton *>(u"pageBackButton"_s)->click(); }},
        {"Esc", [](PageOver *over) { QTest::keyClick(over, Qt::Key_Escape); }},
    };
    for (const auto &w : ways) {
        page->statutoryAction()->trigger();
        // Read without waiting, so the page must be in place as soon as the action has been
        // triggered.
        PageOver *over = PageOver::current(page.get());
        ASSERT_NE(over, nullptr) << w.how;
        EXPECT_NE(qobject_cast<AnnualLeaveRecordsScreen *>(over->page()), nullptr) << w.how;
        EXPECT_FALSE(over->page()->isWindow()) << w.how << ": a page, not a window of its own";
        w.leave(over);
        // Leaving may take some turns of the event loop. The wait also keeps the next round from
        // finding this page in place of its own.
        ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(page.get()) == nullptr; })) << w.how;
    }
}

// Takes the holiday pay panel through its states: previewed, stale after a change of amount,
// previewed again, another method, and replaced after a change of dates. Last, recording fails
// while the leave itself has been saved.
TEST_F(LeaveManagerTest, HolidayPayIsRecordedOnlyForTheAmountPreviewed)
{
    source.toggles.dualHolidayPayEnabled = true;
    source.requests = {request(u"p1"_s, mar3, mar5)};
    // Amounts are in pence: 30000 averaged less 28000 contracted is 2000, shown as £20.00 more.
    source.previewAnswer.timeOffRequestId = u"p1"_s;
    source.previewAnswer.currency = u"GBP"_s;
    source.previewAnswer.status = HolidayPayStatus::complete;
    source.previewAnswer.referenceWeeksUsed = 52;
    source.previewAnswer.averagedHolidayPayPence = 30000;
    source.previewAnswer.contractedHolidayPayPence = 28000;
    source.previewAnswer.holidayPayPence = 30000;
    source.previewAnswer.methodSource = u"derived"_s;
    source.previewAnswer.employmentType = u"zero_hours"_s;
    open();
    LeaveReviewDialog *r = review(source.requests[0]);
    ASSERT_NE(r, nullptr);
    HolidayPayPanel *panel = r->panel();
    ASSERT_NE(panel, nullptr);
    // The panel fetches its first preview by itself. The labels can be read only after the answer
    // is in and the loading has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->preview().has_value() && !panel->isLoading(); }));
    // The first preview uses the prefilled 3 days and names no method, as nobody has chosen one.
    EXPECT_EQ(source.callsOf({u"previewHolidayPay"_s}),
              QStringList{u"previewHolidayPay p1 2026-03-03..2026-03-05 paid=3 method=none"_s});
    EXPECT_EQ(panel->averagedAmount()->text(), u"£300.00"_s);
    EXPECT_EQ(panel->differenceLabel()->text(), u"The 52-week average is £20.00 more than the contracted figure."_s);
    EXPECT_EQ(panel->summaryLabel()->text(), u"Averaged over 52 paid week(s)."_s);
    EXPECT_FALSE(panel->suggestionLabel()->isHidden());
    EXPECT_TRUE(panel->suggestionLabel()->text().startsWith(u"Suggested from this employee's type (Zero-hours)."_s))
        << "the type's label, not its stored key";
    EXPECT_TRUE(panel->recordBox()->isChecked());
    EXPECT_TRUE(r->values()->choice->canRecord);

    // An amount typed after the preview: nothing may be recorded until it is previewed again.
    r->paidField()->setText(u"2"_s);
    // `canRecord` in the values passed on by the review must go false together with the disabled
    // box, so that a figure worked out for 3 days is not stored for 2.
    EXPECT_FALSE(r->values()->choice->canRecord);
    EXPECT_FALSE(panel->recordBox()->isEnabled());
    EXPECT_FALSE(panel->findChild<QLabel *>(u"holidayPayStale"_s)->isHidden());
    QTest::mouseClick(panel->recalculateButton(), Qt::LeftButton);
    // Waits on the values of the review too, since those decide whether the calculation is
    // recorded on confirmation.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isLoading() && r->values()->choice->canRecord; }));
    panel->methodBox()->setCurrentIndex(1);
    // Qt emits `activated` when a user picks an entry, not when the index is set in code, so the
    // test sends it by hand to stand for the choice.
    Q_EMIT panel->methodBox()->activated(1);
    // The third preview: the first came with the panel, the second from Recalculate, and this one
    // from the new method.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return source.callsOf({u"previewHolidayPay"_s}).size() == 3 && !panel->isLoading(); }));
    EXPECT_EQ(source.callsOf({u"previewHolidayPay"_s}).last(),
              u"previewHolidayPay p1 2026-03-03..2026-03-05 paid=2 method=contracted"_s);

    // A new range gives a fresh panel and a fresh preview.
    r->setRange(mar3, QDate(2026, 3, 4));
    // The object name holds the request id and the range, which tells the new panel from the old
    // one. The null check covers the time between the two.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return r->panel() && r->panel()->objectName() == u"p1|2026-03-03|2026-03-04"_s; }));
    // The pointer is taken again because the panel it pointed to has been replaced.
    panel = r->panel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->preview().has_value() && !panel->isLoading(); }));
    EXPECT_EQ(panel->objectName(), u"p1|2026-03-03|2026-03-04"_s);
    source.failures[u"saveHolidayPayCalculation"_s] = serverError(409, u"The pay period is closed."_s);
    QTest::mouseClick(r->confirmButton(), Qt::LeftButton);
    auto *conflicts = page->findChild<LeaveConflictDialog *>();
    EXPECT_EQ(conflicts, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.callsOf({u"saveHolidayPayCalculation"_s}).isEmpty(); }));
    // The typed amount of 2 and the contracted method have both carried over to the panel for the
    // new dates.
    EXPECT_EQ(source.callsOf({u"saveHolidayPayCalculation"_s}),
              QStringList{u"saveHolidayPayCalculation p1 2026-03-03..2026-03-04 paid=2 method=contracted"_s});
    // The message has to say that the leave was saved, since the failure concerns the calculation
    // alone. The text of the server is included.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return bar()
               == u"Leave saved, but the holiday-pay calculation could not be recorded: The pay period is closed. "
                  u"Reopen "
                  "the request "
                  "to try again."_s;
    })) << bar().toStdString();
}

// The tile label is worked out from the whole chain of calculations for a request, with voided and
// superseding entries taken into account.
TEST_F(LeaveManagerTest, RecordedHolidayPayLabelsTheBookedTile)
{
    // Builds one entry of the chain for `b1`. `hour` sets its place in time on the same day,
    // `pence` may be empty for a calculation without a figure, and `supersedes` names the entry it
    // replaces.
    auto calc = [](const QString &id, int hour, std::optional<qint64> pence, bool voided = false,
                   std::optional<QString> supersedes = std::nullopt) {
        HolidayPayCalculation c;
        c.id = id;
        c.timeOffRequestId = u"b1"_s;
        c.generatedAt = QDateTime(QDate(2026, 2, 1), QTime(hour, 0));
        c.holidayPayPence = pence;
        c.method = HolidayPayMethod::contracted;
        c.currency = u"GBP"_s;
        if (voided)
            c.voidedAt = QDateTime(QDate(2026, 2, 2), QTime(9, 0));
        c.supersedesId = supersedes;
        return c;
    };
    struct Case
    {
        QList<HolidayPayCalculation> chain;
        QString label;
        bool button;
    };
    // A chain with only voided entries has no current figure, but its history can still be opened.
    // When `b` replaces the voided `a`, 13050 pence shows as £130.50 and is marked as corrected.
    // An entry without a figure gives no label, yet the button is offered because a record exists.
    const QList<Case> cases = {
        {{}, QString(), false},
        {{calc(u"a"_s, 9, 12000, true), calc(u"b"_s, 10, 13000, true)},
         u"Holiday pay withdrawn — no current figure"_s,
         true},
        {{calc(u"a"_s, 9, 12000, true), calc(u"b"_s, 10, 13050, false, u"a"_s)},
         u"£130.50 holiday pay (Contracted hours) · corrected"_s,
         true},
        {{calc(u"a"_s, 9, std::nullopt)}, QString(), true},
    };
    source.requests = {request(u"b1"_s, mar3, mar5, TimeOffRequestStatus::approved, u"annual"_s, 3.0)};
    open();
    for (const Case &c : cases) {
        // Each round replaces the chain and reloads the same page, so a label left over from the
        // previous case would show up.
        source.calculations = c.chain;
        const int before = source.loads;
        page->load();
        waitForReload(before);
        EXPECT_EQ(page->recordedHolidayPayLabel(u"b1"_s), c.label);
        const QStringList tips = page->tileModel(u"booked"_s)->index(0, 0).data(TileRoles::buttonTips).toStringList();
        EXPECT_EQ(tips.contains(u"Holiday pay record"_s), c.button) << c.label.toStdString();
    }
    // The period asked for reaches 400 days either side of 3 March 2026, the first day of the
    // leave: back to 27 January 2025 and on to 7 April 2027.
    EXPECT_EQ(source.callsOf({u"getHolidayPayCalculations"_s}).last(),
              u"getHolidayPayCalculations 2025-01-27..2027-04-07 staff=e1 request=none"_s);
}

// Checks the content and file name of the printed report, then the request to the staff member's
// phone with both of its outcomes.
TEST_F(LeaveManagerTest, PrintsTheLeaveReportAndAsksThePhoneToBook)
{
    // The name has two blanks on purpose: the texts must keep them, while the file name has a
    // single underscore there. The link date makes the booking action visible, which it is not in
    // the first test.
    source.directory->employees[0] =
        testsupport::employee(u"e1"_s, u"Ann  Brown"_s, u"Carer"_s, [](EmployeeModel::Fields &f) {
            f.annualLeaveEntitlement = 28;
            f.holidayCarriedOver = 2;
            f.holidayTaken = 10.5;
            f.ostrailLinkedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        });
    source.requests = {request(u"b1"_s, mar3, mar5, TimeOffRequestStatus::approved, u"annual"_s, 3.0)};
    open();
    page->printLeaveReport();
    // Waits for the print button to settle as well as for the output, so that the action has
    // finished before the page is used further.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty() && !page->printAction()->isBusy(); }));
    EXPECT_EQ(source.printed[0].title, u"Leave Report"_s);
    // 28 + 2 carried over - 10.5 taken = 19.5 remaining.
    EXPECT_EQ(source.printed[0].subtitle, u"Entitlement 28 · Carried over 2 · Taken 10.5 · Remaining 19.5 (days)"_s);
    EXPECT_EQ(source.printed[0].emptyMessage, u"No leave recorded for Ann  Brown."_s);
    // An assertion and not an expectation, because the lines below index into the sections.
    ASSERT_EQ(source.printed[0].sections.size(), 4);
    EXPECT_EQ(source.printed[0].sections[1].title, u"Booked Holiday"_s);
    EXPECT_EQ(source.printed[0].sections[1].rows.value(0).value(0), u"Ann  Brown"_s);
    EXPECT_EQ(source.printedNames[0],
              u"Leave_Ann_Brown_"_s + testsupport::fixedToday().toString(u"yyyyMMdd"_s) + u".pdf"_s);

    EXPECT_TRUE(page->bookingAction()->isVisible());
    EXPECT_TRUE(page->bookingAction()->isEnabled());
    struct Case
    {
        bool reached;
        QString message;
    };
    for (const Case &c : {Case{true, u"Requested Ann  Brown to book their holidays."_s},
                          Case{false, u"Couldn't reach Ann  Brown's device just now — the request is queued and will "
                                      "be retried."_s}}) {
        // A phone that cannot be reached is not an error: the user is told that the request is
        // queued.
        source.bookingReached = c.reached;
        clearBar();
        page->requestBookHolidays();
        EXPECT_TRUE(testsupport::waitUntil([&] { return bar() == c.message; })) << bar().toStdString();
    }
}

// Adds real mouse clicks on the buttons of the tiles. They are drawn by the delegate and are no
// widgets of their own, so their place has to be worked out from the delegate's layout.
class LeaveTileButtonsTest : public LeaveManagerTest
{
protected:
    /// Clicks button `b` of row `row` of a tile list as a user would.
    void clickButton(const QString &which, int row, int b)
    {
        // The assertions in this helper end only the helper and not the calling test. A caller
        // then fails on the dialog that does not open.
        QListView *list = page->tileList(which);
        auto *delegate = qobject_cast<TileRowDelegate *>(list->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const QModelIndex index = list->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(list);
        const QRect rowRect = list->visualRect(index);
        // The delegate is asked with the width the row really has, as the positions depend on it.
        // The rectangles it gives are relative to the row, so the row's corner is added to reach
        // viewport coordinates.
        const TileRowDelegate::Geometry g = delegate->layout(option, index, rowRect.width());
        ASSERT_LT(b, g.buttons.size());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, g.buttons[b].center() + rowRect.topLeft());
    }
    /// True once a dialog of that kind shows over the page.
    template<typename D>
    std::function<bool()> opens()
    {
        // Gives a function and not a result, so that the table can hold it before the click and
        // `waitUntil` can call it repeatedly afterwards.
        return [this] {
            for (D *d : page->findChildren<D *>())
                if (d->isVisible())
                    return true;
            return false;
        };
    }
};

// Ties each button position to the dialog it opens, so a changed order of buttons or a wrong
// connection is noticed.
TEST_F(LeaveTileButtonsTest, EachButtonOpensItsOwnStep)
{
    source.requests = {request(u"p1"_s, mar3, mar5), request(u"b1"_s, QDate(2026, 1, 5), QDate(2026, 1, 7),
                                                             TimeOffRequestStatus::approved, u"annual"_s, 3.0)};
    // This calculation gives the booked tile its holiday pay button in first place. It moves amend
    // to position 1 and revoke to position 2; without it the numbers in the table would not fit.
    HolidayPayCalculation c;
    c.id = u"c1"_s;
    c.timeOffRequestId = u"b1"_s;
    c.holidayPayPence = 12000;
    c.currency = u"GBP"_s;
    source.calculations = {c};
    open();
    struct Case
    {
        QString which;
        int button;
        std::function<bool()> opened;
    };
    const QList<Case> cases = {
        {u"pending"_s, 0, opens<LeaveReviewDialog>()},     {u"pending"_s, 1, opens<ReasonDialog>()},
        {u"booked"_s, 0, opens<HolidayPayRecordDialog>()}, {u"booked"_s, 1, opens<LeaveReviewDialog>()},
        {u"booked"_s, 2, opens<ReasonDialog>()},
    };
    for (const Case &k : cases) {
        clickButton(k.which, 0, k.button);
        ASSERT_TRUE(testsupport::waitUntil(k.opened)) << k.which.toStdString() << " " << k.button;
        // Closes whatever opened before the next click, since `opens()` accepts any visible dialog
        // of its kind and would otherwise be satisfied by an old one.
        for (QDialog *d : page->findChildren<QDialog *>())
            if (d->isVisible())
                d->reject();
        QTest::qWait(20);
    }
    // The table shows only that a review opens from the booked tile. This second click reads its
    // title, because approving and amending use the same dialog class.
    auto *review = [&] {
        clickButton(u"booked"_s, 0, 1);
        LeaveReviewDialog *r = nullptr;
        (void)testsupport::waitUntil([&] { return (r = page->findChild<LeaveReviewDialog *>()) && r->isVisible(); });
        return r;
    }();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->windowTitle(), u"Amend Holiday Leave"_s) << "the booked tile's pencil amends";
    review->reject();
}

} // namespace TAVRIN_UNIT
} // namespace
