// The leave destination (badges from unread notices, days booked, "requests unknown", opening a manager
// marks the notices read), the holiday pay record and correction dialogs, and the statutory leave records
// screen (selection, withdrawn records, preview, save, correct, withdraw, print, the regime note).
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/leave_availability/annual_leave_records_screen.h"
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"
#include "app/ui/screens/leave_availability/holidays_list_screen.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/ui/leave_availability/fake_leave_source.h"
#include "tests/ui/staff_sites/fake_teams_source.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace leavetest;

// Builds the smallest notice the tests need: a type and, perhaps, a person. An empty employee
// makes a notice that belongs to nobody, and relatedRequestId stays unset, so a test that wants
// the notice tied to a request must fill that in itself.
NotificationModel notice(NotificationType type, std::optional<QString> employee)
{
    NotificationModel n;
    n.type = type;
    n.employeeId = std::move(employee);
    return n;
}

class LeaveScreensTest : public teamstest::TeamsScreenTest
{
protected:
    // Initialised with the fixture, so it is in place before SetUp and before a screen is built.
    // Texts that depend on today, such as the printed file's name, can then be compared with fixed
    // values.
    const ScopedAppClock m_clock{testsupport::fixedNow()};

    // The order matters: tests pick people by index, so 0 is Zoe (e1), 1 is adam (e2) and 2 is Ben
    // (e3). The lower-case "adam" is there for the name order: a case-sensitive sort would put him
    // last, a lower-case comparison puts him first.
    void SetUp() override
    {
        TeamsScreenTest::SetUp();
        source.directory->employees = {testsupport::employee(u"e1"_s, u"Zoe"_s),
                                       testsupport::employee(u"e2"_s, u"adam"_s),
                                       testsupport::employee(u"e3"_s, u"Ben"_s)};
    }
    // Polls until a dialog of type D is visible somewhere below the given widget, since dialogs
    // may appear only after the event loop has run. findChildren looks at descendants only, so a
    // dialog with another parent is not found. The wait's result is dropped on purpose: a timeout
    // leaves nullptr, which callers must check before use.
    template<typename D>
    static D *visibleDialog(QWidget *within)
    {
        D *found = nullptr;
        (void)testsupport::waitUntil([&] {
            for (D *d : within->findChildren<D *>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    // GoogleTest builds a new fixture object for each test, so the answers, failures and recorded
    // calls set here do not leak from one test to the next.
    FakeLeaveSource source;
};

TEST_F(LeaveScreensTest, RowsCountUnreadRequestsAndDaysBooked)
{
    // Only Zoe has an entry. Adam's missing one must read as "0 days booked", because the load
    // itself succeeded.
    source.approvedDays = {{u"e1"_s, {QDate(2026, 3, 3), QDate(2026, 3, 4)}}};
    auto *screen = show(new HolidaysListScreen({}, host.get(), &source));
    const EmployeeModel zoe = source.directory->employees[0];
    const EmployeeModel adam = source.directory->employees[1];
    // The subtitle has no days text until this optional is filled, so the wait must come before
    // the texts are compared.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->approvedDays().has_value(); }));
    EXPECT_EQ(screen->subtitleFor(zoe), u"2 days booked"_s) << "no badge before the first notices";
    EXPECT_EQ(screen->subtitleFor(adam), u"0 days booked"_s);
    ASSERT_TRUE(source.unreadLive);
    // Zoe's holiday and sick notices give "2 new". Adam has a swap and a holiday notice but shows
    // "1 new", as a swap is not a leave request. The last notice names nobody and must not be
    // added to anyone's count.
    source.unreadLive->set(
        {notice(NotificationType::holidayRequest, u"e1"_s), notice(NotificationType::sickRequest, u"e1"_s),
         notice(NotificationType::swapRequest, u"e2"_s), notice(NotificationType::holidayRequest, u"e2"_s),
         notice(NotificationType::holidayRequest, std::nullopt)});
    EXPECT_EQ(screen->subtitleFor(zoe), u"2 new · 2 days booked"_s);
    EXPECT_EQ(screen->subtitleFor(adam), u"1 new · 0 days booked"_s);
    // The failure comes after a good count of 1 for adam. That old count must not linger, nor turn
    // into no badge at all, and the days part, which is loaded separately, stays as it was.
    source.unreadLive->fail(u"denied"_s);
    EXPECT_EQ(screen->subtitleFor(adam), u"requests unknown · 0 days booked"_s) << "never shown as none";
    EXPECT_EQ(screen->screenTitle(), u"Staff Leave"_s);
    EXPECT_EQ(screen->calendarAction()->text(), u"Team Leave Calendar"_s);

    // The test owns the returned page, and the unique_ptr deletes it at the end of the test. Both
    // leave kinds are marked read for adam although he had no sick notice, so the marking does not
    // depend on what was unread.
    std::unique_ptr<LeaveManagerPage> page(screen->openManager(adam));
    EXPECT_EQ(source.marked, (QStringList{u"e2/holiday"_s, u"e2/sick"_s}));
}

// Choosing a person opens their leave manager as a page over the leave list, inside the main window (not a
// window of its own that may lie partly off screen), with one title and a way back.
TEST_F(LeaveScreensTest, ARowOpensTheLeaveManagerInsideTheMainWindow)
{
    auto *screen = show(new HolidaysListScreen({}, host.get(), &source));
    StaffListWidget *list = screen->list();
    // The list is filled by the directory's delivery, not by the constructor. The row is looked up
    // by id afterwards, so the test does not depend on how the list sorts names.
    source.directory->deliverStaff(source.directory->employees);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->shownIds().contains(u"e3"_s); }));
    QListView *view = list->listView();
    const int row = int(list->shownIds().indexOf(u"e3"_s));
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    PageOver *over = PageOver::current(screen);
    ASSERT_NE(over, nullptr);
    auto *page = qobject_cast<LeaveManagerPage *>(over->page());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isWindow());
    EXPECT_EQ(page->window(), host->window());
    // Lets pending layout work finish first; the geometry check below would otherwise measure a
    // page that has not got its final size.
    settle();
    // The page's corner is mapped into the window's coordinates and joined with its size, so the
    // check fails if even one edge of the page lies outside the window.
    EXPECT_TRUE(host->window()->rect().contains(QRect(page->mapTo(host->window(), QPoint(0, 0)), page->size())));
    // Gathers each visible label that contains the title, so a second heading drawn by the
    // surrounding frame would show up as a second entry and fail the comparison.
    QStringList titles;
    for (const QLabel *label : over->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(u"Ben - Leave"_s))
            titles << label->text();
    EXPECT_EQ(titles, QStringList{u"Ben - Leave"_s}) << "one title";
    EXPECT_EQ(source.marked, (QStringList{u"e3/holiday"_s, u"e3/sick"_s}));

    auto *back = page->findChild<QToolButton *>(u"pageBackButton"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    // The page may go away only once the event loop runs, hence the wait for current() to become
    // null instead of a direct check.
    back->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen) == nullptr; }));

    // The page's own close action closes it as well.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    ASSERT_NE(PageOver::current(screen), nullptr);
    auto *close = PageOver::current(screen)->findChild<QAction *>(u"closeLeaveManager"_s);
    ASSERT_NE(close, nullptr);
    close->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen) == nullptr; }));
}

TEST_F(LeaveScreensTest, EveryPendingRequestIsNewAndTheRowsFollowADecision)
{
    // Ben asked in the app (a notice names the request); the office added Zoe's, which no notice names.
    source.requests = {request(u"r-zoe"_s, QDate(2026, 3, 3), QDate(2026, 3, 4), TimeOffRequestStatus::pending,
                               u"annual"_s, 2.0, {}, u"e1"_s),
                       request(u"r-ben"_s, QDate(2026, 4, 1), QDate(2026, 4, 2), TimeOffRequestStatus::pending,
                               u"annual"_s, 2.0, {}, u"e3"_s),
                       request(u"r-old"_s, QDate(2026, 1, 5), QDate(2026, 1, 5), TimeOffRequestStatus::approved,
                               u"annual"_s, 1.0, {}, u"e3"_s)};
    auto *screen = show(new HolidaysListScreen({}, host.get(), &source));
    const EmployeeModel zoe = source.directory->employees[0];
    const EmployeeModel ben = source.directory->employees[2];
    // The counter shows that the pending requests were asked for once; settle() then gives the
    // screen time to take in the answer before its texts are read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.pendingLoads == 1 && screen->approvedDays(); }));
    settle();
    EXPECT_EQ(screen->subtitleFor(zoe), u"1 new · 0 days booked"_s) << "office-added leave waits too";
    // Ben has one pending request, r-ben, and two notices. The holiday notice names r-ben, so the
    // two count as one, and the sick notice names no request and adds one: 2 new, not 3. His
    // approved r-old adds nothing.
    NotificationModel asked = notice(NotificationType::holidayRequest, u"e3"_s);
    asked.relatedRequestId = u"r-ben"_s;
    source.unreadLive->set({asked, notice(NotificationType::sickRequest, u"e3"_s)});
    EXPECT_EQ(screen->subtitleFor(ben), u"2 new · 0 days booked"_s)
        << "the notice of a pending request counts once; a notice naming no request counts on its own";

    // Zoe's request approved in her leave manager: her row is read again.
    std::unique_ptr<LeaveManagerPage> page(screen->openManager(zoe));
    // The source is changed before the signal, because leaveChanged makes the screen read again
    // straight from it. Zoe then has no pending request and no notice, so the "new" part
    // disappears, and her two approved dates appear as booked days.
    source.requests[0].status = TimeOffRequestStatus::approved;
    source.approvedDays = {{u"e1"_s, {QDate(2026, 3, 3), QDate(2026, 3, 4)}}};
    Q_EMIT page->leaveChanged();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.pendingLoads == 2; }));
    settle();
    EXPECT_EQ(screen->subtitleFor(zoe), u"2 days booked"_s);

    // Reading the pending requests fails: only the notices count, never a guess.
    source.failures[u"getPendingRequests"_s] = std::make_exception_ptr(std::runtime_error("offline"));
    Q_EMIT page->leaveChanged();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.pendingLoads == 3; }));
    settle();
    EXPECT_EQ(screen->subtitleFor(ben), u"2 new · 0 days booked"_s);
    EXPECT_EQ(screen->subtitleFor(zoe), u"2 days booked"_s);
}

TEST_F(LeaveScreensTest, FailedCountsLeaveTheDaysTextEmpty)
{
    // Failures are keyed by the name of the source's call, so only the approved days fail here
    // while the rest of the screen loads as usual.
    source.failures[u"getApprovedLeaveDays"_s] = std::make_exception_ptr(std::runtime_error("offline"));
    bool opened = false;
    auto *screen = show(new HolidaysListScreen([&] { opened = true; }, host.get(), &source));
    // A value that must stay absent gives nothing to poll for, so the test waits a fixed time and
    // then checks that it is still missing.
    QTest::qWait(20);
    EXPECT_FALSE(screen->approvedDays().has_value());
    // Unknown days give an empty text and not "0 days booked", which would claim a count that was
    // never read.
    EXPECT_EQ(screen->subtitleFor(source.directory->employees[0]), QString());
    screen->calendarAction()->trigger();
    EXPECT_TRUE(opened);
}

// Makes one link in the calculation chain of request b1. All links share the same day, so the hour
// alone decides which is newer. Thirty of 52 reference weeks go with the partial status, and a
// withdrawn figure gets the fixed date 3 Feb 2026 that the status text shows.
HolidayPayCalculation calculation(const QString &id, int hour, qint64 pence, bool voided = false)
{
    HolidayPayCalculation c;
    c.id = id;
    c.timeOffRequestId = u"b1"_s;
    c.generatedAt = QDateTime(QDate(2026, 2, 1), QTime(hour, 0));
    c.holidayPayPence = pence;
    c.status = HolidayPayStatus::partial;
    c.referenceWeeksUsed = 30;
    c.referenceWeeksTarget = 52;
    c.currency = u"GBP"_s;
    if (voided)
        c.voidedAt = QDateTime(QDate(2026, 2, 3), QTime(9, 0));
    return c;
}

// Collects the texts of all labels sharing one object name, in the order findChildren returns
// them. The callers compare that order with the order of the entries, so it also checks how the
// chain is sorted.
QStringList entryTexts(QWidget *entries, const QString &name)
{
    QStringList out;
    for (QLabel *l : entries->findChildren<QLabel *>(name))
        out << l->text();
    return out;
}

TEST_F(LeaveScreensTest, RecordDialogListsTheChainAndWithdrawsAfterTheTypedName)
{
    const TimeOffRequestModel booked =
        request(u"b1"_s, QDate(2026, 3, 3), QDate(2026, 3, 5), TimeOffRequestStatus::approved, u"annual"_s, 3.0);
    // Given out of time order on purpose. Sorted newest first they are b (11:00), c (10:00) and a
    // (9:00). The newest one not withdrawn, b, is the current figure, c is superseded by it, and a
    // stays listed as withdrawn.
    source.calculations = {calculation(u"a"_s, 9, 12000, true), calculation(u"b"_s, 11, 13000),
                           calculation(u"c"_s, 10, 12500)};
    auto *dialog = new HolidayPayRecordDialog(booked, u"Ann Brown"_s, source, host.get());
    dialog->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->chain().has_value(); }));
    // The calculations are searched in a window of 400 days on each side of the leave: 3 Mar 2026
    // less 400 days is 27 Jan 2025, and 5 Mar 2026 plus 400 days is 9 Apr 2027. The request id
    // narrows the answer to this one booking.
    EXPECT_EQ(source.callsOf({u"getHolidayPayCalculations"_s}),
              QStringList{u"getHolidayPayCalculations 2025-01-27..2027-04-09 staff=none request=b1"_s});
    EXPECT_EQ(
        entryTexts(dialog->entries(), u"holidayPayEntryFigure"_s),
        (QStringList{u"£130.00 · 52-week average"_s, u"£125.00 · 52-week average"_s, u"£120.00 · 52-week average"_s}));
    EXPECT_EQ(entryTexts(dialog->entries(), u"holidayPayEntryStatus"_s),
              (QStringList{u"Current figure"_s, u"Superseded by a later calculation"_s, u"Withdrawn 3 Feb 2026"_s}));
    EXPECT_FALSE(dialog->withdrawButton()->isHidden());

    dialog->withdraw();
    auto *confirm = visibleDialog<TypedConfirmationDialog>(dialog);
    ASSERT_NE(confirm, nullptr);
    // Withdrawing needs the staff member's name typed in, so the button must start disabled and be
    // enabled by the matching text.
    EXPECT_FALSE(confirm->confirmButton()->isEnabled());
    QTest::keyClicks(confirm->field(), u"Ann Brown"_s);
    ASSERT_TRUE(confirm->confirmButton()->isEnabled());
    // Sets what the reload after the withdrawal will find, so it must come before the click. Both
    // remaining figures are withdrawn and c is left out, so no operative figure is left.
    source.calculations = {calculation(u"a"_s, 9, 12000, true), calculation(u"b"_s, 11, 13000, true)};
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    // Two things are awaited: the flag that tells the opener something changed, and the reloaded
    // chain without a current figure. Checking the labels after the flag alone could read the text
    // from before the reload.
    ASSERT_TRUE(testsupport::waitUntil([&] { return *dialog->changedFlag() && !dialog->operative().has_value(); }));
    EXPECT_EQ(source.callsOf({u"voidHolidayPayCalculation"_s}), QStringList{u"voidHolidayPayCalculation b"_s});
    EXPECT_EQ(SnackBar::current(dialog)->text(), u"Holiday pay figure withdrawn."_s);
    EXPECT_EQ(dialog->footLabel()->text(),
              u"No current figure — every calculation for this leave has been withdrawn."_s);
    EXPECT_TRUE(dialog->withdrawButton()->isHidden());
    EXPECT_TRUE(dialog->correctButton()->isHidden());
    delete dialog;
}

TEST_F(LeaveScreensTest, RecordDialogShowsTheServersReasonAndCorrects)
{
    const TimeOffRequestModel booked =
        request(u"b1"_s, QDate(2026, 3, 3), QDate(2026, 3, 5), TimeOffRequestStatus::approved, u"annual"_s, 3.0);
    // The reason sits under detail.message in the body, and the dialog must show that sentence and
    // not the raw JSON or the status code.
    source.failures[u"getHolidayPayCalculations"_s] =
        serverError(409, uR"({"detail":{"message":"Locked for payroll"}})"_s);
    auto *dialog = new HolidayPayRecordDialog(booked, u"Ann"_s, source, host.get());
    dialog->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog->failureLabel()->isHidden(); }));
    EXPECT_EQ(dialog->failureLabel()->text(), u"Could not load the record: Locked for payroll"_s);
    // The same dialog is loaded again after the failure, which shows that a failed load does not
    // leave it stuck: load() can be called once more and fills the chain.
    source.failures.clear();
    source.calculations = {calculation(u"b"_s, 11, 13000)};
    dialog->load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->operative().has_value(); }));

    source.previewAnswer = calculation(QString(), 12, 14000);
    // A preview can succeed without a figure. The label then shows a dash, and recording stays
    // disabled so that an empty amount cannot replace the current one.
    source.previewAnswer.holidayPayPence.reset();
    dialog->correct();
    auto *correction = visibleDialog<HolidayPayCorrectionDialog>(dialog);
    ASSERT_NE(correction, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !correction->correctedLabel()->isHidden(); }));
    EXPECT_EQ(correction->correctedLabel()->text(), u"Corrected: — (52-week average)"_s);
    EXPECT_FALSE(correction->recordButton()->isEnabled()) << "no figure, nothing to record";
    source.previewAnswer.holidayPayPence = 14000;
    correction->methodBox()->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it by hand to start the new preview. The new answer is set before this, as the preview
    // reads it.
    Q_EMIT correction->methodBox()->activated(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return correction->recordButton()->isEnabled(); }));
    EXPECT_EQ(source.callsOf({u"previewHolidayPay"_s}).last(),
              u"previewHolidayPay b1 2026-03-03..2026-03-05 paid=3 method=contracted"_s);
    QTest::mouseClick(correction->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return *dialog->changedFlag(); }));
    // The call carries the id of the figure being replaced (b), the request (b1), its dates and
    // paid days, and the method chosen in the box, so the recorded correction matches the last
    // preview.
    EXPECT_EQ(source.callsOf({u"correctHolidayPayCalculation"_s}),
              QStringList{u"correctHolidayPayCalculation b b1 2026-03-03..2026-03-05 paid=3 method=contracted"_s});
    EXPECT_EQ(SnackBar::current(dialog)->text(), u"Correction recorded — £140.00 now applies."_s);
    delete dialog;
}

// Makes a complete, evidenced record for the leave year that begins on the given day. The end is
// one year later less a day: 1 Jan 2025 gives 31 Dec 2025. It is computed the day after that at
// 09:00 and, if withdrawn, marked three days later, so 4 Jan 2026 09:00. The taken and remaining
// hours stay unset.
AnnualLeaveRecordModel record(const QString &id, const QString &staff, QDate start, bool voided = false)
{
    AnnualLeaveRecordModel r;
    r.id = id;
    r.staffId = staff;
    r.leaveYearStart = start;
    r.leaveYearEnd = start.addYears(1).addDays(-1);
    r.workerLeaveType = u"regular"_s;
    r.accrualMethod = u"fixed"_s;
    r.payMethod = u"brazel_52_week"_s;
    r.totalHolidayPayPence = 123450;
    r.fullyEvidenced = true;
    r.entitlementTotalHours = 210;
    r.computedAt = QDateTime(start.addYears(1), QTime(9, 0));
    if (voided)
        r.voidedAt = QDateTime(start.addYears(1).addDays(3), QTime(9, 0));
    return r;
}

/// The listed records' ids, in the list's order.
QStringList listedIds(AnnualLeaveRecordsScreen *screen)
{
    QStringList out;
    for (const AnnualLeaveRecordModel &r : screen->list()->shown())
        out << r.id.value_or(u"<none>"_s);
    return out;
}

/// The open card's name; "<none>" without one.
QString openCardName(AnnualLeaveRecordsScreen *screen)
{
    return screen->openCard() ? screen->openCard()->objectName() : u"<none>"_s;
}

TEST_F(LeaveScreensTest, RecordsOpenOnTheFirstStaffMemberAndHideWithdrawnOnes)
{
    // Adam (e2) has three records, one of them withdrawn and for the same year as r1. Zoe's r9
    // must not appear until all staff are chosen.
    source.records = {record(u"r1"_s, u"e2"_s, QDate(2025, 1, 1)), record(u"r0"_s, u"e2"_s, QDate(2025, 1, 1), true),
                      record(u"r2"_s, u"e2"_s, QDate(2026, 1, 1)), record(u"r9"_s, u"e1"_s, QDate(2025, 1, 1))};
    auto *screen = show(new AnnualLeaveRecordsScreen(std::nullopt, host.get(), &source));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->selection(), std::optional<QString>(u"e2"_s)) << "adam, names compared in lower case";
    EXPECT_EQ(listedIds(screen), (QStringList{u"r2"_s, u"r1"_s}));
    EXPECT_EQ(openCardName(screen), u"annual-leave-record-r2"_s) << "one person's latest record is open";
    EXPECT_EQ(screen->withdrawnLine()->text(), u"1 withdrawn record is kept as part of the 6-year chain."_s);
    screen->open(u"r0"_s);
    EXPECT_EQ(openCardName(screen), u"annual-leave-record-r2"_s) << "a hidden record does not open";
    // r0 and r1 cover the same leave year, so r0 follows r1 as it does in the source; the newer r2
    // stays on top.
    screen->withdrawnSwitch()->setChecked(true);
    EXPECT_EQ(listedIds(screen), (QStringList{u"r2"_s, u"r1"_s, u"r0"_s}));

    // A click on a row opens its card beside the list.
    QListView *list = screen->list()->list();
    const QModelIndex third = list->model()->index(2, 0);
    // Without scrolling, the third row's rectangle could lie outside the viewport and the click
    // would miss it.
    list->scrollTo(third);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center());
    ASSERT_EQ(openCardName(screen), u"annual-leave-record-r0"_s);
    EXPECT_EQ(screen->openCard()->findChild<QPushButton *>(u"withdraw-r0"_s), nullptr)
        << "a withdrawn record has no buttons";
    EXPECT_TRUE(screen->openCard()
                    ->findChild<QLabel *>(u"recordProvenance"_s)
                    ->text()
                    .contains(u"Withdrawn 04 Jan 2026 09:00"_s));
    screen->withdrawnSwitch()->setChecked(false);
    EXPECT_EQ(openCardName(screen), u"annual-leave-record-r2"_s) << "the card goes with its row, the latest opens";
    screen->open(u"r1"_s);
    EXPECT_NE(screen->openCard()->findChild<QPushButton *>(u"withdraw-r1"_s), nullptr);
    EXPECT_NE(screen->openCard()->findChild<QPushButton *>(u"correct-r1"_s), nullptr);

    // "all" is a selection value of its own, not a staff id. A preview is computed for one person,
    // so its button gives way to a hint that asks for a choice.
    screen->select(u"all"_s);
    EXPECT_TRUE(screen->previewButton()->isHidden());
    EXPECT_FALSE(screen->chooseHint()->isHidden());
    EXPECT_EQ(listedIds(screen), (QStringList{u"r2"_s, u"r1"_s, u"r9"_s})) << "the same year in the server's order";
    EXPECT_EQ(openCardName(screen), u"annual-leave-record-r1"_s) << "a record still listed stays open";
    EXPECT_EQ(screen->staffFilter()->itemText(0), u"All staff"_s);
    EXPECT_EQ(screen->staffFilter()->itemText(1), u"adam"_s);
}

TEST_F(LeaveScreensTest, AllStaffListsEveryRecordAsARowAndPrintsThem)
{
    // 60 staff over five leave years: every tenth record withdrawn, every seventh with unevidenced weeks.
    source.directory->employees.clear();
    for (int i = 0; i < 60; ++i)
        source.directory->employees.append(testsupport::numberedEmployee(i));
    source.records.clear();
    int gaps = 0;
    for (int year = 2021; year <= 2025; ++year)
        for (int i = 0; i < 60; ++i) {
            // n runs from 0 to 299 and is both the record's id and its index in source.records,
            // which the later change to records[7] relies on. Multiples of 10 are withdrawn (30
            // records), and multiples of 7 have gaps (43 records). The two groups overlap, for
            // example at r0 and r70.
            const int n = int(source.records.size());
            AnnualLeaveRecordModel r = record(u"r%1"_s.arg(n), u"emp-%1"_s.arg(i), QDate(year, 4, 1), n % 10 == 0);
            r.staffName = u"Worker %1"_s.arg(i);
            r.accruedHours = 180.5;
            r.takenHours = 150 + i % 4;
            r.remainingHours = r.accruedHours - r.takenHours;
            if (n % 7 == 0) {
                r.fullyEvidenced = false;
                r.unevidencedWeeks = 2;
                gaps += 1;
            }
            source.records.append(r);
        }
    auto *screen = show(new AnnualLeaveRecordsScreen(std::nullopt, host.get(), &source));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->staffFilter()->count(), 61);
    screen->staffFilter()->setCurrentIndex(0);
    Q_EMIT screen->staffFilter()->activated(0);
    ASSERT_EQ(screen->selection(), std::optional<QString>(u"all"_s));

    // Two models are in play: this one holds all 300 records, and the one the view shows leaves
    // out hidden rows. Row numbers from rowOf belong to this model only and must not be used with
    // the other.
    RecordTableModel<AnnualLeaveRecordModel> *model = screen->list()->model();
    QAbstractItemModel *listed = screen->list()->list()->model();
    EXPECT_EQ(listed->rowCount(), 270) << "the 30 withdrawn records stay out of the list";
    EXPECT_EQ(screen->withdrawnLine()->text(), u"30 withdrawn records are kept as part of the 6-year chain."_s);
    const QList<AnnualLeaveRecordModel> shown = screen->list()->shown();
    EXPECT_TRUE(std::is_sorted(shown.cbegin(), shown.cend(),
                               [](const AnnualLeaveRecordModel &a, const AnnualLeaveRecordModel &b) {
                                   return a.leaveYearStart > b.leaveYearStart;
                               }))
        << "latest leave year first";
    EXPECT_EQ(shown.first().leaveYearStart, QDate(2025, 4, 1));
    // r241 belongs to 2025 and is not withdrawn, so it is listed; that no frame exists for it
    // shows that rows do not each get a card widget.
    EXPECT_EQ(screen->findChildren<QFrame *>(u"annual-leave-record-r241"_s).size(), 0) << "rows are painted";

    // One row as the list paints it: the name, the year, the kinds and figures, its flags.
    const int row = model->rowOf(u"r7"_s);
    ASSERT_GE(row, 0);
    const QModelIndex at = model->index(row, 0);
    EXPECT_EQ(at.data(Qt::DisplayRole).toString(), u"Worker 7"_s);
    // A regular worker's type and a fixed accrual read the same: said once. Each figure keeps its words on
    // one line (no-break spaces inside, breaks only between figures).
    QString subtitle = at.data(TileRoles::subtitle).toString();
    // Each of the three hour figures, such as "Accrued 180.50 h", has two no-break spaces, and
    // "Holiday pay £1,234.50" has two more: 3 × 2 + 2 = 8. They are turned into plain spaces next
    // so that the lines can be compared as ordinary text.
    EXPECT_EQ(subtitle.count(QChar(QChar::Nbsp)), 8);
    subtitle.replace(QChar(QChar::Nbsp), u' ');
    EXPECT_EQ(subtitle.split(u'\n'),
              (QStringList{u"Leave year 01 Apr 2021 — 31 Mar 2022"_s, u"Fixed entitlement · 52-week average (Brazel)"_s,
                           u"Accrued 180.50 h · Taken 153.00 h · Remaining 27.50 h · Holiday pay £1,234.50"_s}));
    EXPECT_EQ(at.data(TileRoles::accent).toString(), u"This record has gaps"_s);

    // Withdrawn records join the list in place; the print takes the rows shown, in their order.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    screen->withdrawnSwitch()->setChecked(true);
    EXPECT_EQ(listed->rowCount(), 300);
    screen->printRegister();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty() && !screen->isBusy(); }));
    const PdfReportRequest &report = source.printed[0];
    // The gap count covers withdrawn records too, as they are among the printed rows now: 300
    // records, 43 with gaps, 30 withdrawn.
    EXPECT_EQ(report.subtitle, u"300 records · %1 with unevidenced weeks · 30 withdrawn"_s.arg(gaps));
    ASSERT_EQ(report.sections.size(), 1);
    ASSERT_EQ(report.sections[0].rows.size(), 300);
    EXPECT_EQ(report.sections[0].rows[0].first(), screen->list()->shown().first().staffName.value());
    EXPECT_EQ(report.sections[0].rows[0].at(1), u"01 Apr 2025 - 31 Mar 2026"_s);

    // A withdrawal read back changes that one row and takes it out of view; the list is never rebuilt.
    screen->withdrawnSwitch()->setChecked(false);
    // Created after the switch is turned off again, so these two spies record only what the reload
    // does.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy hidden(listed, &QAbstractItemModel::rowsRemoved);
    source.records[7].voidedAt = QDateTime(QDate(2022, 5, 1), QTime(9, 0));
    screen->load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(listed->rowCount(), 269);
    EXPECT_FALSE(listedIds(screen).contains(u"r7"_s));
    // Exactly one changed row out of 300 means that the reload compares the records with those it
    // holds and leaves equal ones alone. The visible list falls from 270 to 269.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), model->rowOf(u"r7"_s));
    EXPECT_EQ(hidden.size(), 1);
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(LeaveScreensTest, PreviewSaveCorrectAndWithdraw)
{
    source.records = {record(u"r1"_s, u"e3"_s, QDate(2025, 1, 1))};
    source.recordPreview = record(QString(), u"e3"_s, QDate(2026, 1, 1));
    // A preview has not been saved, so it has no id, and its widgets are named with "preview"
    // instead. The missing pay total makes the card say "Not calculated" and adds a line to the
    // gap notice.
    source.recordPreview.id.reset();
    source.recordPreview.totalHolidayPayPence.reset();
    source.recordPreview.carriedOverHours = 7.5;
    // Three kinds of coverage: evidenced, not evidenced, and one with a note saying why nothing is
    // needed, which the card shows as "Not required". Only the second belongs in the gap notice.
    source.recordPreview.coverage = {{u"16B(a)"_s, u"Leave taken"_s, true, std::nullopt},
                                     {u"16B(b)"_s, u"Pay for leave"_s, false, std::nullopt},
                                     {u"16B(c)"_s, u"Carry-over"_s, true, u"No carry-over this year"_s}};
    // Ben is put on irregular hours while the record keeps "regular" from record(), and this
    // difference is what brings up the regime note. It is set before the screen is built so that
    // the screen sees it from its first load.
    source.directory->employees[2] = testsupport::employee(
        u"e3"_s, u"Ben"_s, u"Carer"_s, [](EmployeeModel::Fields &f) { f.workerLeaveType = u"irregular_hours"_s; });
    auto *screen = show(new AnnualLeaveRecordsScreen(u"e3"_s, host.get(), &source));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->selection(), std::optional<QString>(u"e3"_s));
    QTest::mouseClick(screen->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->previewRecord().has_value() && !screen->isBusy(); }));
    QFrame *card = screen->openCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->objectName(), u"record-preview"_s);
    auto label = [&](const QString &name) {
        QLabel *l = card->findChild<QLabel *>(name);
        return l ? l->text() : u"<none>"_s;
    };
    EXPECT_EQ(label(u"figureCarried over"_s), u"7.50 h"_s);
    EXPECT_EQ(label(u"figureHoliday pay"_s), u"Not calculated"_s);
    EXPECT_EQ(label(u"figureEntitlement"_s), u"210.00 h"_s);
    QFrame *gap = card->findChild<QFrame *>(u"evidence-gap-preview"_s);
    ASSERT_NE(gap, nullptr);
    QStringList gapLines;
    for (QLabel *l : gap->findChildren<QLabel *>())
        gapLines << l->text();
    // The notice appears although fullyEvidenced is true on this record: the missing pay and the
    // unevidenced part of the coverage are enough on their own.
    EXPECT_EQ(gapLines,
              (QStringList{u"This record has gaps"_s,
                           u"No holiday pay has been calculated for this leave year, so this record cannot show "
                           "that pay was worked out correctly."_s,
                           u"Regulation 16B(b) (Pay for leave) — not evidenced"_s}));
    QWidget *notRequired = card->findChild<QWidget *>(u"coverage-preview-16B(c)"_s);
    ASSERT_NE(notRequired, nullptr);
    QStringList rowTexts;
    for (QLabel *l : notRequired->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            rowTexts << l->text();
    EXPECT_EQ(rowTexts,
              (QStringList{u"Reg 16B(c)"_s, u"Not required"_s, u"Carry-over"_s, u"No carry-over this year"_s}));
    QFrame *regime = card->findChild<QFrame *>(u"regime-mismatch-preview"_s);
    ASSERT_NE(regime, nullptr);
    EXPECT_TRUE(regime->findChild<QLabel *>()->text().startsWith(
        u"This staff member is recorded as \"Irregular hours\", but the record was computed as \"Fixed entitlement\"."_s));

    // Choosing another staff member drops the preview.
    screen->select(u"e1"_s);
    EXPECT_FALSE(screen->previewRecord().has_value());
    // Going back to Ben does not bring the dropped preview back, so it has to be run again before
    // there is something to save.
    screen->select(u"e3"_s);
    screen->runPreview();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->previewRecord().has_value() && !screen->isBusy(); }));
    // Looked up from openCard() again, because the earlier card pointer belongs to the preview
    // that was dropped.
    QPushButton *save = screen->openCard()->findChild<QPushButton *>(u"save-record"_s);
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Statutory leave record saved."_s; }));
    EXPECT_FALSE(screen->previewRecord().has_value());

    // Here the message is at the top level of the body, not under detail, and the bar shows it
    // word for word. The same correction is then repeated without the failure.
    source.failures[u"correctAnnualLeaveRecord"_s] = serverError(422, uR"({"message":"Year still open"})"_s);
    screen->correct(source.records[0]);
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar() == u"Year still open"_s; })) << bar().toStdString();
    source.failures.clear();
    screen->correct(source.records[0]);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return bar() == u"A replacement record was created; the earlier one was withdrawn."_s; }));

    screen->withdraw(source.records[0]);
    // The question is searched for among the application's top-level widgets by its window title,
    // since the test has no pointer to it. The withdrawal must be sent only after it is accepted.
    QDialog *question = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w);
                d && d->isVisible() && d->windowTitle() == u"Withdraw this record?"_s)
                question = d;
        return question != nullptr;
    }));
    question->accept();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.callsOf({u"voidAnnualLeaveRecord"_s}).isEmpty(); }));
    EXPECT_EQ(source.callsOf({u"voidAnnualLeaveRecord"_s}), QStringList{u"voidAnnualLeaveRecord r1"_s});
}

TEST_F(LeaveScreensTest, PrintingWaitsForTheRecordsAndStatesTheCounts)
{
    source.failures[u"getAnnualLeaveRecords"_s] = serverError(500, QString());
    auto *screen = show(new AnnualLeaveRecordsScreen(std::nullopt, host.get(), &source));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    // After a failed load the print must refuse at once. An empty register would otherwise look
    // like a statement that no records exist.
    screen->printRegister();
    EXPECT_EQ(bar(), u"Cannot print - the records could not be loaded. Retry first."_s);
    EXPECT_TRUE(source.printed.isEmpty());

    source.failures.clear();
    AnnualLeaveRecordModel gap = record(u"r2"_s, u"e2"_s, QDate(2025, 1, 1));
    gap.fullyEvidenced = false;
    gap.unevidencedWeeks = 2;
    // Given out of order: sorted by latest leave year the rows become r2 (2025, with the gap), r1
    // (2024) and r0 (2023, withdrawn). The checks on rows 0 and 2 depend on this.
    source.records = {record(u"r1"_s, u"e2"_s, QDate(2024, 1, 1)), gap,
                      record(u"r0"_s, u"e2"_s, QDate(2023, 1, 1), true)};
    screen->load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    // The print takes only the rows that are shown, so r0 must be made visible for the count to
    // reach three.
    screen->setShowWithdrawn(true);
    screen->printRegister();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty() && !screen->isBusy(); }));
    const PdfReportRequest &report = source.printed[0];
    EXPECT_EQ(report.title, u"Annual Leave Records"_s);
    EXPECT_EQ(report.subtitle, u"3 records · 1 with unevidenced weeks · 1 withdrawn"_s);
    EXPECT_TRUE(report.landscape);
    EXPECT_EQ(report.headers.size(), 16);
    ASSERT_EQ(report.sections.size(), 1);
    ASSERT_EQ(report.sections[0].rows.size(), 3);
    // Columns are addressed by position among the 16 headers: 10 is the holiday pay, 12 the
    // evidence and 15, the last, the withdrawal. A new column in front of these moves the numbers.
    // value() gives an empty text for a row that is too short, so the check fails without stopping
    // the program.
    EXPECT_EQ(report.sections[0].rows[0].value(12), u"2 weeks unevidenced"_s);
    EXPECT_EQ(report.sections[0].rows[0].value(10), u"£1,234.50"_s);
    EXPECT_TRUE(report.sections[0].rows[2].value(15).startsWith(u"WITHDRAWN "_s));
    EXPECT_EQ(source.printedNames[0],
              u"annual-leave-records-"_s + testsupport::fixedToday().toString(Qt::ISODate) + u".pdf"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
