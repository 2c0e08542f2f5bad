// The team leave calendar over a scripted source: the 42-day grid under several zones, requests on a day
// across a clock change, chips and "+n", badge colours by the share of active staff off, the day sheet,
// a month change without a reload, and a failed load that keeps what was shown.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/screens/leave_availability/leave_calendar_grid.h"
#include "app/ui/screens/leave_availability/leave_calendar_source.h"
#include "app/ui/screens/leave_availability/team_leave_calendar_screen.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/leave_availability/requests_test_support.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QListView>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace leavecalendar;

// Builds a leave request by way of JSON, so its dates, status and type go through the model's own
// parsing before the grid, the day sheet or the printout uses them. The fixed requested_at matters
// to one later check: it appears as "2 Jan 2026" in the printed row.
TimeOffRequestModel leaveOf(const QString &id, const QString &staff, const char *start, const char *end,
                            const char *status = "approved", const char *type = "annual")
{
    const nlohmann::ordered_json json{
        {"id", id.toStdString()}, {"staff_id", staff.toStdString()},        {"start_date", start}, {"end_date", end},
        {"status", status},       {"requested_at", "2026-01-02T09:00:00Z"}, {"leave_type", type}};
    return TimeOffRequestModel::fromJson(json, {});
}

// The contract status is a parameter because the badge colours depend on how many staff count as
// active. The other tests keep the default "Active".
EmployeeModel worker(const QString &id, const QString &name, const QString &status = u"Active"_s)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.contractStatus = status;
    return EmployeeModel(f);
}

// Serves the scripted leave and keeps what was printed. Setting error after a good load makes the
// next one fail, which is how the tests check that the shown month survives.
class FakeLeaveCalendarSource final : public LeaveCalendarSource
{
public:
    QCoro::Task<QList<TimeOffRequestModel>> getOpenAndApprovedLeave() override
    {
        // Counted before the error check, so a load that fails is counted as well.
        ++loads;
        if (error)
            std::rethrow_exception(error);
        co_return QList<TimeOffRequestModel>(requests);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append({std::move(request), std::move(fileName)});
        co_return;
    }

    QList<QPair<PdfReportRequest, QString>> printed;

    QList<TimeOffRequestModel> requests;
    std::exception_ptr error;
    int loads = 0;
};

/// The calendar's today in these tests, whatever the machine's date.
const QDate kToday(2026, 3, 18);

// Staff come from the directory installed here, separately from the leave source, and both have to
// be filled before open is called.
class TeamLeaveCalendarTest : public requeststest::RequestsScreenTest
{
protected:
    TeamLeaveCalendarScreen *open()
    {
        // Today is handed to the screen, so the month it opens on is March 2026 without a fixed
        // clock in this fixture.
        auto *screen = show(new TeamLeaveCalendarScreen(host.get(), &source, kToday));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    FakeLeaveCalendarSource source;
    testsupport::FakeOrgDirectory::Installed directory;
};

TEST(LeaveCalendarGrid, TheGridHoldsSixWeeksFromMondayAndRequestsKeepTheirDaysInEveryZone)
{
    // The time zone belongs to the whole process, not to this test, so the earlier value is read
    // before the loop overwrites it.
    const QByteArray zoneBefore = qgetenv("TZ");
    for (const char *zone : {"Europe/London", "UTC", "America/New_York"}) {
        qputenv("TZ", zone);
        // The C library picks up a changed TZ when tzset is called, so without this call a pass of
        // the loop could still run under the previous zone.
        tzset();
        SCOPED_TRACE(zone);
        struct Case
        {
            QDate inMonth, first, last;
        };
        // The grid starts on the Monday on or before the 1st and runs for 42 days. 1 March 2026 is
        // a Sunday, so it starts on 23 February and ends on 5 April. February 2027 fills exactly
        // four weeks from a Monday and still gets six rows.
        const std::vector<Case> cases = {
            {QDate(2026, 6, 17), QDate(2026, 6, 1), QDate(2026, 7, 12)},   // starts on a Monday
            {QDate(2026, 3, 31), QDate(2026, 2, 23), QDate(2026, 4, 5)},   // the clock goes forward on the 29th
            {QDate(2026, 11, 1), QDate(2026, 10, 26), QDate(2026, 12, 6)}, // a Sunday first
            {QDate(2027, 2, 1), QDate(2027, 2, 1), QDate(2027, 3, 14)},
        };
        for (const Case &c : cases) {
            const QList<QDate> grid = monthGridDates(c.inMonth);
            ASSERT_EQ(grid.size(), 42);
            EXPECT_EQ(grid.first(), c.first);
            EXPECT_EQ(grid.last(), c.last);
            EXPECT_EQ(grid.first().dayOfWeek(), 1);
            // Counting from day to day catches a date that is repeated or skipped, as could happen
            // if the grid were stepped by 24 hours over a clock change. The first and last dates
            // alone might not show it.
            for (qsizetype i = 1; i < grid.size(); ++i)
                ASSERT_EQ(grid[i - 1].daysTo(grid[i]), 1);
        }
        // A request over the clock change is on each of its days and on no other.
        const QList<TimeOffRequestModel> requests = {leaveOf(u"r1"_s, u"e1"_s, "2026-03-28", "2026-03-30")};
        // Both ends of the request are included, and the days just outside it are not. The clocks
        // go forward in London on the 29th, the middle day.
        for (const auto &[day, on] : std::vector<std::pair<QDate, bool>>{{QDate(2026, 3, 27), false},
                                                                         {QDate(2026, 3, 28), true},
                                                                         {QDate(2026, 3, 29), true},
                                                                         {QDate(2026, 3, 30), true},
                                                                         {QDate(2026, 3, 31), false}})
            EXPECT_EQ(requestsOn(requests, day).size(), on ? 1 : 0) << day.toString(Qt::ISODate).toStdString();
    }
    qputenv("TZ", zoneBefore);
    tzset();
}

TEST(LeaveCalendarGrid, BadgesTurnWithTheShareOfActiveStaffOffAndLabelsNameEveryKind)
{
    // Of 20 active staff, 2 off is 10% and stays grey, 3 is 15% and turns amber, 5 is 25% and is
    // still amber, and 6 is 30% and turns red. No active staff at all has a colour of its own, so
    // there is no share to work out.
    const std::vector<std::tuple<int, int, QColor>> cases = {
        {2, 20, QColor(0x78909C)}, {3, 20, QColor(0xFB8C00)}, {5, 20, QColor(0xFB8C00)},
        {6, 20, QColor(0xE53935)}, {1, 0, QColor(0x607D8B)},
    };
    for (const auto &[off, active, colour] : cases)
        EXPECT_EQ(badgeColor(off, active), colour) << off << " of " << active;

    // Starts with 22 so that 20 remain once the first two are replaced by an expired and a
    // suspended worker.
    QList<EmployeeModel> staff;
    for (int i = 0; i < 22; ++i)
        staff << worker(u"e"_s + QString::number(i), u"W"_s);
    staff[0] = worker(u"x1"_s, u"Gone"_s, u"Expired"_s);
    staff[1] = worker(u"x2"_s, u"Paused"_s, u"Suspended"_s);
    EXPECT_EQ(activeStaffCount(staff), 20) << "expired and suspended staff are not active";

    // Each kind has its own label, but the colour only sets sick leave apart; the other four share
    // one.
    for (const auto &[type, label, sick] :
         std::vector<std::tuple<const char *, QString, bool>>{{"sick", u"Sick"_s, true},
                                                              {"unpaid", u"Unpaid"_s, false},
                                                              {"family", u"Family / parental"_s, false},
                                                              {"other", u"Other"_s, false},
                                                              {"annual", u"Holiday"_s, false}}) {
        const TimeOffRequestModel r = leaveOf(u"r"_s, u"e"_s, "2026-03-02", "2026-03-02", "approved", type);
        EXPECT_EQ(leaveLabel(r.leaveType), label);
        EXPECT_EQ(leaveColor(r), sick ? QColor(0x9C27B0) : QColor(0xFF8F00)) << type;
    }

    // A request touching two months belongs to each of them, once.
    const QList<TimeOffRequestModel> requests = {leaveOf(u"a"_s, u"e1"_s, "2026-03-30", "2026-04-02"),
                                                 leaveOf(u"b"_s, u"e2"_s, "2026-03-10", "2026-03-12")};
    // Request a runs from 30 March to 2 April and counts in both months, while b lies wholly in
    // March. That gives two for March and one for April.
    EXPECT_EQ(requestsOfMonth(requests, QDate(2026, 3, 1)).size(), 2);
    ASSERT_EQ(requestsOfMonth(requests, QDate(2026, 4, 1)).size(), 1);
    EXPECT_EQ(requestsOfMonth(requests, QDate(2026, 4, 1))[0].id, u"a"_s);
}

TEST_F(TeamLeaveCalendarTest, DaysShowTheirChipsAndTheSheetListsWhoIsOff)
{
    directory->employees = {worker(u"e1"_s, u"Ann Lee"_s), worker(u"e2"_s, u"Bob Hart"_s),
                            worker(u"e3"_s, u"Cara Diaz"_s)};
    const QDate month(kToday.year(), kToday.month(), 1);
    // Kept in named variables because leaveOf takes plain character pointers, which need the bytes
    // to stay alive during the call.
    const QByteArray day = month.addDays(9).toString(Qt::ISODate).toLatin1();
    const QByteArray next = month.addDays(10).toString(Qt::ISODate).toLatin1();
    // Four requests fall on the 10th, one more than the three chips a day shows. The first also
    // covers the 11th, and the last names a staff id that the directory does not hold.
    source.requests = {leaveOf(u"r1"_s, u"e2"_s, day, next, "pending", "sick"), leaveOf(u"r2"_s, u"e1"_s, day, day),
                       leaveOf(u"r3"_s, u"e1"_s, day, day, "pending"), leaveOf(u"r4"_s, u"ghost"_s, day, day)};
    TeamLeaveCalendarScreen *screen = open();
    EXPECT_EQ(screen->monthLabel()->text(), QLocale::c().toString(month, u"MMMM yyyy"_s));
    const QDate tenth = month.addDays(9);
    // Chips use first names in the order the source gave them, one for each request, so Ann
    // appears twice. The fourth request is folded into "+1".
    EXPECT_EQ(screen->grid()->chipLabels(tenth), (QStringList{u"Bob"_s, u"Ann"_s, u"Ann"_s, u"+1"_s}));
    EXPECT_EQ(screen->grid()->chipLabels(tenth.addDays(1)), QStringList{u"Bob"_s});

    screen->showDaySheet(tenth);
    QDialog *sheet = dialogNamed(u"leaveDaySheet"_s);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel *>(u"leaveDaySheetDate"_s)->text(),
              QLocale::c().toString(tenth, u"dddd dd MMMM yyyy"_s));
    EXPECT_EQ(sheet->findChild<QLabel *>(u"leaveDaySheetCount"_s)->text(), u"4 staff off"_s);
    auto *rows = sheet->findChild<QListView *>(u"leaveDaySheetRows"_s);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->model()->rowCount(), 4);
    QStringList texts;
    for (int i = 0; i < rows->model()->rowCount(); ++i)
        texts << rows->model()->index(i, 0).data().toString();
    // The sheet goes by name, unlike the chips, so Ann comes before Bob although his request was
    // first in the source. The id with no employee reads "Unknown".
    EXPECT_EQ(texts, (QStringList{u"Ann Lee\nHoliday · Approved"_s, u"Ann Lee\nHoliday · Pending"_s,
                                  u"Bob Hart\nSick · Pending"_s, u"Unknown\nHoliday · Approved"_s}));
    // Closed before the next sheet is opened, because both have the same object name and the
    // lookup below must find the new one.
    sheet->close();

    screen->showDaySheet(tenth.addDays(5));
    QDialog *empty = dialogNamed(u"leaveDaySheet"_s);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->findChild<QLabel *>(u"leaveDaySheetCount"_s)->text(), u"No staff off this day."_s);
    empty->close();

    // Months change on the calendar without loading again; years roll over.
    screen->changeMonth(-13);
    EXPECT_EQ(screen->selectedMonth(), month.addMonths(-13));
    EXPECT_EQ(screen->grid()->dates().size(), 42);
    EXPECT_EQ(source.loads, 1);
}

TEST_F(TeamLeaveCalendarTest, AFailedLoadKeepsWhatWasShownAndSaysSo)
{
    directory->employees = {worker(u"e1"_s, u"Ann Lee"_s)};
    const QDate month(kToday.year(), kToday.month(), 1);
    const QByteArray day = month.addDays(2).toString(Qt::ISODate).toLatin1();
    source.requests = {leaveOf(u"r1"_s, u"e1"_s, day, day)};
    TeamLeaveCalendarScreen *screen = open();
    // Fatal on purpose: unless the chip was there before the failure, finding it afterwards would
    // say nothing about keeping what was shown.
    ASSERT_EQ(screen->grid()->chipLabels(month.addDays(2)), QStringList{u"Ann"_s});
    source.error = std::make_exception_ptr(std::runtime_error("offline"));
    screen->load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(bar(), u"Failed to load the team leave calendar: Something went wrong. Please try again."_s);
    EXPECT_EQ(screen->grid()->chipLabels(month.addDays(2)), QStringList{u"Ann"_s});
}

TEST_F(TeamLeaveCalendarTest, PrintingTakesEachAbsenceOfTheMonthOnce)
{
    directory->employees = {worker(u"e1"_s, u"Ann Lee"_s)};
    // The first request spans the end of March, so it has to be printed under both months, once in
    // each. The second lies within April and belongs to an unknown staff id.
    source.requests = {leaveOf(u"r1"_s, u"e1"_s, "2026-03-30", "2026-04-02"),
                       leaveOf(u"r2"_s, u"ghost"_s, "2026-04-20", "2026-04-21", "pending", "sick")};
    TeamLeaveCalendarScreen *screen = open();
    const QDate month(kToday.year(), kToday.month(), 1);
    // changeMonth takes a distance and not a month, so the gap to March 2026 is worked out from
    // the opening month. With today in March 2026 it is 0.
    screen->changeMonth(int((2026 - month.year()) * 12 + (3 - month.month())));
    ASSERT_EQ(screen->selectedMonth(), QDate(2026, 3, 1));
    struct Case
    {
        int move;
        QString subtitle, file;
        int rows;
    };
    // Each move counts from the month the case before left showing, so 0, 1, 1 visits March, April
    // and May, and the order of the cases matters. Only a count of one is singular; none is
    // written "0 absences".
    const std::vector<Case> cases = {
        {0, u"March 2026 · 1 absence"_s, u"leave-calendar-2026-03.pdf"_s, 1},
        {1, u"April 2026 · 2 absences"_s, u"leave-calendar-2026-04.pdf"_s, 2},
        {1, u"May 2026 · 0 absences"_s, u"leave-calendar-2026-05.pdf"_s, 0},
    };
    for (const Case &c : cases) {
        screen->changeMonth(c.move);
        // The printouts pile up over the loop, so the wait looks for one more than before and not
        // for a fixed number.
        const qsizetype before = source.printed.size();
        screen->printMonth();
        ASSERT_TRUE(testsupport::waitUntil([&] { return source.printed.size() == before + 1; }));
        const auto &[request, file] = source.printed.last();
        EXPECT_EQ(request.title, u"Leave Calendar"_s);
        EXPECT_EQ(request.subtitle, c.subtitle);
        EXPECT_EQ(file, c.file);
        // May has no rows but still gets its section, and the text for an empty month travels
        // separately in emptyMessage.
        ASSERT_EQ(request.sections.size(), 1);
        EXPECT_EQ(request.sections[0].rows.size(), c.rows);
        EXPECT_FALSE(request.landscape);
    }
    EXPECT_EQ(source.printed.last().first.emptyMessage, u"Nobody is booked off in May 2026."_s);
    // The second printout is April, and its second row is the sick leave by the unknown staff id.
    const QStringList april = source.printed[1].first.sections[0].rows[1];
    // The length counts both ends, so 20 to 21 April is 2 days. Details the request does not carry
    // are left as empty cells, which keeps the columns in place.
    EXPECT_EQ(april, (QStringList{u"Unknown"_s, u"Sick"_s, u"20 Apr 2026"_s, u"21 Apr 2026"_s, u"2"_s, QString(),
                                  u"Pending"_s, u"2 Jan 2026"_s, QString(), QString(), QString()}));
}

} // namespace TAVRIN_UNIT
} // namespace
